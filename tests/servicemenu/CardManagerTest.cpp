// The service menu's card test engine against the emulated card readers and
// the game data on the emulated cabinet: the per-side states counted in
// exec calls, what the sides draw, the cards read, written and restored,
// the choice of the backup to restore from, and the card-lock outputs with
// their switch-off at the end.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cabinet/amCredit.h"
#include "cabinet/amLib.h"
#include "cabinet/bcLib.h"
#include "emu/board/Cabinet.h"
#include "emu/cardrw/CardReaders.h"
#include "emu/shell/Shell.h"
#include "servicemenu/card/CardManager.h"
#include "src/system/InterfaceJvs.h"
#include "src/system/InterfaceJvsManager.h"
#include "tests/support/JvsPortsSaved.h"
#include "tests/game/data/BackupFixture.h"
#include "tests/support/CardBuilder.h"
#include "tests/support/TclRecorder.h"

namespace {

using J = _sInterfaceJvs;
using M = _sInterfaceJvsManager;
using testsupport::CardBuilder;

// The game data, both readers and a recording text engine; the side's lock
// switch is the side's port word, driven by the emulated slot.
class CardTest : public backuptest::BackupFixture {
protected:
    // The port words and the reader hook must be in place before a manager runs. backup_ owns the
    // game data and g_pBackup is only a plain pointer to it, so it is set after start() and
    // cleared again in TearDown before backup_ goes.
    void SetUp() override {
        BackupFixture::SetUp();
        jvsPorts_.save();
        // An identity port list makes port i word i of devList, which is why setLock can write
        // devList[side] directly. The status words are zeroed next, so both lock switches start
        // open.
        for (uint32_t i = 0; i < J::kPorts; ++i) J::ulPortList[i] = i;
        for (auto& d : J::devList) d.ulStatus = 0;
        readers_ = std::make_unique<emu::CardReaders>(stateDir_);
        readers_->setLockSwitch([](uint32_t side, bool closed) { setLock(side, closed); });
        emu::CardReaders::activate(readers_.get());
        backup_ = start(backup::kPROGRAM_SERVICE_MENU);
        g_pBackup = backup_.get();
    }
    // Undone from the user to the used: the manager goes first, then the global pointer before the
    // data behind it. The readers are deactivated before they are freed, because activate() was
    // given a raw pointer to them.
    void TearDown() override {
        manager_.reset();
        g_pBackup = nullptr;
        backup_.reset();
        emu::CardReaders::activate(nullptr);
        device::setSerialSource(nullptr);
        readers_.reset();
        jvsPorts_.restore();
        BackupFixture::TearDown();
    }
    // Changes the lock bit only and keeps the other bits of the side's word.
    static void setLock(uint32_t side, bool closed) {
        uint32_t& word = J::devList[side].ulStatus;
        word = closed ? word | cardManager::kLockSwitch : word & ~cardManager::kLockSwitch;
    }
    // Gives the test a new manager and sets the mode directly. m_isJVSLock_, m_r_result_ and
    // m_w_req_ are static, so they outlive manager_, and a test that fills them by hand has to
    // clean them up.
    void make(long mode) {
        manager_ = std::make_unique<cardManager>();
        manager_->m_mode = mode;
    }
    // One page draw: side 0, then side 1; then the readers answer.
    void call() {
        // Clearing first means text() finds only what this one call drew, so a line that has
        // blinked off reads as empty.
        draw_.clear();
        manager_->exec(0);
        manager_->exec(1);
        // The readers answer after both sides have run, so a request made in this call has its
        // answer by the next one. A failed assertion here leaves call() only, not the test that
        // called it.
        ASSERT_TRUE(readers_->settle());
    }
    // Calls until the side reaches state (at most limit); the calls made.
    int until(long side, long state, int limit = 40000) {
        // The state is tested before each call, so a side already in the state costs no calls and
        // returns 0. The last call made the change of state and may still have drawn the old page,
        // which is why tests make one more call() before they read the new page.
        int n = 0;
        while (n < limit && manager_->m_state[side] != state) {
            call();
            ++n;
        }
        EXPECT_EQ(manager_->m_state[side], state) << "after " << n << " calls";
        return n;
    }
    std::string text(int column, int row) const {
        const testsupport::DrawnText* t = draw_.at(column, row);
        // A position with nothing drawn gives an empty string, so a test can compare against "" to
        // prove that a line is gone.
        return t ? t->text : std::string();
    }
    // A card file put into the side's slot.
    CardBuilder inserted(uint32_t side, const char* name, uint8_t seed, bool foreign = false) {
        // The file has to be written before the slot can take it by name. The returned builder
        // keeps the image as inserted, for comparison with fileData() after the test. A foreign
        // card gets other header codes and the serial 77.
        CardBuilder card(name);
        card.pattern(seed);
        if (foreign) card.header(emu::kForeignCode0, emu::kForeignCode1, 0, 77);
        EXPECT_TRUE(card.write(stateDir_));
        EXPECT_EQ(readers_->insert(side, name), nullptr);
        return card;
    }
    std::vector<uint8_t> fileData(const std::string& name) {
        emu::CardImage image;
        EXPECT_TRUE(CardBuilder::read(stateDir_, name, &image));
        return std::vector<uint8_t>(image.data(), image.data() + 1920);
    }
    // Runs a test on side 0 with the cards in, through to its result.
    void runTest() {
        // State 15 holds while the lock switch is closed. Taking the card out opens the switch,
        // the side then reaches 16 within a few calls, and the extra call draws the result lines.
        until(0, 15);
        ASSERT_EQ(readers_->remove(0), nullptr);
        until(0, 16, 20);
        call();
    }
    // Fills every field the restore choice looks at. A slot stored with type 0 counts as empty,
    // whatever serial and value it holds.
    void store(int32_t slot, uint8_t type, uint32_t serial, uint32_t value, uint8_t fill) {
        std::vector<uint8_t> image(backup::kCARD_SIZE, fill);
        backup_->setBackup_card_data(slot, image.data());
        backup_->setBackup_card_card_data_type(slot, type);
        backup_->setBackup_card_serial_id(slot, serial);
        backup_->setBackup_card_value_data(slot, value);
    }

    testsupport::RecordingDraw draw_;
    std::unique_ptr<emu::CardReaders> readers_;
    std::unique_ptr<backup> backup_;
    std::unique_ptr<cardManager> manager_;

private:
    testsupport::JvsPortsSaved jvsPorts_;
};

// With both readers silent the two sides count down in step, so the same remaining time is
// expected in the 1P and the 2P rows.
TEST_F(CardTest, ANoReaderSideBlinksItsCountDownAndGivesUp) {
    readers_->setSilent(0, true);
    readers_->setSilent(1, true);
    make(cardManager::MODE_READ);
    call();
    EXPECT_EQ(text(10, 4), "[1P]");
    EXPECT_EQ(text(10, 14), "[2P]");
    EXPECT_EQ(manager_->m_state[0], 1);
    struct Seen {
        unsigned long wait;
        bool initializing;
    };
    // The line changes every 120 calls and starts visible: 119 / 120 is 0 and shown, 120 and 239
    // give 1 and are hidden, 240 gives 2 and is shown again.
    for (const Seen& s : {Seen{1, true}, Seen{119, true}, Seen{120, false}, Seen{239, false}, Seen{240, true}}) {
        while (manager_->m_wait[0] < s.wait) call();
        EXPECT_EQ(text(10, 6) == "INITIALIZING CARD R/W ...", s.initializing) << s.wait;
        EXPECT_EQ(text(37, 6), "WAIT TIME : " + std::to_string(5400 - s.wait));
        EXPECT_EQ(text(37, 16), "WAIT TIME : " + std::to_string(5400 - s.wait));
        EXPECT_FALSE(manager_->isExit());
    }
    // 240 calls are already behind, so until() makes the other 5160, and 5160 + 240 is the full
    // 5400. State 2 draws its message only on the call after that.
    int n = until(0, 2);
    EXPECT_EQ(manager_->m_wait[0] + 0, 5400u);
    EXPECT_EQ(n + 240 + 1, 5400 + 1);   // 5400 calls in state 1
    call();
    EXPECT_EQ(text(10, 6), "CANNOT CONNECT TO CARD R/W");
    EXPECT_EQ(text(10, 16), "CANNOT CONNECT TO CARD R/W");
    EXPECT_TRUE(manager_->isExit());
}

// State 4 wants eight calls with the switch closed. An open call in between neither counts nor
// resets the count.
TEST_F(CardTest, LockCallsCountWhenNotInARowAndFiveFailedSearchesEndWithNothing) {
    make(cardManager::MODE_READ);
    until(0, 3);
    call();
    EXPECT_EQ(text(10, 6), "INSERT CARD SPECIFICALLY FOR THIS GAME.");
    EXPECT_EQ(text(10, 8), "DO NOT INSERT CARD CONTAINING IMPORTANT DATA.");
    EXPECT_EQ(cardManager::m_isJVSLock_[0], 0);
    // With no card behind the closed switch the searches have nothing to find, which leads to the
    // failed searches further down.
    setLock(0, true);   // closed with no card in the slot
    call();
    EXPECT_EQ(manager_->m_state[0], 4);
    EXPECT_EQ(cardManager::m_isJVSLock_[0], 1);
    // Seven closed calls, each followed by an open one, must leave the side in state 4. The switch
    // is closed again at the end of each round, ready for the next counted call.
    for (int closed = 1; closed < 8; ++closed) {
        call();
        setLock(0, false);
        call();
        setLock(0, true);
        EXPECT_EQ(manager_->m_state[0], 4) << closed;
    }
    call();   // the eighth closed call
    EXPECT_EQ(manager_->m_state[0], 5);
    until(0, 14);
    // The error count is back at 0 when the side leaves the search, so a new test does not inherit
    // it.
    EXPECT_EQ(manager_->m_errors[0], 0u);
    call();
    // The lock output drops on the call after state 14 is reached. The test is not finished yet:
    // the side waits for the switch to open before it shows the result.
    EXPECT_EQ(cardManager::m_isJVSLock_[0], 0);
    EXPECT_FALSE(manager_->isExit());
    setLock(0, false);
    until(0, 16, 20);
    call();
    EXPECT_EQ(text(14, 11), "DETECTED CARD(S) : [0]  COULD NOT DETECT CARD.");
    EXPECT_EQ(text(14, 12), "READ CARD(S)     : [0]  COULD NOT READ DATA.");
    EXPECT_EQ(text(10, 7), "DATA ON CARD MAY BE LOST.");
    EXPECT_TRUE(manager_->isExit());
    // Closing the lock on the result screen starts a new test.
    setLock(0, true);
    // The first call only leaves the result screen for state 3. The second sees the switch still
    // closed, goes on to 4 and no longer draws the old result.
    call();
    EXPECT_EQ(manager_->m_state[0], 3);
    call();
    EXPECT_EQ(manager_->m_state[0], 4);
    EXPECT_EQ(text(14, 11), "");
}

TEST_F(CardTest, TheCheckingLineBlinksWhileATestRuns) {
    make(cardManager::MODE_READ);
    until(0, 3);
    setLock(0, true);
    // Forcing the state skips the search, so m_checking can be followed over hundreds of calls
    // without a card.
    manager_->m_state[0] = 15;   // held there while the switch stays closed
    struct Seen {
        unsigned long checking;
        bool shown;
        const char* time;
    };
    // Here the blink starts hidden: the line shows while the count modulo 240 is above 120, so 120
    // is hidden, 121 and 239 are shown, 240 is hidden, and 361 (remainder 121) is shown. The time
    // is the count divided by 120: 239 gives 1, 240 gives 2, 361 gives 3.
    for (const Seen& s : {Seen{1, false, "0"}, Seen{120, false, "1"}, Seen{121, true, "1"}, Seen{239, true, "1"},
                          Seen{240, false, "2"}, Seen{361, true, "3"}}) {
        while (manager_->m_checking[0] < s.checking) call();
        EXPECT_EQ(text(10, 6) == "CHECKING NUMBER OF CARDS AND DATA ...", s.shown) << s.checking;
        EXPECT_EQ(text(14, 10), std::string("CHECKING TIME : ") + s.time + " [SEC]") << s.checking;
    }
    EXPECT_EQ(manager_->m_state[0], 15);
    EXPECT_EQ(text(10, 16), "INSERT CARD SPECIFICALLY FOR THIS GAME.");   // 2P waits for a card
}

TEST_F(CardTest, WritesThatKeepFailingEndTheTestAndKeepTheBackup) {
    make(cardManager::MODE_RESTORE);
    until(0, 3);
    CardBuilder alice = inserted(0, "alice", 5);
    // The backup carries the serial of the inserted card, so a restore is really attempted and
    // only the failing writes stop it.
    store(6, 1, alice.image().serial(), 2, 0xA7);
    readers_->failWrites(0, 1000000);
    // Failed writes are tried again before the side gives up, so this wait gets a higher limit
    // than the default.
    until(0, 14, 100000);
    EXPECT_EQ(cardManager::m_isJVSLock_[0], 1);
    call();
    EXPECT_EQ(cardManager::m_isJVSLock_[0], 0);
    ASSERT_EQ(readers_->remove(0), nullptr);
    until(0, 16, 20);
    call();
    EXPECT_EQ(text(14, 11), "DETECTED CARD(S) : [1]  DETECTED 1 CARD.");
    EXPECT_EQ(text(14, 12), "RESTORED CARD(S) : [0]  NO RESTORABLE DATA");
    EXPECT_EQ(fileData("alice"), std::vector<uint8_t>(alice.image().data(), alice.image().data() + 1920));
    // The type is cleared only for a restored card. After failed writes the slot stays in use and
    // the data can be restored later.
    EXPECT_EQ(backup_->getBackup_card_data_type(6), 1);
}

TEST_F(CardTest, ReadTestCountsTheGameCardsOnly) {
    struct Case {
        std::vector<bool> foreign;
        std::string detected;
        std::string read;
    };
    const Case cases[] = {
        {{false}, "DETECTED CARD(S) : [1]  DETECTED 1 CARD.", "READ CARD(S)     : [1]  READ DATA FROM 1 CARD."},
        {{false, false}, "DETECTED CARD(S) : [2]  DETECTED 2 CARDS.",
         "READ CARD(S)     : [2]  READ DATA FROM 2 CARDS."},
        {{true}, "DETECTED CARD(S) : [0]  COULD NOT DETECT CARD.", "READ CARD(S)     : [0]  COULD NOT READ DATA."},
    };
    // One manager serves all the cases. Setting the state back to 0 starts each one from the
    // beginning, which also shows that the counts of the case before are not carried over.
    make(cardManager::MODE_READ);
    int c = 0;
    for (const Case& k : cases) {
        manager_->m_state[0] = 0;
        until(0, 3);
        for (size_t i = 0; i < k.foreign.size(); ++i) {
            // Case and position both go into the name, and the seed differs as well (case 1 uses 3
            // and 4, case 2 uses 6), so no case reuses the card file of another.
            std::string name = "card" + std::to_string(c) + "_" + std::to_string(i);
            inserted(0, name.c_str(), static_cast<uint8_t>(c * 3 + i), k.foreign[i]);
        }
        runTest();
        EXPECT_EQ(text(14, 11), k.detected) << c;
        EXPECT_EQ(text(14, 12), k.read) << c;
        ++c;
    }
}

TEST_F(CardTest, WriteTestRewritesGameCardsUnchangedAndLeavesOthersAlone) {
    make(cardManager::MODE_WRITE);
    until(0, 3);
    CardBuilder alice = inserted(0, "alice", 5);
    // A foreign card in the same slot as a game card: the write test must pass over it and still
    // count and write the other.
    CardBuilder eve = inserted(0, "eve", 9, true);
    runTest();
    EXPECT_EQ(text(14, 11), "DETECTED CARD(S) : [1]  DETECTED 1 CARD.");
    EXPECT_EQ(text(14, 12), "WRITTEN CARD(S)  : [1]  WROTE DATA TO 1 CARD.");
    EXPECT_EQ(fileData("alice"), std::vector<uint8_t>(alice.image().data(), alice.image().data() + 1920));
    EXPECT_EQ(fileData("eve"), std::vector<uint8_t>(eve.image().data(), eve.image().data() + 1920));
    EXPECT_EQ(CSerialManagerToppan::m_write_byte_size[0], 8);
    // The static request still holds the last write. Its two areas together cover the whole 1920
    // bytes of card data.
    EXPECT_EQ(cardManager::m_w_req_[0].areas, 2);
    EXPECT_EQ(cardManager::m_w_req_[0].area(0).length + cardManager::m_w_req_[0].area(1).length, 1920);
}

TEST_F(CardTest, RestoreUsesAndClearsOnlyTheBackupsItWrote) {
    make(cardManager::MODE_RESTORE);
    until(0, 3);
    CardBuilder alice = inserted(0, "alice", 5);
    CardBuilder bob = inserted(0, "bob", 7);
    // Serials link cards and backups. Bob's has two backups and the 3 in slot 4 beats the 8 in
    // slot 9, so the card ends up filled with 0xB1. Alice's has none and must stay as it was.
    const uint32_t bobSerial = bob.image().serial();
    store(4, 1, bobSerial, 3, 0xB1);    // wins: the smaller value
    store(9, 2, bobSerial, 8, 0xB2);    // same card, cleared with it
    store(11, 1, 0x5151, 1, 0xC1);      // another card's
    runTest();
    EXPECT_EQ(text(14, 12), "RESTORED CARD(S) : [1]  RESTORED 1 CARD.");
    EXPECT_EQ(fileData("bob"), std::vector<uint8_t>(1920, 0xB1));
    EXPECT_EQ(fileData("alice"), std::vector<uint8_t>(alice.image().data(), alice.image().data() + 1920));
    // The types went to the SRAM: a new start reads them back.
    auto again = start(backup::kPROGRAM_SERVICE_MENU);
    EXPECT_EQ(again->getBackup_card_data_type(4), 0);
    EXPECT_EQ(again->getBackup_card_data_type(9), 0);
    EXPECT_EQ(again->getBackup_card_data_type(11), 1);
}

TEST_F(CardTest, RestoreKeepsTheBackupOfACardItDoesNotRestore) {
    make(cardManager::MODE_RESTORE);
    until(0, 3);
    CardBuilder alice = inserted(0, "alice", 5);
    CardBuilder eve = inserted(0, "eve", 9, true);
    // Serial and type would both match, so only the header codes keep this backup from being used.
    // As it is not used, it must not be cleared either.
    store(2, 1, 77, 1, 0xE1);   // the foreign card's serial
    runTest();
    EXPECT_EQ(text(14, 12), "RESTORED CARD(S) : [0]  NO RESTORABLE DATA");
    EXPECT_EQ(fileData("eve"), std::vector<uint8_t>(eve.image().data(), eve.image().data() + 1920));
    EXPECT_EQ(fileData("alice"), std::vector<uint8_t>(alice.image().data(), alice.image().data() + 1920));
    EXPECT_EQ(backup_->getBackup_card_data_type(2), 1);
}

TEST_F(CardTest, SearchResultsOutOfRangeCountNoCard) {
    make(cardManager::MODE_READ);
    IccdSearchResult& r = cardManager::m_r_result_[0];
    // The result is static and may hold what an earlier test left, so it is zeroed here and again
    // at the end.
    std::memset(&r, 0, sizeof r);
    r.count = 1;
    r.first.bytes = 1920;
    r.first.header.code[0] = device::card::kGameCode0;
    r.first.header.code[1] = device::card::kGameCode1;
    EXPECT_TRUE(manager_->isGameCard(0, 0));
    // 1920 bytes is the largest size accepted; one more and the entry is no game card, even with
    // the right codes.
    r.first.bytes = 1921;
    EXPECT_FALSE(manager_->isGameCard(0, 0));
    r.first.bytes = 1920;
    // A result has room for two cards, so 3 and 255 must not be used to walk its entries. The
    // first entry stays a valid game card throughout, so a count of 0 cards can only come from
    // refusing the count field.
    for (uint8_t count : {uint8_t{0}, uint8_t{3}, uint8_t{255}}) {
        r.count = count;
        manager_->m_state[0] = 7;
        // exec() is called directly and not through call(), so the readers do not run and cannot
        // replace the result set by hand.
        manager_->exec(0);
        EXPECT_EQ(manager_->m_game_cards[0], 0u) << int(count);
        EXPECT_EQ(manager_->m_state[0], 14);
    }
    std::memset(&r, 0, sizeof r);
}

TEST_F(CardTest, RepairSlotChoice) {
    struct Slot {
        int32_t slot;
        uint8_t type;
        uint32_t serial;
        uint32_t value;
    };
    struct Case {
        const char* what;
        uint32_t cardSerial;
        std::vector<Slot> slots;
        long expected;
    };
    // The smallest value wins and an equal one in a later slot replaces it: 4 in slot 2 gives way
    // to 4 in slot 17. The upper limit is 65535, so a slot holding 65536 is passed over even when
    // it is the only match. Type 0 and serial 0 match nothing.
    const Case cases[] = {
        {"none", 0x1234, {}, -1},
        {"other serial", 0x1234, {{3, 1, 0x1235, 1}}, -1},
        {"one", 0x1234, {{3, 1, 0x1234, 100}}, 3},
        {"smallest value", 0x1234, {{2, 1, 0x1234, 9}, {5, 1, 0x1234, 4}, {8, 1, 0x1234, 6}}, 5},
        {"later slot wins a tie", 0x1234, {{2, 1, 0x1234, 4}, {17, 2, 0x1234, 4}}, 17},
        {"65535 may win", 0x1234, {{6, 1, 0x1234, 65535}}, 6},
        {"65536 never", 0x1234, {{6, 1, 0x1234, 65536}}, -1},
        {"65536 loses to any", 0x1234, {{6, 1, 0x1234, 65536}, {7, 1, 0x1234, 65535}}, 7},
        {"type 0", 0x1234, {{4, 0, 0x1234, 1}}, -1},
        {"serial 0", 0, {{4, 1, 0, 1}}, -1},
    };
    make(cardManager::MODE_RESTORE);
    for (const Case& c : cases) {
        // All 20 slots are emptied first, otherwise a slot from the case before could win this
        // one.
        for (int32_t s = 0; s < 20; ++s) store(s, 0, 0, 0, 0);
        for (const Slot& s : c.slots) store(s.slot, s.type, s.serial, s.value, 0);
        // The choice is asked for side 1 and card index 1, which is the second entry of that
        // side's result.
        cardManager::m_r_result_[1].second.header.serial = c.cardSerial;
        EXPECT_EQ(manager_->get_repair_data_id(1, 1), c.expected) << c.what;
    }
    std::memset(&cardManager::m_r_result_[1], 0, sizeof(IccdSearchResult));
    // Clearing a slot clears every slot of its card.
    store(1, 1, 0x99, 1, 0);
    store(6, 3, 0x99, 2, 0);
    store(7, 1, 0x98, 2, 0);
    // Slots 1 and 6 share serial 0x99 and are cleared together, though their types differ. Slot 7
    // belongs to 0x98 and keeps its type.
    manager_->set_repair_data_clear(1);
    EXPECT_EQ(backup_->getBackup_card_data_type(1), 0);
    EXPECT_EQ(backup_->getBackup_card_data_type(6), 0);
    EXPECT_EQ(backup_->getBackup_card_data_type(7), 1);
}

// Numbers below 0 become 0 and numbers above 1 become 1, so the result can index the two sides.
// The function is static and needs neither a manager nor the fixture.
TEST(CardManagerSlots, SlotIdsAreClamped) {
    for (auto [n, id] : {std::pair<long, long>{-5, 0}, {0, 0}, {1, 1}, {2, 1}, {99, 1}})
        EXPECT_EQ(cardManager::get_slot_ID(n), id) << n;
}

// The lock outputs on the emulated JVS boards.
class LockOutputs : public ::testing::Test {
protected:
    // mkdtemp writes the unique name into pattern itself, so dir_ is copied only afterwards. The
    // state directory must exist before open() puts a file into it, and both readers are silent
    // because only the lock outputs matter here.
    void SetUp() override {
        std::string pattern = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/cardlock-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        state_ = dir_ + "/state";
        std::filesystem::create_directory(state_);
        jvsPorts_.save();
        readers_ = std::make_unique<emu::CardReaders>(dir_);
        readers_->setSilent(0, true);
        readers_->setSilent(1, true);
        emu::CardReaders::activate(readers_.get());
    }
    // The JVS interface and the cabinet libraries are shut down while shell and cabinet are still
    // active; only then are those deactivated and the cabinet closed. The error code keeps a
    // failed removal from throwing.
    void TearDown() override {
        manager_.reset();
        emu::CardReaders::activate(nullptr);
        device::setSerialSource(nullptr);
        readers_.reset();
        J::terminate();
        M::terminate();
        amCreditExit();
        amLibExit();
        bcLibExit();
        jvsPorts_.restore();
        emu::Shell::activate(nullptr);
        emu::Cabinet::activate(nullptr);
        cabinet_.close();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    void open(int boards) {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the cabinet opens it. Opening also truncates, so a second open() in
        // one test replaces the board count.
        std::ofstream(state_ + "/cabinet.conf") << "jvs.boards = " << boards << "\n";
        ASSERT_TRUE(cabinet_.open(state_.c_str()));
        emu::Cabinet::activate(&cabinet_);
        shell_ = std::make_unique<emu::Shell>(cabinet_);
        emu::Shell::activate(shell_.get());
        J::initialize();
        ASSERT_EQ(M::_nDetectNodes, boards);
        // Made only after the interface has found its boards, because the manager takes its node
        // count from there.
        manager_ = std::make_unique<cardManager>();
        EXPECT_EQ(manager_->m_nodes, boards);
    }
    // A frame: the answers, the lock outputs, the requests.
    void frame() {
        // The reset has to come before the outputs: without it the manager treats this frame's
        // output as already sent. The requests go last so that they carry what was just set.
        J::executeAck();
        manager_->reset_count_jvs_output();
        manager_->exec_jvs_output();
        J::executeReq();
    }
    // Several rounds of answers and requests, so that a queued output reaches the boards and a
    // changed switch reaches the port words before a test looks.
    void settle() {
        for (int i = 0; i < 3; ++i) {
            J::executeAck();
            J::executeReq();
        }
    }
    // The first output byte of the board with that node address, from the
    // cabinet's outputs file.
    std::string outputOf(int address) {
        std::map<std::string, std::string> keys;
        std::ifstream in(state_ + "/outputs");
        for (std::string line; std::getline(in, line);) {
            auto eq = line.find('=');
            if (eq != std::string::npos) keys[line.substr(0, eq)] = line.substr(eq + 1);
        }
        // Boards are found by their address and not by their number in the file. A missing key
        // reads as empty and matches no address, so with one board the second pass finds nothing.
        // The first two characters are the hex digits of the first output byte.
        for (int b = 1; b <= 2; ++b) {
            if (keys["board" + std::to_string(b) + ".address"] == std::to_string(address))
                return keys["board" + std::to_string(b) + ".outputs"].substr(0, 2);
        }
        return "none";
    }
    // Sets the flags that the card test would set while it runs, so the outputs can be tested
    // without cards.
    void lock(uint8_t first, uint8_t second) {
        cardManager::m_isJVSLock_[0] = first;
        cardManager::m_isJVSLock_[1] = second;
    }

    std::string dir_, state_;
    emu::Cabinet cabinet_;
    std::unique_ptr<emu::Shell> shell_;
    std::unique_ptr<emu::CardReaders> readers_;
    std::unique_ptr<cardManager> manager_;

private:
    testsupport::JvsPortsSaved jvsPorts_;
};

TEST_F(LockOutputs, OneBoardCarriesBothLocks) {
    open(1);
    struct Case {
        uint8_t first, second;
        const char* byte;
    };
    // The first side drives 0x40 and the second 0x10, and both together give 0x50. The last case
    // proves that the bits are also taken back.
    for (const Case& c : {Case{1, 0, "40"}, Case{0, 1, "10"}, Case{1, 1, "50"}, Case{0, 0, "00"}}) {
        lock(c.first, c.second);
        frame();
        settle();
        EXPECT_EQ(outputOf(1), c.byte) << int(c.first) << int(c.second);
    }
}

TEST_F(LockOutputs, TwoBoardsLockOneSideEach) {
    open(2);
    struct Case {
        uint8_t first, second;
        const char* node1;
        const char* node2;
    };
    // The sides are crossed over: the first side's lock is on node 2 and the second side's on node
    // 1, both as 0x40.
    for (const Case& c : {Case{1, 0, "00", "40"}, Case{0, 1, "40", "00"}, Case{1, 1, "40", "40"}}) {
        lock(c.first, c.second);
        frame();
        settle();
        EXPECT_EQ(outputOf(1), c.node1) << int(c.first) << int(c.second);
        EXPECT_EQ(outputOf(2), c.node2) << int(c.first) << int(c.second);
    }
}

TEST_F(LockOutputs, TheLockSwitchIsPushFourOfTheSidesPlayer) {
    open(1);
    struct Case {
        const char* line;
        bool first, second;
    };
    for (const Case& c : {Case{"press 1 PUSH4", true, false}, Case{"press 2 PUSH4", true, true},
                          Case{"release 1 PUSH4", false, true}, Case{"release 2 PUSH4", false, false}}) {
        // Commands are appended and keys stay down until released, so each case builds on the one
        // before: after the second press both sides read as closed.
        std::ofstream(state_ + "/control", std::ios::app) << c.line << "\n";
        settle();
        EXPECT_EQ(cardManager::isLockCard(0), c.first) << c.line;
        EXPECT_EQ(cardManager::isLockCard(1), c.second) << c.line;
    }
}

TEST_F(LockOutputs, OneSendBetweenResets) {
    open(1);
    lock(1, 0);
    frame();
    settle();
    ASSERT_EQ(outputOf(1), "40");
    lock(0, 1);
    // If this call did send, the byte would become 10. The old 40 and an output count still at 1
    // show that it was held back.
    manager_->exec_jvs_output();   // no reset in between: nothing goes out
    settle();
    EXPECT_EQ(outputOf(1), "40");
    EXPECT_EQ(manager_->m_output_count, 1);
}

TEST_F(LockOutputs, TheFinishSendsSixZerosAndThenNothingElse) {
    for (int boards : {1, 2}) {
        open(boards);
        lock(1, 1);
        frame();
        settle();
        ASSERT_EQ(outputOf(1), boards == 1 ? "50" : "40") << boards;
        int calls = 0;
        J::executeAck();
        // The first call only sets the request and sends nothing, so the locks are still on after
        // the next exchange.
        EXPECT_FALSE(manager_->isJVSFinish());   // the request
        EXPECT_TRUE(manager_->isRequest());
        J::executeReq();
        settle();
        EXPECT_EQ(outputOf(1), boards == 1 ? "50" : "40");
        // Each further call that returns false has switched the outputs off once more. The limit
        // of 20 ends the loop should the finish not come.
        while (!manager_->isJVSFinish() && calls < 20) {
            ++calls;
            settle();
            EXPECT_EQ(outputOf(1), "00");
            if (boards == 2) {
                EXPECT_EQ(outputOf(2), "00");
            }
            // The frame's lock outputs send nothing once the request is set.
            frame();
            settle();
            // The lock flags are still 1 for both sides, so a frame that sent its outputs would
            // bring back 50 or 40 here.
            EXPECT_EQ(outputOf(1), "00");
        }
        EXPECT_EQ(calls, 6) << boards;
        EXPECT_TRUE(manager_->isJVSFinish());
        // The same shutdown as in TearDown, needed between the passes so that the two-board
        // cabinet is detected from a fresh start. The readers and the saved ports stay, as open()
        // does not set them up.
        manager_.reset();
        J::terminate();
        M::terminate();
        amCreditExit();
        amLibExit();
        bcLibExit();
        emu::Shell::activate(nullptr);
        emu::Cabinet::activate(nullptr);
        cabinet_.close();
    }
}

}  // namespace
