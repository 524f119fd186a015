// The card sequences on the game's root: its own card manager, card records
// and backup store on a fresh emulated cabinet, with an emulated reader.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "emu/cardrw/CardReaders.h"
#include "game/core/Tennis.h"
#include "game/data/Backup.h"
#include "game/data/Card.h"
#include "game/data/CardCipher.h"
#include "game/data/CardManager.h"
#include "game/data/PendingCardGame.h"
#include "src/system/InterfaceJvs.h"
#include "device/serial/SerialLines.h"
#include "tests/support/CardBuilder.h"
#include "tests/support/HeadlessTennis.h"

namespace {

using testsupport::CardBuilder;
using M = cardManager;

class CardOnRoot : public ::testing::Test {
protected:
    void SetUp() override {
        // The readers are there before the root opens its serial lines.
        cardsDir_ = game_.stateDir() + "/cards";
        ASSERT_EQ(0, mkdir(cardsDir_.c_str(), 0700));
        readers_ = std::make_unique<emu::CardReaders>(cardsDir_);
        emu::CardReaders::activate(readers_.get());
        ASSERT_TRUE(game_.start());
        ASSERT_NE(nullptr, g_pTennis->pCardManager_);
        manager_ = g_pTennis->pCardManager_;
        g_pTennis->pCardGame_->side[0].plays = true;
        // The readers' reset.
        ASSERT_TRUE(until([&] { return manager_->jobs()->iccd_check_system(0) == 1; }, 3000, [&] {
            manager_->startup_exec();
            readers_->settle();
        }));
    }
    void TearDown() override {
        setLock(false);
        game_.stop();
        emu::CardReaders::activate(nullptr);
        device::setSerialSource(nullptr);
        readers_.reset();
    }

    static void setLock(bool on) {
        auto* port = _sInterfaceJvs::getPortInfo(_sInterfaceJvs::PORT_0);
        if (on) port->ulStatus |= M::kLOCK_SWITCH;
        else port->ulStatus &= ~M::kLOCK_SWITCH;
    }
    bool until(const std::function<bool()>& done, int limit, std::function<void()> step = nullptr) {
        for (int n = 0; n < limit; ++n) {
            if (done()) return true;
            if (step) step();
            else {
                manager_->exec_common_card_seq(0);
                readers_->settle();
            }
        }
        return done();
    }
    void insert(const char* name, const char* player, int32_t life) {
        CARD_DATA d;
        reset_card_data_defaults(&d);
        std::strcpy(d.acName, player);
        d.slChara = 4;
        CardBuilder b(name);
        b.game(d, life);
        ASSERT_TRUE(b.write(cardsDir_));
        ASSERT_EQ(nullptr, readers_->insert(0, name));
    }
    emu::CardImage file(const char* name) {
        emu::CardImage image;
        EXPECT_TRUE(CardBuilder::read(cardsDir_, name, &image));
        return image;
    }
    void readToDone() {
        setLock(true);
        ASSERT_TRUE(until([&] { return manager_->get_mode(0) == M::kCRWSM_READ_DONE; }, 4000))
            << manager_->get_mode(0);
    }

    // The player's record after a play.
    static void play(const char* newName) {
        card& c = *g_pTennis->pCard_[0];
        c.data = c.slotData[c.get_current_card_no()];
        std::strcpy(c.data.acName, newName);
        g_pTennis->pCardGame_->side[0].characterDecided = true;
        g_pTennis->pCardGame_->side[0].playsWithCard = true;
    }
    // The side's write cue, run as the root runs the automatic cues.
    bool writeCue() {
        if (manager_->set_card_cue(M::kCUE_WRITE[0]) == 0) return false;
        return until([&] { return manager_->isFinishedCue(M::kCUE_WRITE[0]); }, 20000, [&] {
            manager_->exec_automatic_all_slot();
            readers_->settle();
        });
    }

    testsupport::HeadlessTennis game_;
    cardManager* manager_ = nullptr;
    std::string cardsDir_;
    std::unique_ptr<emu::CardReaders> readers_;
};

TEST_F(CardOnRoot, LockNeedsEightFramesNotInARow) {
    insert("lock", "LOCK", 30);
    setLock(true);
    manager_->exec_common_card_seq(0);
    ASSERT_EQ(M::kCRWSM_LOCK_WAIT, manager_->get_mode(0));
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

TEST_F(CardOnRoot, ReadsAGameCardIntoTheRootsRecord) {
    insert("read", "READER", 30);
    readToDone();
    EXPECT_EQ(3, manager_->get_result_status(0));
    EXPECT_STREQ("READER", g_pTennis->pCard_[0]->slotData[0].acName);
    EXPECT_EQ(30, g_pTennis->pCard_[0]->life[0]);
}

TEST_F(CardOnRoot, WriteAfterAPlayChangesTheCardFile) {
    insert("play", "BEFORE", 30);
    const emu::CardImage before = file("play");
    readToDone();
    play("AFTER");
    ASSERT_TRUE(writeCue());
    EXPECT_EQ(M::kCRWSM_WRITE_DONE, manager_->get_mode(0));
    const emu::CardImage after = file("play");
    EXPECT_NE(0, std::memcmp(before.data(), after.data(), card::kIMAGE_SIZE));
    EXPECT_LT(after.value(), before.value());

    card back;
    std::memcpy(back.image[0], after.data(), card::kIMAGE_SIZE);
    CSerialDataConvert cipher;
    cipher.set_parameter(1, 6, 50);
    cipher.set_card_serial(after.serial());
    cipher.decode(back.image[0], back.image[0], card::kCIPHER_SIZE, card::kIMAGE_SIZE);
    back.decode_card_data_tag(0);
    EXPECT_STREQ("AFTER", back.slotData[0].acName);
    EXPECT_EQ(29, back.life[0]);
}

TEST_F(CardOnRoot, CardPulledBeforeTheWriteIsCountedAndNotWritten) {
    insert("pull", "PULL", 30);
    readToDone();
    play("NEVER");
    const emu::CardImage before = file("pull");
    ASSERT_EQ(nullptr, readers_->remove(0));
    const uint32_t pulled = g_pTennis->pBackup_->getPulling_card_out();
    ASSERT_TRUE(writeCue());
    EXPECT_EQ(pulled + 1, g_pTennis->pBackup_->getPulling_card_out());
    EXPECT_EQ(0, std::memcmp(before.data(), file("pull").data(), card::kIMAGE_SIZE));
    EXPECT_EQ(0, M::m_isJVSLock_[0]);
}

}  // namespace
