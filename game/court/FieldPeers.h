// The court's way to the root's other objects: the scene passes, the camera
// director, the top screen mode, the players on court, the first ball and
// the court itself. Each answer holds without a root (a tool or a test): no
// pass, no camera, two players, the default planar-shadow count.
#pragma once

#include "game/ball/Ball.h"
#include "game/core/MtrLoop.h"
#include "game/core/Tennis.h"
#include "game/court/Camera.h"
#include "game/screen/PendingScreens.h"
#include "game/screen/attract/AdvLoop.h"

class field;

namespace fieldPeers {

inline _sSceneManager* scenePass(int n) {
    if (g_pTennis == nullptr || g_pTennis->pSceneManager_ == nullptr || n < 1 || n >= tennis::kSceneManagers)
        return nullptr;
    return g_pTennis->pSceneManager_[n];
}
inline camera* director() { return g_pTennis != nullptr ? g_pTennis->pCamera_ : nullptr; }
inline bool isTopMode(long mode) {
    return g_pTennis != nullptr && g_pTennis->pLoopManager_ != nullptr && g_pTennis->pLoopManager_->checkMode(mode);
}
// The attract loop's demo kind; 0 without one.
inline long attractDemo() {
    const auto* loop = g_pTennis != nullptr ? dynamic_cast<const usrAdvLoop*>(g_pTennis->pLoop_[1]) : nullptr;
    return loop != nullptr ? loop->getAdvdemo() : 0;
}
// Doubles: four players on court.
inline bool isDoubles() { return g_pTennis != nullptr && g_pTennis->slPlayerNum_ > 2; }
inline long planarShadowLights() { return tennis::slPlaner_shadow_; }
inline float ballHeight() {
    return g_pTennis != nullptr && g_pTennis->pFirstBall_ != nullptr ? g_pTennis->pFirstBall_->vPos_.y : 0.0f;
}
inline field* court() { return g_pTennis != nullptr ? g_pTennis->pField_ : nullptr; }

}  // namespace fieldPeers
