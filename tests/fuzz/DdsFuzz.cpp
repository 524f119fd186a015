// Fuzz target: the DDS reader's planning step, over images as scene files
// embed them. Whatever the bytes, the plan refuses them or lists uploads
// that lie inside them, each of the size GL reads for its side and format,
// levels from 0 up and sides halving; every byte a plan points at is read
// here, so that an upload reaching past the input shows at once.
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <string>
#include <vector>

#include "src/scene/GL/GlhUtil.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tools/DdsWriter.h"

using fuzz::require;
namespace dds = qv::dds;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact copy: a read one byte past it is caught.
    std::vector<uint8_t> bytes(data, data + size);
    uint32_t sum = 0;
    for (bool textureFloat : {false, true}) {
        dds::Plan plan;
        dds::plan(bytes.data(), bytes.size(), textureFloat, plan);
        if (plan.path == dds::Plan::kREFUSED) {
            require(plan.uploadCount == 0 && plan.maxLevel == -1);
            continue;
        }
        require(plan.message == nullptr);
        require(plan.uploadCount <= (plan.cubeMap ? 6u : 1u) * dds::kMaxLevels);
        require(plan.maxLevel < int32_t(dds::kMaxLevels));
        size_t previousEnd = dds::kHeaderSize;
        for (uint32_t k = 0; k < plan.uploadCount; ++k) {
            const dds::LevelUpload& u = plan.uploads[k];
            require(u.face < (plan.cubeMap ? 6u : 1u) && u.level < dds::kMaxLevels);
            require(u.width >= 1 && u.width <= dds::kMaxSide && u.height >= 1 && u.height <= dds::kMaxSide);
            if (u.level > 0) {
                const dds::LevelUpload& before = plan.uploads[k - 1];
                require(before.face == u.face && before.level + 1 == u.level);
                require(u.width == std::max(1u, before.width / 2) && u.height == std::max(1u, before.height / 2));
            }
            require(u.offset >= previousEnd && u.offset <= size && u.size <= size - u.offset);
            previousEnd = u.offset + u.size;
            for (uint32_t i = 0; i < u.size; ++i) sum += bytes[u.offset + i];
        }
    }
    return static_cast<int>(sum & 0);
}

extern "C" void courtsideFuzzSeeds(std::vector<std::string>* seeds) {
    auto add = [&](const ddswriter::Head& h, size_t data) {
        std::vector<uint8_t> b = ddswriter::head(h);
        b.resize(b.size() + data, 0x5A);
        seeds->emplace_back(b.begin(), b.end());
    };
    for (bool cube : {false, true}) {
        const auto plain = ddswriter::write(4, 4, {0xFF102030u}, cube);
        seeds->emplace_back(plain.begin(), plain.end());
    }
    ddswriter::Head h;
    h.width = h.height = 16;
    h.mipFlag = true;
    h.mipCount = 5;
    h.pixelFlags = 4;
    for (uint32_t code : {ddswriter::fourCC("DXT1"), ddswriter::fourCC("DXT5"), ddswriter::fourCC("DXT2")}) {
        h.code = code;
        add(h, 256 + 64 + 16);
    }
    h.code = 113;
    add(h, 16 * 16 * 8 + 8 * 8 * 8 + 4 * 4 * 8 + 2 * 2 * 8 + 8);
    h.pixelFlags = 0x40;
    h.bitCount = 16;
    h.masks[0] = 0xF800;
    h.masks[1] = 0x07E0;
    h.masks[2] = 0x001F;
    h.masks[3] = 0;
    add(h, 16 * 16 * 2 + 8 * 8 * 2 + 4 * 4 * 2 + 2 * 2 * 2 + 4);
}
