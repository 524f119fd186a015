/*
 * Collects the cabinet's hardware and version facts into text lines on entry, and hides two
 * functions behind a key sequence. OnEnter fills the shared text buffers from the stored records,
 * the boot version file and the tool listings, and hides or disables lines that have no data.
 * OnTick counts SERVICE presses; ten of them followed by TEST reveal the extra lines, or in
 * develop mode open the region for editing. While editing it swaps the meaning of the two keys
 * before passing the events to the base menu. The edited region goes into the static record, is
 * shown again from there and is then saved.
 */
#include "servicemenu/pages/TclSystemInformation.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "cabinet/amLib.h"
#include "cabinet/amOsinfo.h"
#include "device/shell/Runner.h"
#include "servicemenu/pages/TclData.h"
#include "servicemenu/pages/TclOsFacts.h"
#include "servicemenu/tcl/TclTest.h"

namespace {

constexpr unsigned long kSERVICE_PRESS = kTCL_KEY_SERVICE << kTCL_EVENT_PRESS_SHIFT;
constexpr unsigned long kDECIDE_PRESS = kTCL_EVENT_DECIDE;

// The order matters: m_Region in the static record is used directly as an index, 0 to 2. The null
// ends the list for the toggle item.
const char* kRegionList[] = {"JP", "US", "EX", nullptr};

// count hexadecimal characters from text at *at; false when they are not
// all there or do not start with a digit.
bool hexField(const std::string& text, size_t* at, size_t count, unsigned* value) {
    // Too little text leaves *at and *value as they were; a later failure has already moved *at
    // past the field.
    if (*at + count > text.size()) return false;
    std::string field = text.substr(*at, count);
    *at += count;
    unsigned v = 0;
    int digits = 0;
    for (char c : field) {
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        // Parsing stops at the first other character, so "1G" gives 1 and still uses up both
        // characters.
        if (d < 0) break;
        v = v * 16 + unsigned(d);
        ++digits;
    }
    if (digits == 0) return false;
    *value = v;
    return true;
}

// Null when the shared data or its record is missing, so callers test the result before using it.
AM_SYSDATAwH_STATIC* staticRecord() { return TCL_DATA::m_this ? TCL_DATA::m_this->m_StaticInfo.m_pRecord : nullptr; }

}  // namespace

TCL_SYSTEM_INFORMATION_MENU::TCL_SYSTEM_INFORMATION_MENU()
    : m_Title("SYSTEM INFORMATION"),
      m_DevelopModeItem("DEVELOP MODE     ", &m_DevelopMode, "YES", "NO"),
      m_MotherBoard("MOTHER BOARD"),
      m_MainSerial("  SERIAL NO.     ", m_text[kMAIN_SERIAL]),
      m_Kernel("  KERNEL VERSION ", m_text[kKERNEL]),
      m_Boot("  BOOT VERSION   ", m_text[kBOOT]),
      m_RegionName("  REGION         ", m_text[kREGION]),
      m_RegionToggle("REGION         ", &m_Region, kRegionList),
      m_Memory("  MEMORY SIZE    ", m_text[kMEMORY]),
      m_StorageDevice("STORAGE DEVICE"),
      m_StorageModel("  STORAGE MODEL  ", m_text[kSTORAGE_MODEL]),
      m_StorageSize("  STORAGE SIZE   ", m_text[kSTORAGE_SIZE]),
      m_BaseBoard("BASE BOARD"),
      m_BaseSerial("  SERIAL NO.     ", m_text[kBASE_SERIAL]),
      m_BaseFirm("  FIRM VERSION   ", m_text[kBASE_FIRM]),
      m_GraphicBoard("GRAPHIC BOARD"),
      m_Graphics("  DEVICE ID      ", m_text[kGRAPHICS]),
      m_SoundBoardLine("SOUND BOARD"),
      m_Sound("  ", m_text[kSOUND]),
      m_Guide("PRESS TEST TO EXIT", 1) {
    TCL_ITEM* items[] = {&m_Title,        &m_DevelopModeItem, &m_MotherBoard, &m_MainSerial,    &m_Kernel,
                         &m_Boot,         &m_RegionName,      &m_RegionToggle, &m_Memory,       &m_StorageDevice,
                         &m_StorageModel, &m_StorageSize,     &m_BaseBoard,   &m_BaseSerial,    &m_BaseFirm,
                         &m_GraphicBoard, &m_Graphics,        &m_SoundBoardLine, &m_Sound,      &m_Guide};
    for (TCL_ITEM* item : items) AddItem(item);
    m_RegionToggle.SetVisible(0);
    // Decided once at construction, while OnEnter reads the mode again on each visit.
    if (!amLibIsDevelopMode()) m_DevelopModeItem.SetVisible(0);
    SetCursor(-1);
}

void TCL_SYSTEM_INFORMATION_MENU::SetRegionName() {
    AM_SYSDATAwH_STATIC* st = staticRecord();
    int region = st ? st->m_Region : -1;
    // A missing record arrives here as -1 and prints "Unknown", like any value outside the list.
    std::snprintf(m_text[kREGION], kTEXT_SIZE, "%s", region >= 0 && region <= 2 ? kRegionList[region] : "Unknown");
}

void TCL_SYSTEM_INFORMATION_MENU::ShowHiddenLines() {
    m_StorageModel.SetVisible(1);
    m_SoundBoardLine.SetVisible(1);
    m_Sound.SetVisible(1);
}

void TCL_SYSTEM_INFORMATION_MENU::OnEnter() {
    std::printf("TCL_SYSTEM_INFORMATION_MENU - OnEnter()\n");
    m_DevelopMode = amLibIsDevelopMode();
    m_PressCount = 0;
    m_Mode = 0;
    // Lines revealed by the key sequence are hidden again on the next entry; in develop mode their
    // visibility is left alone.
    if (!m_DevelopMode) {
        m_StorageModel.SetVisible(0);
        m_SoundBoardLine.SetVisible(0);
        m_Sound.SetVisible(0);
    }
    m_Guide.SetVisible(0);
    for (auto& text : m_text) text[0] = 0;

    const TCL_OS_INFO* os = TCL_DATA::m_this ? &TCL_DATA::m_this->m_OsInfo : nullptr;
    if (AM_SYSDATAwH_STATIC* st = staticRecord())
        std::snprintf(m_text[kMAIN_SERIAL], kTEXT_SIZE, "%.*s", int(sizeof(st->m_SerialId)), st->m_SerialId);
    if (os) std::snprintf(m_text[kKERNEL], kTEXT_SIZE, "%s", os->m_KernelRelease);

    // "MMmmBBBB" in hexadecimal: major, minor, build.
    char version[9] = {};
    int32_t got = device::runner().readFile("/boot/version", version, sizeof(version));
    if (got > 0) {
        // Built from the byte count, because the file need not supply a terminating zero.
        std::string text(version, size_t(got));
        size_t at = 0;
        unsigned v = 0;
        char* out = m_text[kBOOT];
        // Each part is added only if the one before it parsed: "0102001A" gives "1.02(BUILD
        // 001A)", and a file holding just "0102" gives "1.02".
        if (hexField(text, &at, 2, &v)) {
            std::snprintf(out, kTEXT_SIZE, "%X", v);
            if (hexField(text, &at, 2, &v)) {
                std::snprintf(out + std::strlen(out), kTEXT_SIZE - std::strlen(out), ".%02X", v);
                if (hexField(text, &at, 4, &v))
                    std::snprintf(out + std::strlen(out), kTEXT_SIZE - std::strlen(out), "(BUILD %04X)", v);
            }
        }
    }

    SetRegionName();
    std::snprintf(m_text[kMEMORY], kTEXT_SIZE, "%d MB", os ? os->m_MemorySize : 0);

    // An empty model name stands for no storage; its lines are then disabled and the two values
    // stay blank.
    bool storage = os && os->m_StorageModel[0] != 0;
    if (storage) {
        std::snprintf(m_text[kSTORAGE_MODEL], kTEXT_SIZE, "%s", os->m_StorageModel);
        std::snprintf(m_text[kSTORAGE_SIZE], kTEXT_SIZE, "%d MB", os->m_StorageSize);
    } else {
        m_StorageDevice.SetDisabled(1);
        m_StorageModel.SetDisabled(1);
        m_StorageSize.SetDisabled(1);
    }

    // A tool that cannot be run also counts as not listing the board, so the three lines disappear
    // in that case too.
    if (!tclos::toolLists("/sbin/lspci", "MPC8272")) {
        m_BaseBoard.SetVisible(0);
        m_BaseSerial.SetVisible(0);
        m_BaseFirm.SetVisible(0);
    } else {
        std::snprintf(m_text[kBASE_FIRM], kTEXT_SIZE, "-.--");
        // The board is asked for its data only with its driver loaded. Otherwise the serial number
        // stays blank and the firmware shows "-.--".
        if (tclos::toolLists("/sbin/lsmod", "basebd")) {
            char serial[17] = {};
            char firm[32] = {};
            if (amOsinfoGetBaseBoardSerialId(serial) == 0)
                std::snprintf(m_text[kBASE_SERIAL], kTEXT_SIZE, "%.16s", serial);
            else
                std::snprintf(m_text[kBASE_SERIAL], kTEXT_SIZE, "Unknown");
            if (amOsinfoGetBaseBoardFirmVersion(firm) == 0)
                std::snprintf(m_text[kBASE_FIRM], kTEXT_SIZE, "%.31s", firm);
            else
                std::snprintf(m_text[kBASE_FIRM], kTEXT_SIZE, "Unknown");
        }
    }

    if (os) {
        std::snprintf(m_text[kGRAPHICS], kTEXT_SIZE, "%s", os->m_GraphicsDeviceId);
        std::snprintf(m_text[kSOUND], kTEXT_SIZE, "%s", os->m_SoundBoard);
    }
    // The guide was hidden while the values were gathered and returns once they are complete.
    m_Guide.SetVisible(1);
}

void TCL_SYSTEM_INFORMATION_MENU::OnTick(unsigned long events) {
    if (!m_DevelopMode) {
        if (events & kSERVICE_PRESS) ++m_PressCount;
        // The press is counted first, so a tenth SERVICE press in the same tick as TEST is enough.
        // m_Mode keeps the sequence from running twice in one visit.
        if ((events & kDECIDE_PRESS) && m_PressCount > 9 && !m_Mode) {
            ShowHiddenLines();
            m_Mode = 1;
            m_PressCount = 0;
            // Removed so that the same TEST press does not also leave the page through the guide
            // line.
            events &= ~kDECIDE_PRESS;
        }
    } else if (!m_Mode) {
        if (events & kSERVICE_PRESS) ++m_PressCount;
        if ((events & kDECIDE_PRESS) && m_PressCount > 9) {
            events &= ~kDECIDE_PRESS;
            AM_SYSDATAwH_STATIC* st = staticRecord();
            // Editing starts from the stored region, or from 0 without a record.
            m_RegionToggle.SetValue(st ? st->m_Region : 0);
            m_RegionToggle.SetVisible(1);
            m_RegionName.SetVisible(0);
            m_Mode = 1;
            m_PressCount = 0;
            // Necessary because SERVICE is passed on as a decide during editing, and the guide
            // would otherwise take it as the wish to exit.
            m_Guide.SetExitOnDecide(0);
            SetCursor(-1);
        }
    } else if (events & kSERVICE_PRESS) {
        // While the region is edited SERVICE steps it.
        events = (events & ~kSERVICE_PRESS) | kDECIDE_PRESS;
    } else if (events & kDECIDE_PRESS) {
        // Stored before SetRegionName, which reads the text's index back from the record.
        if (AM_SYSDATAwH_STATIC* st = staticRecord()) st->m_Region = m_Region;
        SetRegionName();
        m_RegionToggle.SetVisible(0);
        m_RegionName.SetVisible(1);
        if (TCL_DATA::m_this) TCL_DATA::m_this->m_StaticInfo.Save();
        // The guide may exit again from here on, but this TEST press must not trigger it, so the
        // decide bit is exchanged for a SERVICE press below.
        m_Guide.SetExitOnDecide(1);
        m_Mode = 0;
        events = (events & ~kDECIDE_PRESS) | kSERVICE_PRESS;
    }
    // The base menu sees the events as changed above, so the swaps and removals have to come
    // before this call.
    TCL_MENU::OnTick(events);
}
