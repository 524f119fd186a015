/*
 * Shows the local time and lets single fields of it be stepped. The system clock is the master:
 * each menu tick copies it into the shared calendar that the items point at, and a step in an item
 * sets the system clock at once through the date command. The next tick then reads the result
 * back, including a day that was corrected. The hardware clock is written only when the menu is
 * left or destroyed.
 */
#include "servicemenu/pages/TclClockSetting.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "device/board/Devices.h"
#include "device/shell/Runner.h"
#include "servicemenu/tcl/TclTest.h"

namespace {

constexpr unsigned long kDECIDE_REPEAT = kTCL_KEY_DECIDE << kTCL_EVENT_REPEAT_SHIFT;
const char* const kDayNames[] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};

// The cabinet clock's local time; false when it cannot be told.
bool localNow(std::tm* out) {
    device::Clock* clock = device::devices().clock;
    return clock != nullptr && clock->localTime(clock->epochSeconds(), out);
}

bool leapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

void copyHardwareClock() {
    const char* argv[] = {"/sbin/hwclock", "--systohc", nullptr};
    device::runner().run(argv, nullptr, 0);
}

}  // namespace

TCL_CLOCK_SETTING_INTEGER_ITEM::TCL_CLOCK_SETTING_INTEGER_ITEM(const char* caption, void* value, int minimum,
                                                               int maximum, TCL_CALENDAR_TIME* calendar)
    : TCL_INTEGER_ITEM(caption, value, minimum, maximum), m_pCalendar(calendar) {}

void TCL_CLOCK_SETTING_INTEGER_ITEM::OnTick(unsigned long events) {
    m_cursor = events & kTCL_EVENT_CURSOR;
    if (!m_cursor) return;
    // The repeat bit of the decide key is tested first, so it wins over a cursor move arriving in
    // the same tick.
    if (events & kDECIDE_REPEAT) {
        OnDecide();
    } else if (events & kTCL_EVENT_PREVIOUS) {
        OnPrevious();
    } else if (events & kTCL_EVENT_NEXT) {
        OnNext();
    }
}

// Steps the value in the base class, then sets the whole clock from the time just read with only
// this item's field replaced. The caption selects the field, so it must match one of the strings
// below exactly. The clock is read first: if that fails, the value is not stepped either.
void TCL_CLOCK_SETTING_INTEGER_ITEM::IncrementValue() {
    std::tm t{};
    if (!localNow(&t)) return;
    TCL_INTEGER_ITEM::IncrementValue();
    int value = GetValue();
    int year = t.tm_year + 1900, month = t.tm_mon + 1, day = t.tm_mday;
    int hour = t.tm_hour, minute = t.tm_min, second = t.tm_sec;
    if (std::strcmp(m_caption, "YEAR") == 0) {
        // The item counts up to 50, but values above 37 set the year 2000: 37 gives 2037, 38 gives
        // 2000.
        year = 2000 + (value <= 37 ? value : 0);
    } else if (std::strcmp(m_caption, "MONTH") == 0) {
        month = value;
    } else if (std::strcmp(m_caption, "DAY") == 0) {
        day = value;
    } else if (std::strcmp(m_caption, "HOUR") == 0) {
        hour = value;
    } else if (std::strcmp(m_caption, "MINUTE") == 0) {
        minute = value;
    } else if (std::strcmp(m_caption, "SECOND") == 0) {
        // A step on SECOND ignores the value and restarts the minute at 0.
        second = 0;
    }
    // A day the month does not have becomes the 1st.
    if (month == 2 && day > (leapYear(year) ? 29 : 28)) day = 1;
    // Stepping MONTH from 3 to 4 on the 31st therefore sets April 1.
    if ((month == 4 || month == 6 || month == 9 || month == 11) && day == 31) day = 1;

    char when[64];
    // Year, month and day are joined by dots, then a dash and the time, unpadded:
    // "2025.4.1-9:5:0".
    std::snprintf(when, sizeof(when), "%d.%d.%d-%d:%d:%d", year, month, day, hour, minute, second);
    const char* argv[] = {"/bin/date", "-s", when, nullptr};
    device::runner().run(argv, nullptr, 0);
}

TCL_CLOCK_SETTING_MENU::TCL_CLOCK_SETTING_MENU()
    : m_Title("CLOCK SETTING"),
      m_DateTimeItem("", m_DateTime),
      m_Year("YEAR", &m_Calendar.year, 0, 50, &m_Calendar),
      m_Month("MONTH", &m_Calendar.month, 1, 12, &m_Calendar),
      m_Day("DAY", &m_Calendar.day, 1, 31, &m_Calendar),
      m_Hour("HOUR", &m_Calendar.hour, 0, 23, &m_Calendar),
      m_Minute("MINUTE", &m_Calendar.minute, 0, 59, &m_Calendar),
      m_Second("SECOND", &m_Calendar.second, 0, 59, &m_Calendar),
      m_Exit("EXIT", nullptr),
      m_Guide("SELECT WITH SERVICE AND PRESS TEST", 0) {
    // The items are members, so the menu is handed pointers to them and does not need to allocate
    // any.
    for (TCL_ITEM* item : {static_cast<TCL_ITEM*>(&m_Title), static_cast<TCL_ITEM*>(&m_DateTimeItem),
                           static_cast<TCL_ITEM*>(&m_Year), static_cast<TCL_ITEM*>(&m_Month),
                           static_cast<TCL_ITEM*>(&m_Day), static_cast<TCL_ITEM*>(&m_Hour),
                           static_cast<TCL_ITEM*>(&m_Minute), static_cast<TCL_ITEM*>(&m_Second),
                           static_cast<TCL_ITEM*>(&m_Exit), static_cast<TCL_ITEM*>(&m_Guide)})
        AddItem(item);
    SetCursor(-1);
}

TCL_CLOCK_SETTING_MENU::~TCL_CLOCK_SETTING_MENU() { copyHardwareClock(); }

void TCL_CLOCK_SETTING_MENU::OnTick(unsigned long events) {
    std::tm t{};
    // Refreshed before the base tick so that it works on the current time. When the clock cannot
    // be read, the previous calendar and text stay.
    if (localNow(&t)) {
        // Held as an offset from 2000 to fit a byte, matching the YEAR item: 2025 is stored as 25.
        m_Calendar.year = static_cast<uint8_t>(t.tm_year + 1900 - 2000);
        m_Calendar.month = static_cast<uint8_t>(t.tm_mon + 1);
        m_Calendar.day = static_cast<uint8_t>(t.tm_mday);
        m_Calendar.hour = static_cast<uint8_t>(t.tm_hour);
        m_Calendar.minute = static_cast<uint8_t>(t.tm_min);
        m_Calendar.second = static_cast<uint8_t>(t.tm_sec);
        m_Calendar.week = static_cast<uint8_t>(t.tm_wday);
        std::snprintf(m_DateTime, sizeof(m_DateTime), "%4d/%2d/%2d(%s) %02d:%02d:%02d", t.tm_year + 1900,
                      t.tm_mon + 1, t.tm_mday, kDayNames[t.tm_wday >= 0 && t.tm_wday < 7 ? t.tm_wday : 0], t.tm_hour,
                      t.tm_min, t.tm_sec);
    }
    TCL_MENU::OnTick(events);
}

void TCL_CLOCK_SETTING_MENU::OnExit() { copyHardwareClock(); }
