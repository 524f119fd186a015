// Fuzz target: any bytes as a crowd block's appendix file, from a block of
// exactly their size, then the block's variants for a camera and its index
// buffer. The reader keeps within the text and the record table; the index
// buffer within its size and its vertex range.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/court/Audience2DLoad.h"
#include "game/court/Audience2DManager.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte picks the camera's heading and whether variants reset.
    const uint8_t pick = size > 0 ? data[0] : 0;
    const size_t n = size > 0 ? size - 1 : 0;
    auto text = std::make_unique<char[]>(n > 0 ? n : 1);
    if (n > 0) std::memcpy(text.get(), data + 1, n);

    static CAudience2DAppendix records[CAudience2DManager::kRECORDS];
    const uint32_t count = CAudience2DLoad::parseAppendix(text.get(), n, records, CAudience2DManager::kRECORDS);
    fuzz::require(count <= CAudience2DManager::kRECORDS);
    // The last record read ends within the text.
    fuzz::require(count == 0 || n >= 57 * static_cast<size_t>(count) + 8);

    uint8_t variants[CAudience2DManager::kRECORDS] = {};
    const float camera = static_cast<float>(pick) * 360.0f / 256.0f - 180.0f;
    for (uint32_t r = 0; r < count; ++r) {
        variants[r] = CAudience2DManager::variantFor(records[r].facing[0], records[r].facing[2], camera);
        fuzz::require(variants[r] <= 2 || variants[r] == CAudience2DManager::kHIDDEN);
    }
    std::vector<uint16_t> work(CAudience2DManager::kWORK_INDICES);
    const uint32_t written = CAudience2DManager::buildIndices(records, count, variants, (pick & 1) != 0, work.data());
    fuzz::require(written <= CAudience2DManager::kMAX_INDICES);
    for (uint32_t i = 0; i < written; ++i) fuzz::require(work[i] < CAudience2DManager::kMAX_VERTEX);
    return 0;
}

extern "C" void courtsideFuzzSeeds(std::vector<std::string>* seeds) {
    const std::string record = "00000008000500090004000000000000000000000000000000000000";
    seeds->push_back(std::string("\x10") + "00000002\n" + record + "\n" + record + "\n");
    seeds->push_back(std::string("\x80") + "00000096\n" + record + "\n");
    seeds->push_back(std::string("\x01") + "0000000Z\n");
    seeds->push_back(std::string("\x02") + "00000001\n0000FFFC" + "FFFF0000FFFF0000" + "3F800000000000003F80000000000000");
}
