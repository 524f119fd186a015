// The base of the game test pages: a menu with the two guide lines under it,
// the page item that reads the switches itself and draws at fixed cells, and
// the one-item page menus that own their page item.
#pragma once

#include "servicemenu/tcl/TclItem.h"
#include "servicemenu/tcl/TclMenu.h"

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

// PLACEHOLDER: the game's pages show the default page until their own items
// land.
class qx4_input_test : public qx4_pagemenu<qx4_testitem> {};
class qx4_output_test : public qx4_pagemenu<qx4_testitem> {};
class qx4_game_assignment : public qx4_pagemenu<qx4_testitem> {};
class qx4_card_common : public qx4_pagemenu<qx4_testitem> {};
class qx4_close_setting : public qx4_pagemenu<qx4_testitem> {};
class qx4_bookkeeping : public qx4_pagemenu<qx4_testitem> {};
class qx4_backup_data_clear : public qx4_pagemenu<qx4_testitem> {};
