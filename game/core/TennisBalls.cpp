// The root's balls: 32 of them with their manager, and the world through
// which they read the root (speed scale, scene managers, the extra-sound
// option, the player manager's tuning values, the loader, challenge play).
#include "game/ball/Ball.h"
#include "game/ball/BallLoad.h"
#include "game/ball/BallManager.h"
#include "game/ball/PendingBallWorld.h"
#include "game/core/Tennis.h"
#include "game/player/PendingPlayer.h"

namespace {

class TennisBallWorld : public ballWorld {
public:
    explicit TennisBallWorld(tennis& root) : root_(root) {}

    float getSpeedScale() override { return root_.fSpeedScale_; }
    bool isSe_ex() override { return tennis::bSe_ex_; }
    _sSceneManager* getSceneManager(int n) override {
        return (root_.pSceneManager_ != nullptr && n >= 1 && n < tennis::kSceneManagers) ? root_.pSceneManager_[n]
                                                                                        : nullptr;
    }
    const playerManager& getPlayerManager() override {
        return root_.pPlayerManager_ != nullptr ? *root_.pPlayerManager_ : ballWorld::getPlayerManager();
    }
    ballload* getBallLoad() override { return root_.pBallLoad_; }
    ball* getBalls() override { return root_.pBall_; }
    long getBall_num() override { return root_.slBallNum_; }
    void setFirst_ball(ball* b) override { root_.pFirstBall_ = b; }
    bool isChallenge() override { return root_.isChallenge(); }

private:
    tennis& root_;
};

}  // namespace

void tennis::createBalls() {
    pBallWorld_ = new TennisBallWorld(*this);
    ballWorld::set(pBallWorld_);
    pBall_ = new ball[kBalls];
    pFirstBall_ = &pBall_[0];
    pBallManager_ = new ballManager();
}

void tennis::releaseBalls() {
    delete pBallManager_;
    pBallManager_ = nullptr;
    delete[] pBall_;
    pBall_ = nullptr;
    pFirstBall_ = nullptr;
    if (pBallWorld_ != nullptr) ballWorld::set(nullptr);
    delete pBallWorld_;
    pBallWorld_ = nullptr;
}
