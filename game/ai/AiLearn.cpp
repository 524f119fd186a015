// The learners: the court cells they describe places with, the snipe and
// move grids and the serve ring, and the hooks the players' swing and serve
// code call.
#include "game/ai/AiLearn.h"

#include <cmath>
#include <cstring>

#include "game/ai/AiCourt.h"
#include "game/ball/Ball.h"
#include "game/core/Tennis.h"
#include "game/match/Match.h"
#include "game/match/MatchPeers.h"
#include "game/player/Player.h"

using _sSerial::_sVector3d;
using namespace aicourt;

namespace {

// Fractions of the singles half-width and of the half-length.
constexpr float kCOLUMN_EDGE = 28.805f;   // 0.7 of the half-width
constexpr float kROW_EDGE = 106.965f;     // 0.9 of the half-length
constexpr float kSIDE_CENTRE = 12.345f;   // 0.3 of the half-width
constexpr float kSIDE_WIDE = 26.7475f;    // 0.65 of the half-width
constexpr float kSIDE_CELL = 13.716667f;  // a third of the half-width
constexpr long kNX = 6;
constexpr long kNZ = 4;
// 6 columns by 4 rows make 24 cells. With 15 shot classes and three places per entry, a grid index
// runs below 15 * 24 * 24 * 24 = 207360.
constexpr long kBLOCK = kNX * kNZ;

// A whole part of a non-negative quotient, held inside 0..limit; what is not
// a number counts 0.
long cellOf(float q, long limit) {
    // Written as a negated comparison so that NaN fails it too. The limit is tested before the
    // cast because converting an oversized float to long is undefined.
    if (!(q >= 0.0f)) return 0;
    if (q >= static_cast<float>(limit)) return limit;
    return static_cast<long>(q);
}

bool finite(const _sVector3d& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

player* opponentOf(long side) { return matchPeers::playerAt((side + 1) & 1); }

// The bounce point of the ball's shot (t 1.0) or its serve's impact point (t 0).
_sVector3d flightPoint(float t) { return matchPeers::ball0().getLocusPosBoundPer(t)->pos; }

// Parity of the points played in the game; without a match it counts as even.
bool evenCourt() {
    const match* m = g_pTennis != nullptr ? g_pTennis->pMatch_ : nullptr;
    if (m == nullptr) return true;
    return ((m->getPoints(0) + m->getPoints(1)) & 1) == 0;
}

}  // namespace

// ---- court cells ----

long ai_learn::getIndexPos(const _sVector3d& v, long nx, long nz, float sx, float sz) {
    if (nx < 2 || nz < 2 || !finite(v)) return 0;
    float x = v.x, z = v.z;
    if (z < 0.0f) {
        x = -x;
        z = -z;
    }
    const long half = nx / 2;
    const float w = kCOLUMN_EDGE / static_cast<float>(half > 1 ? half - 1 : 1) * sx;
    const long k = cellOf(std::fabs(x) / w, nx);
    long column = x * z < 0.0f ? half - 1 - k : half + k;
    // The clamp makes the outermost columns open-ended: everything wider than the column edge
    // falls into them.
    if (column < 0) column = 0;
    if (column >= nx) column = nx - 1;
    const float h = kROW_EDGE / static_cast<float>(nz - 1) * sz;
    const long row = cellOf(std::fabs(z) / h, nz - 1);
    return row * nx + column;
}

// Gives the centre of a cell, turned back to the half named by side. Index 7 with side -1 returns
// about (21.6, -53.5), close to the (20, -50) that getIndexPos put there. The scales must equal
// those used for indexing.
void ai_learn::setIndexPos(long index, _sVector3d& out, long nx, long nz, float side, float sx, float sz) {
    if (nx < 2 || nz < 2 || index < 0) index = 0;
    const long half = nx / 2;
    const float w = kCOLUMN_EDGE / static_cast<float>(half > 1 ? half - 1 : 1) * sx;
    const float h = kROW_EDGE / static_cast<float>(nz > 1 ? nz - 1 : 1) * sz;
    const long column = nx > 0 ? index % nx : 0;
    // The remainder drops the higher digits, so a full grid index works as well as one inside a
    // block, because blocks start at multiples of nx * nz.
    const long row = nx > 0 && nz > 0 ? (index / nx) % nz : 0;
    long d = column - half;
    // Leaves out 0, so the columns beside the centre line become -1 and 1 and their centres lie
    // half a width to either side.
    if (d >= 0) d += 1;
    const float df = static_cast<float>(d);
    const float x = df * w - signOf(df) * w / 2.0f;
    out = {x * side, 0.1f, (static_cast<float>(row) * h + h / 2.0f) * side};
}

// ---- the grids ----

ai_learn_grid::ai_learn_grid(long side) : pucCount(new uint8_t[kCELLS]), ulCountSize(kCELLS), slSide_(side & 1) {
    pPlayer = matchPeers::playerAt(slSide_);
    clearData();
    clearRegist();
}

ai_learn_grid::~ai_learn_grid() {
    delete[] pucCount;
    pucCount = nullptr;
    ulCountSize = 0;
}

void ai_learn_grid::clearData() {
    if (pucCount != nullptr) std::memset(pucCount, 0, ulCountSize);
}

void ai_learn_grid::clearRegist() { std::memset(static_cast<void*>(&work), 0, sizeof work); }

// A positive depth miss weighs 10 extra: 3 in x and 2 in z give 15.
float ai_learn_grid::missOf(const tnsSwingSearch& s) {
    float m = s.fMissX;
    if (s.fMissZ > 0.0f) m += s.fMissZ + 10.0f;
    return m;
}

// Three power bands times five miss bands, 0 to 14. Power 0.6 with miss 12 is 5 * 1 + 2 = 7; a
// miss of 20 or more, or NaN, goes to band 4, and a negative one to band 0.
long ai_learn_grid::shotClass(float power, float miss) {
    const long pc = power < 0.5f ? 0 : (power < 0.8f ? 1 : 2);
    long mc = 0;
    if (miss != 0.0f) mc = miss > 0.0f ? cellOf(miss / 5.0f, 4) : (std::isnan(miss) ? 4 : 0);
    return 5 * pc + mc;
}

// Packs shot class, ball cell and stand cell like digits in base 24 and returns the first of the
// 24 result cells. Class 7, ball 7 and stand 10 give ((7 * 24 + 7) * 24 + 10) * 24 = 101040.
// Recording and searching both go through here, so they agree on the block.
uint32_t ai_learn_grid::blockOf(const aiLearnRegistData& d) const {
    const long c = shotClass(d.fPower, d.fMiss);
    const long b = ai_learn::getIndexPos(d.vBall, kNX, kNZ, 1.0f, 1.0f);
    const long s = ai_learn::getIndexPos(d.vStand, kNX, kNZ, fStandScale_, 1.0f);
    return static_cast<uint32_t>(((c * kBLOCK + b) * kBLOCK + s) * kBLOCK);
}

uint32_t ai_learn_grid::getIndex() const {
    return blockOf(work) + static_cast<uint32_t>(ai_learn::getIndexPos(work.vResult, kNX, kNZ, fStandScale_, 1.0f));
}

void ai_learn_grid::regist() {
    const uint32_t i = getIndex();
    if (pucCount == nullptr || i >= ulCountSize) return;
    // Counters stop at kSATURATE instead of wrapping, which also keeps the weights in the searches
    // at 1 or below.
    if (pucCount[i] < kSATURATE) ++pucCount[i];
}

// ---- snipe: where the watched player's shots bounce ----

ai_learn_snipe::ai_learn_snipe(long side) : ai_learn_grid(side) {}

// Stores the situation at the start of the swing; registPerShot later adds the outcome and counts
// it. A second swing start before the shot overwrites the first.
void ai_learn_snipe::registPerStartSwing() {
    pPlayer = matchPeers::playerAt(slSide_);
    const tnsSwingSearch& s = pPlayer->swingSearch;
    work.fPower = s.fPower;
    work.fMiss = missOf(s);
    work.vBall = s.vBall;
    work.vStand = opponentOf(slSide_)->vPos;
}

void ai_learn_snipe::registPerShot() {
    // Reads the flight ball 0 holds at this moment, so it has to be that of the shot just played.
    work.vResult = flightPoint(1.0f);
    regist();
    clearRegist();
}

long ai_learn_snipe::search(_sVector3d* out, float* weight, long max) {
    if (out == nullptr || weight == nullptr || pucCount == nullptr) return 0;
    pPlayer = matchPeers::playerAt(slSide_);
    const tnsSwingSearch& s = pPlayer->swingSearch;
    // These fields must be filled the same way as in registPerStartSwing, or the search looks in
    // the wrong block.
    RegistData d{};
    d.fPower = s.fPower;
    d.fMiss = missOf(s);
    d.vBall = s.vBall;
    d.vStand = opponentOf(slSide_)->vPos;
    const uint32_t first = blockOf(d);
    // The bounces lie on the opponent's half.
    const float side = pPlayer->vPos.z > 0.0f ? -1.0f : 1.0f;
    long n = 0;
    for (long i = 0; i < kRESULTS && n < max; ++i) {
        const uint8_t c = pucCount[first + i];
        if (c == 0) continue;
        // Each weight stands alone here, unlike the running sums of ai_learn_move::search.
        weight[n] = static_cast<float>(c) / static_cast<float>(kSATURATE);
        ai_learn::setIndexPos(static_cast<long>(first + i), out[n], kNX, kNZ, side, 1.0f, 1.0f);
        ++n;
    }
    return n;
}

// ---- move: where the watched player runs while the adversary swings ----

ai_learn_move::ai_learn_move(long side) : ai_learn_grid(side) {
    // Columns are 1.2 times as wide for places where players stand. The search below passes the
    // same 1.2 to setIndexPos, so change both together.
    fStandScale_ = 1.2f;
    pAdversary = opponentOf(slSide_);
}

void ai_learn_move::registPerStartSwing() {
    pPlayer = matchPeers::playerAt(slSide_);
    pAdversary = opponentOf(slSide_);
    // The shot comes from the adversary's swing, the standing place from the watched player.
    const tnsSwingSearch& s = pAdversary->swingSearch;
    work.fPower = s.fPower;
    work.fMiss = missOf(s);
    work.vBall = s.vBall;
    work.vStand = pPlayer->vPos;
}

void ai_learn_move::registPerShot() {
    pPlayer = matchPeers::playerAt(slSide_);
    // The result is where the watched player has got to when the adversary hits.
    work.vResult = pPlayer->vPos;
    regist();
    clearRegist();
}

long ai_learn_move::search(const tnsSwingSearch* sw, _sVector3d* out, float* weight, float& total, long max) {
    total = 0.0f;
    if (sw == nullptr || out == nullptr || weight == nullptr || pucCount == nullptr) return 0;
    pPlayer = matchPeers::playerAt(slSide_);
    player& P = *pPlayer;
    RegistData d{};
    d.fPower = sw->fPower;
    d.fMiss = missOf(*sw);
    d.vBall = sw->vBall;
    d.vStand = P.vPos;
    // In its own swing the player stands where its racket meets the ball.
    if ((P.ulFlag & 0x8u) != 0) {
        const player::tnsAnimBuffer* a = P.getSwingAnim();
        if (a != nullptr && a->pSwingData != nullptr && a->fFrame < static_cast<float>(a->pSwingData->slEndFrame))
            d.vStand = P.swingSearch.vRacketPos;
    }
    const uint32_t first = blockOf(d);
    const float side = P.vPos.z < 0.0f ? -1.0f : 1.0f;
    long n = 0;
    for (long i = 0; i < kRESULTS && n < max; ++i) {
        const uint8_t c = pucCount[first + i];
        if (c == 0) continue;
        total += static_cast<float>(c) / static_cast<float>(kSATURATE);
        // Weights are running sums: counts 2 and 5 give 2 and 7 over kSATURATE, with total equal
        // to the last. A draw between 0 and total can thus pick the first entry that reaches it.
        weight[n] = total;
        ai_learn::setIndexPos(static_cast<long>(first + i), out[n], kNX, kNZ, side, 1.2f, 1.0f);
        ++n;
    }
    return n;
}

// ---- serve: where a server stands when its serve is returned ----

ai_learn_serve::ai_learn_serve(long side) : pRegist(new RegistData[kREGIST_MAX]), slSide_(side & 1) {
    refresh();
    clearData();
}

// The players may be created after the learners: looked up at each use.
void ai_learn_serve::refresh() {
    pPlayer = matchPeers::playerAt(slSide_);
    pAdversary = opponentOf(slSide_);
}

ai_learn_serve::~ai_learn_serve() {
    delete[] pRegist;
    pRegist = nullptr;
}

void ai_learn_serve::clearData() {
    for (long i = 0; i < kREGIST_MAX; ++i) pRegist[i] = RegistData{};
    clearRegistData();
    slRegistPos = 0;
}

// Fills the keys that search compares, for recording and for looking up alike. An impact 20 from
// the centre gives cell 1 (20 / 13.72) and class 1, between 12.345 and 26.7475.
void ai_learn_serve::serveFields(RegistData& d) {
    const float x = std::fabs(flightPoint(0.0f).x);
    d.slSideCell = static_cast<int32_t>(cellOf(x / kSIDE_CELL, 1000));
    d.slSideClass = x <= kSIDE_CENTRE ? 0 : (x <= kSIDE_WIDE ? 1 : 2);
    d.bEvenCourt = evenCourt() ? 1 : 0;
}

void ai_learn_serve::registPerServe() {
    refresh();
    work.fPower = pPlayer->fServe_power;
    serveFields(work);
}

void ai_learn_serve::registPerShot() {
    // Later shots of the rally are ignored, so they add no entries to the ring.
    if (matchPeers::ball0().slShot_num_ > 2) return;
    refresh();
    const player& P = *pPlayer;
    // Scaling by the facing brings both ends into one frame: a player at z = -100 facing +z is
    // stored at z = 100. calcPosition undoes this with the facing at that time.
    work.vPos = P.vPos * -P.vDir.z;
    const tnsRunData* run = currentRun(P);
    work.slRunDir = run != nullptr ? run->scDir : -1;
    work.bEvenCourt = evenCourt() ? 1 : 0;
    regist();
}

void ai_learn_serve::regist() {
    if (slRegistPos < 0 || slRegistPos >= kREGIST_MAX) slRegistPos = 0;
    pRegist[slRegistPos] = work;
    // slRegistPos is the next slot to write; once the ring is full the oldest entry is lost.
    slRegistPos = (slRegistPos + 1) % kREGIST_MAX;
}

long ai_learn_serve::search(_sVector3d* out, long max) {
    if (out == nullptr) return 0;
    refresh();
    RegistData now{};
    serveFields(now);
    long n = 0;
    for (long k = 1; k <= kREGIST_MAX && n < max; ++k) {
        // Walks from the newest entry back, so a small max keeps the latest ones. Adding twice the
        // ring size keeps the left side of the remainder from going negative.
        const RegistData& r = pRegist[(slRegistPos - k + 2 * kREGIST_MAX) % kREGIST_MAX];
        // A depth of exactly 0 marks a slot not yet filled.
        if (r.vPos.z == 0.0f) continue;
        if (r.bEvenCourt != now.bEvenCourt || r.slSideCell != now.slSideCell || r.slSideClass != now.slSideClass)
            continue;
        calcPosition(out[n++], &r);
    }
    return n;
}

void ai_learn_serve::calcPosition(_sVector3d& out, const RegistData* r) const {
    if (r == nullptr) return;
    _sVector3d p = r->vPos;
    if (r->slRunDir != -1) {
        const float a = static_cast<float>(r->slRunDir) * _sMath::PI / 4.0f;
        // Moves the stored place 50 along the run, in steps of 45 degrees. Direction 0 lowers z:
        // from 118 to 68, and from 70 to 20, which is then raised to 30 to stay off the net. A
        // player who was not running (-1) keeps the stored place unclamped.
        p = p + _sVector3d{-std::sin(a), 0.0f, -std::cos(a)} * 50.0f;
        if (p.z < 30.0f) p.z = 30.0f;
        if (std::fabs(p.x) > kHALF_WIDTH) p.x = signOf(p.x) * kHALF_WIDTH;
    }
    out = p * -pPlayer->vDir.z;
}

// ---- the owner and its hooks ----

ai_learn::ai_learn() {
    for (long s = 0; s < 2; ++s) {
        apSnipe[s] = new ai_learn_snipe(s);
        apMove[s] = new ai_learn_move(s);
        apServe[s] = new ai_learn_serve(s);
    }
}

ai_learn::~ai_learn() {
    for (long s = 0; s < 2; ++s) {
        delete apServe[s];
        apServe[s] = nullptr;
        delete apMove[s];
        apMove[s] = nullptr;
        delete apSnipe[s];
        apSnipe[s] = nullptr;
    }
}

void ai_learn::initPerCredit(long side) {
    if (side < 0 || side > 1) return;
    const long type = matchPeers::gameType();
    // One switch for both sides, set again at each call: learning runs only for game types 0 and
    // 1. When it is off the grids keep their counts, and the serve ring is not reset here in
    // either case.
    bLearnOff = !(type == 0 || type == 1);
    if (bLearnOff) return;
    apSnipe[side]->initPerCredit();
    apMove[side]->initPerCredit();
}

// Each hook asks this before indexing the learner arrays, so a side outside 0..1 never reaches
// them. Attract play is not learnt from.
bool ai_learn::hookOpen(long side) const {
    if (matchPeers::isAttractPlay()) return false;
    return !bLearnOff && side >= 0 && side <= 1;
}

void ai_learn::execPerServe(long side) {
    if (!hookOpen(side)) return;
    apServe[side]->registPerServe();
}

void ai_learn::execPerStartSwing(long side) {
    if (!hookOpen(side)) return;
    apSnipe[side]->registPerStartSwing();
    // The snipe learner watches the side that swings, the move learner the side that waits for the
    // shot.
    apMove[1 - side]->registPerStartSwing();
}

// Completes what execPerStartSwing began, with the same pairing of sides. The serve learner
// belongs to the other side because a return is hit by the server's opponent.
void ai_learn::execPerShot(long side, float) {
    if (!hookOpen(side)) return;
    apSnipe[side]->registPerShot();
    apMove[1 - side]->registPerShot();
    apServe[1 - side]->registPerShot();
}

// Outs and unreturned balls teach nothing.
void ai_learn::execPerOut(long) {}

void ai_learn::execPerNotUp(long) {}

ai_learn_snipe* ai_learn::getSnipe(const player* p) const { return p != nullptr ? apSnipe[p->slPlno & 1] : nullptr; }
ai_learn_move* ai_learn::getMove(const player* p) const { return p != nullptr ? apMove[p->slPlno & 1] : nullptr; }
ai_learn_serve* ai_learn::getServe(const player* p) const { return p != nullptr ? apServe[p->slPlno & 1] : nullptr; }
