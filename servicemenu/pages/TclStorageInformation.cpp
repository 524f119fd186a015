/*
 * Shows the installed game and its releases, and runs the uninstall with its YES/NO question.
 * Rendering drives the page: OnRender polls ReadHeader until the boot header is readable, then
 * calls BuildList until at least one release is listed, which enables UNINSTALL. The uninstall
 * item keeps its own state across ticks and deletes the images before it clears the boot data. Its
 * uninstalled flag is shared with the page, which then hides EXIT and lets the guide line leave.
 * OnExit restores the page after an uninstall, while OnEnter clears the flag and restarts the
 * polling.
 */
#include "servicemenu/pages/TclStorageInformation.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "cabinet/amBackup.h"
#include "cabinet/amChunkData.h"
#include "cabinet/amDisk.h"
#include "cabinet/amSysData.h"
#include "servicemenu/pages/TclBootFiles.h"
#include "servicemenu/tcl/TclTest.h"

namespace {

constexpr const char* kGUIDE = "SELECT WITH SERVICE AND PRESS TEST";
constexpr int32_t kCHECK_USEC = 499999;
constexpr unsigned long kPRESS_UP = kTCL_KEY_UP << kTCL_EVENT_PRESS_SHIFT;
constexpr unsigned long kPRESS_LEFT = 0x02UL << kTCL_EVENT_PRESS_SHIFT;
constexpr unsigned long kPRESS_RIGHT = 0x01UL << kTCL_EVENT_PRESS_SHIFT;
constexpr unsigned long kREPEAT_SERVICE = kTCL_KEY_SERVICE << kTCL_EVENT_REPEAT_SHIFT;

void copyText(char* out, size_t size, const std::string& text) { std::snprintf(out, size, "%s", text.c_str()); }

std::string releaseFile(int n) { return "/tmp/vornboot/" + std::to_string(n); }

}  // namespace

// ---- release line ---------------------------------------------------------------

TCL_STORAGE_UNINSTALL_STRING_ITEM::TCL_STORAGE_UNINSTALL_STRING_ITEM() : TCL_ITEM(nullptr) {}

TCL_STORAGE_UNINSTALL_STRING_ITEM::TCL_STORAGE_UNINSTALL_STRING_ITEM(const char* caption) : TCL_ITEM(caption) {}

void TCL_STORAGE_UNINSTALL_STRING_ITEM::SetGameId(const char* gameId) {
    // The precision cuts a longer ID to 4 characters, and a null ID becomes empty text.
    std::snprintf(m_GameId, sizeof(m_GameId), "%.4s", gameId != nullptr ? gameId : "");
}

void TCL_STORAGE_UNINSTALL_STRING_ITEM::SetDiskInfo(unsigned long index, int major, int minor, int a, int b, int c) {
    m_Index = index;
    m_Major = major;
    m_Minor = minor;
    m_Date[0] = a;
    m_Date[1] = b;
    m_Date[2] = c;
}

TCL_LOCATOR TCL_STORAGE_UNINSTALL_STRING_ITEM::OnRender(const TCL_LOCATOR& at) {
    if (GetVisible()) {
        char caption[kCAPTION_SIZE];
        // Index 3, version 1 and 3, date 2007, 2, 27 give "3)  ABCD:1.03  2007/02/27". The index
        // is padded to 4 columns so the IDs line up, and both version parts print in hexadecimal.
        std::snprintf(caption, sizeof(caption), "%-4s%s:%x.%02x  %04d/%02d/%02d",
                      (std::to_string(m_Index) + ")").c_str(), m_GameId, unsigned(m_Major), unsigned(m_Minor),
                      m_Date[0], m_Date[1], m_Date[2]);
        SetCaption(caption);
    }
    return TCL_ITEM::OnRender(at);
}

// ---- UNINSTALL ------------------------------------------------------------------

TCL_STORAGE_UNINSTALL_ITEM::TCL_STORAGE_UNINSTALL_ITEM(const char* caption) : TCL_CURSOR_ITEM(caption) {}

TCL_STORAGE_UNINSTALL_ITEM::~TCL_STORAGE_UNINSTALL_ITEM() = default;

void TCL_STORAGE_UNINSTALL_ITEM::OnTick(unsigned long events) {
    // Counted before the cursor test, so the countdown goes on while the cursor is elsewhere.
    if (m_Uninstalled && m_Countdown > 0 && --m_Countdown == 0) SetCaption("UNINSTALLED");
    m_cursor = events & kTCL_EVENT_CURSOR;
    if (!m_cursor) return;
    // Decided before the directions are looked at, so a decide acts on the answer as it stood
    // before this tick.
    if (events & kTCL_EVENT_DECIDE) OnDecide();
    // While the question is up, direction keys choose the answer and do not move the menu cursor.
    // After an uninstall neither branch runs, which keeps the cursor on this item.
    if (m_Confirming) {
        if (events & kPRESS_UP) return;
        if (events & kPRESS_LEFT)
            OnCursorLR(-1);
        else if (events & (kPRESS_RIGHT | kREPEAT_SERVICE))
            OnCursorLR(+1);
    } else if (!m_Uninstalled) {
        if (events & kTCL_EVENT_PREVIOUS)
            OnPrevious();
        else if (events & kTCL_EVENT_NEXT)
            OnNext();
    }
}

void TCL_STORAGE_UNINSTALL_ITEM::OnCursorLR(int direction) {
    // The added 2 keeps the remainder from going negative: from 0, a step of -1 gives -1, then 1.
    // With two answers, either direction simply switches between them.
    m_Answer = ((m_Answer + direction) % 2 + 2) % 2;
}

void TCL_STORAGE_UNINSTALL_ITEM::OnDecide() {
    if (m_Uninstalled) {
        // A decide during the countdown is swallowed; the base class gets it once the count is 0.
        if (m_Countdown == 0) TCL_CURSOR_ITEM::OnDecide();
        return;
    }
    if (!m_Confirming) {
        m_Confirming = 1;
    } else if (m_Answer == 1) {
        m_Confirming = 0;
    } else {
        // When this fails, m_Confirming stays set, so the question remains on screen and another
        // decide on YES tries again.
        Uninstall();
    }
}

bool TCL_STORAGE_UNINSTALL_ITEM::Uninstall() {
    amDiskInit();
    // The volume object is made on first use and kept for later attempts; amDiskVolumeInit runs on
    // it each time.
    if (!m_pVolume) m_pVolume = std::make_unique<AM_DISK_VOLUME>();
    AM_DISK_VOLUME* volume = m_pVolume.get();
    amDiskVolumeInit(volume);
    if (amDiskDstVolumeOpen(volume, kVOLUME) != 0) return false;
    if (amDiskVolumeSearch(volume, 0) != 0) {
        amDiskVolumeClose(volume);
        return false;
    }
    int32_t deleted = amDiskVolumeDelete(volume, 0);
    // Closed before the result is tested, so the volume does not stay open when the delete fails.
    amDiskVolumeClose(volume);
    // The boot data below still describes the game, so it is cleared only after the images are
    // gone.
    if (deleted != 0) return false;

    // An empty GBID chunk is what ReadHeader reports as "GAME PROGRAM NOT FOUND".
    amChunkDataSet(tclboot::kBOOT_FILE, "GBID", nullptr, 0);
    // The boot loader learns of the uninstall only from this chunk.
    if (amChunkDataCheckFile(tclboot::kTESTMODE_FILE) != 0) amChunkDataCreateFile(tclboot::kTESTMODE_FILE);
    amChunkDataSet(tclboot::kTESTMODE_FILE, "UNIN", nullptr, 0);
    for (const char* name : {"keydisc", "gameid", "major", "minor", "dipsw"})
        amChunkDataDeleteFile((std::string("/tmp/vornboot/") + name).c_str());
    // Release files are numbered from 0 without gaps, as BuildList reads them too, so the first
    // one that cannot be deleted ends the loop.
    for (int n = 0; n < 10; ++n)
        if (amChunkDataDeleteFile(releaseFile(n).c_str()) != 0) break;

    m_Uninstalled = 1;
    // The caption with tabs stays for the 180 ticks of the countdown, then OnTick puts the plain
    // one in its place.
    SetCaption("\tUNINSTALLED\t");
    m_Countdown = kCOUNTDOWN;
    m_Confirming = 0;
    AM_SYSDATAwH_BOOTID_CRC cleared{};
    amBackupRecordWriteDup(&cleared, amSysDataRecord_BootIdCrc);
    return true;
}

const char* TCL_STORAGE_UNINSTALL_ITEM::GetCaption() {
    const char* caption = TCL_CURSOR_ITEM::GetCaption();
    // Without a question the base caption goes out unchanged, and m_Text and m_Underline keep
    // their old contents.
    if (!m_Confirming) return caption;
    std::snprintf(m_Text, sizeof(m_Text), "%s YES NO", caption);
    // Under "YES" or "NO" once the tabs are dropped.
    std::snprintf(m_Underline, sizeof(m_Underline), "\t%30s\t", "");
    // The offsets fit a base caption of 11 characters: after a space, YES takes columns 12 to 14
    // and NO columns 16 and 17. The leading tab in m_Underline moves each start by one, to 13 and
    // 17. A caption of another length needs other offsets.
    if (m_Answer == 0)
        std::memset(m_Underline + 13, '_', 3);
    else
        std::memset(m_Underline + 17, '_', 2);
    return m_Text;
}

TCL_LOCATOR TCL_STORAGE_UNINSTALL_ITEM::OnRender(const TCL_LOCATOR& at) {
    if (GetVisible() && m_Confirming && TCL_DRAW::m_this != nullptr) {
        // Called for its side effect: it rebuilds m_Underline for the current answer, which is
        // drawn on the next line.
        GetCaption();
        TCL_DRAW::m_this->DrawText(at, m_Underline, GetDisabled() ? kTCL_COLOR_GREY : kTCL_COLOR_WHITE,
                                   GetCaptionAlign(), 1);
    }
    return TCL_CURSOR_ITEM::OnRender(at);
}

// ---- the page -------------------------------------------------------------------

TCL_STORAGE_INFORMATION_MENU::TCL_STORAGE_INFORMATION_MENU()
    : m_Title("STORAGE INFORMATION"),
      m_StatusLine("", m_Status),
      m_GameIdLine("  GAME ID          ", m_GameId),
      m_ProgramTypeLine("  PROGRAM TYPE     ", m_ProgramType),
      m_Blank(" "),
      m_BlankAfterList(" "),
      m_Uninstall("UNINSTALL"),
      m_Exit("EXIT", nullptr),
      m_Guide(kGUIDE, 0) {
    ResetTexts();
    m_StatusLine.SetCaptionAlign(TCL_TEXT_ALIGN_TITLE);
    AddItem(&m_Title);
    AddItem(&m_StatusLine);
    AddItem(&m_GameIdLine);
    AddItem(&m_ProgramTypeLine);
    AddItem(&m_Blank);
    // All ten lines join the menu now but stay hidden; BuildList later fills and shows those that
    // have a release file.
    for (TCL_STORAGE_UNINSTALL_STRING_ITEM& release : m_Release) {
        release.SetVisible(0);
        AddItem(&release);
    }
    m_BlankAfterList.SetVisible(0);
    AddItem(&m_BlankAfterList);
    // Stays disabled until BuildList has found a release to remove.
    m_Uninstall.SetDisabled(1);
    AddItem(&m_Uninstall);
    AddItem(&m_Exit);
    AddItem(&m_Guide);
    SetCursor(-1);
}

void TCL_STORAGE_INFORMATION_MENU::ResetTexts() {
    copyText(m_Status, sizeof(m_Status), "\tCHECKING\t");
    copyText(m_GameId, sizeof(m_GameId), "    ");
    copyText(m_ProgramType, sizeof(m_ProgramType), "      ");
}

void TCL_STORAGE_INFORMATION_MENU::OnEnter() {
    std::puts("TCL_STORAGE_INFORMATION_MENU::OnEnter");
    for (TCL_STORAGE_UNINSTALL_STRING_ITEM& release : m_Release) release.SetVisible(0);
    m_BlankAfterList.SetVisible(0);
    m_Uninstall.SetDisabled(1);
    m_Guide.SetDisabled(0);
    m_Uninstall.SetUninstalled(0);
    m_HeaderRead = m_GameFound = m_ListBuilt = 0;
    // The first header read is timed from here, so "CHECKING" shows for about half a second on a
    // first visit.
    amTimerGet(&m_Stamp);
    SetCursor(-1);
}

void TCL_STORAGE_INFORMATION_MENU::OnExit() {
    std::puts("TCL_STORAGE_INFORMATION_MENU::OnExit");
    // Without an uninstall the texts are kept, and the next visit shows them until the header is
    // read again.
    if (!m_Uninstall.GetUninstalled()) return;
    std::puts("TCL_STORAGE_INFORMATION_MENU::OnExit Uninstalled");
    ResetTexts();
    m_HeaderRead = m_GameFound = m_ListBuilt = 0;
    m_Uninstall.SetDisabled(1);
    m_Uninstall.SetCaption("UNINSTALL");
    // Undoes what OnRender changed after the uninstall: the hidden EXIT and the guide's caption
    // and exit role.
    m_Exit.SetVisible(1);
    m_Guide.SetCaption(kGUIDE);
    m_Guide.SetExitOnDecide(0);
    // The uninstalled flag stays up until the next entry: the menu below
    // reads it when it learns that this page was left.
}

void TCL_STORAGE_INFORMATION_MENU::ReadHeader() {
    AM_TIMEVAL now;
    amTimerGet(&now);
    int32_t passed = amTimerDiffUsec(&m_Stamp, &now);
    // A difference that wrapped is overdue too.
    if (passed <= kCHECK_USEC && passed >= 0) return;
    // Stamped before the read, so a failed read is tried again half a second later and not on
    // every frame.
    m_Stamp = now;
    uint8_t header[tclboot::kHEADER_SIZE] = {};
    uint32_t length = sizeof(header);
    if (amChunkDataGet(tclboot::kBOOT_FILE, "GBID", header, &length) != 0) return;
    m_StatusLine.SetCaptionAlign(TCL_TEXT_ALIGN_LEFT);
    // A successful read of zero length means that no game is installed, which differs from a
    // failed read: it ends the polling.
    bool found = length != 0;
    if (found) {
        copyText(m_Status, sizeof(m_Status), tclboot::headerTitle(header));
        copyText(m_GameId, sizeof(m_GameId), tclboot::headerGameId(header));
        copyText(m_ProgramType, sizeof(m_ProgramType), tclboot::headerProgramType(header));
        m_GameFound = 1;
    } else {
        copyText(m_Status, sizeof(m_Status), "GAME PROGRAM NOT FOUND");
    }
    // The three lines are disabled together when there is no game, and enabled again if a later
    // visit finds one.
    for (TCL_ITEM* line : {static_cast<TCL_ITEM*>(&m_StatusLine), static_cast<TCL_ITEM*>(&m_GameIdLine),
                           static_cast<TCL_ITEM*>(&m_ProgramTypeLine)})
        line->SetDisabled(found ? 0 : 1);
    m_HeaderRead = 1;
}

void TCL_STORAGE_INFORMATION_MENU::BuildList() {
    std::string line;
    int major = 0;
    // Leaving without setting m_ListBuilt makes OnRender try again on the next frame, so files
    // that appear late are still picked up.
    if (!tclboot::readFirstLine("/tmp/vornboot/major", &line) || !tclboot::parseMajor(line, &major)) return;
    int shown = 0;
    for (int j = 0; j < kRELEASE_COUNT; ++j) {
        int year, month, day;
        if (!tclboot::readFirstLine(releaseFile(j).c_str(), &line) ||
            !tclboot::parseReleaseDate(line, &year, &month, &day))
            break;
        m_Release[j].SetGameId(m_GameId);
        // The file number serves as both the list index and the minor version: file 2 under major
        // 1 is listed as "2)" with version 1.02.
        m_Release[j].SetDiskInfo(unsigned(j), major, j, year, month, day);
        m_Release[j].SetVisible(1);
        ++shown;
    }
    // m_ListBuilt stays 0 here as well, so an empty list is looked for again on the next frame.
    if (shown == 0) {
        m_Uninstall.SetDisabled(1);
        return;
    }
    m_Uninstall.SetDisabled(0);
    m_BlankAfterList.SetVisible(1);
    m_ListBuilt = 1;
}

TCL_LOCATOR TCL_STORAGE_INFORMATION_MENU::OnRender(const TCL_LOCATOR& at) {
    if (!m_HeaderRead) ReadHeader();
    // Needs the header first, because BuildList copies m_GameId into each release line.
    if (m_GameFound && !m_ListBuilt) BuildList();
    // The uninstalled flag outlives OnExit, but m_GameFound does not; testing both keeps a page
    // that was already left from hiding EXIT again.
    if (m_Uninstall.GetUninstalled() && m_GameFound) {
        m_Exit.SetVisible(0);
        m_Guide.SetCaption("PRESS TEST TO EXIT");
        m_Guide.SetExitOnDecide(1);
    }
    return TCL_MENU::OnRender(at);
}
