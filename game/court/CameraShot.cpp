/*
 * Gives the shot cameras their view of the running game: each query starts at g_pTennis and falls
 * back to a neutral value (null, zero, -1 or speed 1.0) when an object on the way is absent. The
 * file keeps no state, so an answer holds for the moment of the call. A shot draws its candidates
 * from stageList, and search looks each one up through position. The shot then sets its goals and
 * calls settle, and slowSpeed scales its steps from there on.
 */
#include "game/court/CameraShot.h"

#include <algorithm>

#include "game/ball/Ball.h"
#include "game/core/Tennis.h"
#include "game/court/CourtOfficialManager.h"
#include "game/court/Field.h"
#include "game/match/Replay.h"
#include "game/player/Player.h"
#include "sceneframe/CameraPhysics.h"

namespace camshot {

namespace {

const field* court() { return g_pTennis != nullptr ? g_pTennis->pField_ : nullptr; }

const player* playerAt(long slot) {
    if (g_pTennis == nullptr || g_pTennis->pPlayer_ == nullptr || slot < 0 || slot >= tennis::kPlayers)
        return nullptr;
    return g_pTennis->pPlayer_[slot];
}

const courtOfficialManager* officials() {
    return g_pTennis != nullptr ? g_pTennis->pOfficialManager_ : nullptr;
}

}  // namespace

int32_t stage() {
    const field* f = court();
    return f != nullptr ? f->stage : -1;
}

const V3* position(int32_t number) {
    const field* f = court();
    // Numbers start at 1, so number 1 reads points[0] and number count reads the last entry.
    if (f == nullptr || f->cameraData_.points == nullptr || number < 1 || number > f->cameraData_.count)
        return nullptr;
    return &f->cameraData_.points[number - 1];
}

int32_t positionCount() {
    const field* f = court();
    return f != nullptr && f->cameraData_.points != nullptr ? std::max(f->cameraData_.count, 0) : 0;
}

// Both ends are included: 15 to 34 adds 20 numbers, and first above last adds none.
void append(Numbers& list, int32_t first, int32_t last) {
    for (int32_t n = first; n <= last; ++n) list.push_back(n);
}

bool inStages(int32_t s, std::initializer_list<int32_t> stages) {
    for (int32_t t : stages)
        if (s == t) return true;
    return false;
}

Numbers stageList(int family, int group, int32_t stage) {
    Numbers l;
    // These lists hold for every stage, so they are chosen before the stage is looked at.
    if (family == kFAMILY_BEHIND) return group == 1 ? Numbers{35, 39, 40, 44} : Numbers{45, 48, 49, 52};
    // Stage -1 (no court) also ends here. The list is never empty, which callers rely on when they
    // take a draw modulo its size.
    if (!hasStageList(stage)) {
        append(l, 15, 34);
        return l;
    }
    if (family == kFAMILY_CUT) {
        if (group == 1) {
            append(l, 15, 34);
            if (inStages(stage, {0, 2, 3, 5})) l.push_back(53);
        } else {
            append(l, 35, 44);
            if (inStages(stage, {1, 6, 7})) l.push_back(53);
            if (stage == 2) l.push_back(54);
        }
        return l;
    }
    if (group == 1) {
        append(l, 15, 34);
        return l;
    }
    // For example, shot B on stage 2 gets 35 to 44 and 53; shot A on stage 4 gets 35 to 44 and 54.
    append(l, 35, 44);
    if (inStages(stage, {1, 2, 6, 7})) l.push_back(53);
    if (family == kFAMILY_A && stage == 4) l.push_back(54);
    return l;
}

V3 face(long slot) {
    const player* p = playerAt(slot);
    return p != nullptr ? p->vFacePos : V3{};
}

V3 body(long slot) {
    const player* p = playerAt(slot);
    return p != nullptr ? p->vRootPos : V3{};
}

V3 facing(long slot) {
    const player* p = playerAt(slot);
    return p != nullptr ? p->vBodyDirXZ : V3{};
}

int32_t motion(long slot) {
    const player* p = playerAt(slot);
    return p != nullptr ? p->newestBuffer().slMotionID : -1;
}

int32_t officialCount() {
    const courtOfficialManager* m = officials();
    return m != nullptr ? std::clamp<int32_t>(m->officialCount, 0, courtOfficialManager::kOFFICIALS) : 0;
}

// Valid only for i from 0 to officialCount() - 1; without a manager that count is 0, so loops
// bounded by it never get here.
const V3& officialPosition(int32_t i) { return officials()->positions[i]; }

bool nearOfficial(const V3& p, float radius) {
    for (int32_t i = 0; i < officialCount(); ++i)
        if ((officialPosition(i) - p).getLengthSq() < radius * radius) return true;
    return false;
}

V3 ballPosition() { return g_pTennis != nullptr && g_pTennis->pBall_ != nullptr ? g_pTennis->pBall_->vPos_ : V3{}; }

V3 bound1() {
    return g_pTennis != nullptr && g_pTennis->pReplay_ != nullptr ? g_pTennis->pReplay_->getBound1_ball_pos() : V3{};
}

float slowSpeed(bool seq) {
    const replay* r = g_pTennis != nullptr ? g_pTennis->pReplay_ : nullptr;
    if (r == nullptr || !(seq ? r->isSlow_seq() : r->isSlow())) return 1.0f;
    return r->getSlow_speed();
}

void settle(KScene::CameraPhysics& physics) {
    // The first converge puts the rotation on its old goal; only the second reaches the one that
    // exec has just derived. Goals must therefore be set before the call.
    for (int i = 0; i < 2; ++i) {
        physics.positionSpring.converge();
        physics.rotationSpring.converge();
        physics.fovSpring.converge();
        physics.exec(0.0f);
    }
}

}  // namespace camshot
