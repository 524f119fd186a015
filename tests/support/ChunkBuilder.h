// Builds object-system chunk files byte by byte for tests, without the
// library's writer: header fields, schema tables, object records and raw
// bytes, in either byte order. Counts, sizes and the checksum are filled in
// by the builder unless a test forces a wrong value.
//
//     ChunkBuilder b;                       // little-endian
//     b.endMeta().name("t").library("pelorin", 1005).endList();
//     b.beginClass("pelorin::Object").endClass().endList();  // class 1
//     b.endList().endList();                // no exports, no imports
//     b.objectCount(1).beginObject(1).endObject();
//     std::vector<uint8_t> file = b.build();
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

class ChunkBuilder {
public:
    enum Order { LittleEndian, BigEndian };

    explicit ChunkBuilder(Order order = LittleEndian) : order_(order) {}

    // The object id of record i (10001 + i) and of import n (-1 - n).
    static int16_t recordId(int index) { return static_cast<int16_t>(10001 + index); }
    static int16_t importId(int number) { return static_cast<int16_t>(-1 - number); }

    // ---- values, appended to the body in the builder's byte order ----
    ChunkBuilder& u8(uint8_t v);
    ChunkBuilder& s8(int8_t v) { return u8(static_cast<uint8_t>(v)); }
    ChunkBuilder& u16(uint16_t v);
    ChunkBuilder& s16(int16_t v) { return u16(static_cast<uint16_t>(v)); }
    ChunkBuilder& u32(uint32_t v);
    ChunkBuilder& s32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
    ChunkBuilder& f32(float v);
    // 0xFF for true, as the writer does.
    ChunkBuilder& boolean(bool v) { return u8(v ? 0xFF : 0x00); }
    ChunkBuilder& bytes(const void* data, size_t n);
    ChunkBuilder& bytes(std::initializer_list<uint8_t> list);
    ChunkBuilder& zeros(size_t n);
    // A String value: 16-bit count (text length + 1), the text, a zero.
    ChunkBuilder& string(const std::string& text);
    // Raw strings: the count (8-bit short form, 16-bit long form) counts the
    // terminating zero. The 0 byte that ends every list is endList().
    ChunkBuilder& shortString(const std::string& text);
    ChunkBuilder& longString(const std::string& text);
    ChunkBuilder& endList() { return u8(0); }

    // ---- sections of the body, in the order a file holds them ----
    ChunkBuilder& meta(int8_t index, const std::string& text) { return s8(index).longString(text); }
    ChunkBuilder& endMeta() { return u8(0); }
    ChunkBuilder& name(const std::string& text) { return shortString(text); }
    ChunkBuilder& library(const std::string& libraryName, int32_t version) {
        return shortString(libraryName).s32(version);
    }
    // A class entry: its fields follow, then endClass(); the class table ends
    // with endList().
    ChunkBuilder& beginClass(const std::string& className, int8_t flags = 1, int16_t parent = 0) {
        return shortString(className).s8(flags).s16(parent);
    }
    ChunkBuilder& field(const std::string& fieldName, int8_t flags, int16_t storageSize) {
        return shortString(fieldName).s8(flags).s16(storageSize);
    }
    ChunkBuilder& endClass() { return endList(); }
    ChunkBuilder& exportSymbol(const std::string& symbol, int16_t id) { return shortString(symbol).s16(id); }
    ChunkBuilder& importSymbol(const std::string& symbol) { return shortString(symbol); }
    ChunkBuilder& objectCount(int16_t n) { return s16(n); }

    // An object record: class number and a byte size that endObject fills
    // with the bytes appended since (or the forced value).
    ChunkBuilder& beginObject(int16_t classNumber);
    ChunkBuilder& endObject();
    ChunkBuilder& endObject(int32_t forcedSize);
    // A value stored with a byte count (fields of storage size 0): the count
    // is filled by endCounted (or forced).
    ChunkBuilder& beginCounted();
    ChunkBuilder& endCounted();
    ChunkBuilder& endCounted(int32_t forcedCount);

    // ---- the header ----
    // The first four bytes as they lie in the file.
    ChunkBuilder& magicBytes(std::initializer_list<uint8_t> four);
    ChunkBuilder& version(int16_t v) {
        version_ = v;
        return *this;
    }
    ChunkBuilder& flags(int16_t v) {
        flags_ = v;
        return *this;
    }
    ChunkBuilder& bodyLength(uint32_t forced) {
        bodyLength_ = forced;
        return *this;
    }
    ChunkBuilder& checksum(uint32_t forced) {
        checksum_ = forced;
        return *this;
    }
    // Zero bytes up to a multiple of 32 (on by default).
    ChunkBuilder& pad(bool on) {
        pad_ = on;
        return *this;
    }

    // Header and body (padded unless switched off); body length and checksum
    // computed unless forced.
    std::vector<uint8_t> build() const;
    std::string buildString() const;
    const std::vector<uint8_t>& body() const { return body_; }
    size_t size() const { return body_.size(); }

    // CRC-32/BZIP2, computed bit by bit.
    static uint32_t crc32(const uint8_t* data, size_t n);
    // Recomputes the checksum field of a whole file (header included) after
    // a test changed its body; nothing for a file shorter than the header.
    static void fixChecksum(std::vector<uint8_t>& file);

private:
    void put(uint32_t v, int n);
    void patch(size_t at, uint32_t v, int n);

    Order order_;
    std::vector<uint8_t> body_;
    std::vector<size_t> open_;
    std::optional<std::vector<uint8_t>> magic_;
    int16_t version_ = 1;
    int16_t flags_ = 0;
    std::optional<uint32_t> bodyLength_;
    std::optional<uint32_t> checksum_;
    bool pad_ = true;
};

}  // namespace testsupport
