/*
 * Reads an archive whose directory is a tree of fixed-size records, and serves the files inside it
 * by path. Opening runs in a fixed order: the header is checked, the stored record indexes become
 * pointers, and the tree and data ranges are verified; a failure at any step closes the volume
 * again. Later lookups, directory changes and the file list follow the pointers without checks of
 * their own, so they depend on that verification. Asynchronous reads share the one archive
 * accessor, while synchronous ones get their own, limited to the file's sectors.
 */
#include "runtime/file/VolumeXAF.h"

#include <cstdarg>
#include <cstring>
#include <new>

#include "runtime/platform/Platform.h"

namespace corvell {

namespace {

// Header fields by offset.
constexpr uint32_t kOffOrder = 3;
constexpr uint32_t kOffMajor = 4;
constexpr uint32_t kOffMinor = 6;
constexpr uint32_t kOffField8 = 8;
constexpr uint32_t kOffRecordCount = 12;
constexpr uint32_t kOffDirectoryCount = 16;
constexpr uint32_t kOffFileCount = 20;
constexpr uint32_t kOffField24 = 24;
constexpr uint32_t kOffDirectorySectors = 32;
constexpr uint32_t kOffField40 = 40;
// Record fields by offset.
constexpr uint32_t kRecName = 0;
constexpr uint32_t kRecAttribute = 64;
// The three links are stored as record indexes, with -1 for none.
constexpr uint32_t kRecParent = 68;
constexpr uint32_t kRecNext = 72;
constexpr uint32_t kRecChild = 76;
constexpr uint32_t kRecSize = 80;
constexpr uint32_t kRecStoredSize = 84;
constexpr uint32_t kRecStartSector = 88;
static_assert(kRecStartSector + 8 == VolumeXAF::kRecordSize, "a record ends with its start sector");
static_assert(kOffField40 + 8 <= VolumeXAF::kHeaderSize, "the header holds its fields");

// Version 1.1 as major * 65536 + minor; only later ones are read.
constexpr uint32_t kVersion1_1 = 0x10001;
// The count of an array of volumes sits in front of them.
constexpr uint32_t kArrayHeader = 16;

// Bytes 01 02 give 258 in big-endian order and 513 in little-endian.
uint16_t get16(const uint8_t* p, bool big) {
    return big ? static_cast<uint16_t>(p[0] << 8 | p[1]) : static_cast<uint16_t>(p[1] << 8 | p[0]);
}

// Each byte is widened to unsigned before the shift; as a plain int, a first byte of 0x80 or more
// would overflow when shifted by 24.
uint32_t get32(const uint8_t* p, bool big) {
    if (big) return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
    return uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
}

uint64_t get64(const uint8_t* p, bool big) {
    uint64_t a = get32(p, big);
    uint64_t b = get32(p + 4, big);
    return big ? a << 32 | b : b << 32 | a;
}

// Copies bytes, so the destination needs no alignment.
template <class T>
void putNative(uint8_t* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

// Rounds up: with 2048-byte sectors, 0 bytes take 0 sectors, 2048 take 1 and 2049 take 2. Callers
// pass 32-bit sizes, so the 64-bit sum cannot wrap.
uint64_t sectorsOf(uint64_t bytes, uint64_t sectorSize) { return (bytes + sectorSize - 1) / sectorSize; }

}  // namespace

VolumeXAF::VolumeXAF() = default;

VolumeXAF::~VolumeXAF() { close(); }

VolumeXAF* VolumeXAF::create() { return new VolumeXAF; }

// The pointer returned lies 16 bytes into the block, behind the count, so the array must go back
// through destroyArray and not through destroy. The size is computed in 64 bits and refused when
// it exceeds what the 32-bit allocation call can take.
VolumeXAF* VolumeXAF::createArray(uint32_t n) {
    if (n == 0) return nullptr;
    uint64_t bytes = kArrayHeader + static_cast<uint64_t>(n) * sizeof(VolumeXAF);
    if (bytes > UINT32_MAX) return nullptr;
    void* block = kiv::Platform::malloc(static_cast<uint32_t>(bytes));
    if (block == nullptr) return nullptr;
    *static_cast<uint32_t*>(block) = n;
    VolumeXAF* volumes = reinterpret_cast<VolumeXAF*>(static_cast<uint8_t*>(block) + kArrayHeader);
    for (uint32_t i = 0; i < n; ++i) new (&volumes[i]) VolumeXAF;
    return volumes;
}

void VolumeXAF::destroy(VolumeXAF* volume) { delete volume; }

void VolumeXAF::destroyArray(VolumeXAF* volumes) {
    if (volumes == nullptr) return;
    void* block = reinterpret_cast<uint8_t*>(volumes) - kArrayHeader;
    uint32_t n = *static_cast<uint32_t*>(block);
    // Destroyed in reverse order of construction, as the language does for arrays.
    for (uint32_t i = n; i-- > 0;) volumes[i].~VolumeXAF();
    kiv::Platform::free(block);
}

// Returns false whatever the message, so a check can record its reason and fail in one statement.
// The text stays in reason until open prints it.
bool VolumeXAF::reject(const char* format, ...) {
    va_list args;
    va_start(args, format);
    kiv::Platform::vsnprintf(reason, sizeof reason, format, args);
    va_end(args);
    return false;
}

// Anything open before is closed first, even if the new archive then fails. The conditions are
// tried in order, so the archive is touched only once the sector size and path are accepted.
bool VolumeXAF::open(const char* path, uint32_t size) {
    close();
    reason[0] = '\0';
    bool ok = false;
    uint8_t* directory = nullptr;
    if (path == nullptr || path[0] == '\0') {
        reject("no archive path");
    } else if (size != static_cast<uint32_t>(ADXF_SECTOR_SIZE)) {
        // Every read goes through the kit in its own sectors: other sectors
        // would place every file's data wrongly and overrun the buffers.
        reject("sector size %u is not the kit's %d", size, ADXF_SECTOR_SIZE);
    } else if (path != getPath() && !setPath(path)) {
        // A path cut to fit would name another file. (Opening again on the
        // path already kept needs no copy.)
        reject("the path is longer than %u characters", kPathSize - 1);
    } else if (!archive.open(getPath(), nullptr, true)) {
        reject("cannot open the archive");
    } else {
        setSectorSize(size);
        // A negative or zero size becomes 0 sectors, which makes the later range checks refuse the
        // archive.
        int32_t s = archive.getSize();
        archiveSectors = s > 0 ? static_cast<uint32_t>(s) : 0;
        ok = readHeader(&directory) && solveRecord(directory) && checkTree();
    }
    // The raw directory is needed only during the checks: solveRecord builds its own converted
    // copy, so this one is freed on success and failure alike.
    kiv::Platform::free(directory);
    if (!ok) {
        kiv::Platform::diagnosis(kiv::ERROR, "corvell::VolumeXAF::open() : %s : %s.\n", path != nullptr ? path : "",
                                 reason);
        close();
    }
    return ok;
}

// Also cleans up after an open that stopped half way. The records live inside directoryBlock, so
// records, root and current must be reset along with it or they would point into freed memory. The
// path is left alone, which lets open be called again with getPath().
void VolumeXAF::close() {
    archive.close();
    archiveSectors = 0;
    destroyFileList();
    kiv::Platform::free(directoryBlock);
    directoryBlock = nullptr;
    records = nullptr;
    recordCount = 0;
    header = {};
    root = {};
    current = &root;
}

// The byte order is settled first, because every number after it is decoded with it. The fields of
// h are filled before the remaining checks, so on failure h may hold rejected values.
bool VolumeXAF::checkHeader(const uint8_t* b, Header* h) {
    if (std::memcmp(b, "xaf", 3) != 0) return reject("no \"xaf\" magic");
    if (b[kOffOrder] != '0' && b[kOffOrder] != '1') return reject("unknown byte order 0x%02x", b[kOffOrder]);
    bool big = b[kOffOrder] == '1';
    h->bigEndian = big;
    h->versionMajor = get16(b + kOffMajor, big);
    h->versionMinor = get16(b + kOffMinor, big);
    h->field8 = get32(b + kOffField8, big);
    h->recordCount = get32(b + kOffRecordCount, big);
    h->directoryCount = get32(b + kOffDirectoryCount, big);
    h->fileCount = get32(b + kOffFileCount, big);
    h->field24 = get64(b + kOffField24, big);
    h->directorySectors = get64(b + kOffDirectorySectors, big);
    h->field40 = get64(b + kOffField40, big);

    // Packing the major number above the minor makes one comparison enough: 1.1 is 0x10001 and is
    // refused, while 1.2 (0x10002) and 2.0 (0x20000) pass.
    uint32_t version = uint32_t{h->versionMajor} << 16 | h->versionMinor;
    if (version <= kVersion1_1) return reject("version %u.%u is not above 1.1", h->versionMajor, h->versionMinor);
    if (h->field8 < kHeaderSize) return reject("header field 8 (%u) is below 256", h->field8);
    if (h->recordCount == 0 || h->directoryCount == 0 || h->fileCount == 0)
        return reject("a zero count (records %u, directories %u, files %u)", h->recordCount, h->directoryCount,
                      h->fileCount);
    // Added in 64 bits, so two large counts cannot wrap round to match the record count.
    if (uint64_t{h->directoryCount} + h->fileCount != h->recordCount)
        return reject("%u records are not %u directories plus %u files", h->recordCount, h->directoryCount,
                      h->fileCount);
    if (h->field24 == 0 || h->directorySectors == 0 || h->field40 == 0) return reject("a zero 64-bit header field");
    return true;
}

// Works in two reads: one sector to learn how large the directory area is, then the whole area
// from the start. On success the caller owns the buffer put in directory; on failure that pointer
// is left untouched.
bool VolumeXAF::readHeader(uint8_t** directory) {
    uint32_t s = getSectorSize();
    uint8_t* first = static_cast<uint8_t*>(kiv::Platform::malloc(s));
    if (first == nullptr) return reject("out of memory");
    Header h = {};
    bool ok = archive.read(first, 1) == 1 ? checkHeader(first, &h) : reject("cannot read the header");
    uint8_t copy[kHeaderSize];
    std::memcpy(copy, first, kHeaderSize);
    kiv::Platform::free(first);
    if (!ok) return false;

    // Only the low 32 bits of the area's size are used.
    uint64_t areaSectors = h.directorySectors & 0xFFFFFFFFu;
    // 100 records need 256 + 96 * 100 = 9856 bytes, which is 5 sectors of 2048.
    uint64_t needed = kHeaderSize + uint64_t{kRecordSize} * h.recordCount;
    if (areaSectors * s < needed)
        return reject("%u records need %llu bytes, past the directory area of %llu sectors", h.recordCount,
                      static_cast<unsigned long long>(needed), static_cast<unsigned long long>(areaSectors));
    if (areaSectors > archiveSectors)
        return reject("the directory area of %llu sectors runs past the archive's %u",
                      static_cast<unsigned long long>(areaSectors), archiveSectors);
    if (areaSectors * s > UINT32_MAX) return reject("the directory area is too large");
    uint8_t* area = static_cast<uint8_t*>(kiv::Platform::malloc(static_cast<uint32_t>(areaSectors * s)));
    if (area == nullptr) return reject("out of memory for the directory");
    // Fits: the area is no larger than archiveSectors, which came from a positive int32_t.
    int32_t count = static_cast<int32_t>(areaSectors);
    // The header sector was already consumed, so the position goes back to the start and the area
    // includes the header again.
    if (archive.seek(0, FileAccessor::SEEK_FROM_START) != 0 || archive.read(area, count) != count) {
        kiv::Platform::free(area);
        return reject("cannot read the directory");
    }
    // The file must not have changed between the two reads.
    if (std::memcmp(area, copy, kHeaderSize) != 0 || !checkHeader(area, &header)) {
        kiv::Platform::free(area);
        return reject("the header changed while it was read");
    }
    *directory = area;
    return true;
}

// Builds a second block with the header followed by records whose links are pointers, so a record
// in memory need not have its stored size. A failure part way leaves the block for close to free;
// records and recordCount are set only after the last record is converted.
bool VolumeXAF::solveRecord(const uint8_t* directory) {
    uint32_t n = header.recordCount;
    uint64_t bytes = kHeaderSize + uint64_t{n} * sizeof(XAF_RECORD);
    if (bytes > UINT32_MAX) return reject("too many records (%u)", n);
    directoryBlock = static_cast<uint8_t*>(kiv::Platform::malloc(static_cast<uint32_t>(bytes)));
    if (directoryBlock == nullptr) return reject("out of memory for %u records", n);
    // The header copy, its numbers in the machine's order.
    std::memcpy(directoryBlock, directory, kHeaderSize);
    putNative(directoryBlock + kOffMajor, header.versionMajor);
    putNative(directoryBlock + kOffMinor, header.versionMinor);
    putNative(directoryBlock + kOffField8, header.field8);
    putNative(directoryBlock + kOffRecordCount, header.recordCount);
    putNative(directoryBlock + kOffDirectoryCount, header.directoryCount);
    putNative(directoryBlock + kOffFileCount, header.fileCount);
    putNative(directoryBlock + kOffField24, header.field24);
    putNative(directoryBlock + kOffDirectorySectors, header.directorySectors);
    putNative(directoryBlock + kOffField40, header.field40);
    XAF_RECORD* out = reinterpret_cast<XAF_RECORD*>(directoryBlock + kHeaderSize);
    static_assert(kHeaderSize % alignof(XAF_RECORD) == 0, "records follow the header aligned");

    bool big = header.bigEndian;
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* p = directory + kHeaderSize + uint64_t{kRecordSize} * i;
        XAF_RECORD& r = out[i];
        // Later code runs strlen and strcmp on the names, which would read past the field without
        // a terminator.
        if (std::memchr(p + kRecName, 0, kNameSize) == nullptr)
            return reject("record %u: its name is not terminated", i);
        std::memcpy(r.name, p + kRecName, kNameSize);
        r.attribute = get32(p + kRecAttribute, big);
        static const char* const kLinkNames[] = {"parent", "next sibling", "first child"};
        XAF_RECORD** links[] = {&r.parent, &r.next, &r.child};
        for (uint32_t k = 0; k < 3; ++k) {
            // k = 0, 1, 2 reads offsets 68, 72 and 76. A link may point to a record not converted
            // yet, since the whole array is already allocated.
            int32_t index = static_cast<int32_t>(get32(p + kRecParent + 4 * k, big));
            if (index == -1) {
                *links[k] = nullptr;
            } else if (index < 0 || static_cast<uint32_t>(index) >= n) {
                return reject("record %u: %s index %d is outside the %u records", i, kLinkNames[k], index, n);
            } else {
                *links[k] = &out[index];
            }
        }
        r.size = get32(p + kRecSize, big);
        r.storedSize = get32(p + kRecStoredSize, big);
        r.startSector = get64(p + kRecStartSector, big);
    }
    static_assert(kRecNext == kRecParent + 4 && kRecChild == kRecParent + 8, "the three links follow each other");
    records = out;
    recordCount = n;
    return true;
}

// Proves that the links form one tree holding each record exactly once, so that later walks along
// next, child and parent come to an end. An explicit stack replaces recursion, so a deep tree does
// not use up the call stack.
bool VolumeXAF::checkTree() {
    uint32_t n = recordCount;
    // Directories whose children are still to be looked at: each record is
    // pushed at most once, the root too.
    uint64_t bytes = (uint64_t{n} + 1) * sizeof(XAF_RECORD*) + n;
    if (bytes > UINT32_MAX) return reject("too many records (%u)", n);
    void* work = kiv::Platform::malloc(static_cast<uint32_t>(bytes));
    if (work == nullptr) return reject("out of memory");
    XAF_RECORD** stack = static_cast<XAF_RECORD**>(work);
    // One allocation holds n + 1 pointers and then a byte per record. The pointers come first
    // because they need the stricter alignment.
    uint8_t* seen = reinterpret_cast<uint8_t*>(stack + n + 1);
    std::memset(seen, 0, n);

    // Record 0 heads the top-level list, so the root, which is not stored in the archive, takes it
    // as first child.
    root.child = &records[0];
    uint32_t depth = 0;
    uint32_t reached = 0;
    bool ok = true;
    stack[depth++] = &root;
    while (ok && depth > 0) {
        XAF_RECORD* dir = stack[--depth];
        for (XAF_RECORD* r = dir->child; r != nullptr; r = r->next) {
            uint32_t i = static_cast<uint32_t>(r - records);
            // Checked before the push below: this ends a looping sibling list and keeps the stack
            // within its n + 1 entries.
            if (seen[i]) {
                ok = reject("record %u is linked twice (the links loop or are shared)", i);
                break;
            }
            seen[i] = 1;
            ++reached;
            // The stored parent of a top-level record is -1.
            XAF_RECORD* expected = dir == &root ? nullptr : dir;
            if (r->parent != expected) {
                long long stored = r->parent != nullptr ? r->parent - records : -1;
                long long under = dir == &root ? -1 : dir - records;
                ok = reject("record %u names record %lld as its parent but is listed under %lld", i, stored, under);
                break;
            }
            if (r->child != nullptr) stack[depth++] = r;
        }
    }
    // Each record reached was counted once, so a smaller total means some hang outside the tree,
    // for instance in a loop linked only to itself.
    if (ok && reached != n) {
        for (uint32_t i = 0; i < n; ++i) {
            if (!seen[i]) {
                ok = reject("record %u is not in the tree", i);
                break;
            }
        }
    }
    kiv::Platform::free(work);
    if (!ok) return false;

    uint64_t s = getSectorSize();
    for (uint32_t i = 0; i < n; ++i) {
        const XAF_RECORD& r = records[i];
        // Records that are not files keep unchecked sizes and start sectors, so data may be
        // located only through records that pass isFile, as searchFile ensures.
        if (!r.isFile()) continue;
        // Only the low 32 bits of the start sector are used. A plain file is
        // read (and played) over its size's sectors, a coded one over its
        // stored size's.
        uint64_t start = r.startSector & 0xFFFFFFFFu;
        uint64_t count = sectorsOf(r.storedSize, s);
        // With 2048-byte sectors, a plain file of size 5000 and stored size 4096 is checked over 3
        // sectors, not 2.
        if (r.compression() == 0 && r.encryption() == 0 && sectorsOf(r.size, s) > count) count = sectorsOf(r.size, s);
        if (start + count > archiveSectors)
            return reject("record %u: its data (%llu sectors from sector %llu) runs past the archive's %u sectors", i,
                          static_cast<unsigned long long>(count), static_cast<unsigned long long>(start),
                          archiveSectors);
    }

    // ".." from the top level stays at the root, and the root is its own
    // parent.
    root.parent = &root;
    root.next = nullptr;
    // Has to wait until the parents are verified, since that check expects null at the top level.
    // From here on, a walk up through parent ends at the root.
    for (XAF_RECORD* r = root.child; r != nullptr; r = r->next) r->parent = &root;
    return true;
}

// Names are compared with case. "." and ".." are resolved here from the links, so they work as any
// component of a path.
VolumeXAF::XAF_RECORD* VolumeXAF::searchRecord(XAF_RECORD* directory, const char* name) {
    if (directory == nullptr || name == nullptr) return nullptr;
    if (std::strcmp(name, ".") == 0) return directory;
    if (std::strcmp(name, "..") == 0) return directory->parent;
    for (XAF_RECORD* r = directory->child; r != nullptr; r = r->next) {
        if (std::strcmp(r->name, name) == 0) return r;
    }
    return nullptr;
}

// A leading slash of either kind starts at the root, anything else at the current directory. Empty
// components are refused, so "", "/", "a/" and "a//b" all give null.
VolumeXAF::XAF_RECORD* VolumeXAF::searchRecordByPath(const char* path) {
    if (path == nullptr) return nullptr;
    XAF_RECORD* at = current;
    const char* p = path;
    if (*p == '/' || *p == '\\') {
        at = &root;
        ++p;
    }
    char component[kComponentLength + 1];
    uint32_t length = 0;
    for (;; ++p) {
        char c = *p;
        if (c != '/' && c != '\\' && c != '\0') {
            // A component too long is refused, because a shortened one could match a different
            // record.
            if (length >= kComponentLength) return nullptr;
            component[length++] = c;
            continue;
        }
        if (length == 0) return nullptr;
        component[length] = '\0';
        XAF_RECORD* r = searchRecord(at, component);
        if (r == nullptr) return nullptr;
        if (c == '\0') {
            // For the last component, a record whose first child has type TYPE_FILE_CHILD is
            // replaced by that child, so the result can have another name than the path.
            if (r->child != nullptr && r->child->type() == TYPE_FILE_CHILD) return r->child;
            return r;
        }
        // Every component but the last must be a directory.
        if (r->type() != TYPE_DIRECTORY) return nullptr;
        at = r;
        length = 0;
    }
}

// On failure the current directory stays as it was.
bool VolumeXAF::setCurrentDirectory(const char* path) {
    XAF_RECORD* r = searchRecordByPath(path);
    if (r == nullptr || r->type() != TYPE_DIRECTORY) return false;
    current = r;
    return true;
}

char* VolumeXAF::getCurrentDirectory(char* buffer, int32_t size) {
    if (buffer == nullptr) return nullptr;
    if (size <= 0) return buffer;
    buffer[0] = '\0';
    // The pieces are "/", then each name from the top down with a "/" after
    // it, the current directory's name alone. Each is written while the text
    // with its terminator fits, so the ones written are those whose end is
    // below size: found walking up from the current directory, each piece's
    // place being the total less the pieces from it down.
    auto pieceLength = [this](const XAF_RECORD* r) { return std::strlen(r->name) + (r != current ? 1 : 0); };
    // Example: in "/a/bc" the total is 1 + 2 + 2 = 5. With size 6 the whole text fits; with size
    // 5, "bc" would end at 5 and leave no room for the terminator, so the result is "/a/".
    uint64_t total = 1;
    for (XAF_RECORD* r = current; r != nullptr && r != &root; r = r->parent) total += pieceLength(r);
    uint64_t room = static_cast<uint64_t>(size);
    // A size of 1 has room for the terminator alone and gives an empty string.
    if (1 + 1 > room) return buffer;
    buffer[0] = '/';
    uint64_t end = 1;
    uint64_t below = 0;
    for (XAF_RECORD* r = current; r != nullptr && r != &root; r = r->parent) {
        uint64_t length = pieceLength(r);
        below += length;
        uint64_t at = total - below;
        if (at + length + 1 > room) continue;
        size_t nameLength = std::strlen(r->name);
        std::memcpy(buffer + at, r->name, nameLength);
        if (r != current) buffer[at + nameLength] = '/';
        // The deepest piece that fits is met first and sets the end. Those above it end earlier,
        // so they fit as well and the text has no gaps.
        if (at + length > end) end = at + length;
    }
    buffer[end] = '\0';
    return buffer;
}

void VolumeXAF::fillAttributes(const XAF_RECORD* r, File::ATTR_INFO* a) {
    if (a == nullptr) return;
    a->encryption = r->encryption();
    a->compression = r->compression();
    // Checked at open to lie inside the archive, whose sectors fit 31 bits.
    a->startSector = static_cast<int32_t>(r->startSector & 0xFFFFFFFFu);
    a->size = r->size;
    a->storedSize = r->storedSize;
}

VolumeXAF::XAF_RECORD* VolumeXAF::searchFile(const char* path) {
    if (!isOpened()) return nullptr;
    XAF_RECORD* r = searchRecordByPath(path);
    return r != nullptr && r->isFile() ? r : nullptr;
}

// The accessor returned is the volume's own, shared by its files and open until the volume closes.
// The start sector in the attributes counts from the start of the archive, so the reader must
// position by it.
FileAccessorADX* VolumeXAF::getAsyncAccessor(const char* path, File::ATTR_INFO* attributes) {
    XAF_RECORD* r = searchFile(path);
    if (r == nullptr) return nullptr;
    fillAttributes(r, attributes);
    return &archive;
}

// Opens the archive a second time, restricted to the file's stored sectors, so its reads do not
// move the shared accessor. The caller owns the result.
FileAccessorADX* VolumeXAF::createSyncAccessor(const char* path, File::ATTR_INFO* attributes) {
    XAF_RECORD* r = searchFile(path);
    if (r == nullptr) return nullptr;
    FileAccessorADX* accessor = new FileAccessorADX;
    if (accessor == nullptr) return nullptr;
    FileAccessor::OpenInfo info;
    info.startSector = static_cast<int32_t>(r->startSector & 0xFFFFFFFFu);
    info.sectorCount = static_cast<int32_t>(sectorsOf(r->storedSize, getSectorSize()));
    if (!accessor->open(getPath(), &info, true)) {
        delete accessor;
        return nullptr;
    }
    fillAttributes(r, attributes);
    // The accessor's range already starts at the file's data.
    if (attributes != nullptr) attributes->startSector = 0;
    return accessor;
}

// Nothing to release: getAsyncAccessor hands out a member, which deleting would destroy under the
// other files.
void VolumeXAF::closeAsyncAccessor(FileAccessorADX*) {}

bool VolumeXAF::getFileAttribute(const char* path, File::ATTR_INFO* attributes) {
    XAF_RECORD* r = searchFile(path);
    if (r == nullptr) return false;
    fillAttributes(r, attributes);
    return true;
}

// Refuses while a list exists, so destroyFileList must come before a rebuild. Pointers and names
// are two blocks, each pointer set to a fixed-size slot. The header's file count is the capacity;
// fileListCount can end up lower when names are left out.
bool VolumeXAF::createFileList() {
    if (!isOpened() || fileList != nullptr) return false;
    uint64_t n = header.fileCount;
    uint64_t pointerBytes = n * sizeof(char*);
    uint64_t nameBytes = n * kFileListNameSize;
    if (pointerBytes > UINT32_MAX || nameBytes > UINT32_MAX) return false;
    fileList = static_cast<char**>(kiv::Platform::malloc(static_cast<uint32_t>(pointerBytes)));
    fileListNames = static_cast<char*>(kiv::Platform::malloc(static_cast<uint32_t>(nameBytes)));
    if (fileList == nullptr || fileListNames == nullptr) {
        // Frees whichever of the two blocks was obtained and resets both pointers, so a later
        // attempt can start afresh.
        destroyFileList();
        return false;
    }
    // Leaves slots that receive no name as empty strings.
    std::memset(fileListNames, 0, static_cast<size_t>(nameBytes));
    for (uint64_t i = 0; i < n; ++i) fileList[i] = fileListNames + i * kFileListNameSize;
    fileListCapacity = static_cast<uint32_t>(n);
    fileListCount = 0;
    char prefix[kFileListNameSize];
    prefix[0] = '\0';
    appendFileNames(root.child, prefix, 0);
    return true;
}

// All levels share one prefix buffer: each appends its directory's name and cuts it off again
// afterwards. Only directories are descended into, so records below a file are not listed.
void VolumeXAF::appendFileNames(XAF_RECORD* first, char* prefix, uint32_t prefixLength) {
    // Names that do not fit a slot whole are left out (a cut name would name
    // another file), and so are files past the header's count. Every level
    // adds at least its "/", so the recursion stops within a slot's length.
    for (XAF_RECORD* r = first; r != nullptr; r = r->next) {
        uint32_t nameLength = static_cast<uint32_t>(std::strlen(r->name));
        if (r->type() == TYPE_DIRECTORY) {
            // With prefix "a/" and directory "b" the length is 2 + 1 + 1 = 4, giving "a/b/" with
            // the terminator at index 4.
            uint32_t length = prefixLength + nameLength + 1;
            if (length >= kFileListNameSize || r->child == nullptr) continue;
            std::memcpy(prefix + prefixLength, r->name, nameLength);
            prefix[length - 1] = '/';
            prefix[length] = '\0';
            appendFileNames(r->child, prefix, length);
            // Restores the caller's prefix, so the next sibling does not inherit this directory's
            // name.
            prefix[prefixLength] = '\0';
        } else if (r->isFile()) {
            // Skips this file but goes on, since a later, shorter name may still fit.
            if (fileListCount >= fileListCapacity || prefixLength + nameLength >= kFileListNameSize) continue;
            kiv::Platform::snprintf(fileList[fileListCount++], kFileListNameSize, "%s%s", prefix, r->name);
        }
    }
}

// Clearing fileList is what allows createFileList to run again; close relies on this too when the
// volume is reused.
void VolumeXAF::destroyFileList() {
    kiv::Platform::free(fileList);
    kiv::Platform::free(fileListNames);
    fileList = nullptr;
    fileListNames = nullptr;
    fileListCount = 0;
    fileListCapacity = 0;
}

}  // namespace corvell
