// The replay shots: where each one places the spring camera among the
// stage's fixed camera positions and what it frames. The searched shots
// film the point's winner from a position that sees the player; the ball
// shots draw from short fixed lists; the line shot looks along the court at
// the first bounce.
#include <cmath>

#include "game/core/Tennis.h"
#include "game/court/Camera.h"
#include "game/court/CameraShot.h"
#include "game/match/Match.h"
#include "game/match/Replay.h"
#include "sceneframe/CameraPhysics.h"
#include "src/scene/Random.h"

using _sSerial::_sVector3d;
using camshot::Numbers;

namespace {

// cos(0.5 pi) in single precision: the eye in the player's front half.
const float kFrontHalf = std::cos(0.5f * 3.14159265f);
// cos(0.25 pi): within 45 degrees of the facing axis.
constexpr float kNearAxis = 0.70710677f;
// 40 degrees: the cap of the ball shots' views.
constexpr float kBallFovCap = 0.69813168f;
constexpr float kSinglesX = 41.15f;
constexpr float kDoublesX = 54.85f;
constexpr float kBaseline = 118.85f;
constexpr float kServiceLine = 64.0f;
// An official nearer than this to the player keeps the camera beyond the
// doubles side lines.
constexpr float kOfficialNear = 15.0f;

uint32_t draw100() { return _sRandom::getRandMT_U32() % 100; }

// The numbers that look past a player deep in the court from the player's
// own side of the net.
bool deepRejected(int32_t n, int32_t stage, bool shotA, int32_t replayType) {
    switch (n) {
    case 36:
    case 38:
    case 41:
    case 42:
    case 43:
    case 46:
    case 47:
    case 51: return true;
    case 53: return camshot::inStages(stage, {1, 7});
    case 54: return camshot::inStages(stage, {2, 3, 6}) || (shotA && stage == 4 && replayType != 0);
    default: return false;
    }
}

long pointWinner() {
    const ::match* m = g_pTennis != nullptr ? g_pTennis->pMatch_ : nullptr;
    return m != nullptr ? m->getPoint_player() : 0;
}

::replay* theReplay() { return g_pTennis != nullptr ? g_pTennis->pReplay_ : nullptr; }

}  // namespace

bool camera::searchReplayPosition(int family, float limit, int side) {
    const long W = pointWinner();
    slTar_pl = static_cast<int32_t>(W);
    const _sVector3d face = camshot::face(W);
    vecTar = face;
    const _sVector3d P = camshot::body(W);
    const _sVector3d D = camshot::facing(W);
    const int32_t stage = camshot::stage();

    const Numbers list = camshot::stageList(family, draw100() <= 49 ? 1 : 2, stage);
    const uint32_t s = _sRandom::getRandMT_U32() % list.size();
    const bool nearOfficial = camshot::nearOfficial(P, kOfficialNear);
    const bool shotA = family == camshot::kFAMILY_A;
    const bool deep = face.z < -kServiceLine || face.z > kServiceLine;

    const int32_t used = camshot::search(list, s, vecPos, [&](int32_t n) {
        const _sVector3d& eye = vecPos;
        if (shotA && ((P.z < 0.0f && eye.z < P.z) || (P.z >= 0.0f && eye.z > P.z))) return false;
        if (deep && eye.z * face.z > 0.0f && deepRejected(n, stage, shotA, slReplay_type)) return false;
        if (!testCamera(eye, P, 5.0f, &D, limit, side)) return false;
        if (nearOfficial && -kDoublesX < eye.x && eye.x < kDoublesX) return false;
        return true;
    });
    if (used >= 0) slShot_pos_no = used;
    return nearOfficial;
}

void camera::drawFixedPosition(const int32_t* numbers, int32_t n, uint32_t draw) {
    const Numbers list(numbers, numbers + n);
    // Every entry passes: the drawn one, or the next the stage has.
    const int32_t used = camshot::search(list, draw % static_cast<uint32_t>(n), vecPos, [](int32_t) { return true; });
    if (used >= 0) slShot_pos_no = used;
}

void camera::initReplayCharA() {
    slShot = kSHOT_CHAR_A;
    slShot_cut = 0;
    const bool nearOfficial = searchReplayPosition(camshot::kFAMILY_A, kFrontHalf, 0);
    const _sVector3d P = camshot::body(slTar_pl);
    float R = draw100() <= 49 ? 10.0f : 15.0f;
    if (nearOfficial || (P.z < 0.0f && vecPos.z > kBaseline) || (P.z >= 0.0f && vecPos.z < -kBaseline)) R = 15.0f;
    pPhysics->screenOffsetX = 0.0f;
    pPhysics->screenOffsetY = 0.25f;
    placeShot(vecTar, rad2fov(R), 1500.0f / R, 6.0f, 2.0f);
}

void camera::initReplayCharB() {
    slShot = kSHOT_CHAR_B;
    bShot_side = static_cast<uint8_t>(1 - bShot_side);
    searchReplayPosition(camshot::kFAMILY_B, kNearAxis, bShot_side == 1 ? 0 : 1);
    slShot_switch = 15;
    const float R = draw100() <= 49 ? 10.0f : 15.0f;
    pPhysics->screenOffsetX = 0.0f;
    pPhysics->screenOffsetY = 0.25f;
    placeShot(vecTar, rad2fov(R), 1500.0f / R, 6.0f, 2.0f);
}

void camera::initReplayCharToBoundPosA() {
    slShot = kSHOT_CHAR_TO_BOUND_POS_A;
    searchReplayPosition(camshot::kFAMILY_B, kNearAxis, 2);
    slShot_switch = 15;
    const float R = draw100() <= 49 ? 10.0f : 20.0f;
    placeShot(vecTar, rad2fov(R), 1500.0f / R, 6.0f, 2.0f);
}

void camera::initReplayCharToBoundPosASub() {
    slTar_pl = kTAR_BOUND;
    const _sVector3d B = camshot::bound1();
    vecTar = B;
    const int32_t stage = camshot::stage();
    int32_t used;
    if (draw100() <= 49) {
        const Numbers list = camshot::stageList(camshot::kFAMILY_CUT, 1, stage);
        const uint32_t s = _sRandom::getRandMT_U32() % list.size();
        used = camshot::search(list, s, vecPos, [&](int32_t) { return B.z * vecPos.z > 0.0f; });
    } else {
        // A random position of the second group, whichever side it is on.
        const Numbers list = camshot::stageList(camshot::kFAMILY_CUT, 2, stage);
        used = camshot::search(list, _sRandom::getRandMT_U32() % list.size(), vecPos, [](int32_t) { return true; });
    }
    if (used >= 0) slShot_pos_no = used;
    placeShot(B, rad2fov(20.0f), 75.0f, -1.0f, 0.0f);
    pPhysics->fovSpring.velocity = 0.1f * pPhysics->fovSpring.value;
}

void camera::initReplayCharToBoundPosB() {
    slShot = kSHOT_CHAR_TO_BOUND_POS_B;
    searchReplayPosition(camshot::kFAMILY_BEHIND, kNearAxis, 1);
    const float R = draw100() <= 49 ? 20.0f : 30.0f;
    slShot_switch = 1;
    placeShot(vecTar, rad2fov(R), 1500.0f / R, 6.0f, 2.0f);
}

void camera::initReplayCharToBall() {
    static const int32_t kList0[] = {8, 10, 12, 14};
    static const int32_t kList1[] = {19, 20, 29, 30};
    static const int32_t kList2[] = {37, 42};
    static const int32_t kList3[] = {48, 52};
    slShot = kSHOT_CHAR_TO_BALL;
    const long W = pointWinner();
    slTar_pl = static_cast<int32_t>(W);
    const _sVector3d face = camshot::face(W);
    vecTar = face;
    const uint32_t r = draw100();
    if (r <= 19)
        drawFixedPosition(kList0, 4, _sRandom::getRandMT_U32());
    else if (r <= 49)
        drawFixedPosition(kList1, 4, _sRandom::getRandMT_U32());
    else if (r <= 89)
        drawFixedPosition(kList2, 2, _sRandom::getRandMT_U32());
    else
        drawFixedPosition(kList3, 2, _sRandom::getRandMT_U32());
    slShot_switch = 1;

    // Sized for a radius of 20 at the bounce's distance.
    vecTar = camshot::bound1();
    const float fov = std::fmin(rad2fov(20.0f), kBallFovCap);
    vecTar = face;
    placeShot(face, fov, 75.0f, 6.0f, 2.0f);

    const _sVector3d B = camshot::bound1();
    if (vecPos.z * B.z > 0.0f) {
        pPhysics->fovSpring.velocity = 0.1f * pPhysics->fovSpring.value;
    } else {
        // Across the net: the target lower on the screen, the view closing.
        pPhysics->screenOffsetX = 0.0f;
        pPhysics->screenOffsetY = -0.5f;
        pPhysics->fovSpring.velocity = -0.05f * pPhysics->fovSpring.value;
    }
}

void camera::initReplayBall() {
    static const int32_t kList0[] = {19, 20, 29, 30};
    static const int32_t kList1[] = {37, 42};
    static const int32_t kList2[] = {48, 52};
    slShot = kSHOT_BALL;
    slTar_pl = kTAR_BALL;
    const uint32_t r = draw100();
    if (r <= 29)
        drawFixedPosition(kList0, 4, _sRandom::getRandMT_U32());
    else if (r <= 59)
        drawFixedPosition(kList1, 2, _sRandom::getRandMT_U32());
    else
        drawFixedPosition(kList2, 2, _sRandom::getRandMT_U32());

    vecTar = camshot::bound1();
    const float fov = std::fmin(rad2fov(25.0f), kBallFovCap);
    vecTar = camshot::ballPosition();
    placeShot(vecTar, fov, 60.0f, 60.0f, 12.0f);

    const _sVector3d B = camshot::bound1();
    pPhysics->fovSpring.velocity = (vecPos.z * B.z > 0.0f ? 0.1f : -0.05f) * pPhysics->fovSpring.value;
}

void camera::initReplayLineA() {
    static const Numbers kLine = {4, 11, 1, 3, 5, 7, 8, 10, 12, 14};
    slShot = kSHOT_LINE_A;
    slTar_pl = kTAR_BOUND;
    const _sVector3d B = camshot::bound1();
    vecTar = B;
    // Nearer the centre line than the singles side line.
    const bool centre = B.x > 0.0f ? std::fabs(kSinglesX - B.x) > B.x : std::fabs(-kSinglesX - B.x) > -B.x;
    const float half = kSinglesX * 0.5f;

    // The nearest to the bounce of the positions the filter lets through;
    // of the whole list when it lets none through.
    int32_t best = -1;
    for (int pass = 0; pass < 2 && best < 0; ++pass) {
        float bestD = 0.0f;
        for (int32_t n : kLine) {
            const _sVector3d* p = camshot::position(n);
            if (p == nullptr) continue;
            const float ax = std::fabs(p->x);
            if (pass == 0 && (centre ? ax > half : ax < half)) continue;
            const float d = (*p - B).getLengthSq();
            if (best < 0 || d < bestD) {
                best = n;
                bestD = d;
            }
        }
    }
    if (best >= 0) {
        slShot_pos_no = best;
        vecPos = *camshot::position(best);
    }
    vecTar.x = vecPos.x;
    placeShot(vecTar, rad2fov(15.0f), 100.0f, 100.0f, 10.0f);
    if (::replay* r = theReplay()) r->startSlow();
}
