/*
 * Runs the seated official's announcements as a small action machine. Each placement picks a
 * starting action from the status, and the end of a point queues a microphone call in nextAction.
 * The per-frame step starts a motion once, then waits in a follow-up action until it has ended and
 * returns to the seated state.
 */
#include "game/court/ChairUmpire.h"

#include "game/court/CourtOfficialManager.h"
#include "game/court/OfficialActs.h"
#include "game/match/Match.h"

using _sSerial::_sVector3d;
using namespace officialact;

namespace {

// Before the first point of a game early in the set (fewer games played
// than players on court), unless it is a second serve.
bool announcesThePoint() {
    const match* m = theMatch();
    if (m == nullptr) return false;
    const bool firstPoint = m->getPoints(0) + m->getPoints(1) == 0;
    // With two players, totals of 0 and 1 games pass; with four, 0 to 3.
    const bool earlyGame = m->getGames_now(0) + m->getGames_now(1) < playersOnCourt();
    return firstPoint && earlyGame && !m->isFault();
}

}  // namespace

void chairUmpire::setPosition() {
    initIKPerPoint();
    const long s = status();
    const bool ending = s == courtOfficialManager::kSTATUS_ENDING;
    const _sVector3d pos = getDefaultPosition(false, ending);
    const float heading = getDefaultRotation(false, ending);
    action = kSEATED;
    // Drops any call still queued from the point before.
    nextAction = -1;
    switch (s) {
        case courtOfficialManager::kSTATUS_POINT:
            headMode = 1;
            if (announcesThePoint()) action = kMIC;
            break;
        case courtOfficialManager::kSTATUS_ANNOUNCE:
        case courtOfficialManager::kSTATUS_WINLOSE:
        case courtOfficialManager::kSTATUS_CHANGEEND:
        case courtOfficialManager::kSTATUS_CHANGEEND_REST:
        case courtOfficialManager::kSTATUS_CHANGEEND_NO_REST:
        case courtOfficialManager::kSTATUS_GAMESETMATCH: action = kSCORE; break;
        default: break;
    }
    place(*this, movedOutward(pos), heading);
    startByRecord(*this, kSEATED_LOOP);
}

// Only queues the call; execPersonal starts it once the official is free.
void chairUmpire::setStatusPoint() { nextAction = kMIC; }

void chairUmpire::execPersonal() {
    // A queued action waits until the current one is over. The test also admits -1, the value
    // initPerPoint leaves in action.
    if (nextAction >= 0 && action <= kSEATED) {
        action = nextAction;
        nextAction = -1;
    }
    switch (action) {
        case kSEAT_BACK:
            // Here the motion being waited for is the microphone's end, started by kMIC_WAIT.
            if (!ended(*this)) break;
            start(*this, kSEATED_LOOP, true);
            action = kSEATED;
            break;
        case kSCORE:
            start(*this, kSCORE_CALL, false);
            action = kSCORE_WAIT;
            break;
        case kSCORE_WAIT:
            // The seated loop comes back with the next placement.
            if (ended(*this)) action = kSEATED;
            break;
        case kMIC:
            start(*this, kMIC_START, false);
            action = kMIC_WAIT;
            break;
        case kMIC_WAIT:
            if (!ended(*this)) break;
            start(*this, kMIC_END, false);
            action = kSEAT_BACK;
            break;
        default: break;
    }
}
