// The display and sound test pages of the system test menu: the two-page
// "MONITOR TEST" (colour gradation chart, grid), the "FONT TEST" and the
// "SPEAKER TEST" with its looping 1 kHz tone on six routable outputs.
#pragma once

#include "servicemenu/tcl/TclItem.h"
#include "servicemenu/tcl/TclMenu.h"
#include "servicemenu/tcl/TclSound.h"

class TCL_GRADATION_TEST_MENU : public TCL_MENU {
public:
    TCL_GRADATION_TEST_MENU();
    TCL_LOCATOR OnRender(const TCL_LOCATOR& at) override;
    // The four 32-step colour bands on the current engine.
    static void GradationTest();

protected:
    TCL_TITLE_ITEM m_Title;
    TCL_GUIDE_ITEM m_Guide;
};

class TCL_GRID_TEST_MENU : public TCL_MENU {
public:
    TCL_GRID_TEST_MENU();
    TCL_LOCATOR OnRender(const TCL_LOCATOR& at) override;
    // An 8 by 8 grid over the current engine's screen.
    static void GridTest();

protected:
    TCL_TITLE_ITEM m_Title;
    TCL_GUIDE_ITEM m_Guide;
};

class TCL_MONITOR_TEST_MENU : public TCL_CONTINUOUS_MENU {
public:
    TCL_MONITOR_TEST_MENU();

protected:
    TCL_GRADATION_TEST_MENU m_Gradation;
    TCL_GRID_TEST_MENU m_Grid;
};

class TCL_FONT_TEST_MENU : public TCL_MENU {
public:
    static constexpr int kLINES = 8;

    TCL_FONT_TEST_MENU();

protected:
    TCL_TITLE_ITEM m_Title;
    TCL_ITEM* m_pLine[kLINES];   // owned
    TCL_GUIDE_ITEM m_Guide;

public:
    ~TCL_FONT_TEST_MENU() override;
};

class TCL_SPEAKER_TEST_MENU : public TCL_MENU {
public:
    static constexpr int kOUTPUTS = 6;
    static constexpr int kSAMPLES = 44100;   // one second at 44100 Hz

    TCL_SPEAKER_TEST_MENU();
    void OnEnter() override;
    void OnExit() override;
    void OnTick(unsigned long events) override;

    void SelectSpeaker();
    void ClearOutputChanged();
    bool GetOutputChanged();
    void ChangePlayRoute();
    void SetPlayRoute(int mask);
    // 0 while the tone plays; -1 when there is no buffer for it.
    int StartPlaySound();
    void StopPlaySound();
    // -1 for a negative value, no array, or a frequency above half the rate.
    static int MakeTestWave(int frequency, int rate, int amplitude, short* samples, int count);

    const short* GetSamples() const { return m_Samples; }
    unsigned char GetSwitch(int n) const { return m_Switch[n]; }

protected:
    // Right, left, rear right, rear left, centre, woofer.
    unsigned char m_Switch[kOUTPUTS] = {};
    void* m_pBuffer = nullptr;
    TclSoundConfig m_Config{1, 44100, 16};
    TclSoundData m_Data{kSAMPLES * 2, nullptr};
    short m_Samples[kSAMPLES] = {};
    TCL_TITLE_ITEM m_Title;
    TCL_TOGGLE_ITEM m_Right, m_Left, m_RearRight, m_RearLeft, m_Center, m_Woofer;
    TCL_ITEM m_Blank;
    TCL_LINK_ITEM m_Exit;
    TCL_GUIDE_ITEM m_Guide;
    TCL_TOGGLE_ITEM* m_pToggle[kOUTPUTS];
};
