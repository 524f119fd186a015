// The base of the game test pages: a menu with the two guide lines under it,
// the page item that reads the switches itself and draws at fixed cells, and
// the one-item page menus that own their page item.
#pragma once

#include "servicemenu/tcl/TclItem.h"
#include "servicemenu/tcl/TclMenu.h"

// "SELECT WITH SERVICE BUTTON" at (10, row), "  AND PRESS TEST BUTTON" below.
void qx4_put_guides(long row);

class QX4_TCL_MENU : public TCL_MENU {
public:
    // The items, then "SELECT WITH SERVICE BUTTON" and "  AND PRESS TEST
    // BUTTON" at (10, 14) and (10, 15).
    TCL_LOCATOR OnRender(const TCL_LOCATOR& at) override;
    int getCursor() { return m_cursor; }
    int getCursorMax() { return GetCursorAvailableItemCount(); }
};

class qx4_testitem : public TCL_ITEM {
public:
    qx4_testitem();

    // exec() on every tick, whatever the event word holds.
    void OnTick(unsigned long events) override;
    // draw(); the locator is handed back unchanged.
    TCL_LOCATOR OnRender(const TCL_LOCATOR& at) override;
    // Leaves the page when the base board's or an I/O board's TEST triggers.
    virtual void exec();
    virtual void draw();

protected:
    void qx4put(long column, long row, const char* text);
    void qx4put_disabled(long column, long row, const char* text);

    // The pages' common switch reads: UP on port 1; the base board's SERVICE
    // or SERVICE, SHOT2, DOWN on either port; the base board's TEST or TEST,
    // SHOT1 on either port.
    static bool isUp();
    static bool isDown();
    static bool isDecide();
    // Requests the pop of the page's menu.
    void leave();
};

// A page menu: one page item, made, added and deleted by the menu.
template <class ITEM>
class qx4_pagemenu : public TCL_MENU {
public:
    qx4_pagemenu() : m_pItem(new ITEM) { AddItem(m_pItem); }
    ~qx4_pagemenu() override { delete m_pItem; }
    ITEM* GetPageItem() { return m_pItem; }

protected:
    ITEM* m_pItem;
};

class qx4_testmenu : public qx4_pagemenu<qx4_testitem> {};
