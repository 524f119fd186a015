/*
 * Appends values to a body in the chosen byte order and, in build(), puts a 16-byte header in
 * front of it. Sizes not known in advance are written as zero and patched later: the begin calls
 * push the field's offset on a stack and the end calls pop it, so nested records close innermost
 * first. build() works on a copy of the body, so a test can go on appending and build again.
 */
#include "tests/support/ChunkBuilder.h"

#include <cstring>

namespace testsupport {

// Writes the low n bytes of v: 0x0102 with n = 2 becomes 01 02 in big-endian order and 02 01 in
// little-endian.
void ChunkBuilder::put(uint32_t v, int n) {
    for (int i = 0; i < n; ++i) {
        int shift = order_ == BigEndian ? 8 * (n - 1 - i) : 8 * i;
        body_.push_back(static_cast<uint8_t>(v >> shift));
    }
}

// Overwrites bytes already in the body and never grows it, so at + n must not pass its end.
void ChunkBuilder::patch(size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) {
        int shift = order_ == BigEndian ? 8 * (n - 1 - i) : 8 * i;
        body_[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> shift);
    }
}

ChunkBuilder& ChunkBuilder::u8(uint8_t v) {
    body_.push_back(v);
    return *this;
}

ChunkBuilder& ChunkBuilder::u16(uint16_t v) {
    put(v, 2);
    return *this;
}

ChunkBuilder& ChunkBuilder::u32(uint32_t v) {
    put(v, 4);
    return *this;
}

ChunkBuilder& ChunkBuilder::f32(float v) {
    uint32_t bits = 0;
    std::memcpy(&bits, &v, 4);
    put(bits, 4);
    return *this;
}

ChunkBuilder& ChunkBuilder::bytes(const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    body_.insert(body_.end(), p, p + n);
    return *this;
}

ChunkBuilder& ChunkBuilder::bytes(std::initializer_list<uint8_t> list) {
    body_.insert(body_.end(), list.begin(), list.end());
    return *this;
}

ChunkBuilder& ChunkBuilder::zeros(size_t n) {
    body_.insert(body_.end(), n, 0);
    return *this;
}

ChunkBuilder& ChunkBuilder::string(const std::string& text) {
    put(static_cast<uint32_t>(text.size() + 1), 2);
    bytes(text.data(), text.size());
    return u8(0);
}

// The count has one byte, so it holds texts of up to 254 characters; 255 would wrap it to 0, the
// byte that ends a list.
ChunkBuilder& ChunkBuilder::shortString(const std::string& text) {
    u8(static_cast<uint8_t>(text.size() + 1));
    bytes(text.data(), text.size());
    return u8(0);
}

ChunkBuilder& ChunkBuilder::longString(const std::string& text) {
    put(static_cast<uint32_t>(text.size() + 1), 2);
    bytes(text.data(), text.size());
    return u8(0);
}

ChunkBuilder& ChunkBuilder::beginObject(int16_t classNumber) {
    s16(classNumber);
    open_.push_back(body_.size());
    return s32(0);
}

// Needs an open begin call. The size leaves out its own four bytes: with the field at offset 2 and
// a body of 10 bytes, it is 10 - 2 - 4 = 4.
ChunkBuilder& ChunkBuilder::endObject() {
    size_t at = open_.back();
    open_.pop_back();
    patch(at, static_cast<uint32_t>(body_.size() - at - 4), 4);
    return *this;
}

ChunkBuilder& ChunkBuilder::endObject(int32_t forcedSize) {
    size_t at = open_.back();
    open_.pop_back();
    patch(at, static_cast<uint32_t>(forcedSize), 4);
    return *this;
}

ChunkBuilder& ChunkBuilder::beginCounted() {
    open_.push_back(body_.size());
    return s32(0);
}

ChunkBuilder& ChunkBuilder::endCounted() { return endObject(); }

ChunkBuilder& ChunkBuilder::endCounted(int32_t forcedCount) { return endObject(forcedCount); }

ChunkBuilder& ChunkBuilder::magicBytes(std::initializer_list<uint8_t> four) {
    magic_ = std::vector<uint8_t>(four);
    return *this;
}

std::vector<uint8_t> ChunkBuilder::build() const {
    std::vector<uint8_t> body = body_;
    // The 16 header bytes count towards the multiple of 32: a body of 20 bytes gets 28 zeros,
    // making 48 + 16 = 64.
    if (pad_) {
        while ((body.size() + 16) % 32 != 0) body.push_back(0);
    }
    ChunkBuilder header(order_);
    // Forced magic bytes change only these four; the remaining fields keep the builder's order.
    if (magic_) {
        header.bytes(magic_->data(), magic_->size());
    } else if (order_ == BigEndian) {
        header.bytes({'X', 'L', 'E', 'P'});
    } else {
        header.bytes({'P', 'E', 'L', 'X'});
    }
    header.s16(version_).s16(flags_);
    // Length and checksum are taken from the padded body, so the padding is covered by both.
    header.u32(bodyLength_ ? *bodyLength_ : static_cast<uint32_t>(body.size()));
    header.u32(checksum_ ? *checksum_ : crc32(body.data(), body.size()));
    std::vector<uint8_t> file = header.body_;
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

std::string ChunkBuilder::buildString() const {
    std::vector<uint8_t> file = build();
    return std::string(file.begin(), file.end());
}

uint32_t ChunkBuilder::crc32(const uint8_t* data, size_t n) {
    uint32_t v = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        // Each byte enters at the top and bits leave from the top, so the polynomial is used
        // unreflected.
        v ^= uint32_t(data[i]) << 24;
        for (int k = 0; k < 8; ++k) v = (v & 0x80000000u) != 0 ? (v << 1) ^ 0x04C11DB7u : v << 1;
    }
    return ~v;
}

void ChunkBuilder::fixChecksum(std::vector<uint8_t>& file) {
    if (file.size() < 16) return;
    // The first magic byte tells the order: 'X' starts the big-endian form. A file with forced
    // magic is judged by that byte too.
    bool big = file[0] == 'X';
    uint32_t crc = crc32(file.data() + 16, file.size() - 16);
    for (int i = 0; i < 4; ++i) {
        int shift = big ? 8 * (3 - i) : 8 * i;
        file[12 + static_cast<size_t>(i)] = static_cast<uint8_t>(crc >> shift);
    }
}

}  // namespace testsupport
