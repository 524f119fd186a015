// The difficulty rows, the four tuning tables with their built-in contents,
// the assignment of tactics and parameters at every match start, and the
// start-up load of the tuning files.
#include <cstring>

#include "game/ai/AiTactics.h"
#include "game/screen/challenge/ChMatch.h"
#include "game/ai/PlayerAi.h"
#include "game/core/Tennis.h"
#include "game/data/Backup.h"
#include "game/match/Match.h"
#include "game/player/Player.h"
#include "sceneframe/Loader.h"

using SD = player_ai::StageDifficulty;

// Each match start turns a difficulty row into a working parameter set and attached tactics.
// Arcade rows go through setTactics, which multiplies surface, level and character factors, while
// challenge rows copy a finished set. Built-in tables are filled during static initialisation, so
// assignment works before any file has arrived. initLoadDatabase must then run once before
// repeated execLoadDatabase calls, which overwrite the tables one file at a time; sets already
// assigned keep their old values until the next assignment.
const SD player_ai::l_aArcadeDifficulty[kDIFFICULTIES][kSTAGES] = {
    {{0, 0, 1}, {1, 0, 3}, {2, 1, 1}, {3, 1, 4}, {4, 3, 1}, {8, 5, 3}, {9, 6, 3}},
    {{1, 0, 3}, {2, 1, 2}, {3, 2, 5}, {4, 3, 2}, {5, 4, 5}, {8, 5, 3}, {9, 6, 3}},
    {{2, 1, 5}, {3, 2, 5}, {4, 3, 5}, {5, 4, 5}, {6, 4, 5}, {8, 5, 3}, {9, 6, 3}},
    {{3, 2, 5}, {4, 3, 5}, {5, 4, 5}, {6, 4, 5}, {6, 4, 5}, {8, 5, 3}, {9, 6, 3}},
};

// Levels here run from 10 to 14, the upper part of the level table, while the singles rows stay at
// 9 or below.
const SD player_ai::l_aArcadeDoublesDifficulty[kDIFFICULTIES][kDOUBLES_STAGES] = {
    {{10, 7, 1}, {10, 7, 3}, {10, 8, 1}, {11, 8, 5}, {12, 10, 3}},
    {{10, 7, 3}, {11, 8, 3}, {12, 9, 1}, {13, 10, 5}, {13, 10, 3}},
    {{11, 8, 1}, {12, 9, 3}, {13, 9, 1}, {13, 10, 3}, {14, 10, 3}},
    {{12, 9, 1}, {13, 9, 3}, {14, 9, 1}, {14, 10, 3}, {14, 10, 3}},
};

// A single row, used whatever the difficulty and round.
const SD player_ai::l_aArcadePartnerDifficulty[1] = {{5, 14, 1}};

#define CH(n, t, p) {n, t, p}
// Ordered by challenge level, then mission, 13 missions to a level. The first number is the
// entry's own index, giving each challenge its own parameter row.
const SD player_ai::l_aChallengeDifficulty[kCHALLENGES] = {
    CH(0, 11, 2),  CH(1, 11, 5),  CH(2, 11, 5),  CH(3, 11, 5),  CH(4, 11, 5),  CH(5, 11, 5),  CH(6, 11, 5),
    CH(7, 13, 1),  CH(8, 13, 1),  CH(9, 13, 5),  CH(10, 13, 5), CH(11, 13, 5), CH(12, 13, 5), CH(13, 11, 2),
    CH(14, 11, 2), CH(15, 11, 2), CH(16, 11, 2), CH(17, 11, 2), CH(18, 11, 2), CH(19, 11, 2), CH(20, 11, 3),
    CH(21, 11, 3), CH(22, 13, 5), CH(23, 13, 5), CH(24, 13, 5), CH(25, 13, 5), CH(26, 11, 2), CH(27, 11, 2),
    CH(28, 11, 2), CH(29, 11, 2), CH(30, 11, 2), CH(31, 11, 2), CH(32, 11, 2), CH(33, 13, 5), CH(34, 13, 5),
    CH(35, 13, 5), CH(36, 13, 5), CH(37, 13, 5), CH(38, 13, 5), CH(39, 11, 5), CH(40, 12, 2), CH(41, 12, 2),
    CH(42, 11, 2), CH(43, 11, 2), CH(44, 11, 5), CH(45, 11, 5), CH(46, 13, 5), CH(47, 13, 5), CH(48, 13, 5),
    CH(49, 13, 5), CH(50, 13, 5), CH(51, 13, 5),
};
#undef CH

float player_ai::l_aCharaDataPlayer[kCHARAS][kPARAMS];
float player_ai::l_aCharaDataLevel[kLEVELS][kPARAMS];
float player_ai::l_aCharaDataSurface[kSURFACES][kPARAMS];
float player_ai::l_aCharaDataChallenge[kCHALLENGES][kPARAMS];

// Names, destinations and sizes are parallel arrays indexed by slLoadNum_, so a new table needs an
// entry at the same place in all three.
const char* const player_ai::l_strDBFile_[kDB_FILES] = {
    "resource/database/ai/tns_ai_param_Player.bin",
    "resource/database/ai/tns_ai_param_Stage.bin",
    "resource/database/ai/tns_ai_param_Surface.bin",
    "resource/database/ai/tns_ai_param_Challenge.bin",
};
float* const player_ai::l_paCharaData[kDB_FILES] = {
    &l_aCharaDataPlayer[0][0],
    &l_aCharaDataLevel[0][0],
    &l_aCharaDataSurface[0][0],
    &l_aCharaDataChallenge[0][0],
};
const uint32_t player_ai::l_aCharaSize[kDB_FILES] = {
    sizeof l_aCharaDataPlayer,
    sizeof l_aCharaDataLevel,
    sizeof l_aCharaDataSurface,
    sizeof l_aCharaDataChallenge,
};
// The files are copied in as raw bytes, so these sizes are the file format: 15 rows of 89 floats
// make 5340 bytes. Changing a dimension would shift the loaded values.
static_assert(sizeof player_ai::l_aCharaDataPlayer == 5340);
static_assert(sizeof player_ai::l_aCharaDataLevel == 5340);
static_assert(sizeof player_ai::l_aCharaDataSurface == 1424);
static_assert(sizeof player_ai::l_aCharaDataChallenge == 18512);

// Load step: 0 opens a file, 1 waits for it, 2 copies it, 3 is finished.
int32_t player_ai::slSeq_ = 0;
int32_t player_ai::slLoadNum_ = 0;
// Owned here from step 0 until the copy in step 2 has been made.
KScene::LoadItem* player_ai::pFile_ = nullptr;
const void* player_ai::pData_d_ = nullptr;

namespace {

// The columns of the level table that differ from 1.0, and their values in
// the levels that set the table's shape (0, 3, 5, 6, 10 and 14).
constexpr int kLEVEL_COLUMNS[] = {12, 15, 18, 53, 54, 60, 62, 69, 70, 71, 72, 73, 74, 77, 78, 79};
constexpr int kCOLUMNS = sizeof kLEVEL_COLUMNS / sizeof kLEVEL_COLUMNS[0];
// v follows the order of kLEVEL_COLUMNS. A value left out would silently become 0 instead of the
// neutral 1.0.
struct LevelRow {
    int level;
    float v[kCOLUMNS];
};
// Levels must rise strictly from 0 to 14. Two equal neighbours would divide by zero in the
// interpolation, and a level outside the span would keep 1.0 throughout.
constexpr LevelRow kLEVEL_ROWS[] = {
    {0, {15, 0.2f, 0.1f, 0.9f, 0.9f, 0, -5, 50, 12, 12, 50, 25, 25, 25, 25, 180}},
    {3, {4, 0.3f, 0.7f, 0.75f, 0.5f, 20, 10, 20, 4, -5, 5, 20, 10, 5, 5, 50}},
    {5, {0, 0.8f, 0.9f, 0.9f, 0.5f, 8, 30, 5, 2, -3, 0, 5, 2, 3, 3, 10}},
    {6, {0, 0.8f, 0.9f, 1, 1, 0, 50, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {10, {1, 0, 1, 0.5f, 0.15f, 20, 0, 5, 15, 10, 50, 80, 20, 25, 25, 300}},
    {14, {0, 1, 1, 1, 1, 0, 50, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
};
constexpr int kSHAPE_ROWS = sizeof kLEVEL_ROWS / sizeof kLEVEL_ROWS[0];

// Authored: the levels between two shaping levels (1, 2, 4, 7 to 9 and 11
// to 13) lie on the straight line between them.
void fillLevelTable(float (&t)[player_ai::kLEVELS][player_ai::kPARAMS]) {
    // The tables are multiplied together, so 1.0 leaves a parameter to the other two.
    for (auto& row : t)
        for (float& v : row) v = 1.0f;
    for (int r = 0; r + 1 < kSHAPE_ROWS; ++r) {
        const LevelRow& a = kLEVEL_ROWS[r];
        const LevelRow& b = kLEVEL_ROWS[r + 1];
        // Both ends are included, so an inner shaping level is written twice; the later pass has f
        // = 0 and leaves its exact values.
        for (int level = a.level; level <= b.level; ++level) {
            // Level 4 lies halfway between 3 and 5, so f is 0.5 and column 12 goes from 4 and 0 to
            // 2.
            const float f = static_cast<float>(level - a.level) / static_cast<float>(b.level - a.level);
            for (int c = 0; c < kCOLUMNS; ++c) t[level][kLEVEL_COLUMNS[c]] = a.v[c] + (b.v[c] - a.v[c]) * f;
        }
    }
}

// Authored: the challenge rows follow the level table in four steps, one
// per challenge level (levels 3, 5, 6 and 14), and toss after 25 frames,
// since no player table multiplies them.
constexpr int kCHALLENGE_LEVEL_ROW[player_ai::kCHALLENGE_LEVELS] = {3, 5, 6, 14};
constexpr float kCHALLENGE_TOSS = 25.0f;

void fillBuiltIn() {
    // The player table: 1.0, the toss delay 20 to 35 frames by character
    // (authored: spread evenly over characters 0 to 13) and 3 for 14.
    for (long c = 0; c < player_ai::kCHARAS; ++c) {
        for (float& v : player_ai::l_aCharaDataPlayer[c]) v = 1.0f;
        // Integer division, with the added 6 rounding to the nearest frame: character 1 gets 21,
        // character 7 gets 28 and character 13 gets 35.
        player_ai::l_aCharaDataPlayer[c][0] = c == 14 ? 3.0f : static_cast<float>(20 + (c * 15 + 6) / 13);
    }
    // Has to come before the challenge loop, which copies rows out of this table.
    fillLevelTable(player_ai::l_aCharaDataLevel);
    for (auto& row : player_ai::l_aCharaDataSurface)
        for (float& v : row) v = 1.0f;
    for (long n = 0; n < player_ai::kCHALLENGES; ++n) {
        float* row = player_ai::l_aCharaDataChallenge[n];
        // Challenge 22 divided by 13 gives step 1, so it starts from level row 5.
        std::memcpy(row, player_ai::l_aCharaDataLevel[kCHALLENGE_LEVEL_ROW[n / player_ai::kMISSIONS]],
                    sizeof(float) * player_ai::kPARAMS);
        row[0] = kCHALLENGE_TOSS;
    }
}

// Runs fillBuiltIn while the program's statics are initialised; the comma expression only supplies
// a value for the constant.
const bool kBUILT_IN = (fillBuiltIn(), true);

// Needs a count of at least 1. With 7 entries, -2 gives 0 and 9 gives 6.
long clampIndex(long v, long count) { return v < 0 ? 0 : (v >= count ? count - 1 : v); }

}  // namespace

// Discards loaded file contents as well, since all four tables are rewritten.
void player_ai::resetCharaData() { fillBuiltIn(); }

bool player_ai::copyCharaData(long n, const void* data, unsigned long size) {
    // Data longer than the table is accepted and its tail ignored. On false the table is
    // unchanged.
    if (n < 0 || n >= kDB_FILES || data == nullptr || size < l_aCharaSize[n]) return false;
    std::memcpy(l_paCharaData[n], data, l_aCharaSize[n]);
    return true;
}

// ---- assignment ----

void player_ai::assignArcade() {
    // Without a game root or backup the difficulty falls back to 1.
    const long d = clampIndex(g_pTennis != nullptr && g_pTennis->pBackup_ != nullptr
                                  ? g_pTennis->pBackup_->getDifficulty()
                                  : 1,
                              kDIFFICULTIES);
    // The run's stage is the tournament round; the character rule changes
    // only the lookup, never the round.
    const match* m = g_pTennis != nullptr ? g_pTennis->pMatch_ : nullptr;
    long s = m != nullptr ? m->getRound() : 0;
    const long type = g_pTennis != nullptr ? g_pTennis->getGameType() : 0;
    const bool four = g_pTennis != nullptr && g_pTennis->slPlayerNum_ == 4;
    const SD* row;
    if (type == 0) {
        // Characters 13 and 14 take columns 5 and 6 in any round, and these columns are the same
        // at all four difficulties. pPlayer must be set here, although setTactics itself accepts
        // null.
        if (pPlayer->slChara == 13) s = 5;
        if (pPlayer->slChara == 14) s = 6;
        row = &l_aArcadeDifficulty[d][clampIndex(s, kSTAGES)];
    } else if (type == 2) {
        // Only a partner whose slPlayer is 4 leads to the staged doubles rows. With no partner, or
        // any other value, the fixed partner row applies.
        if (pPartner != nullptr && pPartner->slPlayer == 4)
            row = &l_aArcadeDoublesDifficulty[d][clampIndex(s, kDOUBLES_STAGES)];
        else
            row = &l_aArcadePartnerDifficulty[0];
    } else if (four) {
        // Other game types choose between the doubles and singles tables by player count alone.
        row = &l_aArcadeDoublesDifficulty[d][clampIndex(s, kDOUBLES_STAGES)];
    } else {
        row = &l_aArcadeDifficulty[d][clampIndex(s, kSTAGES)];
    }
    setTactics(row);
}

void player_ai::assignChallenge() {
    // The current mission record starts with the challenge level and the
    // mission.
    const ch_match* ch = g_pTennis != nullptr ? g_pTennis->pChMatch_ : nullptr;
    const long level = clampIndex(ch != nullptr ? ch->getMs_data()[kMS_CATEGORY] : 0, kCHALLENGE_LEVELS);
    const long mission = clampIndex(ch != nullptr ? ch->getMs_data()[kMS_LEVEL] : 0, kMISSIONS);
    // Level 1 and mission 9 give entry 22. Both parts are clamped first, so the index stays within
    // the 52 entries, and no mission record means entry 0.
    const SD& row = l_aChallengeDifficulty[level * kMISSIONS + mission];
    // Copied without multiplying in the surface, level or character tables, so a challenge row
    // must hold complete values.
    std::memcpy(afChara, l_aCharaDataChallenge[clampIndex(row.level, kCHALLENGES)], sizeof afChara);
    std::memcpy(afCharaBase, afChara, sizeof afCharaBase);
    ai_tactics::attach(this, pTactics, row.tactics, row.param);
}

void player_ai::setTactics(const StageDifficulty* row) {
    const long level = clampIndex(row->level, kLEVELS);
    const long chara = clampIndex(pPlayer != nullptr ? pPlayer->slChara : 0, kCHARAS);
    // With the built-in tables, character 0 at level 3 gets 1 x 1 x 20 = 20 in column 0 and 1 x 4
    // x 1 = 4 in column 12.
    for (int i = 0; i < kPARAMS; ++i)
        afChara[i] = l_aCharaDataSurface[0][i] * l_aCharaDataLevel[level][i] * l_aCharaDataPlayer[chara][i];
    // Keeps the assigned values apart from afChara, which addCharaData changes.
    std::memcpy(afCharaBase, afChara, sizeof afCharaBase);
    ai_tactics::attach(this, pTactics, row->tactics, row->param);
}

void player_ai::addCharaData() {
    // Adds to the current values, not to afCharaBase, so calling it twice applies the additions
    // twice.
    for (int i = 0; i < kPARAMS; ++i) afChara[i] += afCharaAdd[i];
}

// ---- start-up load ----

void player_ai::initLoadDatabase() {
    (void)kBUILT_IN;
    // Restarts at the first file. An item left from an earlier load is deleted by step 0.
    slSeq_ = 0;
    slLoadNum_ = 0;
}

// Does one step per call and never waits inside. Four files of three steps need at least twelve
// calls, and the last of them returns true.
bool player_ai::execLoadDatabase() {
    switch (slSeq_) {
        case 0:
            delete pFile_;
            pFile_ = new KScene::LoadItem(l_strDBFile_[slLoadNum_], true);
            pData_d_ = nullptr;
            slSeq_ = 1;
            return false;
        case 1:
            if (pFile_ == nullptr || !pFile_->isFinished()) return false;
            pData_d_ = pFile_->getData();
            slSeq_ = 2;
            return false;
        case 2: {
            // While the hold is set the finished item is kept, and the table changes only after
            // the hold ends.
            if (g_pTennis != nullptr && g_pTennis->bLoadHold_) return false;
            // A file that ended without bytes, or shorter than its table,
            // leaves the built-in table.
            copyCharaData(slLoadNum_, pData_d_, pFile_ != nullptr ? pFile_->getSize() : 0);
            // The item may go only after the copy, as pData_d_ came from it; both pointers are
            // cleared so that no later step reads them.
            delete pFile_;
            pFile_ = nullptr;
            pData_d_ = nullptr;
            if (slLoadNum_ >= kDB_FILES - 1) {
                slSeq_ = 3;
                // One past the last file, so it no longer names a table. Later calls take the
                // default branch and return true until initLoadDatabase runs again.
                slLoadNum_ = kDB_FILES;
                return true;
            }
            ++slLoadNum_;
            slSeq_ = 0;
            return false;
        }
        default: return true;
    }
}
