// The root's balls: 32 of them with their manager, and the world through
// which they read the root (speed scale, scene managers, the extra-sound
// option, the player manager's tuning values, the loader, challenge play)
// and the match (server, court, first fault, the judgement of events).
#include "game/ball/Ball.h"
#include "game/ball/BallLoad.h"
#include "game/ball/BallManager.h"
#include "game/ball/PendingBallWorld.h"
#include "game/core/Impact.h"
#include "game/core/Tennis.h"
#include "game/match/Match.h"
#include "game/match/PendingMatchCalls.h"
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

    long getServer() override { return root_.pMatch_ != nullptr ? root_.pMatch_->getServer() : 0; }
    _sSerial::_sVector3d getPlayerPosition(long slot) override {
        return root_.pMatch_ != nullptr ? root_.pMatch_->getPlayerPosition(slot) : ballWorld::getPlayerPosition(slot);
    }
    bool isFirst_fault() override { return root_.pMatch_ != nullptr && root_.pMatch_->isFault(); }
    float getCourtWidth() override {
        return root_.pMatch_ != nullptr ? root_.pMatch_->getCourtWidth() : ballWorld::getCourtWidth();
    }
    float getCourt_net_height(float x) override {
        return root_.pMatch_ != nullptr ? root_.pMatch_->getCourt_net_height(x) : ballWorld::getCourt_net_height(x);
    }
    float getCourt_net_width() override {
        return root_.pMatch_ != nullptr ? root_.pMatch_->getCourt_net_width() : ballWorld::getCourt_net_width();
    }
    // The match keeps its view of ball 0 apart until the two meet: hand it
    // the first ball's count, smash mark, hitter and state, and take back
    // what the judgement changed.
    void checkBallEvent(uint32_t bits) override {
        if (root_.pMatch_ == nullptr) return;
        ball* first = root_.pFirstBall_;
        matchBall0& seen = matchCalls::ball0;
        if (first != nullptr) seen = {first->ucBound_, first->ucSmash_, first->ucHitter_, first->ulState_};
        root_.pMatch_->checkBallEvent(bits);
        if (first != nullptr) {
            first->ucBound_ = seen.bound_num;
            first->ucHitter_ = seen.last_hitter;
        }
    }

    // The impact effects and the bounce marks.
    void setHardBound(long size, const _sSerial::_sMatrix34& m, float step) override {
        if (root_.pGameEfx_ != nullptr) root_.pGameEfx_->setHardBound(static_cast<unsigned long>(size), m, step);
    }
    void addBoundMark(const _sSerial::_sMatrix34& m, float opacity) override {
        if (root_.pGameEfx_ != nullptr) root_.pGameEfx_->addBallMark(m, opacity);
    }
    void setServiceImpact(float power, const _sSerial::_sMatrix34& m, float step) override {
        if (root_.pGameEfx_ != nullptr) root_.pGameEfx_->setServiceImpact(power, m, step);
    }
    void setShotImpact(float power, const _sSerial::_sMatrix34& m, float step) override {
        if (root_.pGameEfx_ != nullptr) root_.pGameEfx_->setShotImpact(power, m, step);
    }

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
