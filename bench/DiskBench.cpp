// Checking a 32 MiB release image volume: every 64 KiB segment read in
// 2 KiB pieces and digested (amDiskVolumeCheckDisk), beside coreutils
// md5sum over the same file. Figures are volume bytes per second.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "cabinet/amDisk.h"
#include "device/shell/Runner.h"
#include "emu/board/Cabinet.h"
#include "tests/support/BootImageBuilder.h"

namespace {

// In KiB: 32 * 1024 = 32768, which at 64 KiB a segment gives the 512 segments the header holds
// digests for. The byte figures multiply it by 1024 once more.
constexpr uint32_t kDataKiB = 32 * 1024;

// An emulated cabinet whose "/dev/hdb3" holds one 32 MiB image.
struct Volume {
    // A failed step returns early with ok still false, so a benchmark must test ok before it
    // touches the volume.
    Volume() {
        const char* base = std::getenv("TMPDIR");
        dir = std::string(base && *base ? base : "/tmp") + "/bench-disk-XXXXXX";
        // mkdtemp overwrites the XXXXXX in place, so from here dir holds the real folder name.
        if (!mkdtemp(dir.data())) return;
        if (!cabinet.open((dir + "/state").c_str())) return;
        emu::Cabinet::activate(&cabinet);
        amDiskInit();
        // 512 digests behind the first 512 bytes: a 10 KiB header.
        boottest::BootSpec spec;
        spec.headerSize = 10240;
        std::vector<uint8_t> image = boottest::image(spec, boottest::patternData(kDataKiB, 1));
        image.resize(image.size() + AM_DISK_BOOTID_SIZE_MAX, 0);
        path = dir + "/state/hdb3";
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // the volume is opened below.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
        amDiskVolumeInit(volume.get());
        // The search runs only if the open succeeded. Exactly one image must be found, since the
        // benchmark checks index 0.
        ok = amDiskSrcVolumeOpen(volume.get(), "/dev/hdb3") == 0 && amDiskVolumeSearch(volume.get(), 0) == 0 &&
             volume->count == 1;
    }
    ~Volume() {
        // The volume closes while its cabinet is still active; then the cabinet is deactivated and
        // closed, and only then is its folder deleted.
        amDiskVolumeClose(volume.get());
        emu::Cabinet::activate(nullptr);
        cabinet.close();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string dir, path;
    emu::Cabinet cabinet;
    std::unique_ptr<AM_DISK_VOLUME> volume = std::make_unique<AM_DISK_VOLUME>();
    bool ok = false;
};

void BM_CheckDisk(benchmark::State& state) {
    Volume v;
    if (!v.ok) {
        state.SkipWithError("no volume");
        return;
    }
    for (auto _ : state) {
        // The count of invalid segments is tested as well as the return value, so a run with bad
        // digests cannot pass as a timing.
        if (amDiskVolumeCheckDisk(v.volume.get(), 0) != 0 || v.volume->totalInvalidSegments != 0) {
            state.SkipWithError("check failed");
            return;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kDataKiB * 1024);
}
BENCHMARK(BM_CheckDisk)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Md5sum(benchmark::State& state) {
    Volume v;
    if (!v.ok) {
        state.SkipWithError("no volume");
        return;
    }
    const char* argv[] = {"/usr/bin/md5sum", v.path.c_str(), nullptr};
    char out[128];
    for (auto _ : state) {
        // Each iteration starts a new process, so the figure includes the child's start-up.
        if (device::realRunner().run(argv, out, sizeof(out)) != 0) {
            state.SkipWithError("md5sum failed");
            return;
        }
    }
    // Only the 32 MiB of data is counted, as in BM_CheckDisk, though md5sum also reads the header
    // and the padding at the end.
    state.SetBytesProcessed(int64_t(state.iterations()) * kDataKiB * 1024);
}
// The work is the child's: wall time.
BENCHMARK(BM_Md5sum)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
