// "STORAGE INFORMATION": the installed game as the boot loader left it
// under "/tmp/vornboot", its releases, and the uninstall that clears every
// release image's boot header on "/dev/hdb3".
#pragma once

#include <memory>

#include "cabinet/amMisc.h"
#include "servicemenu/tcl/TclItem.h"
#include "servicemenu/tcl/TclMenu.h"

struct AM_DISK_VOLUME;

// One installed release: "0)  ABCD:1.00  2007/02/27".
class TCL_STORAGE_UNINSTALL_STRING_ITEM : public TCL_ITEM {
public:
    TCL_STORAGE_UNINSTALL_STRING_ITEM();
    explicit TCL_STORAGE_UNINSTALL_STRING_ITEM(const char* caption);
    // At most 4 characters.
    void SetGameId(const char* gameId);
    void SetDiskInfo(unsigned long index, int major, int minor, int a, int b, int c);
    TCL_LOCATOR OnRender(const TCL_LOCATOR& at) override;

protected:
    unsigned long m_Index = 0;
    char m_GameId[5] = {};
    int m_Major = 1;
    int m_Minor = 0;
    int m_Date[3] = {};
};

// Idle, confirming YES/NO, or uninstalled (blinking for 180 ticks).
class TCL_STORAGE_UNINSTALL_ITEM : public TCL_CURSOR_ITEM {
public:
    static constexpr const char* kVOLUME = "/dev/hdb3";
    static constexpr int kCOUNTDOWN = 180;

    explicit TCL_STORAGE_UNINSTALL_ITEM(const char* caption);
    ~TCL_STORAGE_UNINSTALL_ITEM() override;

    void SetUninstalled(long uninstalled) { m_Uninstalled = uninstalled; }
    long GetUninstalled() const { return m_Uninstalled; }
    long GetConfirming() const { return m_Confirming; }
    int GetAnswer() const { return m_Answer; }

    void OnTick(unsigned long events) override;
    void OnDecide() override;
    void OnCursorLR(int direction);
    TCL_LOCATOR OnRender(const TCL_LOCATOR& at) override;
    const char* GetCaption() override;

protected:
    // Steps 1 to 7; false, with nothing touched, when the volume will not
    // open, search or lose its images.
    bool Uninstall();

    std::unique_ptr<AM_DISK_VOLUME> m_pVolume;   // made for the uninstall
    long m_Uninstalled = 0;
    long m_Confirming = 0;
    int m_Answer = 1;   // 0 YES, 1 NO
    int m_Countdown = 0;
    char m_Text[kCAPTION_SIZE] = {};
    char m_Underline[kCAPTION_SIZE] = {};
};

class TCL_STORAGE_INFORMATION_MENU : public TCL_MENU {
public:
    static constexpr int kRELEASE_COUNT = 10;
    static constexpr int kTEXT_SIZE = 64;

    TCL_STORAGE_INFORMATION_MENU();
    void OnEnter() override;
    void OnExit() override;
    TCL_LOCATOR OnRender(const TCL_LOCATOR& at) override;

    TCL_STORAGE_UNINSTALL_ITEM* GetUninstallItem() { return &m_Uninstall; }

protected:
    void ResetTexts();
    void ReadHeader();
    void BuildList();

    char m_GameId[kTEXT_SIZE] = {};
    char m_Status[kTEXT_SIZE] = {};
    char m_Spare[kTEXT_SIZE] = {};
    char m_ProgramType[kTEXT_SIZE] = {};
    long m_HeaderRead = 0;
    long m_GameFound = 0;
    long m_ListBuilt = 0;
    TCL_TITLE_ITEM m_Title;
    TCL_STRING_ITEM m_StatusLine;
    TCL_STRING_ITEM m_GameIdLine;
    TCL_STRING_ITEM m_ProgramTypeLine;
    TCL_ITEM m_Blank;
    TCL_STORAGE_UNINSTALL_STRING_ITEM m_Release[kRELEASE_COUNT];
    TCL_ITEM m_BlankAfterList;
    TCL_STORAGE_UNINSTALL_ITEM m_Uninstall;
    TCL_LINK_ITEM m_Exit;
    TCL_GUIDE_ITEM m_Guide;
    AM_TIMEVAL m_Stamp{};
};
