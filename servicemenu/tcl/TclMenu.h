// One page of the menu framework: up to 32 items with a cursor, and the
// hooks the stack calls a tick after a push (OnEnter), in the tick of the
// pop (OnExit) and a tick after the menu above was popped (OnCoExit).
// A continuous menu pushes its page menus one after another.
#pragma once

#include "servicemenu/tcl/TclLocator.h"

class TCL_TEST;
class TCL_ITEM;

class TCL_MENU {
public:
    static constexpr int kITEM_MAX = 32;

    TCL_MENU();
    virtual ~TCL_MENU();
    TCL_MENU(const TCL_MENU&) = delete;
    TCL_MENU& operator=(const TCL_MENU&) = delete;

    // Dispatches the stack events, then ticks every item; the one under the
    // cursor sees kTCL_EVENT_CURSOR.
    virtual void OnTick(unsigned long events);
    virtual void OnEnter();
    virtual void OnExit();
    virtual void OnCoExit();
    virtual TCL_LOCATOR OnRender(const TCL_LOCATOR& at);
    // To the n-th cursor-available item, from 0; -1 is the last.
    virtual int SetCursor(int n);
    // n available items on, wrapping; nothing without a cursor.
    virtual int MoveCursor(int n);

    // Appends; the item's index, or -1 for a null item or a full menu. The
    // menu does not own its items; an item belongs to the last menu it
    // was added to.
    int AddItem(TCL_ITEM* item);
    // Drops the last item; returns the count left.
    int DeleteItem();
    TCL_TEST* GetParentTest() { return m_pTest; }
    int GetCursorAvailableItemCount();

protected:
    bool IsAvailable(int index);
    // The index n available items after index, wrapping; an unavailable
    // start adds one.
    int StepCursor(int index, int n);

    TCL_TEST* m_pTest = nullptr;   // set by the push
    int m_cursor = -1;
    int m_itemCount = 0;
    TCL_ITEM* m_items[kITEM_MAX] = {};

    friend class TCL_TEST;
};

class TCL_CONTINUOUS_MENU : public TCL_MENU {
public:
    static constexpr int kPAGE_MAX = 16;

    // False when 16 pages are held. Pages are not owned.
    bool AddPageMenu(TCL_MENU* page);
    // Pushes the first page.
    void OnEnter() override;
    // Pushes the next page, or asks for its own pop after the last.
    void OnCoExit() override;

protected:
    TCL_MENU* m_pages[kPAGE_MAX] = {};
    int m_pageCount = 0;
    int m_nextPage = 0;
};
