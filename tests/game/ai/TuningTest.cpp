// The difficulty assignment and the tuning tables: the built-in rows, the
// rows each game kind, character, stage and challenge mission picks, the
// product of the three tables, the per-point restore, the bans and the
// start-up load of the four tuning files written here.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>
#include <unistd.h>
#include <vector>

#include "game/screen/challenge/ChMatch.h"
#include "game/core/Tennis.h"
#include "game/data/Backup.h"
#include "game/match/Match.h"
#include "game/player/Player.h"
#include "game/player/PlayerManager.h"
#include "sceneframe/Loader.h"
#include "tests/game/ai/AiFixture.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::AiTest;
using SD = player_ai::StageDifficulty;

// The tuning tables are static members of player_ai, so rows one test copies in would reach the
// next. The fixture puts the built-in rows back on both sides of each test.
class Tuning : public AiTest {
protected:
    void SetUp() override {
        AiTest::SetUp();
        // The arcade stage comes from the match's round, so each test starts from stage 0 unless
        // it sets another.
        g_pTennis->pMatch_->setRound(0);
        player_ai::resetCharaData();
    }
    void TearDown() override {
        player_ai::resetCharaData();
        AiTest::TearDown();
    }
    // Slot 1's brain after a fresh assignment.
    player_ai& assign(long type, long players, long chara, bool partnerComputer) {
        start({.type = type, .players = players});
        // slPlayer 4 marks a slot the computer plays, 0 one a person plays.
        for (long s = 0; s < players; ++s) pl(s).slPlayer = 4;
        pm().setting();
        pm().init();
        player_ai& a = ai(1);
        // Slot 3 is slot 1's partner in doubles. It changes hands only after setting() and init(),
        // which have run with the computer in each slot.
        if (players == 4 && !partnerComputer) pl(3).slPlayer = 0;
        pl(1).slChara = static_cast<int32_t>(chara);
        // Called directly, because the character and the partner were changed after init() and the
        // row depends on both.
        a.assignArcade();
        return a;
    }
    // Checks the tactics and each parameter of a brain against the row expected for it. A failed
    // ASSERT here leaves only this helper, and the calling test goes on.
    static void expectRow(const player_ai& a, const SD& row, long chara) {
        ASSERT_NE(nullptr, a.pTactics);
        EXPECT_EQ(row.tactics, a.pTactics->slType);
        EXPECT_EQ(row.param, a.pTactics->slParam);
        for (int i = 0; i < player_ai::kPARAMS; ++i) {
            // Multiplied in the order surface, level, character. Float products can differ in the
            // last bit with the order, and the comparison below is exact.
            const float want = player_ai::l_aCharaDataSurface[0][i] * player_ai::l_aCharaDataLevel[row.level][i] *
                               player_ai::l_aCharaDataPlayer[chara][i];
            ASSERT_EQ(want, a.afChara[i]) << i;
            ASSERT_EQ(want, a.afCharaBase[i]) << i;
        }
    }
};

TEST_F(Tuning, BuiltInTablesHoldTheGivenRows) {
    // Sizes are in bytes, with 89 floats or 356 bytes to a row: 5340 is 15 rows, 1424 is 4 and
    // 18512 is 52. The index is the file number: 0 characters, 1 levels, 2 surfaces, 3 challenge
    // missions.
    EXPECT_EQ(5340u, player_ai::l_aCharaSize[0]);
    EXPECT_EQ(5340u, player_ai::l_aCharaSize[1]);
    EXPECT_EQ(1424u, player_ai::l_aCharaSize[2]);
    EXPECT_EQ(18512u, player_ai::l_aCharaSize[3]);
    EXPECT_STREQ("resource/database/ai/tns_ai_param_Challenge.bin", player_ai::l_strDBFile_[3]);
    // The pointer leads to the table itself, so a load overwrites the built-in rows in place.
    EXPECT_EQ(&player_ai::l_aCharaDataLevel[0][0], player_ai::l_paCharaData[1]);
    for (const auto& row : player_ai::l_aCharaDataSurface)
        for (float v : row) ASSERT_EQ(1.0f, v);
    // Toss delays: 20 to 35 frames, rising with the character, 3 for 14.
    EXPECT_EQ(20.0f, player_ai::l_aCharaDataPlayer[0][0]);
    EXPECT_EQ(35.0f, player_ai::l_aCharaDataPlayer[13][0]);
    EXPECT_EQ(3.0f, player_ai::l_aCharaDataPlayer[14][0]);
    // Neighbours may be equal. Character 14 stays out of the loop because its 3 breaks the rising
    // order.
    for (long c = 1; c < 14; ++c) EXPECT_LE(player_ai::l_aCharaDataPlayer[c - 1][0], player_ai::l_aCharaDataPlayer[c][0]);
    // Characters differ in column 0 alone; their other factors are 1 and leave the level's value
    // as it is.
    for (long c = 0; c < 15; ++c)
        for (int i = 1; i < player_ai::kPARAMS; ++i) ASSERT_EQ(1.0f, player_ai::l_aCharaDataPlayer[c][i]);
    // Samples of the level table. A 1 is neutral in the product: level 0 has 1 in column 0, so
    // character 0 keeps a toss delay of 1 x 1 x 20 = 20.
    const struct {
        int level, index;
        float value;
    } cells[] = {
        {0, 12, 15},   {0, 15, 0.2f},  {0, 62, -5},    {0, 79, 180},  {3, 53, 0.75f}, {3, 71, -5},
        {3, 79, 50},   {5, 54, 0.5f},  {5, 62, 30},    {5, 71, -3},   {6, 53, 1},     {6, 62, 50},
        {6, 79, 0},    {10, 15, 0},    {10, 54, 0.15f}, {10, 73, 80}, {10, 79, 300},  {14, 12, 0},
        {14, 15, 1},   {14, 62, 50},   {14, 74, 0},    {0, 0, 1},     {10, 25, 1},    {14, 88, 1},
    };
    for (const auto& c : cells) EXPECT_EQ(c.value, player_ai::l_aCharaDataLevel[c.level][c.index]) << c.level << "/" << c.index;
}

TEST_F(Tuning, ArcadeRowsByGameKindCharacterAndStage) {
    const struct {
        long type, players, chara, stage, difficulty;
        bool partnerComputer;
        SD row;
    } cases[] = {
        {0, 2, 13, 0, 2, true, {8, 5, 3}},    // character 13 plays stage 5
        {0, 2, 14, 1, 0, true, {9, 6, 3}},    // character 14 plays stage 6
        {0, 2, 3, 3, 1, true, {4, 3, 2}},
        {0, 2, 3, 99, 3, true, {9, 6, 3}},    // a stage past the table: the last
        {0, 2, 3, -4, 0, true, {0, 0, 1}},    // before it: the first
        {1, 2, 13, 2, 0, true, {2, 1, 1}},    // versus: no character rule
        {2, 4, 3, 1, 3, false, {5, 14, 1}},   // partner of a person
        {2, 4, 3, 4, 3, true, {14, 10, 3}},   // a doubles opponent
        {2, 4, 3, 9, 0, true, {12, 10, 3}},   // doubles stage past the table
        {3, 4, 3, 1, 1, true, {11, 8, 3}},    // doubles versus: the doubles table
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << c.type << " chara " << c.chara << " stage " << c.stage);
        // Difficulty and round have to be set before assign(), which reads them when it picks the
        // row.
        settings().setDifficulty(static_cast<int32_t>(c.difficulty));
        g_pTennis->pMatch_->setRound(c.stage);
        player_ai& a = assign(c.type, c.players, c.chara, c.partnerComputer);
        expectRow(a, c.row, c.chara);
        // The character rule and the limits to the table work on the stage looked up, not on the
        // match: a round of 99 or -4 is still there afterwards.
        EXPECT_EQ(c.stage, g_pTennis->pMatch_->getRound());
    }
}

TEST_F(Tuning, AssignmentMultipliesTheThreeRows) {
    std::vector<float> surface(player_ai::kSURFACES * player_ai::kPARAMS), level(player_ai::kLEVELS * player_ai::kPARAMS),
        chara(player_ai::kCHARAS * player_ai::kPARAMS);
    // Each surface cell has its own value, so a product taken from a surface row other than 0
    // would not match. The level and character values repeat in each row and vary by column.
    // Column 20 gives 0.7 x 22 x 1 = 15.4.
    for (size_t i = 0; i < surface.size(); ++i) surface[i] = 0.5f + 0.01f * static_cast<float>(i);
    for (size_t i = 0; i < level.size(); ++i) level[i] = 2.0f + static_cast<float>(i % 89);
    for (size_t i = 0; i < chara.size(); ++i) chara[i] = -1.0f + 0.1f * static_cast<float>(i % 89);
    // The tables must be replaced before the assignment, since the brain keeps the finished
    // products in its own afChara.
    ASSERT_TRUE(player_ai::copyCharaData(2, surface.data(), 1424));
    ASSERT_TRUE(player_ai::copyCharaData(1, level.data(), 5340));
    ASSERT_TRUE(player_ai::copyCharaData(0, chara.data(), 5340));
    settings().setDifficulty(1);
    g_pTennis->pMatch_->setRound(2);
    player_ai& a = assign(0, 2, 6, true);
    // Difficulty 1 and round 2, as set above, are the two indices of this row.
    const SD& row = player_ai::l_aArcadeDifficulty[1][2];
    for (int i = 0; i < player_ai::kPARAMS; ++i) {
        const float want = surface[i] * level[row.level * 89 + i] * chara[6 * 89 + i];
        ASSERT_EQ(want, a.afChara[i]) << i;
    }
}

TEST_F(Tuning, ChallengeRowsTakeTheChallengeTableAsItIs) {
    // The row is level x 13 + mission: 1 x 13 + 7 = 20, and 3 x 13 + 12 = 51, the last of the 52.
    const struct {
        long level, mission, row, tactics, param;
    } cases[] = {
        {0, 0, 0, 11, 2}, {1, 7, 20, 11, 3}, {3, 1, 40, 12, 2}, {3, 12, 51, 13, 5},
        {7, -1, 39, 11, 5},  // limited to the table: level 3, mission 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        start({.type = 0, .players = 2, .mode = 4});
        // The judge's mission; its record starts with the level and the
        // mission, which the judge limits to its table.
        g_pTennis->pChMatch_->setMs(c.level, c.mission);
        ASSERT_TRUE(g_pTennis->isChallenge());
        pl(1).slPlayer = 4;
        // In arcade this character forces stage 6 and brings a factor of 3 in column 0. Neither
        // may show in a challenge row.
        pl(1).slChara = 14;
        pm().setting();
        // The brain gets its row in here, without a call to assignArcade(), so the mission has to
        // be set earlier.
        pm().init();
        player_ai& a = ai(1);
        ASSERT_NE(nullptr, a.pTactics);
        EXPECT_EQ(c.tactics, a.pTactics->slType);
        EXPECT_EQ(c.param, a.pTactics->slParam);
        // Each record checked names its own index as its level, and that selects the parameter row
        // compared next.
        EXPECT_EQ(c.row, player_ai::l_aChallengeDifficulty[c.row].level);
        EXPECT_EQ(0, std::memcmp(a.afChara, player_ai::l_aCharaDataChallenge[c.row], sizeof a.afChara));
        EXPECT_EQ(0, std::memcmp(a.afCharaBase, a.afChara, sizeof a.afChara));
    }
}

TEST_F(Tuning, AddendsLastUntilTheNextPoint) {
    setUpMatch(2);
    player_ai& a = ai(0);
    const float base = a.afChara[70];
    // Storing an addend changes nothing yet; addCharaData() brings it into afChara.
    a.afCharaAdd[70] = 2.5f;
    a.addCharaData();
    EXPECT_EQ(base + 2.5f, a.afChara[70]);
    a.initPerPoint();
    // The comparison is exact: the value from before the addend has to return without a rounding
    // error.
    EXPECT_EQ(base, a.afChara[70]);
}

TEST_F(Tuning, BansSetTheirSwingBits) {
    player_ai a;
    a.setBanDriveVolley();
    EXPECT_EQ(0u, a.ulBanFlags);
    a.setBanRunningShot();
    // The bans add up in one word: the rising shot's 0x2000000 joins this bit to make 0x6000000.
    EXPECT_EQ(0x4000000u, a.ulBanFlags);
    a.setBanRisingShot();
    EXPECT_EQ(0x6000000u, a.ulBanFlags);
}

// ---- the start-up load ----

class TuningLoad : public Tuning {
protected:
    // The tuning files have relative paths, so working from a temporary directory makes both
    // write() and the loader use files there instead of the game's own.
    void SetUp() override {
        Tuning::SetUp();
        dir_ = testsupport::makeTempDir("ai-tuning");
        ASSERT_FALSE(dir_.empty());
        ASSERT_EQ(0, std::system(("mkdir -p " + dir_ + "/resource/database/ai").c_str()));
        // Saved before the change of directory, so that TearDown can return to it.
        ASSERT_NE(nullptr, getcwd(cwd_, sizeof cwd_));
        ASSERT_EQ(0, chdir(dir_.c_str()));
        // The file loader's readers, as the game's start-up has them.
        ownLoader_ = KScene::Loader::instance_ == nullptr;
        // Only a loader created here is terminated in TearDown; one that already existed is left
        // running.
        if (ownLoader_) KScene::Loader::initialize();
    }
    void TearDown() override {
        // The order matters: the load sequence is reset and its file object deleted while the
        // loader still exists, and the directory is left before it is removed.
        player_ai::initLoadDatabase();
        delete player_ai::pFile_;
        player_ai::pFile_ = nullptr;
        if (ownLoader_) KScene::Loader::terminate();
        EXPECT_EQ(0, chdir(cwd_));
        std::system(("rm -rf " + dir_).c_str());
        Tuning::TearDown();
    }
    // File n filled with floats 1000 n + i, size bytes of it.
    static std::vector<float> write(long n, size_t size) {
        // One float more than the whole count, so the buffer covers size bytes even when size is
        // not a multiple of 4.
        std::vector<float> v(size / sizeof(float) + 1);
        for (size_t i = 0; i < v.size(); ++i) v[i] = 1000.0f * static_cast<float>(n) + static_cast<float>(i);
        // The temporary stream closes at the end of this statement, so the file is complete before
        // a load starts.
        std::ofstream(player_ai::l_strDBFile_[n], std::ios::binary).write(reinterpret_cast<const char*>(v.data()), size);
        return v;
    }
    // The file loader's frame: finished reads are handed over.
    static void frame() {
        KScene::Loader::instance_->exec();
        // Gives reads still under way time to finish, instead of spinning.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Steps the loader until it answers true; false after the wait bound.
    static bool load() {
        player_ai::initLoadDatabase();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Each step needs a frame() in between, because a finished read reaches the load only
        // there.
        while (!player_ai::execLoadDatabase()) {
            if (std::chrono::steady_clock::now() > end) return false;
            frame();
        }
        return true;
    }
    std::string dir_;
    char cwd_[4096] = {};
    bool ownLoader_ = false;
};

TEST_F(TuningLoad, WholeFilesAreCopiedExactly) {
    std::vector<std::vector<float>> files;
    // Each file is 64 bytes longer than its table; the load has to accept that and take the
    // table's size from the front.
    for (long n = 0; n < player_ai::kDB_FILES; ++n) files.push_back(write(n, player_ai::l_aCharaSize[n] + 64));
    ASSERT_TRUE(load());
    for (long n = 0; n < player_ai::kDB_FILES; ++n)
        EXPECT_EQ(0, std::memcmp(files[n].data(), player_ai::l_paCharaData[n], player_ai::l_aCharaSize[n])) << n;
    // Past the last file the loader stays done.
    EXPECT_TRUE(player_ai::execLoadDatabase());
    // The count of files done must not run past the end, where it would index a fifth file.
    EXPECT_EQ(player_ai::kDB_FILES, player_ai::slLoadNum_);
}

TEST_F(TuningLoad, AShortOrMissingFileLeavesTheBuiltInTable) {
    // Copies of the built-in rows, taken before the load. File 1 will be short, and file 3 is
    // never written.
    std::vector<float> level(player_ai::l_paCharaData[1], player_ai::l_paCharaData[1] + player_ai::kLEVELS * 89);
    std::vector<float> challenge(player_ai::l_paCharaData[3], player_ai::l_paCharaData[3] + player_ai::kCHALLENGES * 89);
    const std::vector<float> player = write(0, player_ai::l_aCharaSize[0]);
    // Short by more than the loader's 2048-byte sectors.
    write(1, player_ai::l_aCharaSize[1] - 3000);
    write(2, player_ai::l_aCharaSize[2]);
    // Neither the short nor the missing file stops the load: it still runs to its end.
    ASSERT_TRUE(load());
    EXPECT_EQ(0, std::memcmp(player.data(), player_ai::l_paCharaData[0], player_ai::l_aCharaSize[0]));
    // File 1 has 5340 - 3000 = 2340 bytes. Even counted as two whole sectors, 4096, it stays below
    // the table's size.
    EXPECT_EQ(0, std::memcmp(level.data(), player_ai::l_paCharaData[1], player_ai::l_aCharaSize[1]));
    // File 2 comes after the short one and is still copied; its first float is 1000 x 2 + 0.
    EXPECT_EQ(2000.0f, player_ai::l_aCharaDataSurface[0][0]);
    EXPECT_EQ(0, std::memcmp(challenge.data(), player_ai::l_paCharaData[3], player_ai::l_aCharaSize[3]));
}

TEST_F(TuningLoad, TheCopyWaitsWhileTheLoadIsHeld) {
    write(0, player_ai::l_aCharaSize[0]);
    g_pTennis->bLoadHold_ = true;
    player_ai::initLoadDatabase();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Sequence 2 is where file 0 has been read and its copy is due. load() cannot be used here,
    // since it waits for an end the hold prevents.
    while (player_ai::slSeq_ != 2 && std::chrono::steady_clock::now() < end) {
        EXPECT_FALSE(player_ai::execLoadDatabase());
        frame();
    }
    ASSERT_EQ(2, player_ai::slSeq_);
    // No frame() is needed any more: the read is finished, and only the hold keeps the copy back.
    for (int i = 0; i < 50; ++i) ASSERT_FALSE(player_ai::execLoadDatabase());
    EXPECT_EQ(20.0f, player_ai::l_aCharaDataPlayer[0][0]);  // still built in
    EXPECT_EQ(0, player_ai::slLoadNum_);
    g_pTennis->bLoadHold_ = false;
    // One step after the release copies file 0. The answer is still false because three files
    // remain.
    EXPECT_FALSE(player_ai::execLoadDatabase());
    EXPECT_EQ(0.0f, player_ai::l_aCharaDataPlayer[0][0]);
    // File 0 holds its own indices, so column 2 reads 2 where the built-in row had 1.
    EXPECT_EQ(2.0f, player_ai::l_aCharaDataPlayer[0][2]);
    EXPECT_EQ(1, player_ai::slLoadNum_);
}

}  // namespace
