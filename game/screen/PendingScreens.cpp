// PLACEHOLDER: what the stand-ins of PendingScreens.h do not hold inline.
#include "game/screen/PendingScreens.h"

#include "game/core/Tennis.h"

usrMenuLoop* usrMenuLoop::get() {
    constexpr int kTOP_MENU = 2;
    return g_pTennis != nullptr ? dynamic_cast<usrMenuLoop*>(g_pTennis->pLoop_[kTOP_MENU]) : nullptr;
}
