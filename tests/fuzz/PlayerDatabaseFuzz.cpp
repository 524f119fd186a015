// Fuzz target: bytes as the five player database files (each file the input
// repeated to its table's size, or cut one byte short when the first byte is
// odd) handed to the copies, then the swing map and a roster copy for every
// character and play style. Short files change nothing; every motion id the
// map holds is a built-in id whose record has an IK record; link heights are
// impact heights of the table.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "game/player/Player.h"
#include "tests/fuzz/FuzzSupport.h"

using fuzz::require;

namespace {

std::vector<uint8_t> fileOf(const uint8_t* data, size_t size, unsigned long table) {
    std::vector<uint8_t> out(table);
    for (size_t i = 0; i < out.size(); ++i) out[i] = size != 0 ? data[i % size] : 0;
    return out;
}

uint32_t bitsOf(float f) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<tnsSwingData> builtSwing(player::aSwingData, player::aSwingData + player::kSWING_RECORDS);
    static const std::vector<tnsSwingData> builtOld(player::aSwingData_old,
                                                    player::aSwingData_old + player::kSWING_RECORDS);
    std::copy(builtSwing.begin(), builtSwing.end(), player::aSwingData);
    player::removeSwingMap();
    const bool shortFiles = size != 0 && (data[0] & 1) != 0;
    const unsigned long cut = shortFiles ? 1 : 0;

    const std::vector<uint8_t> swing = fileOf(data, size, player::kSWING_TABLE_SIZE);
    const std::vector<uint8_t> ik = fileOf(data, size, player::kSWING_IK_TABLE_SIZE);
    const std::vector<uint8_t> roster = fileOf(data, size, player::kROSTER_TABLE_SIZE);
    const std::vector<uint8_t> styles = fileOf(data, size, player::kPLAYSTYLE_TABLE_SIZE);
    require(player::memcpySwing_table(swing.data(), swing.size() - cut) == !shortFiles);
    require(player::memcpySwing_table_old(swing.data(), swing.size() - cut) == !shortFiles);
    require(player::memcpySwingIKtable(ik.data(), ik.size() - cut) == !shortFiles);
    require(player::memcpyPlayerData(roster.data(), roster.size() - cut) == !shortFiles);
    require(player::memcpyPlaystyleData(styles.data(), styles.size() - cut) == !shortFiles);
    require(std::memcmp(player::aSwingData_old, builtOld.data(), player::kSWING_TABLE_SIZE) == 0);

    player p;
    if (shortFiles) {
        require(std::memcmp(player::aSwingData, builtSwing.data(), player::kSWING_TABLE_SIZE) == 0);
        require(player::getSwingData(45L) == nullptr);
    } else {
        std::set<uint32_t> heights;
        for (const tnsSwingData& r : player::aSwingData) heights.insert(bitsOf(r.avImpactOfs[0].y));
        for (long i = 0; i < player::kSWING_RECORDS; ++i) {
            const tnsSwingData& r = player::aSwingData[i];
            require(r.slMotion == builtSwing[i].slMotion);
            require(heights.count(bitsOf(r.fLinkHeight)) == 1);
            tnsSwingData* mapped = player::getSwingData(static_cast<long>(r.slMotion));
            require(mapped != nullptr && mapped->slMotion == r.slMotion);
            require(p.getSwingIKInfo(mapped) != nullptr);
        }
    }
    for (long c = -1; c <= player::kROSTER; ++c) {
        p.slChara = static_cast<int32_t>(c);
        p.card_data.ulCard_flag = size > 1 ? data[1] & 1 : 0;
        p.card_data.scPlaystyle = static_cast<int8_t>(size > 2 ? data[2] : 0);
        p.setPlayerData();
        require(p.bLefty == (p.slHand == -1 ? 1 : 0));
    }
    player::removeSwingMap();
    return 0;
}

extern "C" void courtsideFuzzSeeds(std::vector<std::string>* seeds) {
    seeds->push_back(std::string("\x00\x01\x05", 3));
    seeds->push_back(std::string("\x01\x00\x3d", 3));
    std::string links(216, '\0');
    links[200] = 1;   // every record defines link 1 ...
    links[204] = 1;   // ... and uses it
    seeds->push_back(links);
    seeds->push_back(std::string(7, '\xff'));
}
