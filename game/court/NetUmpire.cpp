/*
 * Runs the net judge as a small state machine. setPosition and the rally callbacks set action or
 * leave a request in nextAction, and execPersonal turns either into motions and steps on when each
 * one ends. execJudgeServe reads the ball's computed flight and raises a call, which execSignal
 * delays, shows, holds and clears before handing the body back to execPersonal.
 */
#include "game/court/NetUmpire.h"

#include "game/ball/Ball.h"
#include "game/court/CourtOfficialManager.h"
#include "game/court/LineUmpire.h"
#include "game/court/OfficialActs.h"
#include "game/court/OfficialTables.h"

using _sSerial::_sVector3d;
using namespace officialact;

namespace {
// Net motion phases (umpire::getNetUmpireMotion).
enum : long { kNET_READY_LOOP, kNET_READY_START, kNET_READY_END, kNET_UP, kNET_DOWN };
}  // namespace

void netUmpire::setPosition() {
    initIKPerPoint();
    const long s = status();
    const bool ending = s == courtOfficialManager::kSTATUS_ENDING;
    const _sVector3d pos = getDefaultPosition(false, ending);
    const float heading = getDefaultRotation(false, ending);
    nextAction = -1;
    bool seat = false;
    switch (s) {
        case courtOfficialManager::kSTATUS_POINT:
            headMode = 1;
            action = kGET_READY;
            break;
        // Both phases only move the body; its action and running motion carry on.
        case courtOfficialManager::kSTATUS_CHANGECOURT:
        case courtOfficialManager::kSTATUS_ENDING: break;
        default:
            action = kSEATED;
            seat = true;
            break;
    }
    place(*this, movedOutward(pos), heading);
    if (seat) startByRecord(*this, kSEATED_LOOP);
}

void netUmpire::setStatusPoint() {
    if (action != kSEATED) nextAction = kSIT_BACK;
}

void netUmpire::switchRally() {
    if (action != kSEATED) nextAction = kSIT_BACK;
}

void netUmpire::execJudgeServe() {
    if (call != 0) return;
    // flightFrame gives -1 off a flight, so the test of f also keeps a null ball from being read.
    const ball* b = ballInPlay();
    const long f = b != nullptr ? flightFrame(*b) : -1;
    if (f < 0 || (b->locus_[f].flag & ball::kEV_NET) == 0) return;
    _sVector3d bounce{}, struck{};
    if (!firstBounce(*b, bounce, struck)) return;
    // Down on the other side of the net, wherever in the far court.
    if (sign(bounce.z) != sign(struck.z)) call = lineUmpire::kCALL_LET;
    // The signal waits 3 to 9 calls; the nonzero call stops further judging until the arm comes
    // down.
    if (call != 0) signalDelay = static_cast<int32_t>(3 + random.genrand_int32() % 7);
}

void netUmpire::execSignal() {
    if (signalDelay != 0) {
        if (--signalDelay != 0) return;
        // With a delay of 3, the third call raises the arm and falls through, so the hold is
        // already 199 when it returns.
        signalHold = kHOLD;
        if (call == lineUmpire::kCALL_LET) {
            start(*this, umpire::getNetUmpireMotion(kNET_UP), false);
            action = kSIGNALLING;
        }
    }
    if (signalHold != 0 && --signalHold == 0) {
        start(*this, umpire::getNetUmpireMotion(kNET_DOWN), false);
        call = 0;
        // Waiting here lets execPersonal return to the ready loop once the lowering motion ends.
        action = kGET_READY_WAIT;
    }
}

void netUmpire::execPersonal() {
    // Taken over even while a signal counts.
    if (nextAction >= 0 && action <= kREADY) {
        // Only the seated and ready states accept a request; during a transition or a signal it
        // stays pending. The switch below starts it in the same call.
        action = nextAction;
        nextAction = -1;
    }
    switch (action) {
        case kGET_READY:
            start(*this, umpire::getNetUmpireMotion(kNET_READY_START), false);
            action = kGET_READY_WAIT;
            break;
        case kSIT_BACK:
            start(*this, umpire::getNetUmpireMotion(kNET_READY_END), false);
            action = kSIT_BACK_WAIT;
            break;
        case kGET_READY_WAIT:
            if (!ended(*this)) break;
            start(*this, umpire::getNetUmpireMotion(kNET_READY_LOOP), true);
            // Drops a repeated request that arrived during the transition, which would otherwise
            // play it again.
            if (nextAction == kGET_READY) nextAction = -1;
            action = kREADY;
            break;
        case kSIT_BACK_WAIT:
            if (!ended(*this)) break;
            start(*this, kSEATED_LOOP, true);
            if (nextAction == kSIT_BACK) nextAction = -1;
            action = kSEATED;
            break;
        default: break;
    }
}
