/*
 * Runs each line umpire as a small state machine driven by the match's events and the ball's
 * bounces. A judging method sets call and a random signalDelay, execSignal counts that down and
 * plays the arm signal, and execPersonal advances the body motion through action. Changes asked
 * for from outside wait in nextAction until takeOver finds the umpire at rest. After most
 * movements the action returns to kCROUCH_WAIT, which lets the running motion finish and then goes
 * back to the ready loop.
 */
#include "game/court/LineUmpire.h"

#include <algorithm>
#include <cmath>

#include "game/ball/Ball.h"
#include "game/court/CourtOfficialManager.h"
#include "game/court/MotionPlayer.h"
#include "game/court/OfficialActs.h"
#include "game/court/OfficialTables.h"

using _sSerial::_sVector3d;
using namespace officialact;

namespace {

// Umpire motion entries.
constexpr long kSTAND_LOOP = 4;
constexpr long kREADY_LOOP = 5;
constexpr long kREADY_START = 7;
constexpr long kREADY_END = 8;

bool faultRaised(const courtOfficialManager* m) { return m != nullptr && (m->checkEvent(1) || m->checkEvent(2)); }
bool outRaised(const courtOfficialManager* m) { return m != nullptr && m->checkEvent(5); }

}  // namespace

// ---- shared ----

void lineUmpire::setStatusPoint() {
    // The stand-up is only queued, so a signal or walk in progress plays out first. An umpire
    // already up or rising is left alone.
    if (action != kSTANDING && action != kSTAND_UP && action != kSTAND_UP_WAIT) nextAction = kSTAND_UP;
}

void lineUmpire::signalWhenReady(bool ready) {
    // The remainder is 0 to 14, so the delay is at least 5 and cannot be mistaken for 0, which
    // means no signal is due. A call made while busy gets no delay here.
    if (call != kCALL_NONE && ready) signalDelay = static_cast<int32_t>(5 + random.genrand_int32() % 15);
}

void lineUmpire::takeOver() {
    // The comparison relies on the enum order: kIDLE, kSTANDING and kREADY are the resting actions
    // and must stay in front of the others.
    if (nextAction >= 0 && action <= kREADY && signalDelay == 0 && signalHold == 0) {
        action = nextAction;
        nextAction = -1;
    }
}

void lineUmpire::execSignal() {
    // A delay of 5 starts the signal on the fifth call. That same call goes on to the hold count
    // below, so a hold of 60 ends 59 calls after the signal began.
    if (signalDelay != 0) {
        if (--signalDelay != 0) return;
        action = kSIGNALLING;
        signalHold = call == kCALL_IN ? kHOLD_IN : kHOLD_OUT;
        mirrorSignal();
        if (call == kCALL_IN)
            start(*this, umpire::getSignalMotion(true, signalMirror, false), false, kSIGNAL_BLEND);
        else if (call == kCALL_FAULT || call == kCALL_OUT)
            start(*this, umpire::getSignalMotion(false, signalMirror, false), false, kSIGNAL_BLEND);
    }
    if (signalHold != 0 && --signalHold == 0) {
        // The closing motion is chosen from call, so call may be cleared only afterwards.
        // kSIGNAL_DONE then leads to the wait for this motion's end.
        start(*this, umpire::getSignalMotion(call == kCALL_IN, signalMirror, true), false);
        call = kCALL_NONE;
        action = kSIGNAL_DONE;
    }
}

void lineUmpire::placeFor(long s, const _sVector3d& pos, float heading) {
    place(*this, pos, heading);
    // Statuses 2 and 5 leave the running motion alone; 1 crouches (the
    // caller's action); every other stands.
    if (s == courtOfficialManager::kSTATUS_POINT || s == courtOfficialManager::kSTATUS_ANNOUNCE ||
        s == courtOfficialManager::kSTATUS_CHANGECOURT)
        return;
    action = kSTANDING;
    startByRecord(*this, kSTAND_LOOP);
}

void lineUmpire::sharedSteps(bool arrived) {
    switch (action) {
        case kCROUCH:
            start(*this, kREADY_START, false);
            action = kCROUCH_WAIT;
            break;
        // This is also the landing state after a signal, a walk, a dodge or a look: whatever
        // motion is running ends before the ready loop starts.
        case kCROUCH_WAIT:
            if (!ended(*this)) break;
            start(*this, kREADY_LOOP, true);
            action = kREADY;
            break;
        case kSTAND_UP:
            start(*this, kREADY_END, false);
            action = kSTAND_UP_WAIT;
            break;
        case kSTAND_UP_WAIT:
            if (!ended(*this)) break;
            start(*this, kSTAND_LOOP, true);
            action = kSTANDING;
            break;
        case kSIGNAL_DONE: action = kCROUCH_WAIT; break;
        case kWALK:
            startByRecord(*this, umpire::getMoveMotion(signalMirror, 0));
            action = kWALK_START;
            break;
        case kWALK_START:
            if (!ended(*this)) break;
            startByRecord(*this, umpire::getMoveMotion(signalMirror, 1));
            action = kWALKING;
            break;
        case kWALKING:
            // Arrival alone is not enough. The running walk motion must also have ended, so the
            // stopping motion does not cut into it.
            if (!arrived || !ended(*this)) break;
            startByRecord(*this, umpire::getMoveMotion(signalMirror, 2));
            action = kWALK_END;
            break;
        case kWALK_END: action = kCROUCH_WAIT; break;
        default: break;
    }
}

// ---- behind the baseline ----

void lineUmpireBack::setPosition() {
    initIKPerPoint();
    const long s = status();
    const bool ending = s == courtOfficialManager::kSTATUS_ENDING;
    _sVector3d pos = getDefaultPosition(false, ending);
    const float heading = getDefaultRotation(false, ending);
    if (s == courtOfficialManager::kSTATUS_POINT) {
        headMode = 1;
        // On centre-line duty the umpire stands at x = 0 and watches the court's origin. Otherwise
        // it watches the point of its side line at z = 0.
        if ((parts & kCENTRE_LINE) != 0) {
            watchPos = {};
            pos.x = 0.0f;
        } else {
            watchPos = {courtHalfWidth() * static_cast<float>(lateralSide), 0.0f, 0.0f};
        }
        // placeFor returns early for this status, so the crouch set here is not overwritten by
        // kSTANDING.
        action = kCROUCH;
        // The umpire of the service box's side line looks along it first.
        if ((parts & kSIDE_LINE) != 0 && (parts & kSERVE) != 0 && (parts & kCENTRE_LINE) == 0) {
            nextAction = kLOOK_IN;
            // The arm depends on both end and side: endSide 1 with lateralSide -1 gives -1 and
            // mirrors, while -1 with -1 gives 1 and does not.
            signalMirror = endSide * lateralSide < 0;
        }
    }
    placeFor(s, pos, heading);
}

void lineUmpireBack::switchRally() {
    if ((parts & kCENTRE_LINE) != 0 && (parts & kSIDE_LINE) != 0) {
        // From the centre line the walk carries it to its side line.
        parts &= ~kCENTRE_LINE;
        targetPos = getDefaultPosition(false, false);
        nextAction = kWALK;
        signalMirror = endSide * lateralSide < 0;
        watchPos = {courtHalfWidth() * static_cast<float>(lateralSide), 0.0f, 0.0f};
    } else if ((parts & kCENTRE_LINE) != 0) {
        // With no side line to go to, it only stands up. The centre bit stays set and keeps it out
        // of the rally calls.
        nextAction = kSTAND_UP;
    }
}

void lineUmpireBack::execJudgeServe() {
    if ((parts & kSERVE) == 0) return;
    _sVector3d b{}, struck{};
    if (!atFirstBounce(b, struck)) return;
    const bool fault = faultRaised(manager());
    const float hw = courtHalfWidth();
    if ((parts & kCENTRE_LINE) != 0) {
        // A fault on the server's own side of the centre line.
        if (fault && sign(b.x) == sign(struck.x)) {
            call = kCALL_FAULT;
            signalMirror = sign(b.x) * static_cast<float>(endSide) < 0.0f;
        } else if (std::fabs(b.x) < kCLOSE_CALL) {
            call = kCALL_IN;
        }
    } else if (fault && std::fabs(b.x) > hw) {
        call = kCALL_FAULT;
        signalMirror = sign(b.x) * static_cast<float>(endSide) < 0.0f;
    } else if (hw - std::fabs(b.x) < kCLOSE_CALL) {
        call = kCALL_IN;
    }
    // Looking along the line counts as ready here, since execSignal replaces the action when the
    // delay runs out.
    signalWhenReady(action == kREADY || action == kLOOK_IN_WAIT || action == kLOOKING);
    // Judged: the look along the line may end.
    parts &= ~kSERVE;
}

void lineUmpireBack::execJudge() {
    if ((parts & kCENTRE_LINE) != 0) return;
    _sVector3d b{}, struck{};
    if (!atFirstBounce(b, struck)) return;
    // A bounce in the other half belongs to another umpire unless this one covers both. The next
    // test does the same for the two side lines.
    if ((parts & kBOTH_HALVES) == 0 && sign(b.z) != static_cast<float>(endSide)) return;
    if (sign(b.x) != static_cast<float>(lateralSide)) return;
    const float hw = courtHalfWidth();
    if (outRaised(manager()) && std::fabs(b.x) > hw) {
        call = kCALL_OUT;
        signalMirror = endSide * lateralSide < 0;
    } else if (hw - std::fabs(b.x) < kCLOSE_CALL) {
        call = kCALL_IN;
    }
    signalWhenReady(action == kREADY);
}

void lineUmpireBack::checkDodge() {
    const ball* bl = ballInPlay();
    if (bl == nullptr || motion == nullptr) return;
    const long f = flightFrame(*bl);
    if (f < 0) return;
    const long n = std::min<long>(bl->slLocus_num_, ball::kLOCUS_MAX);
    // Looks at the ball's path kDODGE_AHEAD samples on, held to the last recorded sample when the
    // flight ends sooner.
    const _sVector3d p = bl->locus_[std::min(f + kDODGE_AHEAD, n - 1)].pos;
    const _sVector3d d = motion->vPos - p;
    // With the ball due at (40, 12, 130) and the umpire at (44, 0, 150), the gaps are 4 and 20, so
    // it dodges. At a height of 6 the same ball is ignored.
    if (p.y > kDODGE_HEIGHT && std::fabs(d.x) < kDODGE_X && std::fabs(d.z) < kDODGE_Z) {
        action = kDODGE;
        avoidLeft = sign(d.x) * static_cast<float>(endSide) < 0.0f;
    }
}

void lineUmpireBack::execPersonal() {
    // Taking over first lets a queued action begin in this same call.
    takeOver();
    switch (action) {
        // A dodge can start only from the ready loop, and its motion begins on the next call.
        case kREADY: checkDodge(); break;
        case kDODGE:
            start(*this, umpire::getAvoidMotion(avoidLeft, 0), false);
            action = kDODGE_WAIT;
            break;
        case kDODGE_WAIT:
            if (!ended(*this)) break;
            start(*this, umpire::getAvoidMotion(avoidLeft, 1), false);
            action = kDODGE_DONE;
            break;
        case kDODGE_DONE: action = kCROUCH_WAIT; break;
        case kLOOK_IN:
            start(*this, umpire::getLookinMotion(signalMirror, 0), false);
            action = kLOOK_IN_WAIT;
            break;
        case kLOOK_IN_WAIT:
            if (ended(*this)) action = kLOOKING;
            break;
        case kLOOKING:
            // The look holds until the serve is judged and no signal is counting down. When a
            // signal is due, execSignal moves the action on, so the look-back motion is skipped.
            if (signalDelay != 0 || (parts & kSERVE) != 0) break;
            start(*this, umpire::getLookinMotion(signalMirror, 1), false);
            action = kLOOK_BACK;
            break;
        case kLOOK_BACK: action = kCROUCH_WAIT; break;
        default: {
            const float x = motion != nullptr ? motion->vPos.x : 0.0f;
            // The walk leads outwards from the centre line. With a half width of 40 it counts as
            // arrived beyond 25, before the stopping motion plays.
            sharedSteps(std::fabs(x) > courtHalfWidth() - kWALK_STOP);
            break;
        }
    }
}

// ---- beside the court ----

void lineUmpireSide::setPosition() {
    initIKPerPoint();
    const long s = status();
    const bool ending = s == courtOfficialManager::kSTATUS_ENDING;
    const bool serviceLine = (parts & kSERVICE_JUDGE) != 0 && !ending;
    const _sVector3d pos = getDefaultPosition(serviceLine, ending);
    const float heading = getDefaultRotation(serviceLine, ending);
    if (s == courtOfficialManager::kSTATUS_POINT) {
        headMode = 1;
        // Watches the middle of its own line: for endSide -1 that is z = -64 on service duty and z
        // = -118.85 on the baseline.
        watchPos = {0.0f, 0.0f, static_cast<float>(endSide) * (serviceLine ? kSERVICE_LINE : kBASELINE)};
        action = kCROUCH;
    }
    placeFor(s, pos, heading);
}

void lineUmpireSide::switchRally() {
    if ((parts & kBASELINE_JUDGE) != 0 && (parts & kSERVICE_JUDGE) != 0) {
        // Dropping the service bit lets execJudge call baseline bounces. An umpire with service
        // duty alone keeps the bit and stays silent in the rally.
        parts &= ~kSERVICE_JUDGE;
        targetPos = getDefaultPosition(false, false);
        nextAction = kWALK;
        watchPos = {0.0f, 0.0f, static_cast<float>(endSide) * kBASELINE};
        signalMirror = endSide > 0;
    } else if ((parts & kSERVICE_JUDGE) != 0) {
        nextAction = kSTAND_UP;
    }
    parts &= ~kSERVE;
}

void lineUmpireSide::execJudgeServe() {
    if ((parts & kSERVE) == 0) return;
    _sVector3d b{}, struck{};
    if (!atFirstBounce(b, struck)) return;
    // During a fault a bounce at 70 from the net is called a fault. One at 60 is 4 inside the line
    // and signalled in; one at 50 gets no signal.
    if (faultRaised(manager()) && std::fabs(b.z) > kSERVICE_LINE)
        call = kCALL_FAULT;
    else if (kSERVICE_LINE - std::fabs(b.z) < kCLOSE_CALL)
        call = kCALL_IN;
    // The serve duty stays until the rally starts.
    signalWhenReady(action == kREADY);
}

void lineUmpireSide::execJudge() {
    if ((parts & kSERVICE_JUDGE) != 0) return;
    _sVector3d b{}, struck{};
    if (!atFirstBounce(b, struck)) return;
    if (sign(b.z) != static_cast<float>(endSide)) return;
    // At its own end, a bounce at 112 is 6.85 inside the baseline and is signalled in, while 121
    // is called out once the match has raised its out event.
    if (outRaised(manager()) && std::fabs(b.z) > kBASELINE)
        call = kCALL_OUT;
    else if (kBASELINE - std::fabs(b.z) < kCLOSE_CALL)
        call = kCALL_IN;
    signalWhenReady(action == kREADY);
}

// signalMirror also steers the walk, so execSignal has it set afresh just before choosing a
// signal.
void lineUmpireSide::mirrorSignal() { signalMirror = endSide > 0; }

void lineUmpireSide::execPersonal() {
    takeOver();
    // Actions 0 to 2 and 7 to 14 do nothing here: a side umpire never dodges.
    const float z = motion != nullptr ? motion->vPos.z : 0.0f;
    // The limit of 103.85 is the baseline's 118.85 less 15, the same stopping margin as the back
    // umpire's.
    sharedSteps(std::fabs(z) > kWALK_STOP_Z);
}
