/*
 * Runs the game's root headless, a frame at a time, on the written resource tree. start() brings
 * up the database workers, the effects and the working directory before the root; stop() takes the
 * root down first and restores the directory last. In between, frame() advances the game and then
 * its side work, while top() and child() tell which screen it has reached.
 */
#include "tests/run/ScreenRun.h"

#include <filesystem>

#include "game/core/Movie.h"
#include "game/core/Sofdec.h"
#include "game/core/Tennis.h"
#include "game/core/MtrLoop.h"
#include "sceneframe/VkManager.h"
#include "tests/game/effect/EffectManagerOn.h"
#include "tests/run/RunTree.h"
#include "tests/sceneframe/DatabaseFrames.h"

namespace runtest {

ScreenRun::ScreenRun() = default;

ScreenRun::~ScreenRun() { stop(); }

bool ScreenRun::start() {
    if (runTree().empty()) return false;
    if (!scenetest::startDatabaseFrames(2)) return false;
    // Set before the root starts, so that stop() also undoes a start that fails at the root.
    started_ = true;
    effects_ = std::make_unique<effecttest::EffectManagerOn>();
    before_ = std::filesystem::current_path().string();
    std::filesystem::current_path(runTree());
    testsupport::HeadlessTennis& game = root_.game;
    game.runStartUp();
    game.runAttractScreens();
    game.runArcadeScreens();
    game.runChallengeScreens();
    trace_ = std::make_unique<testsupport::SwitchTrace>();
    return root_.start();
}

void ScreenRun::stop() {
    // The destructor calls stop() again after an explicit one; that second call ends here.
    if (!started_) return;
    started_ = false;
    root_.stop();
    for (int i = 0; i < 2; ++i) {
        KScene::VkHandle::executeManager();
        KScene::VkResource::executeManager();
    }
    trace_.reset();
    scenetest::databaseFrame();
    scenetest::databaseFrame();
    effects_.reset();
    scenetest::stopDatabaseFrames();
    std::filesystem::current_path(before_);
}

bool ScreenRun::frame() {
    // The result is only kept for the caller: the side work below runs even when it is false.
    const bool on = root_.game.frame();
    root_.readers->settle();
    ++frames_;
    effecttest::EffectManagerOn::mainThreadFrame();
    if (g_pTennis != nullptr && g_pTennis->pMovie_ != nullptr && g_pTennis->pMovie_->getHelper() != nullptr)
        g_pTennis->pMovie_->getHelper()->execute();
    scenetest::databaseFrame();
    return on;
}

void ScreenRun::frames(int n) {
    for (int i = 0; i < n; ++i) frame();
}

long ScreenRun::top() const {
    if (g_pTennis == nullptr || g_pTennis->pLoopManager_ == nullptr) return -1;
    const mtrLoop* a = g_pTennis->pLoopManager_->active();
    return a != nullptr ? a->getMode() : -1;
}

// child(3) looks up the last switch on path "/3"; before start() and after stop() there is no
// trace and the answer is -1.
long ScreenRun::child(long mode) const {
    return trace_ != nullptr ? trace_->lastTo("/" + std::to_string(mode)) : -1;
}

}  // namespace runtest
