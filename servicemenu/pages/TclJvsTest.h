// "JVS TEST": what each JVS I/O board of the JVS context reported about
// itself, node by node, and its input page with the raw switch, coin,
// analog and rotary data. The node records are outside data: every text is
// read within its field.
#pragma once

#include "servicemenu/tcl/TclItem.h"
#include "servicemenu/tcl/TclMenu.h"

struct _AM_JVS_NODE_INFO;
struct AM_JVS_REQ;
struct AM_JVS_ACK;

// The base of the four input items: a text of lines built by GetCaption,
// drawn at once, the locator moved down by its lines.
class TCL_JVS_INPUT_TEST_ITEM : public TCL_ITEM {
public:
    static constexpr int kTEXT_SIZE = 1024;

    TCL_JVS_INPUT_TEST_ITEM(const char* caption, int* node);
    TCL_LOCATOR OnRender(const TCL_LOCATOR& at) override;
    int GetLineCount() const { return m_LineCount; }

protected:
    // The selected node's record and input blocks; false when the node is
    // not one of the context's.
    bool Node(const _AM_JVS_NODE_INFO** info, const AM_JVS_REQ** request, const AM_JVS_ACK** answer) const;
    void Clear();
    // A line: label padded to 12 columns and the bytes, or the label alone
    // when bytes is null. Lines that no longer fit are dropped whole.
    void AddLine(const char* label, const unsigned char* bytes, int count);
    // "caption number" with the bytes of a channel word, or alone when the parse failed.
    void AddWordLine(int number, int result, unsigned short word);

    int* m_pNode;   // the JVS test's selected node, from 1
    char m_Text[kTEXT_SIZE] = {};
    int m_Length = 0;
    int m_LineCount = 0;
};

class TCL_JVS_DIGITAL_SW_INPUT_TEST_ITEM : public TCL_JVS_INPUT_TEST_ITEM {
public:
    explicit TCL_JVS_DIGITAL_SW_INPUT_TEST_ITEM(int* node) : TCL_JVS_INPUT_TEST_ITEM("PLAYER", node) {}
    const char* GetCaption() override;
};

class TCL_JVS_COIN_INPUT_TEST_ITEM : public TCL_JVS_INPUT_TEST_ITEM {
public:
    explicit TCL_JVS_COIN_INPUT_TEST_ITEM(int* node) : TCL_JVS_INPUT_TEST_ITEM("COIN", node) {}
    const char* GetCaption() override;
};

class TCL_JVS_ANALOG_INPUT_TEST_ITEM : public TCL_JVS_INPUT_TEST_ITEM {
public:
    explicit TCL_JVS_ANALOG_INPUT_TEST_ITEM(int* node) : TCL_JVS_INPUT_TEST_ITEM("ANALOG", node) {}
    const char* GetCaption() override;
};

class TCL_JVS_ROTARY_INPUT_TEST_ITEM : public TCL_JVS_INPUT_TEST_ITEM {
public:
    explicit TCL_JVS_ROTARY_INPUT_TEST_ITEM(int* node) : TCL_JVS_INPUT_TEST_ITEM("ROTARY", node) {}
    const char* GetCaption() override;
};

class TCL_JVS_INPUT_TEST_MENU : public TCL_MENU {
public:
    explicit TCL_JVS_INPUT_TEST_MENU(int* node);
    void OnEnter() override;
    // Left only on TEST with SERVICE.
    void OnTick(unsigned long events) override;
    TCL_LOCATOR OnRender(const TCL_LOCATOR& at) override;

protected:
    int* m_pNode;
    char m_Line[64] = {};
    TCL_TITLE_ITEM m_Title;
    TCL_STRING_ITEM m_NodeLine;
    TCL_ITEM m_Blank1;
    TCL_JVS_DIGITAL_SW_INPUT_TEST_ITEM m_Switch;
    TCL_JVS_COIN_INPUT_TEST_ITEM m_Coin;
    TCL_JVS_ANALOG_INPUT_TEST_ITEM m_Analog;
    TCL_JVS_ROTARY_INPUT_TEST_ITEM m_Rotary;
    TCL_ITEM m_Blank2;
    TCL_GUIDE_ITEM m_Guide;
};

class TCL_JVS_TEST_MENU : public TCL_MENU {
public:
    static constexpr int kLINES = 20;

    TCL_JVS_TEST_MENU();
    ~TCL_JVS_TEST_MENU() override;
    void OnEnter() override;
    TCL_LOCATOR OnRender(const TCL_LOCATOR& at) override;
    // The twenty lines of node (from 1).
    void GetNodeInfo(int node);

    int GetSelectedNode() const { return m_Node; }
    const char* GetLine(int n) const { return m_Line[n]; }

protected:
    int m_Node = 1;
    char m_Line[kLINES][64] = {};
    TCL_JVS_INPUT_TEST_MENU m_InputTest;
    TCL_TITLE_ITEM m_Title;
    TCL_ITEM m_Blank;
    TCL_ITEM m_NoNode;
    TCL_LINK_ITEM m_InputTestLink;
    TCL_INTEGER_ITEM m_NextNode;
    TCL_LINK_ITEM m_Exit;
    TCL_STRING_ITEM* m_pLineItem[kLINES];   // owned
    TCL_GUIDE_ITEM m_Guide;
};
