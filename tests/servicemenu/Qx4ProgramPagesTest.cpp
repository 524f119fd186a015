// The game test pages reached the operator's way, in the program stepped on
// an emulated cabinet: the card read test with a card in the emulated
// reader and the card manager's lock output, and the backup data clear with
// the cabinet's credit records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cabinet/amBackup.h"
#include "cabinet/amCredit.h"
#include "cabinet/amSysData.h"
#include "tests/support/ServiceMenuHarness.h"

namespace {

using testsupport::ServiceMenuHarness;

// Frames stepped after each control line, before the next line is sent or the screen is read.
constexpr int kSettle = 6;

// A failed ASSERT here returns only from this helper, not from the test, so callers check the
// screen after their taps.
void tap(ServiceMenuHarness& menu, const std::string& line, int times = 1) {
    for (int i = 0; i < times; ++i) {
        ASSERT_EQ(menu.control(line), nullptr) << line;
        menu.frames(kSettle);
    }
}

// The arrow's row in a column, -1 without one.
int arrowAt(const ServiceMenuHarness& menu, int column) {
    // The arrow may be drawn in one text with its label, so a prefix is enough. With several
    // matches the last one drawn wins.
    int row = -1;
    for (const auto& t : menu.draw().texts)
        if (t.column == column && t.text.rfind("->", 0) == 0) row = t.row;
    return row;
}

// Gives 0xFF when the board has no output bytes; that equals neither the lock value 0x40 nor the
// unlocked 0, so the polling loop takes it for neither.
uint8_t firstOutputByte(ServiceMenuHarness& menu, uint32_t board) {
    std::vector<uint8_t> out = menu.cabinet().jvs().outputs(board);
    return out.empty() ? 0xFF : out[0];
}

TEST(Qx4ProgramPages, ReadTestCountsAGameCardInReader1AndLocksItsSlotMeanwhile) {
    ServiceMenuHarness menu;
    ASSERT_TRUE(menu.start());
    menu.frames(2);
    tap(menu, "tap 1 DOWN", 4);
    ASSERT_EQ(menu.arrowRow(), 8);
    tap(menu, "tap test");
    ASSERT_EQ(menu.text(10, 3), "CARD TEST");
    tap(menu, "tap 1 UP", 3);
    ASSERT_EQ(menu.text(10, 5), "-> READ TEST");
    tap(menu, "tap test");
    ASSERT_EQ(menu.text(10, 2), "READ TEST");

    ASSERT_EQ(menu.control("card 1 new alice"), nullptr);
    // The flags force an order: the lock must be seen before a 0 byte counts as an unlock, because
    // the output may also be 0 before the card is noticed.
    bool locked = false, removed = false;
    int frame = 0;
    for (; frame < ServiceMenuHarness::kFrameLimit * 4; ++frame) {
        ASSERT_TRUE(menu.frame());
        const uint8_t byte = firstOutputByte(menu, 1);
        if (!locked && byte == 0x40) locked = true;
        // The slot is unlocked once the card is read: time to take it out.
        if (locked && !removed && byte == 0) {
            ASSERT_EQ(menu.control("card 1 remove"), nullptr);
            removed = true;
        }
        // The result line counts only after the removal. The frame limit ends the loop if a stage
        // never comes, and the checks below then tell which one.
        if (removed && menu.text(14, 11).rfind("DETECTED", 0) == 0) break;
    }
    EXPECT_TRUE(locked) << "the 1P slot's lock bit while the card was read";
    ASSERT_TRUE(removed);
    EXPECT_EQ(menu.text(14, 11), "DETECTED CARD(S) : [1]  DETECTED 1 CARD.");
    EXPECT_EQ(menu.text(14, 12), "READ CARD(S)     : [1]  READ DATA FROM 1 CARD.");
    EXPECT_EQ(firstOutputByte(menu, 1), 0);
}

TEST(Qx4ProgramPages, BackupDataClearAlsoClearsTheCreditRecordsOnTheCabinet) {
    ServiceMenuHarness menu;
    ASSERT_TRUE(menu.start());
    menu.frames(2);
    ASSERT_GT(amCreditAddCoin(0, 3), 0);
    ASSERT_EQ(amCreditBookAddCoin(0, 3, 3), 0);
    // These frames let the arcade manager carry the new credits into the backup record read next.
    menu.frames(2);
    AM_SYSDATAwH_BACKUP record;
    ASSERT_EQ(amBackupRecordReadDup(amSysDataRecord_Backup, &record), 0);
    ASSERT_EQ(record.m_Bookkeeping.counter[0], 3u) << "the arcade manager keeps the credits on the cabinet";
    // Both values must be nonzero before the clear, or the zero checks at the end would prove
    // nothing.
    ASSERT_NE(record.m_CreditData[0].credit, 0);

    tap(menu, "tap 1 UP");
    tap(menu, "tap test");
    ASSERT_EQ(menu.text(15, 5), "BACKUP DATA CLEAR");
    // The page opens on NO, so one UP moves the arrow to YES on row 7.
    tap(menu, "tap 1 UP");
    ASSERT_EQ(arrowAt(menu, 12), 7);
    tap(menu, "tap test");
    EXPECT_EQ(menu.text(15, 8), "COMPLETED");

    AM_CREDIT_DATA credits[AM_CREDIT_PLAYERS]{};  // only the configured players are copied out
    // The clear has two places to reach: the credit library's own data, loaded here, and the
    // stored backup record, read again below.
    ASSERT_EQ(amCreditLoadData(credits), 0);
    AM_CREDIT_BOOKKEEPING book;
    ASSERT_EQ(amCreditLoadBookkeeping(&book), 0);
    const AM_CREDIT_BOOKKEEPING zero{};
    EXPECT_EQ(std::memcmp(&book, &zero, sizeof book), 0);
    ASSERT_EQ(amBackupRecordReadDup(amSysDataRecord_Backup, &record), 0);
    EXPECT_EQ(std::memcmp(&record.m_Bookkeeping, &zero, sizeof zero), 0);
    for (uint32_t p = 0; p < AM_CREDIT_PLAYERS; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(credits[p].credit, 0);
        EXPECT_EQ(credits[p].coin, 0);
        EXPECT_EQ(record.m_CreditData[p].credit, 0);
        EXPECT_EQ(record.m_CreditData[p].coin, 0);
    }
    tap(menu, "tap test");
    EXPECT_EQ(menu.text(10, 3), "GAME TEST MENU");
}

}  // namespace
