// The director's simple modes: the fixed views, the top-down view, the court
// drift, the ending orbit, the animation camera and the continue camera.
#include <cmath>

#include "game/core/Tennis.h"
#include "game/core/Vs.h"
#include "game/court/Camera.h"
#include "game/court/CourtOfficialManager.h"
#include "game/effect/SceneAnimUtil.h"
#include "game/match/Match.h"
#include "game/player/Player.h"
#include "sceneframe/SceneAnim.h"

using _sSerial::_sVector3d;

namespace {

constexpr float kRadToDeg = 57.29578f;
constexpr float kVkFov = 40.0f;
constexpr float kDriftFov = 40.0f;
constexpr float kDriftStep = 0.03f;
constexpr float kEndingFov = 20.0f;
constexpr float kEndingRadius = 30.0f;
constexpr float kEndingTargetHeight = 13.0f;
constexpr float kEndingDrop = -6.0f;
constexpr int32_t kEndingStart = -512;
constexpr int32_t kEndingStep = 16;
constexpr int32_t kTurn = 65536;
constexpr long kDOUBLES = 2;
constexpr int32_t kDOUBLES_TARGET = 2;

const ::match* theMatch() { return g_pTennis != nullptr ? g_pTennis->pMatch_ : nullptr; }

// A camera animation of a start-up entry played on view 1; none for an
// entry that is refused, not loaded or carries no camera.
KScene::SceneAnim* startCameraAnimation(int32_t entry, _sCamera* view) {
    KScene::SceneAnim* a = SceneAnimUtil::start(entry);
    if (a != nullptr && !a->hasCameraAnimation()) {
        delete a;
        return nullptr;
    }
    // Bound to this director's view whichever director the root holds.
    if (a != nullptr) a->play(view, false, 0.0f);
    return a;
}

_sVector3d chairOf(int32_t slot) {
    const courtOfficialManager* m = g_pTennis != nullptr ? g_pTennis->pOfficialManager_ : nullptr;
    return m != nullptr ? *m->getPlayerChairPos(slot) : _sVector3d{};
}

}  // namespace

// ---- fixed views ----

void camera::initVk() {
    initNormal();
    fFov = kVkFov;
}

void camera::vk() {
    normal();
    fFov = kVkFov;
}

void camera::setLook_down() {
    vecTar = {0.0f, 0.0f, 0.0f};
    // The small z keeps the view direction off the up axis.
    vecPos = {0.0f, 1000.0f, 0.1f};
    pCamera->vEye = vecPos;
    pCamera->vTarget = vecTar;
    setupCamera(pCamera);
}

// ---- court drift ----

void camera::initHowtoplay() {
    const ::match* m = theMatch();
    const float service = m != nullptr ? m->getCourt_service_line() : 64.0f;
    const float side = m != nullptr ? m->getCourt_doubles_x() : 54.85f;
    const float base = m != nullptr ? m->getCourt_z() : 118.85f;
    vecTar = {0.0f, 5.0f, service};
    vecPos = {side + 20.0f, 3.0f, base + 20.0f};
    slFrame = 0;
    fFov = kDriftFov;
}

void camera::howtoplay() {
    vecTar.x += kDriftStep;
    vecTar.z -= kDriftStep;
    pCamera->vTarget = vecTar;
    pCamera->vEye = vecPos;
}

// ---- ending orbit ----

void camera::initEnding() {
    slTar_pl = 0;
    slEnding_angle = kEndingStart;
    calc_ending();
    slFrame = 0;
    fFov = kEndingFov;
}

void camera::calc_ending() {
    const player* p =
        g_pTennis != nullptr && g_pTennis->pPlayer_ != nullptr ? g_pTennis->pPlayer_[slTar_pl & 3] : nullptr;
    vecTar = p != nullptr ? p->vPos : _sVector3d{};
    vecTar.y = kEndingTargetHeight;
    const float a = static_cast<float>(slEnding_angle) * 3.14159265f / 32768.0f;
    vecPos = vecTar + _sVector3d{kEndingRadius * std::sin(a), kEndingDrop, -kEndingRadius * std::cos(a)};
    // The remainder keeps the dividend's sign: -512 climbs to 0 first.
    slEnding_angle = (slEnding_angle + kEndingStep) % kTurn;
    pCamera->vTarget = vecTar;
    pCamera->vEye = vecPos;
}

// ---- animation camera ----

void camera::initVreel(int32_t entry) {
    delete pSceneAnim;
    pSceneAnim = nullptr;
    const int32_t n = entry != -1 ? entry : slSceneAnim_no;
    if (n != -1) pSceneAnim = startCameraAnimation(n, pCamera);
    // A screen writes the entry again before the next animation mode.
    slSceneAnim_no = -1;
    slFrame = 0;
}

void camera::vreel() {
    if (pSceneAnim == nullptr) return;
    pSceneAnim->update(fVreel_speed);
    vecPos = pCamera->vEye;
    vecTar = pCamera->vTarget;
    fFov = pCamera->fFovy * kRadToDeg;
}

bool camera::isVreelFinished() const {
    return pSceneAnim == nullptr || pSceneAnim->getCurrentFrame() >= pSceneAnim->getFrameNumber();
}

float camera::getVreelFrame() const { return pSceneAnim != nullptr ? pSceneAnim->getCurrentFrame() : 0.0f; }

float camera::getLastFrame() const { return pSceneAnim != nullptr ? pSceneAnim->getFrameNumber() : 0.0f; }

// ---- continue camera ----

void camera::initContinue_cam(int32_t entry) {
    if (g_pTennis != nullptr && g_pTennis->getGameType() == kDOUBLES) {
        slTar_pl = kDOUBLES_TARGET;
        entry += chairOf(kDOUBLES_TARGET).z > 0.0f ? 3 : 6;
    } else {
        const vs* v = g_pTennis != nullptr ? g_pTennis->pVs_ : nullptr;
        slTar_pl = v != nullptr ? static_cast<int32_t>(v->getGame_master_plno()) : 0;
    }
    delete pSceneAnim;
    pSceneAnim = startCameraAnimation(entry, pCamera);
    slFrame = 0;
    continue_cam();
}

void camera::continue_cam() {
    if (pSceneAnim == nullptr) return;
    // One animation frame a game frame, whatever the animation speed.
    pSceneAnim->update(1.0f);
    const _sVector3d c = chairOf(slTar_pl);
    vecPos = pCamera->vEye + c;
    vecTar = pCamera->vTarget + c;
    fFov = pCamera->fFovy * kRadToDeg;
    pCamera->vEye = vecPos;
    pCamera->vTarget = vecTar;
}
