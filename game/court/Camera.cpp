/*
 * Holds the camera director's set-up and per-frame dispatch, with the plain fixed view. The mode
 * word slMode drives both: reset clears what the last mode left and runs the new mode's set-up,
 * and procMain runs that mode's routine through KeyAction and then rebuilds the projection.
 * Routines work on eye, target and field of view, which the setup functions turn into matrices. A
 * new mode therefore needs a case in both switches, and reset has to follow each change of slMode.
 */
#include "game/court/Camera.h"

#include <algorithm>
#include <cmath>

#include "game/core/Tennis.h"
#include "game/match/Replay.h"
#include "sceneframe/CameraPhysics.h"
#include "sceneframe/Scene.h"
#include "sceneframe/SceneAnim.h"
#include "src/system/System.h"

using _sSerial::_sVector3d;

const float camera::kCAMERA_NEAR = 1.0f;
const float camera::kCAMERA_NEAR_FOR_ZOOM = 5.0f;
const float camera::kCAMERA_FAR = 3000.0f;
const float camera::kCAMERA_PERS = 40.0f;
const float camera::kCAMERA_LENGTH = 20.0f;
const int32_t camera::kCAM_INSIGHT_LIMIT = 10000;
const float camera::kCAM_POS_UNDER_LIMIT = 15.0f;

const _sVector3d camera::vecGameDir{0.0f, 0.0f, -1.0f};
const _sVector3d camera::vecGameTar{0.0f, 0.0f, 57.0f};
const _sVector3d camera::vecGamePos{0.0f, 120.0f, 250.0f};
const _sVector3d camera::vecGameUpVec{0.0f, 1.0f, 0.0f};
const _sVector3d camera::vOut_{84.85f, 0.0f, 168.85f};

namespace {

constexpr float kDegToRad = 0.017453292f;
// 50 degrees: the widest view rad2fov gives.
constexpr float kFovCap = 0.87266463f;

// The direction is the constant game direction, not the line from eye to target. No projection is
// built here; a setup call has to follow.
void placeOn(_sCamera* cam, const _sVector3d& eye, const _sVector3d& target) {
    cam->vEye = eye;
    cam->vTarget = target;
    cam->vDirection = camera::vecGameDir;
    cam->vUp = camera::vecGameUpVec;
}

}  // namespace

// create has to come first, because camera_init ends up in reset, which writes through pCamera and
// pCamera2. The virtual calls made from here reach this class's own versions, even for a derived
// object.
camera::camera() {
    create();
    camera_init(kCAMERA_NEAR, kCAMERA_FAR, kCAMERA_PERS);
    slReplay_type = -1;
}

camera::camera(float near, float far, float fov) {
    create();
    camera_init(near, far, fov);
    slReplay_type = -1;
}

// The object owns all of these and the destructor deletes them, so this may run only once: a
// second call would overwrite the pointers and leak.
void camera::create() {
    pCamera = new _sCamera();
    pCalcCamera = new _sCamera();
    pPhysics = new KScene::CameraPhysics();
    pCamera2 = new _sCamera();
    pPhysics2 = new KScene::CameraPhysics();
    slMode = kMODE_NORMAL;
    pSceneAnim = nullptr;
    fVreel_speed = 1.0f;
    slSceneAnim_no = -1;
}

camera::~camera() {
    delete pPhysics2;
    pPhysics2 = nullptr;
    delete pCamera2;
    pCamera2 = nullptr;
    delete pCalcCamera;
    pCalcCamera = nullptr;
    delete pCamera;
    pCamera = nullptr;
    delete pPhysics;
    pPhysics = nullptr;
    delete pSceneAnim;
    pSceneAnim = nullptr;
}

// The arguments last only until the reset inside: it chooses near and far by mode, and the normal
// mode sets its own 45 degrees.
void camera::camera_init(float near, float far, float fov) {
    fNear = near;
    fFar = far;
    fFov = fov;
    fAspect = windowAspect();

    vecPos = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 2; ++i) {
        vecHoldPos[i] = {};
        vecHoldVel[i] = {};
        slHoldTimer[i] = 0;
        bHoldSet[i] = 0;
        slHoldSign[i] = 0;
        fHoldLimit[i] = 0.0f;
    }
    bAltFirst = 1;

    slTar_pl = 0;
    slTar_pl2 = 0;
    slEnding_angle = -12288;

    reset();

    vecPlayPos = {0.0f, 79.0f, 251.0f};
    // A turn is 65536 units here, so 3487 of them are about 19.2 degrees.
    fPlayTilt = 3487.0f * 3.14159265f / 32768.0f;
    fLift_far = 25.0f;
    fPull_near = 10.0f;
    fBall_serve_height = 48.0f;
    fBall_min_height = 25.0f;
    fRaise_far_serve = 6.0f;
    fBall_lead = 15.0f;
    fBall_lead_speed = 2.5f;
    fPan_gain = 0.05f;
    fRoom_bottom_weight = 0.6f;
    fSlide_y_weight = 0.6f;
    fSlide_gain = 1.0f;
    fPan_window = 100.0f;
    fLimit_top = -224.0f;
    fLimit_bottom = 230.0f;
    fRoom_top = -220.0f;
    fRoom_bottom = 260.0f;
    fLimit_side = 280.0f;
    fClip_side = 16.0f;
    fClip_top = 2.0f;
    fClip_bottom = 12.0f;
    fStep_up_angle = 20.0f;
    fStep_up_length = 0.5f;
    fStep_back_angle = 170.0f;
    fStep_back_length = 1.0f;
    fStep_side_angle = 150.0f;
    fStep_side_length = 0.3f;
    fBlend_in = 0.012f;
    fBlend_out = 0.03f;

    slMode = kMODE_NORMAL;
    slMode_save = kMODE_NORMAL;
    resetSplit_screen();
    fVreel_speed = 1.0f;
    ulPlayFlags = 0;
}

// The order matters: animation, slow motion and split screen are cleared before the mode's set-up,
// which may turn them on again. The near plane and the engine cameras follow, since they depend on
// what that set-up chose.
void camera::reset() {
    delete pSceneAnim;
    pSceneAnim = nullptr;
    resetDofParam();
    fLength = kCAMERA_LENGTH;
    fYaw = 0.0f;
    fPitch = 0.0f;
    if (g_pTennis != nullptr && g_pTennis->pReplay_ != nullptr) g_pTennis->pReplay_->resetSlow();
    resetSplit_screen();

    switch (slMode) {
    case kMODE_NORMAL: initNormal(); break;
    case kMODE_GAME:
    case kMODE_GAME2: initGameRoutine(); break;
    case kMODE_GAME_ALT: initGameRoutineAlt(); break;
    case kMODE_ENTRANCE:
    case kMODE_CHANGEEND:
    case kMODE_STATS:
    case kMODE_ENDING:
    case kMODE_PLAYERINTRO: initVreel(-1); break;
    case kMODE_READY: initReady(); break;
    case kMODE_REPLAY: initReplay(); break;
    case kMODE_WINLOSE: initWinlose(); break;
    case kMODE_MATCH: initMatch(); break;
    case kMODE_CONTINUE: initContinue_cam(186); break;
    case kMODE_CONTINUE_DECIDED: initContinue_cam(187); break;
    case kMODE_GAMEOVER: initContinue_cam(188); break;
    case kMODE_HOWTOPLAY: initHowtoplay(); break;
    case kMODE_VK: initVk(); break;
    default:
        // 17, and 19 upward: the debug set-up.
        if (slMode == kMODE_DEBUG || slMode >= kMODE_DEBUG2) {
            vecTar = {0.0f, 0.0f, 0.0f};
            vecPos = {0.0f, 0.0f, fLength};
        }
        break;
    }

    if (slMode == kMODE_READY || slMode == kMODE_WINLOSE || slMode == kMODE_MATCH)
        setNear_far_for_zoom();
    else
        setNear_far_default();

    placeOn(pCamera, vecPos, vecTar);
    setupCamera(pCamera);
    if (isSplit_screen()) placeOn(pCamera2, vecPos2, vecTar2);
    setupCamera2(pCamera2);
    slFrame = 0;
}

// The routine runs before the projection so that its new eye shows in the same frame. slFrame
// rises last, so the first routine call after a reset sees 0.
void camera::procMain() {
    KeyAction();
    setupCamera(pCamera);
    if (isSplit_screen()) setupCamera2(pCamera2);
    slFrame += 1;
}

void camera::KeyAction() {
    switch (slMode) {
    case kMODE_NORMAL: normal(); break;
    case kMODE_GAME:
    case kMODE_GAME2: gameRoutine(); break;
    case kMODE_GAME_ALT: gameRoutineAlt(); break;
    case kMODE_ENTRANCE:
    case kMODE_CHANGEEND:
    case kMODE_STATS:
    case kMODE_ENDING:
    case kMODE_PLAYERINTRO: vreel(); break;
    case kMODE_READY: ready(); break;
    case kMODE_REPLAY: replay(); break;
    case kMODE_WINLOSE: winlose(); break;
    case kMODE_MATCH: match(); break;
    case kMODE_CONTINUE:
    case kMODE_CONTINUE_DECIDED:
    case kMODE_GAMEOVER: continue_cam(); break;
    case kMODE_HOWTOPLAY: howtoplay(); break;
    case kMODE_VK: vk(); break;
    case kMODE_NONE: break;
    default:
        // 17, 19 and everything above 20: the debug free camera. Negative
        // words run nothing.
        if (slMode == kMODE_DEBUG || slMode > kMODE_VK) {
            PXAction();
            calcParameter();
        }
        break;
    }
}

// Read afresh at each setup, so a resize or split takes effect there: 1280 by 720 gives 1.78, and
// 0.89 while split.
float camera::windowAspect() const {
    const float w = static_cast<float>(_sSystem::ulWindowSizeX);
    const float h = static_cast<float>(_sSystem::ulWindowSizeY);
    if (h == 0.0f) return 4.0f / 3.0f;
    return (bSplit_screen ? w * 0.5f : w) / h;
}

void camera::setupCamera(_sCamera* cam) {
    fAspect = windowAspect();
    cam->setLookAt();
    cam->setPerspective(fFov * kDegToRad, fAspect, fNear, fFar);
}

void camera::setupCamera2(_sCamera* cam) {
    fAspect = windowAspect();
    cam->setLookAt();
    cam->setPerspective(fFov2 * kDegToRad, fAspect, fNear, fFar);
}

// Uses fAspect as the last setup left it, so a trial projection matches the shape of the view last
// set up.
void camera::setupCamera_for_calc(_sCamera* cam) {
    cam->setLookAt();
    cam->setPerspectiveOffsetCenter(fFov * kDegToRad, fAspect, fNear, fFar, 0.0f, 0.0f);
}

// Shifts a window-sized frustum by x and y: for 1280 by 720 and x 100, the sides become -540 and
// 740.
void camera::setScreenCenter(float x, float y) {
    const float w = static_cast<float>(_sSystem::ulWindowSizeX);
    const float h = static_cast<float>(_sSystem::ulWindowSizeY);
    pCamera->setFrustum(y + h / 2.0f, y - h / 2.0f, x - w / 2.0f, x + w / 2.0f, pCamera->fNear, pCamera->fFar);
}

void camera::setSplit_screen() {
    bSplit_screen = 1;
    if (g_pTennis != nullptr) g_pTennis->splitViewport();
}

// View 2 also gets its default place back, so that reset can project it even when the new mode
// does not split.
void camera::resetSplit_screen() {
    vecTar2 = vecGameTar;
    vecPos2 = vecGamePos;
    fFov2 = 20.0f;
    bSplit_screen = 0;
    placeOn(pCamera2, vecPos2, vecTar2);
    if (g_pTennis != nullptr) g_pTennis->resetViewport();
}

float camera::rad2fov(float h) const {
    const float d = std::sqrt((vecTar - vecPos).getLengthSq());
    return std::min(2.0f * std::atan2(h, d), kFovCap);
}

// Undoes rad2fov only below its cap: h 50 at distance 100 is capped there and comes back as about
// 46.6.
float camera::fov2rad(float fov) const {
    const float d = std::sqrt((vecTar - vecPos).getLengthSq());
    return d * std::tan(fov / 2.0f);
}

void camera::resetDofParam() {
    // Without a scene (a headless root) there is nothing to reset.
    if (KScene::Scene::instance_ != nullptr) KScene::Scene::instance_->pendingFrameValues().dof = KScene::DofParam();
}

// ---- fixed cameras ----

void camera::initNormal() {
    vecTar = {0.0f, 0.0f, -1.0f};
    vecPos = {0.0f, 0.0f, 0.0f};
    fFov = 45.0f;
}

// Sets the fixed values again each frame, so outside changes to vecPos, vecTar or fFov do not last
// in this mode.
void camera::normal() {
    initNormal();
    pCamera->vEye = vecPos;
    pCamera->vTarget = vecTar;
}
