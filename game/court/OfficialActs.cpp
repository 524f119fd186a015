/*
 * Gives the concrete officials null-tolerant access to the game's objects and one way to start,
 * time and place their motions. The flight queries work on the ball's precomputed table:
 * flightFrame turns the cursor into an index, and atFirstBounce compares it with the stored bounce
 * frame before firstBounce reads the positions.
 */
#include "game/court/OfficialActs.h"

#include <algorithm>

#include "game/ball/Ball.h"
#include "game/core/Tennis.h"
#include "game/court/Camera.h"
#include "game/court/CourtOfficial.h"
#include "game/court/CourtOfficialManager.h"
#include "game/court/MotionPlayer.h"
#include "game/match/Match.h"

using _sSerial::_sVector3d;

namespace officialact {

namespace {
constexpr float kSINGLES_HALF_WIDTH = 41.15f;

const OfficialMotData* record(const courtOfficial& o, long entry) {
    // Relies on the order of the kinds: those up to kLINE_SIDE use the umpires' set, later ones
    // the ball persons'.
    const bool umpires = o.kind <= courtOfficial::kLINE_SIDE;
    const long count = umpires ? umpire::kCOUNT : ballperson::kCOUNT;
    // The tables hold one extra end row at index count, which this bound keeps out.
    if (entry < 0 || entry >= count) return nullptr;
    return umpires ? umpire::getMotData(entry) : ballperson::getMotData(entry);
}
}  // namespace

ball* ballInPlay() { return g_pTennis != nullptr ? g_pTennis->pFirstBall_ : nullptr; }
const match* theMatch() { return g_pTennis != nullptr ? g_pTennis->pMatch_ : nullptr; }
courtOfficialManager* manager() { return g_pTennis != nullptr ? g_pTennis->pOfficialManager_ : nullptr; }

long status() {
    const courtOfficialManager* m = manager();
    return m != nullptr ? m->getStatus() : -1;
}

float courtHalfWidth() {
    const match* m = theMatch();
    return m != nullptr ? m->getCourtWidth() : kSINGLES_HALF_WIDTH;
}

long playersOnCourt() { return g_pTennis != nullptr ? g_pTennis->slPlayerNum_ : 0; }

long cameraMode() { return g_pTennis != nullptr && g_pTennis->pCamera_ != nullptr ? g_pTennis->pCamera_->slMode : -1; }

long flightFrame(const ball& b) {
    const long n = std::min<long>(b.slLocus_num_, ball::kLOCUS_MAX);
    if ((b.ulState_ & ball::kST_LOCUS) == 0 || n <= 0) return -1;
    // Written as a negated test so that a NaN cursor gives 0 as well as a negative one.
    if (!(b.fCursor_ >= 0.0f)) return 0;
    // Limits before converting: with 100 entries a cursor of 42.7 gives 42, and 99.4 or 250 gives
    // 99.
    return b.fCursor_ >= static_cast<float>(n - 1) ? n - 1 : static_cast<long>(b.fCursor_);
}

bool firstBounce(const ball& b, _sVector3d& bounce, _sVector3d& struck) {
    const long n = std::min<long>(b.slLocus_num_, ball::kLOCUS_MAX);
    const long first = b.slBound_frame_[0];
    // On false both outputs keep the caller's values.
    if (first < 0 || first >= n) return false;
    bounce = b.getLocusPosBoundPer(1.0f)->pos;
    struck = b.locus_[0].pos;
    return true;
}

bool atFirstBounce(_sVector3d& bounce, _sVector3d& struck) {
    const ball* b = ballInPlay();
    if (b == nullptr) return false;
    const long f = flightFrame(*b);
    // f must be tested first, or -1 for no flight could match a bounce frame of -1.
    return f >= 0 && f == b->slBound_frame_[0] && firstBounce(*b, bounce, struck);
}

void start(courtOfficial& o, long entry, bool loop, float blend, float rotation) {
    if (o.motion != nullptr) o.motion->set(entry, 0.0f, 1.0f, loop, blend, rotation);
}

void startByRecord(courtOfficial& o, long entry, float blend) {
    const OfficialMotData* r = record(o, entry);
    // The record's startRotation reaches ma_motion::set as its end rotation.
    if (r != nullptr) start(o, entry, r->loop, blend, r->startRotation);
}

bool ended(const courtOfficial& o) { return o.motion != nullptr && o.motion->isLooped(); }

void place(courtOfficial& o, const _sVector3d& pos, float heading) {
    // Without a body only the target is kept and the heading is dropped.
    if (o.motion == nullptr) {
        o.targetPos = pos;
        return;
    }
    o.motion->vPos = pos;
    o.motion->fRotation = heading;
    o.targetPos = o.motion->vPos;
}

}  // namespace officialact
