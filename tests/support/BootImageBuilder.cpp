/*
 * Builds boot images in memory: a header with identity, sizes and one MD5 digest for each data
 * segment, followed by the data, zero-padded to the image size. image() calls bootHeader(), which
 * hashes the segments through md5() and leaves amDiskBootIdValidate() for last. Header sizes count
 * KiB, while the vectors count bytes. The fill functions depend only on their arguments, so a test
 * gets the same bytes in each run.
 */
#include "tests/support/BootImageBuilder.h"

#include <algorithm>
#include <cstring>

#include "cabinet/amDisk.h"
#include "cabinet/amMisc.h"

namespace boottest {

namespace {

// Stores the lowest byte first, whatever the byte order of the host.
void put32(std::vector<uint8_t>& b, uint32_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

uint32_t imageKiB(const BootSpec& spec, uint32_t dataKiB) {
    // A size given in the spec wins, even if it does not match the data. Otherwise the data is
    // rounded up to whole segments: 1000 KiB in segments of 512 makes 2, so 1024. A segment size
    // of 0 gives 0 instead of a division by zero.
    if (spec.imageKiB) return spec.imageKiB;
    uint32_t count = spec.segmentKiB ? (dataKiB + spec.segmentKiB - 1) / spec.segmentKiB : 0;
    return count * spec.segmentKiB;
}

}  // namespace

std::vector<uint8_t> patternData(uint32_t kib, uint8_t seed) {
    std::vector<uint8_t> d(size_t(kib) * 1024);
    uint32_t x = seed * 2654435761u + 1;
    for (auto& b : d) {
        x = x * 1103515245u + 12345u;
        // The upper bits are taken because the lowest ones of such a generator repeat after a few
        // steps.
        b = uint8_t(x >> 16);
    }
    return d;
}

std::vector<uint8_t> md5(const uint8_t* data, size_t size) {
    AM_MD5_CONTEXT c;
    amMd5SumCreate(&c);
    // Whole 64-byte blocks are fed first and the rest goes in as the tail. For 5000 bytes that is
    // 4096, then 896, then a tail of 8.
    size_t whole = size / 64 * 64;
    for (size_t at = 0; at < whole; at += 4096)
        amMd5SumGet(&c, uint32_t(std::min<size_t>(4096, whole - at)), data + at);
    c.tailLength = uint32_t(size - whole);
    std::memcpy(c.tail, data + whole, size - whole);
    amMd5SumResult(&c);
    return std::vector<uint8_t>(c.digest, c.digest + 16);
}

std::vector<uint8_t> bootHeader(const BootSpec& spec, const std::vector<uint8_t>& data) {
    if (!amDiskContext.initialized) amDiskInit();
    // At least 512 bytes, so the fixed fields have room even when the spec asks for a tiny header;
    // image() cuts it to the stated size afterwards.
    std::vector<uint8_t> h(std::max<uint32_t>(spec.headerSize, 512));
    uint32_t dataKiB = uint32_t(data.size() / 1024);
    uint32_t count = spec.segmentKiB ? (dataKiB + spec.segmentKiB - 1) / spec.segmentKiB : 0;
    put32(h, AM_DISK_BOOTID_SIZE, spec.headerSize);
    std::memcpy(&h[AM_DISK_BOOTID_KIND], spec.kind.data(), std::min<size_t>(4, spec.kind.size()));
    h[AM_DISK_BOOTID_FORMAT] = spec.format;
    h[AM_DISK_BOOTID_MAJOR] = spec.major;
    h[AM_DISK_BOOTID_MINOR] = spec.minor;
    h[AM_DISK_BOOTID_MODEL] = spec.model;
    std::memcpy(&h[AM_DISK_BOOTID_GAME_ID], spec.gameId.data(), std::min<size_t>(4, spec.gameId.size()));
    h[AM_DISK_BOOTID_YEAR] = uint8_t(spec.year);
    h[AM_DISK_BOOTID_YEAR + 1] = uint8_t(spec.year >> 8);
    h[AM_DISK_BOOTID_MONTH] = spec.month;
    h[AM_DISK_BOOTID_DAY] = spec.day;
    h[AM_DISK_BOOTID_HOUR] = spec.hour;
    h[AM_DISK_BOOTID_MINUTE] = spec.minute;
    h[AM_DISK_BOOTID_SECOND] = spec.second;
    put32(h, AM_DISK_BOOTID_IMAGE_KIB, imageKiB(spec, dataKiB));
    put32(h, AM_DISK_BOOTID_DATA_KIB, dataKiB);
    put32(h, AM_DISK_BOOTID_SEGMENT_COUNT, count);
    put32(h, AM_DISK_BOOTID_SEGMENT_KIB, spec.segmentKiB);
    std::memcpy(&h[AM_DISK_BOOTID_TITLE], spec.title.data(), std::min<size_t>(63, spec.title.size()));
    for (size_t i = 0; i < spec.costNames.size() && i < 8; ++i)
        std::memcpy(&h[AM_DISK_BOOTID_COST_NAMES + 32 * i], spec.costNames[i].data(),
                    std::min<size_t>(31, spec.costNames[i].size()));
    for (uint32_t s = 0; s < count; ++s) {
        size_t at = size_t(s) * spec.segmentKiB * 1024;
        // The last segment may be short and is hashed without its padding: of 1000 KiB, the second
        // digest covers 488.
        size_t n = std::min<size_t>(size_t(spec.segmentKiB) * 1024, data.size() - at);
        size_t digestAt = AM_DISK_BOOTID_DIGESTS + 16 * size_t(s);
        // Digests that no longer fit in the header are left out.
        if (digestAt + 16 > h.size()) break;
        std::vector<uint8_t> d = md5(data.data() + at, n);
        std::memcpy(&h[digestAt], d.data(), 16);
    }
    // Comes last, when the fields and digests are in place.
    if (spec.headerSize >= 4 && spec.headerSize <= h.size()) amDiskBootIdValidate(h.data());
    return h;
}

std::vector<uint8_t> image(const BootSpec& spec, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> out = bootHeader(spec, data);
    out.resize(spec.headerSize);
    size_t body = size_t(imageKiB(spec, uint32_t(data.size() / 1024))) * 1024;
    size_t start = out.size();
    // The larger of the two counts, so a stated image size below the data size does not cut the
    // data.
    out.resize(start + std::max(body, data.size()), 0);
    std::copy(data.begin(), data.end(), out.begin() + long(start));
    return out;
}

std::vector<uint8_t> garbage(uint32_t size) {
    std::vector<uint8_t> g(size);
    for (uint32_t i = 0; i < size; ++i) g[i] = uint8_t(i * 7 + 3);
    return g;
}

}  // namespace boottest
