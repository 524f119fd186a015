// The card cleaner and the card editor on the headless root with the
// emulated reader of side 0: the lock and its waits, the cleaner's zeroed
// card, the editor's judgements, EDIT, WRITE (also of the saved record onto
// a second card), EXIT without writing, a silent reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "device/serial/CardLayout.h"
#include "emu/cardrw/CardFile.h"
#include "game/core/Tennis.h"
#include "game/data/Card.h"
#include "game/data/CardManager.h"
#include "game/player/Player.h"
#include "game/screen/option/CardEditLoop.h"
#include "game/screen/option/CardTestLoop.h"
#include "src/system/Interface.h"
#include "tests/game/screen/option/OptionFixture.h"
#include "tests/support/CardBuilder.h"
#include "tests/support/RootWithReaders.h"

namespace {

using optiontest::onPage;
using optiontest::page;
using testsupport::CardBuilder;
using Edit = usrCardEditLoop;
using Clean = usrCardTestLoop;
constexpr uint16_t kGame = device::card::kGameCode1;
constexpr uint16_t kDev = device::card::kDevCode1;

CARD_DATA record(const char* name, int32_t format = 2) {
    CARD_DATA d;
    reset_card_data_defaults(&d);
    std::strcpy(d.acName, name);
    d.slChara = 4;
    d.slFormat = format;
    return d;
}

testsupport::RootWithReaders* g_root = nullptr;
// Every frame waits for the reader's answers to what the last frame sent.
void settle() {
    if (g_root != nullptr) g_root->readers->settle();
}

class CardPages : public ::testing::Test {
protected:
    void SetUp() override {
        g_root = &root_;
        ASSERT_TRUE(root_.start());
        ASSERT_TRUE(root_.resetReaders());
        optiontest::enterOptionMode(root_.game);
        ASSERT_TRUE(onPage(0));
    }
    void TearDown() override {
        root_.stop();
        g_root = nullptr;
    }

    CardBuilder insert(const char* name, const CARD_DATA* d, int32_t life) {
        CardBuilder b = root_.insert(0, name, d, life);
        EXPECT_TRUE(root_.inserted) << name;
        return b;
    }
    // The card in and its lock switch (player 1's PUSH4 on the board)
    // closed, or out and open.
    void putIn(const char* name) {
        ASSERT_EQ(root_.readers->insert(0, name), nullptr);
        ASSERT_EQ(root_.game.control("press 1 PUSH4"), nullptr);
    }
    void takeOut() {
        ASSERT_EQ(root_.readers->remove(0), nullptr);
        ASSERT_EQ(root_.game.control("release 1 PUSH4"), nullptr);
    }
    // Frames until the card manager reads side 0's lock switch so.
    bool untilSwitch(bool closed, int limit = 10) {
        for (int i = 0; i < limit; ++i) {
            panel_.frame();
            if (g_pTennis->pCardManager_->isLockCard(0) == closed) return true;
        }
        return false;
    }
    template <class Page>
    bool untilState(Page* p, int32_t state, int limit = 3000) {
        for (int i = 0; i < limit && p->getState() != state; ++i) panel_.frame();
        return p->getState() == state;
    }
    emu::CardImage cardFile(const char* name) {
        emu::CardImage image;
        EXPECT_TRUE(CardBuilder::read(root_.cardsDir, name, &image)) << name;
        return image;
    }
    static bool locked() { return cardManager::m_isJVSLock_[0] != 0; }

    // The editor on a card read in: its judgement is the state it reached.
    Edit* readOnEditor(const char* name) {
        panel_.open(2);
        Edit* e = page<Edit>(3);
        putIn(name);
        EXPECT_TRUE(untilState(e, Edit::kCARD_EDIT_EXEC_READ_JUDGE));
        panel_.frame();
        return e;
    }

    testsupport::RootWithReaders root_;
    optiontest::Panel panel_{root_.game, settle};
};

TEST_F(CardPages, TheCleanerLocksForEightFramesZeroesBothAreasAndUnlocksForEight) {
    CARD_DATA d = record("clean");
    insert("clean", &d, 30);
    ASSERT_EQ(root_.readers->remove(0), nullptr);
    panel_.open(1);
    Clean* c = page<Clean>(2);
    ASSERT_NE(c, nullptr);
    panel_.frame();
    EXPECT_TRUE(root_.game.shows("0 4 4 kEXEC_STANDBY"));
    EXPECT_TRUE(root_.game.shows("0 6 2 SYSTEM is 1"));
    putIn("clean");
    ASSERT_TRUE(untilState(c, Clean::kEXEC_LOCK_WAIT, 10));
    EXPECT_TRUE(locked());
    // Eight frames counted with the switch closed before the read starts.
    for (int i = 0; i < 7; ++i) {
        panel_.frame();
        EXPECT_EQ(c->getState(), Clean::kEXEC_LOCK_WAIT) << i;
    }
    panel_.frame();
    EXPECT_EQ(c->getState(), Clean::kEXEC_READ_INIT);
    ASSERT_TRUE(untilState(c, Clean::kEXEC_UNLOCK_WAIT));
    EXPECT_FALSE(locked());
    const emu::CardImage image = cardFile("clean");
    const uint8_t* data = image.data();
    EXPECT_TRUE(std::all_of(data, data + 1920, [](uint8_t b) { return b == 0; }));
    EXPECT_TRUE(root_.game.shows("0 8 7 SIZE OF WRITTEN BYTE : 1920"));
    // Still in the slot: the page waits for the switch to open.
    panel_.frames(20);
    EXPECT_EQ(c->getState(), Clean::kEXEC_UNLOCK_WAIT);
    takeOut();
    // The frame that first reads the switch open counts; eight in all.
    ASSERT_TRUE(untilSwitch(false));
    for (int i = 0; i < 6; ++i) panel_.frame();
    EXPECT_EQ(c->getState(), Clean::kEXEC_UNLOCK_WAIT);
    panel_.frame();
    EXPECT_EQ(c->getState(), Clean::kEXEC_STANDBY);
    // EXIT in STANDBY goes back to the menu.
    panel_.tap("PUSH1");
    EXPECT_TRUE(panel_.untilPage(0));
}

TEST_F(CardPages, APushOutsideStandbyDoesNotLeaveAndTheLeavingPageLocksNothing) {
    insert("stay", nullptr, 0);
    ASSERT_EQ(root_.readers->remove(0), nullptr);
    panel_.open(1);
    Clean* c = page<Clean>(2);
    putIn("stay");
    ASSERT_TRUE(untilState(c, Clean::kEXEC_LOCK_WAIT, 10));
    panel_.tap("PUSH1");
    EXPECT_FALSE(c->isDecided());
    ASSERT_TRUE(untilState(c, Clean::kEXEC_UNLOCK_WAIT));
    panel_.tap("PUSH1");
    EXPECT_FALSE(c->isDecided());
    takeOut();
    ASSERT_TRUE(untilState(c, Clean::kEXEC_STANDBY));
    panel_.tap("PUSH1");
    ASSERT_TRUE(c->isDecided());
    // A card put in while the page leaves is not locked.
    putIn("stay");
    ASSERT_TRUE(panel_.untilPage(0));
    EXPECT_FALSE(locked());
}

TEST_F(CardPages, TheEditorJudgesByTagSevenFormatAndCardKind) {
    const struct {
        const char* name;
        int32_t life;  // the tag-7 word; 1000: a blank card
        int32_t format;
        uint16_t code1;  // the header's second code; the game's unless foreign
        bool foreign;
        int32_t judge;
    } cases[] = {
        {"blank", 1000, 2, kGame, false, 1},    {"zero", 0, 2, kGame, false, 5},
        {"minus1", -1, 2, kGame, false, 4},     {"minus16", -16, 2, kGame, false, 4},
        {"minus17", -17, 2, kGame, false, 3},   {"one", 1, 2, kGame, false, 2},
        {"ten", 10, 2, kGame, false, 2},        {"eleven", 11, 2, kGame, false, 3},
        {"noformat", 30, 0, kGame, false, 6},   {"foreign", 30, 2, kGame, true, 6},
        {"development", 30, 2, kDev, false, 3}, {"otherversion", 30, 2, 7, false, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CARD_DATA d = record(c.name, c.format);
        CardBuilder b(c.name);
        if (c.life != 1000) b.game(d, c.life);
        const uint32_t serial = b.image().serial();
        if (c.foreign) b.header(emu::kForeignCode0, emu::kForeignCode1, 0, serial);
        else b.header(device::card::kGameCode0, c.code1, 0, serial);
        ASSERT_TRUE(b.write(root_.cardsDir));
        Edit* e = readOnEditor(c.name);
        EXPECT_EQ(e->read_judge_card_data(0, 0), c.judge);
        const bool editable = c.judge <= 3;
        EXPECT_EQ(e->getState(), editable ? Edit::kCARD_EDIT_EXEC_SELECT : Edit::kCARD_EDIT_EXEC_UNLOCK_WAIT);
        EXPECT_EQ(locked(), editable);
        if (c.judge == 1) {
            EXPECT_EQ(e->getTag7(), 199);
        }
        if (c.judge == 2 || c.judge == 3) {
            EXPECT_STREQ(e->record().acName, c.name);
        }
        // Leave the page through STANDBY.
        if (editable) {
            panel_.tap("PUSH1");  // EXIT: unlock without writing
            EXPECT_TRUE(untilState(e, Edit::kCARD_EDIT_EXEC_UNLOCK_WAIT));
        }
        takeOut();
        ASSERT_TRUE(untilState(e, Edit::kCARD_EDIT_EXEC_STANDBY));
        panel_.tap("PUSH1");
        ASSERT_TRUE(panel_.untilPage(0));
    }
}

TEST_F(CardPages, ExitInSelectWritesNothingAndUnlocks) {
    CARD_DATA d = record("kept");
    insert("kept", &d, 30);
    ASSERT_EQ(root_.readers->remove(0), nullptr);
    const emu::CardImage before = cardFile("kept");
    Edit* e = readOnEditor("kept");
    ASSERT_EQ(e->getState(), Edit::kCARD_EDIT_EXEC_SELECT);
    EXPECT_EQ(e->getCursor(), Edit::kMENU_EXIT);
    panel_.tap("PUSH1");
    EXPECT_TRUE(untilState(e, Edit::kCARD_EDIT_EXEC_UNLOCK_WAIT));
    EXPECT_FALSE(locked());
    const emu::CardImage after = cardFile("kept");
    EXPECT_EQ(std::memcmp(before.bytes, after.bytes, sizeof(before.bytes)), 0);
}

// WRITE encodes the record read; the card reads back the same, the cursor
// ends on EXIT.
TEST_F(CardPages, WriteLeavesTheCursorOnExitAndTheCardReadsBackTheSame) {
    CARD_DATA d = record("again");
    d.aulCount[3] = 1234;
    insert("again", &d, 30);
    ASSERT_EQ(root_.readers->remove(0), nullptr);
    Edit* e = readOnEditor("again");
    ASSERT_EQ(e->getState(), Edit::kCARD_EDIT_EXEC_SELECT);
    panel_.tap("UP");
    EXPECT_EQ(e->getCursor(), Edit::kMENU_WRITE);
    panel_.tap("PUSH1");
    EXPECT_TRUE(e->isWriteMode());
    panel_.frame();
    EXPECT_TRUE(root_.game.shows("28 4 7 [ WRITE-MODE ]"));
    ASSERT_TRUE(untilState(e, Edit::kCARD_EDIT_EXEC_UNLOCK_WAIT));
    EXPECT_FALSE(locked());
    takeOut();
    ASSERT_TRUE(untilState(e, Edit::kCARD_EDIT_EXEC_STANDBY));
    EXPECT_FALSE(e->isWriteMode());
    EXPECT_EQ(e->getCursor(), Edit::kMENU_EXIT);
    // Read again: the same record and tag-7 word.
    putIn("again");
    ASSERT_TRUE(untilState(e, Edit::kCARD_EDIT_EXEC_SELECT));
    EXPECT_STREQ(e->record().acName, "again");
    EXPECT_EQ(e->record().aulCount[3], 1234u);
    EXPECT_EQ(e->getTag7(), 30);
}

// EDIT copies the record to player slot 0 and back into the saved record;
// WRITE with the keyboard button held writes that record onto another card.
TEST_F(CardPages, TheSavedRecordIsWrittenOntoASecondCardWithTheButtonHeld) {
    CARD_DATA a = record("first");
    a.aulCount[0] = 77;
    CARD_DATA b = record("second");
    insert("first", &a, 30);
    ASSERT_EQ(root_.readers->remove(0), nullptr);
    insert("second", &b, 5);
    ASSERT_EQ(root_.readers->remove(0), nullptr);

    Edit* e = readOnEditor("first");
    ASSERT_EQ(e->getState(), Edit::kCARD_EDIT_EXEC_SELECT);
    panel_.tap("DOWN");  // EXIT wraps to EDIT
    ASSERT_EQ(e->getCursor(), Edit::kMENU_EDIT);
    panel_.tap("PUSH1");
    ASSERT_TRUE(untilState(e, Edit::kCARD_EDIT_EXEC_EDIT_EXEC, 40));
    player* p0 = g_pTennis->pPlayer_[0];
    EXPECT_STREQ(p0->card_data.acName, "first");
    EXPECT_STREQ(g_pTennis->pCard_[0]->data.acName, "first");
    p0->card_data.aulCount[1] = 5;  // what a developer changed
    panel_.tap("PUSH1");
    EXPECT_EQ(e->getState(), Edit::kCARD_EDIT_EXEC_EDIT_DONE);
    EXPECT_EQ(e->savedRecord().aulCount[1], 5u);
    panel_.tap("PUSH1");  // leaves EDIT-MODE
    EXPECT_FALSE(e->isEditMode());
    ASSERT_TRUE(untilState(e, Edit::kCARD_EDIT_EXEC_SELECT, 40));
    panel_.tap("PUSH1");  // EXIT: first card back unwritten
    takeOut();
    ASSERT_TRUE(untilState(e, Edit::kCARD_EDIT_EXEC_STANDBY));

    putIn("second");
    ASSERT_TRUE(untilState(e, Edit::kCARD_EDIT_EXEC_SELECT));
    EXPECT_STREQ(e->record().acName, "second");
    panel_.tap("UP");
    panel_.tap("PUSH1");
    auto* keys = _sInterface::getPortInfo(_sInterface::PORT_0);
    keys->ulStatus |= Edit::kSAVED_RECORD_BUTTON;
    ASSERT_TRUE(untilState(e, Edit::kCARD_EDIT_EXEC_UNLOCK_WAIT));
    keys->ulStatus &= ~Edit::kSAVED_RECORD_BUTTON;
    takeOut();
    ASSERT_TRUE(untilState(e, Edit::kCARD_EDIT_EXEC_STANDBY));
    putIn("second");
    ASSERT_TRUE(untilState(e, Edit::kCARD_EDIT_EXEC_SELECT));
    EXPECT_STREQ(e->record().acName, "first");
    EXPECT_EQ(e->record().aulCount[0], 77u);
    EXPECT_EQ(e->record().aulCount[1], 5u);
    // The second card's own tag-7 word stays.
    EXPECT_EQ(e->getTag7(), 5);
}

// A reader that stops answering ends the job with its time-out: the card is
// given back and the page returns to STANDBY.
TEST_F(CardPages, ASilentReaderEndsUnlockedInStandby) {
    CARD_DATA d = record("mute");
    insert("mute", &d, 30);
    ASSERT_EQ(root_.readers->remove(0), nullptr);
    panel_.open(1);
    Clean* c = page<Clean>(2);
    putIn("mute");
    ASSERT_TRUE(untilState(c, Clean::kEXEC_READ_INIT, 20));
    root_.readers->setSilent(0, true);
    ASSERT_TRUE(untilState(c, Clean::kEXEC_UNLOCK_WAIT, 6000));
    EXPECT_FALSE(locked());
    takeOut();
    EXPECT_TRUE(untilState(c, Clean::kEXEC_STANDBY, 20));
}

}  // namespace
