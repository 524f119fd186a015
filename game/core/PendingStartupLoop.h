// PLACEHOLDER: the start-up loop until the start-up screens land. It has no
// loading screen and enters the attract mode (top mode 1) at once.
#pragma once

#include "game/core/MtrLoop.h"
#include "game/core/Tennis.h"

class usrStartupLoop : public mtrLoop {
public:
    void init() override {}
    void exec() override {
        if (g_pTennis != nullptr && g_pTennis->pLoopManager_ != nullptr) g_pTennis->pLoopManager_->setMode(1);
    }
    void finish() override {}
    // On its loading screen: never, without one.
    bool isLoading() const { return false; }
};
