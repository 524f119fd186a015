// The swing, swing IK, roster and play-style tables: the copies that take
// the database files at start-up, the swing map by motion id, the lookups,
// and a player's roster copy with its play style.
#include <algorithm>
#include <cstring>

#include "game/core/Tennis.h"
#include "game/core/Vs.h"
#include "game/match/Match.h"
#include "game/model/GearModel.h"
#include "game/player/Player.h"

std::map<long, tnsSwingData*>* player::pSwingMap_ = nullptr;

namespace {

constexpr int kLINKS = 32;

}  // namespace

void player::linkHeights(tnsSwingData* table, long count) {
    // A link id outside 1..31, or one no record defines, takes the record's
    // own height.
    float height[kLINKS];
    bool defined[kLINKS] = {};
    for (long i = 0; i < count; ++i) {
        const int32_t id = table[i].slLinkId;
        if (id < 1 || id >= kLINKS) continue;
        height[id] = table[i].avImpactOfs[0].y;
        defined[id] = true;
    }
    for (long i = 0; i < count; ++i) {
        tnsSwingData& r = table[i];
        const int32_t use = r.slLinkUse;
        r.fLinkHeight = use >= 1 && use < kLINKS && defined[use] ? height[use] : r.avImpactOfs[0].y;
    }
}

void player::memcpySwing_table_keep_ID(tnsSwingData* table, const void* data, unsigned long size) {
    if (table == nullptr) return;
    const long n = static_cast<long>(std::min<unsigned long>(size / sizeof(tnsSwingData), kSWING_RECORDS));
    if (pSwingMap_ == nullptr) pSwingMap_ = new std::map<long, tnsSwingData*>();
    // The map holds the built-in ids; a repeated id keeps its first record.
    for (long i = 0; i < n; ++i) pSwingMap_->emplace(table[i].slMotion, &table[i]);
    if (data == nullptr) return;
    // File records match built-in records by position: the file's own id
    // column is not taken.
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (long i = 0; i < n; ++i) {
        const int32_t id = table[i].slMotion;
        std::memcpy(&table[i], bytes + i * sizeof(tnsSwingData), sizeof(tnsSwingData));
        table[i].slMotion = id;
    }
    linkHeights(table, n);
}

bool player::memcpySwing_table(const void* data, unsigned long size) {
    if (data == nullptr || size < kSWING_TABLE_SIZE) return false;
    memcpySwing_table_keep_ID(aSwingData, data, kSWING_TABLE_SIZE);
    return true;
}

// The old table keeps its built-in contents: the file is taken and not read.
bool player::memcpySwing_table_old(const void* data, unsigned long size) {
    return data != nullptr && size >= kSWING_TABLE_SIZE;
}

bool player::memcpySwingIKtable(const void* data, unsigned long size) {
    if (data == nullptr || size < kSWING_IK_TABLE_SIZE) return false;
    std::memcpy(aSwingIKInfo, data, kSWING_IK_TABLE_SIZE);
    return true;
}

bool player::memcpyPlayerData(const void* data, unsigned long size) {
    if (data == nullptr || size < kROSTER_TABLE_SIZE) return false;
    std::memcpy(aPlayerData, data, kROSTER_TABLE_SIZE);
    return true;
}

bool player::memcpyPlaystyleData(const void* data, unsigned long size) {
    if (data == nullptr || size < kPLAYSTYLE_TABLE_SIZE) return false;
    std::memcpy(aPlaystyleData, data, kPLAYSTYLE_TABLE_SIZE);
    return true;
}

void player::removeSwingMap() {
    delete pSwingMap_;
    pSwingMap_ = nullptr;
}

tnsSwingData* player::getSwingData(long table, long index) const {
    if (table < 0 || table > 1 || index < 0 || index >= kSWING_RECORDS || apSwingData[table] == nullptr)
        return nullptr;
    return &apSwingData[table][index];
}

tnsSwingData* player::getSwingData(long id) {
    if (pSwingMap_ == nullptr) return nullptr;
    const auto at = pSwingMap_->find(id);
    return at != pSwingMap_->end() ? at->second : nullptr;
}

tnsSwingIKInfo* player::getSwingIKInfo(const tnsSwingData* swing) const {
    const tnsSwingData* table = apSwingData[0];
    if (swing == nullptr || table == nullptr || pSwingIKInfo == nullptr) return nullptr;
    // Compared as addresses: a record of another table is not in range.
    const auto at = reinterpret_cast<std::uintptr_t>(swing);
    const auto begin = reinterpret_cast<std::uintptr_t>(table);
    if (at < begin || at >= begin + kSWING_TABLE_SIZE || (at - begin) % sizeof(tnsSwingData) != 0) return nullptr;
    return &pSwingIKInfo[(at - begin) / sizeof(tnsSwingData)];
}

void player::setPlayerData() {
    // A character outside the roster reads record 0.
    const long c = slChara >= 0 && slChara < kROSTER ? slChara : 0;
    *pPlayerData = aPlayerData[c];
    slHand = pPlayerData->slHand;
    bLefty = slHand == -1 ? 1 : 0;
    if (isUse_card()) {
        setup_card_data();
    } else {
        setGears_default();
        card_data.scPlaystyle = static_cast<int8_t>(slChara + 1);
        setup_playstyle();
    }
}

void player::setGears_default() {
    card_data.wear.model = 0;
    card_data.wear.colour = static_cast<uint8_t>(slPlayer < 5 ? vs::getPlayer(slPlno) : slPlno % 2);
    change_racket::setDefault(slChara, &card_data.racket);
}

void player::setup_playstyle() {
    // A style outside the table reads style 0.
    const int s = card_data.scPlaystyle >= 0 && card_data.scPlaystyle < kPLAYSTYLES ? card_data.scPlaystyle : 0;
    float* m = pPlayerData->modifiers();
    std::memcpy(m, aPlaystyleData[s], sizeof aPlaystyleData[s]);
    const match* mt = g_pTennis != nullptr ? g_pTennis->pMatch_ : nullptr;
    const float level = mt != nullptr ? static_cast<float>(mt->getKing_level()) : 0.0f;
    auto unit = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
    if (slChara == 13) {
        const float k = unit(level / 79.0f);
        const float e = unit((level - 79.0f) / 20.0f);
        for (int i : {0, 1, 25}) m[i] += 0.2f * k;
        for (int i : {19, 20}) m[i] += k;
        for (int i : {21, 22}) m[i] += 1.3f * k;
        for (int i : {2, 3}) m[i] += 0.5f * e;
        m[28] += 0.2f * e;
        for (int i = 13; i <= 18; ++i) m[i] += 3.0f * e;
    } else if (slChara == 14) {
        const float d = 1.5f * unit(level / 99.0f);
        for (int i = 13; i <= 20; ++i) m[i] += d;
    }
}
