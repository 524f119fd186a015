/*
 * Runs the people around the court through a stage, its points and its frames. initPerStage
 * creates them from a table row, initPerPoint clears and deals out their duties from the server's
 * position, and exec gathers ball events, decides the ball persons' duties and then runs everyone.
 * Duties are numbers added to each official's parts, so code that replaces a duty first sets parts
 * to 0. The idle flag tells whether officials are attached, while active only gates the work on
 * them, and scripted scenes can flip it.
 */
#include "game/court/CourtOfficialManager.h"

#include <algorithm>

#include "game/ball/Ball.h"
#include "game/core/MtrLoop.h"
#include "game/core/Tennis.h"
#include "game/court/CourtOfficial.h"
#include "game/court/CourtPress.h"
#include "game/court/Field.h"
#include "game/match/Match.h"
#include "game/player/MotScript.h"
#include "game/player/Player.h"
#include "game/screen/attract/AdvLoop.h"

using _sSerial::_sVector3d;

// Chair, net, back line umpires, side line umpires, back ball persons, side
// ball persons; stage 5 in wide screen has no back ball persons, row 8 is
// empty.
const int32_t courtOfficialManager::l_aStagePerson[kSTAGES][2][kCOUNTS] = {
    {{1, 1, 4, 3, 4, 2}, {1, 1, 4, 3, 4, 2}},
    {{1, 1, 4, 3, 4, 2}, {1, 1, 4, 3, 4, 2}},
    {{1, 1, 4, 3, 4, 2}, {1, 1, 4, 3, 4, 2}},
    {{1, 0, 6, 3, 4, 2}, {1, 0, 6, 3, 4, 2}},
    {{1, 1, 6, 3, 4, 2}, {1, 1, 6, 3, 4, 2}},
    {{1, 0, 6, 3, 4, 2}, {1, 0, 6, 3, 0, 2}},
    {{1, 0, 6, 3, 4, 2}, {1, 0, 6, 3, 4, 2}},
    {{1, 0, 6, 3, 4, 2}, {1, 0, 6, 3, 4, 2}},
    {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
};

namespace {

// Used for a missing stage or one past 7, so the row lookup stays inside the table and no official
// is attached.
constexpr long kEMPTY_ROW = 8;
// The top manager's attract cycle and the attract manager's
// player-introduction screens (its loading and the introduction itself).
constexpr long kTOP_ATTRACT = 1;
constexpr long kATTRACT_INTRO_LOAD = 10;
constexpr long kATTRACT_INTRO = 11;

long currentStage() {
    const tennis* t = g_pTennis;
    return t != nullptr && t->pField_ != nullptr ? t->pField_->stage : -1;
}

bool inAttractIntroduction() {
    const tennis* t = g_pTennis;
    if (t == nullptr || t->pLoopManager_ == nullptr || !t->pLoopManager_->checkMode(kTOP_ATTRACT)) return false;
    const auto* adv = dynamic_cast<const usrAdvLoop*>(t->pLoop_[kTOP_ATTRACT]);
    return adv != nullptr && (adv->checkMode(kATTRACT_INTRO_LOAD) || adv->checkMode(kATTRACT_INTRO));
}

const match* theMatch() { return g_pTennis != nullptr ? g_pTennis->pMatch_ : nullptr; }

// The server's position, the origin without a match or players.
_sVector3d serverPosition() {
    const tennis* t = g_pTennis;
    const match* m = theMatch();
    if (m == nullptr || t->pPlayer_ == nullptr) return {};
    const player* p = t->pPlayer_[m->getServer()];
    return p != nullptr ? p->vPos : _sVector3d{};
}

long gamesInSet(const match& m) { return m.getGames_now(0) + m.getGames_now(1); }

}  // namespace

courtOfficialManager::~courtOfficialManager() {
    // Only the root's manager owns its officials; the replay's copies share.
    if (g_pTennis != nullptr && g_pTennis->pOfficialManager_ == this) finish();
}

// Out-of-range indexes are clamped: a negative one gives the chair umpire, one above 16 the last
// side ball person. The reference lets attach and detach work on the member itself.
courtOfficial*& courtOfficialManager::slot(long i) {
    if (i <= 0) return umpireChair;
    if (i == 1) return umpireNet;
    if (i < 8) return umpiresLineBack[i - 2];
    if (i < 11) return umpiresLineSide[i - 8];
    if (i < 15) return ballPersonsBack[i - 11];
    return ballPersonsSide[std::min<long>(i, 16) - 15];
}

long courtOfficialManager::count(long column) const {
    return stagePerson != nullptr && column >= 0 && column < kCOUNTS ? stagePerson[column] : 0;
}

// officialCount numbers the officials in the order they are attached, apart from their id: on a
// row without a net umpire the first back line umpire has id 2 but number 1.
void courtOfficialManager::attachOne(courtOfficial*& s, long kind, long id) {
    courtOfficial::attach(s, kind, id, officialCount++);
}

// Does nothing until finish has run since the last set-up, which keeps officials from being
// attached twice. During the attract introduction idle stays true, so a later call can still do
// the set-up.
void courtOfficialManager::initPerStage() {
    if (!idle) return;
    if (inAttractIntroduction()) {
        active = false;
        return;
    }
    active = true;
    officialCount = 0;
    long stage = currentStage();
    if (stage < 0 || stage >= kEMPTY_ROW) stage = kEMPTY_ROW;
    stagePerson = l_aStagePerson[stage][tennis::bWide_ ? 1 : 0];

    if (count(kCHAIR) != 0) {
        attachOne(umpireChair, courtOfficial::kCHAIR, 0);
        umpireChair->initMotion();
    }
    if (count(kNET) != 0) {
        attachOne(umpireNet, courtOfficial::kNET, 1);
        umpireNet->initMotion();
    }
    backLineCount[0] = backLineCount[1] = 0;
    for (long i = 0; i < std::min<long>(count(kLINE_BACK), 6); ++i) {
        attachOne(umpiresLineBack[i], courtOfficial::kLINE_BACK, 2 + i);
        // Even indexes stand at end -1 and odd ones at +1, so a row of 6 puts three umpires at
        // each end, counted in backLineCount for the duties of each point.
        umpiresLineBack[i]->endSide = static_cast<int32_t>(2 * (i % 2) - 1);
        umpiresLineBack[i]->initMotion();
        ++backLineCount[i % 2];
    }
    sideLineCount = 0;
    for (long i = 0; i < std::min<long>(count(kLINE_SIDE), 3); ++i) {
        attachOne(umpiresLineSide[i], courtOfficial::kLINE_SIDE, 7 + i);
        umpiresLineSide[i]->endSide = static_cast<int32_t>(2 * (i % 2) - 1);
        umpiresLineSide[i]->lateralSide = 1;
        umpiresLineSide[i]->initMotion();
        ++sideLineCount;
    }
    for (long i = 0; i < std::min<long>(count(kBALL_BACK), 4); ++i) {
        attachOne(ballPersonsBack[i], courtOfficial::kBALL_BACK, 10 + i);
        ballPersonsBack[i]->endSide = static_cast<int32_t>(2 * (i % 2) - 1);
        // Indexes 0 to 3 give sides -1, 1, 1, -1; with the alternating ends, each end gets one
        // person on either side.
        ballPersonsBack[i]->lateralSide = i == 1 || i == 2 ? 1 : -1;
        ballPersonsBack[i]->initMotion();
    }
    for (long i = 0; i < std::min<long>(count(kBALL_SIDE), 2); ++i) {
        attachOne(ballPersonsSide[i], courtOfficial::kBALL_SIDE, 14 + i);
        ballPersonsSide[i]->endSide = static_cast<int32_t>(2 * (i % 2) - 1);
        ballPersonsSide[i]->lateralSide = -1;
        ballPersonsSide[i]->initMotion();
    }
    // Owned by this manager and deleted in finish; the idle test above keeps an earlier press from
    // being overwritten.
    press = new courtPress();
    press->initPerMatch();
    idle = false;
}

void courtOfficialManager::initPerPoint() {
    if (!active) return;
    pointEvents = 0;
    noPointEvent = true;
    const _sVector3d server = serverPosition();
    // E and S are the signs of the server's end and side; a coordinate of exactly 0 counts as +1.
    const int32_t E = server.z < 0.0f ? -1 : 1;
    const int32_t S = server.x < 0.0f ? -1 : 1;

    for (courtOfficial* o : {umpireChair, umpireNet})
        if (o != nullptr) o->initPerPoint();

    for (long i = 0; i < 6; ++i) {
        courtOfficial* o = umpiresLineBack[i];
        if (o == nullptr) continue;
        o->parts = 0;
        const long c = backLineCount[i % 2];
        if (c == 2) {
            // Indexes 0 and 1 take side -1, 2 and 3 side +1. With the server at E = 1 and S = 1,
            // index 0 gets duties 0 and 4, index 2 gets 0, 4 and 1, and indexes 1 and 3 at the
            // server's end get only 0.
            o->lateralSide = static_cast<int32_t>(2 * (i / 2) - 1);
            o->addPart(0);
            if (o->endSide != E) {
                o->addPart(4);
                if (o->lateralSide == S) o->addPart(1);
            }
        } else if (c == 3) {
            // Three at an end take sides -1, 0 and 1, the middle one with duty 1 instead of 0.
            // With E = 1 and S = 1, indexes 0 and 2 also get duty 4, while index 4, on the
            // server's side, does not.
            o->lateralSide = static_cast<int32_t>(i / 2 - 1);
            o->addPart(o->lateralSide == 0 ? 1 : 0);
            if (o->endSide == -E && o->lateralSide != S) o->addPart(4);
        }
        o->initPerPoint();
    }

    for (long j = 0; j < 3; ++j) {
        courtOfficial* o = umpiresLineSide[j];
        if (o == nullptr) continue;
        o->parts = 0;
        if (sideLineCount == 3) {
            if (j < 2) {
                o->addPart(2);
            } else {
                // The third side umpire has no fixed end: it is placed opposite the server again
                // for each point.
                o->endSide = -E;
                o->addPart(3);
                o->addPart(4);
            }
        }
        o->initPerPoint();
    }

    for (long i = 11; i < kOFFICIALS; ++i) {
        courtOfficial* o = slot(i);
        if (o == nullptr) continue;
        o->parts = 0;
        o->initPerPoint();
    }
    // Reopens the ball persons' decision, which is made at most once a point.
    ballPartsDecided = false;
    if (press != nullptr) press->initPerPoint();
}

void courtOfficialManager::exec() {
    uint8_t on = 0;
    // Scripted scenes switch the officials on and off.
    if (g_pTennis != nullptr && g_pTennis->pMotScript_ != nullptr &&
        g_pTennis->pMotScript_->getLastEventValue(tnsScriptData::kOFFICIALS, on))
        active = on != 0;
    if (!active) return;
    // Events come before the duties, and the duties before the officials run, so a point that ends
    // in this frame is acted on in the same frame.
    updateEvent();
    desideBallPersonParts();
    for (long i = 0; i < kOFFICIALS; ++i)
        if (courtOfficial* o = slot(i)) o->exec();
    if (press != nullptr) press->exec();
}

void courtOfficialManager::execMotion() {
    if (!active) return;
    for (long i = 0; i < kOFFICIALS; ++i)
        if (courtOfficial* o = slot(i)) o->execMotion();
}

void courtOfficialManager::draw() {
    if (!active) return;
    for (long i = 0; i < kOFFICIALS; ++i)
        if (courtOfficial* o = slot(i)) o->draw();
    if (press != nullptr) press->draw();
}

void courtOfficialManager::finish() {
    if (idle) return;
    for (long i = 0; i < kOFFICIALS; ++i) courtOfficial::detach(slot(i));
    delete press;
    press = nullptr;
    idle = true;
}

void courtOfficialManager::setStatus(long s) {
    if (!active) return;
    status = static_cast<int32_t>(s);
    if (status == kSTATUS_CHANGECOURT) {
        const match* m = theMatch();
        // The first change of ends in a set, after one game, and changes within a tie-break have
        // no rest. At 1-0 the status becomes kSTATUS_CHANGEEND_NO_REST, at 2-1
        // kSTATUS_CHANGEEND_REST; without a match it is also the rest.
        const bool noRest = m != nullptr && (gamesInSet(*m) == 1 || m->isTiebreak());
        status = noRest ? kSTATUS_CHANGEEND_NO_REST : kSTATUS_CHANGEEND_REST;
    }
    for (long i = 0; i < kOFFICIALS; ++i)
        if (courtOfficial* o = slot(i)) o->setPositions();
}

void courtOfficialManager::updateEvent() {
    const ball* b = g_pTennis != nullptr ? g_pTennis->pFirstBall_ : nullptr;
    if (b == nullptr) return;
    const long n = std::min<long>(b->slLocus_num_, ball::kLOCUS_MAX);
    if (n <= 0) return;
    // The flight frame read inside the table, whatever the cursor says.
    const long f = b->fCursor_ >= 0.0f ? static_cast<long>(std::min<float>(b->fCursor_, float(n - 1))) : 0;
    const uint32_t word = b->locus_[f].flag;
    if ((word & kPOINT_EVENTS) == 0) return;
    // The whole word is kept, not just the masked bits: 0x10 alone is ignored, but 0x12 passes
    // through bit 1 and stores bit 4 with it, where checkEvent can see it.
    pointEvents |= word;
    noPointEvent = false;
}

void courtOfficialManager::desideBallPersonParts() {
    if (!active) return;
    // Phases not listed leave the duties as they are.
    switch (status) {
    case kSTATUS_POINT: desideBallPersonPartsGame(); break;
    case kSTATUS_CHANGEEND:
    case kSTATUS_CHANGEEND_NO_REST: desideBallPersonPartsInterval1st(); break;
    case kSTATUS_CHANGEEND_REST:
    case kSTATUS_STATS:
    case kSTATUS_CONTINUE: desideBallPersonPartsInterval(); break;
    default: break;
    }
}

void courtOfficialManager::addSideBallPart(long n) {
    for (courtOfficial* o : ballPersonsSide)
        if (o != nullptr) o->addPart(n);
}

void courtOfficialManager::desideBallPersonPartsInterval1st() { addSideBallPart(5); }

void courtOfficialManager::desideBallPersonPartsInterval() { addSideBallPart(6); }

void courtOfficialManager::desideBallPersonPartsGame() {
    // Waits for the first point-ending event, then decides once; later frames of the point keep
    // that result.
    if (!active || ballPartsDecided || noPointEvent) return;
    ballPartsDecided = true;
    int32_t E = serverPosition().z >= 0.0f ? 1 : -1;

    bool change = false;
    if (const match* m = theMatch()) {
        if (m->isTiebreak()) {
            const long T = m->getPoints(0) + m->getPoints(1);
            // Serve passes to the other end after an odd number of tie-break points, and ends
            // change after every six: 7 points flip E without a change, 6 points are a change.
            if (T % 2 != 0) E = -E;
            change = T % 6 == 0;
        } else {
            change = gamesInSet(*m) % 2 != 0;
        }
    }
    // Before a change of ends the ball persons at the server's end offer
    // the balls.
    if (!change) {
        for (courtOfficial* o : ballPersonsBack) {
            if (o == nullptr || o->endSide != E) continue;
            o->parts = 0;
            o->addPart(1);
        }
    }

    courtOfficial* best = nullptr;
    int32_t bestFrame = 99999;
    // The side ball person with the lowest chaseFrame gets the ball. Index 1 is tried first and
    // the comparison is strict, so on a tie it keeps the job.
    for (long i = 1; i >= 0; --i) {
        courtOfficial* o = ballPersonsSide[i];
        if (o == nullptr || (o->parts & 1) == 0) continue;
        // Has to run before chaseFrame is compared; a person for whom it returns false is passed
        // over.
        if (!o->desideBallChasePos()) continue;
        if (o->chaseFrame < bestFrame) {
            bestFrame = o->chaseFrame;
            best = o;
        }
    }
    if (best == nullptr) return;
    best->parts = 0;
    best->addPart(2);
}

const OfficialPosData& courtOfficialManager::getPositionData(long index, bool ending) const {
    const tennis* t = g_pTennis;
    long stage = currentStage();
    // Before a stage (or past the match stages) no row is read.
    if (stage > 7) stage = -1;
    // Comes after the stage check, so the ending row is used whatever the stage is.
    if (ending) stage = officialpos::kENDING;
    const long block = t != nullptr && t->slPlayerNum_ == 4 ? 1 : 0;
    return officialpos::record(stage, block, index);
}

// The mask wraps the slot, so 5 reads chair 1. The pointer leads into the position record, and the
// caller must not free it.
const _sSerial::_sVector3d* courtOfficialManager::getPlayerChairPos(long s) const {
    return &getPositionData(officialpos::kCHAIR + (s & 3), false).pos;
}

float courtOfficialManager::getPlayerChairAng(long s) const {
    return getPositionData(officialpos::kCHAIR + (s & 3), false).angle;
}
