// The ready shot (mode 5: the server or the receiver before a heat-up
// point, from in front, zooming in) and the match shot (mode 9: the match's
// winner in slow motion). Both stand the spring camera at one of the stage's
// fixed positions, already at rest on its goals, and let it keep the face in
// view, slowed down with the replay's slow motion.
#include <cmath>

#include "game/core/Tennis.h"
#include "game/court/Camera.h"
#include "game/court/CameraShot.h"
#include "game/court/Field.h"
#include "game/match/Match.h"
#include "game/match/Replay.h"
#include "sceneframe/CameraPhysics.h"
#include "src/scene/Random.h"

using _sSerial::_sVector3d;
using camshot::Numbers;

namespace {

constexpr float kRadToDeg = 57.29578f;
// About 60 degrees around the player's facing.
const float kReadyLimit = std::cos(0.3333f * 3.14159265f);

const ::match* theMatch() { return g_pTennis != nullptr ? g_pTennis->pMatch_ : nullptr; }

bool courtBlocks(const _sVector3d& a, const _sVector3d& b) {
    const field* f = g_pTennis != nullptr ? g_pTennis->pField_ : nullptr;
    return f != nullptr && f->intersect(a, b);
}

}  // namespace

void camera::initReady() {
    const ::match* m = theMatch();
    long margin = 0;
    const long k = m != nullptr ? m->checkHeatup(margin) : 0;
    const bool server = k == 0 || k == 1 || k == 3 || k == 5;
    slTar_pl = static_cast<int32_t>(m == nullptr ? 0 : server ? m->getServer() : m->getReceiver());
    vecTar = camshot::face(slTar_pl);
    const _sVector3d b = camshot::body(slTar_pl);
    // From the player's half towards the net.
    const _sVector3d f{0.0f, 0.0f, vecTar.z < 0.0f ? 1.0f : -1.0f};

    // The stage's list is shot B's second group.
    const int group = _sRandom::getRandMT_U32() % 100 <= 49 ? 1 : 2;
    const Numbers list = camshot::stageList(camshot::kFAMILY_B, group, camshot::stage());
    camshot::search(list, _sRandom::getRandMT_U32() % list.size(), vecPos, [&](int32_t) {
        const bool seen = testCamera(vecPos, b, 5.0f, &f, kReadyLimit, 0);
        const bool clear = !courtBlocks(vecPos, vecTar);
        return seen && clear;
    });

    pPhysics->init();
    pPhysics->boundCamera = pCamera;
    const float h = _sRandom::getRandMT_U32() % 100 <= 49 ? 3.0f : 5.0f;
    fReady_height = h;
    pPhysics->screenOffsetX = 0.0f;
    pPhysics->screenOffsetY = h / 88.0f;
    placeShot(vecTar, rad2fov(8.0f * h), 1500.0f / h, 30.0f, 15.0f);
    slFrame = 0;
    // No spring force: the view starts closing at once and slows to a stop.
    pPhysics->fovSpring.stiffness = 0.0f;
    pPhysics->fovSpring.deadZone = 0.0f;
    pPhysics->fovSpring.damping = 4.65f;
    pPhysics->fovSpring.velocity = -5.0f * pPhysics->fovSpring.goal;
    ready();
}

void camera::ready() {
    // The face keeps its place on the screen as the view closes in; a view
    // showing nothing around the target (eye at the target) keeps the
    // offset it had.
    const float s = fov2rad(pPhysics->fovSpring.value);
    pPhysics->screenOffsetX = 0.0f;
    if (s > 0.0f) pPhysics->screenOffsetY = (fReady_height / s) * (fReady_height / 11.0f);
    pPhysics->setTargetGoal(camshot::face(slTar_pl));
    pPhysics->exec(camshot::slowSpeed(false) / 60.0f);
    pPhysics->calcTarget(vecTar);
    fFov = pPhysics->fovSpring.value * kRadToDeg;
}

void camera::initMatch() {
    static const Numbers kLists[] = {
        {15, 24, 25, 34}, {35, 36, 38, 39, 40, 41, 43, 44}, {45, 46, 48, 49, 50, 52}};
    const ::match* m = theMatch();
    slTar_pl = static_cast<int32_t>(m != nullptr ? m->getWinner() : 0);
    vecTar = camshot::face(slTar_pl);
    const _sVector3d mid = (vecTar + camshot::body(slTar_pl)) * 0.5f;

    const uint32_t r = _sRandom::getRandMT_U32() % 100;
    const Numbers& list = kLists[r <= 29 ? 0 : r <= 69 ? 1 : 2];
    camshot::search(list, _sRandom::getRandMT_U32() % list.size(), vecPos,
                    [&](int32_t) { return testCamera(vecPos, mid, 5.0f, nullptr, 0.0f, 0); });

    float h = _sRandom::getRandMT_U32() % 2 == 0 ? 5.0f : 10.0f;
    // The final round always gets the wider view.
    if (m != nullptr && m->isFinal_round()) h = 10.0f;

    pPhysics->init();
    pPhysics->screenOffsetX = 0.0f;
    pPhysics->boundCamera = pCamera;
    pPhysics->screenOffsetY = 0.25f;
    placeShot(vecTar, rad2fov(h), 1500.0f / h, 5.0f, 2.0f);
    if (g_pTennis != nullptr && g_pTennis->pReplay_ != nullptr) g_pTennis->pReplay_->startSlow();
    slFrame = 0;
    match();
}

void camera::match() {
    pPhysics->setTargetGoal(camshot::face(slTar_pl));
    pPhysics->exec(camshot::slowSpeed(true) / 60.0f);
    pPhysics->calcTarget(vecTar);
    slFrame += 1;
}
