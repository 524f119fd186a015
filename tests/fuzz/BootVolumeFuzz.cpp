// Fuzz target: any bytes as a boot header and as a release image volume.
// Validation, the layout arithmetic, the search and the segment check must
// stay inside the header and the volume and always end.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cabinet/amDisk.h"
#include "tests/support/BootImageBuilder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The context outlives a call, and a fuzzer calls this function many times in one process, so
    // set-up runs just when it is still missing.
    if (!amDiskContext.initialized) amDiskInit();
    std::vector<uint8_t> header(AM_DISK_BOOTID_SIZE_MAX, 0);
    if (size > 0) std::memcpy(header.data(), data, std::min<size_t>(size, header.size()));
    // The layout functions run only on a header that validation accepted. Their results are
    // dropped: the test is that sector numbers up to 0xFFFFFFFF neither crash nor hang them.
    if (amDiskBootIdIsValid(header.data())) {
        amDiskBootIdGetNextSectorNo(header.data(), 0xFFFFFFFFu);
        for (uint32_t s : {0u, 1u, 2015u, 0xFFFFFFFFu}) {
            amDiskBootIdGetSegmentSectorNo(header.data(), s, 0xFFFFFFFFu);
            amDiskBootIdGetSegmentSize(header.data(), s);
        }
    }

    // The same input, uncut this time, becomes an in-memory file. A failure to create or fill it
    // returns quietly, so a system limit isn't reported as a finding.
    int fd = memfd_create("volume", 0);
    if (fd < 0) return 0;
    if (write(fd, data, size) != ssize_t(size)) {
        close(fd);
        return 0;
    }
    auto volume = std::make_unique<AM_DISK_VOLUME>();
    amDiskVolumeInit(volume.get());
    volume->fd = fd;
    amDiskVolumeSearch(volume.get(), 0);
    if (volume->count > AM_DISK_MAX) __builtin_trap();
    for (uint32_t i = 0; i < volume->count; ++i) amDiskVolumeCheckDisk(volume.get(), i);
    // The second search starts from a newly initialised volume, with the descriptor set after the
    // init as before; it stays open until both searches are done.
    amDiskVolumeInit(volume.get());
    volume->fd = fd;
    amDiskSrcVolumeSearch(volume.get(), "QX4A", 1, 0);
    if (volume->count > AM_DISK_MAX) __builtin_trap();
    close(fd);
    return 0;
}

extern "C" void courtsideFuzzSeeds(std::vector<std::string>* seeds) {
    using namespace boottest;
    BootSpec release, control, next;
    release.segmentKiB = 1;
    control.kind = "SKIP";
    control.imageKiB = 1;
    next = release;
    next.minor = 1;
    // Three images back to back, release, "SKIP" and the next minor, then one header's length of
    // zeros.
    std::vector<uint8_t> v = image(release, patternData(3, 1));
    for (const auto& part : {image(control, {}), image(next, patternData(2, 2))}) v.insert(v.end(), part.begin(), part.end());
    v.resize(v.size() + AM_DISK_BOOTID_SIZE_MAX, 0);
    seeds->emplace_back(v.begin(), v.end());
}
