// "CLOCK SETTING": the system date and time, read from the cabinet clock
// every tick; TEST on a field steps it and sets the system clock at once,
// and leaving the page copies the system clock into the hardware clock.
#pragma once

#include <cstdint>

#include "servicemenu/tcl/TclItem.h"
#include "servicemenu/tcl/TclMenu.h"

struct TCL_CALENDAR_TIME {
    uint8_t year;     // since 2000
    uint8_t month;    // 1..12
    uint8_t day;      // 1..31
    uint8_t hour;
    uint8_t minute;
    uint8_t second;
    uint8_t week;     // 0 Sunday .. 6 Saturday
};

class TCL_CLOCK_SETTING_INTEGER_ITEM : public TCL_INTEGER_ITEM {
public:
    TCL_CLOCK_SETTING_INTEGER_ITEM(const char* caption, void* value, int minimum, int maximum,
                                   TCL_CALENDAR_TIME* calendar);
    // Steps on every repeat pulse of TEST, so also while it is held.
    void OnTick(unsigned long events) override;
    // Steps the field, then sets the system clock with it.
    void IncrementValue() override;

protected:
    TCL_CALENDAR_TIME* m_pCalendar;
};

class TCL_CLOCK_SETTING_MENU : public TCL_MENU {
public:
    static constexpr int kTEXT_SIZE = 64;

    TCL_CLOCK_SETTING_MENU();
    ~TCL_CLOCK_SETTING_MENU() override;
    void OnTick(unsigned long events) override;
    void OnExit() override;

    const char* GetDateTimeText() const { return m_DateTime; }
    const TCL_CALENDAR_TIME& GetCalendar() const { return m_Calendar; }

protected:
    TCL_CALENDAR_TIME m_Calendar{};
    char m_DateTime[kTEXT_SIZE] = {};
    TCL_TITLE_ITEM m_Title;
    TCL_STRING_ITEM m_DateTimeItem;
    TCL_CLOCK_SETTING_INTEGER_ITEM m_Year;
    TCL_CLOCK_SETTING_INTEGER_ITEM m_Month;
    TCL_CLOCK_SETTING_INTEGER_ITEM m_Day;
    TCL_CLOCK_SETTING_INTEGER_ITEM m_Hour;
    TCL_CLOCK_SETTING_INTEGER_ITEM m_Minute;
    TCL_CLOCK_SETTING_INTEGER_ITEM m_Second;
    TCL_LINK_ITEM m_Exit;
    TCL_GUIDE_ITEM m_Guide;
};
