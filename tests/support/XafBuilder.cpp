/*
 * Builds an archive image in memory: a header, a table of fixed-size records linked by index, then
 * each file's data from a sector boundary. The add methods collect records and link them into a
 * tree, layout() works out counts and sectors, and write() turns a layout into bytes. Because the
 * layout is a separate copy, a test can alter its fields before writing and so produce a damaged
 * archive without changing the builder.
 */
#include "tests/support/XafBuilder.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace testsupport {

namespace {

// Writes the low bytes of the value in the chosen order: 0x0102 in two bytes becomes 01 02 when
// big is set and 02 01 otherwise.
void put(XafBuilder::Bytes& out, uint64_t at, uint64_t value, int bytes, bool big) {
    for (int i = 0; i < bytes; ++i) {
        int shift = big ? 8 * (bytes - 1 - i) : 8 * i;
        out[at + static_cast<uint64_t>(i)] = static_cast<uint8_t>(value >> shift);
    }
}

// Rounds up: 0 bytes need no sector, 1 byte needs one, and kSectorSize + 1 bytes need two.
uint64_t sectorsOf(uint64_t bytes) { return (bytes + XafBuilder::kSectorSize - 1) / XafBuilder::kSectorSize; }

// Where a record's data goes: only the low 32 bits of its start count.
uint64_t dataOffset(const XafBuilder::Record& r) { return (r.startSector & 0xFFFFFFFFu) * XafBuilder::kSectorSize; }

}  // namespace

int32_t XafBuilder::add(Record r, int32_t parent) {
    int32_t index = static_cast<int32_t>(records_.size());
    r.parent = parent;
    // Appended at the end of the parent's children, or of the top level
    // (record 0 and its siblings).
    int32_t* link = nullptr;
    // The link is the field that starts the sibling chain; following it to the first -1 finds the
    // place for the new index. A second top-level record thus ends up in records_[0].next.
    if (parent >= 0) {
        link = &records_[static_cast<size_t>(parent)].child;
    } else if (!records_.empty()) {
        link = &records_[0].next;
    }
    if (link != nullptr) {
        while (*link != -1) link = &records_[static_cast<size_t>(*link)].next;
        *link = index;
    }
    // Must follow the write through link, since push_back may move the records and leave that
    // pointer dangling.
    records_.push_back(std::move(r));
    return index;
}

int32_t XafBuilder::addDirectory(const std::string& name, int32_t parent) {
    Record r;
    r.name = name;
    // A low byte of 0 marks a directory, and layout() gives such a record no sectors.
    r.attribute = 0;
    return add(std::move(r), parent);
}

int32_t XafBuilder::addFile(const std::string& name, int32_t parent, const Bytes& stored, uint32_t compression,
                            uint32_t size, uint32_t type, uint32_t encryption) {
    Record r;
    r.name = name;
    // Type, compression and encryption take one byte each from the bottom up: 1, 2 and 3 give
    // 0x030201.
    r.attribute = (type & 0xFF) | (compression & 0xFF) << 8 | (encryption & 0xFF) << 16;
    // UINT32_MAX stands for "same as the stored size"; another value is recorded as given, even if
    // it disagrees with the data.
    r.size = size == UINT32_MAX ? static_cast<uint32_t>(stored.size()) : size;
    r.storedSize = static_cast<uint32_t>(stored.size());
    r.data = stored;
    return add(std::move(r), parent);
}

XafBuilder::Layout XafBuilder::layout() const {
    Layout l;
    l.bigEndian = bigEndian_;
    l.header.order = bigEndian_ ? '1' : '0';
    l.records = records_;
    l.header.recordCount = static_cast<uint32_t>(records_.size());
    for (const Record& r : records_) {
        if ((r.attribute & 0xFF) == 0) ++l.header.directoryCount;
        else ++l.header.fileCount;
    }
    l.header.directorySectors = std::max<uint64_t>(1, sectorsOf(kHeaderSize + uint64_t{kRecordSize} * records_.size()));
    uint64_t sector = l.header.directorySectors;
    for (Record& r : l.records) {
        if ((r.attribute & 0xFF) == 0) continue;
        r.startSector = sector;
        // An empty file takes up no sector, so the next file gets the same start sector.
        sector += sectorsOf(r.data.size());
    }
    return l;
}

XafBuilder::Bytes XafBuilder::write(const Layout& l) {
    bool big = l.bigEndian;
    const Header& h = l.header;
    // The directory area fills whole sectors; a file's last sector only as
    // far as its data. Header fields do not change the length, so that a
    // damaged one cannot make the archive huge.
    uint64_t records = kHeaderSize + uint64_t{kRecordSize} * l.records.size();
    uint64_t size = std::max<uint64_t>(1, sectorsOf(records)) * kSectorSize;
    for (const Record& r : l.records) {
        if (!r.data.empty()) size = std::max<uint64_t>(size, dataOffset(r) + r.data.size());
    }
    // The image is built at the full size its contents need and only brought to l.fileSize at the
    // end. A smaller buffer from the start would be overrun by the writes below.
    uint64_t full = size;
    if (l.fileSize != 0) size = l.fileSize;
    Bytes out(static_cast<size_t>(full), 0);

    std::memcpy(out.data(), h.magic, 3);
    out[3] = static_cast<uint8_t>(h.order);
    put(out, 4, h.versionMajor, 2, big);
    put(out, 6, h.versionMinor, 2, big);
    put(out, 8, h.field8, 4, big);
    put(out, 12, h.recordCount, 4, big);
    put(out, 16, h.directoryCount, 4, big);
    put(out, 20, h.fileCount, 4, big);
    put(out, 24, h.field24, 8, big);
    put(out, 32, h.directorySectors, 8, big);
    put(out, 40, h.field40, 8, big);

    for (size_t i = 0; i < l.records.size(); ++i) {
        const Record& r = l.records[i];
        uint64_t at = kHeaderSize + uint64_t{kRecordSize} * i;
        // Longer names are cut to 64 bytes; shorter ones are followed by the buffer's zeros, and
        // one of exactly 64 has no terminator.
        std::memcpy(out.data() + at, r.name.data(), std::min<size_t>(r.name.size(), 64));
        put(out, at + 64, r.attribute, 4, big);
        put(out, at + 68, static_cast<uint32_t>(r.parent), 4, big);
        // A missing link of -1 is stored as 0xFFFFFFFF.
        put(out, at + 72, static_cast<uint32_t>(r.next), 4, big);
        put(out, at + 76, static_cast<uint32_t>(r.child), 4, big);
        put(out, at + 80, r.size, 4, big);
        put(out, at + 84, r.storedSize, 4, big);
        // All 64 bits are stored, although dataOffset places the data by the low 32 alone.
        put(out, at + 88, r.startSector, 8, big);
        if (!r.data.empty())
            std::copy(r.data.begin(), r.data.end(), out.begin() + static_cast<std::ptrdiff_t>(dataOffset(r)));
    }
    // Cuts the image short or pads it with zeros when the layout asks for a size of its own.
    out.resize(static_cast<size_t>(size));
    return out;
}

}  // namespace testsupport
