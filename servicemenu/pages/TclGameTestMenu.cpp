/*
 * Builds the generic game test menu and the pages behind it that are defined here: assignments,
 * backup clear and bookkeeping. The assignments page edits a loaded copy of the user data and
 * writes it back on exit. Backup clear works through TCL_DATA's backup record: its item does the
 * clearing and runs a countdown, while its menu watches the item's cleared flag to change the
 * guide text.
 */
#include "servicemenu/pages/TclGameTestMenu.h"

#include <cstdio>

#include "cabinet/amCredit.h"
#include "servicemenu/pages/TclData.h"
#include "servicemenu/pages/TclOsFacts.h"

namespace {

constexpr const char* kSelectGuide = "SELECT WITH SERVICE AND PRESS TEST";
const char* kDifficulty[] = {"NORMAL", "HARD", "VERY HARD", "VERY EASY", "EASY", nullptr};
const char* kOnOff[] = {"ON", "OFF", nullptr};

}  // namespace

// ---- game assignments ------------------------------------------------------------

TCL_GAME_ASSIGNMENTS_MENU::TCL_GAME_ASSIGNMENTS_MENU()
    : m_Title("GAME ASSIGNMENTS"),
      m_Difficulty("GAME DIFFICULTY        ", &m_Data.ucDifficulty, kDifficulty),
      m_AdvertiseSound("ADVERTISE SOUND        ", &m_Data.ucAdvertiseSound, kOnOff),
      m_Exit("EXIT", nullptr),
      m_Guide(kSelectGuide, 0) {
    AddItem(&m_Title);
    AddItem(&m_Difficulty);
    AddItem(&m_AdvertiseSound);
    AddItem(&m_Exit);
    AddItem(&m_Guide);
    SetCursor(-1);
}

void TCL_GAME_ASSIGNMENTS_MENU::OnEnter() {
    // A record that fails to load is replaced by the defaults. The entry values are taken after
    // that, so leaving without a change does not save those defaults.
    if (m_Data.Load() != 0) m_Data.Init();
    m_OnEnter[0] = m_Data.ucDifficulty;
    m_OnEnter[1] = m_Data.ucAdvertiseSound;
}

void TCL_GAME_ASSIGNMENTS_MENU::OnExit() {
    if (m_Data.ucDifficulty == m_OnEnter[0] && m_Data.ucAdvertiseSound == m_OnEnter[1]) return;
    std::printf("TCL_GAME_ASSIGNMENTS_MENU::OnExit save setting\n");
    m_Data.Save();
}

// ---- backup clear ----------------------------------------------------------------

TCL_BACKUP_CLEAR_ITEM::TCL_BACKUP_CLEAR_ITEM(const char* caption) : TCL_LINK_ITEM(caption, nullptr) {}

void TCL_BACKUP_CLEAR_ITEM::OnTick(unsigned long events) {
    // Runs out once, on the step from 1 to 0, and swaps the tabbed caption for the plain one.
    if (m_Countdown > 0 && --m_Countdown == 0) SetCaption(m_Saved ? "CLEARED" : "FAILED");
    TCL_LINK_ITEM::OnTick(events);
}

void TCL_BACKUP_CLEAR_ITEM::OnDecide() {
    // After the clear, a decide is swallowed until the countdown reaches 0; the next one then acts
    // as the plain link. The clearing below therefore runs once until SetCleared(0) arms the item
    // again.
    if (m_Cleared) {
        if (m_Countdown == 0) TCL_LINK_ITEM::OnDecide();
        return;
    }
    AM_SYSDATAwH_BACKUP* record = nullptr;
    if (TCL_DATA::m_this != nullptr) record = TCL_DATA::m_this->m_BackupInfo.m_pRecord;
    // The live credits are cleared first, so that the record takes over the cleared state before
    // it is saved. Without TCL_DATA the live credits are still cleared, but the item shows FAILED.
    amCreditClear();
    if (record != nullptr) {
        amCreditIsModified(1);
        amCreditLoadData(record->m_CreditData);
        amCreditIsModified(2);
        amCreditLoadBookkeeping(&record->m_Bookkeeping);
    }
    // Only a record stored in both copies reads as cleared.
    m_Saved = TCL_DATA::m_this != nullptr && TCL_DATA::m_this->m_BackupInfo.Save() == 0;
    m_Countdown = kHOLD_TICKS;
    m_Cleared = 1;
    SetCaption(m_Saved ? "\tCLEARED\t" : "\tFAILED\t");
}

void TCL_BACKUP_CLEAR_ITEM::OnPrevious() {
    // The cursor stays on this item even after the countdown, since m_Cleared remains set until
    // the menu is entered again.
    if (!m_Cleared) TCL_LINK_ITEM::OnPrevious();
}

void TCL_BACKUP_CLEAR_ITEM::OnNext() {
    if (!m_Cleared) TCL_LINK_ITEM::OnNext();
}

TCL_BACKUP_CLEAR_MENU::TCL_BACKUP_CLEAR_MENU()
    : m_Title("BACKUP CLEAR"), m_Clear("YES (CLEAR)"), m_No("NO (CANCEL)", nullptr), m_Guide(kSelectGuide, 0) {
    AddItem(&m_Title);
    AddItem(&m_Clear);
    AddItem(&m_No);
    AddItem(&m_Guide);
    SetCursor(-1);
}

void TCL_BACKUP_CLEAR_MENU::OnEnter() {
    m_Done = 0;
    m_Clear.SetCaption("YES (CLEAR)");
    m_Clear.SetCleared(0);
    m_Guide.SetCaption(kSelectGuide);
    SetCursor(-1);
}

void TCL_BACKUP_CLEAR_MENU::OnTick(unsigned long events) {
    // m_Done makes the guide change once per visit rather than on every tick.
    if (!m_Done && m_Clear.GetCleared()) {
        m_Done = 1;
        m_Guide.SetCaption("PRESS TEST TO EXIT");
    }
    TCL_MENU::OnTick(events);
}

// ---- bookkeeping -----------------------------------------------------------------

TCL_BOOKKEEPING_DUMMY_MENU::TCL_BOOKKEEPING_DUMMY_MENU()
    : m_Title("BOOKKEEPING 2/2"), m_Text("\tUNDER CONSTRUCTION\t"), m_Guide("PRESS TEST TO EXIT", 1) {
    m_Text.SetCaptionAlign(TCL_TEXT_ALIGN_TITLE);
    AddItem(&m_Title);
    AddItem(&m_Text);
    AddItem(&m_Guide);
    SetCursor(-1);
}

TCL_BOOKKEEPING_MENU::TCL_BOOKKEEPING_MENU() {
    AddPageMenu(&m_Credit);
    AddPageMenu(&m_Dummy);
}

// ---- the menu --------------------------------------------------------------------

TCL_GAME_TEST_MENU::TCL_GAME_TEST_MENU()
    : m_Title("GAME TEST MENU"),
      m_AssignmentsLink("GAME ASSIGNMENTS", &m_Assignments),
      m_InputTestLink("INPUT TEST", &m_InputTest),
      m_OutputTestLink("OUTPUT TEST", &m_OutputTest),
      m_CloseSettingLink("CLOSE SETTING", &m_CloseSetting),
      m_BookkeepingLink("BOOKKEEPING", &m_Bookkeeping),
      m_BackupClearLink("BACKUP CLEAR", &m_BackupClear),
      m_Exit("EXIT", nullptr),
      m_Guide(kSelectGuide, 0) {
    AddItem(&m_Title);
    AddItem(&m_AssignmentsLink);
    AddItem(&m_InputTestLink);
    AddItem(&m_OutputTestLink);
    AddItem(&m_CloseSettingLink);
    // Asked once, at construction: a driver loaded later does not bring these two rows into an
    // existing menu.
    if (tclos::toolLists("/sbin/lsmod", "basebd")) {
        AddItem(&m_BookkeepingLink);
        AddItem(&m_BackupClearLink);
    }
    AddItem(&m_Exit);
    AddItem(&m_Guide);
    SetCursor(-1);
}

void TCL_GAME_TEST_MENU::OnCoExit() { std::printf("TCL_GAME_TEST_MENU::OnCoExit\n"); }
