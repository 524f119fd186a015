// Builds release images as they lie on the boot disk: a boot header with
// its segments' digests and CRC, then the data in segments and the padding.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace boottest {

struct BootSpec {
    std::string kind = "BTID";
    uint8_t format = 0;
    std::string gameId = "QX4A";
    uint8_t major = 1;
    uint8_t minor = 0;
    uint8_t model = 0;
    uint16_t year = 2006;
    uint8_t month = 5, day = 1, hour = 10, minute = 0, second = 0;
    uint32_t headerSize = 2048;
    uint32_t segmentKiB = 64;
    // 0: the data rounded up to whole segments.
    uint32_t imageKiB = 0;
    std::string title = "COURTSIDE";
    std::vector<std::string> costNames;
};

// Data of kib KiB whose bytes follow from seed.
std::vector<uint8_t> patternData(uint32_t kib, uint8_t seed);
// The MD5 digest of bytes, through the cabinet library's MD5.
std::vector<uint8_t> md5(const uint8_t* data, size_t size);

// The header (headerSize bytes, CRC stored) of an image holding data.
std::vector<uint8_t> bootHeader(const BootSpec& spec, const std::vector<uint8_t>& data);
// The header followed by the image: data, zeros up to the image size.
std::vector<uint8_t> image(const BootSpec& spec, const std::vector<uint8_t>& data);
// Bytes that are no header at all.
std::vector<uint8_t> garbage(uint32_t size);

}  // namespace boottest
