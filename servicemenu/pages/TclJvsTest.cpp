/*
 * Shows what each JVS node reported about itself, and on a second page its raw input data. The
 * node page owns the selected node number; the input page and its four items hold pointers to it,
 * so a step with NEXT NODE changes what all of them show. Texts are rebuilt on each draw: the node
 * page fills its line buffers before the base class draws, while each input item composes its text
 * in GetCaption and then moves the locator down by the number of lines made. A node number is
 * checked against the current count before its record is read.
 */
#include "servicemenu/pages/TclJvsTest.h"

#include <bit>
#include <cstdio>
#include <cstring>

#include "cabinet/amJvs.h"
#include "servicemenu/pages/TclData.h"
#include "servicemenu/pages/TclGenericIoTest.h"

namespace {

// The index here is the line index used by GetNodeInfo, so the two must change together. Three
// captions are blank because the identity text takes four lines, 1 to 4, under one NAME.
constexpr const char* kLineCaptions[TCL_JVS_TEST_MENU::kLINES] = {
    "  NODE        ", "  NAME        ", "              ", "              ", "              ",
    "  CMD VER     ", "  JVS VER     ", "  COM VER     ", "  SWITCH      ", "  COIN        ",
    "  ANALOG      ", "  ROTARY      ", "  KEYCODE     ", "  SCREEN      ", "  CARD        ",
    "  HOPPER OUT  ", "  DRIVER OUT  ", "  ANALOG OUT  ", "  CHARACTER   ", "  BACKUP      "};

// The selected node held to the context's nodes; 0 when there are none.
int heldNode(int node) {
    int count = tclJvsNodeCount();
    if (count == 0) return 0;
    return node < 1 ? 1 : node > count ? count : node;
}

}  // namespace

// ---- input items -----------------------------------------------------------------

TCL_JVS_INPUT_TEST_ITEM::TCL_JVS_INPUT_TEST_ITEM(const char* caption, int* node) : TCL_ITEM(caption), m_pNode(node) {}

bool TCL_JVS_INPUT_TEST_ITEM::Node(const _AM_JVS_NODE_INFO** info, const AM_JVS_REQ** request,
                                   const AM_JVS_ACK** answer) const {
    int count = tclJvsNodeCount();
    // A missing context gives a count of 0, so this test also covers the dereference below. The
    // request and answer pointers may still be null on success; the callers check them before
    // parsing.
    if (m_pNode == nullptr || *m_pNode < 1 || *m_pNode > count) return false;
    TCL_JVS_CONTEXT* jvs = tclJvsContext();
    *info = &jvs->m_Node[*m_pNode - 1];
    *request = jvs->m_pRequest[*m_pNode - 1];
    *answer = jvs->m_pAnswer[*m_pNode - 1];
    return true;
}

void TCL_JVS_INPUT_TEST_ITEM::Clear() {
    m_Text[0] = '\0';
    m_Length = 0;
    m_LineCount = 0;
}

void TCL_JVS_INPUT_TEST_ITEM::AddLine(const char* label, const unsigned char* bytes, int count) {
    char line[80];
    int n = bytes != nullptr ? TclFormat(line, sizeof(line), "%-12s", label) : TclFormat(line, sizeof(line), "%s", label);
    // The bound leaves room for the line end: from a 12-column label the bytes stop at 78
    // characters, the newline is the 79th and the terminator the 80th.
    for (int i = 0; bytes != nullptr && i < count && n + 2 < int(sizeof(line)); ++i)
        n += TclFormat(line + n, sizeof(line) - size_t(n), "%02X", bytes[i]);
    n += TclFormat(line + n, sizeof(line) - size_t(n), "\n");
    // The terminator needs a place too, so a line that would exactly fill the buffer is dropped.
    // Dropped lines are not counted, which keeps the locator in step with the drawn text.
    if (m_Length + n >= kTEXT_SIZE) return;
    // The extra byte is the terminator, so the text is complete after each line; the next line
    // overwrites it.
    std::memcpy(m_Text + m_Length, line, size_t(n) + 1);
    m_Length += n;
    ++m_LineCount;
}

void TCL_JVS_INPUT_TEST_ITEM::AddWordLine(int number, int result, unsigned short word) {
    char label[32];
    TclFormat(label, sizeof(label), "%s %2d", m_caption, number);
    // The word holds the two bytes in the order the board sent them.
    unsigned char bytes[2];
    // Copying the word shows its bytes in memory order: on a little-endian machine 0x3412 prints
    // as 1234. Printing it as a number would swap them.
    std::memcpy(bytes, &word, 2);
    AddLine(label, result == 0 ? bytes : nullptr, 2);
}

TCL_LOCATOR TCL_JVS_INPUT_TEST_ITEM::OnRender(const TCL_LOCATOR& at) {
    if (!GetVisible()) return at;
    // GetCaption has to run before the move below, because it also sets m_LineCount. An item with
    // no lines takes up no rows.
    const char* text = GetCaption();
    if (TCL_DRAW::m_this != nullptr)
        TCL_DRAW::m_this->DrawText(at, text, GetDisabled() ? kTCL_COLOR_GREY : kTCL_COLOR_WHITE, GetCaptionAlign(),
                                   GetCaptionOption());
    TCL_LOCATOR next(at);
    return next.Move(0, m_LineCount);
}

const char* TCL_JVS_DIGITAL_SW_INPUT_TEST_ITEM::GetCaption() {
    Clear();
    const _AM_JVS_NODE_INFO* info;
    const AM_JVS_REQ* request;
    const AM_JVS_ACK* answer;
    if (!Node(&info, &request, &answer)) return m_Text;
    unsigned char bytes[16];
    bool read = request != nullptr && answer != nullptr && amJvspAckSwInput(request, answer, 255, 1, bytes) == 0;
    // The system byte gets its line even when the node reports no switch input. A failed read
    // passes null, which leaves the label without bytes.
    AddLine("SYSTEM", read ? bytes : nullptr, 1);
    const AM_JVS_FUNCTION_GROUP& sw = info->functions.swInput;
    if (!sw.present) return m_Text;
    // Bits per player become a byte count: 13 bits give 13 / 8 + 1 = 2. From 128 upwards the count
    // is held at 16, the size of bytes, and 127 also gives 16, so the parser is not asked for more
    // than the buffer holds.
    int perPlayer = sw.param[1] >= 128 ? 16 : sw.param[1] / 8 + 1;
    for (int player = 1; player <= sw.param[0]; ++player) {
        char label[32];
        // Players are numbered from 1 on the screen and from 0 in the parser call.
        TclFormat(label, sizeof(label), "%s %2d", m_caption, player);
        read = request != nullptr && answer != nullptr &&
               amJvspAckSwInput(request, answer, uint8_t(player - 1), uint32_t(perPlayer), bytes) == 0;
        AddLine(label, read ? bytes : nullptr, perPlayer);
    }
    return m_Text;
}

namespace {

using WordParser = int32_t (*)(const AM_JVS_REQ*, const AM_JVS_ACK*, uint8_t, uint16_t*);

int parseWord(WordParser parse, const AM_JVS_REQ* request, const AM_JVS_ACK* answer, int index, unsigned short* word) {
    // Missing blocks are reported as a parse error, so AddWordLine prints the label alone, just as
    // for a channel that could not be read.
    if (request == nullptr || answer == nullptr) return AM_JVS_ERR_PARAM;
    return parse(request, answer, uint8_t(index), word);
}

}  // namespace

const char* TCL_JVS_COIN_INPUT_TEST_ITEM::GetCaption() {
    // The text is rebuilt from nothing on each call. Without the clear, lines of the previous draw
    // would pile up until the buffer was full.
    Clear();
    const _AM_JVS_NODE_INFO* info;
    const AM_JVS_REQ* request;
    const AM_JVS_ACK* answer;
    if (!Node(&info, &request, &answer) || !info->functions.coinInput.present) return m_Text;
    // Coin slots count from 1 in both the label and the parser call, unlike the analog and rotary
    // channels, which count from 0.
    for (int slot = 1; slot <= info->functions.coinInput.param[0]; ++slot) {
        unsigned short word = 0;
        int result = parseWord(amJvspAckCoinInput, request, answer, slot, &word);
        AddWordLine(slot, result, word);
    }
    return m_Text;
}

const char* TCL_JVS_ANALOG_INPUT_TEST_ITEM::GetCaption() {
    Clear();
    const _AM_JVS_NODE_INFO* info;
    const AM_JVS_REQ* request;
    const AM_JVS_ACK* answer;
    if (!Node(&info, &request, &answer) || !info->functions.analogInput.present) return m_Text;
    // The channel number is used unchanged for the label and the parser, so the first line reads
    // ANALOG 0.
    for (int ch = 0; ch < info->functions.analogInput.param[0]; ++ch) {
        unsigned short word = 0;
        int result = parseWord(amJvspAckAnalogInput, request, answer, ch, &word);
        AddWordLine(ch, result, word);
    }
    return m_Text;
}

const char* TCL_JVS_ROTARY_INPUT_TEST_ITEM::GetCaption() {
    Clear();
    const _AM_JVS_NODE_INFO* info;
    const AM_JVS_REQ* request;
    const AM_JVS_ACK* answer;
    if (!Node(&info, &request, &answer) || !info->functions.rotaryInput.present) return m_Text;
    // param[0] is the number of rotary channels; a node reporting 0 adds no lines and the item
    // takes no space.
    for (int ch = 0; ch < info->functions.rotaryInput.param[0]; ++ch) {
        unsigned short word = 0;
        int result = parseWord(amJvspAckRotaryInput, request, answer, ch, &word);
        AddWordLine(ch, result, word);
    }
    return m_Text;
}

// ---- input page ------------------------------------------------------------------

TCL_JVS_INPUT_TEST_MENU::TCL_JVS_INPUT_TEST_MENU(int* node)
    : m_pNode(node),
      m_Title("JVS TEST", "INPUT TEST"),
      m_NodeLine("NODE        ", m_Line),
      m_Blank1(" "),
      m_Switch(node),
      m_Coin(node),
      m_Analog(node),
      m_Rotary(node),
      m_Blank2(" "),
      m_Guide("PRESS TEST AND SERVICE TO EXIT", 1) {
    // The items are added in their order on the screen. The four data items sit between two blank
    // lines and may vary in height with the selected node.
    AddItem(&m_Title);
    AddItem(&m_NodeLine);
    AddItem(&m_Blank1);
    AddItem(&m_Switch);
    AddItem(&m_Coin);
    AddItem(&m_Analog);
    AddItem(&m_Rotary);
    AddItem(&m_Blank2);
    AddItem(&m_Guide);
    SetCursor(-1);
}

void TCL_JVS_INPUT_TEST_MENU::OnEnter() { std::printf("TCL_JVS_INPUT_TEST_MENU::OnEnter\n"); }

// Raw switch data is shown here too, so TEST must be free to be pressed without closing the page.
void TCL_JVS_INPUT_TEST_MENU::OnTick(unsigned long events) { TCL_MENU::OnTick(tclServiceAndTest(events)); }

TCL_LOCATOR TCL_JVS_INPUT_TEST_MENU::OnRender(const TCL_LOCATOR& at) {
    // The line is written before the base class draws, so it shows the current node and count. A
    // missing node pointer shows as 0.
    TclFormat(m_Line, sizeof(m_Line), "%d/%d", m_pNode != nullptr ? *m_pNode : 0, tclJvsNodeCount());
    return TCL_MENU::OnRender(at);
}

// ---- node page -------------------------------------------------------------------

TCL_JVS_TEST_MENU::TCL_JVS_TEST_MENU()
    : m_InputTest(&m_Node),
      m_Title("JVS TEST"),
      m_Blank(" "),
      m_NoNode("NO JVS NODE"),
      m_InputTestLink("INPUT TEST", &m_InputTest),
      // The item steps the low byte of the selected node.
      m_NextNode("NEXT NODE", reinterpret_cast<unsigned char*>(&m_Node), 1, int(TCL_JVS_CONTEXT::kNODE_MAX)),
      m_Exit("EXIT", nullptr),
      m_pLineItem{},
      m_Guide("SELECT WITH SERVICE AND PRESS TEST", 0) {
    // NEXT NODE writes a single byte of the int m_Node. On a little-endian machine that is the low
    // byte, and as node numbers stay below 256 the upper bytes remain 0; with the other byte order
    // a step would change the number by millions.
    static_assert(TCL_JVS_CONTEXT::kNODE_MAX < 256 && std::endian::native == std::endian::little,
                  "the node is the int's first byte");
    m_NoNode.SetCaptionAlign(TCL_TEXT_ALIGN_TITLE);
    m_Blank.SetVisible(0);
    m_NoNode.SetVisible(0);
    AddItem(&m_Title);
    AddItem(&m_Blank);
    AddItem(&m_NoNode);
    AddItem(&m_InputTestLink);
    AddItem(&m_NextNode);
    AddItem(&m_Exit);
    for (int i = 0; i < kLINES; ++i) {
        // Each line item is tied to its own buffer in m_Line, which GetNodeInfo later rewrites in
        // place. These are the only items made with new; the others are members.
        m_pLineItem[i] = new TCL_STRING_ITEM(kLineCaptions[i], m_Line[i]);
        AddItem(m_pLineItem[i]);
    }
    AddItem(&m_Guide);
    SetCursor(-1);
}

TCL_JVS_TEST_MENU::~TCL_JVS_TEST_MENU() {
    // Releases the line items created in the constructor; the member items go with the menu
    // itself.
    for (TCL_STRING_ITEM* item : m_pLineItem) delete item;
}

void TCL_JVS_TEST_MENU::OnEnter() {
    std::printf("TCL_JVS_TEST_MENU::OnEnter\n");
    int count = tclJvsNodeCount();
    bool nodes = count > 0;
    // The blank line and NO JVS NODE are the reverse of the links and report lines, so one group
    // or the other is visible. EXIT and the guide are not touched and stay available either way.
    m_Blank.SetVisible(!nodes);
    m_NoNode.SetVisible(!nodes);
    m_InputTestLink.SetVisible(nodes);
    m_NextNode.SetVisible(nodes);
    for (TCL_STRING_ITEM* item : m_pLineItem) item->SetVisible(nodes);
    if (!nodes) return;
    m_Node = 1;
    // The constructor allowed up to kNODE_MAX; the limit is now the number of nodes found, so
    // stepping cannot select an empty record.
    m_NextNode.SetMaxValue(count);
    TclFormat(m_Line[0], sizeof(m_Line[0]), "%d/%d", m_Node, count);
}

TCL_LOCATOR TCL_JVS_TEST_MENU::OnRender(const TCL_LOCATOR& at) {
    int count = tclJvsNodeCount();
    if (count > 0) {
        // The count may change while the page is open: node 3 with only two nodes left becomes 2.
        // The held value is written back, so the input page follows it.
        m_Node = heldNode(m_Node);
        TclFormat(m_Line[0], sizeof(m_Line[0]), "%d/%d", m_Node, count);
        GetNodeInfo(m_Node);
    }
    return TCL_MENU::OnRender(at);
}

void TCL_JVS_TEST_MENU::GetNodeInfo(int node) {
    if (node < 1 || node > tclJvsNodeCount()) return;
    const _AM_JVS_NODE_INFO& info = tclJvsContext()->m_Node[node - 1];

    // The identity text's first four ';' fields, read within its 256 bytes.
    size_t at = 0;
    constexpr size_t kId = sizeof(info.ioId);
    for (int field = 0; field < 4; ++field) {
        char* line = m_Line[1 + field];
        size_t n = 0;
        while (at < kId && info.ioId[at] != '\0' && info.ioId[at] != ';') {
            // A field keeps at most 63 characters. The rest is still read up to the next ';', so
            // an overlong field does not spill into the line after it.
            if (n < sizeof(m_Line[0]) - 1) line[n++] = info.ioId[at];
            ++at;
        }
        line[n] = '\0';
        // Stepping over the ';' starts the next field. For AB;CD the lines become AB, CD and two
        // empty ones, because the end of the text moves the position to kId.
        if (at < kId && info.ioId[at] == ';') ++at;
        else at = kId;   // the text ended: the later fields are empty
    }

    const uint8_t versions[3] = {info.commandRevision, info.jvRevision, info.transVersion};
    for (int i = 0; i < 3; ++i)
        TclFormat(m_Line[5 + i], sizeof(m_Line[0]), "%d.%d", versions[i] >> 4, versions[i] & 0x0F);

    const AM_JVS_FUNCTION_INFO& f = info.functions;
    // All three numbers are passed each time; a format with fewer places leaves the rest unread.
    auto put = [this](int line, const char* format, int a = 0, int b = 0, int c = 0) {
        TclFormat(m_Line[line], sizeof(m_Line[0]), format, a, b, c);
    };
    // A missing feature shows its counts as 0.
    auto p = [](const AM_JVS_FUNCTION_GROUP& g, int k) { return g.present ? int(g.param[k]) : 0; };
    // The param order depends on the feature: for switches 0 is the players and 1 the bits, while
    // most others use only the first entry as a count.
    put(8, "%d PLAYER(S) %d BITS", p(f.swInput, 0), p(f.swInput, 1));
    put(9, "%d SLOT(S)", p(f.coinInput, 0));
    put(10, "%d CH", p(f.analogInput, 0));
    put(11, "%d CH", p(f.rotaryInput, 0));
    // Keycode input and backup are plain flags without counts, so they show as 1 or 0.
    put(12, "%d", f.keycodeInput ? 1 : 0);
    put(13, "X:%d Y:%d CH:%d", p(f.displayPosInput, 0), p(f.displayPosInput, 1), p(f.displayPosInput, 2));
    put(14, "%d SLOT(S)", p(f.cardSystem, 0));
    put(15, "%d CH", p(f.medalHopper, 0));
    put(16, "%d CH", p(f.generalDriver, 0));
    put(17, "%d CH", p(f.analogOutput, 0));
    put(18, "CHARA:%d LINE:%d", p(f.characterOutput, 0), p(f.characterOutput, 1));
    put(19, "%d", f.backup ? 1 : 0);
}
