// The root's balls: 32 of them with their manager, and the world through
// which they read the root (speed scale, scene managers, the extra-sound
// option, the player manager's tuning values, the loader, challenge play),
// the match (server, court, first fault, the judgement of events) and the
// sound.
#include "game/ball/Ball.h"
#include "game/ball/BallLoad.h"
#include "game/ball/BallManager.h"
#include "game/ball/BallWorld.h"
#include "game/core/Impact.h"
#include "game/core/Tennis.h"
#include "game/court/CourtOfficialManager.h"
#include "game/court/Field.h"
#include "game/hud/Hud.h"
#include "game/match/Match.h"
#include "game/match/Replay.h"
#include "game/player/Player.h"
#include "game/player/PlayerManager.h"
#include "game/screen/attract/AdvLoop.h"
#include "game/screen/challenge/ChMatch.h"
#include "game/sound/Sound.h"

namespace {

// Answers the ball code's questions about the running game and passes its events on to the objects
// the root holds. Apart from a reference to the root it keeps no state: pointers are looked up at
// the moment of the call, so the objects behind them may be created or released while the balls
// exist. When one is missing, a query gives a neutral value or the ballWorld default, and an event
// is dropped. createBalls publishes the object through ballWorld::set before it builds the balls;
// releaseBalls withdraws it once they are deleted.
class TennisBallWorld : public ballWorld {
public:
    explicit TennisBallWorld(tennis& root) : root_(root) {}

    float getSpeedScale() override { return root_.fSpeedScale_; }
    bool isSe_ex() override { return tennis::bSe_ex_; }
    // Slot 0 is refused because initializeSceneManager fills slots 1 to 6 and leaves 0 null. So n
    // = 6 gives the last manager and n = 7 gives nullptr, as does any n before the array exists.
    _sSceneManager* getSceneManager(int n) override {
        return (root_.pSceneManager_ != nullptr && n >= 1 && n < tennis::kSceneManagers) ? root_.pSceneManager_[n]
                                                                                        : nullptr;
    }
    // Hands out a reference, not a copy, so a caller must not keep it beyond the deletion of the
    // player manager in terminate.
    const tnsPlayerTuning& getPlayerManager() override {
        return root_.pPlayerManager_ != nullptr ? root_.pPlayerManager_->tuning : ballWorld::getPlayerManager();
    }
    ballload* getBallLoad() override { return root_.pBallLoad_; }
    ball* getBalls() override { return root_.pBall_; }
    long getBall_num() override { return root_.slBallNum_; }
    // Only moves the root's pointer; the balls stay where they are in the array. The pointer owns
    // nothing, which is why releaseBalls clears it without a delete.
    void setFirst_ball(ball* b) override { root_.pFirstBall_ = b; }
    bool isChallenge() override { return root_.isChallenge(); }
    // The attract scene in the attract mode, 0 elsewhere.
    long getDemoKind() override {
        // The cast gives null both for an empty slot and for a loop of another type. The loop
        // object alone does not prove that attract is running, hence the separate check of the
        // manager's mode.
        const auto* attract = dynamic_cast<const usrAdvLoop*>(root_.pLoop_[1]);
        const bool inAttract = root_.pLoopManager_ != nullptr && root_.pLoopManager_->checkMode(1);
        return inAttract && attract != nullptr ? attract->getAdvdemo() : 0;
    }
    // The HUD's speed meter: the shot's speed, then its countdown.
    void setSpeed(long kmh, bool) override {
        // The meter's value is unsigned, so a negative speed is cut to 0 first; a plain cast would
        // turn -1 into 4294967295.
        if (root_.pHud_ != nullptr) root_.pHud_->speedValue = static_cast<uint32_t>(kmh < 0 ? 0 : kmh);
    }
    void showSpeed(long frames) override {
        if (root_.pHud_ != nullptr) root_.pHud_->speedCount = frames;
    }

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
    bool isNet_umpire() override {
        return root_.pOfficialManager_ != nullptr && root_.pOfficialManager_->hasNetUmpire();
    }
    // The replay: it re-simulates while playing; a serve's bounce is judged
    // against the server's position of the live serve.
    bool isReplay() override { return root_.pReplay_ != nullptr && root_.pReplay_->isPlaying(); }
    void setSmash_height(float h) override {
        if (root_.pReplay_ != nullptr) root_.pReplay_->setSmash_height(h);
    }
    bool isSlow_seq() override { return root_.pReplay_ != nullptr && root_.pReplay_->isSlow_seq(); }
    // 1.0 goes with isSlow_seq, which answers false when there is no replay.
    float getSlow_speed() override { return root_.pReplay_ != nullptr ? root_.pReplay_->getSlow_speed() : 1.0f; }
    _sSerial::_sVector3d getServer_pos() override {
        return root_.pReplay_ != nullptr ? root_.pReplay_->getServer_pos() : ballWorld::getServer_pos();
    }
    // The replay is the only store for this position. Without one the value is dropped, and
    // getServer_pos goes on returning the ballWorld default.
    void setServer_pos(const _sSerial::_sVector3d& p) override {
        if (root_.pReplay_ != nullptr) root_.pReplay_->setServer_pos(p);
    }
    void calcService_ace_near_line(const _sSerial::_sVector3d& p) override {
        if (root_.pReplay_ != nullptr) root_.pReplay_->calcService_ace_near_line(p);
    }
    void calcOut_near_line(const _sSerial::_sVector3d& p) override {
        if (root_.pReplay_ != nullptr) root_.pReplay_->calcOut_near_line(p);
    }

    _sSerial::_sVector3d getBound_per() override {
        return root_.pField_ != nullptr ? root_.pField_->getBound_per() : ballWorld::getBound_per();
    }
    // The collision grid's bounds; no stadium before a stage is loaded.
    bool getStadium(float& low, float& x, float& z) override {
        // A field without triangles counts as no stadium, just like no field at all. On false the
        // three outputs are left untouched, so the caller must test the result before reading
        // them. On true, low is the grid's lower z bound, while x and z are its upper bounds.
        const field* court = root_.pField_;
        if (court == nullptr || court->getTriangles().empty()) return false;
        low = court->getGridMinZ();
        x = court->getGridMaxX();
        z = court->getGridMaxZ();
        return true;
    }
    bool intersect(const _sSerial::_sVector3d& a, const _sSerial::_sVector3d& b, _sSerial::_sVector3d& point,
                   _sSerial::_sVector3d& normal) override {
        // The hit goes into a local first, so point and normal change only when something was
        // struck; on a miss the caller keeps its old values.
        ColInfo hit;
        if (root_.pField_ == nullptr || !root_.pField_->intersect(&hit, a, b)) return false;
        point = hit.point;
        normal = hit.normal;
        return true;
    }

    // Challenge play: the judge reads each flight's direction and a serve's
    // landing.
    void checkAngleshot(const _sSerial::_sVector3d& v) override {
        if (root_.pChMatch_ != nullptr) root_.pChMatch_->checkAngleshot(v);
    }
    void checkServe(const _sSerial::_sVector3d& server, const _sSerial::_sVector3d& landing,
                    const _sSerial::_sVector3d& position, uint32_t events) override {
        if (root_.pChMatch_ != nullptr) root_.pChMatch_->checkServe(server, landing, position, events);
    }

    // The match judges the first ball itself.
    void checkBallEvent(uint32_t bits) override {
        if (root_.pMatch_ != nullptr) root_.pMatch_->checkBallEvent(bits);
    }

    void playSe_3D(long bank, long cue, const _sSerial::_sVector3d& at) override {
        // A negative bank or cue plays nothing. The test has to come before the casts, since -1 as
        // an unsigned long would become a huge index. playSe below keeps the same rule.
        if (root_.pSound_ != nullptr && bank >= 0 && cue >= 0)
            root_.pSound_->playSe_3D(static_cast<unsigned long>(bank), static_cast<unsigned long>(cue), at);
    }
    void playSe(long bank, long cue) override {
        if (root_.pSound_ != nullptr && bank >= 0 && cue >= 0)
            root_.pSound_->playSe(static_cast<unsigned long>(bank), static_cast<unsigned long>(cue));
    }
    void setSe_vol_buf(float factor) override {
        if (root_.pSound_ != nullptr) root_.pSound_->setSe_vol_buf(factor);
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
    // Not owned. The root deletes this object in releaseBalls, so the reference must stay valid
    // until then.
    tennis& root_;
};

}  // namespace

// The world is set before the array is allocated, so anything a ball's constructor asks of
// ballWorld already reaches this root, though getBalls still answers null at that point. The
// pointers are overwritten unchecked: call this once, and again only after releaseBalls.
void tennis::createBalls() {
    pBallWorld_ = new TennisBallWorld(*this);
    ballWorld::set(pBallWorld_);
    pBall_ = new ball[kBalls];
    pFirstBall_ = &pBall_[0];
    pBallManager_ = new ballManager();
}

// Takes things down in the reverse order of createBalls, so the balls still have their world while
// their destructors run. Calling it with nothing created, or twice, does nothing, because deleting
// null has no effect.
void tennis::releaseBalls() {
    delete pBallManager_;
    pBallManager_ = nullptr;
    delete[] pBall_;
    pBall_ = nullptr;
    pFirstBall_ = nullptr;
    // Withdrawn before the delete, so that ballWorld is not left with a pointer to freed memory.
    // The test keeps a root that never made balls from clearing a world it did not set.
    if (pBallWorld_ != nullptr) ballWorld::set(nullptr);
    delete pBallWorld_;
    pBallWorld_ = nullptr;
}
