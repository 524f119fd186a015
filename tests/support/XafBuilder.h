// Builds xaf archives byte by byte for tests and fuzz seeds: a tree of
// directories and files in either byte order. layout() gives every header and
// record field as it would be written, for a test to damage before write().
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

class XafBuilder {
public:
    using Bytes = std::vector<uint8_t>;
    static constexpr uint32_t kSectorSize = 2048;
    static constexpr uint32_t kHeaderSize = 256;
    static constexpr uint32_t kRecordSize = 96;

    struct Header {
        char magic[3] = {'x', 'a', 'f'};
        char order = '0';
        uint16_t versionMajor = 1;
        uint16_t versionMinor = 2;
        uint32_t field8 = 256;
        uint32_t recordCount = 0;
        uint32_t directoryCount = 0;
        uint32_t fileCount = 0;
        uint64_t field24 = 1;
        uint64_t directorySectors = 0;
        uint64_t field40 = 1;
    };

    struct Record {
        // Written as is: 64 characters or more leave no terminator.
        std::string name;
        // Bits 0-7 type, 8-15 compression kind, 16-23 encryption kind.
        uint32_t attribute = 0;
        int32_t parent = -1;
        int32_t next = -1;
        int32_t child = -1;
        uint32_t size = 0;
        uint32_t storedSize = 0;
        uint64_t startSector = 0;
        // Stored bytes, written at the low 32 bits of startSector: clear them
        // before moving a start far past the end.
        Bytes data;
    };

    struct Layout {
        bool bigEndian = false;
        Header header;
        std::vector<Record> records;
        // Length of the archive; 0: up to the end of the directory area or
        // of the last file's sectors, whichever is further.
        uint64_t fileSize = 0;
    };

    explicit XafBuilder(bool bigEndian = false) : bigEndian_(bigEndian) {}

    // A directory under parent (-1: the top level); its record index. The
    // first record added must be at the top level.
    int32_t addDirectory(const std::string& name, int32_t parent = -1);
    // A file under parent holding the stored bytes; size is what it decodes
    // to (the stored length when UINT32_MAX). Type 1, or 2 for a file that
    // stands for its parent.
    int32_t addFile(const std::string& name, int32_t parent, const Bytes& stored, uint32_t compression = 0,
                    uint32_t size = UINT32_MAX, uint32_t type = 1, uint32_t encryption = 0);

    // Counts, directory-area size and data placement filled in: files in
    // record order from the first sector after the directory area.
    Layout layout() const;
    static Bytes write(const Layout& layout);
    Bytes build() const { return write(layout()); }

private:
    int32_t add(Record r, int32_t parent);

    bool bigEndian_;
    std::vector<Record> records_;
};

}  // namespace testsupport
