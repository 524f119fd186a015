// The win and lose cameras (mode 7): in singles a close-up of one player's
// face (the last hitter, or the game master in challenge mode), one time in
// ten split into slots 0 and 1 side by side; in doubles the last hitter and
// the partner together when they stand close enough, else one of them. The
// eye stands at a stage position, the spring camera follows the face.
#include <algorithm>
#include <cmath>

#include "game/ball/Ball.h"
#include "game/core/Tennis.h"
#include "game/core/Vs.h"
#include "game/court/Camera.h"
#include "game/court/CameraShot.h"
#include "game/court/Field.h"
#include "game/match/Replay.h"
#include "sceneframe/CameraPhysics.h"
#include "src/scene/Math2.h"
#include "src/scene/Random.h"

using _sSerial::_sVector3d;
using camshot::Numbers;

namespace {

constexpr float kRadToDeg = 57.29578f;
// This is 50 degrees in radians. The cap only bites when the eye stands close: with R 25 it
// applies below a distance of about 53.6.
constexpr float kFovCap = 0.87266463f;
// cos(0.5 pi) in single precision: the eye in the player's front half.
const float kFrontHalf = std::cos(0.5f * 3.14159265f);
constexpr float kServiceLine = 64.0f;

// A row of a cumulative percent table: a draw takes the first row whose below is greater, so a
// row's chance is its below minus the one before. R is the radius the view should hold around the
// face.
struct Radius {
    uint32_t below;
    float R;
    float offsetY;
};
// The chances are 33, 33, 11, 17 and 6 percent; a draw of 70 passes 33 and 66 and lands on 77,
// giving R 6. The last below must stay above 99, or the lookup runs off the end and a missing row
// is read.
const Radius kRadii[] = {{33, 2.5f, 0.1f}, {66, 4.0f, 0.2f}, {77, 6.0f, 0.4f}, {94, 12.0f, 0.6f}, {100, 25.0f, 0.5f}};

bool turnedAway(int32_t m) {
    switch (m) {
    case 474:
    case 475:
    case 477:
    case 481:
    case 486:
    case 489:
    case 491:
    case 505:
    case 506: return true;
    default: return false;
    }
}

// These motions get a softer rotation spring and a fixed R of 12. 489 and 491 are also in
// turnedAway, so both rules apply to them.
bool slowTurn(int32_t m) {
    switch (m) {
    case 488:
    case 489:
    case 491:
    case 492:
    case 511:
    case 513: return true;
    default: return false;
    }
}

long playersOnCourt() { return g_pTennis != nullptr ? g_pTennis->slPlayerNum_ : 0; }

bool challenge() { return g_pTennis != nullptr && g_pTennis->isChallenge(); }

// Falls back to slot 0 when there is no game or no ball.
int32_t lastHitter() {
    return g_pTennis != nullptr && g_pTennis->pBall_ != nullptr ? g_pTennis->pBall_->ucHitter_ : 0;
}

// Partners are two slots apart: 0 goes with 2 and 1 with 3.
long partnerOf(long p) { return p < 2 ? p + 2 : p - 2; }

bool courtBlocks(const _sVector3d& a, const _sVector3d& b) {
    const field* f = g_pTennis != nullptr ? g_pTennis->pField_ : nullptr;
    return f != nullptr && f->intersect(a, b);
}

// Numbers 1 to C of the stage's positions; the start drawn (mod C when
// there are any).
Numbers allPositions(uint32_t& start) {
    const int32_t c = camshot::positionCount();
    Numbers l;
    camshot::append(l, 1, c);
    const uint32_t draw = _sRandom::getRandMT_U32();
    // The draw is taken even when the stage has no positions; only the modulo is skipped, as it
    // would divide by zero.
    start = c > 0 ? draw % static_cast<uint32_t>(c) : 0;
    return l;
}

// One frame of a view's spring camera, slowed with the replay's slow
// sequence; the view's target and field of view follow it.
void stepView(KScene::CameraPhysics& physics, _sVector3d& target, float& fov) {
    physics.exec(camshot::slowSpeed(true) / 60.0f);
    physics.calcTarget(target);
    fov = physics.fovSpring.value * kRadToDeg;
}

}  // namespace

void camera::initWinlose() {
    const uint32_t r = _sRandom::getRandMT_U32() % 10;
    // The split needs a draw of 0, at most two players and no challenge, so a doubles match never
    // reaches it.
    if (r == 0 && playersOnCourt() <= 2 && !challenge())
        initWinloseSplit();
    else if (playersOnCourt() == 4)
        initWinloseDoubles();
    else
        initWinloseSingles();
    slFrame = 0;
    // Takes one spring step at once, so target and field of view are already current when the
    // set-up returns.
    winlose();
}

void camera::initWinloseSplit() {
    // Must come before the two set-ups, because each asks isSplit_screen() for its R and screen
    // offset.
    setSplit_screen();
    slTar_pl = 0;
    slTar_pl2 = 1;
    initWinloseBaseSingles(pCamera, 0, pPhysics, vecPos, vecTar, fFov);
    initWinloseBaseSingles(pCamera2, 1, pPhysics2, vecPos2, vecTar2, fFov2);
    // One depth of field cannot serve two views.
    resetDofParam();
}

void camera::initWinloseDoubles() {
    // Set first, because the shared doubles set-up reads slTar_pl as its first partner.
    slTar_pl = lastHitter();
    initWinloseBaseDoubles();
}

void camera::initWinloseSingles() {
    const vs* v = g_pTennis != nullptr ? g_pTennis->pVs_ : nullptr;
    slTar_pl = challenge() && v != nullptr ? static_cast<int32_t>(v->getGame_master_plno()) : lastHitter();
    initWinloseBaseSingles(pCamera, slTar_pl, pPhysics, vecPos, vecTar, fFov);
}

// Builds one close-up: it picks the radius R, searches the stage positions for an eye, then sets
// the spring goals and settles them. The field of view is worked back from R and the distance, so
// the face keeps about the same size from near or far until the cap applies.
void camera::initWinloseBaseSingles(_sCamera* cam, long slot, KScene::CameraPhysics* physics, V3& eye, V3& target,
                                    float& fov) {
    target = camshot::face(slot);
    const _sVector3d P = camshot::body(slot);
    const _sVector3d D = camshot::facing(slot);
    const int32_t M = camshot::motion(slot);
    physics->init();
    physics->boundCamera = cam;

    const bool split = isSplit_screen() != 0;
    // A split view keeps this R; a full view replaces it with the drawn one.
    float R = 12.0f;
    physics->screenOffsetX = 0.0f;
    if (split) {
        physics->screenOffsetY = 0.5f;
    } else {
        const uint32_t q = _sRandom::getRandMT_U32() % 100;
        const Radius* row = std::find_if(std::begin(kRadii), std::end(kRadii), [&](const Radius& x) { return q < x.below; });
        R = row->R;
        physics->screenOffsetY = row->offsetY;
    }

    // L is the limit on how far the eye may stray from the player's facing, as a cosine: about 0
    // keeps the front half, -1 lets in every direction.
    float L = kFrontHalf;
    int S = 0;
    uint32_t start = 0;
    const Numbers list = allPositions(start);
    // The exact compare with 25 works because R is copied unchanged from the table. A split view
    // has R 12, so here it is always taken from behind.
    if (turnedAway(M)) {
        // From behind, unless the wide view allows any direction.
        if (R == 25.0f)
            L = -1.0f;
        else
            S = 1;
    }

    const int32_t stage = camshot::stage();
    const bool deep = target.z < -kServiceLine || target.z > kServiceLine;
    // The test reads each candidate through eye, the same reference the search was given, and
    // returns true to accept it.
    camshot::search(list, start, eye, [&](int32_t n) {
        if (n == slShot_pos_no) return false;
        // Close and split views refuse 45 to 52 on every stage, but 53 and 54 only on some. At R
        // 12, position 54 gets past this test and the next on stage 2, but not on stage 3.
        if ((R <= 12.0f || split) &&
            ((n >= 45 && n <= 52) || (n == 53 && stage == 4) || (n == 54 && camshot::inStages(stage, {0, 1, 3, 5, 6}))))
            return false;
        if (n == 54 && stage == 4) return false;
        if (split && eye.y > 50.0f) return false;
        // A positive product means eye and face lie on the same side of z 0, for example 80 and
        // 70. R 12 meets both this filter and the close one above.
        if (R >= 12.0f && deep && eye.z * target.z > 0.0f) {
            const bool listed = n == 36 || n == 38 || n == 41 || n == 42 || n == 43 || n == 46 || n == 47 ||
                                n == 51 || (n == 53 && camshot::inStages(stage, {1, 7})) ||
                                (n == 54 && camshot::inStages(stage, {2, 3, 4, 6}));
            if (listed) return false;
        }
        if (courtBlocks(eye, target)) return false;
        return testCamera(eye, P, 5.0f, &D, L, S);
    });

    // R changes only after the search: the filters worked with the drawn R, while the field of
    // view and blur below use 12.
    if (slowTurn(M)) {
        physics->rotationSpring.stiffness = 2.0f;
        physics->rotationSpring.damping = 1.0f;
        R = 12.0f;
    } else {
        physics->rotationSpring.stiffness = 10.0f;
        physics->rotationSpring.damping = 2.0f;
    }
    physics->rotationSpring.deadZone = 0.0f;

    physics->positionSpring.goal = eye;
    physics->setTargetGoal(target);
    // The look leads the face by 8 frames of its recent motion.
    physics->createPredictionBuffer(16);
    physics->setPrediction(8.0f);
    // With R 12, a distance of 60 gives 2 atan(0.2), about 22.6 degrees; a distance of 20 would
    // give about 62 and is cut to 50.
    physics->fovSpring.goal = std::min(2.0f * std::atan2(R, (target - eye).getLength()), kFovCap);
    physics->dofFar = 1000.0f;
    // Closer views get stronger blur: 600 at R 2.5, 60 at R 25.
    physics->dofStrength = 1500.0f / R;
    camshot::settle(*physics);
    // Read after settling, since the goal was only just set.
    fov = physics->fovSpring.value * kRadToDeg;
}

void camera::initWinloseBaseDoubles() {
    uint32_t start = 0;
    const Numbers list = allPositions(start);
    const long A = slTar_pl;
    const long B = partnerOf(A);
    const _sVector3d PA = camshot::body(A);
    const _sVector3d PB = camshot::body(B);

    // The eye must see both partners even if only one is framed at first, because winloseDoubles
    // may later widen the shot to both without moving the eye.
    camshot::search(list, start, vecPos, [&](int32_t n) {
        const _sVector3d& e = vecPos;
        // One partner hides the other.
        if (KScene::testIntersectionLineSegmentAgainstSphere(e, PA, PB, 5.0f) ||
            KScene::testIntersectionLineSegmentAgainstSphere(e, PB, PA, 5.0f))
            return false;
        if (courtBlocks(e, PA) || courtBlocks(e, PB)) return false;
        if (n == slShot_pos_no) return false;
        // An official's place within 10 of the line from the eye to either partner rules the
        // position out.
        for (int32_t i = 0; i < camshot::officialCount(); ++i) {
            const _sVector3d& o = camshot::officialPosition(i);
            if (KScene::testIntersectionLineSegmentAgainstSphere(e, PA, o, 10.0f) ||
                KScene::testIntersectionLineSegmentAgainstSphere(e, PB, o, 10.0f))
                return false;
        }
        return true;
    });

    const _sVector3d faceA = camshot::face(A);
    const _sVector3d faceB = camshot::face(B);
    const float d = (faceA - faceB).getLength();
    float R = 8.0f;
    // Partners under 7 apart always share the view, since R is 8. Further apart, R is 12 nine
    // times in ten, else 25: at distance 15 both fit only with 25, at 30 never.
    if (!(d < 7.0f)) R = _sRandom::getRandMT_U32() % 100 < 90 ? 12.0f : 25.0f;
    if (d > R) {
        slShot = 0;
        if (_sRandom::getRandMT_U32() % 100 <= 49) {
            vecTar = faceA;
        } else {
            vecTar = faceB;
            // Keeps slTar_pl on the framed player, because winloseDoubles follows that slot every
            // frame.
            slTar_pl = static_cast<int32_t>(B);
        }
    } else {
        vecTar = (faceA + faceB) * 0.5f;
        slShot = kWINLOSE_BOTH;
    }

    pPhysics->init();
    pPhysics->boundCamera = pCamera;
    pPhysics->screenOffsetX = 0.0f;
    pPhysics->screenOffsetY = 0.25f;
    placeShot(vecTar, rad2fov(R), 1500.0f / R, 4.0f, 2.0f);
}

void camera::winlose() {
    if (playersOnCourt() == 4) {
        winloseDoubles();
        return;
    }
    winloseSingles(fFov, slTar_pl, vecTar, pPhysics);
    if (isSplit_screen()) {
        winloseSingles(fFov2, slTar_pl2, vecTar2, pPhysics2);
        resetDofParam();
    }
}

void camera::winloseSingles(float& fov, long slot, V3& target, KScene::CameraPhysics* physics) {
    // Only the look goal moves with the face; the eye stays where the set-up put it.
    physics->setTargetGoal(camshot::face(slot));
    stepView(*physics, target, fov);
}

void camera::winloseDoubles() {
    const long A = slTar_pl;
    const _sVector3d faceA = camshot::face(A);
    const _sVector3d faceB = camshot::face(partnerOf(A));
    const float d = (faceA - faceB).getLength();
    // h is the radius the view holds at the target's distance, the same measure as R: a field of
    // view of 0.4 radians at distance 60 gives about 12.2, enough for faces 10 apart but not 15.
    const float h = std::tan(pPhysics->fovSpring.value / 2.0f) * (vecTar - vecPos).getLength();
    // One switch: to both partners as soon as the view holds them, or to
    // one when they no longer fit.
    if (slShot == 0 && h > d) {
        pPhysics->fovSpring.velocity = -0.002f * fFov;
        // With the switched bit set, slShot matches neither test again, so the shot cannot flicker
        // when d hovers around h.
        slShot = kWINLOSE_SWITCHED | kWINLOSE_BOTH;
    } else if (slShot == kWINLOSE_BOTH && d > h) {
        pPhysics->fovSpring.velocity = 0.002f * fFov;
        slShot = kWINLOSE_SWITCHED;
    }
    pPhysics->setTargetGoal((slShot & kWINLOSE_BOTH) != 0 ? (faceA + faceB) * 0.5f : faceA);
    stepView(*pPhysics, vecTar, fFov);
}
