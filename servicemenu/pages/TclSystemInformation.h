// "SYSTEM INFORMATION": the main board, storage, base board, graphics and
// sound facts, filled anew on every entry. Ten SERVICE presses then TEST
// reveal the hidden lines; in develop mode they start editing the region.
#pragma once

#include "servicemenu/tcl/TclItem.h"
#include "servicemenu/tcl/TclMenu.h"

class TCL_SYSTEM_INFORMATION_MENU : public TCL_MENU {
public:
    enum TEXT {
        kMAIN_SERIAL, kKERNEL, kBOOT, kREGION, kMEMORY, kSTORAGE_MODEL, kSTORAGE_SIZE,
        kBASE_SERIAL, kBASE_FIRM, kGRAPHICS, kSOUND, kTEXT_COUNT
    };
    static constexpr int kTEXT_SIZE = 64;

    TCL_SYSTEM_INFORMATION_MENU();
    void OnEnter() override;
    void OnTick(unsigned long events) override;

    const char* GetText(int n) const { return m_text[n]; }

protected:
    TCL_TITLE_ITEM m_Title;
    TCL_BOOL_ITEM m_DevelopModeItem;
    TCL_ITEM m_MotherBoard;
    TCL_STRING_ITEM m_MainSerial;
    TCL_STRING_ITEM m_Kernel;
    TCL_STRING_ITEM m_Boot;
    TCL_STRING_ITEM m_RegionName;
    TCL_TOGGLE_ITEM m_RegionToggle;
    TCL_STRING_ITEM m_Memory;
    TCL_ITEM m_StorageDevice;
    TCL_STRING_ITEM m_StorageModel;
    TCL_STRING_ITEM m_StorageSize;
    TCL_ITEM m_BaseBoard;
    TCL_STRING_ITEM m_BaseSerial;
    TCL_STRING_ITEM m_BaseFirm;
    TCL_ITEM m_GraphicBoard;
    TCL_STRING_ITEM m_Graphics;
    TCL_ITEM m_SoundBoardLine;
    TCL_STRING_ITEM m_Sound;
    TCL_GUIDE_ITEM m_Guide;

    long m_DevelopMode = 0;
    char m_text[kTEXT_COUNT][kTEXT_SIZE] = {};
    unsigned char m_Region = 0;
    int m_PressCount = 0;
    int m_Mode = 0;

private:
    void SetRegionName();
    void ShowHiddenLines();
};
