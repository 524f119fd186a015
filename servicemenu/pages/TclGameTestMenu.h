// The framework's generic "GAME TEST MENU" for games without test pages of
// their own: game assignments, input and output tests, close setting,
// bookkeeping and backup clear. The root menu builds one and never links
// to it.
#pragma once

#include "servicemenu/pages/TclCoinAssignments.h"
#include "servicemenu/pages/TclGenericCloseSetting.h"
#include "servicemenu/pages/TclGenericIoTest.h"
#include "servicemenu/tcl/TclItem.h"
#include "servicemenu/tcl/TclMenu.h"
#include "servicemenu/tcl/TclUserData.h"

class TCL_GAME_ASSIGNMENTS_MENU : public TCL_MENU {
public:
    TCL_GAME_ASSIGNMENTS_MENU();
    void OnEnter() override;
    // Saves only when a value differs from the one at entry.
    void OnExit() override;

    TCL_USER_DATA& GetUserData() { return m_Data; }

protected:
    TCL_USER_DATA m_Data;
    TCL_TITLE_ITEM m_Title;
    TCL_TOGGLE_ITEM m_Difficulty;
    TCL_TOGGLE_ITEM m_AdvertiseSound;
    TCL_LINK_ITEM m_Exit;
    TCL_GUIDE_ITEM m_Guide;
    unsigned char m_OnEnter[2] = {};
};

// "YES (CLEAR)": clears the credits and their bookkeeping into the backup
// record once, then holds the cursor for 180 ticks before a decide leaves.
class TCL_BACKUP_CLEAR_ITEM : public TCL_LINK_ITEM {
public:
    static constexpr long kHOLD_TICKS = 180;

    explicit TCL_BACKUP_CLEAR_ITEM(const char* caption);
    void OnTick(unsigned long events) override;
    void OnDecide() override;
    void OnPrevious() override;
    void OnNext() override;

    long GetCleared() const { return m_Cleared; }
    void SetCleared(long cleared) { m_Cleared = cleared; }
    long GetCountdown() const { return m_Countdown; }

protected:
    long m_Cleared = 0;
    long m_Countdown = 0;
    long m_Saved = 0;   // the record's save succeeded
};

class TCL_BACKUP_CLEAR_MENU : public TCL_MENU {
public:
    TCL_BACKUP_CLEAR_MENU();
    void OnEnter() override;
    void OnTick(unsigned long events) override;

protected:
    long m_Done = 0;
    TCL_TITLE_ITEM m_Title;
    TCL_BACKUP_CLEAR_ITEM m_Clear;
    TCL_LINK_ITEM m_No;
    TCL_GUIDE_ITEM m_Guide;
};

class TCL_BOOKKEEPING_DUMMY_MENU : public TCL_MENU {
public:
    TCL_BOOKKEEPING_DUMMY_MENU();

protected:
    TCL_TITLE_ITEM m_Title;
    TCL_ITEM m_Text;
    TCL_GUIDE_ITEM m_Guide;
};

// The credit bookkeeping page, then the second page.
class TCL_BOOKKEEPING_MENU : public TCL_CONTINUOUS_MENU {
public:
    TCL_BOOKKEEPING_MENU();

protected:
    TCL_BOOKKEEPING_CREDIT_MENU m_Credit;
    TCL_BOOKKEEPING_DUMMY_MENU m_Dummy;
};

class TCL_GAME_TEST_MENU : public TCL_MENU {
public:
    // Runs lsmod: BOOKKEEPING and BACKUP CLEAR only while the base board's
    // driver is loaded. The cursor starts on EXIT.
    TCL_GAME_TEST_MENU();
    void OnCoExit() override;

protected:
    TCL_TITLE_ITEM m_Title;
    TCL_GAME_ASSIGNMENTS_MENU m_Assignments;
    TCL_LINK_ITEM m_AssignmentsLink;
    TCL_INPUT_TEST_MENU m_InputTest;
    TCL_LINK_ITEM m_InputTestLink;
    TCL_OUTPUT_TEST_MENU m_OutputTest;
    TCL_LINK_ITEM m_OutputTestLink;
    TCL_CLOSE_SETTING_MENU m_CloseSetting;
    TCL_LINK_ITEM m_CloseSettingLink;
    TCL_BOOKKEEPING_MENU m_Bookkeeping;
    TCL_LINK_ITEM m_BookkeepingLink;
    TCL_BACKUP_CLEAR_MENU m_BackupClear;
    TCL_LINK_ITEM m_BackupClearLink;
    TCL_LINK_ITEM m_Exit;
    TCL_GUIDE_ITEM m_Guide;
};
