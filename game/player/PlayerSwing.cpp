// The swing step: whether the ball comes to this player, the shot kind from
// the buttons, the start of the searched swing at its moment (buttons
// latched while it waits), the power charge, the lob and the drop shot
// while it plays, the shot handed to the ball at the impact frame and the
// swing's end.
#include <algorithm>
#include <cmath>

#include "game/match/MatchPeers.h"
#include "game/match/Replay.h"
#include "game/player/PlayerStrokes.h"

using _sSerial::_sVector3d;
using strokes::onHalf;
using strokes::signOf;

namespace {

// Ball state bits the swing reads and writes.
enum : uint32_t {
    kBALL_FLIGHT = 0x1,
    kBALL_UNSERVED = 0x10,
    kBALL_SERVED = 0x20,
    kBALL_LOB = 0x40,
    kBALL_NO_SWING = 0x200,
};
constexpr uint32_t kSW_SMASH = 0x1000000;
constexpr uint32_t kSW_REVENGE = 0x8000000;
// Also the value the latch countdown gets when a swing starts.
constexpr long kLATCH_FRAMES = 10;
constexpr long kDROP_WINDOW = 90;
constexpr float kBEHIND = 20.0f;

// Slots alternate between the sides: 0 and 2 are partners, as are 1 and 3.
bool sameSide(long a, long b) { return ((a ^ b) & 1) == 0; }

}  // namespace

// Runs in two halves. Without kFLAG_SWING it waits for a button and a playable ball, and leaves in
// every case, even after starting a swing. With the flag set it counts down to the impact, lets
// the buttons still change the shot, calls shoot and looks for the end of the swing.
void player::playerSwing() {
    ball* b = strokes::ball0();
    if (b == nullptr) return;
    const tnsPlayerTuning& tu = strokes::tuning();
    const float k = strokes::frameScale();
    const float side = signOf(vPos.z);
    replay* r = matchPeers::theReplay();
    // Called before the swing logic and again after the search. When a replay is being simulated
    // again, the second call puts the recorded swing in place of the one just searched; otherwise
    // it records the new one.
    auto recordOrRestore = [&] {
        if (r != nullptr && r->isResimulating()) {
            restoreMoveFlag();
            restoreSwing();
        } else if (r != nullptr) {
            r->rec_MoveFlag(slPlno);
            r->rec_swing(slPlno);
        }
    };
    uint8_t* const buttons[4] = {&key.cButton_a, &key.cButton_b, &key.cButton_c, &key.cButton_d};
    auto clearLatches = [&] {
        for (uint8_t& l : key.acLatch) l = 0;
    };

    // 1. coming: flying toward the own half, last hit from the other side
    const bool coming = signOf(b->getBallInfo()->vec.z) == side && !sameSide(b->ucHitter_, slPlno);
    // Set ahead of the flight test below, so the flag is up to date even on frames that leave
    // there.
    if (coming)
        ulFlag |= kFLAG_BALL_COMING;
    else
        ulFlag &= ~kFLAG_BALL_COMING;
    // 2.
    fRun_blend = std::max(fRun_blend - 1.0f, 0.0f);
    // 3.
    if (!(b->ulState_ & kBALL_FLIGHT) || (b->ulState_ & kBALL_UNSERVED)) return;
    // 4.
    recordOrRestore();

    if (!(ulFlag & kFLAG_SWING)) {
        // 5. waiting for a moment to swing
        slSwing_frame = 0;
        fSpeed_bonus = 0.0f;
        slDrop_window = 0;
        if (!coming) return;
        if ((ulFlag & kFLAG_HELD_BEFORE) && slHold_frame >= tu.slHold_limit) return;
        const bool pressed = (key.cButton_a | key.cButton_b | key.cButton_c | key.cButton_d) != 0;
        const bool latched = (key.acLatch[0] | key.acLatch[1] | key.acLatch[2] | key.acLatch[3]) != 0;
        if (!pressed && !latched) return;
        // 6.
        bool cancel = false;
        if (!pressed) --slLatch_frame;
        if (slLatch_frame < 0 && latched && key.cButton_c) {
            cancel = true;
            key.bRelease = 0;
        }
        // 7. a latched button presses again
        for (int i = 0; i < 4; ++i)
            if (key.acLatch[i]) {
                *buttons[i] = 1;
                // One latched button is pressed per frame, the first in the order A, B, C, D.
                break;
            }
        // 8. shot kind
        const bool lob = key.cButton_c && !(ulFlag & kFLAG_DROP);
        // The old shot kind is wiped first so that it cannot mix with the new one. The lob test
        // above has already read kFLAG_DROP as it stood before this.
        ulFlag = (ulFlag & ~(kFLAG_SHOT_A | kFLAG_SHOT_B | kFLAG_LOB | kFLAG_DROP)) |
                 (key.cButton_a ? kFLAG_SHOT_A : 0u) | (key.cButton_b ? kFLAG_SHOT_B : 0u) | (lob ? kFLAG_LOB : 0u) |
                 (key.cButton_d ? kFLAG_DROP : 0u);
        // 9.
        searchSwingMotion(swingSearch, swingSearch_alt, ulFlag, vSwing_pos);
        recordOrRestore();
        ulFlag &= ~kFLAG_SPEED_ADJUST;
        // 10.
        const tnsSwingData* rec = swingSearch.pSwingData;
        if (!coming || swingSearch.slSwing == -1 || rec == nullptr || (b->ulState_ & kBALL_NO_SWING)) {
            // With no usable swing the press is forgotten: the latches go too, or they would press
            // the button again on the next frame.
            ulFlag &= ~kFLAG_CONTACT;
            clearLatches();
            return;
        }
        // 11. timing
        const float s = swingSearch.fSpeed;
        bool wait = false;
        if (ulFlag & kFLAG_CONTACT) {
            // With contact, the swing waits while the speed it needs is below the record's start
            // speed. At a frame scale of 1 and a start speed of 1.0, a needed 0.8 waits and 1.0
            // starts.
            wait = k * rec->fStart_speed > s;
        } else {
            // Without contact, it waits until the needed speed reaches 1.5 times the frame scale
            // or the record's maximum, whichever comes first.
            wait = s < 1.5f * k && s < rec->fMax_speed;
            const float z = b->vPos_.z;
            // The ball has passed the player by more than 20 on the own half: for a player at z
            // 100, a ball at 121 gives up the swing.
            if (onHalf(z, side) && std::fabs(z) > std::fabs(vPos.z) + kBEHIND) cancel = true;
        }
        // 12.
        if (cancel) {
            ulFlag &= ~kFLAG_CONTACT;
            clearLatches();
            return;
        }
        if (wait) {
            // Held buttons are latched so that the swing still comes if the player lets go before
            // its moment.
            for (int i = 0; i < 4; ++i)
                if (*buttons[i]) key.acLatch[i] = 1;
            ulFlag &= ~kFLAG_CONTACT;
            slLatch_frame = kLATCH_FRAMES;
            return;
        }
        // 13. start: the motion blends in over the frames left to the impact
        const long t = std::clamp<long>(swingSearch.slImpactFrames, 5, 20);
        // The limits keep the blend between a fifth and a twentieth per frame: 3 frames left blend
        // as 5, and 40 as 20.
        calcSwingSpeedAdjust(static_cast<float>(t));
        vRot.y = swingSearch.fAngle;
        mRot = yawMatrix(vRot.y);
        setMotion(rec->slMotion, 1.0f / static_cast<float>(t), tu.fMotion_speed * swingSearch.fSpeed,
                  swingSearch.fStartFrame, false, kKIND_SWING);
        if (ai_learn* l = matchPeers::learners()) l->execPerStartSwing(slPlno);
        slTarget_preset = 10;
        ulFlag |= kFLAG_SWING | kFLAG_SWING_START;
        slLatch_frame = kLATCH_FRAMES;
        clearLatches();
        fPower = calcSwing_power_first();
        setTarget_swing(true);
        key.bCommand = 0;
        return;
    }

    const tnsSwingData* rec = swingSearch.pSwingData;
    // The table is asked when the pointer is missing, and an empty record stands in last, so the
    // steps below need no null tests.
    if (rec == nullptr) rec = getSwingData(swingSearch.slTable, swingSearch.slSwing);
    static const tnsSwingData kNone{};
    if (rec == nullptr) rec = &kNone;
    // 14.
    --swingSearch.slImpactFrames;
    ++slSwing_frame;
    if (slDrop_window > 0) --slDrop_window;
    // 15. a swing close to the ball marks the replay
    if (!(ulFlag & kFLAG_CONTACT) && swingSearch.slImpactFrames >= 0 &&
        (swingSearch.vImpact - swingSearch.vBall).getLength() < tu.fReplay_swing_dist &&
        std::fabs(swingSearch.vImpact.z) > std::fabs(b->vPos_.z) && coming && !(rec->ulFlag & kSW_SMASH) &&
        r != nullptr)
        r->setReplay_swing();
    // 16. power
    fPower = std::min(fPower + rec->fPower_gain / 60.0f * k, 1.0f);
    // 17. lob
    if (!(ulFlag & kFLAG_DROP) && key.cButton_c) {
        // C can turn the shot into a lob during the swing, unless it is already a drop shot.
        ulFlag |= kFLAG_LOB;
        setTarget_swing_z_lob(false);
    }
    // 18. drop shot: D early in a B ground stroke opens the window, B in it drops
    if (slDrop_window <= 0) {
        // Only a plain B shot qualifies, within its first 4 frames and after a bounce. B is not
        // looked at on the frame that opens the window, since that test sits in the other branch.
        if ((ulFlag & (kFLAG_SHOT_B | kFLAG_LOB | kFLAG_DROP)) == kFLAG_SHOT_B && slSwing_frame <= 4 &&
            key.cButton_d && swingSearch.bBounced) {
            slDrop_window = kDROP_WINDOW;
            key.bRelease = 0;
        }
    } else if (key.cButton_b && !(ulFlag & kFLAG_LOB)) {
        ulFlag = (ulFlag | kFLAG_DROP) & ~kFLAG_LOB;
        setTarget_swing(true);
        slDrop_window = 0;
    }
    // 19. voice of a swing that will not meet the ball
    if (swingSearch.slImpactFrames == 0 && !(ulFlag & kFLAG_CONTACT)) {
        const player* partner = matchPeers::playerAt(slPartner);
        // With more than two on court, only the player at least as far from the net as the partner
        // reacts, and only to a ball that is coming. The partner is not read in singles.
        if (matchPeers::playersOnCourt() <= 2 || (coming && std::fabs(partner->vPos.z) <= std::fabs(vPos.z)))
            playSe_ah(rec);
    }
    // 20. motion speed after the impact, a revenge faster
    const float frame = getMotionFrame();
    const float impact = static_cast<float>(rec->slImpactFrame);
    if (frame > impact) {
        changeMotionSpeed(tu.fMotion_speed * k);
        if ((rec->ulFlag & kSW_REVENGE) && frame > impact + 5.0f) {
            // A fresh input restores the full bonus. Without one it shrinks each frame, and the
            // motion falls back to its normal speed.
            if (isRevenge()) fSpeed_bonus = kREVENGE_SPEED;
            if (fSpeed_bonus > 0.0f) {
                fSpeed_bonus = std::max(fSpeed_bonus - kREVENGE_DEC * k, 0.0f);
                changeMotionSpeed(tu.fMotion_speed * k + fSpeed_bonus);
            }
        } else {
            fSpeed_bonus = 0.0f;
        }
    } else {
        fSpeed_bonus = 0.0f;
    }
    restoreSwingSpeedAdjust();
    // 21. impact
    if (swingSearch.slImpactFrames <= 0) {
        // Tested on each frame from the impact on, but shoot clears kFLAG_CONTACT, so a swing hits
        // the ball once. The ball must still be the opponents' and must not have touched a wall.
        if ((ulFlag & kFLAG_CONTACT) && !sameSide(b->ucHitter_, slPlno) && !b->isHit_wall()) shoot(*b, *rec);
        if (swingSearch.slImpactFrames == 0) {
            fRun_blend = getTotalFrame() - getMotionFrame();
            changeMotionSpeed(tu.fMotion_speed * k);
        }
    }
    // 22. doubles: a ball for the partner ends a cancelable swing
    bool end = false;
    if (matchPeers::playersOnCourt() == 4 && !coming && b->ucHitter_ != slPlno) {
        if (b->fCursor_ >= 2.0f && isCancelableMotion()) end = true;
        // Dropped even if the motion plays on, so this swing can no longer hit the ball.
        ulFlag &= ~kFLAG_CONTACT;
    }
    // 23.
    const float now = getMotionFrame();
    const bool lever = std::fabs(key.vDir.x) > kLEVER_ON || std::fabs(key.vDir.z) > kLEVER_ON;
    const bool pressed = (key.cButton_a | key.cButton_b | key.cButton_c | key.cButton_d) != 0;
    // A finished motion ends the swing by itself. The next test lets the lever, or a button with a
    // ball coming, end it earlier, but not within 10 frames of the impact.
    if (now > impact && isMotionEnd(0.0f)) end = true;
    if ((lever || (coming && pressed)) && now > impact + 10.0f && isSwingEnd()) end = true;
    if (!end) return;
    // 24. swing end
    if (ulFlag & kFLAG_CONTACT) key.bRelease = 0;
    // The destination is set to where the player stands, so no run left from before the swing
    // resumes.
    vMoveDest = vPos;
    slDrop_window = 0;
    ulFlag &= ~(kFLAG_SWING | kFLAG_SWING_START | kFLAG_CONTACT);
    changeMotionSpeed(tu.fMotion_speed * k);
    slRun = -1;
    slRun_table = 1;
    fRun_blend = 10.0f;
    ulFlag |= kFLAG_SWING_END;
    fPower = 0.0f;
    clearLatches();
}

// Turns the finished swing into the ball's flight, then reports it to the score, the statistics
// and the sound. The reports depend on fPower and ulFlag, so the flags are cleared last.
void player::shoot(ball& b, const tnsSwingData& rec) {
    const tnsPlayerTuning& tu = strokes::tuning();
    if (match* m = g_pTennis != nullptr ? g_pTennis->pMatch_ : nullptr) m->judgeShot(slPlno);
    ch_match* ch = matchPeers::isChallengePlay() ? matchPeers::challenge() : nullptr;
    if (ch != nullptr) ch->calcSuccess_swing(&rec, fPower, vPos, ulFlag);
    // Must come before kFLAG_DROP is cleared at the end, because it copies ulFlag for
    // addCard_point.
    addCard_swing();
    // Only the game master's swings are handed to the challenge.
    auto challengeSwing = [&] {
        const vs* v = matchPeers::versus();
        if (ch != nullptr && v != nullptr && v->getGame_master_plno() == slPlno) ch->setSwing(&rec, ulFlag);
    };
    auto high = [&](float height) {
        long n = 0;
        // Fills n as well, so it has to run before the call that passes n on.
        const bool dropVolley = isCommand_dropvolley(rec.ulFlag, n);
        b.calcTargetVectorHigh(vTarget, height, ulFlag, rec, rec.ulFlag, *pPlayerData, fPower, vPos.z, vPos.x,
                               dropVolley, static_cast<float>(n), getCommand_anglevolley(rec.ulFlag),
                               getCommand_cordball(rec.ulFlag));
    };
    if (!(ulFlag & kFLAG_LOB)) {
        // Shot mode 2 divides the record's gravity, unless the divisor is 0.
        b.setGrav(tu.slShotMode == 2 && tu.fGrav_div != 0.0f ? rec.fGrav / tu.fGrav_div : rec.fGrav);
        // A height of exactly -1 means the shot is given by speed instead of height. Shot mode 3
        // forces this and adds 3.5, so a gain of 20 becomes 23.5.
        if (rec.fHeight == -1.0f || tu.slShotMode == 3) {
            b.calcTargetVectorSpeed(vTarget, rec.fPower_gain + (tu.slShotMode == 3 ? 3.5f : 0.0f), false);
        } else {
            high(rec.fHeight);
            challengeSwing();
        }
        b.ulState_ &= ~kBALL_LOB;
    } else {
        b.setGrav(0.0f);
        // A lob uses this fixed height and ignores the record's own.
        high(kDROP_HEIGHT);
        b.ulState_ |= kBALL_LOB;
        challengeSwing();
    }
    setRacketFlip();
    if (ai_learn* l = matchPeers::learners()) l->execPerShot(slPlno, rec.fLearn);
    addScore();
    addSwing_swing();
    // Reads kFLAG_DROP and fPower to choose the cue, so it too belongs before the flags are
    // cleared.
    playSe_racket(&rec);
    b.ulState_ &= ~kBALL_SERVED;
    ulFlag &= ~(kFLAG_CONTACT | kFLAG_DROP);
}
