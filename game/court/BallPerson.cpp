/*
 * Places the ball persons for each match status and moves one through the fetching of the ball.
 * setPosition picks place, motion and first action from the status; execPersonal then advances the
 * person on each call, as far as the duty bits in parts allow. Both classes share chaseSteps,
 * which keeps its progress in action, with timer delaying the start and chaseFrame timing the
 * catch. A placement has to come before a chase, because the chase begins from the action it
 * leaves: kCHASE_START beside the net, kSTANDING behind the baselines.
 */
#include "game/court/BallPerson.h"

#include <cmath>

#include "game/ball/Ball.h"
#include "game/court/Camera.h"
#include "game/court/CourtOfficialManager.h"
#include "game/court/MotionPlayer.h"
#include "game/court/OfficialActs.h"
#include "game/court/OfficialTables.h"

using _sSerial::_sVector3d;
using namespace officialact;

namespace {

constexpr float kDEG = 0.017453292f;
// Records of the side ball persons' places between points.
constexpr long kSIDE_RECORD = 16;
constexpr long kSIDE_INTERVAL_RECORD = 20;

float length2(const _sVector3d& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }

}  // namespace

// Runs the case of the current action once per call; a new action is first acted on in the next
// call. A side person left in kSTANDING never starts, while a back person falls through to the
// start from there.
void ballPerson::chaseSteps(bool side) {
    const long startEntry = ballperson::getBallCatchStartMotion(side);
    // The chase end follows its start in the set.
    const long endEntry = startEntry + 1;
    const bool turn = catchKind != 0;
    switch (action) {
        case kSTANDING:
            if (side) break;
            [[fallthrough]];
        case kCHASE_START:
            if (timer < 1) {
                start(*this, startEntry, false);
                action = kSTARTING;
            } else {
                action = kCHASE_WAIT;
            }
            // A plain pick-up is across the court: its place is on the other side.
            if (side && catchKind == 0) lateralSide = -lateralSide;
            break;
        case kCHASE_WAIT:
            // With timer 1 the first call only enters this wait, the second counts to 0 and still
            // waits, and the third reaches -1 and starts the motion.
            if (--timer >= 0) break;
            start(*this, startEntry, false);
            action = kSTARTING;
            break;
        case kSTARTING:
            if (ended(*this)) {
                start(*this, kRUN_LOOP, true);
                action = kRUNNING;
            }
            setAutoRotation(false);
            break;
        case kRUNNING:
            // The count has been running since the first call of the chase, so if it ran out
            // during the start motion the catch begins on the first call in kRUNNING.
            if (chaseFrame < 0) {
                startByRecord(*this, ballperson::getBallCatchMotion(turn), kCATCH_BLEND);
                action = kCATCHING;
            }
            setAutoRotation(false);
            break;
        case kCATCHING: {
            // Worked out before the branch below can start the run loop, so that a catch motion
            // ending in this very call can still take the ball.
            const bool atCatchFrame = motion != nullptr && motion->getID() == ballperson::getBallCatchMotion(turn) &&
                                      motion->getFrame() >= static_cast<float>(ballperson::getBallCatchFrame(turn));
            if (ended(*this)) {
                start(*this, kRUN_LOOP, true);
                action = kRETURNING;
            }
            if (carryBall) {
                // Turned away while the catch's own turn is still to come.
                setAutoRotation(motion != nullptr && motion->getAfterRotation() != 0.0f);
                break;
            }
            ball* b = ballInPlay();
            if (b == nullptr) break;
            const _sVector3d hand = ma_motion::getPartsPos(handNode, &kHAND_POINT);
            // Either condition is enough: the motion has reached its catch frame, or the hand is
            // less than 2 units from the ball. A gap of 1.5 gives 2.25, below 4, and catches; a
            // gap of exactly 2 does not.
            if (!atCatchFrame && length2(hand - b->vPos_) >= kCATCH_DISTANCE2) break;
            carryBall = true;
            b->ulState_ &= ~ball::kST_LOCUS;
            if (!side && catchKind == 0) lateralSide = -lateralSide;
            // The way home is set only now, after the side flip above, so a person who never gets
            // the ball keeps the earlier target.
            targetPos = facePos = getDefaultPosition(false, false);
            break;
        }
        case kRETURNING:
            if (isNearest(endEntry, 0.0f)) {
                start(*this, endEntry, false, kSTOP_BLEND, kPI);
                const float h = getDefaultRotation(false, false);
                // The point to face is put far along the home heading, since the person is about
                // to stand on targetPos itself. A heading of 0 gives a point 1000 further along
                // +z.
                facePos = targetPos + _sVector3d{kFACE_AHEAD * std::sin(h), 0.0f, kFACE_AHEAD * std::cos(h)};
                action = kSTOPPING;
            } else {
                setAutoRotation(false);
            }
            break;
        case kSTOPPING:
            if (ended(*this)) {
                start(*this, side ? kSQUAT_LOOP : kSTAND_LOOP, true);
                action = kDONE;
            } else {
                setAutoRotation(true);
            }
            break;
        default: break;
    }
    // Counts in every action, also while waiting and after kDONE, because a break above leaves
    // only the switch.
    --chaseFrame;
}

// ---- behind the baselines ----

void ballPersonBack::setPosition() {
    initIKPerPoint();
    const long s = status();
    const bool ending = s == courtOfficialManager::kSTATUS_ENDING;
    const _sVector3d pos = getDefaultPosition(false, ending);
    const float heading = getDefaultRotation(false, ending);
    nextAction = -1;
    action = kSTANDING;
    switch (s) {
        case courtOfficialManager::kSTATUS_POINT:
            headMode = 1;
            addPart(0);
            // A ball in the hand about two points of three.
            holdBall = static_cast<int32_t>((random.genrand_int32() & 0xFF) % 3);
            break;
        case courtOfficialManager::kSTATUS_CHANGEEND_REST:
        case courtOfficialManager::kSTATUS_CHANGEEND_NO_REST:
        case courtOfficialManager::kSTATUS_GAMESETMATCH:
        case courtOfficialManager::kSTATUS_STATS: parts = 0; break;
        default: break;
    }
    place(*this, pos, heading);
    start(*this, kSTAND_LOOP, true);
}

void ballPersonBack::execPersonal() {
    if ((parts & kCHASE) != 0) chaseSteps(false);
    if ((parts & kOFFER) != 0 && action != kOFFERING) {
        // Started once and held until the next placement.
        start(*this, holdBall != 0 ? kOFFER_BALL : kOFFER_EMPTY, false, kOFFER_BLEND);
        action = kOFFERING;
    }
}

// ---- beside the net ----

void ballPersonSide::setPosition() {
    initIKPerPoint();
    const long s = status();
    const bool ending = s == courtOfficialManager::kSTATUS_ENDING;
    _sVector3d pos = getDefaultPosition(false, ending);
    float heading = getDefaultRotation(false, ending);
    holdBall = 0;
    nextAction = -1;
    // A status without a case keeps -1: the person is still placed, but the running motion and the
    // action stay as they were.
    long loop = -1;
    const courtOfficialManager* m = manager();
    switch (s) {
        case courtOfficialManager::kSTATUS_POINT:
            headMode = 1;
            addPart(0);
            action = kCHASE_START;
            loop = kSQUAT_LOOP;
            break;
        case courtOfficialManager::kSTATUS_WINLOSE:
            action = kCHASE_START;
            loop = kSQUAT_LOOP;
            break;
        case courtOfficialManager::kSTATUS_ENTRANCE:
        case courtOfficialManager::kSTATUS_CHANGEEND:
        case courtOfficialManager::kSTATUS_CHANGEEND_NO_REST:
        case courtOfficialManager::kSTATUS_GAMESETMATCH:
            if (m != nullptr) {
                // The record on the negative-x side of its end, moved out to
                // the interval x on that record's side.
                const OfficialPosData& r = m->getPositionData(kSIDE_RECORD + (endSide >= 1 ? 2 : 0), false);
                pos = r.pos;
                pos.x = kINTERVAL_X * sign(r.pos.x);
                heading = r.angle;
            }
            parts = 0;
            action = kSTANDING;
            loop = kSTAND_LOOP;
            break;
        case courtOfficialManager::kSTATUS_CHANGEEND_REST:
        case courtOfficialManager::kSTATUS_STATS:
        case courtOfficialManager::kSTATUS_CONTINUE:
            if (m != nullptr) {
                const OfficialPosData& r = m->getPositionData(kSIDE_INTERVAL_RECORD + (endSide >= 1 ? 1 : 0), false);
                pos = r.pos;
                heading = r.angle;
            }
            parts = 0;
            watchPos = {0.0f, 0.0f, static_cast<float>(endSide) * kSERVICE_LINE};
            action = kSTANDING;
            loop = kSTAND_LOOP;
            break;
        case courtOfficialManager::kSTATUS_ENDING:
            action = kSTANDING;
            loop = kSTAND_LOOP;
            break;
        default: break;
    }
    place(*this, pos, heading);
    if (loop >= 0) start(*this, loop, true);
}

void ballPersonSide::initDetail() {
    // The remainder 0 to 4 is made signed before 2 is taken off, giving one of -80, -40, 0, 40 and
    // 80.
    ballLookAhead = (static_cast<int32_t>(random.genrand_int32() % 5) - 2) * 40;
    // Between 2 and 4 degrees for a draw from 0 to 1, kept in radians; a draw of 0.5 gives 3
    // degrees.
    headMaxStep = (2.0f + 2.0f * random.genrand_f32()) * kDEG;
}

void ballPersonSide::execPersonal() {
    if ((parts & kCHASE) == 0) return;
    // Setting kDONE makes this jump happen once, and the chaseSteps call below then only counts
    // chaseFrame down.
    if (action != kDONE && cameraMode() == camera::kMODE_WINLOSE) {
        // The win/lose camera: back at its place at once, a carried ball
        // still in the hand.
        action = kDONE;
        place(*this, getDefaultPosition(false, false), getDefaultRotation(false, false));
        start(*this, kSQUAT_LOOP, true);
    }
    chaseSteps(true);
}
