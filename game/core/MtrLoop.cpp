#include "game/core/MtrLoop.h"

mtrLoopManager* mtrLoopManager::gp = nullptr;

bool mtrLoop::initCheck() {
    bool first = !initChecked_;
    initChecked_ = true;
    return first;
}

void mtrLoopManager::create() {
    if (gp == nullptr) gp = new mtrLoopManager();
}

void mtrLoopManager::destroy() {
    delete gp;
    gp = nullptr;
}

void mtrLoopManager::init() { first_ = cursor_ = active_ = leaving_ = pending_ = nullptr; }

void mtrLoopManager::set(mtrLoop* loop, long mode, mtrLoop* further) {
    if (loop == nullptr) return;
    loop->mode_ = mode;
    loop->next_ = nullptr;
    if (further != nullptr) return;
    if (first_ == nullptr) {
        first_ = cursor_ = loop;
        return;
    }
    mtrLoop* last = first_;
    while (last->next_ != nullptr) last = last->next_;
    last->next_ = loop;
    cursor_ = loop;
}

void mtrLoopManager::setMode(long mode) {
    mtrLoop* found = first_;
    while (found != nullptr && found->mode_ != mode) found = found->next_;
    // Finishing the active loop with nothing to follow it would leave it
    // running finished.
    if (found == nullptr) return;
    // Several requests before one exec: the loop active before them leaves.
    if (active_ != nullptr && leaving_ == nullptr) leaving_ = active_;
    cursor_ = pending_ = found;
}

void mtrLoopManager::exec() {
    if (leaving_ != nullptr) {
        mtrLoop* leaving = leaving_;
        leaving_ = nullptr;
        leaving->finish();
    }
    bool switched = false;
    if (pending_ != nullptr) {
        mtrLoop* loop = pending_;
        loop->initChecked_ = false;
        loop->restart_ = false;
        pending_ = nullptr;
        active_ = loop;
        switched = true;
        loop->init();
        loop->counter_ = 0;
    }
    if (active_ == nullptr) return;
    mtrLoop* loop = active_;
    if (loop->restart_) {
        if (!switched) {
            loop->restart_ = false;
            loop->init();
        }
    } else {
        loop->exec();
    }
    // The loop may have asked for a switch; it stays active until the next exec.
    loop->counter_ += 1;
}

bool mtrLoopManager::checkMode(long mode) const { return active_ != nullptr && active_->mode_ == mode; }
