// The coin, credit and game cost menus and the credit bookkeeping page on an
// emulated cabinet: driven through the menu stack, drawn by the recording
// back end, their records compared in the emulated EEPROM and SRAM.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cabinet/amBackup.h"
#include "cabinet/amChunkData.h"
#include "cabinet/amCredit.h"
#include "cabinet/amEeprom.h"
#include "cabinet/amSysData.h"
#include "servicemenu/pages/TclCoinAssignments.h"
#include "servicemenu/pages/TclData.h"
#include "servicemenu/tcl/TclTest.h"
#include "tests/cabinet/EmuFixture.h"
#include "tests/support/BootImageBuilder.h"
#include "tests/support/Capture.h"
#include "tests/support/TclRecorder.h"

namespace {

// Runs the coin, credit and cost pages as an operator would and checks the screen, the printed
// traces and the stored records together. The fixture keeps the records as plain members and
// builds TCL_DATA around pointers to them, so a test can preset a field before it pushes a page
// and read the outcome in the same place afterwards. Keys go in through ticks of the menu stack,
// and the screen is read back by drawing into a recorder. In most tests an edit stays in the page
// until an exit saves it, so the bytes in the EEPROM are compared before and after leaving.
constexpr unsigned long kWhite = 0xffffffff;
constexpr unsigned long kGrey = 0x808080ff;
constexpr uint32_t kCreditAt = 0x100;   // the credit record's primary copy in the EEPROM

class CoinMenus : public cabinettest::EepromBackupFixture {
protected:
    // The records get their defaults before amCreditInit() is handed the credit configuration, and
    // TCL_DATA comes last because it wraps the finished records.
    void SetUp() override {
        EepromBackupFixture::SetUp();
        amSysData_InitCredit(&credit_);
        amSysData_InitBackup(&backup_);
        ASSERT_EQ(amCreditInit(&credit_.m_Config, nullptr, nullptr), 0);
        data_ = std::make_unique<TCL_DATA>(&st_, &type_, &eth0_, nullptr, &eth1_, &credit_, &backup_);
    }
    // Undone in the reverse order of SetUp: the bundle lets go of the records first, and the
    // emulated cabinet goes last.
    void TearDown() override {
        data_.reset();
        amCreditExit();
        EepromBackupFixture::TearDown();
    }

    void push(TCL_MENU* menu) {
        // A failing ASSERT here ends push() alone, not the test that called it.
        ASSERT_EQ(test_.AddMenu(menu), 0);
        test_.OnTick(0);
    }
    // The tick without a key releases it, so the next call counts as a new press and not as a held
    // key. The result is that of the second tick; what the tick with the key returned is dropped.
    int press(unsigned long key) {
        test_.OnTick(key);
        return test_.OnTick(0);
    }
    // Up until the arrow stands on a line starting with caption.
    void cursorTo(const std::string& caption) {
        // Going up wraps from the top line to the bottom, so a line below the cursor is found too.
        // The match is on the start of the text, which lets a caller leave out the value that
        // follows the caption. One press per possible item bounds the search.
        for (int i = 0; i < TCL_MENU::kITEM_MAX; ++i) {
            for (const std::string& line : lines())
                if (line.rfind("->" + caption, 0) == 0) return;
            press(kTCL_KEY_UP);
        }
        FAIL() << "no line " << caption;
    }
    // Draws the stack afresh into an emptied recorder. The strings returned are copies, but
    // pointers into draw_.texts from an earlier drawing are no longer valid after this call.
    std::vector<std::string> lines() {
        draw_.clear();
        test_.OnRender(TCL_LOCATOR(10, 3));
        std::vector<std::string> out;
        for (const auto& t : draw_.texts) out.push_back(t.text);
        return out;
    }
    // The text drawn right after the one that holds caption (its value line).
    const testsupport::DrawnText* after(const std::string& caption) {
        lines();
        // The last text is left out of the search because nothing follows it. The pointer returned
        // leads into the recorder and holds until the next drawing.
        for (size_t i = 0; i + 1 < draw_.texts.size(); ++i)
            if (draw_.texts[i].text.find(caption) != std::string::npos) return &draw_.texts[i + 1];
        return nullptr;
    }
    std::string valueOf(const std::string& caption) {
        const testsupport::DrawnText* t = after(caption);
        return t ? t->text : "<none>";
    }
    unsigned long colourOf(const std::string& caption) {
        lines();
        for (const auto& t : draw_.texts)
            if (t.text.find(caption) != std::string::npos) return t.colour;
        // 0 equals neither kWhite nor kGrey, so a missing caption fails a colour check.
        return 0;
    }
    std::vector<uint8_t> storedCredit() { return stored(kCreditAt, sizeof(AM_SYSDATAwH_CREDIT)); }
    // Leaves the top menu through its EXIT; the traces printed meanwhile.
    std::string leave() {
        // The capture starts before the cursor moves, so a trace printed on the way to EXIT would
        // show as well.
        testsupport::StdoutCapture out;
        cursorTo("EXIT");
        press(kTCL_KEY_DECIDE);
        test_.OnTick(0);
        return out.stop();
    }

    AM_SYSDATAwH_STATIC st_{};
    AM_SYSDATAwH_NETWORK_TYPE type_{};
    AM_SYSDATAwH_NETWORK eth0_{}, eth1_{};
    AM_SYSDATAwH_CREDIT credit_{};
    AM_SYSDATAwH_BACKUP backup_{};
    std::unique_ptr<TCL_DATA> data_;
    testsupport::RecordingDraw draw_;
    TCL_TEST test_;
};

TEST_F(CoinMenus, ChuteOneCyclesThroughTheStandardRatesAndSavesOnExit) {
    credit_.m_Config.coinRate[0] = 0;   // a stored 0 counts as 1
    TCL_COIN_ASSIGNMENTS_MENU menu;
    testsupport::StdoutCapture enter;
    push(&menu);
    EXPECT_EQ(enter.stop(), "TCL_COIN_ASSIGNMENTS_MENU::OnEnter\n");
    EXPECT_EQ(lines().back(), "SELECT WITH SERVICE AND PRESS TEST");
    cursorTo("COIN CHUTE #1");
    std::vector<uint8_t> before = storedCredit();
    // Ten presses make a full round from 1 for 1: four steps raise the coins to 5, four raise the
    // credits from 2 to 5, then comes free play (the null entry) and the start again.
    const char* cycle[] = {"2 COIN(S) COUNT AS 1", "3 COIN(S) COUNT AS 1", "4 COIN(S) COUNT AS 1",
                           "5 COIN(S) COUNT AS 1", "1 COIN(S) COUNT AS 2", "1 COIN(S) COUNT AS 3",
                           "1 COIN(S) COUNT AS 4", "1 COIN(S) COUNT AS 5", nullptr,
                           "1 COIN(S) COUNT AS 1"};
    EXPECT_EQ(valueOf("COIN CHUTE #1"), "    1 COIN(S) COUNT AS 1 CREDIT(S)");
    for (const char* expected : cycle) {
        press(kTCL_KEY_DECIDE);
        EXPECT_EQ(valueOf("COIN CHUTE #1"), expected ? "    " + std::string(expected) + " CREDIT(S)" : "    FREE PLAY");
    }
    EXPECT_EQ(storedCredit(), before) << "nothing written before the exit";
    // The round ends on the rate first shown, yet the exit saves: a press marks the page as
    // changed, whatever value it ends on.
    EXPECT_EQ(leave(), "TCL_COIN_ASSIGNMENTS_MENU::OnExit save setting\n");
    AM_SYSDATAwH_CREDIT back{};
    ASSERT_EQ(amBackupRecordReadDup(amSysDataRecord_Credit, &back), 0);
    EXPECT_EQ(std::memcmp(&back, &credit_, sizeof(back)), 0);
    EXPECT_EQ(back.m_Config.coinRate[0], 1);
    EXPECT_EQ(back.m_Config.preset, 1);
    EXPECT_EQ(back.m_Config.freePlay, 0);
    // The same exit also writes the bookkeeping record, which lies in the other store.
    AM_SYSDATAwH_BACKUP book{};
    ASSERT_EQ(amBackupRecordReadDup(amSysDataRecord_Backup, &book), 0) << "the backup record in the SRAM";
    EXPECT_EQ(std::memcmp(&book, &backup_, sizeof(book)), 0);
}

TEST_F(CoinMenus, ChuteTwoWithThreeCoinsPerCreditChangesNothingYetSaves) {
    credit_.m_Config.coinToCredit = 3;
    TCL_COIN_ASSIGNMENTS_MENU menu;
    push(&menu);
    cursorTo("COIN CHUTE #2");
    AM_SYSDATAwH_CREDIT was = credit_;
    std::vector<uint8_t> before = storedCredit();
    press(kTCL_KEY_DECIDE);
    // With three coins to a credit the press leaves the shown rate as it is, but it still counts
    // as a change.
    EXPECT_EQ(valueOf("COIN CHUTE #2"), "    3 COIN(S) COUNT AS 1 CREDIT(S)");
    EXPECT_EQ(leave(), "TCL_COIN_ASSIGNMENTS_MENU::OnExit save setting\n");
    EXPECT_EQ(std::memcmp(&credit_.m_Config, &was.m_Config, sizeof(was.m_Config)), 0);
    EXPECT_NE(storedCredit(), before) << "saved all the same";

    // At one coin per credit chute #2 steps 1 .. 5 and back to 1.
    credit_.m_Config.coinToCredit = 1;
    // A page that has left can be pushed again; it then takes its values from the record anew,
    // here the coinToCredit just set.
    push(&menu);
    cursorTo("COIN CHUTE #2");
    for (int expected : {2, 3, 4, 5, 1}) {
        press(kTCL_KEY_DECIDE);
        EXPECT_EQ(valueOf("COIN CHUTE #2"), "    1 COIN(S) COUNT AS " + std::to_string(expected) + " CREDIT(S)");
    }
}

TEST_F(CoinMenus, LeavingUnchangedWritesNothing) {
    TCL_COIN_ASSIGNMENTS_MENU menu;
    push(&menu);
    std::vector<uint8_t> before = storedCredit();
    AM_SYSDATAwH_CREDIT was = credit_;
    EXPECT_EQ(leave(), "");
    EXPECT_EQ(storedCredit(), before);
    EXPECT_EQ(std::memcmp(&credit_, &was, sizeof(was)), 0);
}

TEST_F(CoinMenus, IndividualChutesGreyChuteTwoWhichShowsChuteOne) {
    credit_.m_Config.coinRate[0] = 2;
    credit_.m_Config.coinRate[1] = 3;
    TCL_COIN_ASSIGNMENTS_MENU menu;
    push(&menu);
    // Before the type is switched, chute #2 is white and shows its own rate of 3; afterwards it is
    // grey and shows the 2 of chute #1.
    EXPECT_EQ(colourOf("COIN CHUTE #2"), kWhite);
    EXPECT_EQ(valueOf("COIN CHUTE #2"), "    1 COIN(S) COUNT AS 3 CREDIT(S)");
    cursorTo("COIN CHUTE TYPE");
    press(kTCL_KEY_DECIDE);
    EXPECT_EQ(lines()[2], "->COIN CHUTE TYPE        INDIVIDUAL");
    EXPECT_EQ(colourOf("COIN CHUTE #2"), kGrey);
    const testsupport::DrawnText* value = after("COIN CHUTE #2");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->text, "    1 COIN(S) COUNT AS 2 CREDIT(S)");
    EXPECT_EQ(value->colour, kGrey);
    // The cursor passes over the grey item.
    press(kTCL_KEY_DOWN);
    // Three presses lead from COIN CHUTE TYPE over SERVICE TYPE and COIN CHUTE #1 to DETAIL
    // SETTING; stopping on the grey line would take a fourth.
    press(kTCL_KEY_DOWN);
    press(kTCL_KEY_DOWN);
    EXPECT_EQ(after("COIN CHUTE #2")->text.substr(0, 2), "  ");
    bool onDetail = false;
    for (const std::string& line : lines()) onDetail = onDetail || line == "->DETAIL SETTING";
    EXPECT_TRUE(onDetail);

    // The detail menu greys its chute #2 lines and second rate table.
    press(kTCL_KEY_DECIDE);
    test_.OnTick(0);
    std::vector<std::string> shown = lines();
    EXPECT_EQ(colourOf("COIN CHUTE #2 MULTIPLIER"), kGrey);
    EXPECT_EQ(valueOf("COIN CHUTE #2 MULTIPLIER"), "    1 COIN COUNT AS 2 COIN(S)");
    int tables = 0;
    // draw_.texts still holds the drawing made by valueOf() above.
    for (const auto& t : draw_.texts) {
        if (t.text.rfind("COIN CHUTE #1 OPERATION", 0) != 0) continue;
        // Both tables carry the same heading, so they are told apart by drawing order: the first
        // is white, the second grey.
        EXPECT_EQ(t.colour, tables++ == 0 ? kWhite : kGrey);
        EXPECT_EQ(t.align, TCL_TEXT_ALIGN_CENTER);
    }
    EXPECT_EQ(tables, 2) << "the second table under chute #1's heading";
}

// The first three numbers go into the table's settings; the two strings are the third and fourth
// lines expected back, padded to the full width so that the columns are checked too.
struct RateCase {
    uint8_t multiplier, bonus, coins;
    const char* credits;
    const char* remainders;
};

TEST(CoinRateTable, CreditsAndRemaindersForOneToNineCoins) {
    // For n coins put in, the credits are (n * multiplier + bonus coins) / coins, where one bonus
    // coin comes per full "bonus" of multiplied coins. In the last case 2 coins count as 6, 6 / 4
    // adds 1, and 7 / 2 gives 3 credits with 1/2 left over; 5 coins give 15 + 3 = 18, so 9 credits
    // and an empty remainder. A bonus of 0 adds nothing.
    const RateCase cases[] = {
        {2, 0, 3, "CREDIT   0   1   2   2   3   4   4   5   6 ",
         "        2/3 1/3     2/3 1/3     2/3 1/3    "},
        {1, 2, 1, "CREDIT   1   3   4   6   7   9  10  12  13 ", "                                           "},
        {1, 0, 1, "CREDIT   1   2   3   4   5   6   7   8   9 ", "                                           "},
        {3, 4, 2, "CREDIT   1   3   5   7   9  11  13  15  16 ",
         "        1/2 1/2 1/2 1/2                 1/2"},
    };
    for (const RateCase& c : cases) {
        SCOPED_TRACE(c.credits);
        // The table works from this copy alone, so the test needs neither cabinet nor TCL_DATA.
        TclCreditCopy copy;
        copy[kTCL_CREDIT_MULTIPLIER] = c.multiplier;
        copy[kTCL_CREDIT_BONUS] = c.bonus;
        copy[kTCL_CREDIT_COINS] = c.coins;
        testsupport::StdoutCapture quiet;
        TCL_COIN_DATEAL_SETTING_SHOW_RATE table(&copy, 0);
        EXPECT_EQ(quiet.stop(), "TCL_COIN_DATEAL_SETTING_SHOW_RATE - GetCoinInfo()\n");
        char lines[4][TCL_ITEM::kCAPTION_SIZE];
        table.GetLines(lines);
        EXPECT_STREQ(lines[0], "COIN CHUTE #1 OPERATION                    ");
        EXPECT_STREQ(lines[1], "COIN     1   2   3   4   5   6   7   8   9 ");
        EXPECT_STREQ(lines[2], c.credits);
        EXPECT_STREQ(lines[3], c.remainders);
    }
}

TEST_F(CoinMenus, DetailSettingHandsItsSaveBackToCoinAssignments) {
    TCL_COIN_ASSIGNMENTS_MENU menu;
    push(&menu);
    testsupport::StdoutCapture out;
    // An edit before the child, which the child starts from.
    uint8_t service = credit_.m_Config.serviceType;
    cursorTo("SERVICE TYPE");
    press(kTCL_KEY_DECIDE);
    EXPECT_EQ(lines()[3], service ? "->SERVICE TYPE           COMMON" : "->SERVICE TYPE           INDIVIDUAL");
    cursorTo("DETAIL SETTING");
    press(kTCL_KEY_DECIDE);
    // press() ends on the tick without a key, and one more tick lets the child page enter before
    // the record is looked at.
    test_.OnTick(0);
    EXPECT_EQ(credit_.m_Config.serviceType, service ^ 1) << "the edits so far handed to the child";
    cursorTo("COIN CHUTE #1 MULTIPLIER");
    press(kTCL_KEY_DECIDE);
    EXPECT_EQ(valueOf("COIN CHUTE #1 MULTIPLIER"), "    1 COIN COUNT AS 2 COIN(S)");
    cursorTo("COIN TO CREDIT");
    press(kTCL_KEY_DECIDE);
    press(kTCL_KEY_DECIDE);
    EXPECT_EQ(lines()[7], "->COIN TO CREDIT    3 COIN(S) 1 CREDIT");
    // Taken after the hand-over to the child, so the difference found below comes from the child's
    // exit.
    std::vector<uint8_t> before = storedCredit();
    cursorTo("EXIT");
    press(kTCL_KEY_DECIDE);
    test_.OnTick(0);
    EXPECT_NE(storedCredit(), before);
    EXPECT_EQ(credit_.m_Config.coinRate[0], 2);
    EXPECT_EQ(credit_.m_Config.coinToCredit, 3);
    EXPECT_EQ(credit_.m_Config.preset, 0) << "neither one coin per credit nor both multipliers 1";
    // Back in the parent, the line shows the child's result: 2 coins counted per coin at 3 to a
    // credit is no standard rate, so a name stands in place of the numbers.
    EXPECT_EQ(valueOf("COIN CHUTE #1"), "    DETAIL SETTING");
    // The parent's changes went with the child's save: leaving saves nothing more.
    std::string rest = leave();
    EXPECT_EQ(out.stop(),
              "TCL_COIN_ASSIGNMENTS_MENU::OnTick Enter co-menu\n"
              "TCL_COIN_DETAIL_SETTING_MENU::OnEnter\n"
              "TCL_COIN_DETAIL_SETTING_MENU::OnExit\n"
              "TCL_COIN_DETAIL_SETTING_MENU::OnExit save setting\n"
              "TCL_COIN_ASSIGNMENTS_MENU::OnCoExit changed setting\n");
    EXPECT_EQ(rest, "");

    // A standard rate decide brings back one coin for one credit.
    push(&menu);
    cursorTo("COIN CHUTE #1");
    press(kTCL_KEY_DECIDE);
    EXPECT_EQ(valueOf("COIN CHUTE #1"), "    1 COIN(S) COUNT AS 1 CREDIT(S)");
}

TEST_F(CoinMenus, BonusAdderStepsAndIsNoStandardSetting) {
    TCL_COIN_DETAIL_SETTING_MENU detail;
    push(&detail);
    cursorTo("BONUS ADDER");
    EXPECT_EQ(valueOf("COIN CHUTE #2 MULTIPLIER"), "    1 COIN COUNT AS 1 COIN(S)");
    const char* bonus = "BONUS ADDER       NO BONUS ADDER";
    std::vector<std::string> shown = lines();
    EXPECT_EQ(shown[6], "->" + std::string(bonus));
    EXPECT_EQ(shown[7], "  COIN TO CREDIT    1 COIN(S) 1 CREDIT");
    // The item keeps two rows whether or not it draws the second, so COIN TO CREDIT does not move
    // when a bonus is chosen. With a bonus, text 7 is the item's own second line, one row down.
    EXPECT_EQ(draw_.texts[7].row, draw_.texts[6].row + 2) << "two rows without a bonus too";
    // A bonus of 1 does not occur: the steps go from none to 2, up to 9 and back to none. The last
    // 2 leaves a bonus set for the checks after the exit.
    for (int n : {2, 3, 4, 5, 6, 7, 8, 9, 0, 2}) {
        press(kTCL_KEY_DECIDE);
        shown = lines();
        if (n == 0) {
            EXPECT_EQ(shown[6], "->" + std::string(bonus));
            continue;
        }
        EXPECT_EQ(shown[6], "->BONUS ADDER       " + std::to_string(n) + " COINS GIVE");
        EXPECT_EQ(shown[7], "                    1 EXTRA COIN");
        EXPECT_EQ(draw_.texts[7].row, draw_.texts[6].row + 1);
    }
    EXPECT_EQ(leave(), "TCL_COIN_DETAIL_SETTING_MENU::OnExit\nTCL_COIN_DETAIL_SETTING_MENU::OnExit save setting\n");
    EXPECT_EQ(credit_.m_Config.bonusAdder, 2);
    // Multipliers and coins per credit are still 1 here, so the bonus by itself takes the standard
    // setting away.
    EXPECT_EQ(credit_.m_Config.preset, 0);
    EXPECT_EQ(credit_.m_Config.freePlay, 0);
}

// Adds the chunk file from which the cost page takes its names. A test writes the GBID chunk
// itself, before or after the page is entered, to see the page wait or start with names.
class GameCost : public CoinMenus {
protected:
    static constexpr const char* kFile = "/tmp/vornboot/vornboot";
    void writeGbid(const std::vector<uint8_t>& body) {
        // The file is created just when the check fails; otherwise the chunk is set in the file
        // already there.
        if (amChunkDataCheckFile(kFile) != 0) {
            ASSERT_EQ(amChunkDataCreateFile(kFile), 0);
        }
        ASSERT_EQ(amChunkDataSet(kFile, "GBID", body.data(), uint32_t(body.size())), 0);
    }
    std::vector<uint8_t> header(const std::vector<std::string>& names) {
        boottest::BootSpec spec;
        spec.costNames = names;
        std::vector<uint8_t> h = boottest::bootHeader(spec, boottest::patternData(64, 1));
        // Eight names of 32 bytes starting at byte 256 end exactly at 512, so the cut keeps the
        // whole name table.
        h.resize(512);
        return h;
    }
};

TEST_F(GameCost, CheckingUntilGbidReads) {
    TCL_GAME_COST_SETTING_MENU menu;
    testsupport::StdoutCapture out;
    push(&menu);
    EXPECT_EQ(out.stop(), "TCL_GAME_COST_SETTING_MENU::OnEnter\n");
    std::vector<std::string> waiting = {"COIN ASSIGNMENTS", "GAME COST SETTING", "\tCHECKING\t", "->EXIT",
                                        "SELECT WITH SERVICE AND PRESS TEST"};
    EXPECT_EQ(lines(), waiting);
    EXPECT_EQ(draw_.texts[2].align, TCL_TEXT_ALIGN_TITLE);
    test_.OnTick(0);
    EXPECT_EQ(lines(), waiting) << "no chunk keeps it checking";

    // A chunk without a body counts as read: the wait ends and the eight costs appear under
    // numbered names.
    writeGbid({});
    test_.OnTick(0);
    std::vector<std::string> plain = lines();
    // Two headings, eight costs, EXIT and the guide line make 12; the ASSERT also protects the
    // indexing below.
    ASSERT_EQ(plain.size(), 12u);
    EXPECT_EQ(plain[2], "  1 CREDIT(S) AS COST1");
    EXPECT_EQ(plain[9], "  1 CREDIT(S) AS COST8");
    EXPECT_EQ(plain[10], "->EXIT");
}

TEST_F(GameCost, NamedFromTheChunkEmptyNamesHidden) {
    std::vector<uint8_t> h = header({"SINGLES", "DOUBLES", "", "%s%n", "TIE BREAK", "100%", "", ""});
    h[256 + 32 * 6] = 'G';
    // Name 7 fills its 32 bytes with '%', no terminator: doubled and cut whole.
    std::memset(&h[256 + 32 * 6], '%', 32);
    writeGbid(h);
    credit_.m_Config.gameCost[1] = 4;
    TCL_GAME_COST_SETTING_MENU menu;
    push(&menu);
    std::vector<std::string> shown = lines();
    std::string percents(29, '%');
    // "%d " and 58 of the name's characters: 29 doubled '%', the cursor mark left room for.
    std::vector<std::string> expected = {"COIN ASSIGNMENTS", "GAME COST SETTING", "  1 SINGLES", "  4 DOUBLES",
                                         "  1 %s%n", "  1 TIE BREAK", "  1 100%", "  1 " + percents, "->EXIT",
                                         "SELECT WITH SERVICE AND PRESS TEST"};
    EXPECT_EQ(shown, expected);

    // The cost stands ahead of the name in the line, so it is part of the text searched for.
    // "%s%n" must come out as plain characters, although the item's text is used as a format for
    // the number.
    cursorTo("1 %s%n");
    press(kTCL_KEY_DECIDE);
    EXPECT_EQ(lines()[4], "->2 %s%n");
    std::vector<uint8_t> before = storedCredit();
    testsupport::StdoutCapture out;
    cursorTo("EXIT");
    press(kTCL_KEY_DECIDE);
    test_.OnTick(0);
    EXPECT_EQ(out.stop(), "TCL_GAME_COST_SETTING_MENU::OnExit\nTCL_GAME_COST_SETTING_MENU::OnExit save setting\n");
    // Hidden names keep their place in the numbering: this is the third line shown but the fourth
    // name, so the edit lands in gameCost[3].
    EXPECT_EQ(credit_.m_Config.gameCost[3], 2);
    EXPECT_NE(storedCredit(), before);
}

TEST_F(CoinMenus, BookkeepingShowsTheBackupCounters) {
    // Different values per counter (1, 11, 21 and so on) make a swapped line visible; the six
    // digits of counter 6 run right up to the caption without being cut.
    for (uint32_t i = 0; i < 8; ++i) backup_.m_Bookkeeping.counter[i] = 10 * i + 1;
    backup_.m_Bookkeeping.counter[6] = 123456;
    TCL_BOOKKEEPING_CREDIT_MENU page;
    testsupport::StdoutCapture out;
    push(&page);
    EXPECT_EQ(out.stop(), "TCL_BOOKKEEPING_CREDIT_MENU::OnEnter\n");
    EXPECT_EQ(lines(), (std::vector<std::string>{
                           "BOOKKEEPING 1/2", "COIN1              1", "COIN2             11", "COIN3             21",
                           "COIN4             31", "TOTAL COINS       41", " ", "COIN CREDITS      51",
                           "SERVICE CREDITS123456", "TOTAL CREDITS     71", "PRESS TEST TO NEXT"}));
    EXPECT_EQ(draw_.texts[1].align, TCL_TEXT_ALIGN_TITLE);
    EXPECT_EQ(draw_.texts[6].align, TCL_TEXT_ALIGN_LEFT);
    EXPECT_EQ(press(kTCL_KEY_DECIDE), 0) << "TEST leaves for the next page";
}

}  // namespace
