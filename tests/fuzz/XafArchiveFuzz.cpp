// Fuzz target: an xaf archive volume opened on arbitrary bytes. Whatever the
// input, open fails or gives a volume whose every lookup stays inside the
// archive: file data lies within the file, ".." ends at the root, the
// current-directory text fits its buffer, the file list's names fit their
// slots, and small files load through the file manager.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/file/File.h"
#include "runtime/file/FileAccessor.h"
#include "runtime/file/FileManager.h"
#include "runtime/file/VolumeXAF.h"
#include "runtime/object/MemoryStream.h"
#include "runtime/object/StreamAdapterLZW.h"
#include "runtime/platform/Platform.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/XafBuilder.h"

namespace {

using corvell::File;
using corvell::FileManager;
using corvell::VolumeXAF;

// Prints which rule was broken before aborting, so a crash report tells the many checks apart.
void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "xaf fuzz: %s\n", what);
    abort();
}

// Swallows diagnostics, since arbitrary bytes make failed opens the normal case.
void quiet(kiv::ErrorLevel, const char*) {}

// One scratch file per process, removed at exit.
struct ScratchFile {
    std::string path;
    ScratchFile() {
        const char* t = getenv("TMPDIR");
        path = std::string(t != nullptr ? t : "/tmp") + "/xaf-fuzz-XXXXXX";
        // mkstemp replaces the X characters in path itself, so path then holds the real name. The
        // descriptor is closed because writeArchive reopens the file by name.
        int fd = mkstemp(path.data());
        if (fd >= 0) ::close(fd);
    }
    ~ScratchFile() { unlink(path.c_str()); }
};

const std::string& archivePath() {
    static ScratchFile file;
    return file.path;
}

// Mode "wb" truncates, so a shorter input leaves no tail of the previous one. The result of fclose
// counts as well, because buffered bytes may fail only when they are flushed.
bool writeArchive(const uint8_t* data, size_t size) {
    FILE* f = std::fopen(archivePath().c_str(), "wb");
    if (f == nullptr) return false;
    bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

// Rounds up to whole 2048-byte sectors: 0 gives 0, 1 and 2048 give 1, 2049 gives 2.
uint64_t sectorsOf(uint64_t bytes) { return (bytes + 2047) / 2048; }

// Following ".." from a record reaches the root, and stays there.
void climbToRoot(VolumeXAF& v, VolumeXAF::XAF_RECORD* from) {
    VolumeXAF::XAF_RECORD* r = from;
    // A chain of parents without a loop cannot be longer than the record count. If the records
    // form a cycle, the limit ends the walk away from the root and the check below fails.
    for (uint32_t i = 0; i <= v.getRecordCount() && r != v.getRoot(); ++i) r = v.searchRecord(r, "..");
    check(r == v.getRoot(), "\"..\" does not lead to the root");
    check(v.searchRecord(r, "..") == v.getRoot(), "\"..\" leaves the root");
}

void checkDirectoryText(VolumeXAF& v) {
    char text[300];
    for (int32_t size : {0, 1, 2, 5, 8, 64, 300}) {
        // The filler makes a write at text[size] visible. With size 0 even the first byte must
        // stay untouched; with 300 there is no byte left to look at.
        std::memset(text, 'Z', sizeof text);
        check(v.getCurrentDirectory(text, size) == text, "getCurrentDirectory lost its buffer");
        if (size > 0) check(strnlen(text, static_cast<size_t>(size)) < static_cast<size_t>(size), "text overran");
        if (size < 300) check(text[size] == 'Z', "wrote past the buffer");
    }
}

void checkFile(VolumeXAF& v, const char* path, uint64_t archiveSectors) {
    File::ATTR_INFO a = {};
    // A path that names no file is a valid outcome, so only paths with attributes are checked
    // further.
    if (!v.getFileAttribute(path, &a)) return;
    check(a.startSector >= 0, "negative start sector");
    // The sum is made in 64 bits so that it cannot wrap. This must come before the accessor is
    // created, since that call rewrites startSector in the same structure.
    check(static_cast<uint64_t>(a.startSector) + sectorsOf(a.storedSize) <= archiveSectors, "data past the end");
    corvell::FileAccessorADX* sync = v.createSyncAccessor(path, &a);
    check(sync != nullptr, "a file inside the archive did not open");
    check(a.startSector == 0, "a private accessor's range starts at the data");
    std::vector<uint8_t> sector(2048 * 2);
    // Sizes and reads are in sectors here, and the buffer holds two.
    int32_t n = sync->getSize() < 2 ? sync->getSize() : 2;
    check(sync->read(sector.data(), n) == n, "reading a file's sectors failed");
    delete sync;
    // Small files through the manager, synchronously: the manager takes or
    // refuses the sizes the archive gives.
    if (a.size <= (1u << 20) && a.storedSize <= (1u << 20)) {
        // The prefix is the name under which the volume is registered with the manager.
        std::string full = std::string("fz:") + path;
        File f;
        // A refused load is accepted; a successful one must leave the file closed.
        if (f.loadAuto(full.c_str())) check(f.getState() == File::STATE_CLOSED, "loadAuto left the file open");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20) || !writeArchive(data, size)) return 0;
    kiv::DiagnosisHandler previous = kiv::Platform::setDiagnosisHandler(quiet);
    // Remembers whether a manager existed beforehand, so that only one made here is destroyed at
    // the end.
    bool ownManager = FileManager::_pInstance == nullptr;
    FileManager* manager = nullptr;
    {
        // The inner scope destroys the volume before the manager goes away below.
        VolumeXAF v;
        if (v.open(archivePath().c_str(), 2048)) {
            // Only archives that open get as far as the manager.
            manager = FileManager::create(nullptr, 1);
            uint64_t archiveSectors = sectorsOf(size);
            if (manager != nullptr) manager->registerVolume(&v, "fz");
            check(v.getRecordCount() > 0, "an open archive has records");
            checkDirectoryText(v);
            for (const char* p : {"..", "../..", "/.", ".", "a//b", "/", "", "\\..\\x"}) {
                // The result is ignored on purpose: whether or not the directory changed, the
                // lookup that follows must stay inside the archive.
                v.setCurrentDirectory(p);
                checkFile(v, p, archiveSectors);
            }
            climbToRoot(v, v.getCurrentRecord());
            std::string longComponent(300, 'n');
            check(v.searchRecordByPath(longComponent.c_str()) == nullptr, "a 300-character name was found");

            check(v.createFileList(), "no file list");
            // A second list must be refused while the first exists.
            check(!v.createFileList(), "a second file list");
            uint32_t n = v.getFileListCount();
            // The caps here and in the record loop below bound the time spent on one input.
            for (uint32_t i = 0; i < n && i < 64; ++i) {
                const char* name = v.getFileList()[i];
                check(strnlen(name, VolumeXAF::kFileListNameSize) < VolumeXAF::kFileListNameSize, "name overran");
                std::string rooted = std::string("/") + name;
                checkFile(v, rooted.c_str(), archiveSectors);
                // Into the file's directory and back up.
                std::string dir = rooted.substr(0, rooted.rfind('/'));
                // For the name "a/b/c.bin", dir is "/a/b" and name + 4 is "c.bin", so the same
                // file is looked up again relative to its directory. Files in the root give an
                // empty dir and are skipped.
                if (!dir.empty() && v.setCurrentDirectory(dir.c_str())) {
                    checkDirectoryText(v);
                    checkFile(v, name + dir.size(), archiveSectors);
                    climbToRoot(v, v.getCurrentRecord());
                }
            }
            for (uint32_t i = 0; i < v.getRecordCount() && i < 256; ++i) {
                VolumeXAF::XAF_RECORD* r = v.getRecord(i);
                // Searches the whole field, so a name that fills it without a terminator is
                // caught.
                check(std::memchr(r->name, 0, VolumeXAF::kNameSize) != nullptr, "unterminated name");
                climbToRoot(v, r);
            }
            // Must happen while v is still alive, or the manager would keep a pointer to a
            // destroyed volume.
            if (manager != nullptr) manager->unregisterVolume("fz");
        }
    }
    if (ownManager && manager != nullptr) FileManager::destroy();
    kiv::Platform::setDiagnosisHandler(previous);
    return 0;
}

namespace {

std::vector<uint8_t> packLzw(const std::vector<uint8_t>& plain) {
    return fuzz::pack<pelorin::StreamAdapterLZW, std::vector<uint8_t>>(plain.data(), plain.size());
}

}  // namespace

extern "C" void courtsideFuzzSeeds(std::vector<std::string>* seeds) {
    auto add = [&](const std::vector<uint8_t>& b) { seeds->emplace_back(b.begin(), b.end()); };
    std::vector<uint8_t> text(300);
    // A pattern repeating every 7 bytes gives the packer something to shorten.
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<uint8_t>('a' + i % 7);
    for (bool big : {false, true}) {
        testsupport::XafBuilder b(big);
        int32_t a = b.addDirectory("a");
        int32_t ab = b.addDirectory("b", a);
        b.addFile("c.bin", ab, text);
        b.addFile("x.bin", a, std::vector<uint8_t>(10, 7));
        // The stored bytes are the packed ones, so the unpacked size of 300 is passed separately.
        b.addFile("z.lzw", a, packLzw(text), 1, static_cast<uint32_t>(text.size()));
        int32_t f = b.addFile("f.dat", -1, {1, 2, 3});
        // The parent is the index of f.dat, a file and not a directory.
        b.addFile("alt", f, {4, 5, 6}, 0, UINT32_MAX, 2);
        add(b.build());
    }
    testsupport::XafBuilder deep;
    int32_t at = -1;
    // Each new directory becomes the parent of the next, giving a chain from d0 to d19 with the
    // leaf below it.
    for (int i = 0; i < 20; ++i) at = deep.addDirectory("d" + std::to_string(i), at);
    deep.addFile("leaf", at, {9});
    add(deep.build());
}
