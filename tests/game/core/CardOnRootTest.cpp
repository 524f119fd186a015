// The card sequences on the game's root: its own card manager, card records
// and backup store on a fresh emulated cabinet, with emulated readers: lock,
// read, write after a play, the same-card check, failed writes and the card
// store, a transfer to a blank card, event mode, the lock outputs, the cue
// refusals and the close warning.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "emu/cardrw/CardReaders.h"
#include "emu/kit/Kit.h"
#include "game/core/Pad.h"
#include "game/core/Tennis.h"
#include "game/core/Vs.h"
#include "game/data/Backup.h"
#include "game/data/Card.h"
#include "game/data/CardCipher.h"
#include "game/data/CardManager.h"
#include "game/effect/VkUtil.h"
#include "game/lang/LanguageLoad.h"
#include "game/lang/LanguageReplaceManager.h"
#include "game/match/Game.h"
#include "game/match/Match.h"
#include "game/ball/Ball.h"
#include "game/player/Player.h"
#include "src/system/InterfaceJvs.h"
#include "tests/game/effect/EffectManagerOn.h"
#include "tests/support/CardBuilder.h"
#include "tests/support/HeadlessTennis.h"
#include "tests/support/RootWithReaders.h"
#include "tools/writers/LanguageTableWriter.h"
#include "tests/support/WallTime.h"

namespace {

using testsupport::CardBuilder;
using M = cardManager;

CARD_DATA record(const char* name) {
    CARD_DATA d;
    reset_card_data_defaults(&d);
    std::strcpy(d.acName, name);
    d.slChara = 4;
    return d;
}

class CardOnRoot : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root_.start());
        manager_ = g_pTennis->pCardManager_;
        store_ = g_pTennis->pBackup_;
        // Side 0 in a game, as the start of a game puts it.
        g_pTennis->pVs_->reqStart_game(0);
        g_pTennis->pVs_->setStart_game();
        ASSERT_TRUE(root_.resetReaders());
    }
    void TearDown() override {
        root_.stop();
        effects_.reset();
    }
    // The effect manager, then the windows the screens would make.
    template <typename... W>
    void windowsOn(W*... windows) {
        effects_ = std::make_unique<effecttest::EffectManagerOn>();
        (windows->init(), ...);
        EXPECT_TRUE((windows->isActive() && ...));
    }

    static void setLock(bool on) { testsupport::RootWithReaders::setLock(0, on); }
    // Player 1's push switch 1 (the decide button) down or up, as the root's
    // pad 0 reads it in the frame.
    static void decide(bool down) {
        auto* port = _sInterfaceJvs::getPortInfo(_sInterfaceJvs::PORT_0);
        if (down) port->ulStatus |= kPUSH1;
        else port->ulStatus &= ~kPUSH1;
        g_pTennis->pPad_[0]->exec();
    }
    static constexpr uint32_t kPUSH1 = 0x02000000u;
    // Frames of side 0's sequence (or of the given step) until done() or limit.
    bool until(const std::function<bool()>& done, int limit, std::function<void()> step = nullptr) {
        for (int n = 0; n < limit; ++n) {
            if (done()) return true;
            if (step) step();
            else {
                manager_->exec_common_card_seq(0);
                root_.readers->settle();
            }
        }
        return done();
    }
    CardBuilder insert(const char* name, const CARD_DATA* d, int32_t life) {
        CardBuilder b = root_.insert(0, name, d, life);
        EXPECT_TRUE(root_.inserted);
        return b;
    }
    emu::CardImage file(const char* name) {
        emu::CardImage image;
        EXPECT_TRUE(CardBuilder::read(root_.cardsDir, name, &image));
        return image;
    }
    // Decodes a card file as the game reads it.
    std::unique_ptr<card> decoded(const char* name) {
        emu::CardImage image = file(name);
        auto c = std::make_unique<card>();
        std::memcpy(c->image[0], image.data(), card::kIMAGE_SIZE);
        CSerialDataConvert cipher;
        cipher.set_parameter(1, 6, 50);
        cipher.set_card_serial(image.serial());
        cipher.decode(c->image[0], c->image[0], card::kCIPHER_SIZE, card::kIMAGE_SIZE);
        c->decode_card_data_tag(0);
        return c;
    }
    // Locks and reads side 0's card(s) up to READ_DONE.
    void readToDone() {
        setLock(true);
        ASSERT_TRUE(until([&] { return manager_->get_mode(0) == M::kCRWSM_READ_DONE; }, 4000))
            << manager_->get_mode(0);
    }
    // The player's record after a play.
    void play(const char* newName) {
        card& c = *g_pTennis->pCard_[0];
        c.data = c.slotData[c.get_current_card_no()];
        std::strcpy(c.data.acName, newName);
        player& p = *g_pTennis->pPlayer_[0];
        p.bChartype_decided = 1;
        p.setUse_card();
    }
    // The root's match, one game long, decided for the winner's side.
    void decideTheMatch(uint8_t winner) {
        store_->setMatch_cpu(1);
        store_->setMatch_vs(1);
        store_->setMatch_doubles(1);
        match& m = *g_pTennis->pMatch_;
        m.init();
        for (int n = 0; n < 8 && !m.isMatch(); ++n) {
            m.ready();
            m.serve();
            g_pTennis->pFirstBall_->ucHitter_ = winner;
            m.checkBallEvent(match::kBALL_SECOND_BOUND);
        }
        ASSERT_TRUE(m.isMatch());
        ASSERT_TRUE(m.isWinner(winner));
    }
    // A cue run as the root runs the automatic cues, until it finishes.
    bool runCue(uint32_t cue, int limit = 20000) {
        if (manager_->set_card_cue(cue) == 0) return false;
        return until([&] { return manager_->isFinishedCue(cue); }, limit, [&] {
            manager_->exec_automatic_all_slot();
            root_.readers->settle();
        });
    }

    testsupport::RootWithReaders root_;
    cardManager* manager_ = nullptr;
    backup* store_ = nullptr;
    std::unique_ptr<effecttest::EffectManagerOn> effects_;
};

TEST_F(CardOnRoot, LockNeedsEightFramesNotInARow) {
    CARD_DATA d = record("LOCK");
    insert("lock", &d, 30);
    setLock(true);
    manager_->exec_common_card_seq(0);
    ASSERT_EQ(M::kCRWSM_LOCK_WAIT, manager_->get_mode(0));
    EXPECT_EQ(1, M::m_isJVSLock_[0]);
    int counted = 0;
    for (int n = 0; n < 20 && manager_->get_mode(0) == M::kCRWSM_LOCK_WAIT; ++n) {
        const bool on = n % 3 != 2;
        setLock(on);
        manager_->exec_common_card_seq(0);
        counted += on;
    }
    EXPECT_EQ(M::kCRWSM_READ_INIT, manager_->get_mode(0));
    EXPECT_EQ(8, counted);
}

// Whether a side plays is the root's versus sides' answer: a card in an
// idle side's slot stays unlocked with the lock switch on, and is locked once
// that side joins the game.
TEST_F(CardOnRoot, OnlyASideInAGameLocksItsCard) {
    for (int n = 0; n < 3000 && manager_->jobs()->iccd_check_system(1) != 1; ++n) {
        manager_->startup_exec();
        root_.readers->settle();
    }
    ASSERT_EQ(1, manager_->jobs()->iccd_check_system(1));
    CARD_DATA d = record("SIDE");
    root_.insert(1, "side", &d, 30);
    ASSERT_TRUE(root_.inserted);
    testsupport::RootWithReaders::setLock(1, true);
    for (int n = 0; n < 60; ++n) manager_->exec_common_card_seq(1);
    EXPECT_EQ(M::kCRWSM_STANDBY, manager_->get_mode(1));
    EXPECT_EQ(0, M::m_isJVSLock_[1]);

    vs& sides = *g_pTennis->pVs_;
    sides.reqStart_game(1);
    sides.setStart_vs();
    ASSERT_TRUE(sides.isGameplaying(1));
    manager_->exec_common_card_seq(1);
    EXPECT_EQ(M::kCRWSM_LOCK_WAIT, manager_->get_mode(1));
    EXPECT_EQ(1, M::m_isJVSLock_[1]);
}

TEST_F(CardOnRoot, ReadsAGameCardIntoTheRootsRecord) {
    CARD_DATA d = record("READER");
    insert("read", &d, 30);
    readToDone();
    EXPECT_EQ(3, manager_->get_result_status(0));
    EXPECT_EQ(1, g_pTennis->pCard_[0]->cardsInUse);
    EXPECT_STREQ("READER", g_pTennis->pCard_[0]->slotData[0].acName);
    EXPECT_EQ(30, g_pTennis->pCard_[0]->life[0]);
    EXPECT_EQ(0, std::memcmp(M::m_previous_data_[0][0], file("read").data(), card::kIMAGE_SIZE));
}

// A life goes from the card in use only when side 0's player marks its card
// for a play (its singles charge byte in the singles game), and the player
// is told so: the byte is cleared.
TEST_F(CardOnRoot, TheSidesPlayerDecidesWhetherTheCardLosesAPlay) {
    CARD_DATA d = record("LIFE");
    insert("life", &d, 30);
    readToDone();
    g_pTennis->setGameType(0);
    player& p = *g_pTennis->pPlayer_[0];
    card& c = *g_pTennis->pCard_[0];
    p.resetDecrement_card_rest_num();
    manager_->ask_decrement(0);
    EXPECT_EQ(30, c.life[0]);
    EXPECT_EQ(1, p.bCard_rest_singles);
    p.bCard_rest_singles = 2;
    manager_->ask_decrement(0);
    EXPECT_EQ(29, c.life[0]);
    EXPECT_EQ(0, p.bCard_rest_singles);
    EXPECT_EQ(1, p.bCard_rest_vs);
}

// With the slot and access windows made, a read shows the card in the slot,
// plays the access window's sound once and holds the judgement's message
// before READ_DONE.
TEST_F(CardOnRoot, ReadingShowsTheSlotAndAccessWindows) {
    windowsOn(manager_->slotWindow(), manager_->accessWindow());
    const size_t calls = emu::kit::cueCalls().size();
    CARD_DATA d = record("SHOWN");
    insert("shown", &d, 30);
    setLock(true);
    ASSERT_TRUE(until([&] { return manager_->get_mode(0) == M::kCRWSM_READ_MESSAGE_WAIT; }, 4000));
    const auto* slot = manager_->slotWindow()->effect().handle();
    EXPECT_TRUE(effecttest::has(effecttest::calls(slot, KScene::VkHandle::kStartBranch), {8, 0, 0}));
    EXPECT_EQ(4, manager_->slotWindow()->get_message_mode(0));
    const auto* access = manager_->accessWindow()->effect().handle();
    EXPECT_TRUE(effecttest::has(effecttest::calls(access, KScene::VkHandle::kFinishBranch), {4, 0, 0}));
    // The access window's sound on the root's sound.
    const auto all = emu::kit::cueCalls();
    long heard = 0;
    for (size_t i = calls; i < all.size(); ++i)
        heard += all[i].op == emu::kit::CueCall::PLAY && all[i].sheet == 9 && all[i].cue == 34;
    EXPECT_EQ(1, heard);
    int frames = 0;
    ASSERT_TRUE(until([&] { return manager_->get_mode(0) == M::kCRWSM_READ_DONE || (++frames, false); }, 400));
    EXPECT_EQ(120, frames);
    manager_->exec_common_card_seq(0);
    EXPECT_EQ(0, manager_->slotWindow()->get_message_mode(0));
}

// A match's set-up opens the slot window of each side that plays with a
// card and names it with that side's name buffer.
TEST_F(CardOnRoot, AMatchSetUpOpensAndNamesTheSlotWindowOfACardSide) {
    CLanguageReplaceManager* lang = CLanguageReplaceManager::current_;
    ASSERT_NE(nullptr, lang);
    testsupport::LanguageTable slot("SLOT");
    slot.text(0, "").text(1, "").text(2, "").text(3, "");
    const std::string bytes = slot.bytes();
    ASSERT_TRUE(CLanguageLoad::ReadLanguageData(bytes.data(), bytes.size(), lang->row(31), false));
    windowsOn(manager_->slotWindow());
    std::snprintf(vk_util::str_player_name_[1], vk_util::kNAME_SIZE, "%s", "CARDHOLDER");
    g_pTennis->pCard_[0]->set_used_card_flag(0);
    g_pTennis->pCard_[1]->set_used_card_flag(1);
    ASSERT_NE(nullptr, g_pTennis->pGame_);
    g_pTennis->pGame_->init();
    const auto* handle = manager_->slotWindow()->effect().handle();
    const auto started = effecttest::calls(handle, KScene::VkHandle::kStartBranch);
    EXPECT_TRUE(effecttest::has(started, {1, 0, 0}));
    EXPECT_TRUE(effecttest::has(started, {3, 0, 0}));
    EXPECT_FALSE(effecttest::has(started, {0, 0, 0}));
    const _sFontDef::Variant* v = manager_->slotWindow()->effect().variants();
    ASSERT_NE(nullptr, v);
    EXPECT_EQ(_sFontDef::kTYPE_STRING, v[3].type);
    EXPECT_EQ(vk_util::str_player_name_[1], v[3].value.str);
    EXPECT_STRNE("CARDHOLDER", v[2].value.str);
}

TEST_F(CardOnRoot, WriteAfterAPlayChangesTheCardFile) {
    CARD_DATA d = record("BEFORE");
    insert("play", &d, 30);
    const emu::CardImage before = file("play");
    readToDone();
    play("AFTER");
    ASSERT_TRUE(runCue(M::kCUE_WRITE[0]));
    EXPECT_EQ(M::kCRWSM_WRITE_DONE, manager_->get_mode(0));
    const emu::CardImage after = file("play");
    EXPECT_NE(0, std::memcmp(before.data(), after.data(), card::kIMAGE_SIZE));
    EXPECT_LT(after.value(), before.value());
    auto back = decoded("play");
    EXPECT_STREQ("AFTER", back->slotData[0].acName);
    EXPECT_EQ(29, back->life[0]);
    EXPECT_EQ(1, back->penalty[0]);
}

TEST_F(CardOnRoot, CardPulledBeforeTheWriteIsCountedAndNotWritten) {
    CARD_DATA d = record("PULL");
    insert("pull", &d, 30);
    readToDone();
    play("NEVER");
    const emu::CardImage before = file("pull");
    ASSERT_EQ(nullptr, root_.readers->remove(0));
    const uint32_t pulled = store_->getPulling_card_out();
    ASSERT_TRUE(runCue(M::kCUE_WRITE[0]));
    EXPECT_EQ(pulled + 1, store_->getPulling_card_out());
    EXPECT_EQ(0, std::memcmp(before.data(), file("pull").data(), card::kIMAGE_SIZE));
    EXPECT_EQ(0, M::m_isJVSLock_[0]);
}

TEST_F(CardOnRoot, FailedWritesGoToTheCardStore) {
    // A new card: every chunk of its first write differs, so each is verified.
    CardBuilder blank = insert("store", nullptr, 0);
    readToDone();
    ASSERT_EQ(1, manager_->get_result_status(0));
    play("LOST");
    // A decided match that side 0 did not win ends its play.
    g_pTennis->pMatch_->setEvent(match::kEVENT_MATCH);
    ASSERT_TRUE(g_pTennis->pPlayer_[0]->isPlay_end());
    root_.readers->failWrites(0, 100000000);
    windowsOn(manager_->writeErrorWindow());
    const int32_t slot = store_->getBackup_card_currentID(0);
    // The continue cue: write mode 2 keeps the image being written.
    ASSERT_NE(0u, manager_->set_card_cue(2));
    auto automatic = [&] {
        manager_->exec_automatic_all_slot();
        root_.readers->settle();
    };
    ASSERT_TRUE(until([&] { return manager_->get_mode(0) == M::kCRWSM_WRITE_ERROR_MESSAGE_WAIT; }, 200000, automatic));
    automatic();
    EXPECT_EQ(27, manager_->writeErrorWindow()->get_message_mode(0));
    EXPECT_TRUE(manager_->writeErrorWindow()->isOpen(0));
    // The message stays until the decide button.
    for (int n = 0; n < 30; ++n) automatic();
    EXPECT_EQ(M::kCRWSM_WRITE_ERROR_MESSAGE_WAIT, manager_->get_mode(0));
    decide(true);
    automatic();
    decide(false);
    ASSERT_TRUE(until([&] { return manager_->isFinishedCue(2); }, 2000, automatic));
    EXPECT_EQ(22, manager_->writeErrorWindow()->get_message_mode(0));
    EXPECT_TRUE(manager_->isWriteFailed(0) || manager_->get_mode(0) == M::kCRWSM_WRITE_DONE);
    EXPECT_EQ(2, store_->getBackup_card_data_type(slot));
    EXPECT_EQ(file("store").serial(), store_->getBackup_card_serial_id(slot));
    EXPECT_EQ(file("store").value(), store_->getBackup_card_value_data(slot));
    uint8_t kept[2048];
    store_->getBackup_card_data(slot, kept);
    EXPECT_EQ(0, std::memcmp(kept, M::m_w_req_[0].first.data, 960));
    EXPECT_EQ(0, M::m_isJVSLock_[0]);
    EXPECT_EQ(0, std::memcmp(blank.image().data(), file("store").data(), card::kIMAGE_SIZE));
}

TEST_F(CardOnRoot, TransferToABlankCard) {
    CARD_DATA d = record("MOVER");
    d.slRanking_point = 777;
    insert("old", &d, 3);
    insert("new", nullptr, 0);
    readToDone();
    ASSERT_EQ(9, manager_->get_result_status(0));
    ASSERT_EQ(2, g_pTennis->pCard_[0]->cardsInUse);
    play("MOVER");
    ASSERT_TRUE(runCue(M::kCUE_WRITE_KEEP[0], 40000));
    auto moved = decoded("new");
    EXPECT_STREQ("MOVER", moved->slotData[0].acName);
    EXPECT_EQ(777, moved->slotData[0].slRanking_point);
    EXPECT_EQ(199, moved->life[0]);
    EXPECT_EQ(-16, decoded("old")->life[0]);
}

TEST_F(CardOnRoot, EventModeRefusesAndWritesNothing) {
    store_->setEvent(true);
    CardBuilder blank = insert("blank", nullptr, 0);
    windowsOn(manager_->messageWindow());
    setLock(true);
    ASSERT_TRUE(until([&] { return manager_->get_mode(0) == M::kCRWSM_READ_UNLOCK_MESSAGE_WAIT; }, 4000));
    EXPECT_EQ(6, manager_->get_result_status(0));
    EXPECT_EQ(24, manager_->messageWindow()->get_message_mode(0));
    ASSERT_TRUE(until([&] { return manager_->get_mode(0) == M::kCRWSM_STANDBY; }, 400));
    EXPECT_EQ(0, std::memcmp(blank.image().data(), file("blank").data(), card::kIMAGE_SIZE));

    // Two cards in event mode.
    CARD_DATA d = record("EVENT");
    insert("second", &d, 30);
    ASSERT_TRUE(until([&] { return manager_->get_mode(0) == M::kCRWSM_READ_UNLOCK_MESSAGE_WAIT; }, 4000));
    EXPECT_EQ(12, manager_->get_result_status(0));
    EXPECT_EQ(25, manager_->messageWindow()->get_message_mode(0));
    // No write in event mode even when asked.
    const emu::CardImage second = file("second");
    manager_->init_write_card_seq(0);
    ASSERT_TRUE(until([&] { return manager_->get_mode(0) == M::kCRWSM_WRITE_DONE; }, 400));
    EXPECT_EQ(0, std::memcmp(blank.image().data(), file("blank").data(), card::kIMAGE_SIZE));
    EXPECT_EQ(0, std::memcmp(second.data(), file("second").data(), card::kIMAGE_SIZE));
}

// The end-of-match cue ejects a losing side's card only in the versus game
// types, which the sequences take from the root's game type.
TEST_F(CardOnRoot, EndOfMatchEjectsTheLoserInVersusGamesOnly) {
    CARD_DATA d = record("MATCH");
    insert("match", &d, 30);
    readToDone();
    play("MATCH");
    g_pTennis->setGameType(1);
    decideTheMatch(1);
    struct Case {
        long type;
        bool ejected;
    };
    for (const Case& k : {Case{0, false}, Case{2, false}, Case{1, true}}) {
        SCOPED_TRACE(k.type);
        g_pTennis->setGameType(k.type);
        ASSERT_NE(0u, manager_->set_card_cue(1));
        for (int n = 0; n < 400 && !manager_->isFinishedCue(1); ++n) root_.game.frame();
        ASSERT_TRUE(manager_->isFinishedCue(1));
        EXPECT_EQ(k.ejected, manager_->isEjectDisplay(0));
        EXPECT_EQ(k.ejected ? 0 : 1, M::m_isJVSLock_[0]);
        manager_->reset_card_cue();
    }
}

// The match's winner keeps the card in a versus game too.
TEST_F(CardOnRoot, EndOfMatchKeepsTheWinnersCard) {
    CARD_DATA d = record("WINNER");
    insert("winner", &d, 30);
    readToDone();
    play("WINNER");
    g_pTennis->setGameType(1);
    decideTheMatch(0);
    ASSERT_NE(0u, manager_->set_card_cue(1));
    for (int n = 0; n < 400 && !manager_->isFinishedCue(1); ++n) root_.game.frame();
    ASSERT_TRUE(manager_->isFinishedCue(1));
    EXPECT_FALSE(manager_->isEjectDisplay(0));
    EXPECT_EQ(1, M::m_isJVSLock_[0]);
}

// A player without a card who chose a character reads as done; the game
// over's eject of both slots then finishes, there being nothing to give back.
TEST_F(CardOnRoot, TheEjectOfBothSlotsFinishesWithNoCardInThem) {
    vs& sides = *g_pTennis->pVs_;
    sides.reqStart_game(0);
    sides.setStart_game();
    g_pTennis->pPlayer_[0]->bChartype_decided = 1;
    ASSERT_TRUE(runCue(M::kCUE_READ[0], 400));
    ASSERT_EQ(M::kCRWSM_READ_DONE, manager_->get_mode(0));
    manager_->reset_card_cue();
    EXPECT_TRUE(runCue(4, 60));
    EXPECT_EQ(0, M::m_isJVSLock_[0]);
}

TEST_F(CardOnRoot, UnitCueRefusedWhileOneRuns) {
    EXPECT_NE(0u, manager_->set_card_cue(M::kCUE_WRITE[0]));
    EXPECT_EQ(0u, manager_->set_card_cue(M::kCUE_WRITE_KEEP[0]));
    EXPECT_NE(0u, manager_->set_card_cue(M::kCUE_EJECT[1]));
    EXPECT_NE(0u, manager_->set_card_cue(1));
    EXPECT_EQ(0u, manager_->set_card_cue(8));
    EXPECT_FALSE(manager_->isFinishedCue_unit_slot());
    manager_->reset_card_cue();
    EXPECT_TRUE(manager_->isFinishedCue_unit_slot());
}

TEST_F(CardOnRoot, CloseWarningWaitsEndWithoutAWindowAndOnDecide) {
    // Closing at 19:00: warned from 18:30, closed from 18:45.
    store_->setClose_setting_everyday(1);
    store_->setClose_setting_time(0, 0);
    root_.game.cabinet().clock().setWallTime(testsupport::epochOf(2024, 1, 2, 18, 35, 0));
    ASSERT_TRUE(store_->isClose_setting_time_warning());
    ASSERT_FALSE(store_->isClose_setting_time());
    CARD_DATA d = record("LATE");
    insert("late", &d, 30);
    setLock(true);
    bool sawWarning = false;
    ASSERT_TRUE(until(
        [&] {
            sawWarning |= manager_->get_mode(0) == M::kCRWSM_CLOSE_WARNNING_MESSAGE_WAIT;
            return manager_->get_mode(0) == M::kCRWSM_READ_DONE;
        },
        4000));
    EXPECT_TRUE(sawWarning);

    // With the window, the decide button ends the wait.
    manager_->set_eject(0);
    ASSERT_TRUE(until([&] { return manager_->get_mode(0) == M::kCRWSM_STANDBY2; }, 400));
    manager_->set_character_select_init();
    ASSERT_EQ(M::kCRWSM_STANDBY, manager_->get_mode(0));
    windowsOn(manager_->messageWindow());
    ASSERT_TRUE(until([&] { return manager_->get_mode(0) == M::kCRWSM_CLOSE_WARNNING_MESSAGE_WAIT; }, 100));
    for (int n = 0; n < 50; ++n) manager_->exec_common_card_seq(0);
    EXPECT_EQ(M::kCRWSM_CLOSE_WARNNING_MESSAGE_WAIT, manager_->get_mode(0));
    decide(true);
    manager_->exec_common_card_seq(0);
    decide(false);
    EXPECT_EQ(M::kCRWSM_CLOSE_WARNNING_MESSAGE_WAIT2, manager_->get_mode(0));
    EXPECT_EQ(23, manager_->messageWindow()->get_message_mode(0));
}

// Both sides locked: the root's frames send the lock bits to the I/O boards,
// both in one byte with one board.
TEST(CardOnRootOutputs, LockOutputsByBoardCount) {
    struct Case {
        const char* conf;
        uint32_t boards;
        uint8_t first, second;   // output byte of emulated board 1 and 2
    };
    for (const Case& k : {Case{"jvs.boards = 1", 1, 0x50, 0}, Case{"jvs.boards = 2", 2, 0x40, 0x40}}) {
        SCOPED_TRACE(k.conf);
        testsupport::RootWithReaders root(k.conf);
        ASSERT_TRUE(root.start());
        M::m_isJVSLock_[0] = M::m_isJVSLock_[1] = 1;
        root.game.frames(4);
        M::m_isJVSLock_[0] = M::m_isJVSLock_[1] = 0;
        for (uint32_t b = 1; b <= k.boards; ++b) {
            const std::vector<uint8_t> out = root.game.cabinet().jvs().outputs(b);
            ASSERT_FALSE(out.empty());
            EXPECT_EQ(b == 1 ? k.first : k.second, out[0]) << "board " << b;
        }
        root.game.frames(4);
        for (uint32_t b = 1; b <= k.boards; ++b) EXPECT_EQ(0, root.game.cabinet().jvs().outputs(b)[0]);
    }
}

// The shutdown sends zero bytes for five more calls after its first.
TEST_F(CardOnRoot, JvsFinishCountsDown) {
    int calls = 0;
    while (!manager_->isJVSFinish() && calls < 20) ++calls;
    EXPECT_EQ(7, calls);
    EXPECT_TRUE(manager_->isRequest());
}

}  // namespace
