/*
 * Draws the two monitor charts and the font sheet, and plays a test tone whose outputs the
 * operator switches. The charts draw straight on the current TCL_DRAW and do nothing without one.
 * On the speaker page the toggles write m_Switch; a tick that finds a changed toggle turns the
 * switches into a bit mask, and the mask sets the level of each output. The sound buffer lives
 * from OnEnter to OnExit, and routing has no effect without it.
 */
#include "servicemenu/pages/TclDisplayTest.h"

#include <cmath>
#include <cstdio>

#include "servicemenu/tcl/TclDraw.h"

namespace {

// The engine's screen as the pages draw on it: across the turned screen
// when the engine stands on its side.
void screenSize(TCL_DRAW* draw, int* w, int* h) {
    // An engine that reports 640 by 480 while vertical gives w = 480 and h = 640.
    bool vertical = draw->IsVertical();
    *w = vertical ? draw->GetScreenHeight() : draw->GetScreenWidth();
    *h = vertical ? draw->GetScreenWidth() : draw->GetScreenHeight();
}

void border(TCL_DRAW* draw, int w, int h) {
    draw->DrawLine(0, 0, w - 1, 0, kTCL_COLOR_WHITE);
    draw->DrawLine(w - 1, 0, w - 1, h - 1, kTCL_COLOR_WHITE);
    draw->DrawLine(w - 1, h - 1, 0, h - 1, kTCL_COLOR_WHITE);
    draw->DrawLine(0, h - 1, 0, 0, kTCL_COLOR_WHITE);
}

}  // namespace

// ---- monitor ---------------------------------------------------------------------

TCL_GRADATION_TEST_MENU::TCL_GRADATION_TEST_MENU()
    : m_Title("MONITOR TEST 1/2", 2UL), m_Guide("PRESS TEST TO NEXT", 1, 2, 1) {
    AddItem(&m_Title);
    AddItem(&m_Guide);
    SetCursor(-1);
}

TCL_LOCATOR TCL_GRADATION_TEST_MENU::OnRender(const TCL_LOCATOR& at) {
    // The chart fills the whole screen, so it has to come before the title and guide or it would
    // wipe them out.
    GradationTest();
    TCL_LOCATOR next(at);
    return TCL_MENU::OnRender(next.Move(0, 1));
}

void TCL_GRADATION_TEST_MENU::GradationTest() {
    TCL_DRAW* draw = TCL_DRAW::m_this;
    if (draw == nullptr) return;
    int w, h;
    screenSize(draw, &w, &h);
    draw->DrawRectangle(0, 0, w - 1, h - 1, 0);
    border(draw, w, h);
    bool vertical = draw->IsVertical();
    // Sizes scale from a 640 by 480 layout, or 480 by 640 when vertical. At 640 by 480, u = 13 and
    // a = 80, so the chart spans x from 112 to 528 and y from 80 to 400, centred on the screen.
    int u = w * 13 / (vertical ? 480 : 640);
    int a = h * 80 / (vertical ? 640 : 480);
    int l = w / 2 - 16 * u, r = w / 2 + 16 * u, t = h / 2 - 2 * a, b = h / 2 + 2 * a;
    draw->DrawLine(l - 1, t - 1, r, t - 1, kTCL_COLOR_WHITE);
    draw->DrawLine(r, t - 1, r, b, kTCL_COLOR_WHITE);
    draw->DrawLine(r, b, l - 1, b, kTCL_COLOR_WHITE);
    draw->DrawLine(l - 1, b, l - 1, t - 1, kTCL_COLOR_WHITE);
    int cx = draw->GetCharaSizeX(), cy = draw->GetCharaSizeY();
    draw->DrawText(l - cx / 2 + 1, t - cy - 1, kTCL_COLOR_WHITE, "1");
    draw->DrawText(r - cx + 2, t - cy - 1, kTCL_COLOR_WHITE, "32");
    // Each multiplier copies the level into one byte of the colour, the last one into the upper
    // three at once. Level 255 gives 0xFF000000 in the first band and 0xFFFFFF00 in the fourth;
    // the lowest byte stays 0.
    static constexpr unsigned long kBand[4] = {0x1000000UL, 0x10000UL, 0x100UL, 0x1010100UL};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 32; ++j) {
            // Integer steps from 0 at j = 0 to exactly 255 at j = 31; j = 16 gives 131.
            unsigned long level = static_cast<unsigned long>(j * 255 / 31);
            unsigned long colour = level * kBand[i];
            for (int x = l + u * j; x <= l + u * (j + 1) - 1; ++x)
                draw->DrawLine(x, t + a * i, x, t + a * (i + 1), colour);
        }
    }
}

TCL_GRID_TEST_MENU::TCL_GRID_TEST_MENU() : m_Title("MONITOR TEST 2/2", 2UL), m_Guide("PRESS TEST TO EXIT", 1, 2, 1) {
    AddItem(&m_Title);
    AddItem(&m_Guide);
    SetCursor(-1);
}

TCL_LOCATOR TCL_GRID_TEST_MENU::OnRender(const TCL_LOCATOR& at) {
    GridTest();
    TCL_LOCATOR next(at);
    return TCL_MENU::OnRender(next.Move(0, 1));
}

void TCL_GRID_TEST_MENU::GridTest() {
    TCL_DRAW* draw = TCL_DRAW::m_this;
    if (draw == nullptr) return;
    int w, h;
    screenSize(draw, &w, &h);
    draw->DrawRectangle(0, 0, w - 1, h - 1, 0);
    int stepX = w / 8, stepY = h / 8;
    // A screen under eight units has no cells to draw: its edges alone.
    if (stepX <= 0 || stepY <= 0) {
        if (w > 0 && h > 0) border(draw, w, h);
        // The loops below advance by the step, so a step of 0 would never end them.
        return;
    }
    // Every cell draws its own left and right edge, so neighbours meet in a double line: with w =
    // 640 the lines fall at 0 and 79, 80 and 159, up to 560 and 639.
    for (int x = 0; x < w;) {
        draw->DrawLine(x, 0, x, h, kTCL_COLOR_WHITE);
        x += stepX;
        draw->DrawLine(x - 1, 0, x - 1, h, kTCL_COLOR_WHITE);
    }
    for (int y = 0; y < h;) {
        draw->DrawLine(0, y, w, y, kTCL_COLOR_WHITE);
        y += stepY;
        draw->DrawLine(0, y - 1, w, y - 1, kTCL_COLOR_WHITE);
    }
}

TCL_MONITOR_TEST_MENU::TCL_MONITOR_TEST_MENU() {
    AddPageMenu(&m_Gradation);
    AddPageMenu(&m_Grid);
}

// ---- font ------------------------------------------------------------------------

TCL_FONT_TEST_MENU::TCL_FONT_TEST_MENU() : m_Title("FONT TEST"), m_pLine{}, m_Guide("PRESS TEST TO EXIT", 1) {
    static constexpr const char* kLines[kLINES] = {
        "A B C D E F G H I J K L M", "N O P Q R S T U V W X Y Z", "a b c d e f g h i j k l m",
        "n o p q r s t u v w x y z", "0 1 2 3 4 5 6 7 8 9      ", "! \" # $ % & ' ( ) - + = ^",
        "~ \\ | ` @ , . ? * / < > _", "; : [ ] { }"};
    AddItem(&m_Title);
    for (int i = 0; i < kLINES; ++i) {
        m_pLine[i] = new TCL_ITEM(kLines[i]);
        m_pLine[i]->SetCaptionAlign(TCL_TEXT_ALIGN_TITLE);
        AddItem(m_pLine[i]);
    }
    AddItem(&m_Guide);
    SetCursor(-1);
}

// The text lines are the only items made with new; the title and guide are members and need no
// delete.
TCL_FONT_TEST_MENU::~TCL_FONT_TEST_MENU() {
    for (TCL_ITEM* line : m_pLine) delete line;
}

// ---- speaker ---------------------------------------------------------------------

namespace {

const char* kOffOn[] = {"OFF", "ON ", nullptr};

}  // namespace

TCL_SPEAKER_TEST_MENU::TCL_SPEAKER_TEST_MENU()
    : m_Title("SPEAKER TEST"),
      m_Right("RIGHT SPEAKER      ", &m_Switch[0], kOffOn),
      m_Left("LEFT SPEAKER       ", &m_Switch[1], kOffOn),
      m_RearRight("REAR RIGHT SPEAKER ", &m_Switch[2], kOffOn),
      m_RearLeft("REAR LEFT SPEAKER  ", &m_Switch[3], kOffOn),
      m_Center("CENTER SPEAKER     ", &m_Switch[4], kOffOn),
      m_Woofer("WOOFER SPEAKER     ", &m_Switch[5], kOffOn),
      m_Blank(" "),
      m_Exit("EXIT", nullptr),
      m_Guide("SELECT WITH SERVICE AND PRESS TEST", 0),
      m_pToggle{&m_Right, &m_Left, &m_RearRight, &m_RearLeft, &m_Center, &m_Woofer} {
    m_Data.samples = m_Samples;
    AddItem(&m_Title);
    for (TCL_TOGGLE_ITEM* toggle : m_pToggle) {
        toggle->SetVisible(0);
        AddItem(toggle);
    }
    AddItem(&m_Blank);
    AddItem(&m_Exit);
    AddItem(&m_Guide);
    SetCursor(-1);
}

void TCL_SPEAKER_TEST_MENU::SelectSpeaker() {
    for (TCL_TOGGLE_ITEM* toggle : m_pToggle) toggle->SetVisible(1);
}

void TCL_SPEAKER_TEST_MENU::ClearOutputChanged() {
    for (TCL_TOGGLE_ITEM* toggle : m_pToggle) toggle->SetChanged(0);
}

bool TCL_SPEAKER_TEST_MENU::GetOutputChanged() {
    for (TCL_TOGGLE_ITEM* toggle : m_pToggle)
        if (toggle->GetChanged()) return true;
    return false;
}

// The order matters: sound is initialised before the buffer is made, and the route is set last,
// because SetPlayRoute returns early without a buffer. The switches are 0 on entry, so the tone
// begins muted on every output.
void TCL_SPEAKER_TEST_MENU::OnEnter() {
    std::printf("TCL_SPEAKER_TEST_MENU - OnEnter()\n");
    m_pBuffer = nullptr;
    ClearOutputChanged();
    SelectSpeaker();
    if (TCL_SOUND::m_this != nullptr) TCL_SOUND::m_this->Init();
    StartPlaySound();
    ChangePlayRoute();
}

void TCL_SPEAKER_TEST_MENU::OnTick(unsigned long events) {
    // The menu ticks first, so a toggle changed in this tick is routed at once. Clearing the flags
    // afterwards keeps the levels from being written again on every tick.
    TCL_MENU::OnTick(events);
    if (!GetOutputChanged()) return;
    ChangePlayRoute();
    ClearOutputChanged();
}

void TCL_SPEAKER_TEST_MENU::OnExit() {
    StopPlaySound();
    if (TCL_SOUND::m_this != nullptr) TCL_SOUND::m_this->Exit();
    // StopPlaySound leaves the pointer as it was; nulling it makes later routing calls return
    // early.
    m_pBuffer = nullptr;
    for (unsigned char& s : m_Switch) s = 0;
}

void TCL_SPEAKER_TEST_MENU::ChangePlayRoute() {
    // Right, left, rear right, rear left, centre, woofer onto their outputs.
    static constexpr int kBit[kOUTPUTS] = {0x02, 0x01, 0x20, 0x10, 0x04, 0x08};
    int mask = 0;
    // Right and centre on give 0x02 | 0x04 = 0x06, which SetPlayRoute turns into full level on
    // outputs 1 and 2 and 0 on the other four.
    for (int i = 0; i < kOUTPUTS; ++i)
        if (m_Switch[i]) mask |= kBit[i];
    SetPlayRoute(mask);
}

void TCL_SPEAKER_TEST_MENU::SetPlayRoute(int mask) {
    TCL_SOUND* sound = TCL_SOUND::m_this;
    if (sound == nullptr || m_pBuffer == nullptr) return;
    for (unsigned long k = 0; k < kOUTPUTS; ++k)
        sound->SetOutputLevel(m_pBuffer, 0, k, (mask >> k) & 1 ? 0xffffffffUL : 0UL);
}

int TCL_SPEAKER_TEST_MENU::StartPlaySound() {
    TCL_SOUND* sound = TCL_SOUND::m_this;
    m_Config = {1, 44100, 16};
    m_Data = {kSAMPLES * 2, m_Samples};
    // One second holds 1000 whole periods, so the looped tone runs from its end into its start
    // without a jump.
    MakeTestWave(1000, 44100, 32767, m_Samples, kSAMPLES);
    m_pBuffer = sound != nullptr ? sound->CreateBuffer(&m_Config, &m_Data) : nullptr;
    if (m_pBuffer == nullptr) return -1;
    for (unsigned long k = 0; k < kOUTPUTS; ++k) sound->SetOutputRoute(m_pBuffer, 0, k, k);
    // Muted before playback starts; ChangePlayRoute raises the chosen levels later.
    for (unsigned long k = 0; k < kOUTPUTS; ++k) sound->SetOutputLevel(m_pBuffer, 0, k, 0);
    sound->PlaySound(m_pBuffer, 1);
    return 0;
}

void TCL_SPEAKER_TEST_MENU::StopPlaySound() {
    TCL_SOUND* sound = TCL_SOUND::m_this;
    if (sound == nullptr || m_pBuffer == nullptr) return;
    sound->StopSound(m_pBuffer);
    sound->DestroyBuffer(m_pBuffer);
}

int TCL_SPEAKER_TEST_MENU::MakeTestWave(int frequency, int rate, int amplitude, short* samples, int count) {
    if (amplitude < 0 || frequency < 0 || rate < 0 || samples == nullptr || frequency > rate / 2) return -1;
    // rate 0 passes only with frequency 0: a silent wave.
    double step = rate > 0 ? 2.0 * M_PI * frequency / rate : 0.0;
    // The phase comes from i rather than a running sum, so rounding errors do not build up. The
    // cast cuts toward zero: for the speaker tone sample 0 is 0 and sample 11, near the crest, is
    // 32766.
    for (int i = 0; i < count; ++i)
        samples[i] = static_cast<short>(static_cast<int>(amplitude * std::sin(step * i)));
    return 0;
}
