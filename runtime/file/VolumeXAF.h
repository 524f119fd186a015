// corvell::VolumeXAF: a volume over one xaf archive, a container file that
// holds a tree of directories and files, each file a run of whole sectors,
// raw or LZW-packed.
//
// The archive: a 256-byte header, then 96-byte directory records, all numbers
// in the byte order that header byte 3 names ('0' little-endian, '1'
// big-endian). open reads the header and the directory into memory, checks
// every count, index and data range against the file, and links the records
// into a tree under a root record of its own. Paths inside the archive use
// '/' or '\', "." and ".."; a leading separator starts at the root, anything
// else at the current directory.
//
// Used from the thread that drives the file manager, like every volume.
#pragma once

#include <cstdint>

#include "runtime/file/FileAccessor.h"
#include "runtime/file/Volume.h"

namespace corvell {

class VolumeXAF : public Volume {
public:
    static constexpr uint32_t kHeaderSize = 256;
    static constexpr uint32_t kRecordSize = 96;
    // Room of a record's name, terminator included.
    static constexpr uint32_t kNameSize = 64;
    // Room of one name of the file list, terminator included.
    static constexpr uint32_t kFileListNameSize = 256;
    // The longest path component a lookup looks at.
    static constexpr uint32_t kComponentLength = 65;

    // Bits 0 to 7 of a record's attribute word.
    enum RECORD_TYPE : uint32_t {
        TYPE_DIRECTORY = 0,
        TYPE_FILE = 1,
        // A file that stands for its parent: a lookup ending on a record
        // whose first child has this type yields that child.
        TYPE_FILE_CHILD = 2,
    };

    // One directory record in memory: indices turned into pointers, numbers
    // in the machine's byte order.
    struct XAF_RECORD {
        char name[kNameSize];
        // Bits 0-7 type, 8-15 compression kind, 16-23 encryption kind.
        uint32_t attribute;
        XAF_RECORD* parent;
        XAF_RECORD* next;
        XAF_RECORD* child;
        uint32_t size;
        uint32_t storedSize;
        uint64_t startSector;

        uint32_t type() const { return attribute & 0xFFu; }
        int32_t compression() const { return static_cast<int32_t>((attribute >> 8) & 0xFFu); }
        int32_t encryption() const { return static_cast<int32_t>((attribute >> 16) & 0xFFu); }
        bool isFile() const { return type() == TYPE_FILE || type() == TYPE_FILE_CHILD; }
    };

    VolumeXAF();
    ~VolumeXAF() override;

    static VolumeXAF* create();
    static VolumeXAF* createArray(uint32_t n);
    static void destroy(VolumeXAF* volume);
    static void destroyArray(VolumeXAF* volumes);

    // Closes first. Only the kit's own sector size can be used (every read is
    // counted in the kit's sectors), and an archive path must fit the path
    // field whole. A damaged archive is reported and leaves the volume closed.
    bool open(const char* path, uint32_t sectorSize) override;
    void close() override;
    bool setCurrentDirectory(const char* path) override;
    // "/" and the names from the root down to the current directory, each
    // piece only while it fits with the terminator; null for a null buffer.
    char* getCurrentDirectory(char* buffer, int32_t size) override;
    // The archive's own accessor, shared by every asynchronous read.
    FileAccessorADX* getAsyncAccessor(const char* path, File::ATTR_INFO* attributes) override;
    // A new accessor over the file's sectors alone (start sector 0).
    FileAccessorADX* createSyncAccessor(const char* path, File::ATTR_INFO* attributes) override;
    // Nothing: the shared accessor stays open with the volume.
    void closeAsyncAccessor(FileAccessorADX* accessor) override;
    bool getFileAttribute(const char* path, File::ATTR_INFO* attributes) override;

    XAF_RECORD* searchRecord(XAF_RECORD* directory, const char* name);
    XAF_RECORD* searchRecordByPath(const char* path);

    // The paths of the archive's files, without a leading separator. Only
    // when the archive is open and no list exists.
    bool createFileList();
    char** getFileList() const { return fileList; }
    uint32_t getFileListCount() const { return fileListCount; }
    void destroyFileList();

    bool isOpened() const { return records != nullptr; }
    uint32_t getRecordCount() const { return recordCount; }
    // Record i of the archive; null past the end or while closed.
    XAF_RECORD* getRecord(uint32_t i) const { return i < recordCount ? &records[i] : nullptr; }
    XAF_RECORD* getRoot() { return &root; }
    XAF_RECORD* getCurrentRecord() const { return current; }

private:
    // The header's fields, in the machine's byte order.
    struct Header {
        bool bigEndian;
        uint16_t versionMajor;
        uint16_t versionMinor;
        uint32_t field8;
        uint32_t recordCount;
        uint32_t directoryCount;
        uint32_t fileCount;
        uint64_t field24;
        uint64_t directorySectors;
        uint64_t field40;
    };

    // Each check below returns false with the reason noted.
    bool checkHeader(const uint8_t* bytes, Header* out);
    // Reads and checks the header, then the whole directory area into a new
    // block (freed by the caller).
    bool readHeader(uint8_t** directory);
    // Parses the records into the record block; every index is checked
    // before it becomes a pointer.
    bool solveRecord(const uint8_t* directory);
    // Every record lies in one tree under the root, reached once, with the
    // parent it is listed under; every file's data lies inside the archive.
    bool checkTree();
    bool reject(const char* format, ...) __attribute__((format(printf, 2, 3)));
    static void fillAttributes(const XAF_RECORD* r, File::ATTR_INFO* attributes);
    // The file record a path resolves to, or null.
    XAF_RECORD* searchFile(const char* path);
    void appendFileNames(XAF_RECORD* first, char* prefix, uint32_t prefixLength);

    // The header copy followed by the records, one block.
    uint8_t* directoryBlock = nullptr;
    XAF_RECORD* records = nullptr;
    uint32_t recordCount = 0;
    Header header = {};
    XAF_RECORD root = {};
    XAF_RECORD* current = &root;
    // Opened on the whole archive while the volume is open.
    FileAccessorADX archive;
    uint32_t archiveSectors = 0;
    char** fileList = nullptr;
    char* fileListNames = nullptr;
    uint32_t fileListCount = 0;
    uint32_t fileListCapacity = 0;
    // Why the last open failed.
    char reason[160] = {};
};

}  // namespace corvell
