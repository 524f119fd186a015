// The ending, the staff roll, the ranking name entry and the ranking board
// on the headless root's match, read from the commands the effect handles
// keep, the camera recorder's resets and the backup's ranking tables: the
// speeds and their time marks, the next screen after each kind of ending,
// the record plate, the name entry's states and timer, and the board's
// pages and rows.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "game/core/Tennis.h"
#include "game/core/VkCardInfo.h"
#include "game/core/Vs.h"
#include "game/court/Camera.h"
#include "game/data/Backup.h"
#include "game/hud/GameInfo.h"
#include "game/lang/LanguageLoad.h"
#include "game/lang/LanguageReplaceManager.h"
#include "game/match/Match.h"
#include "game/player/Player.h"
#include "game/player/PlayerManager.h"
#include "game/screen/arcade/AcEndingLoop.h"
#include "game/screen/arcade/AcRankingLoops.h"
#include "sceneframe/Fix.h"
#include "sceneframe/VkManager.h"
#include "src/system/ArcadeManager.h"
#include "src/system/System.h"
#include "tests/game/screen/arcade/ArcadeFixture.h"
#include "tests/game/screen/menu/NameEntryFixture.h"
#include "tools/writers/LanguageTableWriter.h"

namespace {

using arcadetest::ArcadeTest;
using effecttest::calls;
using effecttest::has;
using H = KScene::VkHandle;
using Ending = usrAcEndingLoop;
using Ranking = usrAcRankingLoop;
using Entry = usrAcNameentryLoop;

// These ids select which handle commands the checks read back: the momentum rows carry the list a
// branch was set to, the model rows the model put in a branch's slot.
constexpr int kMOMENTUM = H::kSetCurrentMomentumId;
constexpr int kMODEL = H::kChangeCurrentModel;

// A null variant, another type or a null string all read as "", so a wrong plate entry fails as a
// text mismatch instead of a crash.
std::string text(const _sFontDef::Variant* v) {
    return v != nullptr && v->type == _sFontDef::kTYPE_STRING && v->value.str != nullptr ? v->value.str : "";
}
// Null reads as -1. The type isn't checked, so the caller must know that the entry holds a number.
long number(const _sFontDef::Variant* v) { return v != nullptr ? v->value.s : -1; }
// The last list a branch was set to; -1 none.
int lastList(const H* h, int branch) {
    int list = -1;
    // The whole log is scanned and a later row overwrites an earlier one; row[0] is the branch and
    // row[2] the list.
    for (const auto& row : calls(h, kMOMENTUM))
        if (row[0] == branch) list = row[2];
    return list;
}

// Shared setup for the ending, name entry and board tests. It saves the two globals that the
// screens read, fixes them to known values, and offers helpers that enter a screen and step it by
// its own counter.
class EndingTest : public ArcadeTest {
protected:
    void SetUp() override {
        ArcadeTest::SetUp();
        wide_ = tennis::bWide_;
        country_ = tennis::slCountry_;
        tennis::bWide_ = false;
        // The plate's branch depends on the country, so it is pinned before any test enters the
        // ending.
        tennis::slCountry_ = 0;
        // Rows 14 and 15 get placeholder texts, 80 and 20 of them, so the rows are filled without
        // real language files.
        for (auto [row, count] : {std::pair{14ul, 80u}, std::pair{15ul, 20u}}) {
            testsupport::LanguageTable t("ROW" + std::to_string(row));
            for (uint32_t i = 0; i < count; ++i) t.text(i, "-");
            // Kept in a named string because the reader is handed a raw pointer into it.
            const std::string bytes = t.bytes();
            ASSERT_TRUE(CLanguageLoad::ReadLanguageData(bytes.data(), bytes.size(),
                                                        g_pTennis->pLanguageReplaceManager_->row(row), false));
        }
    }
    void TearDown() override {
        tennis::bWide_ = wide_;
        tennis::slCountry_ = country_;
        ArcadeTest::TearDown();
    }
    // The final of a tournament: side 0 the game master on pad 0 (slot 0,
    // its partner slot 2), the others the computer.
    void final(testsupport::MatchRules rules, long round = 6) {
        rules.games = 1;
        enter(rules);
        for (long s = 0; s < 4; ++s) {
            pl(s).slPlayer = s == 0 ? 0 : 4;
            pl(s).cPort = s == 0 ? 0 : 4;
            // 100 lies outside the twenty-place table, so by default nobody ranks in; a test that
            // wants a rank-in overwrites it.
            pl(s).score.slTournament_rank = 100;
        }
        m().setRound(round);
    }
    // The mode request takes effect in the frame that follows, which is why one frame runs before
    // the child is checked.
    void to(long id) {
        arcade().getManager()->setMode(id);
        frames(1);
        ASSERT_EQ(id, child());
    }
    // These accessors cast without a runtime check, so the child id and the class named here must
    // be kept in step.
    Ending& ending() { return *static_cast<Ending*>(arcade().getChild(usrAcLoop::kENDING)); }
    Ranking& ranking() { return *static_cast<Ranking*>(arcade().getChild(usrAcLoop::kRANKING)); }
    Entry& entry() { return *static_cast<Entry*>(arcade().getChild(usrAcLoop::kNAMEENTRY)); }
    // Pressed, then two frames: a press is seen in the frame after it.
    void tap(const char* what) {
        game_.control(std::string("press ") + what);
        frames(2);
        // No frame runs after the release; the caller's next frames follow it.
        game_.control(std::string("release ") + what);
    }
    // Frames until the arcade child is no longer `id` (at most limit).
    int until(long id, int limit) {
        // The child is checked before each frame, so the result is the number of frames run, 0 if
        // it had already changed. A limit of 3 accepts a change after 0, 1 or 2 frames and gives
        // -1 otherwise.
        for (int n = 0; n < limit; ++n) {
            if (child() != id) return n;
            frames(1);
        }
        return -1;
    }
    // Frames up to the exec that starts with the screen's counter at f.
    template <class Screen>
    void runTo(const Screen& s, long f) {
        while (s.getFrame() < f) frames(1);
    }

    bool wide_ = false;
    long country_ = 0;
};

TEST(EndingSpeed, NormalOnlyWhenNotWideAndSinglesOrThe7800) {
    struct Case {
        bool wide, singles, card7800, normal;
    };
    // Seven of the eight combinations. The three wide rows are all false; of the four others,
    // doubles without the card is the one that isn't normal.
    for (Case c : {Case{false, true, false, true}, Case{false, true, true, true}, Case{false, false, true, true},
                   Case{false, false, false, false}, Case{true, true, true, false}, Case{true, false, true, false},
                   Case{true, true, false, false}})
        EXPECT_EQ(c.normal, Ending::isNormalSpeed(c.wide, c.singles, c.card7800))
            << c.wide << c.singles << c.card7800;
}

TEST(EndingRecord, RatesAndStageNames) {
    EXPECT_EQ(0, Ending::calcRate(0, 0));
    // A zero total gives 0 instead of a division by zero.
    EXPECT_EQ(0, Ending::calcRate(5, 0));
    EXPECT_EQ(33, Ending::calcRate(1, 3));
    // The percentage is cut, not rounded: 2 of 3 is 66.67 and gives 66.
    EXPECT_EQ(66, Ending::calcRate(2, 3));
    EXPECT_EQ(100, Ending::calcRate(3, 3));
    EXPECT_STREQ("Dusseldolf Open", Ending::stageName(0));
    EXPECT_STREQ("Millan Open", Ending::stageName(2));
    EXPECT_STREQ("US SUPER TENNIS", Ending::stageName(5));
    EXPECT_STREQ("WPX Final", Ending::stageName(7));
    // Indexes outside 0 to 7 give an empty string and not null, which EXPECT_STREQ would tell
    // apart.
    EXPECT_STREQ("", Ending::stageName(8));
    EXPECT_STREQ("", Ending::stageName(-1));
}

TEST(RankingPages, PlacesClampAndPagesFollowTheTable) {
    struct Case {
        long position, place, page;
    };
    // A position counts from 0 and a place from 1, clamped to 1..20. Pages hold five places and
    // count from the bottom of the table: places 16 to 20 are page 0 and places 1 to 5 page 3.
    // Position 14 is place 15, and (20 - 15) / 5 gives page 1.
    for (Case c : {Case{14, 15, 1}, Case{15, 16, 0}, Case{0, 1, 3}, Case{19, 20, 0}, Case{4, 5, 3}, Case{5, 6, 2},
                   Case{10, 11, 1}, Case{99, 20, 0}, Case{100, 20, 0}, Case{-5, 1, 3}}) {
        EXPECT_EQ(c.place, Ranking::placeOf(c.position)) << c.position;
        EXPECT_EQ(c.page, Ranking::pageOf(Ranking::placeOf(c.position))) << c.position;
    }
    // One second is 60 frames, so the value is 60 - frame / 60, held at 0: frame 3540 leaves 60 -
    // 59 = 1, and 3660 would be -1 without the floor.
    EXPECT_EQ(60, Entry::secondsLeft(0));
    EXPECT_EQ(59, Entry::secondsLeft(60));
    EXPECT_EQ(1, Entry::secondsLeft(3540));
    EXPECT_EQ(0, Entry::secondsLeft(3600));
    EXPECT_EQ(0, Entry::secondsLeft(3660));
    EXPECT_EQ(0, Entry::secondsLeft(100000));
}

TEST_F(EndingTest, NormalSpeedSinglesRunsTheWholeLengthAtStepOne) {
    final({.type = 0});
    // Set before the screen is entered; the character's camera entry checked below is the base
    // entry plus this number.
    pl(0).slChara = 3;
    to(usrAcLoop::kENDING);
    Ending& e = ending();
    EXPECT_TRUE(e.isNormal());
    EXPECT_EQ(Ending::kSINGLES_FRAMES, e.getDuration());
    // The front of the log is the camera the ending starts with, so a reset must have been
    // recorded before it is read.
    ASSERT_FALSE(camera_->resets.empty());
    EXPECT_EQ(Ending::kCAMERA_SINGLES, camera_->resets.front().entry);
    EXPECT_EQ(camera::kMODE_ENDING, camera_->resets.front().mode);
    for (int i = 0; i < Ending::kEFFECTS; ++i) {
        ASSERT_NE(nullptr, e.effect(i)) << i;
        EXPECT_EQ(1.0f, e.effect(i)->step) << i;
    }
    // The record plate: the home country's branch 4; the caption not played.
    EXPECT_TRUE(has(calls(e.effect(0), H::kFinishBranch), {4, 0, 0}));
    ASSERT_NE(nullptr, e.caption());
    EXPECT_FALSE(e.caption()->running);
    EXPECT_EQ(&e, Ending::current);
    // The character's camera at 1560 (780 x 2), the close one at 2460.
    runTo(e, 1561);
    EXPECT_EQ(Ending::kCAMERA_CHARACTER_ENTRY + 3, camera_->resets.back().entry);
    EXPECT_TRUE(e.caption()->running);
    EXPECT_EQ(1.0f, e.caption()->step);
    // Waiting for 2461 means that the exec which started at 2460 has run; the other runTo calls
    // add one for the same reason.
    runTo(e, 2461);
    EXPECT_EQ(Ending::kCAMERA_CLOSE_ENTRY, camera_->resets.back().entry);
    EXPECT_FALSE(e.caption()->running);
    // The screen is still up at this counter and hands over within the next two frames. Its static
    // pointer is cleared on the way out.
    runTo(e, 4561);
    EXPECT_EQ(usrAcLoop::kENDING, child());
    frames(2);
    EXPECT_EQ(usrAcLoop::kENDING_GAMEOVER, child());
    EXPECT_EQ(nullptr, Ending::current);
}

TEST_F(EndingTest, DoubleSpeedHalvesEveryMarkAndDoublesEveryStep) {
    // Wide alone forces double speed, even in singles. It has to be set before the ending is
    // entered, where the speed and steps are already checked.
    tennis::bWide_ = true;
    final({.type = 0});
    pl(0).slChara = 5;
    ASSERT_NE(nullptr, g_pTennis->pVkCardInfo_);
    // The wipe is played on handle 1 of the card info, so its handles are made ready before the
    // ending starts.
    g_pTennis->pVkCardInfo_->init();
    to(usrAcLoop::kENDING);
    Ending& e = ending();
    EXPECT_FALSE(e.isNormal());
    EXPECT_EQ(Ending::kSINGLES_FRAMES / 2, e.getDuration());
    for (int i = 0; i < Ending::kEFFECTS; ++i) EXPECT_EQ(2.0f, e.effect(i)->step) << i;
    H* wipe = g_pTennis->pVkCardInfo_ != nullptr ? g_pTennis->pVkCardInfo_->getHandle(1) : nullptr;
    ASSERT_NE(nullptr, wipe);
    // The frames at whose exec the wipe plays.
    std::vector<long> wipes;
    std::vector<long> entries;
    // Both counts are taken before the loop, so commands and resets from the entry itself are not
    // taken for marks.
    size_t seen = calls(wipe, kMOMENTUM).size();
    size_t resets = camera_->resets.size();
    // 2000 lies past the last expected wipe at 1860 and also stops the loop if the screen doesn't
    // leave.
    while (child() == usrAcLoop::kENDING && e.getFrame() < 2000) {
        // Read before the frame runs, so a mark is the counter its exec started with and not the
        // one it ended with.
        const long f = e.getFrame();
        frames(1);
        if (calls(wipe, kMOMENTUM).size() != seen) {
            wipes.push_back(f);
            seen = calls(wipe, kMOMENTUM).size();
            EXPECT_EQ(2.0f, wipe->step);
        }
        // One frame may add several resets; each is stored as two numbers, the entry and then its
        // frame.
        for (; resets < camera_->resets.size(); ++resets) {
            entries.push_back(camera_->resets[resets].entry);
            entries.push_back(f);
        }
    }
    // The first two wipes start 30 frames before the camera changes they cover: 750 before 780 and
    // 1200 before 1230. Those changes are the normal marks 1560 and 2460 halved. The third wipe
    // has no camera change in this span.
    EXPECT_EQ((std::vector<long>{750, 1200, 1860}), wipes);
    EXPECT_EQ((std::vector<long>{Ending::kCAMERA_CHARACTER_ENTRY + 5, 780, Ending::kCAMERA_CLOSE_ENTRY, 1230}), entries);
    EXPECT_EQ(2.0f, e.caption()->step);
}

TEST_F(EndingTest, DoublesRunsHalfTheFramesOffThe7800) {
    final({.type = 2, .players = 4}, 4);
    to(usrAcLoop::kENDING);
    Ending& e = ending();
    // The emulated cabinet's card decides.
    const bool normal = arcade::_sArcadeManager::isGraphicCard7800STD();
    EXPECT_EQ(normal, e.isNormal());
    EXPECT_EQ(normal ? Ending::kDOUBLES_FRAMES : Ending::kDOUBLES_FRAMES / 2, e.getDuration());
    EXPECT_EQ(Ending::kCAMERA_DOUBLES, camera_->resets.front().entry);
    ASSERT_NE(nullptr, e.effect(0));
    // Doubles use a single effect, where singles fill all kEFFECTS slots.
    EXPECT_EQ(nullptr, e.effect(1));
    EXPECT_EQ(normal ? 1.0f : 2.0f, e.effect(0)->step);
    EXPECT_EQ(usrAcLoop::kENDING, child());
    const int n = until(usrAcLoop::kENDING, 1000);
    // The exit may come up to three frames after the duration, but not before it.
    EXPECT_GE(n, e.getDuration());
    EXPECT_LE(n, e.getDuration() + 3);
    EXPECT_EQ(usrAcLoop::kENDING_GAMEOVER, child());
}

TEST_F(EndingTest, TheNextScreenByRankInAndCards) {
    struct Case {
        const char* name;
        long type;
        long masterRank, partnerRank;
        bool masterCard, partnerCard;
        long next;
    };
    // Ranks 0 to 19 are in the table, so 20 is the first that misses it. Singles need the master's
    // card to go straight to the board. Doubles rank in when either partner does, but skip the
    // name entry just when both hold cards. Versus goes to the game over even with rank 0.
    const Case cases[] = {
        {"singles rank-in without a card", 0, 3, 100, false, false, usrAcLoop::kNAMEENTRY},
        {"singles rank-in with a card", 0, 3, 100, true, false, usrAcLoop::kRANKING},
        {"singles no rank-in", 0, 20, 100, true, false, usrAcLoop::kENDING_GAMEOVER},
        {"doubles, one card", 2, 5, 100, true, false, usrAcLoop::kNAMEENTRY},
        {"doubles, the partner alone, both cards", 2, 100, 7, true, true, usrAcLoop::kRANKING},
        {"doubles, no rank-in", 2, 100, 100, true, true, usrAcLoop::kENDING_GAMEOVER},
        {"versus", 1, 0, 0, false, false, usrAcLoop::kENDING_GAMEOVER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        final({.type = c.type, .players = c.type == 2 ? 4L : 2L}, c.type == 2 ? 4 : 6);
        pl(0).score.slTournament_rank = static_cast<int32_t>(c.masterRank);
        pl(0).score.slTotal = 5000000;
        pl(2).score.slTournament_rank = static_cast<int32_t>(c.partnerRank);
        if (c.masterCard) pl(0).card_data.ulCard_flag |= player::kCARD_USE;
        if (c.partnerCard) pl(2).card_data.ulCard_flag |= player::kCARD_USE;
        std::snprintf(pl(0).card_data.acName, sizeof pl(0).card_data.acName, "%s", "HOLDER");
        // Looked up before the ending can write the score, so the row read back afterwards is the
        // one this score would take.
        const uint32_t place = settings().getTournament_singles_rank(5000000u);
        ASSERT_LT(place, 20u);
        to(usrAcLoop::kENDING);
        // Counter 40 is past the early frames in which a skip is refused.
        runTo(ending(), 40);
        tap("1 start");
        ASSERT_GE(until(usrAcLoop::kENDING, 5), 0);
        EXPECT_EQ(c.next, child());
        // A card holder's score is in the table at once.
        uint8_t character = 0;
        char name[32] = {};
        // Of the singles cases, the ranked card holder alone writes a row here; without a card the
        // name must be entered first. Doubles are left out because this reads the singles table.
        const bool written = c.type == 0 && c.next == usrAcLoop::kRANKING;
        if (c.type == 0) {
            const uint32_t score = settings().getTournament_singles(place, &character, name);
            EXPECT_EQ(written, score == 5000000u) << score;
            EXPECT_EQ(written, std::string("HOLDER") == name) << name;
        }
        setMode(1);
        // The row written by the card holder's case has to go, because a later singles case checks
        // that 5000000 is not at its place.
        settings().setTournament_singles_default();
        // The cases set the card flag with an or, so it is cleared here to keep a card from
        // carrying over into the next case.
        for (long s = 0; s < 4; ++s) pl(s).card_data.ulCard_flag &= ~player::kCARD_USE;
        sides().reset(0);
        sides().reset(1);
    }
}

TEST_F(EndingTest, TheSkipIsRefusedUntilFrame31) {
    final({.type = 0});
    to(usrAcLoop::kENDING);
    runTo(ending(), 28);
    tap("1 start");  // seen at frame 29
    // The tap ran the counter to 30 and these frames take it to 33, so the check also shows that
    // an early press isn't kept and applied once skipping opens.
    frames(3);
    EXPECT_EQ(usrAcLoop::kENDING, child());
    runTo(ending(), 33);
    tap("1 start");
    EXPECT_GE(until(usrAcLoop::kENDING, 3), 0);
    EXPECT_EQ(usrAcLoop::kENDING_GAMEOVER, child());
}

TEST_F(EndingTest, TheRecordOfARunWhoseRounds4And6WerePlayed) {
    final({.type = 0});
    pl(0).slChara = 2;
    // The values name their own source: 10 to 19 are the first side's games in rounds 0 to 9, 20
    // to 29 the second's. A swapped side or round then shows in the number.
    for (int r = 0; r < 10; ++r) {
        pl(0).score.aaucGames[0][r] = static_cast<uint8_t>(10 + r);
        pl(0).score.aaucGames[1][r] = static_cast<uint8_t>(20 + r);
    }
    to(usrAcLoop::kENDING);
    const screen::VariantRow& v = ending().plateText();
    // Not a card holder: the tournament record (branch 1).
    EXPECT_TRUE(has(calls(ending().effect(0), H::kFinishBranch), {1, 0, 0}));
    // List 2 of the tournament gives the stage of a round and list 1 the rival met in it.
    auto stage = [&](long r) { return std::string(Ending::stageName(m().getTournament_list(2, r))); };
    auto rival = [&](long r) { return std::string(vk_game_info::getPlayerNameWithInitial(m().getTournament_list(1, r))); };
    EXPECT_EQ(stage(0), text(v.at(43)));
    // 2 is the slChara set above, so entry 44 is the player's own name.
    EXPECT_EQ(vk_game_info::getPlayerNameWithInitial(2), text(v.at(44)));
    EXPECT_EQ(rival(0), text(v.at(45)));
    EXPECT_EQ(10, number(v.at(46)));
    EXPECT_EQ(20, number(v.at(47)));
    // The fifth row takes round 6 and passes over round 5.
    const long rounds[5] = {1, 2, 3, 4, 6};
    for (long i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        // Each row takes five entries from 49 on. The stage follows the row and the rival and
        // games follow the round: for i = 4 the base is 69, the stage is that of index 5, and
        // entries 71 and 72 hold 16 and 26.
        const unsigned long base = static_cast<unsigned long>(49 + 5 * i);
        EXPECT_EQ(stage(i + 1), text(v.at(base)));
        EXPECT_EQ(rival(rounds[i]), text(v.at(base + 1)));
        EXPECT_EQ(10 + rounds[i], number(v.at(base + 2)));
        EXPECT_EQ(20 + rounds[i], number(v.at(base + 3)));
    }
}

TEST_F(EndingTest, TheCardRecordOfAHolder) {
    final({.type = 0});
    player& p = pl(0);
    // The flag switches the plate from the tournament record to the card record, so it is set
    // before the ending is entered.
    p.card_data.ulCard_flag |= player::kCARD_USE;
    std::snprintf(p.card_data.acName, sizeof p.card_data.acName, "%s", "CARDNAME");
    p.card_data.aulCount[22] = 3;  // versus matches
    p.card_data.aulCount[23] = 2;  // versus wins
    p.card_data.aulCount[24] = 1;
    p.card_data.aulCount[28] = 9;  // singles plays
    to(usrAcLoop::kENDING);
    const screen::VariantRow& v = ending().plateText();
    for (int b = 11; b <= 16; ++b) EXPECT_TRUE(has(calls(ending().effect(0), H::kFinishBranch), {b, 0, 0})) << b;
    EXPECT_EQ("CARDNAME", text(v.at(1)));
    EXPECT_EQ(9, number(v.at(6)));
    EXPECT_EQ(3, number(v.at(17)));
    EXPECT_EQ(2, number(v.at(19)));
    EXPECT_EQ(1, number(v.at(21)));
    // The win rate comes from the counts above: 2 wins in 3 matches, cut to 66.
    EXPECT_EQ(66, number(v.at(23)));
    EXPECT_EQ(Ending::calcRate(p.getGear_num() + p.getRacket_num(),
                               player::getGear_num_max() + player::getRacket_num_max()),
              number(v.at(41)));
}

TEST_F(EndingTest, TheStaffRollLeadsToTheBoardAfter1200Frames) {
    final({.type = 0});
    // Remembered before initialize(), so that the test ends the text layer just when it was the
    // one to start it.
    const bool own = KScene::Fix::instance_ == nullptr;
    KScene::Fix::initialize();
    const uint32_t flags = _sSystem::ulFlags.load();
    _sSystem::ulFlags |= _sSystem::FLAG_FIX_ACTIVE;
    to(usrAcLoop::kSTAFFROLL);
    // Executed once by hand while the flag is on, so the title is written into the text layer; the
    // flags are put back straight after.
    arcade().getChild(usrAcLoop::kSTAFFROLL)->exec();
    _sSystem::ulFlags = flags;
    bool shown = false;
    for (const KScene::Fix::FixEntry* line : KScene::Fix::instance_->entries())
        shown = shown || (line->text == "[ STAFF ROLL ]" && line->x == 35 && line->y == 15 && line->colour == 2);
    EXPECT_TRUE(shown);
    const int n = until(usrAcLoop::kSTAFFROLL, 1300);
    // The length is 1200 frames; two either way leave room for the frame run by to() and the
    // direct exec.
    EXPECT_GE(n, 1198);
    EXPECT_LE(n, 1202);
    EXPECT_EQ(usrAcLoop::kRANKING, child());
    if (own) KScene::Fix::terminate();
}

// ---- the name entry ----

TEST_F(EndingTest, NameEntryStatesByCardAndPlay) {
    final({.type = 0});
    pl(0).score.slTournament_rank = 0;
    pl(0).card_data.ulCard_flag |= player::kCARD_USE;
    to(usrAcLoop::kNAMEENTRY);
    // A card already supplies the name, so the side counts as done at once. The other side isn't
    // playing and has nothing to wait for.
    EXPECT_EQ(Entry::kHAS_CARD, entry().getState(0));
    EXPECT_EQ(Entry::kNOT_PLAYING, entry().getState(1));
    EXPECT_TRUE(entry().isDone(0));
    // Nobody enters a name: the scores go and the board follows at once.
    EXPECT_GE(until(usrAcLoop::kNAMEENTRY, 3), 0);
    EXPECT_EQ(usrAcLoop::kRANKING, child());
    // Tells the board that it follows a name entry; with 0 it makes its own backdrop, as the
    // scrolling test below checks.
    EXPECT_EQ(1, arcade().ucRanking_);
}

TEST_F(EndingTest, NameEntryTimesOutWithTheInitials) {
    nameentrytest::writeNameRows();
    final({.type = 0});
    pl(0).slChara = 0;
    pl(0).score.slTournament_rank = 0;
    // High enough for first place, which the read of place 0 at the end relies on.
    pl(0).score.slTotal = 9999999;
    to(usrAcLoop::kNAMEENTRY);
    Entry& e = entry();
    EXPECT_EQ(Entry::kENTERS, e.getState(0));
    EXPECT_EQ(Entry::kNOT_PLAYING, e.getState(1));
    H* timer = arcade().pShared_;
    ASSERT_NE(nullptr, timer);
    // The time is shown as two digits, tens on branch 10 and units on branch 1: lists 6 and 0 are
    // 60 seconds.
    EXPECT_EQ(1, lastList(timer, 20));
    EXPECT_EQ(0, lastList(timer, 1));
    EXPECT_EQ(6, lastList(timer, 10));
    runTo(e, 3601);
    EXPECT_EQ(0, lastList(timer, 1));
    EXPECT_EQ(0, lastList(timer, 10));
    // A second after reaching zero the display still holds 00, and the side is done without any
    // key pressed.
    runTo(e, 3661);
    EXPECT_EQ(0, lastList(timer, 1));
    EXPECT_EQ(0, lastList(timer, 10));
    EXPECT_TRUE(e.isDone(0));
    const int n = until(usrAcLoop::kNAMEENTRY, 200);
    ASSERT_GE(n, 0);
    EXPECT_EQ(usrAcLoop::kRANKING, child());
    // The default initials are the name written with the score.
    uint8_t character = 99;
    char name[32] = {};
    EXPECT_EQ(9999999u, settings().getTournament_singles(0, &character, name));
    // The variable started at 99, so 0 shows that the call filled it with the slChara set above.
    EXPECT_EQ(0, character);
    EXPECT_STREQ(pl(0).card_data.acName, name);
    // The capitals' texts of the written rows: "C" and the key's code.
    EXPECT_EQ('C', name[0]) << name;
}

// ---- the ranking board ----

class RankingTest : public EndingTest {
protected:
    // Twenty places with the names "P01" .. "P20" (character place % 14)
    // and scores 5000000 - place, above every default score.
    void fillSingles() {
        // Scores fall as the place rises, so place 1 gets 4999999 and place 20 gets 4999980. The
        // character wraps at 14: place 14 has 0 and place 16 has 2.
        for (int place = 1; place <= 20; ++place) {
            char name[8];
            std::snprintf(name, sizeof name, "P%02d", place);
            settings().setTournament_singles(5000000u - static_cast<uint32_t>(place), static_cast<uint8_t>(place % 14), name);
        }
    }
    // Must use the same format as fillSingles(), since the rows are compared with it.
    static std::string placeName(int place) {
        char name[8];
        std::snprintf(name, sizeof name, "P%02d", place);
        return name;
    }
};

TEST_F(RankingTest, PlacePageAndLastFrame) {
    struct Case {
        int32_t rank;
        long place, page, last;
    };
    // Each page further up adds 186 frames: 714 + 186 * page gives 714, 900 and 1272 for pages 0,
    // 1 and 3.
    for (Case c : {Case{14, 15, 1, 900}, Case{15, 16, 0, 714}, Case{0, 1, 3, 1272}, Case{100, 20, 0, 714}}) {
        SCOPED_TRACE(c.rank);
        final({.type = 0});
        pl(0).score.slTournament_rank = c.rank;
        to(usrAcLoop::kRANKING);
        EXPECT_EQ(c.place, ranking().getPlace());
        EXPECT_EQ(c.page, ranking().getPage());
        EXPECT_EQ(c.last, ranking().getLastFrame());
        setMode(1);
        sides().reset(0);
        sides().reset(1);
    }
}

TEST_F(RankingTest, TheRowsScrollUpToThePlayersPage) {
    final({.type = 0});
    fillSingles();
    pl(0).score.slTournament_rank = 2;  // place 3
    // Without a name entry before it, the board has to create the backdrop handle itself.
    arcade().ucRanking_ = 0;
    to(usrAcLoop::kRANKING);
    Ranking& r = ranking();
    H* board = r.board();
    ASSERT_NE(nullptr, board);
    // No name entry before: the backdrop is made with branch 21.
    ASSERT_NE(nullptr, arcade().pRanking_);
    EXPECT_TRUE(has(calls(arcade().pRanking_, H::kFinishBranch), {21, 0, 0}));
    struct Page {
        long frame;
        int first, block;
    };
    // Place 3 is on the top page, so the board scrolls through all four, 186 frames apart, from
    // places 16 to 20 up to 1 to 5. The block number counts from the top, the reverse of
    // getPage().
    for (Page p : {Page{60, 16, 3}, Page{246, 11, 2}, Page{432, 6, 1}, Page{618, 1, 0}}) {
        SCOPED_TRACE(p.frame);
        runTo(r, p.frame + 1);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(placeName(p.first + i), r.name(i)) << i;
            EXPECT_EQ(placeName(p.first + i), text(r.text().at(static_cast<unsigned long>(i))));
            // Entries 0 to 9 are kept for names, so the scores start at 10 in singles as well as
            // doubles.
            EXPECT_EQ(5000000 - (p.first + i), number(r.text().at(static_cast<unsigned long>(i + 10))));
            EXPECT_TRUE(has(calls(board, kMODEL), {i + 1, 1, p.block})) << i;
            EXPECT_TRUE(has(calls(board, kMODEL), {i + 1, 0, (p.first + i) % 14})) << i;
        }
    }
    // The arrow points at place 3 from base 0.
    EXPECT_EQ(3, lastList(board, 30));
    EXPECT_EQ(3, lastList(board, 40));
    // The exec at 1242 starts the close, 30 frames before the last frame 1272 of page 3. The
    // arrow's list goes from 3 to 3 + 10, and the exit window below is centred on those 30 frames.
    runTo(r, 1243);
    EXPECT_EQ(13, lastList(board, 40));
    EXPECT_EQ(1, lastList(board, 10));
    EXPECT_EQ(1, lastList(arcade().pRanking_, 20));
    const int n = until(usrAcLoop::kRANKING, 100);
    EXPECT_GE(n, 28);
    EXPECT_LE(n, 32);
    EXPECT_EQ(usrAcLoop::kENDING_GAMEOVER, child());
}

TEST_F(RankingTest, DoublesRowsShowBothNames) {
    final({.type = 2, .players = 4}, 4);
    for (int place = 1; place <= 20; ++place) {
        const std::string a = "A" + std::to_string(place), b = "B" + std::to_string(place);
        settings().setTournament_doubles(5000000u - static_cast<uint32_t>(place), 1, 2, a.c_str(), b.c_str());
    }
    pl(0).score.slTournament_rank = 17;  // place 18, page 0
    to(usrAcLoop::kRANKING);
    Ranking& r = ranking();
    ASSERT_TRUE(r.isDoubles());
    // Page 0 is the first one shown, so the player's rows are up after the exec at 60, with no
    // scroll to wait for.
    runTo(r, 61);
    for (int i = 0; i < 5; ++i) {
        // Each row takes two neighbouring name entries, 2i and 2i + 1: place 17 uses 2 and 3.
        EXPECT_EQ("A" + std::to_string(16 + i), text(r.text().at(static_cast<unsigned long>(2 * i))));
        EXPECT_EQ("B" + std::to_string(16 + i), text(r.text().at(static_cast<unsigned long>(2 * i + 1))));
        EXPECT_EQ(5000000 - (16 + i), number(r.text().at(static_cast<unsigned long>(i + 10))));
        // Doubles rows use branches 11 to 15 where singles use 1 to 5, with one partner's
        // character in each of the two slots.
        EXPECT_TRUE(has(calls(r.board(), kMODEL), {i + 11, 0, 1}));
        EXPECT_TRUE(has(calls(r.board(), kMODEL), {i + 11, 1, 2}));
    }
    // The arrow counts within the page: place 18 is the third row of 16 to 20.
    EXPECT_EQ(3, lastList(r.board(), 30));
}

TEST_F(RankingTest, TheSkipWaitsForTheSkipCount) {
    final({.type = 0});
    pl(0).score.slTournament_rank = 0;
    to(usrAcLoop::kRANKING);
    // Read from the player manager, so the test follows the count if it changes.
    const long wait = g_pTennis->pPlayerManager_->getCnt_skip_max();
    runTo(ranking(), wait - 3);
    tap("1 push1");
    // These frames carry the counter past the wait, so a press made too early is shown to be
    // dropped and not held back.
    frames(2);
    EXPECT_EQ(usrAcLoop::kRANKING, child());
    runTo(ranking(), wait + 5);
    tap("1 push1");
    EXPECT_GE(until(usrAcLoop::kRANKING, 3), 0);
    EXPECT_EQ(usrAcLoop::kENDING_GAMEOVER, child());
}

}  // namespace
