// Fuzz target: DDS image files as scene files embed them. Whatever the
// bytes, the parser refuses them or describes levels that lie inside them,
// each of the size its side and format need; every byte it points at is read
// here, so that a level reaching past the input shows at once.
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "src/serial/DdsImage.h"
#include "tests/support/SceneFixture.h"

namespace {

void require(bool ok) {
    if (!ok) std::abort();
}

void putWord(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + size_t(i)] = static_cast<char>(v >> (8 * i));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact copy: a read one byte past it is caught.
    std::vector<uint8_t> bytes(data, data + size);
    _sSerial::DdsImage image;
    if (!_sSerial::parseDds(bytes.data(), bytes.size(), image)) return 0;
    require(image.width >= 1 && image.height >= 1);
    require(image.levelCount >= 1 && image.levelCount <= _sSerial::DdsImage::kMaxLevels);
    require(image.faceCount == (image.cubeMap ? 6u : 1u));
    uint32_t sum = 0;
    for (uint32_t face = 0; face < image.faceCount; ++face) {
        for (uint32_t mip = 0; mip < image.levelCount; ++mip) {
            const auto& level = image.level(face, mip);
            require(level.offset >= _sSerial::DdsImage::kHeaderSize);
            require(uint64_t(level.offset) + level.size <= size);
            require(level.width == std::max(1u, image.width >> mip));
            require(level.height == std::max(1u, image.height >> mip));
            for (uint32_t i = 0; i < level.size; ++i) sum += bytes[level.offset + i];
        }
    }
    return static_cast<int>(sum & 0);
}

extern "C" void courtsideFuzzSeeds(std::vector<std::string>* seeds) {
    for (bool cube : {false, true}) {
        const auto dds = scenefixture::makeDds(4, 4, cube);
        seeds->emplace_back(dds.begin(), dds.end());
    }
    // A full mip chain of 4 x 4: three levels.
    auto dds = scenefixture::makeDds(4, 4);
    std::string chain(dds.begin(), dds.end());
    putWord(chain, 8, 0x1 | 0x2 | 0x4 | 0x1000 | 0x20000);
    putWord(chain, 28, 3);
    chain.append(16 + 4, '\x11');
    seeds->push_back(chain);
    // DXT1, DXT5 and 24-bit headers over 8 x 8.
    for (uint32_t kind = 0; kind < 3; ++kind) {
        dds = scenefixture::makeDds(8, 8);
        std::string s(dds.begin(), dds.end());
        if (kind < 2) {
            putWord(s, 80, 0x4);
            putWord(s, 84, kind == 0 ? 0x31545844u : 0x35545844u);
            s.resize(128 + (kind == 0 ? 32 : 64));
        } else {
            putWord(s, 80, 0x40);
            putWord(s, 88, 24);
            s.resize(128 + 8 * 8 * 3);
        }
        seeds->push_back(s);
    }
}
