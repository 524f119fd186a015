// The card sequences against the emulated readers: lock, read, write after a
// play, the same-card check, failed writes and the card store, a transfer to
// a blank card, event mode, the lock outputs and the cue refusals.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "emu/cardrw/CardReaders.h"
#include "game/data/CardManager.h"
#include "src/system/InterfaceJvs.h"
#include "src/system/InterfaceJvsManager.h"
#include "tests/game/data/BackupFixture.h"
#include "tests/support/CardBuilder.h"

namespace {

using testsupport::CardBuilder;
using M = cardManager;

// The defaults are set first, so a test only changes the fields it checks. The name is copied
// without a length, so it must fit acName with its closing zero.
CARD_DATA record(const char* name) {
    CARD_DATA d;
    reset_card_data_defaults(&d);
    std::strcpy(d.acName, name);
    d.slChara = 4;
    return d;
}

// The manager is built on raw pointers to the store, the two cards and game_, so these must
// outlive it. The cards lie as files under dir_/cards, which lets a test compare what is on a card
// before and after a sequence.
class CardSequence : public backuptest::BackupFixture {
protected:
    // The order matters: the JVS state is cleared before anything uses it, the card directory
    // exists before the readers are given it, and the readers are active before the manager starts
    // talking to them. Each test then begins with the startup sequence finished for slot 0.
    void SetUp() override {
        BackupFixture::SetUp();
        _sInterfaceJvsManager::clear();
        store_ = start();
        cardsDir_ = dir_ + "/cards";
        ASSERT_EQ(0, mkdir(cardsDir_.c_str(), 0700));
        readers_ = std::make_unique<emu::CardReaders>(cardsDir_);
        emu::CardReaders::activate(readers_.get());
        for (auto& c : cards_) c = std::make_unique<card>();
        card* ptrs[2] = {cards_[0].get(), cards_[1].get()};
        manager_ = std::make_unique<cardManager>(store_.get(), ptrs, &game_);
        // Only side 0 is marked as playing; side 1 keeps its initial state.
        game_.side[0].plays = true;
        // The readers' reset.
        ASSERT_TRUE(until([&] { return manager_->jobs()->iccd_check_system(0) == 1; }, 3000, [&] {
            // The startup has its own step, so it is passed to until() in place of the common card
            // sequence.
            manager_->startup_exec();
            readers_->settle();
        }));
    }
    // Runs backwards through SetUp: the manager goes before the objects it points to, and the
    // readers are deactivated before they are destroyed, so the active pointer never names a dead
    // object. The lock switches live in static port data and would otherwise stay on for the next
    // test.
    void TearDown() override {
        manager_.reset();
        emu::CardReaders::activate(nullptr);
        device::setSerialSource(nullptr);
        readers_.reset();
        setLock(0, false);
        setLock(1, false);
        _sInterfaceJvsManager::clear();
        store_.reset();
        BackupFixture::TearDown();
    }

    // Changes just the lock bit of the port's status and leaves the others alone. The switch keeps
    // its state until the next call, so a test that locks once stays locked through all later
    // frames.
    static void setLock(int side, bool on) {
        auto* port = _sInterfaceJvs::getPortInfo(side ? _sInterfaceJvs::PORT_1 : _sInterfaceJvs::PORT_0);
        if (on) port->ulStatus |= M::kLOCK_SWITCH;
        else port->ulStatus &= ~M::kLOCK_SWITCH;
    }
    // Frames of side 0's sequence (or of the given step) until done() or limit.
    bool until(const std::function<bool()>& done, int limit, std::function<void()> step = nullptr) {
        // The condition is checked before each step, so one that already holds runs no frame at
        // all. A condition that also records something, as in the close warning test, sees the
        // state after every step.
        for (int n = 0; n < limit; ++n) {
            if (done()) return true;
            if (step) step();
            else {
                manager_->exec_common_card_seq(0);
                readers_->settle();
            }
        }
        // One more check after the last step: with a limit of 1 there is one step and two checks,
        // so a state reached on the last frame still counts.
        return done();
    }
    // The step for cues: it runs the manager's automatic pass over the slots, where the default
    // step of until() runs side 0's sequence alone.
    void automatic() {
        manager_->exec_automatic_all_slot();
        readers_->settle();
    }
    // The file is written before the reader is told its name. With a null record the card stays as
    // the builder made it and life is not used. A null result from the reader means the card went
    // in. The returned builder still holds the image as first written.
    CardBuilder insert(const char* name, const CARD_DATA* d, int32_t life, int side = 0) {
        CardBuilder b(name);
        if (d) b.game(*d, life);
        EXPECT_TRUE(b.write(cardsDir_));
        EXPECT_EQ(nullptr, readers_->insert(static_cast<uint32_t>(side), name));
        return b;
    }
    // Locks and reads side 0's card(s) up to READ_DONE.
    void readToDone() {
        setLock(0, true);
        // A failed assertion here leaves only this helper, not the test that called it; the mode
        // printed with it tells where the sequence stopped.
        ASSERT_TRUE(until([&] { return manager_->get_mode(0) == M::kCRWSM_READ_DONE; }, 4000))
            << manager_->get_mode(0);
    }
    // Reads the file anew on each call, so a test that needs the old contents must keep a copy
    // before the sequence runs.
    emu::CardImage file(const char* name) {
        emu::CardImage image;
        EXPECT_TRUE(CardBuilder::read(cardsDir_, name, &image));
        return image;
    }
    // Decodes a card file as the game reads it.
    std::unique_ptr<card> decoded(const char* name) {
        emu::CardImage image = file(name);
        auto c = std::make_unique<card>();
        std::memcpy(c->image[0], image.data(), card::kIMAGE_SIZE);
        CSerialDataConvert cipher;
        cipher.set_parameter(1, 6, 50);
        // The serial has to be set before decoding, because the cipher works with the serial of
        // the card the image came from.
        cipher.set_card_serial(image.serial());
        // Decodes in place, with the same buffer as source and target. The tags are read from the
        // decoded bytes afterwards and fill the slot 0 fields that the tests look at.
        cipher.decode(c->image[0], c->image[0], card::kCIPHER_SIZE, card::kIMAGE_SIZE);
        c->decode_card_data_tag(0);
        return c;
    }
    // Runs a cue until it finishes.
    bool runCue(uint32_t cue, int limit = 20000) {
        // A cue number of 0 back from the manager means the cue was refused, so no frame is run
        // and the caller sees false, the same as when the limit runs out.
        if (manager_->set_card_cue(cue) == 0) return false;
        return until([&] { return manager_->isFinishedCue(cue); }, limit, [&] { automatic(); });
    }
    // The player's record after a play.
    void play(const char* newName) {
        card& c = *cards_[0];
        // The play starts from the record read from the current card, so after the name is
        // replaced the two records differ in the name alone. The slot's own record keeps the old
        // name.
        c.data = c.slotData[c.get_current_card_no()];
        std::strcpy(c.data.acName, newName);
        game_.side[0].characterDecided = true;
        game_.side[0].playsWithCard = true;
    }

    // Declared before manager_, and so destroyed after it, since the manager holds its address.
    PendingCardGame game_;
    std::unique_ptr<backup> store_;
    std::string cardsDir_;
    std::unique_ptr<emu::CardReaders> readers_;
    std::unique_ptr<card> cards_[2];
    std::unique_ptr<cardManager> manager_;
};

TEST_F(CardSequence, LockNeedsEightFramesNotInARow) {
    CARD_DATA d = record("LOCK");
    insert("lock", &d, 30);
    setLock(0, true);
    // This first frame only enters the lock wait and raises the lock flag; it is not part of the
    // count below.
    manager_->exec_common_card_seq(0);
    ASSERT_EQ(M::kCRWSM_LOCK_WAIT, manager_->get_mode(0));
    EXPECT_EQ(1, M::m_isJVSLock_[0]);
    int counted = 0;
    for (int n = 0; n < 20 && manager_->get_mode(0) == M::kCRWSM_LOCK_WAIT; ++n) {
        // The switch goes on, on, off. The eighth frame with it on is n = 10, after three frames
        // off, and no more than two come in a row, so a count that started again at each off frame
        // would never reach 8.
        const bool on = n % 3 != 2;
        setLock(0, on);
        manager_->exec_common_card_seq(0);
        counted += on;
    }
    EXPECT_EQ(M::kCRWSM_READ_INIT, manager_->get_mode(0));
    EXPECT_EQ(8, counted);
}

TEST_F(CardSequence, ReadsAGameCardToReadDone) {
    CARD_DATA d = record("READER");
    insert("read", &d, 30);
    readToDone();
    EXPECT_EQ(3, manager_->get_result_status(0));
    EXPECT_EQ(1, cards_[0]->cardsInUse);
    EXPECT_STREQ("READER", cards_[0]->slotData[0].acName);
    EXPECT_EQ(30, cards_[0]->life[0]);
    // The kept copy is the raw image as it lies on the card, still encoded, so it compares
    // directly with the file.
    EXPECT_EQ(0, std::memcmp(M::m_previous_data_[0][0], file("read").data(), card::kIMAGE_SIZE));
}

TEST_F(CardSequence, WriteAfterAPlay) {
    CARD_DATA d = record("BEFORE");
    insert("play", &d, 30);
    // Taken before the write, because the write itself lowers the card's value.
    const uint16_t valueBefore = file("play").value();
    readToDone();
    play("AFTER");
    ASSERT_TRUE(runCue(M::kCUE_WRITE[0]));
    EXPECT_EQ(M::kCRWSM_WRITE_DONE, manager_->get_mode(0));
    auto back = decoded("play");
    EXPECT_STREQ("AFTER", back->slotData[0].acName);
    // One play costs one life: the card went in with 30 and comes back with 29.
    EXPECT_EQ(29, back->life[0]);
    EXPECT_EQ(1, back->penalty[0]);
    EXPECT_LT(file("play").value(), valueBefore);
}

TEST_F(CardSequence, CardPulledBeforeTheWrite) {
    CARD_DATA d = record("PULL");
    insert("pull", &d, 30);
    readToDone();
    play("NEVER");
    // A copy from before the cue. The file stays in the directory when the card leaves the reader,
    // so it can be compared afterwards.
    const emu::CardImage before = file("pull");
    ASSERT_EQ(nullptr, readers_->remove(0));
    // The counter is compared with its value just before the cue, so only this write's entry is
    // measured. The cue must still finish and release the lock without a card.
    const uint32_t pulled = store_->getPulling_card_out();
    ASSERT_TRUE(runCue(M::kCUE_WRITE[0]));
    EXPECT_EQ(pulled + 1, store_->getPulling_card_out());
    EXPECT_EQ(0, std::memcmp(before.data(), file("pull").data(), card::kIMAGE_SIZE));
    EXPECT_EQ(0, M::m_isJVSLock_[0]);
}

TEST_F(CardSequence, FailedWritesGoToTheCardStore) {
    // A new card: every chunk of its first write differs, so each is verified.
    CardBuilder blank("store");
    ASSERT_TRUE(blank.write(cardsDir_));
    ASSERT_EQ(nullptr, readers_->insert(0, "store"));
    readToDone();
    ASSERT_EQ(1, manager_->get_result_status(0));
    play("LOST");
    game_.side[0].plays = true;
    game_.side[0].playEnded = true;
    // The count is far above the frame limit of the cue, so the failures should not run out while
    // the write is being retried.
    readers_->failWrites(0, 100000000);
    // Read before the cue runs: this is the entry the failed write will fill, and the checks below
    // look it up by this number.
    const int32_t slot = store_->getBackup_card_currentID(0);
    // The continue cue: write mode 2 keeps the image being written.
    ASSERT_TRUE(runCue(2, 200000));
    // Either ending is accepted; what counts is the stored entry, the message and the untouched
    // card.
    EXPECT_TRUE(manager_->isWriteFailed(0) || manager_->get_mode(0) == M::kCRWSM_WRITE_DONE);
    EXPECT_EQ(2, store_->getBackup_card_data_type(slot));
    EXPECT_EQ(file("store").serial(), store_->getBackup_card_serial_id(slot));
    EXPECT_EQ(file("store").value(), store_->getBackup_card_value_data(slot));
    uint8_t kept[2048];
    store_->getBackup_card_data(slot, kept);
    // The buffer is larger than the part compared: only the first 960 bytes are checked against
    // the image of the write request.
    EXPECT_EQ(0, std::memcmp(kept, M::m_w_req_[0].first.data, 960));
    bool asked27 = false;
    // The whole log is searched, since other messages may stand before or after number 27.
    for (const auto& m : game_.writeError.log) asked27 |= m.second == 27;
    EXPECT_TRUE(asked27);
    EXPECT_EQ(0, M::m_isJVSLock_[0]);
    EXPECT_EQ(0, std::memcmp(blank.image().data(), file("store").data(), card::kIMAGE_SIZE));
}

TEST_F(CardSequence, TransferToABlankCard) {
    CARD_DATA d = record("MOVER");
    d.slRanking_point = 777;
    insert("old", &d, 3);
    CardBuilder blank("new");
    ASSERT_TRUE(blank.write(cardsDir_));
    // Both cards go into reader 0, the old one first, which gives result status 9 and two cards in
    // use.
    ASSERT_EQ(nullptr, readers_->insert(0, "new"));
    readToDone();
    ASSERT_EQ(9, manager_->get_result_status(0));
    ASSERT_EQ(2, cards_[0]->cardsInUse);
    play("MOVER");
    // Twice the usual frame limit, as this cue has two cards to write: the new one takes the
    // record and the old one is marked with a life of -16.
    ASSERT_TRUE(runCue(M::kCUE_WRITE_KEEP[0], 40000));
    auto moved = decoded("new");
    EXPECT_STREQ("MOVER", moved->slotData[0].acName);
    EXPECT_EQ(777, moved->slotData[0].slRanking_point);
    EXPECT_EQ(199, moved->life[0]);
    EXPECT_EQ(-16, decoded("old")->life[0]);
}

TEST_F(CardSequence, EventModeWritesNothing) {
    store_->setEvent(true);
    CardBuilder blank("blank");
    ASSERT_TRUE(blank.write(cardsDir_));
    ASSERT_EQ(nullptr, readers_->insert(0, "blank"));
    game_.message.active = true;
    setLock(0, true);
    ASSERT_TRUE(until([&] { return manager_->get_mode(0) == M::kCRWSM_READ_UNLOCK_MESSAGE_WAIT; }, 4000));
    EXPECT_EQ(6, manager_->get_result_status(0));
    EXPECT_EQ(24, game_.message.log.front().second);
    // The sequence returns to standby with the lock switch still on, so the next card is picked up
    // without locking again.
    ASSERT_TRUE(until([&] { return manager_->get_mode(0) == M::kCRWSM_STANDBY; }, 400));
    EXPECT_EQ(0, std::memcmp(blank.image().data(), file("blank").data(), card::kIMAGE_SIZE));

    CARD_DATA d = record("EVENT");
    insert("second", &d, 30);
    // Cleared so that front() is the second card's message and not the 24 of the blank card.
    game_.message.log.clear();
    ASSERT_TRUE(until([&] { return manager_->get_mode(0) == M::kCRWSM_READ_UNLOCK_MESSAGE_WAIT; }, 4000));
    EXPECT_EQ(12, manager_->get_result_status(0));
    EXPECT_EQ(25, game_.message.log.front().second);
    // No write in event mode even when asked.
    manager_->init_write_card_seq(0);
    ASSERT_TRUE(until([&] { return manager_->get_mode(0) == M::kCRWSM_WRITE_DONE; }, 400));
    EXPECT_EQ(0, std::memcmp(blank.image().data(), file("blank").data(), card::kIMAGE_SIZE));
}

// With one node both locks share one output byte, 0x50, which is 0x40 and 0x10 together. With two
// nodes each has 0x40 in its own byte.
TEST_F(CardSequence, LockOutputsByNodeCount) {
    struct Case {
        int32_t nodes;
        uint8_t node1, node2;
    };
    for (const Case& k : {Case{1, 0x50, 0}, Case{2, 0x40, 0x40}}) {
        _sInterfaceJvsManager::clear();
        _sInterfaceJvsManager::_nDetectNodes = k.nodes;
        _sInterfaceJvsManager::nodeList[0].slAddress = 1;
        _sInterfaceJvsManager::nodeList[1].slAddress = 2;
        card* ptrs[2] = {cards_[0].get(), cards_[1].get()};
        // The old manager is destroyed before the new one is built; assigning directly would build
        // the new one while the old still exists.
        manager_.reset();
        manager_ = std::make_unique<cardManager>(store_.get(), ptrs, &game_);
        M::m_isJVSLock_[0] = M::m_isJVSLock_[1] = 1;
        manager_->reset_count_jvs_output();
        manager_->exec_jvs_output();
        EXPECT_EQ(k.node1, _sInterfaceJvsManager::getExchange(_sInterfaceJvsManager::NODE_0)->ucOutput[1]);
        EXPECT_EQ(k.node2, _sInterfaceJvsManager::getExchange(_sInterfaceJvsManager::NODE_1)->ucOutput[1]);
        // These flags are static, so they would stay set for the next case and for later tests.
        M::m_isJVSLock_[0] = M::m_isJVSLock_[1] = 0;
    }
    // Asking is what moves the count on: seven calls answer false and the eighth true, after which
    // a request may be made. The bound of 20 keeps a count that never ends from hanging the test.
    int calls = 0;
    while (!manager_->isJVSFinish() && calls < 20) ++calls;
    EXPECT_EQ(7, calls);
    EXPECT_TRUE(manager_->isRequest());
}

// No frame runs between the calls, so each accepted cue is still pending when the next is asked
// for. A second cue for side 0 is refused, while one for side 1 is taken.
TEST_F(CardSequence, UnitCueRefusedWhileOneRuns) {
    EXPECT_NE(0u, manager_->set_card_cue(M::kCUE_WRITE[0]));
    EXPECT_EQ(0u, manager_->set_card_cue(M::kCUE_WRITE_KEEP[0]));
    EXPECT_NE(0u, manager_->set_card_cue(M::kCUE_EJECT[1]));
    // Cue 1 is taken although both sides have a cue pending; cue 8, asked for right after it, is
    // refused.
    EXPECT_NE(0u, manager_->set_card_cue(1));
    EXPECT_EQ(0u, manager_->set_card_cue(8));
    EXPECT_FALSE(manager_->isFinishedCue_unit_slot());
    manager_->reset_card_cue();
    EXPECT_TRUE(manager_->isFinishedCue_unit_slot());
}

TEST_F(CardSequence, CloseWarningWaitsEndWithoutAWindow) {
    // Closing at 19:00: warned from 18:30, closed from 18:45.
    store_->setClose_setting_everyday(1);
    store_->setClose_setting_time(0, 0);
    setWall(2024, 1, 2, 18, 35, 0);
    ASSERT_TRUE(store_->isClose_setting_time_warning());
    ASSERT_FALSE(store_->isClose_setting_time());
    CARD_DATA d = record("LATE");
    insert("late", &d, 30);
    setLock(0, true);
    bool sawWarning = false;
    ASSERT_TRUE(until(
        [&] {
            // Noted at every check, because without a message window the wait passes on its own
            // and would be gone by the time READ_DONE is reached.
            sawWarning |= manager_->get_mode(0) == M::kCRWSM_CLOSE_WARNNING_MESSAGE_WAIT;
            return manager_->get_mode(0) == M::kCRWSM_READ_DONE;
        },
        4000));
    EXPECT_TRUE(sawWarning);

    // With the window, the decide button ends the wait.
    manager_->set_eject(0);
    ASSERT_TRUE(until([&] { return manager_->get_mode(0) == M::kCRWSM_STANDBY2; }, 400));
    // Leads from STANDBY2 back to STANDBY. The switch is still on and the card still in, so the
    // sequence starts over, this time with the window active.
    manager_->set_character_select_init();
    ASSERT_EQ(M::kCRWSM_STANDBY, manager_->get_mode(0));
    game_.message.active = true;
    ASSERT_TRUE(until([&] { return manager_->get_mode(0) == M::kCRWSM_CLOSE_WARNNING_MESSAGE_WAIT; }, 100));
    // Fifty frames without a button show that the wait does not time out in that span when the
    // window is there.
    for (int n = 0; n < 50; ++n) manager_->exec_common_card_seq(0);
    EXPECT_EQ(M::kCRWSM_CLOSE_WARNNING_MESSAGE_WAIT, manager_->get_mode(0));
    // The trigger is held for exactly one frame and then cleared, so a single press is what moves
    // the wait on.
    game_.side[0].padTrigger = 0x400;
    manager_->exec_common_card_seq(0);
    game_.side[0].padTrigger = 0;
    EXPECT_EQ(M::kCRWSM_CLOSE_WARNNING_MESSAGE_WAIT2, manager_->get_mode(0));
    EXPECT_EQ(23, game_.message.log.back().second);
}

}  // namespace
