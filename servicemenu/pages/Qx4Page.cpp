/*
 * Gives the game test pages their common ground: text at fixed cells, switch reads on the JVS
 * ports, and the way out. A tick calls exec() and a render calls draw(), which a page overrides to
 * do its own work. Leaving goes from the item to its menu and on to that menu's test, which is
 * asked to drop the menu.
 */
#include "servicemenu/pages/Qx4Page.h"

#include "servicemenu/tcl/TclDraw.h"
#include "servicemenu/tcl/TclTest.h"
#include "src/system/InterfaceJvs.h"

namespace {

void put(long column, long row, const char* text, unsigned long colour) {
    // Without a text engine the text is dropped, so callers need no check of their own.
    if (TCL_DRAW::m_this)
        TCL_DRAW::m_this->DrawText(TCL_LOCATOR(int(column), int(row)), text, colour, TCL_TEXT_ALIGN_LEFT, 0);
}

}  // namespace

void qx4_put_guides(long row) {
    put(10, row, "SELECT WITH SERVICE BUTTON", kTCL_COLOR_WHITE);
    put(10, row + 1, "  AND PRESS TEST BUTTON", kTCL_COLOR_WHITE);
}

TCL_LOCATOR QX4_TCL_MENU::OnRender(const TCL_LOCATOR& at) {
    TCL_LOCATOR next = TCL_MENU::OnRender(at);
    qx4_put_guides(14);
    // The locator is the base menu's and does not count the guide lines, which stand at fixed
    // rows.
    return next;
}

qx4_testitem::qx4_testitem() : TCL_ITEM(nullptr) {}

void qx4_testitem::OnTick(unsigned long) { exec(); }

TCL_LOCATOR qx4_testitem::OnRender(const TCL_LOCATOR& at) {
    draw();
    return at;
}

void qx4_testitem::exec() {
    using J = _sInterfaceJvs;
    // The base board's TEST (0x2) comes on every bound port; an I/O board's
    // (0x1) on its players' ports.
    if (J::checkTrgOn(J::PORT_0, 0x2) || J::checkTrgOn(J::PORT_0, 0x1) || J::checkTrgOn(J::PORT_1, 0x1)) leave();
}

void qx4_testitem::leave() {
    TCL_MENU* menu = GetParentMenu();
    TCL_TEST* test = menu ? menu->GetParentTest() : nullptr;
    if (test) test->DeleteMenu();
}

bool qx4_testitem::isUp() { return _sInterfaceJvs::checkTrgOn(_sInterfaceJvs::PORT_0, 0x20000000); }

bool qx4_testitem::isDown() {
    using J = _sInterfaceJvs;
    constexpr unsigned long kMask = 0x40000000 | 0x01000000 | 0x10000000;
    // The board's bit is read on port 0 alone, as it comes on every bound port.
    return J::checkTrgOn(J::PORT_0, 0x4) || J::checkTrgOn(J::PORT_0, kMask) || J::checkTrgOn(J::PORT_1, kMask);
}

bool qx4_testitem::isDecide() {
    using J = _sInterfaceJvs;
    constexpr unsigned long kMask = 0x1 | 0x02000000;
    return J::checkTrgOn(J::PORT_0, 0x2) || J::checkTrgOn(J::PORT_0, kMask) || J::checkTrgOn(J::PORT_1, kMask);
}

void qx4_testitem::draw() {
    qx4put(10, 10, "mojimoji");
    qx4put(10, 12, "PRESS TEST TO EXIT");
}

void qx4_testitem::qx4put(long column, long row, const char* text) { put(column, row, text, kTCL_COLOR_WHITE); }

void qx4_testitem::qx4put_disabled(long column, long row, const char* text) {
    put(column, row, text, kTCL_COLOR_GREY);
}
