// "CLOCK SETTING" on the emulated cabinet clock: each step sets the system
// clock through date -s, leaving sets the hardware clock.
#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "emu/shell/Shell.h"
#include "servicemenu/pages/TclClockSetting.h"
#include "tests/servicemenu/PageFixture.h"
#include "tests/support/WallTime.h"

namespace {

using pagetest::Argv;

using testsupport::epochOf;

// Drives the clock page by key presses and checks three things against each other: the text line,
// the commands the page runs and the emulated clocks. start() sets the cabinet clock before it
// builds and enters the page, with the cursor on EXIT. stepField() then walks up to a field and
// steps it once, and dates() picks the date commands out of those that ran. The page runs a
// command even when it is destroyed, so it has to go before the fixture underneath is torn down.
class ClockSetting : public pagetest::PageFixture {
protected:
    void TearDown() override {
        page_.reset();
        PageFixture::TearDown();
    }
    // The cabinet clock at that local time (an hour ahead of UTC), the page entered.
    void start(int year, int month, int day, int hour = 12, int minute = 34, int second = 56) {
        // epochOf() reads the fields as if they were UTC, so the hour is taken off again: 12:34:56
        // local is 11:34:56 UTC, shown with an offset of 3600 seconds.
        cabinet_.clock().setWallTime(epochOf(year, month, day, hour, minute, second) - 3600, 3600);
        page_ = std::make_unique<TCL_CLOCK_SETTING_MENU>();
        enter(page_.get());
        forget();
    }
    // From EXIT up to the field: SECOND is 1 up, YEAR 6.
    void stepField(int up) {
        press(kTCL_KEY_UP, up);
        forget();
        press(kTCL_KEY_DECIDE);
    }
    // Taking the list from ran() also empties it: a second call gives just the commands run since
    // the first, which the held-key test relies on.
    std::vector<Argv> dates() {
        std::vector<Argv> out;
        for (const Argv& a : ran())
            if (a[0] == "/bin/date") out.push_back(a);
        return out;
    }

    std::unique_ptr<TCL_CLOCK_SETTING_MENU> page_;
};

TEST_F(ClockSetting, TheLineFollowsTheCabinetClock) {
    start(2007, 3, 31, 9, 5, 7);
    EXPECT_STREQ(page_->GetDateTimeText(), "2007/ 3/31(SAT) 09:05:07");
    EXPECT_EQ(page_->GetCalendar().year, 7);
    EXPECT_EQ(page_->GetCalendar().week, 6);
    EXPECT_TRUE(shown("2007/ 3/31(SAT) 09:05:07"));
    EXPECT_TRUE(shown("  YEAR")) << "the fields show their names only";
    cabinet_.clock().advanceUs(2000000);
    // The line is renewed by a tick, not by the clock itself; 2000000 microseconds carry it from
    // 07 to 09.
    tick(0);
    EXPECT_STREQ(page_->GetDateTimeText(), "2007/ 3/31(SAT) 09:05:09");
}

TEST_F(ClockSetting, StepsAndTheirCorrections) {
    // A day the new month lacks becomes the 1st of that month, not its last day: 3/31 goes to 4/1,
    // and 1/29 goes to 2/1 in 2007 but stays 2/29 in leap year 2008. A step carries nothing into
    // the next field: December goes to January of the same year. 2037 wraps to 2000, and SECOND
    // goes to 0 instead of counting up.
    const struct {
        int year, month, day;
        int up;            // the field: 6 YEAR, 5 MONTH, 1 SECOND
        // The command's numbers carry no leading zeros ("12:34:0"), unlike the line, which shows
        // 12:34:00.
        const char* date;  // what date -s is given
        const char* line;  // the line after the next tick
    } cases[] = {
        {2007, 3, 31, 5, "2007.4.1-12:34:56", "2007/ 4/ 1(SUN) 12:34:56"},
        {2008, 1, 30, 5, "2008.2.1-12:34:56", "2008/ 2/ 1(FRI) 12:34:56"},
        {2008, 1, 29, 5, "2008.2.29-12:34:56", "2008/ 2/29(FRI) 12:34:56"},
        {2007, 1, 29, 5, "2007.2.1-12:34:56", "2007/ 2/ 1(THU) 12:34:56"},
        {2037, 6, 15, 6, "2000.6.15-12:34:56", "2000/ 6/15(THU) 12:34:56"},
        {1999, 12, 31, 6, "2000.12.31-12:34:56", "2000/12/31(SUN) 12:34:56"},
        {2010, 5, 5, 1, "2010.5.5-12:34:0", "2010/ 5/ 5(WED) 12:34:00"},
        {2010, 12, 31, 5, "2010.1.31-12:34:56", "2010/ 1/31(SUN) 12:34:56"},
    };
    for (const auto& c : cases) {
        start(c.year, c.month, c.day);
        stepField(c.up);
        EXPECT_EQ(dates(), (std::vector<Argv>{{"/bin/date", "-s", c.date}})) << c.date;
        tick(0);
        EXPECT_STREQ(page_->GetDateTimeText(), c.line) << c.date;
        test_.DeleteMenuPost();
        page_.reset();
    }
}

TEST_F(ClockSetting, HeldTestStepsAtTheRepeatPulses) {
    start(2010, 5, 5, 12, 0, 0);
    press(kTCL_KEY_UP, 3);   // HOUR
    forget();
    std::vector<int> stepped;
    for (int t = 1; t <= 70; ++t) {
        tick(kTCL_KEY_DECIDE);
        if (!dates().empty()) stepped.push_back(t);
    }
    // The first held tick steps at once, the next step comes 59 ticks later and another after 6
    // more; three steps take 12 o'clock to 15.
    EXPECT_EQ(stepped, (std::vector<int>{1, 60, 66}));
    EXPECT_STREQ(page_->GetDateTimeText(), "2010/ 5/ 5(WED) 15:00:00");
}

TEST_F(ClockSetting, LeavingSetsTheHardwareClock) {
    start(2010, 5, 5);
    // -1 stands for a hardware clock that nothing has set yet.
    EXPECT_EQ(shell().hardwareClock(), -1);
    press(kTCL_KEY_DECIDE);   // EXIT
    EXPECT_EQ(ran(), (std::vector<Argv>{{"/sbin/hwclock", "--systohc"}}));
    EXPECT_EQ(shell().hardwareClock(), cabinet_.clock().epochSeconds());
    EXPECT_EQ(shell().hardwareClock(), epochOf(2010, 5, 5, 12, 34, 56) - 3600);
    page_.reset();
    EXPECT_EQ(ran(), (std::vector<Argv>{{"/sbin/hwclock", "--systohc"}})) << "and again when the page goes";
}

}  // namespace
