#include "game/core/MtrLoop.h"

#include <cstdio>
#include <string>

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

mtrLoop* mtrLoopManager::find(long mode) const {
    mtrLoop* found = first_;
    while (found != nullptr && found->mode_ != mode) found = found->next_;
    return found;
}

void mtrLoopManager::setMode(long mode) {
    mtrLoop* found = find(mode);
    // Finishing the active loop with nothing to follow it would leave it
    // running finished.
    if (found == nullptr) return;
    // Several requests before one exec: the loop active before them leaves.
    if (active_ != nullptr && leaving_ == nullptr) leaving_ = active_;
    cursor_ = pending_ = found;
}

bool mtrLoopManager::setStartPath(const char* path) {
    for (int d = 0; d < kPATH_DEPTH; ++d) {
        startPath_[d] = -1;
        startTaken_[d] = false;
    }
    if (path == nullptr || *path == '\0') return false;
    long ids[kPATH_DEPTH];
    int n = 0;
    const char* c = path;
    // Up to four ids of up to four digits, each but the last followed by '/'.
    while (true) {
        if (n == kPATH_DEPTH || *c < '0' || *c > '9') return false;
        long id = 0;
        for (int digits = 0; *c >= '0' && *c <= '9'; ++c) {
            if (++digits > 4) return false;
            id = id * 10 + (*c - '0');
        }
        ids[n++] = id;
        if (*c == '\0') break;
        if (*c++ != '/') return false;
    }
    for (int d = 0; d < n; ++d) startPath_[d] = ids[d];
    return true;
}

void mtrLoopManager::carryOutSwitch() {
    mtrLoop* loop = pending_;
    pending_ = nullptr;
    // The start path's id for this depth, once, where the loops above run the
    // path's ids; the top mode is the start-up's to take.
    if (depth_ >= 1 && depth_ < kPATH_DEPTH && startPath_[depth_] >= 0 && !startTaken_[depth_]) {
        bool onPath = true;
        for (int d = 0; d < depth_; ++d) onPath = onPath && running_[d] == startPath_[d];
        if (onPath) {
            startTaken_[depth_] = true;
            if (mtrLoop* found = find(startPath_[depth_])) loop = found;
        }
    }
    const long old = active_ != nullptr ? active_->mode_ : -1;
    if (observer_ != nullptr) {
        std::string path;
        for (int d = 0; d < depth_ && d < kPATH_DEPTH; ++d) path += "/" + std::to_string(running_[d]);
        observer_(frame_, path.empty() ? "/" : path.c_str(), old, loop->mode_);
    }
    loop->initChecked_ = false;
    loop->restart_ = false;
    active_ = loop;
}

void mtrLoopManager::exec() {
    if (depth_ == 0) ++frame_;
    if (leaving_ != nullptr) {
        mtrLoop* leaving = leaving_;
        leaving_ = nullptr;
        leaving->finish();
    }
    bool switched = false;
    if (pending_ != nullptr) {
        carryOutSwitch();
        switched = true;
    }
    if (active_ == nullptr) return;
    mtrLoop* loop = active_;
    // The loops below see this manager's active id on the path.
    const bool tracked = depth_ < kPATH_DEPTH;
    if (tracked) running_[depth_] = loop->mode_;
    ++depth_;
    if (switched) {
        loop->init();
        loop->counter_ = 0;
    }
    if (loop->restart_) {
        if (!switched) {
            loop->restart_ = false;
            loop->init();
        }
    } else {
        loop->exec();
    }
    --depth_;
    // The loop may have asked for a switch; it stays active until the next exec.
    loop->counter_ += 1;
}

bool mtrLoopManager::checkMode(long mode) const { return active_ != nullptr && active_->mode_ == mode; }
