/*
 * Records a point into a ring and replays it by copying a snapshot over the live players, ball and
 * officials. The rec methods write only while no playback runs, so a rerun cannot overwrite its
 * own log. After alloc_mem, start picks the camera type, saves the live players, works out the
 * frame range and makes the first exec call; further exec calls step the ring frame until restore
 * puts the players back. The classification flags are separate state that feeds the type in start
 * and the answer of isReplay_point.
 */
#include "game/match/Replay.h"

#include <cmath>

#include "game/ball/Ball.h"
#include "game/core/MtrLoop.h"
#include "game/core/Tennis.h"
#include "game/court/Camera.h"
#include "game/court/CourtOfficial.h"
#include "game/court/CourtOfficialManager.h"
#include "game/court/MotionPlayer.h"
#include "game/match/Match.h"
#include "game/player/Player.h"
#include "game/player/PlayerManager.h"
#include "sceneframe/Scene.h"

using _sSerial::_sVector3d;

namespace {

// The root's objects the replay copies and plays; each answer holds without
// a root.
player* playerOf(long i) {
    // The mask wraps the index into 0 to 3, so 5 gives player 1 and -1 gives player 3; a caller
    // with a "nobody" value must test it first.
    if (g_pTennis == nullptr || g_pTennis->pPlayer_ == nullptr) return nullptr;
    return g_pTennis->pPlayer_[i & 3];
}
player* onCourt(long i) {
    player* p = playerOf(i);
    return p != nullptr && p->bEntry != 0 ? p : nullptr;
}
ball* ballInPlay() { return g_pTennis != nullptr ? g_pTennis->pFirstBall_ : nullptr; }
courtOfficialManager* officials() { return g_pTennis != nullptr ? g_pTennis->pOfficialManager_ : nullptr; }
match* theMatch() { return g_pTennis != nullptr ? g_pTennis->pMatch_ : nullptr; }

void captureFrame() {
    if (KScene::Scene* scene = KScene::Scene::instance_) scene->captureFrame();
}

// The remainder of a negative number is negative in C++, so 120 is added back: -3 becomes 117,
// while 125 becomes 5.
long wrapFrame(long f) {
    f %= replay::kFRAMES;
    return f < 0 ? f + replay::kFRAMES : f;
}

}  // namespace

replay::replay() {
    reset();
    resetReplay_point();
}

replay::~replay() { finish(); }

// Keeps existing buffers but switches recording and playback off until alloc_mem runs, which then
// creates only the buffers that are still null.
void replay::init() {
    bAlloc_ = false;
    reset();
}

void replay::alloc_mem() {
    if (pPlayer_ == nullptr) pPlayer_ = new player[kSLOTS * kPLAYERS];
    if (pBall_ == nullptr) pBall_ = new ball[kSLOTS];
    if (pKey_ == nullptr) pKey_ = new tnsKeyRecord[kFRAMES * kPLAYERS]();
    if (pMoveFlag_ == nullptr) pMoveFlag_ = new uint32_t[kFRAMES * kPLAYERS]();
    if (pSwing_ == nullptr) pSwing_ = new tnsSwingSearch[kFRAMES * kPLAYERS]();
    if (pOfficialManager_ == nullptr) pOfficialManager_ = new courtOfficialManager[kSLOTS];
    if (pOfficial_ == nullptr) pOfficial_ = new courtOfficial[kSLOTS * kOFFICIALS];
    if (pOfficialMotion_ == nullptr) pOfficialMotion_ = new ma_motion[kSLOTS * kOFFICIALS];
    if (pSaved_ == nullptr) pSaved_ = new player[kPLAYERS];
    bAlloc_ = true;
}

// Can run twice, as with finish and then the destructor, because the pointers are null after the
// first pass.
void replay::free_mem() {
    delete[] pPlayer_;
    delete[] pBall_;
    delete[] pKey_;
    delete[] pMoveFlag_;
    delete[] pSwing_;
    delete[] pOfficialManager_;
    delete[] pOfficial_;
    delete[] pOfficialMotion_;
    delete[] pSaved_;
    pPlayer_ = nullptr;
    pBall_ = nullptr;
    pKey_ = nullptr;
    pMoveFlag_ = nullptr;
    pSwing_ = nullptr;
    pOfficialManager_ = nullptr;
    pOfficial_ = nullptr;
    pOfficialMotion_ = nullptr;
    pSaved_ = nullptr;
    bPlay_ = false;
    bAlloc_ = false;
    bResim_ = false;
    resetSlow();
}

// ---- recording ----

void replay::reset() {
    // Setting the count to 0 is what forgets the recording. The buffers keep their old contents,
    // and slow motion and the classification flags are left alone.
    bPlay_ = false;
    bResim_ = false;
    slRec_count_ = 0;
    slFrame_ = 0;
    slEnd_frame_ = kFRAMES;
    slAfter_bound_ = -1;
    slPlayed_ = 0;
}

void replay::snapshot(long slot) {
    for (long i = 0; i < kPLAYERS; ++i)
        if (player* p = onCourt(i)) pPlayer_[slot * kPLAYERS + i] = *p;
    if (ball* b = ballInPlay()) pBall_[slot].copyState(*b);
    if (courtOfficialManager* m = officials()) {
        pOfficialManager_[slot] = *m;
        for (long i = 0; i < kOFFICIALS; ++i) {
            courtOfficial* o = m->slot(i);
            if (o == nullptr) continue;
            pOfficial_[slot * kOFFICIALS + i] = *o;
            if (ma_motion* mo = o->getMotion()) pOfficialMotion_[slot * kOFFICIALS + i] = *mo;
        }
    }
}

void replay::rec() {
    if (!bAlloc_ || bPlay_) return;
    // The snapshot is taken before the count goes up: frame 0 fills slot 0, frame 8 slot 1, and
    // frame 120 overwrites slot 0. A slot's number times 8 is therefore its ring frame.
    if (slRec_count_ % kSNAP_INTERVAL == 0) snapshot((slRec_count_ / kSNAP_INTERVAL) % kSLOTS);
    ++slRec_count_;
}

// A result of 0 or more also means that playerOf(index) is not null, which is why the rec methods
// use that pointer without a test.
long replay::logFrame(long index) const {
    if (!bAlloc_ || bPlay_ || onCourt(index) == nullptr) return -1;
    return slRec_count_ % kFRAMES;
}

void replay::rec_key(long index) {
    const long f = logFrame(index);
    if (f >= 0) pKey_[f * kPLAYERS + (index & 3)] = playerOf(index)->key;
}

void replay::rec_MoveFlag(long index) {
    const long f = logFrame(index);
    if (f >= 0) pMoveFlag_[f * kPLAYERS + (index & 3)] = playerOf(index)->ulFlag;
}

void replay::rec_swing(long index) {
    const long f = logFrame(index);
    if (f >= 0) pSwing_[f * kPLAYERS + (index & 3)] = playerOf(index)->swingSearch;
}

const tnsKeyRecord* replay::getKey(long frame, long slot) const {
    return pKey_ != nullptr ? &pKey_[wrapFrame(frame) * kPLAYERS + (slot & 3)] : nullptr;
}

uint32_t replay::getMoveFlag(long frame, long slot) const {
    return pMoveFlag_ != nullptr ? pMoveFlag_[wrapFrame(frame) * kPLAYERS + (slot & 3)] : 0;
}

const tnsSwingSearch* replay::getSwing(long frame, long slot) const {
    return pSwing_ != nullptr ? &pSwing_[wrapFrame(frame) * kPLAYERS + (slot & 3)] : nullptr;
}

// Position and cursor belong together: start takes the cursor as the locus entry of the last
// recorded frame and counts back from it.
void replay::setLast_ball_pos() {
    const ball* b = ballInPlay();
    if (b == nullptr) return;
    vLast_ball_pos_ = b->vPos_;
    fLast_locus_frame_ = b->fCursor_;
}

// ---- playback ----

void replay::start() {
    const match* m = theMatch();
    if (m != nullptr && m->isFinal_round())
        slReplay_type_ = 6;
    else if (bService_ace_ && bNear_line_)
        slReplay_type_ = 1;
    else if (bService_ace_)
        slReplay_type_ = 0;
    else if (bSmash_)
        slReplay_type_ = 3;
    else if (bHigh_volley_)
        slReplay_type_ = 2;
    else if (bStroke_ace_)
        slReplay_type_ = 4;
    else
        slReplay_type_ = 5;
    if (g_pTennis != nullptr && g_pTennis->pCamera_ != nullptr)
        g_pTennis->pCamera_->setReplayType(static_cast<int>(slReplay_type_));

    // Nothing to play without buffers or without a recorded frame.
    if (!bAlloc_ || slRec_count_ == 0) return;

    // Must come before exec, which copies a snapshot over these players. The ball and the
    // officials are not saved, so restore does not bring them back.
    for (long i = 0; i < kPLAYERS; ++i)
        if (player* p = onCourt(i)) pSaved_[i] = *p;

    const long n = slRec_count_;
    // Until the ring is full the oldest frame of this point is frame 0; the
    // slot after the newest would hold an older point or nothing.
    bFull_ = n >= kFRAMES;
    // With n = 130 the newest frame, 129, sits at ring frame 9. 130 / 8 + 1 = 17 gives slot 2, so
    // playback runs from ring frame 16 up to 119 and on from 0 to 9.
    slFrame_ = bFull_ ? ((n / kSNAP_INTERVAL + 1) % kSLOTS) * kSNAP_INTERVAL : 0;
    slEnd_frame_ = n % kFRAMES == 0 ? kFRAMES - 1 : n % kFRAMES - 1;

    slBound_frame_ = slEnd_frame_;
    vBound_pos_ = vLast_ball_pos_;
    if (const ball* b = ballInPlay()) {
        // Turns the first bounce in the locus into a ring frame. With the cursor at 50, a bounce
        // at entry 30 and end frame 9, it lies 20 frames back: 9 - 20 = -11, which becomes 109.
        long count = static_cast<long>(fLast_locus_frame_);
        if (!(fLast_locus_frame_ >= 0.0f)) count = 0;
        if (count > ball::kLOCUS_MAX - 1) count = ball::kLOCUS_MAX - 1;
        for (long i = 0; i <= count; ++i) {
            if ((b->locus_[i].flag & ball::kEV_BOUND) == 0) continue;
            // A bounce further back has left the ring, so the defaults above stay. The limit also
            // means that adding 120 once is enough.
            if (count - i <= kFRAMES - 1) {
                vBound_pos_ = b->locus_[i].pos;
                slBound_frame_ = slEnd_frame_ - (count - i);
                if (slBound_frame_ < 0) slBound_frame_ += kFRAMES;
            }
            break;
        }
    }

    slSlow_start_ = -1;
    bPlay_ = true;
    bResim_ = true;
    slAfter_bound_ = -1;
    slPlayed_ = 0;
    exec();
}

void replay::restoreSlot(long slot) {
    for (long i = 0; i < kPLAYERS; ++i)
        if (player* p = onCourt(i)) {
            *p = pPlayer_[slot * kPLAYERS + i];
            p->rehashMotion();
        }
    if (ball* b = ballInPlay()) {
        b->copyState(pBall_[slot]);
        b->rehashMotion();
    }
    if (courtOfficialManager* m = officials()) {
        *m = pOfficialManager_[slot];
        // The manager goes back first, so slot(i) is asked of the restored manager; likewise each
        // official is assigned before getMotion is called on it.
        for (long i = 0; i < kOFFICIALS; ++i) {
            courtOfficial* o = m->slot(i);
            if (o == nullptr) continue;
            *o = pOfficial_[slot * kOFFICIALS + i];
            if (ma_motion* mo = o->getMotion()) {
                *mo = pOfficialMotion_[slot * kOFFICIALS + i];
                mo->rehash();
            }
        }
    }
}

bool replay::exec() {
    slSlow_max_ = kCNT_SLOW_MAX;
    fSlow_speed_ = kSLOW_SPEED;
    if (!bPlay_) return true;

    // With a maximum of 1 the counter alternates between 1 and 0, and the ring frame moves only at
    // 0, so a logged frame lasts two calls.
    if (bSlow_) {
        if (slSlow_count_ > 0)
            --slSlow_count_;
        else
            slSlow_count_ = slSlow_max_;
        captureFrame();
    }

    if (bResim_) {
        // The count is 0 after start and after reverseFrame, and both leave slFrame_ on a multiple
        // of 8, so the division hits a snapshot exactly.
        if (slPlayed_ == 0) {
            restoreSlot(slFrame_ / kSNAP_INTERVAL);
            if (bSlow_) setMotion_slow_speed();
        }
        // The start frame survives reverseFrame, so a replay that was set back slows down again
        // when it reaches this frame.
        if (!bSlow_ && slSlow_start_ >= 0 && slSlow_start_ == slFrame_) {
            bSlow_ = true;
            slSlow_count_ = slSlow_max_;
            setMotion_slow_speed();
            captureFrame();
        }
        if (slFrame_ == slBound_frame_ && slAfter_bound_ < 0) slAfter_bound_ = 0;
        if (!bSlow_ || slSlow_count_ == 0) slFrame_ = (slFrame_ + 1) % kFRAMES;
        // A short recording has nothing beyond its end frame.
        if (slFrame_ == slEnd_frame_ || (!bFull_ && slFrame_ > slEnd_frame_)) {
            // A recording of one frame ends here too: start and end are both 0 and the step above
            // gives 1. If the bounce has not come by now, the countdown starts here, so the replay
            // still ends.
            bResim_ = false;
            if (slAfter_bound_ < 0) slAfter_bound_ = 0;
            if (g_pTennis != nullptr && g_pTennis->pPlayerManager_ != nullptr) {
                g_pTennis->pPlayerManager_->setEmoMotion(false);
                g_pTennis->pPlayerManager_->startEmoMotion();
            }
            for (long i = 0; i < kPLAYERS; ++i)
                if (player* p = onCourt(i)) p->rehashMotion();
        }
    }

    bool over = false;
    // The counter goes from 0 to 1 in the call that starts it and passes 120 on the 121st call.
    // end_forced writes 121, so the next call ends the replay.
    if (slAfter_bound_ >= 0 && ++slAfter_bound_ > kAFTER_BOUND) {
        restore();
        over = true;
    }
    ++slPlayed_;
    return over;
}

void replay::execSlow() {
    if (!bSlow_) return;
    ball* b = ballInPlay();
    if (b != nullptr) {
        // Places the ball between two locus entries: at count 1 the weight is 1 / 2, halfway to
        // the next entry; at count 0 it is 0, on the next entry. The rotation is not blended.
        const float w = static_cast<float>(slSlow_count_) / static_cast<float>(slSlow_max_ + 1);
        long k = static_cast<long>(b->fCursor_);
        if (!(b->fCursor_ >= 0.0f)) k = 0;
        if (k > ball::kLOCUS_MAX - 1) k = ball::kLOCUS_MAX - 1;
        // The last entry of the table has no successor.
        const long next = k + 1 < ball::kLOCUS_MAX ? k + 1 : k;
        b->vPos_ = b->locus_[k].pos * w + b->locus_[next].pos * (1.0f - w);
        b->setRotate(b->locus_[k].vec);
        b->setMatrix();
    }
    for (long i = 0; i < kPLAYERS; ++i)
        if (player* p = onCourt(i)) p->execMotion();
}

void replay::setMotion_slow_speed() {
    for (long i = 0; i < kPLAYERS; ++i)
        if (player* p = onCourt(i)) p->setSlowMotionForReplay();
    if (ball* b = ballInPlay())
        if (b->pMotion_ != nullptr) b->pMotion_->setSlowForReplay();
    if (courtOfficialManager* m = officials())
        for (long i = 0; i < courtOfficialManager::kOFFICIALS; ++i)
            if (courtOfficial* o = m->slot(i); o != nullptr && o->getMotion() != nullptr)
                o->getMotion()->setSlowForReplay();
}

void replay::resetSlow() {
    bSlow_ = false;
    slSlow_count_ = 0;
    if (KScene::Scene* scene = KScene::Scene::instance_) {
        scene->pendingFrameValues().afterimageA = 1.0f;
        scene->pendingFrameValues().afterimageB = 0.0f;
    }
}

// A full ring has a seam after the end frame, where the newest frame meets the oldest. With end
// frame 9, going 30 back from 16 crosses it and is held at 17, then rounded down to 16; going 20
// back from 5 gives -15, then 105, then 104.
void replay::reverseFrame(long n) {
    const long old = slFrame_;
    long next = old - n;
    if (bFull_) {
        const bool crossed = (old > slEnd_frame_ && next <= slEnd_frame_) ||
                             (old > slEnd_frame_ - kFRAMES && next <= slEnd_frame_ - kFRAMES);
        if (crossed) next = (slEnd_frame_ + kSNAP_INTERVAL) % kFRAMES;
        // Any step, however long, lands inside the ring.
        next = wrapFrame(next);
    } else {
        // A short recording holds frames 0 to the end frame only.
        next = next < 0 ? 0 : (next > slEnd_frame_ ? slEnd_frame_ : next);
    }
    slFrame_ = next / kSNAP_INTERVAL * kSNAP_INTERVAL;
    slPlayed_ = 0;
    resetSlow();
}

void replay::restore() {
    // The saved players exist only from a start that plays.
    if (bPlay_ && pSaved_ != nullptr)
        for (long i = 0; i < kPLAYERS; ++i)
            if (player* p = onCourt(i)) {
                *p = pSaved_[i];
                p->rehashMotion();
                p->reset_key();
            }
    resetSlow();
    bResim_ = false;
    bPlay_ = false;
}

// ---- point classification ----

void replay::resetReplay_point() {
    bSmash_ = false;
    bHigh_volley_ = false;
    bService_ace_ = false;
    bNear_line_ = false;
    bStroke_ace_ = false;
    bSwing_ = false;
    fSmash_height_ = 0.0f;
}

// Only sets flags, so resetReplay_point has to clear them between points. The swing flag and the
// smash height must be in place before this runs.
void replay::calcReplay_point() {
    const match* m = theMatch();
    const ball* b = ballInPlay();
    if (m == nullptr || b == nullptr) return;
    const long winner = m->getPoint_player();
    const bool hitByWinner = b->ucHitter_ == winner;
    if (winner == m->getServer() && b->slShot_num_ == 1 && hitByWinner) setReplay_service_ace();
    if (hitByWinner &&
        ((b->ulAttr_ & 0x1000000u) != 0 || ((b->ulAttr_ & 0x400000u) != 0 && fSmash_height_ >= 20.0f)))
        setReplay_smash();
    if (b->ulState_ & ball::kST_FLAT) setReplay_drop();
    if (hitByWinner && bSwing_ && (b->ulState_ & ball::kST_LOB) == 0) setReplay_stroke_ace();
}

bool replay::isReplay_point() const {
    const match* m = theMatch();
    const bool decided = m != nullptr && m->isMatch();
    // A decided match returns true whatever the flags say. The near-line flag is not a reason by
    // itself; it only changes the type of a service ace.
    const bool candidate = decided || bSmash_ || bHigh_volley_ || bService_ace_ || bStroke_ace_;
    if (decided) return candidate;
    if (g_pTennis != nullptr && g_pTennis->pLoopManager_ != nullptr &&
        (g_pTennis->pLoopManager_->checkMode(1) || g_pTennis->pLoopManager_->checkMode(4)))
        return candidate;
    const long type = g_pTennis != nullptr ? g_pTennis->getGameType() : 0;
    if ((type == 0 || type == 2) && m != nullptr) {
        const long winner = m->getPoint_player();
        // The range test is needed because playerOf wraps its index: a winner of -1 would be read
        // as player 3.
        const player* p = winner >= 0 && winner <= 3 ? playerOf(winner) : nullptr;
        if (p != nullptr && p->slPlayer == 4) return false;
    }
    return candidate;
}

// Accepts either side of a line and both halves of the court: with a court z of 118.85, both 117
// and -120 lie within 2.
void replay::calcService_ace_near_line(const _sVector3d& p) {
    const match* m = theMatch();
    const float courtZ = m != nullptr ? m->getCourt_z() : 118.85f;
    const float width = m != nullptr ? m->getCourtWidth() : 41.15f;
    if (std::fabs(std::fabs(p.z) - courtZ) < kNEAR_LINE_SPAN || std::fabs(std::fabs(p.x) - width) < kNEAR_LINE_SPAN)
        bNear_line_ = true;
}

// The distance to the baseline is measured and nothing follows from it.
void replay::calcOut_near_line(const _sVector3d&) {}
