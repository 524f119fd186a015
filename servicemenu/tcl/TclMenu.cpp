/*
 * Runs one menu page: OnTick takes the stack's event word, calls the hooks first and then passes
 * the word to the items in index order, while rendering feeds each item's returned position to the
 * next. The cursor is an index into the items, but its moves are counted in available items, so
 * hidden or disabled ones are passed over. The continuous menu builds on the hooks to show its
 * pages in sequence.
 */
#include "servicemenu/tcl/TclMenu.h"

#include <cstdio>

#include "servicemenu/tcl/TclItem.h"
#include "servicemenu/tcl/TclTest.h"

namespace {

// n in 0 .. k-1, counted the way the cursor wraps (-1 is k-1).
int wrap(int n, int k) {
    n %= k;
    return n < 0 ? n + k : n;
}

}  // namespace

TCL_MENU::TCL_MENU() = default;

TCL_MENU::~TCL_MENU() = default;

int TCL_MENU::AddItem(TCL_ITEM* item) {
    if (item == nullptr || m_itemCount >= kITEM_MAX) return -1;
    m_items[m_itemCount] = item;
    item->m_pMenu = this;
    return m_itemCount++;
}

int TCL_MENU::DeleteItem() {
    if (m_itemCount == 0) return 0;
    m_items[--m_itemCount] = nullptr;
    // Once the cursor is lost this way, MoveCursor does nothing until SetCursor places it again.
    if (m_cursor >= m_itemCount) m_cursor = -1;
    return m_itemCount;
}

bool TCL_MENU::IsAvailable(int index) {
    return index >= 0 && index < m_itemCount && m_items[index]->IsCursorAvailable();
}

int TCL_MENU::GetCursorAvailableItemCount() {
    int k = 0;
    for (int i = 0; i < m_itemCount; ++i)
        if (m_items[i]->IsCursorAvailable()) ++k;
    return k;
}

void TCL_MENU::OnTick(unsigned long events) {
    // Taken before the hooks, so a cursor set in OnEnter marks its item only from the next tick
    // on.
    int cursor = m_cursor;
    if (events & kTCL_EVENT_RETURNED) OnCoExit();
    if (events & kTCL_EVENT_EXIT) OnExit();
    if (events & kTCL_EVENT_PUSHED) OnEnter();
    // Items may add or drop items: the count is read again every time.
    for (int i = 0; i < m_itemCount; ++i) m_items[i]->OnTick(i == cursor ? events | kTCL_EVENT_CURSOR : events);
}

void TCL_MENU::OnEnter() {}

void TCL_MENU::OnExit() {}

void TCL_MENU::OnCoExit() {}

TCL_LOCATOR TCL_MENU::OnRender(const TCL_LOCATOR& at) {
    TCL_LOCATOR next(at);
    for (int i = 0; i < m_itemCount; ++i) next = m_items[i]->OnRender(next);
    return next;
}

// The loop ends only if some item is available, which both callers check first. With items 0 and 2
// available, one step from 0 tests 1 and lands on 2.
int TCL_MENU::StepCursor(int index, int n) {
    // An unavailable start (hidden or disabled since) does not count.
    if (!IsAvailable(index)) ++n;
    while (n > 0) {
        index = (index + 1) % m_itemCount;
        if (IsAvailable(index)) --n;
    }
    return index;
}

int TCL_MENU::SetCursor(int n) {
    int k = GetCursorAvailableItemCount();
    if (k == 0) return m_cursor;
    m_cursor = StepCursor(0, wrap(n, k));
    return m_cursor;
}

int TCL_MENU::MoveCursor(int n) {
    int k = GetCursorAvailableItemCount();
    if (k == 0 || n == 0 || m_cursor < 0) return m_cursor;
    // Backward moves are made forward: -1 among 3 available items becomes 2 steps.
    m_cursor = StepCursor(m_cursor, wrap(n, k));
    return m_cursor;
}

bool TCL_CONTINUOUS_MENU::AddPageMenu(TCL_MENU* page) {
    if (m_pageCount >= kPAGE_MAX) return false;
    m_pages[m_pageCount++] = page;
    return true;
}

void TCL_CONTINUOUS_MENU::OnEnter() {
    std::puts("TCL_CONTINUOUS_MENU::OnEnter");
    m_nextPage = 1;
    // Without pages the push of the missing first page is refused.
    if (m_pTest != nullptr) m_pTest->AddMenu(m_pages[0]);
}

void TCL_CONTINUOUS_MENU::OnCoExit() {
    std::puts("TCL_CONTINUOUS_MENU::OnCoExit");
    if (m_pTest == nullptr) return;
    // With 3 pages the first two returns push pages 1 and 2; the third finds m_nextPage at 3 and
    // requests the pop.
    if (m_nextPage < m_pageCount) {
        m_pTest->AddMenu(m_pages[m_nextPage++]);
    } else {
        m_pTest->DeleteMenu();
    }
}
