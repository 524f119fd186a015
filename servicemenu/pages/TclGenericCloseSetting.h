// The framework's own "CLOSE SETTING" menu over the game-setting record: a
// schedule type and eight closing times in quarter hours from 19:00 to
// 29:00. The program builds it inside the generic game test menu and never
// shows it.
#pragma once

#include "servicemenu/tcl/TclItem.h"
#include "servicemenu/tcl/TclMenu.h"
#include "servicemenu/tcl/TclUserData.h"

class TCL_CLOSE_TIME {
public:
    virtual ~TCL_CLOSE_TIME() = default;
    void SetTime(int hour, int minute) {
        m_hour = hour;
        m_minute = minute;
    }
    // -1 when other is earlier than this time, 1 when later, 0 when equal.
    int Compare(TCL_CLOSE_TIME* other) const;

    int m_hour = 0;     // past 23: 24:00 is midnight
    int m_minute = 0;
};

class TCL_CLOSE_TIME_SETTING_ITEM : public TCL_CURSOR_ITEM {
public:
    TCL_CLOSE_TIME_SETTING_ITEM(const char* caption, int defaultHour, int defaultMinute, int minHour, int minMinute,
                                int maxHour, int maxMinute, int interval);

    // Watches time and gives it the default; null watches nothing.
    void SetCloseTimePointer(TCL_CLOSE_TIME* time);
    void SetMinTime(int hour, int minute) { m_min.SetTime(hour, minute); }
    void SetMaxTime(int hour, int minute) { m_max.SetTime(hour, minute); }
    void SetInterval(int interval) { m_interval = interval; }
    const char* GetCaption() override;
    // A quarter hour on; past the maximum it starts again at the minimum.
    void IncrementValue();
    void OnDecide() override;

protected:
    char m_text[kCAPTION_SIZE] = {};
    TCL_CLOSE_TIME* m_pTime = nullptr;   // not owned
    TCL_CLOSE_TIME m_default, m_min, m_max;
    int m_interval;
};

class TCL_CLOSE_SETTING_MENU : public TCL_MENU {
public:
    static constexpr int kTIMES = 8;   // every day, then Sunday to Saturday

    TCL_CLOSE_SETTING_MENU();
    void OnEnter() override;
    void OnExit() override;
    void OnTick(unsigned long events) override;

    TCL_USER_DATA& GetUserData() { return m_Data; }
    const TCL_CLOSE_TIME& GetCloseTime(int n) const { return m_Time[n]; }

protected:
    unsigned char m_TypeOnEnter = 0;
    TCL_USER_DATA m_Data;
    TCL_CLOSE_TIME m_Time[kTIMES];
    TCL_TITLE_ITEM m_Title;
    TCL_TOGGLE_ITEM m_Type;
    TCL_ITEM m_Blank1;
    TCL_ITEM m_Close;
    TCL_CLOSE_TIME_SETTING_ITEM m_Everyday, m_Sun, m_Mon, m_Tue, m_Wed, m_Thu, m_Fri, m_Sat;
    TCL_ITEM m_Blank2;
    TCL_LINK_ITEM m_Exit;
    TCL_GUIDE_ITEM m_Guide;
    TCL_CLOSE_TIME_SETTING_ITEM* m_pTimeItem[kTIMES];
};
