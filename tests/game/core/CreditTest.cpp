// Coins and credits, the versus sides and the credit caption on the game's
// root over the emulated cabinet's credit module: silent coins while
// loading, the caption's phases, starts with one credit, free play, the
// interlude's "PLEASE WAIT", the default configuration; the sides' states
// and requests; the caption's texts, branch and wipe model.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "cabinet/amCredit.h"
#include "game/ai/AiLearn.h"
#include "game/core/Credit.h"
#include "game/core/MtrLoop.h"
#include "game/core/StartupLoop.h"
#include "game/core/Tennis.h"
#include "game/core/VkCardInfo.h"
#include "game/core/Vs.h"
#include "game/court/Field.h"
#include "game/match/Game.h"
#include "game/player/Player.h"
#include "game/player/PlayerManager.h"
#include "sceneframe/VkManager.h"
#include "src/system/ArcadeManager.h"
#include "tests/game/effect/EffectManagerOn.h"
#include "tests/support/HeadlessTennis.h"

namespace {

using arcade::_sArcadeManager;
using testsupport::HeadlessTennis;

AM_CREDIT_CONFIG& liveConfig() { return _sArcadeManager::_arcadeContext.credit.m_Config; }
uint8_t credits(int side) { return _sArcadeManager::_arcadeContext.backup.m_CreditData[side].credit; }

// One coin one credit, costs 1 unless changed, shared credit.
void configure(const std::function<void(AM_CREDIT_CONFIG&)>& change = {}) {
    AM_CREDIT_CONFIG c = liveConfig();
    c.maxCredit = 9;
    c.coinChute = 0;
    c.freePlay = 0;
    c.coinRate[0] = c.coinRate[1] = 1;
    c.bonusAdder = 0;
    c.coinToCredit = 1;
    for (uint8_t& cost : c.gameCost) cost = 1;
    if (change) change(c);
    ASSERT_TRUE(_sArcadeManager::setCreditConfig(&c));
    // As if read back from a good record at power-on.
    _sArcadeManager::_isValidCreditConfig = true;
    g_pTennis->pCredit_->init();
    amCreditClear();
}

class Credit : public ::testing::Test {
protected:
    void start(bool startUp = false) {
        if (startUp) game_.runStartUp();
        ASSERT_TRUE(game_.start());
        credit_ = g_pTennis->pCredit_;
        sides_ = g_pTennis->pVs_;
        info_ = g_pTennis->pVkCardInfo_;
    }
    // Frames until the side has the credits, at most 30.
    bool untilCredits(int side, int n) {
        for (int i = 0; i < 30; ++i) {
            if (credits(side) == n) return true;
            game_.frame();
        }
        return credits(side) == n;
    }
    std::string text(int variant) const { return info_->getText(variant); }

    effecttest::EffectManagerOn effects_;
    HeadlessTennis game_;
    credit* credit_ = nullptr;
    vs* sides_ = nullptr;
    vk_card_info* info_ = nullptr;
};

TEST_F(Credit, ACoinWhileLoadingIsCountedWithoutSoundAndSoundsInTheAttract) {
    start(true);
    configure();
    game_.frame();
    ASSERT_TRUE(g_pTennis->isStartup());
    ASSERT_STREQ(game_.control("coin 1"), nullptr);
    long heard = 0;
    for (int i = 0; i < 30 && credits(0) == 0; ++i) {
        game_.frame();
        heard += credit_->getSound();
    }
    EXPECT_EQ(credits(0), 1);
    EXPECT_EQ(heard, 0);

    // On the attract screen the credit sounds.
    g_pTennis->pLoopManager_->setMode(1);
    game_.frame();
    ASSERT_STREQ(game_.control("coin 1"), nullptr);
    for (int i = 0; i < 30 && credits(0) == 1; ++i) {
        game_.frame();
        heard += credit_->getSound();
    }
    EXPECT_EQ(credits(0), 2);
    EXPECT_EQ(heard, 2);
}

TEST_F(Credit, SharedCostsOfOneAlternateCountAndPromptEvery121FramesNeverTheCost) {
    start();
    configure();
    credit_->resetCounter();
    std::string last = text(0);
    int changes = 0;
    int lastChange = 0;
    for (int f = 1; f <= 121 * 4; ++f) {
        game_.frame();
        const std::string now = text(0);
        EXPECT_EQ(now.find("TO START"), std::string::npos) << now;
        if (f > 1 && now != last) {
            if (changes > 0) {
                EXPECT_EQ(f - lastChange, 121) << last << " -> " << now;
            }
            ++changes;
            lastChange = f;
        }
        last = now;
        EXPECT_TRUE(now == "CREDIT(S) 0 " || now == "INSERT COIN(S)") << now;
        EXPECT_EQ(text(1), "");
        EXPECT_EQ(text(2), "");
    }
    EXPECT_EQ(changes, 4);
}

TEST_F(Credit, CostsOfTwoShowTheCostAsThirdPhase) {
    start();
    configure([](AM_CREDIT_CONFIG& c) { c.gameCost[0] = c.gameCost[1] = 2; });
    credit_->resetCounter();
    bool cost = false;
    for (int f = 0; f < 121 * 3 + 1; ++f) {
        game_.frame();
        cost = cost || text(0) == "2 CREDIT(S) TO START";
    }
    EXPECT_TRUE(cost);
}

// Both STARTs in one frame with one shared credit: side 0 may start on the
// shared count; side 1 would need twice the cost in its own.
TEST_F(Credit, BothStartsInOneFrameWithOneCreditStartOnlySide0) {
    start();
    configure();
    ASSERT_STREQ(game_.control("coin 1"), nullptr);
    ASSERT_TRUE(untilCredits(0, 1));
    ASSERT_STREQ(game_.control("tap 1 start"), nullptr);
    ASSERT_STREQ(game_.control("tap 2 start"), nullptr);
    for (int i = 0; i < 10 && !sides_->isReqStart_player(0); ++i) game_.frame();
    EXPECT_TRUE(sides_->isReqStart_player(0));
    EXPECT_FALSE(sides_->isReqStart_player(1));
    EXPECT_EQ(sides_->getGame_master(), 0);
    EXPECT_TRUE(sides_->isReq_start_game());

    // The screens accept it: the credit is taken.
    sides_->setStart_game();
    EXPECT_EQ(sides_->getState(0), vs::kPLAYING);
    game_.frame();
    EXPECT_EQ(credits(0), 0);
}

TEST_F(Credit, WithoutCreditStartIsRefused) {
    start();
    configure();
    ASSERT_STREQ(game_.control("tap 1 start"), nullptr);
    game_.frames(6);
    EXPECT_EQ(sides_->getState(0), vs::kIDLE);
}

TEST_F(Credit, FreePlayStartsOnEveryPressOnceUnlockedAndShowsFreeplay) {
    start(true);
    configure([](AM_CREDIT_CONFIG& c) { c.freePlay = 1; });
    // Locked through start-up.
    ASSERT_TRUE(credit_->isDont_start());
    ASSERT_STREQ(game_.control("tap 1 start"), nullptr);
    game_.frames(6);
    EXPECT_EQ(sides_->getState(0), vs::kIDLE);

    g_pTennis->pLoopManager_->setMode(1);
    info_->init();
    credit_->resetDont_start();
    game_.frame();
    for (const char* line : {"tap 1 start", "tap 2 start"}) {
        ASSERT_STREQ(game_.control(line), nullptr);
        game_.frames(6);
    }
    EXPECT_TRUE(sides_->isReqStart_player(0));
    EXPECT_TRUE(sides_->isReqStart_player(1));
    EXPECT_TRUE(sides_->isReq_vs_game(1));
    EXPECT_EQ(text(0), "FREEPLAY");
}

TEST_F(Credit, AnInterludeBlocksBothSidesWithPleaseWait) {
    start();
    configure([](AM_CREDIT_CONFIG& c) { c.coinChute = 1; });
    ASSERT_EQ(credit_->getMode(), 2);
    g_pTennis->bInterlude_ = true;
    bool waited[2] = {};
    for (int f = 0; f < 121 * 3; ++f) {
        game_.frame();
        for (int side : {0, 1}) waited[side] = waited[side] || text(1 + side) == "PLEASE WAIT";
    }
    EXPECT_TRUE(credit_->isBlocked(0));
    EXPECT_TRUE(credit_->isBlocked(1));
    EXPECT_TRUE(waited[0]);
    EXPECT_TRUE(waited[1]);
    g_pTennis->bInterlude_ = false;
}

TEST_F(Credit, AnInvalidConfigurationTakesTheDefaultBytes) {
    start();
    configure([](AM_CREDIT_CONFIG& c) {
        c.freePlay = 1;
        c.gameCost[0] = 3;
    });
    _sArcadeManager::_isValidCreditConfig = false;
    credit_->init();
    const AM_CREDIT_CONFIG& c = liveConfig();
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&c);
    const uint8_t expected[20] = {9, 9, 2, 0, 1, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    for (int i = 0; i < 20; ++i) EXPECT_EQ(bytes[i], expected[i]) << "byte " << i;
    EXPECT_EQ(credit_->getMode(), 1);
    EXPECT_FALSE(credit_->isFreeplay());
    EXPECT_EQ(credit_->getStart_cost(), 1);
}

// Credits put on the sides directly, then one frame so the game copies them.
void giveCredits(HeadlessTennis& game, int side0, int side1) {
    amCreditClear();
    if (side0 > 0) amCreditAddService(0, static_cast<uint32_t>(side0));
    if (side1 > 0) amCreditAddService(1, static_cast<uint32_t>(side1));
    game.frame();
}

// Continue costs 2, start 1: a side holding 2 credits has one continue, 4
// two. Master side 0, challenger side 1.
TEST_F(Credit, ContinueOkBySideCreditsAndPairInBothModes) {
    start();
    sides_->reqStart_game(0);
    sides_->setStart_game();
    sides_->reqStart_game(1);
    ASSERT_EQ(sides_->getGame_master(), 0);
    ASSERT_EQ(sides_->getVs_player(), 1);
    const struct {
        int chute;
        int credits[2];
        long pair[2];
        long single[2];
    } rows[] = {
        // Separate credits: the side first, then the other side of the pair.
        {1, {2, 2}, {1, 1}, {1, 1}},
        {1, {0, 2}, {-1, -2}, {-1, 1}},
        // Side 1 short of its own credit continues on side 0's.
        {1, {2, 0}, {-2, -1}, {1, 1}},
        {1, {1, 1}, {-1, -1}, {-1, -1}},
        // Shared credit: a pair needs twice the cost on side 0; side 1's own
        // record does not count.
        {0, {4, 0}, {1, 1}, {1, 1}},
        {0, {2, 4}, {-1, -1}, {1, 1}},
        {0, {0, 4}, {-1, -1}, {-1, -1}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "chute " << r.chute << " credits " << r.credits[0] << "/" << r.credits[1]);
        configure([&](AM_CREDIT_CONFIG& c) {
            c.coinChute = static_cast<uint8_t>(r.chute);
            c.serviceType = 1;
            c.gameCost[1] = 2;
        });
        giveCredits(game_, r.credits[0], r.credits[1]);
        ASSERT_EQ(credits(0), r.credits[0]);
        ASSERT_EQ(credits(1), r.credits[1]);
        for (int side : {0, 1}) {
            EXPECT_EQ(credit_->getContinue_ok(side, true), r.pair[side]) << "pair, side " << side;
            EXPECT_EQ(credit_->getContinue_ok(side, false), r.single[side]) << "single, side " << side;
        }
    }
    configure([](AM_CREDIT_CONFIG& c) { c.freePlay = 1; });
    EXPECT_EQ(credit_->getContinue_ok(1, true), 1);
    EXPECT_EQ(credit_->getContinue_ok(0, false), 1);
}

// A continue takes the continue cost from the side's own credit with
// separate credits, from side 0's when shared, and restarts the caption.
TEST_F(Credit, AContinueTakesItsCostFromTheRightRecord) {
    start();
    for (int chute : {1, 0}) {
        SCOPED_TRACE(chute);
        configure([&](AM_CREDIT_CONFIG& c) {
            c.coinChute = static_cast<uint8_t>(chute);
            c.serviceType = 1;
            c.gameCost[1] = 2;
        });
        giveCredits(game_, 5, 3);
        credit_->setCounter(77);
        credit_->execContinue(1);
        EXPECT_EQ(credit_->getCounter(), 0);
        game_.frame();
        EXPECT_EQ(credits(0), chute == 1 ? 5 : 3);
        EXPECT_EQ(credits(1), chute == 1 ? 1 : 3);
    }
}

// Separate credits, costs above one: a side not in play runs count, prompt,
// cost; a side in play skips the prompt and, being in play, the cost.
TEST_F(Credit, SeparateCreditPhasesSkipThePromptOfASideInPlay) {
    start();
    configure([](AM_CREDIT_CONFIG& c) {
        c.coinChute = 1;
        c.gameCost[0] = c.gameCost[1] = 2;
    });
    sides_->reqStart_game(0);
    sides_->setStart_game();
    ASSERT_TRUE(sides_->isGameplaying(0));
    credit_->resetCounter();
    const long expected[][2] = {{0, 1}, {0, 2}, {0, 0}, {0, 1}};
    for (const auto& e : expected) {
        credit_->setCounter(credit::kCAPTION_FRAMES);
        game_.frame();
        EXPECT_EQ(credit_->getPhase(0), e[0]);
        EXPECT_EQ(credit_->getPhase(1), e[1]);
    }
    // One credit of two on side 1: the credit restarts the phases; then the
    // prompt asks for more coins and the cost follows.
    const auto advance = [&] {
        credit_->setCounter(credit::kCAPTION_FRAMES);
        game_.frame();
    };
    amCreditAddService(1, 1);
    game_.frame();
    ASSERT_EQ(credit_->getPhase(1), 0);
    advance();
    ASSERT_EQ(credit_->getPhase(1), 1);
    EXPECT_EQ(text(2), "INSERT MORE COIN(S)");
    advance();
    ASSERT_EQ(credit_->getPhase(1), 2);
    EXPECT_EQ(text(2), "2 CREDIT(S) TO START");
    // While the continue sequence runs the cost is the continue's.
    credit_->setContinue_seq();
    for (int i = 0; i < 3; ++i) advance();
    ASSERT_EQ(credit_->getPhase(1), 2);
    EXPECT_EQ(text(2), "2 CREDIT(S) TO CONTINUE");
    credit_->resetContinue_seq();
}

// Doubles on shared credit: the prompt reads side 0's status and the pair's
// need of twice the continue cost.
TEST_F(Credit, DoublesPromptsOnSharedCredit) {
    start();
    configure([](AM_CREDIT_CONFIG& c) { c.serviceType = 1; });
    g_pTennis->slGameType_ = 2;
    const struct {
        int credits;
        const char* prompt;
    } rows[] = {{0, "INSERT COIN(S)"}, {1, "INSERT MORE COIN(S)"}, {2, "PRESS START BUTTON"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.credits);
        giveCredits(game_, r.credits, 0);
        // Nobody playing: phase 1 is the prompt, on the shared line.
        credit_->resetCounter();
        credit_->setCounter(credit::kCAPTION_FRAMES);
        game_.frame();
        ASSERT_EQ(credit_->getPhase(0), 1);
        EXPECT_EQ(text(0), r.prompt);
    }
    g_pTennis->slGameType_ = 0;
}

TEST_F(Credit, ACoinRestartsTheCaptionCounter) {
    start();
    configure();
    credit_->setCounter(100);
    ASSERT_STREQ(game_.control("coin 1"), nullptr);
    ASSERT_TRUE(untilCredits(0, 1));
    EXPECT_LT(credit_->getCounter(), 40);
}

// ---- versus sides ----

TEST_F(Credit, SideToSlotFollowsTheGameType) {
    start();
    const struct {
        long type;
        long slot;
    } rows[] = {{0, 1}, {1, 1}, {3, 1}, {2, 2}};
    for (const auto& r : rows) {
        g_pTennis->slGameType_ = r.type;
        EXPECT_EQ(vs::getPlno(0), 0);
        EXPECT_EQ(vs::getPlno(1), r.slot) << "type " << r.type;
    }
    g_pTennis->slGameType_ = 0;
}

TEST_F(Credit, AGameOverSideIsIdleAfterThatFramesExecAndMayStartNext) {
    start();
    configure([](AM_CREDIT_CONFIG& c) { c.freePlay = 1; });
    sides_->reqStart_game(0);
    sides_->setStart_game();
    sides_->setGameover(0);
    EXPECT_TRUE(sides_->isGameover(0));
    // A press on a side in game over is ignored.
    sides_->reqStart_game(0);
    EXPECT_TRUE(sides_->isGameover(0));
    game_.frame();
    EXPECT_EQ(sides_->getState(0), vs::kIDLE);
    EXPECT_FALSE(sides_->isThere_game_master());
    ASSERT_STREQ(game_.control("tap 1 start"), nullptr);
    game_.frames(6);
    EXPECT_TRUE(sides_->isReqStart_player(0));
}

TEST_F(Credit, TheChallengerOfALeavingMasterBecomesTheMasterOfANewStart) {
    start();
    sides_->reqStart_game(0);
    sides_->setStart_game();
    sides_->reqStart_game(1);
    ASSERT_TRUE(sides_->isReq_vs_game(1));
    ASSERT_EQ(sides_->getVs_player(), 1);
    EXPECT_FALSE(sides_->isVs_stop());
    sides_->setGameover(0);
    // That frame's exec returns the master to idle; the next one hands the
    // game to the challenger.
    sides_->exec();
    EXPECT_FALSE(sides_->isThere_game_master());
    EXPECT_TRUE(sides_->isReq_vs_game(1));
    sides_->exec();
    EXPECT_EQ(sides_->getGame_master(), 1);
    EXPECT_EQ(sides_->getVs_player(), -1);
    EXPECT_TRUE(sides_->isReq_start_game());
    EXPECT_FALSE(sides_->isReq_vs_game());
    EXPECT_TRUE(sides_->isReqStart_player(1));
}

TEST_F(Credit, AVersusJoinAndItsForcedGame) {
    start();
    sides_->reqStart_game(0);
    sides_->setStart_game();
    EXPECT_EQ(g_pTennis->pPlayer_[0]->slPlayer, 0);
    sides_->reqStart_game(1);
    sides_->setStart_vs();
    EXPECT_TRUE(sides_->isBoth_seq());
    EXPECT_FALSE(sides_->isReq_vs_game());
    sides_->setVs_forced();
    EXPECT_EQ(g_pTennis->getGameType(), 1);
    EXPECT_EQ(g_pTennis->pPlayer_[1]->slPlayer, 1);
    // The versus game switches learning on.
    EXPECT_FALSE(g_pTennis->pAiLearn_->bLearnOff);
    sides_->setVs_stop(0);
    EXPECT_TRUE(sides_->isVs_stop());
    EXPECT_TRUE(sides_->isGameplaying(0));
    sides_->restart();
    EXPECT_FALSE(sides_->isVs_stop());
    EXPECT_EQ(sides_->changeGame_master(1), 0);
    EXPECT_EQ(sides_->getGame_master(), 1);
    sides_->setGameover();
    game_.frame();
    EXPECT_EQ(sides_->getState(0), vs::kIDLE);
    EXPECT_EQ(sides_->getState(1), vs::kIDLE);
    EXPECT_FALSE(sides_->isThere_game_master());
    g_pTennis->slGameType_ = 0;
}

TEST_F(Credit, AComputerControlledSideHasNoContinue) {
    start();
    sides_->reqStart_game(0);
    sides_->setStart_game();
    sides_->reqStart_game(1);
    sides_->setStart_vs();
    g_pTennis->pPlayer_[1]->slPlayer = 4;
    sides_->setContinue(1);
    EXPECT_EQ(sides_->getState(1), vs::kPLAYING);
    sides_->setContinue(0);
    EXPECT_TRUE(sides_->isContinue(0));
    EXPECT_TRUE(sides_->isVs_stop());
    g_pTennis->pPlayer_[1]->slPlayer = 0;
}

// ---- the caption and the wipe ----

TEST_F(Credit, TheSharedCaptionStartsWithCreditZeroAndEmptySideLines) {
    start();
    configure();
    info_->init();
    EXPECT_EQ(text(0), "CREDIT 0");
    EXPECT_EQ(text(1), "");
    EXPECT_EQ(text(2), "");
    KScene::VkHandle* caption = info_->getHandle(vk_card_info::kCAPTION);
    ASSERT_NE(caption, nullptr);
    EXPECT_TRUE(caption->isStarted());
    bool bound = false;
    for (const auto& c : caption->commands())
        if (c.kind == KScene::VkHandle::kSetTextData && c.text == "Credit" && c.arguments[0] == 3 &&
            c.variant == info_->getVariants())
            bound = true;
    EXPECT_TRUE(bound);
    EXPECT_TRUE(effecttest::calls(caption, KScene::VkHandle::kFinishBranch).empty());
    EXPECT_EQ(credit_->getCounter(), 1);
}

// A match's load restarts the caption, except in the attract mode of
// country 2.
TEST_F(Credit, TheMatchLoadRestartsTheCaption) {
    start();
    configure();
    info_->init();
    KScene::VkHandle* caption = info_->getHandle(vk_card_info::kCAPTION);
    ASSERT_NE(caption, nullptr);
    const long country = tennis::slCountry_;
    const struct {
        long mode;
        long country;
        bool restarts;
    } cases[] = {{3, 0, true}, {1, 0, true}, {3, 2, true}, {1, 2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + ", country " + std::to_string(c.country));
        g_pTennis->pLoopManager_->setMode(c.mode);
        g_pTennis->pLoopManager_->exec();
        tennis::slCountry_ = c.country;
        caption->running = false;
        credit_->setCounter(50);
        info_->setText(1, "%s", "1P");
        info_->setText(2, "%s", "2P");
        g_pTennis->pGameLoad_->init();
        EXPECT_EQ(caption->running, c.restarts);
        EXPECT_EQ(credit_->getCounter(), c.restarts ? 1 : 50);
        EXPECT_EQ(text(1), c.restarts ? "" : "1P");
        EXPECT_EQ(text(2), c.restarts ? "" : "2P");
        g_pTennis->pGameLoad_->finish();
    }
    tennis::slCountry_ = country;
}

TEST_F(Credit, SeparateCreditsEndTheSharedLinesBranch) {
    start();
    configure([](AM_CREDIT_CONFIG& c) { c.coinChute = 1; });
    info_->init();
    KScene::VkHandle* caption = info_->getHandle(vk_card_info::kCAPTION);
    ASSERT_NE(caption, nullptr);
    EXPECT_FALSE(effecttest::calls(caption, KScene::VkHandle::kFinishBranch).empty());
    EXPECT_EQ(text(1), "INSERT COIN(S)");
    EXPECT_EQ(text(2), "INSERT COIN(S)");
}

TEST_F(Credit, TheWipeTakesItsModelFromTheStage) {
    start();
    info_->init();
    KScene::VkHandle* wipe = info_->getHandle(vk_card_info::kWIPE);
    ASSERT_NE(wipe, nullptr);
    const struct {
        int stage;
        int model;
    } rows[] = {{0, 1}, {1, 0}, {5, 5}};
    for (const auto& r : rows) {
        g_pTennis->pField_->stage = r.stage;
        info_->changeWipeResource(2.0f);
        EXPECT_EQ(wipe->step, 2.0f);
        EXPECT_TRUE(effecttest::has(effecttest::calls(wipe, KScene::VkHandle::kChangeCurrentModel), {1, -1, r.model}))
            << "stage " << r.stage;
        EXPECT_TRUE(
            effecttest::has(effecttest::calls(wipe, KScene::VkHandle::kSetCurrentMomentumId), {1, -1, r.model}));
    }
}

TEST_F(Credit, CaptionTextsAreCutToTheirBuffers) {
    start();
    info_->init();
    const std::string longText(600, 'x');
    info_->setText(1, "%s %s", "CREDIT(S)", longText.c_str());
    EXPECT_EQ(text(1).size(), static_cast<size_t>(vk_card_info::kTEXT_SIZE - 1));
    EXPECT_EQ(text(1).substr(0, 10), "CREDIT(S) ");
    // Its neighbour is untouched.
    EXPECT_EQ(text(2), "");
    info_->setText(7, "%s", "ignored");
}

}  // namespace
