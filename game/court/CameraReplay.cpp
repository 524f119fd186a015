// The replay camera (mode 6): the choice of the replay shot, the frame
// routine that plays it out (the followed player's stroke, slow motion, the
// shot's switch, the target, the early end) and the visibility test every
// shot camera chooses its stage position with.
#include <cmath>

#include "game/ball/Ball.h"
#include "game/cloth/ClothManager.h"
#include "game/core/Fade.h"
#include "game/core/Tennis.h"
#include "game/court/Camera.h"
#include "game/court/CameraShot.h"
#include "game/court/Field.h"
#include "game/match/Replay.h"
#include "sceneframe/CameraPhysics.h"
#include "src/scene/Math2.h"
#include "src/scene/Random.h"

using _sSerial::_sVector3d;

namespace {

constexpr float kRadToDeg = 57.29578f;
// The sight lines must pass this far from every official.
constexpr float kOfficialRadius = 10.0f;

::replay* theReplay() { return g_pTennis != nullptr ? g_pTennis->pReplay_ : nullptr; }

const ball* theBall() { return g_pTennis != nullptr ? g_pTennis->pBall_ : nullptr; }

// One row of the shot choice: the set-up for r below `below`, and the
// shot length and repeats it leaves (-10 and 0: none).
struct ShotRow {
    uint32_t below;
    void (camera::*setUp)();
    int32_t end;
    int32_t cutMax;
};

constexpr int32_t kNO_END = -10;

const ShotRow kType0[] = {{10, &camera::initReplayCharA, 20, 0},
                          {20, &camera::initReplayCharB, 20, 2},
                          {100, &camera::initReplayCharToBall, kNO_END, 0}};
const ShotRow kType1[] = {{20, &camera::initReplayLineA, kNO_END, 0},
                          {100, &camera::initReplayCharToBall, kNO_END, 0}};
const ShotRow kType2[] = {{100, &camera::initReplayCharToBall, kNO_END, 0}};
const ShotRow kType3[] = {{10, &camera::initReplayCharA, 25, 0},
                          {30, &camera::initReplayCharB, 25, 2},
                          {100, &camera::initReplayCharToBall, kNO_END, 0}};
const ShotRow kType4[] = {{5, &camera::initReplayCharB, 25, 2},
                          {65, &camera::initReplayCharToBall, kNO_END, 0},
                          {85, &camera::initReplayCharToBoundPosA, kNO_END, 0},
                          {100, &camera::initReplayCharToBoundPosB, kNO_END, 0}};
const ShotRow kType5[] = {{100, &camera::initReplayBall, kNO_END, 0}};
const ShotRow kType6[] = {{20, &camera::initReplayCharB, kNO_END, 2},
                          {100, &camera::initReplayCharToBall, kNO_END, 0}};

struct ShotTable {
    const ShotRow* rows;
    size_t count;
};

template <size_t N>
constexpr ShotTable table(const ShotRow (&rows)[N]) {
    return {rows, N};
}

const ShotTable kShotTable[] = {table(kType0), table(kType1), table(kType2), table(kType3),
                                table(kType4), table(kType5), table(kType6)};

}  // namespace

void camera::initReplay() {
    slShot_pos_no = -1;
    slShot = -1;
    slShot_end = kNO_END;
    slShot_cut = 0;
    slShot_cut_max = 0;
    bShot_follow = 1;
    slShot_switch = -1;
    slShot_frame = -1;
    bShot_side = _sRandom::getRandMT_U32() % 100 > 49 ? 1 : 0;
    pPhysics->init();
    pPhysics->boundCamera = pCamera;

    const uint32_t r = _sRandom::getRandMT_U32() % 100;
    // replay::start gives 0 to 6; anything else films the ball as the
    // other points do.
    const ShotTable& t = kShotTable[slReplay_type >= 0 && slReplay_type <= 6 ? slReplay_type : 5];
    for (size_t i = 0; i < t.count; ++i) {
        const ShotRow& row = t.rows[i];
        if (r >= row.below) continue;
        (this->*row.setUp)();
        slShot_end = row.end;
        slShot_cut_max = row.cutMax;
        break;
    }
    slFrame = 0;
    replay();
}

void camera::replay() {
    ::replay* r = theReplay();
    const ball* b = theBall();

    if (b != nullptr && b->isImpact() && static_cast<int32_t>(b->ucHitter_) == slTar_pl) slShot_frame = 0;

    switch (slShot) {
    case kSHOT_CHAR_A:
        if (slShot_frame == 0 && r != nullptr) r->startSlow();
        break;
    case kSHOT_CHAR_B:
        if (slShot_cut < slShot_cut_max && slShot_frame == slShot_switch) {
            slShot_frame = -1;
            slShot_cut += 1;
            if (r != nullptr) r->reverseFrame(30);
            initReplayCharB();
            // The picture jumps back in time: every player's cloth restarts.
            if (g_pTennis != nullptr && g_pTennis->pClothManager_ != nullptr) g_pTennis->pClothManager_->reset(-1);
        }
        break;
    case kSHOT_CHAR_TO_BALL:
        if (slShot_frame == slShot_switch) {
            slTar_pl = kTAR_BALL;
            pPhysics->rotationSpring.stiffness = 60.0f;
            pPhysics->rotationSpring.deadZone = 0.0f;
            pPhysics->rotationSpring.damping = 12.0f;
        }
        if (slShot_frame == 0 && r != nullptr) r->startSlow();
        break;
    case kSHOT_CHAR_TO_BOUND_POS_A:
        if (slShot_frame == slShot_switch - 1) {
            // The cut comes under a cross-fade from a still of this picture.
            if (g_pTennis != nullptr && g_pTennis->pFade_ != nullptr) g_pTennis->pFade_->setFade(60);
        } else if (slShot_frame == slShot_switch) {
            initReplayCharToBoundPosASub();
            if (r != nullptr) r->startSlow();
        }
        break;
    case kSHOT_CHAR_TO_BOUND_POS_B:
        if (slShot_frame == slShot_switch) {
            pPhysics->rotationSpring.stiffness = 75.0f;
            pPhysics->rotationSpring.deadZone = 0.0f;
            pPhysics->rotationSpring.damping = 30.0f;
            pPhysics->fovSpring.goal = rad2fov(20.0f);
            slTar_pl = kTAR_BOUND;
            pPhysics->fovSpring.stiffness = 100.0f;
            pPhysics->fovSpring.deadZone = 0.0f;
            pPhysics->fovSpring.damping = 20.0f;
            if (r != nullptr) r->startSlow();
        }
        break;
    default: break;
    }

    // The goal stays at the ball of the frame before its first bounce.
    if (slTar_pl == kTAR_BALL && r != nullptr && r->isFrame_bound1()) bShot_follow = 0;

    if (bShot_follow == 1) {
        _sVector3d goal = slTar_pl == kTAR_BALL    ? camshot::ballPosition()
                          : slTar_pl == kTAR_BOUND ? camshot::bound1()
                                                   : camshot::face(slTar_pl);
        // The line shot looks straight along the court.
        if (slShot == kSHOT_LINE_A) goal.x = vecPos.x;
        pPhysics->setTargetGoal(goal);
    }

    const float s = camshot::slowSpeed(true);
    pPhysics->exec(s / 60.0f);
    pPhysics->calcTarget(vecTar);
    fFov = pPhysics->fovSpring.value * kRadToDeg;

    if (slShot_frame >= 0) slShot_frame += 1;

    // The slow speed is positive; a length of no early end never matches.
    if (slShot_cut == slShot_cut_max && s > 0.0f && slShot_end >= 0 &&
        slShot_frame == static_cast<int32_t>(static_cast<float>(slShot_end) / s) && r != nullptr)
        r->end_forced();
}

bool camera::testCamera(const V3& eye, const V3& subject, float halfWidth, const V3* facing, float limit, int side) {
    const _sVector3d d = subject - eye;
    const float len = d.getLength();
    // A subject at the eye has no sight direction: not seen.
    if (!(len > 0.0f)) return false;
    const _sVector3d n = d * (1.0f / len);

    if (facing != nullptr) {
        const float c = -(n.x * facing->x + n.y * facing->y + n.z * facing->z);
        switch (side) {
        case 0:
            if (c < limit) return false;
            break;
        case 1:
            if (c > -limit) return false;
            break;
        case 2:
            if (-limit < c && c < limit) return false;
            break;
        default: break;
        }
    }

    // Straight above or below the eye the side vector vanishes: the three
    // lines are the centre line.
    const _sVector3d w{-n.z, 0.0f, n.x};
    const float wl = w.getLength();
    const _sVector3d o = wl > 0.0f ? w * (halfWidth / wl) : _sVector3d{};
    const _sVector3d ends[3] = {subject, subject + o, subject - o};

    const field* f = g_pTennis != nullptr ? g_pTennis->pField_ : nullptr;
    if (f != nullptr)
        for (const _sVector3d& e : ends)
            if (f->intersect(eye, e)) return false;
    for (int32_t i = 0; i < camshot::officialCount(); ++i)
        for (const _sVector3d& e : ends)
            if (KScene::testIntersectionLineSegmentAgainstSphere(eye, e, camshot::officialPosition(i),
                                                                 kOfficialRadius))
                return false;
    return true;
}

void camera::placeShot(const V3& T, float fovGoal, float dofStrength, float stiffness, float damping) {
    pPhysics->positionSpring.goal = vecPos;
    pPhysics->setTargetGoal(T);
    pPhysics->fovSpring.goal = fovGoal;
    pPhysics->dofFar = 1000.0f;
    pPhysics->dofStrength = dofStrength;
    camshot::settle(*pPhysics);
    fFov = pPhysics->fovSpring.value * kRadToDeg;
    if (stiffness < 0.0f) return;
    pPhysics->rotationSpring.stiffness = stiffness;
    pPhysics->rotationSpring.deadZone = 0.0f;
    pPhysics->rotationSpring.damping = damping;
}
