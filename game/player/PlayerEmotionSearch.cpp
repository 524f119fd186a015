// The reaction searches: one record of the reaction table per player, by
// situation, level, single or pair, character, surface and (between points)
// where the player stands and how it moves; then a weighted pick in which
// recently played motions and motions already taken by another player of
// the same batch weigh less. The change-of-ends searches also place and
// turn the players for their walk.
#include <cmath>
#include <cstdlib>

#include "game/ball/Ball.h"
#include "game/core/MtrLoop.h"
#include "game/core/Tennis.h"
#include "game/court/Field.h"
#include "game/court/CourtOfficialManager.h"
#include "game/match/Match.h"
#include "game/player/Player.h"
#include "game/player/PlayerManager.h"
#include "game/screen/challenge/ChMatch.h"

using _sSerial::_sVector3d;

namespace {

constexpr long kCHALLENGE = 4;
// Court lengths are in tenths of a metre: 41.15 is half the 8.23 m singles width and 118.85 half
// the 23.77 m court length. They also stand in when there is no match to ask.
constexpr float kSINGLES_X = 41.15f;
constexpr float kBASELINE_Z = 118.85f;
// Bounds the two arrays in searchEmotion. The scan ends once this many rows have qualified.
constexpr long kMAX_CANDIDATES = 256;

// Zero counts as positive, so the result is never 0 and a product with it always lands on one
// side.
float signOf(float v) { return v < 0.0f ? -1.0f : 1.0f; }

const match* theMatch() { return g_pTennis != nullptr ? g_pTennis->pMatch_ : nullptr; }

bool isChallenge() {
    return g_pTennis != nullptr && g_pTennis->pLoopManager_ != nullptr && g_pTennis->pLoopManager_->checkMode(kCHALLENGE);
}

// Outside stages the court counts as the default surface.
int surfaceType() { return g_pTennis != nullptr && g_pTennis->pField_ != nullptr ? g_pTennis->pField_->getSurface_type() : 2; }

_sVector3d chairPos(long slot) {
    // Without officials the chair is at the origin, which signOf then puts on the positive side.
    if (g_pTennis == nullptr || g_pTennis->pOfficialManager_ == nullptr) return {};
    return *g_pTennis->pOfficialManager_->getPlayerChairPos(slot);
}

void stopBallMotion() {
    if (g_pTennis != nullptr && g_pTennis->pFirstBall_ != nullptr) g_pTennis->pFirstBall_->stopMotion();
}

// a + (b - a) x a draw from the player's own source.
float uniform(player& p, float a, float b) { return a + (b - a) * p.random.genrand_f32(); }

// Stands the player l short of a on the line from b, facing a.
void placeToward(player& p, const _sVector3d& a, const _sVector3d& b, float l) {
    // With a at z 100, b at z 0 and l 30, the player stands at z 70 with angle 0, looking toward
    // a. An l longer than the line puts the player beyond b.
    const _sVector3d d = a - b;
    const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // When both points coincide there is no direction, and the player keeps its place and angle.
    if (len <= 0.0f) return;
    p.changeAngle(std::atan2(d.x, d.z));
    p.changePosition(a - d * (l / len));
}

// Is there room toward sector c for a player at (x, z) with hand h?
bool hasRoom(int c, float h, float x, float z) {
    // Sectors 1 to 3 lie on the -h side and 5 to 7 on the h side, so handedness swaps them.
    // Sectors 0 and 4 have no side.
    float side = 0.0f;
    if (c >= 1 && c <= 3) side = -h;
    if (c >= 5 && c <= 7) side = h;
    // The limit is a quarter of kSINGLES_X. With h 1 and sector 2 the side is -1, so x -12 is
    // refused while x 12 passes.
    if (side != 0.0f && std::fabs(x) > 10.2875f && signOf(x) == side) return false;
    // Sectors 7, 0 and 1 lead toward the net and need at least 32 of distance from it. Sectors 3
    // to 5 lead away from it and are refused beyond 130.735, which is 1.1 times kBASELINE_Z.
    if ((c == 7 || c == 0 || c == 1) && std::fabs(z) < 32.0f) return false;
    if ((c == 3 || c == 4 || c == 5) && std::fabs(z) > 130.735f) return false;
    return true;
}

}  // namespace

// Begins a batch by forgetting the motions taken and the slots decided. The players'
// pEmotionWeight is left alone, so what was played recently still counts in later batches.
void playerManager::initSearchEmotion() {
    for (long i = 0; i < kSLOTS; ++i) {
        aUsedEmotion[i] = -1;
        abConnectDecided[i] = 0;
    }
}

bool playerManager::isDesideConnectEmotion(long slot) const { return abConnectDecided[slot & 3] != 0; }

// Filters the table, adds up the weights of the rows that fit, draws one and then lowers the
// player's weight for its motion. The result is null for a null player or when no row fits, and
// callers pass that on to giveEmotion.
const tnsEmotionData* playerManager::searchEmotion(player* p, long category, long levelMin, long levelMax, bool pair,
                                                   bool checkPosition) {
    if (p == nullptr) return nullptr;
    const uint32_t surfaceBit = 1u << (surfaceType() & 31);
    const float h = p->handedness();
    // The angle between motion and facing is multiplied by handedness before it becomes a sector,
    // in line with hasRoom, so one row can serve both hands.
    const int body = player::rad2no(h * player::subAngle(p->fAngle_motion, p->vRot.y));
    const float moved = std::sqrt(p->vMove_frame.x * p->vMove_frame.x + p->vMove_frame.z * p->vMove_frame.z);
    const float x = p->vPos.x;
    const float z = p->vPos.z;
    // A character outside 0 to 31 gets no bit and can only match rows whose mask is 0, which are
    // open to everyone.
    const uint32_t charaBit = p->slChara >= 0 && p->slChara < 32 ? 1u << p->slChara : 0u;

    const tnsEmotionData* candidate[kMAX_CANDIDATES];
    float cumulative[kMAX_CANDIDATES];
    long n = 0;
    float total = 0.0f;
    for (const tnsEmotionData* r = l_aEmotionInfo; r->alMotion[0] != -1 && n < kMAX_CANDIDATES; ++r) {
        if (r->slCategory != category) continue;
        // A row is a pair row when its second motion is not -1. Pair searches see only those,
        // single searches only the rest.
        if (pair != (r->alMotion[1] != -1)) continue;
        if (r->slLevel < levelMin || r->slLevel > levelMax) continue;
        if (r->ulCharaMask != 0 && (r->ulCharaMask & charaBit) == 0) continue;
        if (r->ulSurfaceMask != 0 && (r->ulSurfaceMask & surfaceBit) == 0) continue;
        if (checkPosition) {
            // A negative scBodyDir switches off the speed and the direction test together.
            // Otherwise the speed must lie between fMoveSpeed and 1.5 times it: a row with 0.4
            // takes 0.4 to 0.6.
            if (r->scBodyDir >= 0 &&
                (moved < r->fMoveSpeed || moved > 1.5f * r->fMoveSpeed || body != r->scBodyDir))
                continue;
            if (r->scRoomDir >= 0 && !hasRoom(r->scRoomDir, h, x, z)) continue;
        }
        const long m = r->alMotion[0];
        // The motion number indexes pEmotionWeight below, so a row outside that array is dropped.
        if (m < 0 || m >= player::kBODY_MOTIONS) continue;
        float w = p->pEmotionWeight[m] * r->fWeight;
        for (long i = 0; i < kSLOTS; ++i)
            if (aUsedEmotion[i] == m) {
                // A motion taken by another player of the batch keeps a hundredth of its weight
                // rather than none, so it can still be drawn when nothing else fits.
                w *= 0.01f;
                break;
            }
        total += w;
        candidate[n] = r;
        cumulative[n] = total;
        ++n;
        // Weights recover only by being listed, not with time, and the gain comes after w was
        // read. A motion lowered to 0.5 goes to 0.65, 0.8, 0.95 and 1.0 over four further searches
        // that list it without picking it.
        if (p->pEmotionWeight[m] < 1.0f) p->pEmotionWeight[m] = std::fmin(p->pEmotionWeight[m] + 0.15f, 1.0f);
    }
    if (n == 0) return nullptr;

    // With weights 1.0, 0.5 and 0.01 the running totals are 1.0, 1.5 and 1.51. A draw of 0.8 gives
    // 1.208, which the second row is first to exceed. A row of weight 0 does not raise the total
    // and so cannot be first.
    const float pick = p->random.genrand_f32() * total;
    // The last candidate stands when no running total exceeds the pick, for instance when every
    // weight is 0.
    const tnsEmotionData* chosen = candidate[n - 1];
    for (long i = 0; i < n; ++i)
        if (cumulative[i] > pick) {
            chosen = candidate[i];
            break;
        }
    aUsedEmotion[p->slPlno & 3] = chosen->alMotion[0];
    p->pEmotionWeight[chosen->alMotion[0]] *= chosen->fWeightDecay;
    return chosen;
}

bool playerManager::wonPoint(const player& p) const {
    // In a challenge the result is the same for every player, and the match's point is not looked
    // at.
    if (isChallenge()) {
        const ch_match* c = g_pTennis->pChMatch_;
        return c != nullptr && c->isSuccess();
    }
    const match* m = theMatch();
    // Equal lowest bits mean the same side: with point player 0, slot 2 gives 2 and then 0, so the
    // partner has won too.
    return m != nullptr && ((m->getPoint_player() ^ p.slPlno) & 1) == 0;
}

// A null r is allowed and takes the old reaction away. The motion does not start here, only its
// frame is put back to 0.
void playerManager::giveEmotion(player* p, const tnsEmotionData* r) {
    if (p == nullptr) return;
    p->pEmotion = r;
    p->fEmotion_frame = 0.0f;
}

void playerManager::searchPointMotion() {
    initSearchEmotion();
    stopBallMotion();
    // A challenge is searched like singles even when the game is doubles, so each player gets a
    // reaction of its own.
    const bool doubles = isDoubles() && !isChallenge();
    for (long slot = 0; slot < kSLOTS; ++slot) {
        player* p = at(slot);
        if (p == nullptr || p->bEntry != 1) continue;
        // Slots 0 and 1 were served earlier in this loop, so the partner's pair record is already
        // there to be shared. The order of the slots matters for that.
        if (doubles && slot >= 2) {
            const player* partner = at(slot - 2);
            giveEmotion(p, partner != nullptr ? partner->pEmotion : nullptr);
            continue;
        }
        long level = p->getEmotion_level();
        if (wonPoint(*p)) {
            // Squeezes five levels into the three that pair rows have: 1 and 2 become 1, 3 and 4
            // become 2, and 5 becomes 3. The search then also admits the level below.
            if (doubles) level = (level - 1) / 2 + 1;
            giveEmotion(p, searchEmotion(p, tnsEmotionData::kCAT_POINT_WON, level - 1, level, doubles, false));
        } else {
            // Levels up to 2 give 1 and levels 3 to 5 give 2. Doubles use 0, the one level at
            // which the lost-point pair rows are listed.
            long n = level / 3 + 1;
            n = n < 1 ? 1 : (n > 2 ? 2 : n);
            if (doubles) n = 0;
            giveEmotion(p, searchEmotion(p, tnsEmotionData::kCAT_POINT_LOST, n, n, doubles, false));
        }
    }
}

void playerManager::searchPointMotionConnect(long slot) {
    player* p = at(slot);
    if (p == nullptr || p->bEntry != 1) return;
    const long level = p->getEmotion_level();
    const match* m = theMatch();
    const bool faultOrLet = m != nullptr && (m->isFault() || m->isLet());
    const tnsEmotionData* r = nullptr;
    // Only a level of 3 or more, on a point that was no fault or let, earns a reaction to winning
    // or losing. The rest goes to the neutral rows.
    if (level > 2 && !faultOrLet) {
        if (wonPoint(*p)) {
            const long k = level == 5 ? 2 : 1;
            r = searchEmotion(p, tnsEmotionData::kCAT_CONNECT_WON, k, k, false, true);
        } else {
            // For levels 3 to 5 the upper bound is 2, so the walks of level 1 compete with the
            // standing reactions of level 2.
            r = searchEmotion(p, tnsEmotionData::kCAT_CONNECT_LOST, 1, level / 3 + 1, false, true);
        }
    }
    // Also catches a won or lost search that found no row for the player's place and movement.
    if (r == nullptr) r = searchEmotion(p, tnsEmotionData::kCAT_CONNECT_NEUTRAL, 0, 0, false, true);
    giveEmotion(p, r);
}

// The post goal beside the court on the chair's side, 10 from the net on
// the player's half; and the player's place with x kept near the court.
void playerManager::changeendTerms(const player& p, _sVector3d& goal, _sVector3d& pos) const {
    const match* m = theMatch();
    const _sVector3d c = chairPos(p.slPlno);
    const float width = m != nullptr ? m->getCourtWidth() : kSINGLES_X;
    goal = {(width + 9.7f + 5.0f) * signOf(c.x), 0.0f, signOf(p.vPos.z) * 10.0f};
    // Without a match the limit is 54.85 + 5 = 59.85, so a player at x 70 is taken as standing at
    // 59.85. Only pos is limited; the player itself is not moved here.
    const float limit = (m != nullptr ? m->getCourt_doubles_x() : 54.85f) + 5.0f;
    pos = p.vPos;
    pos.x = std::fmax(-limit, std::fmin(limit, pos.x));
}

void playerManager::searchChangeendNonRestS() {
    initSearchEmotion();
    stopBallMotion();
    const match* m = theMatch();
    for (long slot = 0; slot < kSLOTS; ++slot) {
        player* p = at(slot);
        if (p == nullptr || p->bEntry != 1) continue;
        _sVector3d g, pos;
        changeendTerms(*p, g, pos);
        const _sVector3d d = g - pos;
        const float dist = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        const float t = uniform(*p, 30.0f, 90.0f);
        _sVector3d a, b;
        float l;
        // Decides whether the player is shown before or after passing the net. With 120 to the
        // goal and a draw of 60, 60 is left and the walk toward the post is used; with a draw of
        // 80 only 40 is left and the far half is used.
        if (dist - t > 50.0f) {
            // The line begins 20 behind the player as seen from the goal and at three quarters of
            // its depth. The player is put on that line, not left on its own spot.
            b = {pos.x - signOf(g.x - pos.x) * 20.0f, pos.y, pos.z * 0.75f};
            a = g;
            l = uniform(*p, 50.0f, 90.0f);
        } else {
            const float courtX = m != nullptr ? m->getCourt_singles_x() : kSINGLES_X;
            const float courtZ = m != nullptr ? m->getCourt_z() : kBASELINE_Z;
            const float fx = uniform(*p, 0.9f, 1.1f);
            // Here the walk runs on the other half, from the goal mirrored across the net to a
            // point near the singles sideline on the far baseline. With fx 1 and l 95.08 on the
            // default court, the player stands at about z 24.6.
            a = {courtX * fx * signOf(g.x), 0.0f, courtZ * signOf(-pos.z)};
            b = {g.x, 0.0f, -g.z};
            l = courtZ * uniform(*p, 0.7f, 0.9f);
        }
        giveEmotion(p, searchEmotion(p, tnsEmotionData::kCAT_CHANGEEND, 0, 0, false, false));
        placeToward(*p, a, b, l);
    }
}

// Both members of a side at one random place on their half (the pair
// motion's own offsets then separate them).
void playerManager::placePairAtRandom(player* p, player* q) {
    // On the default values x falls within 20.575 of the centre and z between 47.54 and 95.08 from
    // the net. The half is read from p before p is moved.
    const float x = uniform(*p, -0.5f, 0.5f) * kSINGLES_X;
    const float z = signOf(p->vPos.z) * uniform(*p, 0.4f, 0.8f) * kBASELINE_Z;
    p->changePosition({x, 0.0f, z});
    if (q != nullptr) q->changePosition({x, 0.0f, z});
}

void playerManager::searchChangeendD(bool rest) {
    initSearchEmotion();
    stopBallMotion();
    for (long s = 0; s < 2; ++s) {
        player* p = at(s);
        if (p == nullptr || p->bEntry != 1) continue;
        player* q = at(s + 2);
        if (q != nullptr && q->bEntry != 1) q = nullptr;
        long level = 0;
        // Level 2 means the chair is on the player's half, 1 that it is on the other. It is only
        // the upper bound of the search, so rows of level 0 remain candidates with a rest as well.
        if (rest) level = signOf(chairPos(p->slPlno).z) == signOf(p->vPos.z) ? 2 : 1;
        const tnsEmotionData* r = searchEmotion(p, tnsEmotionData::kCAT_CHANGEEND, 0, level, true, false);
        giveEmotion(p, r);
        giveEmotion(q, r);
        // Only relative pair motions need a place from here; for other rows the pair is not moved.
        if (r != nullptr && (r->ulFlag & tnsEmotionData::kFLAG_RELATIVE) != 0) placePairAtRandom(p, q);
    }
}

void playerManager::searchChangeendNonRestD() { searchChangeendD(false); }

void playerManager::searchChangeendRestD() { searchChangeendD(true); }

void playerManager::searchChangeendRestS() {
    initSearchEmotion();
    stopBallMotion();
    for (long slot = 0; slot < kSLOTS; ++slot) {
        player* p = at(slot);
        if (p == nullptr || p->bEntry != 1) continue;
        _sVector3d g, pos;
        changeendTerms(*p, g, pos);
        const _sVector3d c = chairPos(p->slPlno);
        const long level = signOf(c.z) == signOf(pos.z) ? 2 : 1;
        const tnsEmotionData* r = searchEmotion(p, tnsEmotionData::kCAT_CHANGEEND, 0, level, false, false);
        // A row that plays at the chair, or no row at all, leaves the player where it is.
        if (r != nullptr && (r->ulFlag & tnsEmotionData::kFLAG_AT_CHAIR) == 0) {
            // With the chair on the other half the player heads for the post goal. Otherwise it
            // heads for a point 2.5 further out than the chair, so a chair at x 60 gives 62.5.
            const _sVector3d a = level == 1 ? g : _sVector3d{c.x + 2.5f * signOf(c.x), c.y, c.z};
            placeToward(*p, a, pos, uniform(*p, 30.0f, 70.0f));
        }
        giveEmotion(p, r);
    }
}
