/*
 * Drives the INPUT TEST and OUTPUT TEST pages. On the input page each draw first decodes the first
 * JVS node's answer and the board's push switches into one array of longs; the row items hold
 * pointers into that array and turn it into ON or OFF when their captions are fetched. OnEnter
 * decides whether the page is live, and the flag it sets then selects both the exit rule and
 * whether anything is decoded. On the output page the two LED items share one byte of the menu,
 * and each flips its own bit in it.
 */
#include "servicemenu/pages/TclGenericIoTest.h"

#include <cstdio>

#include "cabinet/amDipsw.h"
#include "cabinet/amJvs.h"
#include "servicemenu/pages/TclData.h"
#include "servicemenu/tcl/TclTest.h"

TCL_JVS_CONTEXT* tclJvsContext() { return TCL_DATA::m_this != nullptr ? &TCL_DATA::m_this->m_JvsContext : nullptr; }

// A result above 0 also means that tclJvsContext() is not null. Callers rely on this and
// dereference the context after checking only the count.
int tclJvsNodeCount() {
    TCL_JVS_CONTEXT* jvs = tclJvsContext();
    if (jvs == nullptr) return 0;
    int count = static_cast<int>(jvs->m_NodeCount);
    if (count < 0) return 0;
    return count > static_cast<int>(TCL_JVS_CONTEXT::kNODE_MAX) ? static_cast<int>(TCL_JVS_CONTEXT::kNODE_MAX) : count;
}

unsigned long tclServiceAndTest(unsigned long events) {
    constexpr unsigned long kService = kTCL_KEY_SERVICE | kTCL_KEY_SERVICE << kTCL_EVENT_PRESS_SHIFT;
    constexpr unsigned long kDecide = kTCL_KEY_DECIDE | kTCL_EVENT_DECIDE;
    // The decide event is taken out first, so TEST alone cannot leave a page. It is put back when
    // a service bit, held or just pressed, comes together with a remaining decide bit. Other
    // events pass through unchanged.
    events &= ~kTCL_EVENT_DECIDE;
    if ((events & kService) && (events & kDecide)) events |= kTCL_EVENT_DECIDE;
    return events;
}

// ---- input -----------------------------------------------------------------------

TCL_INPUT_SWITCH_ITEM::TCL_INPUT_SWITCH_ITEM(const char* caption, int players)
    : TCL_ITEM(caption), m_players(players) {
    SetCaptionAlign(TCL_TEXT_ALIGN_TITLE);
}

// Player 1 uses slot 0 and player 2 slot 1. Only the pointer is kept, so the long must live as
// long as the item.
bool TCL_INPUT_SWITCH_ITEM::SetSwitchStatusPointer(int player, long* state) {
    if (player != 1 && player != 2) return false;
    m_pState[player - 1] = state;
    return true;
}

namespace {

const char* onOff(const long* state) { return *state ? "ON " : "OFF"; }

}  // namespace

// onOff dereferences its argument, so a row with a missing pointer falls back to the bare caption.
// With an 11-character caption both forms come to 23 characters (11+5+3+4 and 11+1+3+5+3), the
// length of the PLAYER header, which keeps the columns in line.
const char* TCL_INPUT_SWITCH_ITEM::GetCaption() {
    if (m_players == 1 && m_pState[0] != nullptr)
        TclFormat(m_text, sizeof(m_text), "%s     %s    ", m_caption, onOff(m_pState[0]));
    else if (m_players == 2 && m_pState[0] != nullptr && m_pState[1] != nullptr)
        TclFormat(m_text, sizeof(m_text), "%s %s     %s", m_caption, onOff(m_pState[0]), onOff(m_pState[1]));
    else
        TclFormat(m_text, sizeof(m_text), "%s", m_caption);
    return m_text;
}

TCL_INPUT_TEST_MENU::TCL_INPUT_TEST_MENU()
    : m_Title("INPUT TEST"),
      m_NoNode("NO JVS NODE"),
      m_Header("PLAYER      1P      2P "),
      m_Up("UP         ", 2),
      m_Down("DOWN       ", 2),
      m_Right("RIGHT      ", 2),
      m_Left("LEFT       ", 2),
      m_Attack("ATTACK     ", 2),
      m_Jump("JUMP       ", 2),
      m_Start("START      ", 2),
      m_Service("SERVICE    ", 1),
      m_Test("TEST       ", 1),
      m_Guide("PRESS TEST AND SERVICE TO EXIT", 1),
      m_pRow{&m_Up, &m_Down, &m_Right, &m_Left, &m_Attack, &m_Jump, &m_Start} {
    m_NoNode.SetCaptionAlign(TCL_TEXT_ALIGN_TITLE);
    m_Header.SetCaptionAlign(TCL_TEXT_ALIGN_TITLE);
    ClearSwitchStatus();
    // Row r uses state 2r for player 1 and 2r+1 for player 2: DOWN is row 1 and gets 2 and 3.
    // Seven rows fill 0 to 13, which leaves 14 and 15 for SERVICE and TEST.
    for (int row = 0; row < kROWS; ++row) {
        m_pRow[row]->SetSwitchStatusPointer(1, &m_State[2 * row]);
        m_pRow[row]->SetSwitchStatusPointer(2, &m_State[2 * row + 1]);
    }
    m_Service.SetSwitchStatusPointer(1, &m_State[kSERVICE]);
    m_Test.SetSwitchStatusPointer(1, &m_State[kTEST]);
    AddItem(&m_Title);
    AddItem(&m_NoNode);
    AddItem(&m_Header);
    for (TCL_INPUT_SWITCH_ITEM* row : m_pRow) AddItem(row);
    AddItem(&m_Service);
    AddItem(&m_Test);
    AddItem(&m_Guide);
    // The indexes follow the AddItem order above: 1 is the no-node text, 2 the header, 3 to 9 the
    // player rows, 10 SERVICE and 11 TEST. An item added in between shifts these ranges here and
    // in OnEnter.
    for (int i = 1; i <= 11; ++i) m_items[i]->SetVisible(0);
    SetCursor(-1);
}

void TCL_INPUT_TEST_MENU::ClearSwitchStatus() {
    for (long& s : m_State) s = 0;
}

void TCL_INPUT_TEST_MENU::OnEnter() {
    std::printf("TCL_INPUT_TEST_MENU::OnEnter\n");
    int nodes = tclJvsNodeCount();
    const AM_JVS_FUNCTION_GROUP* sw = nodes > 0 ? &tclJvsContext()->m_Node[0].functions.swInput : nullptr;
    // param[0] is the number of players. The page has two columns, so a node reporting a single
    // player is refused with its own message.
    if (sw != nullptr && sw->present && sw->param[0] > 1) {
        m_NoNode.SetVisible(0);
        for (int i = 2; i <= 11; ++i) m_items[i]->SetVisible(1);
        ClearSwitchStatus();
        m_Guide.SetCaption("PRESS TEST AND SERVICE TO EXIT");
        m_Enabled = 1;
    } else {
        for (int i = 2; i <= 11; ++i) m_items[i]->SetVisible(0);
        m_NoNode.SetCaption(nodes > 0 ? "NO 2PLAYER" : "NO JVS NODE");
        m_NoNode.SetVisible(1);
        m_Guide.SetCaption("PRESS TEST TO EXIT");
        m_Enabled = 0;
    }
}

void TCL_INPUT_TEST_MENU::OnTick(unsigned long events) {
    // While the page is live TEST is itself a switch under test, so leaving needs SERVICE as well.
    // With no usable node, TEST alone leaves.
    TCL_MENU::OnTick(m_Enabled ? tclServiceAndTest(events) : events);
}

TCL_LOCATOR TCL_INPUT_TEST_MENU::OnRender(const TCL_LOCATOR& at) {
    // The states must be fresh before the base class draws, because the rows read them through
    // their pointers.
    if (m_Enabled) GetInput();
    return TCL_MENU::OnRender(at);
}

void TCL_INPUT_TEST_MENU::GetInput() {
    // One mask per row, in the order of m_pRow. A first byte of 0x21 from player 1 sets UP (state
    // 0) and JUMP (state 10). Bit 0x40 is not listed because it counts as SERVICE below.
    static constexpr unsigned char kRowBit[kROWS] = {0x20, 0x10, 0x04, 0x08, 0x02, 0x01, 0x80};
    TCL_JVS_CONTEXT* jvs = tclJvsNodeCount() > 0 ? tclJvsContext() : nullptr;
    const AM_JVS_REQ* request = jvs != nullptr ? jvs->m_pRequest[0] : nullptr;
    const AM_JVS_ACK* answer = jvs != nullptr ? jvs->m_pAnswer[0] : nullptr;
    bool read[2] = {};
    uint8_t first[2] = {};
    for (int p = 0; p < 2; ++p) {
        uint8_t bytes[2] = {};
        read[p] = request != nullptr && answer != nullptr &&
                  amJvspAckSwInput(request, answer, static_cast<uint8_t>(p), 2, bytes) == 0;
        first[p] = bytes[0];
        // The masked bit is stored as it is, so a state is zero or nonzero, not 0 or 1. A failed
        // read stores 0, so the row shows OFF instead of its last state.
        for (int row = 0; row < kROWS; ++row) m_State[2 * row + p] = read[p] ? (bytes[0] & kRowBit[row]) : 0;
    }
    uint8_t system = 0;
    // Index 255 asks for the system byte instead of a player's switches.
    bool systemRead = request != nullptr && answer != nullptr && amJvspAckSwInput(request, answer, 255, 1, &system) == 0;
    uint8_t push = 0;
    if (TCL_DATA::m_this != nullptr && TCL_DATA::m_this->m_SwitchData.m_pSwitches != nullptr)
        push = TCL_DATA::m_this->m_SwitchData.m_pSwitches[0];
    // SERVICE and TEST each combine the JVS data with a push switch on the board, so the push
    // switches still register when the node's answer cannot be read.
    m_State[kSERVICE] = (read[0] && (first[0] & 0x40)) || (read[1] && (first[1] & 0x40)) || (push & 0x02);
    m_State[kTEST] = (systemRead && (system & 0x80)) || (push & 0x01);
}

// ---- output ----------------------------------------------------------------------

TCL_OUTPUT_LED_ITEM::TCL_OUTPUT_LED_ITEM(const char* caption, unsigned char bit) : TCL_CURSOR_ITEM(caption), m_bit(bit) {
    SetCaptionAlign(TCL_TEXT_ALIGN_TITLE);
}

const char* TCL_OUTPUT_LED_ITEM::GetCaption() {
    const char* value = "   ";
    // Bits count from 1, so LED2 is shifted down by one: a byte of 0x02 shows it ON and LED1 OFF.
    if (m_pLed != nullptr) value = (*m_pLed >> (m_bit - 1)) & 1 ? "ON " : "OFF";
    TclFormat(m_value, sizeof(m_value), "%s", value);
    TclFormat(m_text, sizeof(m_text), "%s     %s", TCL_CURSOR_ITEM::GetCaption(), m_value);
    return m_text;
}

void TCL_OUTPUT_LED_ITEM::OnDecide() {
    if (m_pLed == nullptr) return;
    *m_pLed = static_cast<unsigned char>(*m_pLed ^ (1u << (m_bit - 1)));
    // The byte carries both LEDs. With LED1 lit, flipping LED2 turns 0x01 into 0x03, and sending
    // all of it keeps LED1 on.
    amDipswSetLed(*m_pLed);
}

TCL_OUTPUT_TEST_MENU::TCL_OUTPUT_TEST_MENU()
    : m_Title("OUTPUT TEST"),
      m_Led1("SECURTY BOARD LED1", 1),
      m_Led2("SECURTY BOARD LED2", 2),
      m_Exit("EXIT                       ", nullptr),
      m_Guide("PRESS TEST TO EXIT", 0) {
    m_Exit.SetCaptionAlign(TCL_TEXT_ALIGN_TITLE);
    m_Led1.SetLedOutPointer(&m_Led);
    m_Led2.SetLedOutPointer(&m_Led);
    AddItem(&m_Title);
    AddItem(&m_Led1);
    AddItem(&m_Led2);
    AddItem(&m_Exit);
    AddItem(&m_Guide);
    SetCursor(-1);
}

void TCL_OUTPUT_TEST_MENU::OnEnter() {
    std::printf("TCL_OUTPUT_TEST_MENU::OnEnter\n");
    // The byte and the hardware are cleared together, so the captions agree with the LEDs from the
    // first draw.
    m_Led = 0;
    amDipswSetLed(0);
}

void TCL_OUTPUT_TEST_MENU::OnExit() {
    std::printf("TCL_OUTPUT_TEST_MENU::OnExit\n");
    m_Led = 0;
    amDipswSetLed(0);
}
