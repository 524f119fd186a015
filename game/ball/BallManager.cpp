/*
 * Passes the game's calls on to the balls that ballWorld lends out. Calls on the balls go through
 * forActive, which fetches the array anew and skips balls whose ucActive_ is 0, so setting has to
 * mark the active balls before init or exec can reach them. bDisp_ gates both exec and draw: while
 * it is false the balls are not stepped and slFrame_ stands still.
 */
#include "game/ball/BallManager.h"

#include "game/ball/Ball.h"
#include "game/ball/BallWorld.h"

template <class F>
void ballManager::forActive(F&& f) {
    ball* balls = ballWorld::get().getBalls();
    if (balls == nullptr) return;
    for (long i = 0; i < kBALLS; ++i)
        if (balls[i].ucActive_) f(balls[i], i);
}

ballManager::~ballManager() { finish(); }

void ballManager::init() {
    ballWorld& world = ballWorld::get();
    forActive([&](ball& b, long i) {
        b.init_base();
        b.slNo_ = i;
        b.set_model_no();
        b.set_model_game();
        // setting_ is shared by the whole class, so each active ball writes the same three values;
        // with no active ball they stay as they were.
        const _sSerial::_sVector3d per = world.getBound_per();
        ball::setting_.f[3] = per.x;
        ball::setting_.f[4] = per.y;
        ball::setting_.f[5] = per.z;
        b.setGrav(0.0f);
        b.ucBlur_ = 0;
        b.slFrame_ = 0;
    });
    bDisp_ = true;
    slFrame_ = 0;
    if (ball* balls = world.getBalls()) world.setFirst_ball(&balls[0]);
}

void ballManager::finish() {
    forActive([](ball& b, long) { b.finish(); });
}

void ballManager::exec() {
    if (!bDisp_) return;
    forActive([](ball& b, long) { b.exec(); });
    ++slFrame_;
}

void ballManager::checkBallEvent() {
    ballWorld& world = ballWorld::get();
    forActive([&](ball& b, long) { world.checkBallEvent(b.getBallInfo()->flag); });
}

void ballManager::draw() {
    if (!bDisp_) return;
    forActive([](ball& b, long) { b.draw(); });
}

void ballManager::setting() {
    ballWorld& world = ballWorld::get();
    ball* balls = world.getBalls();
    if (balls == nullptr) return;
    const long n = world.getBall_num();
    // Marks the first n balls and switches off the rest: n = 2 leaves 0 and 1 active, and an n
    // above 32 activates all 32.
    for (long i = 0; i < kBALLS; ++i) balls[i].ucActive_ = i < n ? 1 : 0;
    world.setFirst_ball(&balls[0]);
}

void ballManager::resetPos() {
    forActive([](ball& b, long) { b.resetPos(); });
    bDisp_ = true;
}

void ballManager::set_model_no() {
    forActive([](ball& b, long) { b.set_model_no(); });
}

void ballManager::set_model_game() {
    forActive([](ball& b, long) { b.set_model_game(); });
}

void ballManager::set_model_game_shadow() {
    forActive([](ball& b, long) { b.set_model_game_shadow(); });
}
