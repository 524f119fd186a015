// PLACEHOLDER: the least swing, run and motion of the players until their
// work lands. A swing starts on a new press of A, B or C, searches ball 0's
// flight for the impact and hands the shot to ball 0 and the match there;
// the run walks toward the lever's destination. Every input a replay needs
// is logged and played back through the replay.
#include <cmath>

#include "anim/Animation.h"
#include "game/ball/Ball.h"
#include "game/core/Tennis.h"
#include "game/match/Match.h"
#include "game/match/Replay.h"
#include "game/player/Player.h"
#include "sceneframe/SceneObj.h"

using _sSerial::_sVector3d;

namespace {

constexpr int32_t kSWING_MISS = 0;
constexpr int32_t kSWING_SERVE = 1;
constexpr int32_t kSWING_RETURN = 2;
// Frames ahead the swing search looks into ball 0's flight.
constexpr long kSEARCH_FRAMES = 60;
constexpr float kSERVE_HEIGHT = 25.0f;
constexpr float kSERVE_SPEED = 5.0f;
constexpr float kSERVE_DEPTH = 50.0f;
constexpr float kRETURN_SPEED = 6.5f;
constexpr float kRETURN_DEPTH = 95.0f;
// The aim across the court: the lever's x at the impact.
constexpr float kAIM_X = 20.0f;

replay* theReplay() { return g_pTennis != nullptr ? g_pTennis->pReplay_ : nullptr; }
ball* ballInPlay() { return g_pTennis != nullptr ? g_pTennis->pFirstBall_ : nullptr; }
match* theMatch() { return g_pTennis != nullptr ? g_pTennis->pMatch_ : nullptr; }
float farSide(float z) { return z < 0.0f ? 1.0f : -1.0f; }

void setSearch(tnsSwingSearch& s, int32_t kind, int32_t frames, const _sVector3d& at) {
    s.slSwing = kind;
    s.slImpactFrames = frames;
    s.vBall = at;
}

}  // namespace

// The least search: the serve, or the first flight entry within reach.
void pendingLeastSearch(const player& pl, tnsSwingSearch& out, _sVector3d& at) {
    const _sVector3d& vPos = pl.vPos;
    constexpr float kREACH = player::kREACH;
    const match* m = theMatch();
    const ball* b = ballInPlay();
    if (m != nullptr && m->getStatus() == match::kSTATUS_READY && m->getServer() == pl.slPlno) {
        at = vPos + _sVector3d{0.0f, kSERVE_HEIGHT, 0.0f};
        setSearch(out, kSWING_SERVE, 1, at);
        return;
    }
    if (b != nullptr && (b->ulState_ & ball::kST_LOCUS) != 0) {
        const long now = static_cast<long>(b->fCursor_);
        for (long i = now + 1; i < b->slLocus_num_ && i <= now + kSEARCH_FRAMES; ++i) {
            const _sVector3d& p = b->locus_[i].pos;
            if (std::fabs(p.z - vPos.z) < kREACH && std::fabs(p.x - vPos.x) < kREACH) {
                at = p;
                setSearch(out, kSWING_RETURN, static_cast<int32_t>(i - now), at);
                return;
            }
        }
    }
    at = vPos;
    setSearch(out, kSWING_MISS, 10, at);
}

void player::leastSwing() {
    if (swing_frames > 0) {
        if (--swing_frames == 0) impact();
        return;
    }
    if ((key.cButton_a | key.cButton_b | key.cButton_c) == 0) return;
    // The press is used up: the next shot waits for a release.
    key.bRelease = 0;
    replay* r = theReplay();
    if (r != nullptr) r->setReplay_swing();
    if (r != nullptr && r->isResimulating()) {
        restoreMoveFlag();
        restoreSwing();
    } else {
        pendingLeastSearch(*this, swingSearch, vSwing_pos);
        if (r != nullptr) {
            r->rec_MoveFlag(slPlno);
            r->rec_swing(slPlno);
        }
    }
    swing_frames = swingSearch.slImpactFrames > 0 ? swingSearch.slImpactFrames : 1;
}

void player::impact() {
    ball* b = ballInPlay();
    match* m = theMatch();
    if (b == nullptr || m == nullptr) return;
    const float aim = key.vDir.x != 0.0f ? key.vDir.x * kAIM_X : (vPos.x > 0.0f ? -kAIM_X : kAIM_X);
    if (swingSearch.slSwing == kSWING_SERVE) {
        b->resetPos();
        b->vPos_ = vSwing_pos;
        m->serve();
        _sVector3d target{aim, 0.0f, farSide(vPos.z) * kSERVE_DEPTH};
        b->calcTargetVectorSpeed(target, kSERVE_SPEED, false);
        ++shots;
    } else if (swingSearch.slSwing == kSWING_RETURN && (b->vPos_ - vSwing_pos).getLength() < kREACH) {
        b->ulState_ &= ~ball::kST_SERVE;
        b->ucBound_ = 0;
        m->judgeShot(slPlno);
        _sVector3d target{aim, 0.0f, farSide(vPos.z) * kRETURN_DEPTH};
        b->calcTargetVectorSpeed(target, kRETURN_SPEED, false);
        ++shots;
    }
}

void player::leastRun() {
    // Walks toward the lever's destination, as the root motion of a run
    // would; the move flag tells the replay the player ran.
    const _sVector3d d{vMoveDest.x - vPos.x, 0.0f, vMoveDest.z - vPos.z};
    const float len = std::sqrt(d.x * d.x + d.z * d.z);
    if (len < 1e-3f) {
        ulFlag &= ~kFLAG_MOVE;
        vMove_frame = _sVector3d{};
        return;
    }
    const float step = len < kRUN_SPEED ? len : kRUN_SPEED;
    const _sVector3d w = d * (step / len);
    const float y = vRot.y, c = std::cos(y), s = std::sin(y);
    _sVector3d local{c * w.x - s * w.z, 0.0f, s * w.x + c * w.z};
    movePlayer(local);
    ulFlag |= kFLAG_MOVE;
}

void player::execMotion() {
    motion_frame += motion_speed;
    anim_frame = motion_frame;
    execSceneEvent();
    // The buffers play once a motion has started on a bound model.
    if (animBuffer[0].pAnimation == nullptr) return;
    checkKeepEmotion();
    execMotionSimple();
    execBallMotion();
    execMorph();
}

void player::rehashMotion() {
    anim_frame = motion_frame;
    anim_speed = motion_speed;
    // The restored buffers play on from their stored frames and speeds.
    if (animBuffer[0].pAnimation != nullptr && pSceneObj != nullptr) {
        pSceneObj->stopAnimation();
        for (long i = 0; i <= slAnimTop; ++i) {
            tnsAnimBuffer& b = animBuffer[i];
            if (b.pAnimation == nullptr) continue;
            b.pAnimation->start(vrl::Animation::kLOOP, b.fFrame);
            b.pAnimation->_speed = b.fSpeed;
        }
        rehashMorph();
    }
    ++rehashes;
}

void player::setSlowMotionForReplay() {
    const replay* r = theReplay();
    if (r == nullptr || !r->isSlow_seq()) return;
    const float k = r->getSlow_speed();
    motion_speed *= k;
    for (long i = 0; i <= slAnimTop; ++i) {
        tnsAnimBuffer& b = animBuffer[i];
        b.fSpeed *= k;
        if (b.pAnimation != nullptr) b.pAnimation->_speed = b.fSpeed;
        if (b.pSwingData != nullptr) fIKSpeed = b.fSpeed;
        b.fBlendSpeed *= k;
    }
    // The running face slows with the body.
    if (slMorphIndex >= 0 && pMorphBuffer != nullptr) {
        tnsMorphBuffer& m = pMorphBuffer[slMorphIndex];
        m.fSpeed *= k;
        if (m.pAnimation != nullptr) m.pAnimation->_speed = m.fSpeed;
    }
}
