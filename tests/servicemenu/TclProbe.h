// Menus and items that write what happens to them into a shared log, for
// the tests of the menu stack, the menus and the items.
#pragma once

#include <string>
#include <vector>

#include "servicemenu/tcl/TclItem.h"
#include "servicemenu/tcl/TclMenu.h"
#include "servicemenu/tcl/TclTest.h"

namespace tcltest {

using Log = std::vector<std::string>;

// The stack events of an event word, by name.
inline std::string stackEvents(unsigned long events) {
    std::string s;
    if (events & kTCL_EVENT_RETURNED) s += "+returned";
    if (events & kTCL_EVENT_EXIT) s += "+exit";
    if (events & kTCL_EVENT_PUSHED) s += "+pushed";
    return s;
}

class ProbeMenu : public TCL_MENU {
public:
    ProbeMenu(std::string name, Log* log) : name_(std::move(name)), log_(log) {}

    void OnTick(unsigned long events) override {
        received.push_back(events);
        if (log_) log_->push_back(name_ + " tick" + stackEvents(events));
        TCL_MENU::OnTick(events);
    }
    void OnEnter() override { note("OnEnter"); }
    void OnExit() override { note("OnExit"); }
    void OnCoExit() override { note("OnCoExit"); }

    int cursor() const { return m_cursor; }
    int itemCount() const { return m_itemCount; }

    std::vector<unsigned long> received;

private:
    void note(const char* what) {
        if (log_) log_->push_back(name_ + " " + what);
    }
    std::string name_;
    Log* log_;
};

// A cursor item that keeps the event words it was given and logs its
// decide, previous and next; the moves of the base still run.
class ProbeItem : public TCL_CURSOR_ITEM {
public:
    ProbeItem(const char* caption, Log* log) : TCL_CURSOR_ITEM(caption), log_(log) {}

    void OnTick(unsigned long events) override {
        received.push_back(events);
        TCL_CURSOR_ITEM::OnTick(events);
    }
    void OnDecide() override { note("OnDecide"); }
    void OnPrevious() override {
        note("OnPrevious");
        TCL_CURSOR_ITEM::OnPrevious();
    }
    void OnNext() override {
        note("OnNext");
        TCL_CURSOR_ITEM::OnNext();
    }

    std::vector<unsigned long> received;

private:
    void note(const char* what) {
        if (log_) log_->push_back(std::string(m_caption) + " " + what);
    }
    Log* log_;
};

}  // namespace tcltest
