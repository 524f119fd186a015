/*
 * Blends the live picture with a captured one by writing two weights into the scene's pending
 * values. setFade() and setCapture_screen() only set state; exec(), run once a frame, captures if
 * asked, then blends, and clears the state when nothing is left.
 */
#include "game/core/Fade.h"

#include <cmath>

#include "game/core/MtrLoop.h"
#include "game/core/Tennis.h"
#include "game/screen/attract/AdvLoop.h"
#include "sceneframe/Scene.h"

namespace {

constexpr long kStillFrames = 100000;
constexpr long kAttractMode = 1;
constexpr long kRankingScene = 3;

// The renderer's pending afterimage factors are the live and captured
// weights of the frame's composition.
void setWeights(float live, float captured) {
    KScene::Scene* scene = KScene::Scene::instance_;
    if (scene == nullptr) return;
    scene->pendingFrameValues().afterimageA = live;
    scene->pendingFrameValues().afterimageB = captured;
}

void captureCompleteFrame() {
    if (KScene::Scene* scene = KScene::Scene::instance_) scene->captureCompleteFrame();
}

// The attract ranking scene is captured before its board's post effect.
bool rankingScene() {
    if (g_pTennis == nullptr || g_pTennis->pLoopManager_ == nullptr) return false;
    if (!g_pTennis->pLoopManager_->checkMode(kAttractMode)) return false;
    const auto* attract = dynamic_cast<const usrAdvLoop*>(g_pTennis->pLoop_[1]);
    return attract != nullptr && attract->getAdvdemo() == kRankingScene;
}

}  // namespace

void fade::clear() {
    bActive_ = 0;
    bCapture_ = 0;
    slLength_ = 0;
    bStill_ = 0;
    slLeft_ = 0;
}

void fade::init() { clear(); }

void fade::setFade(long frames) {
    bActive_ = 1;
    bCapture_ = 1;
    bStill_ = 0;
    slLength_ = slLeft_ = frames;
}

void fade::stopFade() {
    setWeights(1.0f, 0.0f);
    clear();
}

void fade::setCapture_screen() {
    bActive_ = 1;
    slLength_ = slLeft_ = kStillFrames;
    bCapture_ = 0;
    bStill_ = 1;
}

void fade::stopCapture_screen() {
    if (!bStill_) return;
    clear();
    setWeights(1.0f, 0.0f);
}

void fade::execCapture() {
    if (rankingScene()) {
        if (KScene::Scene* scene = KScene::Scene::instance_) scene->captureFrame();
    } else {
        captureCompleteFrame();
    }
}

void fade::exec() {
    // The capture takes an update of its own and does not use up a frame of the fade.
    if (bCapture_) {
        captureCompleteFrame();
        bCapture_ = 0;
        return;
    }
    if (!bActive_ || slLength_ <= 0 || slLeft_ <= 0) {
        clear();
        return;
    }
    const double quarter = std::acos(0.0);
    // The live share follows a quarter sine: with 30 of 60 frames left it is about 0.71 and the
    // captured share 0.29.
    double s = std::sin(quarter * static_cast<double>(slLength_ - slLeft_) / static_cast<double>(slLength_));
    s = s < 0.0 ? 0.0 : s > 1.0 ? 1.0 : s;
    setWeights(static_cast<float>(s), static_cast<float>(1.0 - s));
    // A still never counts down, so the sine stays 0 and the captured picture keeps full weight.
    if (!bStill_) --slLeft_;
    // The last step overwrites its blend with the normal weights, so the clear() on the next
    // update need not restore them.
    if (slLeft_ == 0) {
        setWeights(1.0f, 0.0f);
        bActive_ = 0;
    }
}
