// The challenge parent's child manager standing on a chosen child, for tests
// of what follows it (the judge's clock, the HUD's counters) while the
// challenge screens do not run: sixteen idle children in a manager of the
// test's, lent to the root's challenge parent for the object's life.
//
//     testsupport::ChallengeChild child;
//     child.set(6);  // the rally
#pragma once

#include "game/core/MtrLoop.h"
#include "game/core/Tennis.h"
#include "game/screen/challenge/ChLoop.h"

namespace testsupport {

class ChallengeChild {
public:
    ChallengeChild() {
        for (long id = 0; id < usrChLoop::kCHILDREN; ++id) manager_.set(&idle_[id], id, nullptr);
        if (usrChLoop* p = parent()) p->pManager_ = &manager_;
    }
    ~ChallengeChild() {
        if (usrChLoop* p = parent(); p != nullptr && p->pManager_ == &manager_) p->pManager_ = nullptr;
    }
    ChallengeChild(const ChallengeChild&) = delete;
    ChallengeChild& operator=(const ChallengeChild&) = delete;

    // The manager carries the switch out at once.
    void set(long id) {
        manager_.setMode(id);
        manager_.exec();
    }

private:
    class Idle : public mtrLoop {
    public:
        void init() override {}
        void exec() override {}
        void finish() override {}
    };
    static usrChLoop* parent() { return g_pTennis != nullptr ? dynamic_cast<usrChLoop*>(g_pTennis->pLoop_[4]) : nullptr; }

    Idle idle_[usrChLoop::kCHILDREN];
    mtrLoopManager manager_;
};

}  // namespace testsupport
