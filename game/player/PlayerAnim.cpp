// A player's motion playback: the blend stack of animation buffers, starting
// a motion, the per-frame step with its frame advance and blend collapse,
// the motion queries and the speed controls (the replay's slow motion).
//
// Root motion (PlayerRoot.cpp) and the pose (PlayerPose.cpp) run inside the
// per-frame step; the IK, head, face and footprint calls join setMotion.
#include <cmath>

#include "anim/Animation.h"
#include "anim/Animator.h"
#include "game/match/MatchPeers.h"
#include "game/match/Replay.h"
#include "game/match/Match.h"
#include "game/player/Player.h"
#include "sceneframe/SceneObj.h"

using _sSerial::_sVector3d;

namespace {

constexpr long kMOTION_WAIT = 621;          // the stance between points
constexpr long kMOTION_PARTNER_WAIT = 622;  // the server's partner before the serve
constexpr long kSERVE_READY_POSE = 4;       // serve record column: the receiver's ready pose
constexpr uint32_t kBALL_UNSERVED = 0x10;
constexpr int8_t kRUN_LOOK_BACK = 8;
constexpr long kHEAD_OFF = 3;
constexpr long kMORPH_IMPACT = 92;
constexpr long kMORPH_MOVING = 93;
constexpr uint32_t kSOUND_FOOT_LEFT = 0x10;
constexpr uint32_t kSOUND_FOOT_RIGHT = 0x20;

// Returns the replay only while its slow sequence is on, so for the callers here null means the
// speed stays as passed.
const replay* slowReplay() {
    const replay* r = matchPeers::theReplay();
    return r != nullptr && r->isSlow_seq() ? r : nullptr;
}

}  // namespace

// A blend strictly between 0 and 1 pushes the motion on top of the running ones. Any other blend,
// 0 and 1 included, or an empty stack empties every buffer and starts over in buffer 0. The kind
// decides what joins the start: the morph, the head mode, the IK, or parking the motion in
// keepEmotion.
void player::setMotion(long motionId, float blend, float speed, float startFrame, bool loop, signed char kind) {
    // A motion the file does not hold leaves the stack as it is: no buffer
    // ever holds a null animation.
    if (motionId < 0 || motionId >= kBODY_MOTIONS || apAnimation == nullptr) return;
    // Scaled here because setSlowMotionForReplay reaches only the buffers already on the stack.
    if (const replay* r = slowReplay()) speed *= r->getSlow_speed();
    vrl::Animation* anim = apAnimation[motionId];
    if (anim == nullptr) anim = attachMotion(motionId, bLefty != 0);
    if (anim == nullptr) return;
    const bool blending = blend > 0.0f && blend < 1.0f && slAnimTop >= 0;
    // A repeated request for the motion on top does not restart it. Only the loop flag is taken
    // over; the frame, speed and blend run on as they were.
    if (slAnimTop >= 0 && newestBuffer().slMotionID == motionId && newestBuffer().pAnimation != nullptr) {
        newestBuffer().bLoop = loop ? 1 : 0;
        return;
    }
    if (kind == kKIND_STANCE) {
        // Before the serve the receiver waits in its character's ready pose
        // and the server's partner in its own stance.
        const match* m = g_pTennis != nullptr ? g_pTennis->pMatch_ : nullptr;
        // The partner sits two places round the four players: server 1 gives 3, and server 3 gives
        // 5 & 3 = 1.
        if (motionId == kMOTION_WAIT && m != nullptr && (matchPeers::ball0().ulState_ & kBALL_UNSERVED) != 0) {
            long instead = -1;
            if (slPlno == m->getReceiver())
                instead = serveData()[kSERVE_READY_POSE];
            else if (slPlno == ((m->getServer() + 2) & 3))
                instead = kMOTION_PARTNER_WAIT;
            if (instead >= 0 && instead < kBODY_MOTIONS) {
                vrl::Animation* pose = apAnimation[instead];
                if (pose == nullptr) pose = attachMotion(instead, bLefty != 0);
                if (pose != nullptr) {
                    motionId = instead;
                    anim = pose;
                    // The replacement is stored as a plain motion, so the tests that look for a
                    // stance on top, here and in checkKeepEmotion, do not match it. The stance's
                    // head and morph steps below still run for it.
                    kind = kKIND_PLAIN;
                }
            }
        }
        // The outgoing motion's root travel of this frame still counts.
        if (!blending && slAnimTop >= 0 && newestBuffer().slMotionID >= 1) calcMoveElements();
        if (slHeadMode == kHEAD_OFF) slHeadMode = 0;
        startMorph(kMORPH_MOVING, 0.0f, 1.0f);
    }
    // A blended reaction may not cut into an unfinished swing or a look-back run. It is parked
    // with its start values and checkKeepEmotion starts it later. There is one slot: while it is
    // taken, a further reaction skips this test and plays at once.
    if (kind == kKIND_REACTION && blending && keepEmotion.slMotionID < 0) {
        const tnsAnimBuffer& top = newestBuffer();
        const bool swingRunning = top.scKind == kKIND_SWING && !isSwingEnd();
        const bool lookingBack =
            top.scKind == kKIND_STANCE && slRun >= 0 && slRun < kRUN_RECORDS && aRunData[slRun].scKind == kRUN_LOOK_BACK;
        if (swingRunning || lookingBack) {
            keepEmotion = tnsAnimBuffer{};
            keepEmotion.slMotionID = static_cast<int32_t>(motionId);
            keepEmotion.fFrame = startFrame;
            keepEmotion.fSpeed = speed;
            keepEmotion.fBlendSpeed = blend;
            keepEmotion.scKind = kind;
            keepEmotion.bLoop = loop ? 1 : 0;
            keepEmotion.bLooped = 0;
            return;
        }
    }
    if (kind == kKIND_REACTION || kind == kKIND_SCENE) slHeadMode = 0;
    if (blending) {
        // On a full stack the newest buffer gives way, not the oldest: the top steps down and the
        // increment below brings it back to the same slot. The older layers keep blending
        // undisturbed.
        if (slAnimTop == kANIM_BUFFERS - 1) {
            clearAnimBuffer(animBuffer[slAnimTop]);
            slAnimTop = kANIM_BUFFERS - 2;
        }
        ++slAnimTop;
    } else {
        slAnimTop = 0;
        if (pSceneObj != nullptr) pSceneObj->stopAnimation();
        // Has to come before the new start: an old buffer may hold this very animation object, and
        // clearing stops it. It also drops a parked reaction and resets the IK.
        clearAnimBufferAll();
    }
    tnsAnimBuffer& b = animBuffer[slAnimTop];
    b.slMotionID = static_cast<int32_t>(motionId);
    b.bLooped = 0;
    b.bWaistFirst = 1;
    b.bWaistFlip = 0;
    b.pAnimation = anim;
    b.fFrame = startFrame;
    b.fOverFrame = 0.0f;
    b.scKind = kind;
    b.fSpeed = speed;
    b.fBlendSpeed = blend;
    b.bLoop = loop ? 1 : 0;
    b.vSwingShift = _sVector3d{};
    // updateBlend raises the weight from zero by fBlendSpeed each frame. In buffer 0 the value is
    // not used, since calcMotionBlend gives the bottom layer full weight.
    b.fBlend = 0.0f;
    anim->_speed = speed;
    b.pSwingData = nullptr;
    if (kind == kKIND_SWING || kind == kKIND_SWING_CURVE) {
        b.pSwingData = getSwingData(motionId);
        // Without a swing record the swing plays as a plain motion.
        if (b.pSwingData != nullptr) {
            anim->start(vrl::Animation::kLOOP, startFrame);
            b.bLoop = 0;
            if (kind == kKIND_SWING) {
                desideIKBallInfo();
                calcImpactpPoint(b);
                desideIKAllocation();
            } else {
                makeIKCurve();
            }
            // Both swing kinds are stored as one, so getSwingAnim and the swing tests find a curve
            // swing too.
            b.scKind = kKIND_SWING;
            if (b.pSwingData->ulSoundFlag & kSOUND_FOOT_LEFT)
                setFootPrintSE(0);
            else if (b.pSwingData->ulSoundFlag & kSOUND_FOOT_RIGHT)
                setFootPrintSE(1);
            // Frame 150 of the impact face meets the impact.
            startMorph(kMORPH_IMPACT, 150.0f - static_cast<float>(swingSearch.slImpactFrames) * speed, speed);
        } else {
            // Stored as plain, the buffer is passed over by getSwingAnim.
            b.scKind = kKIND_PLAIN;
            anim->start(vrl::Animation::kKEEP, startFrame);
        }
    } else {
        anim->start(vrl::Animation::kKEEP, startFrame);
    }
    // A reaction on its own, or on another reaction, turns the head off.
    if (kind == kKIND_REACTION && (slAnimTop == 0 || animBuffer[slAnimTop - 1].scKind == kKIND_REACTION)) {
        initHead();
        // Overrides the zero set further up for reactions. A reaction blended over another kind
        // keeps that zero, and the next stance start turns the head back on.
        slHeadMode = kHEAD_OFF;
        resetRacketFlip();
    }
    // The first root step after the start yields one frame's travel.
    const float t = std::max(startFrame - speed, 0.0f);
    // The base is sampled one step before the start: frame 10 at speed 1.5 gives 8.5. A start at
    // frame 0 is held at 0, so no negative frame is sampled.
    b.vMoveBase = rootTranslation(anim, t);
    b.fMoveFrame = t;
}

// Empties the slot only by its animation and motion id. The swing record, blend and frame keep
// their old values until setMotion fills the slot again, so test pAnimation or slMotionID to see
// whether it is in use.
void player::clearAnimBuffer(tnsAnimBuffer& buf) {
    if (buf.pAnimation != nullptr) buf.pAnimation->stop();
    buf.pAnimation = nullptr;
    buf.slMotionID = -1;
}

// Leaves slAnimTop alone; the caller sets it, as setMotion does just before.
void player::clearAnimBufferAll() {
    if (pSceneObj != nullptr) pSceneObj->stopAnimation();
    for (tnsAnimBuffer& b : animBuffer) clearAnimBuffer(b);
    keepEmotion.slMotionID = -1;
    resetIK();
}

// A match starts with no pose of the last match: the run search's first
// blend reads the body's yaw.
void player::initAnimBuffer() {
    for (tnsAnimBuffer& b : animBuffer) resetAnimBuffer(b);
    resetAnimBuffer(keepEmotion);
    slAnimTop = 0;
    fAngle_motion = 0.0f;
    initEmoMotion();
    pEmotion = nullptr;
    if (pSceneObj != nullptr) pSceneObj->stopAnimation();
}

// The source is emptied by hand and not through clearAnimBuffer, which would stop the animation
// now playing from its new slot. The two indices must differ, or the buffer would wipe itself.
void player::shiftAnimBuff(long to, long from) {
    animBuffer[to] = animBuffer[from];
    animBuffer[from].pAnimation = nullptr;
    animBuffer[from].slMotionID = -1;
}

// The buffer holds the playing position; the animation is told it anew on each step.
void player::setMotionFrame(tnsAnimBuffer& buf) {
    if (buf.pAnimation != nullptr) buf.pAnimation->setCurrentFrame(buf.fFrame);
}

// A blend speed of 0.3 gives 0.3, 0.6, 0.9 and then 1.0, held there by the clamp.
void player::updateBlend(tnsAnimBuffer& buf) { buf.fBlend = std::min(buf.fBlend + buf.fBlendSpeed, 1.0f); }

// Gives the index of the last frame, not the count: 60 frames give 59. Motion -1 answers 1000,
// while an id out of range or a motion not loaded answers 0.
float player::getTotalFrame(long motionId, bool) const {
    if (motionId == -1) return 1000.0f;
    if (motionId < 0 || motionId >= kANIMATIONS || apAnimation == nullptr || apAnimation[motionId] == nullptr)
        return 0.0f;
    return static_cast<float>(apAnimation[motionId]->_frameNumber) - 1.0f;
}

float player::getTotalFrame(const tnsAnimBuffer* buf) const {
    if (buf == nullptr) buf = &newestBuffer();
    // The buffer's own animation: a mirrored copy shares the frame count.
    if (buf->pAnimation != nullptr) return static_cast<float>(buf->pAnimation->_frameNumber) - 1.0f;
    return getTotalFrame(buf->slMotionID, buf->bLoop != 0);
}

// With a last frame of 59, frame 58.5 at speed 1.5 reaches 60. A looping buffer goes on from frame
// 1; any other stays on 59 and notes an overshoot of 1. Landing exactly on the last frame neither
// wraps nor overshoots.
void player::addFrame(tnsAnimBuffer& buf) {
    buf.fFrame += buf.fSpeed;
    updateBlend(buf);
    const float last = getTotalFrame(&buf);
    if (buf.fFrame > last) {
        if (buf.bLoop) {
            buf.bLooped = 1;
            buf.fFrame -= last;
        } else {
            buf.fOverFrame = buf.fFrame - last;
            buf.fFrame = last;
        }
    }
}

// The lower layers advance too, so they keep moving while a newer motion blends in over them.
void player::updateMotionFrame() {
    for (long i = 0; i <= slAnimTop; ++i) addFrame(animBuffer[i]);
}

// Starts the parked reaction once the swing on top reaches its end frame, or once a stance on top
// has a valid run record that is not the look-back. Under any other top it stays parked.
void player::checkKeepEmotion() {
    if (keepEmotion.slMotionID < 0) return;
    const tnsAnimBuffer& top = newestBuffer();
    const bool swingOver = top.scKind == kKIND_SWING && isSwingEnd();
    const bool running = top.scKind == kKIND_STANCE && slRun >= 0 && slRun < kRUN_RECORDS &&
                         aRunData[slRun].scKind != kRUN_LOOK_BACK;
    if (!swingOver && !running) return;
    // Copied and released first, because setMotion may clear the slot or park the reaction again,
    // and it parks only into a free slot.
    const tnsAnimBuffer k = keepEmotion;
    keepEmotion.slMotionID = -1;
    setMotion(k.slMotionID, k.fBlendSpeed, k.fSpeed, k.fFrame, k.bLoop != 0, k.scKind);
}

// Layers go in from the bottom up, the lowest at full weight and each later one at its own blend.
// A single buffer needs no blending.
void player::calcMotionBlend() {
    if (pSceneObj == nullptr || slAnimTop < 1) return;
    pSceneObj->addAnimBlend(animBuffer[0].pAnimation, 1.0f, animBuffer[0].fFrame, 0);
    for (long i = 1; i <= slAnimTop; ++i)
        pSceneObj->addAnimBlend(animBuffer[i].pAnimation, animBuffer[i].fBlend, animBuffer[i].fFrame, 0);
}

void player::execMotion() {
    execSceneEvent();
    if (animBuffer[0].pAnimation == nullptr) return;
    // Runs before the step, so a reaction released now is posed in this same frame.
    checkKeepEmotion();
    execMotionSimple();
    execBallMotion();
    execMorph();
}

// Multiplies the speeds in place, so each call slows them further: at 0.5, a second call leaves a
// quarter of the original speed.
void player::setSlowMotionForReplay() {
    const replay* r = slowReplay();
    if (r == nullptr) return;
    const float k = r->getSlow_speed();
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

// Root travel and pose use the current frame, and only then do the frames advance; a new motion
// therefore shows its start frame first. The collapse comes last, after the weights have grown.
void player::execMotionSimple() {
    calcMoveElements();
    for (long i = 0; i <= slAnimTop; ++i) setMotionFrame(animBuffer[i]);
    calcMotionBlend();
    assignMotionMatrix();
    updateMotionFrame();
    checkBlendEnd();
}

void player::checkBlendEnd() {
    if (slAnimTop < 0 || animBuffer[0].pAnimation == nullptr) return;
    animBuffer[0].pAnimation->restart();
    long n = 0;
    // Searches downwards for the highest buffer whose blend is finished; the layers beneath it are
    // no longer needed.
    for (long i = slAnimTop; i >= 1; --i) {
        if (animBuffer[i].pAnimation != nullptr) animBuffer[i].pAnimation->restart();
        if (n == 0 && isFinishBlend(animBuffer[i])) n = i;
    }
    if (n == 0) return;
    for (long i = 0; i < n; ++i) clearAnimBuffer(animBuffer[i]);
    // With the top at 3 and buffer 2 finished, 0 and 1 are cleared, 2 moves to 0, 3 moves to 1,
    // and the top becomes 1. Going upwards, each target is already empty.
    for (long k = 0; k + n <= slAnimTop; ++k) shiftAnimBuff(k, k + n);
    slAnimTop -= static_cast<int32_t>(n);
    if (slAnimTop + 1 < kANIM_BUFFERS) animBuffer[slAnimTop + 1].slMotionID = -1;
    for (long i = 0; i <= slAnimTop; ++i) {
        tnsAnimBuffer& b = animBuffer[i];
        vrl::Animation* a = b.pAnimation;
        if (a == nullptr) continue;
        // Two buffers can share one animation object, as when a motion returns over another one.
        // Clearing the lower buffer then stops the survivor's animation too, so a stopped one is
        // started again at its buffer's frame.
        switch (a->_state) {
            case vrl::Animation::kSTOP:
                a->start(vrl::Animation::kLOOP, b.fFrame);
                setMotionFrame(b);
                break;
            case vrl::Animation::kPLAY:
                break;
            default:
                a->suspend();
                a->restart();
                setMotionFrame(b);
                break;
        }
    }
}

bool player::isMotionEnd(float) const {
    const tnsAnimBuffer& b = newestBuffer();
    // A looping motion counts as ended from its first wrap onwards, until setMotion starts a new
    // one.
    if (b.bLoop) return b.bLooped != 0;
    return b.fFrame >= getTotalFrame(&b);
}

bool player::isMotionBlend() const {
    for (long i = 1; i <= slAnimTop; ++i)
        if (animBuffer[i].fBlend < 1.0f) return true;
    return false;
}

// The end is the swing record's end frame, not the animation's last. A buffer without a record
// counts as ended.
bool player::isSwingEnd() const {
    const tnsAnimBuffer& b = newestBuffer();
    if (b.pSwingData == nullptr) return true;
    return b.fFrame >= static_cast<float>(b.pSwingData->slEndFrame);
}

// A swing flagged for it can be cancelled only from its end frame. Otherwise two of three signs of
// balance are needed: right toe low, left toe low, and the root near the middle of the feet. With
// the toes 40 apart, the root must be less than 10 from the midpoint.
bool player::isCancelableMotion() const {
    const tnsAnimBuffer& b = newestBuffer();
    if ((ulFlag & kFLAG_SWING) != 0 && b.pSwingData != nullptr && (b.pSwingData->ulFlag & kSWING_CANCEL_AT_END) != 0)
        return isSwingEnd();
    float score = 0.0f;
    if (vToePosR.y < 1.0f) score += 0.5f;
    if (vToePosL.y < 1.0f) score += 0.5f;
    const float mx = (vToePosR.x + vToePosL.x) * 0.5f;
    const float mz = (vToePosR.z + vToePosL.z) * 0.5f;
    const float toe = std::hypot(vToePosR.x - mx, vToePosR.z - mz);
    const float root = std::hypot(vRootPos.x - mx, vRootPos.z - mz);
    if (toe * 0.5f > root) score += 0.5f;
    return score >= 1.0f;
}

// Searches from the top down, so a swing is still found beneath a motion blending over it.
player::tnsAnimBuffer* player::getSwingAnim() {
    for (long i = slAnimTop; i >= 0; --i)
        if (animBuffer[i].scKind == kKIND_SWING && animBuffer[i].pAnimation != nullptr) return &animBuffer[i];
    return nullptr;
}

tnsSwingData* player::getCurrentSwingData() {
    tnsAnimBuffer* b = getSwingAnim();
    return b != nullptr ? b->pSwingData : nullptr;
}

// Replaces the speed of the newest buffer alone; the layers beneath keep theirs.
void player::changeMotionSpeed(float speed) {
    if (const replay* r = slowReplay()) speed *= r->getSlow_speed();
    tnsAnimBuffer& b = newestBuffer();
    b.fSpeed = speed;
    if (b.pAnimation != nullptr) b.pAnimation->_speed = speed;
    if (b.pSwingData != nullptr) fIKSpeed = speed;
}

void player::setLoop(bool loop) { newestBuffer().bLoop = loop ? 1 : 0; }

// Changes only the buffer; the animation follows when execMotionSimple next passes the frames on.
void player::setMotionFrame(float frame) { newestBuffer().fFrame = frame; }

// Splits the way to the impact into a slow leg up to the split frame and a faster one after it,
// with the impact still due after the same number of frames. Start 10, split 40, impact 60, split
// speed 2 and 40 frames: the second leg takes 10 frames, leaving 30 for the first at speed 1.
void player::calcSwingSpeedAdjust(float frames) {
    tnsSwingSearch& ss = swingSearch;
    const float s = ss.fSpeed;
    const float f = ss.fStartFrame;
    const long n = ss.slImpactFrames;
    // The early returns below leave these values: one even speed and no frames to count.
    ss.fAdjustSpeed = s;
    ss.fAdjustSpeedAfter = s;
    ss.slAdjustFrames = 0;
    const tnsSwingIKInfo* ik = ss.pSwingData != nullptr ? getSwingIKInfo(ss.pSwingData) : nullptr;
    if (ik == nullptr) return;
    const long e = ss.pSwingData->slImpactFrame;
    const long b = ik->slSplitFrame;
    const float r = ik->fSplitSpeed != 0.0f ? ik->fSplitSpeed : 1.0f;
    const float scale = g_pTennis != nullptr ? g_pTennis->fSpeedScale_ : 1.0f;
    // Adjusts only in contact, when the even speed is below the scaled split speed, and when the
    // swing will not have passed the split after the given frames.
    if ((ulFlag & kFLAG_CONTACT) == 0 || !(s < r * scale) || b <= 0 || s * frames + f > static_cast<float>(b)) return;
    const long k = static_cast<long>(static_cast<float>(static_cast<long>(e - b)) / r);
    const long m = n - k;
    // No frames before the split: no finite speed, nothing adjusted.
    if (m == 0) return;
    float p = (static_cast<float>(b) - f) / static_cast<float>(m);
    long len = m;
    float q = r;
    // The first leg runs no slower than 0.1. Two frames of motion spread over 30 would give 0.067;
    // at 0.1 they take about 20, and the second leg's speed is worked out again from the frames
    // left. A negative m also ends up here.
    if (p < 0.1f) {
        p = 0.1f;
        len = static_cast<long>((static_cast<float>(b) - f) / 0.1f);
        if (n - len == 0) return;
        q = static_cast<float>(e - b) / static_cast<float>(n - len);
    }
    // Also catches a negative speed, when the first leg would outlast the frames to the impact.
    if (q < 0.1f) return;
    ulFlag |= kFLAG_SPEED_ADJUST;
    ss.fAdjustSpeed = p;
    ss.fAdjustSpeedAfter = q;
    ss.slAdjustFrames = static_cast<int32_t>(len);
    ss.fSpeed = p;
}

// Call once per frame: each call counts one frame of the first leg, and the one that reaches zero
// gives the swing its second speed. The count stands still while the replay is slow or no swing is
// on the stack.
void player::restoreSwingSpeedAdjust() {
    if ((ulFlag & kFLAG_SPEED_ADJUST) == 0) return;
    tnsAnimBuffer* swing = getSwingAnim();
    const replay* r = matchPeers::theReplay();
    if (swing == nullptr || (r != nullptr && r->isSlow())) return;
    if (--swingSearch.slAdjustFrames <= 0) {
        ulFlag &= ~kFLAG_SPEED_ADJUST;
        swing->fSpeed = swingSearch.fAdjustSpeedAfter;
    }
}
