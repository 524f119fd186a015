// The menu mode's parent as its children and the name keyboard reach it:
// the game root's menu loop (top mode 2), null without a root.
#pragma once

#include "game/core/Tennis.h"
#include "game/screen/PendingScreens.h"

namespace screen {

inline usrMenuLoop* menuParent() {
    constexpr int kTOP_MENU = 2;
    return g_pTennis != nullptr ? dynamic_cast<usrMenuLoop*>(g_pTennis->pLoop_[kTOP_MENU]) : nullptr;
}

}  // namespace screen
