/*
 * Edits the closing schedule held in the user data: one time for every day, or one for each
 * weekday. OnEnter decodes the stored steps into m_Time, the items change those times in place
 * through their pointers, and OnExit encodes them back and saves if something was touched. The
 * schedule type decides on each tick which rows are visible. Index 0 of the time arrays is the
 * every-day time, and index i from 1 up matches ucCloseTime[i - 1].
 */
#include "servicemenu/pages/TclGenericCloseSetting.h"

#include <cstdio>

int TCL_CLOSE_TIME::Compare(TCL_CLOSE_TIME* other) const {
    // The hour decides first, and minutes count only when the hours are equal. With this at 29:00
    // and other at 29:15 the result is 1.
    if (other->m_hour != m_hour) return other->m_hour < m_hour ? -1 : 1;
    if (other->m_minute != m_minute) return other->m_minute < m_minute ? -1 : 1;
    return 0;
}

TCL_CLOSE_TIME_SETTING_ITEM::TCL_CLOSE_TIME_SETTING_ITEM(const char* caption, int defaultHour, int defaultMinute,
                                                         int minHour, int minMinute, int maxHour, int maxMinute,
                                                         int interval)
    : TCL_CURSOR_ITEM(caption), m_interval(interval) {
    m_default.SetTime(defaultHour, defaultMinute);
    m_min.SetTime(minHour, minMinute);
    m_max.SetTime(maxHour, maxMinute);
}

void TCL_CLOSE_TIME_SETTING_ITEM::SetCloseTimePointer(TCL_CLOSE_TIME* time) {
    if (time == nullptr) return;
    m_pTime = time;
    m_pTime->SetTime(m_default.m_hour, m_default.m_minute);
}

const char* TCL_CLOSE_TIME_SETTING_ITEM::GetCaption() {
    const char* caption = TCL_CURSOR_ITEM::GetCaption();
    // Both forms have the same width: a time such as " 23:45" takes six characters, like the six
    // blanks.
    if (m_pTime != nullptr)
        TclFormat(m_text, sizeof(m_text), "%s %2d:%02d", caption, m_pTime->m_hour, m_pTime->m_minute);
    else
        TclFormat(m_text, sizeof(m_text), "%s      ", caption);
    return m_text;
}

void TCL_CLOSE_TIME_SETTING_ITEM::IncrementValue() {
    if (m_pTime == nullptr) return;
    // The step is always the quarter hour the record can hold.
    int minute = m_pTime->m_minute + 15;
    // Minutes carry into the hour: 28:45 becomes 29:00, which equals the maximum and stays. One
    // more step gives 29:15, past it, so the time returns to 19:00.
    int hour = m_pTime->m_hour + minute / 60;
    m_pTime->SetTime(hour, minute % 60);
    if (m_max.Compare(m_pTime) > 0) m_pTime->SetTime(m_min.m_hour, m_min.m_minute);
}

void TCL_CLOSE_TIME_SETTING_ITEM::OnDecide() {
    IncrementValue();
    SetChanged(1);
}

namespace {

const char* kTypes[] = {"OFF       ", "EVERY DAY", "WEEK     ", nullptr};

}  // namespace

TCL_CLOSE_SETTING_MENU::TCL_CLOSE_SETTING_MENU()
    : m_Title("CLOSE SETTING"),
      m_Type("SCHEDULE TYPE        ", &m_Data.ucCloseType, kTypes),
      m_Blank1(" "),
      m_Close("          CLOSE"),
      m_Everyday("       ", 23, 45, 19, 0, 29, 0, 15),
      m_Sun("SUN    ", 23, 45, 19, 0, 29, 0, 15),
      m_Mon("MON    ", 23, 45, 19, 0, 29, 0, 15),
      m_Tue("TUE    ", 23, 45, 19, 0, 29, 0, 15),
      m_Wed("WED    ", 23, 45, 19, 0, 29, 0, 15),
      m_Thu("THU    ", 23, 45, 19, 0, 29, 0, 15),
      m_Fri("FRI    ", 23, 45, 19, 0, 29, 0, 15),
      m_Sat("SAT    ", 23, 45, 19, 0, 29, 0, 15),
      m_Blank2(" "),
      m_Exit("EXIT", nullptr),
      m_Guide("SELECT WITH SERVICE AND PRESS TEST", 0),
      m_pTimeItem{&m_Everyday, &m_Sun, &m_Mon, &m_Tue, &m_Wed, &m_Thu, &m_Fri, &m_Sat} {
    for (int i = 0; i < kTIMES; ++i) {
        // This also writes the 23:45 default into m_Time[i]; OnEnter replaces it with the stored
        // time.
        m_pTimeItem[i]->SetCloseTimePointer(&m_Time[i]);
        m_pTimeItem[i]->SetVisible(0);
    }
    m_Close.SetVisible(0);
    AddItem(&m_Title);
    AddItem(&m_Type);
    AddItem(&m_Blank1);
    AddItem(&m_Close);
    for (TCL_CLOSE_TIME_SETTING_ITEM* item : m_pTimeItem) AddItem(item);
    AddItem(&m_Blank2);
    AddItem(&m_Exit);
    AddItem(&m_Guide);
    SetCursor(-1);
}

void TCL_CLOSE_SETTING_MENU::OnEnter() {
    if (m_Data.Load() != 0) m_Data.Init();
    for (int i = 0; i < kTIMES; ++i) {
        unsigned char step = i == 0 ? m_Data.ucCloseTimeEveryday : m_Data.ucCloseTime[i - 1];
        m_Time[i].SetTime(TCL_USER_DATA::DecodeTimeToHour(step), TCL_USER_DATA::DecodeTimeToMinute(step));
        m_pTimeItem[i]->SetChanged(0);
    }
    m_TypeOnEnter = m_Data.ucCloseType;
}

void TCL_CLOSE_SETTING_MENU::OnTick(unsigned long events) {
    // The menu ticks first, so a schedule type changed in this tick shows its rows at once.
    TCL_MENU::OnTick(events);
    unsigned char type = m_Data.ucCloseType;
    m_Close.SetVisible(type == 1 || type == 2);
    m_Everyday.SetVisible(type == 1);
    for (int i = 1; i < kTIMES; ++i) m_pTimeItem[i]->SetVisible(type == 2);
}

void TCL_CLOSE_SETTING_MENU::OnExit() {
    // The type counts as changed only if its value differs from entry, but a time counts once its
    // item was decided, even if 41 presses bring it round to the same value. All eight times are
    // encoded before the check, hidden rows included.
    bool changed = m_Data.ucCloseType != m_TypeOnEnter;
    for (int i = 0; i < kTIMES; ++i) {
        unsigned char step = TCL_USER_DATA::EncodeTime(static_cast<unsigned char>(m_Time[i].m_hour),
                                                       static_cast<unsigned char>(m_Time[i].m_minute));
        (i == 0 ? m_Data.ucCloseTimeEveryday : m_Data.ucCloseTime[i - 1]) = step;
        if (m_pTimeItem[i]->GetChanged()) changed = true;
    }
    if (!changed) return;
    std::printf("TCL_CLOSE_SETTING_MENU::OnExit save setting\n");
    m_Data.Save();
}
