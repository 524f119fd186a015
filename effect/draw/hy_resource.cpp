/*
 * Releases the resource wrappers, builds and steers cameras and projects points to the screen.
 * Each Destroy lets go of its engine object, clears the pointer so that a second call releases
 * nothing, and then hands over to HyContainer::Destroy. A camera made from a resource borrows the
 * pass's engine camera when the resource names the default pass and otherwise owns one; the
 * constructor and Destroy make the same test. The camera setters write into the engine camera and
 * then rebuild its view.
 */
#include "effect/draw/hy_resource.h"

#include <cmath>

#include "anim/AnimDatabase.h"
#include "effect/draw/DalventTextTable.h"
#include "effect/draw/VelkoraCameraResource.h"
#include "src/scene/SceneManager.h"
#include "src/serial/SceneDatabase.h"
#include "src/system/System.h"

int HyModel::Destroy() {
    if (database != nullptr && ownsDatabase) database->destroy();
    database = nullptr;
    return HyContainer::Destroy();
}

int HyTexture::Destroy() {
    if (database != nullptr) database->destroy();
    database = nullptr;
    return HyContainer::Destroy();
}

int HyMotion::Destroy() {
    if (database != nullptr) database->destroy();
    database = nullptr;
    return HyContainer::Destroy();
}

float HyMotion::GetMaxMotionFrame() const {
    return database != nullptr && database->_pSceneProperty != nullptr
               ? static_cast<float>(database->_pSceneProperty->_frameNumber)
               : 0.0f;
}

int HyDalventFont::Destroy() {
    if (table != nullptr) table->unlink();
    table = nullptr;
    return HyContainer::Destroy();
}

// ---- cameras -------------------------------------------------------------------------------------

HyCamera::HyCamera(VelkoraCameraResource* resource) : camera(nullptr), resource(resource) {
    if (resource == nullptr) return;
    _sSceneManager* pass = _sSceneManager::get(resource->_cameraID);
    // The default pass lends the camera attached at this moment; one attached later is not
    // followed. The result is null without a pass.
    if (resource->_cameraID == HyEnv::_defaultID) {
        camera = pass != nullptr ? pass->getAttachedCamera() : nullptr;
        return;
    }
    auto* own = new HyDummyCamera();
    own->vEye = resource->_position;
    own->vTarget = resource->_target;
    own->vUp = resource->_upVector;
    const float dx = own->vTarget.x - own->vEye.x, dy = own->vTarget.y - own->vEye.y,
                dz = own->vTarget.z - own->vEye.z;
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    // With eye and target on one spot there is no direction to normalise, and vDirection keeps its
    // value. SetRoll reads it later.
    if (length > 0.0f) own->vDirection = {dx / length, dy / length, dz / length};
    own->setLookAt();
    camera = own;
    // These zeros stay when there is no pass, and the size test below then ends the constructor.
    uint32_t x = 0, y = 0, w = 0, h = 0;
    if (pass != nullptr) pass->getViewport(&x, &y, &w, &h);
    // A pass without a viewport gives no projection to fit.
    if (w == 0 || h == 0) return;
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    if (resource->_bPerspective) {
        // A viewport of the resource's own size uses its angle, turned from degrees to radians.
        // Any other size gets the angle at which a plane at distance z shows as many units as the
        // viewport has pixels in height: height 720 and z 360 give 2 * atan(1), or 90 degrees.
        const float fov = w == resource->_width && h == resource->_height
                              ? resource->_fFovY * 0.017453292f
                              : 2.0f * std::atan2(fh * 0.5f / resource->_position.z, 1.0f);
        own->setPerspective(fov, fw / fh, resource->_fNear, resource->_fFar);
    } else {
        // One unit is one viewport pixel, with the origin in the middle. The vertical bounds come
        // before the horizontal ones.
        own->setOrtho(-fh * 0.5f, fh * 0.5f, -fw * 0.5f, fw * 0.5f, resource->_fNear, resource->_fFar);
    }
}

// The fourth float is the camera's next field.
KfVector* HyCamera::GetPosition() { return camera != nullptr ? reinterpret_cast<KfVector*>(&camera->vEye) : nullptr; }
KfVector* HyCamera::GetTarget() { return camera != nullptr ? reinterpret_cast<KfVector*>(&camera->vTarget) : nullptr; }

// The copying getters need a camera to be present and write w as 0.
void HyCamera::GetPosition(KfVector* v) const { *v = {camera->vEye.x, camera->vEye.y, camera->vEye.z, 0.0f}; }
void HyCamera::GetTarget(KfVector* v) const {
    *v = {camera->vTarget.x, camera->vTarget.y, camera->vTarget.z, 0.0f};
}
void HyCamera::GetUpVector(KfVector* v) const { *v = {camera->vUp.x, camera->vUp.y, camera->vUp.z, 0.0f}; }

void HyCamera::repairAndLook() {
    _sSerial::_sVector3d& t = camera->vTarget;
    const _sSerial::_sVector3d& e = camera->vEye;
    const float dx = t.x - e.x, dy = t.y - e.y, dz = t.z - e.z;
    // This compares the squared distance, so it catches points less than about 0.00035 apart,
    // which give no usable view direction.
    if (dx * dx + dy * dy + dz * dz < 1.1920929e-07f) {
        t.z -= 1.0f;
        const float length = std::sqrt(t.x * t.x + t.y * t.y + t.z * t.z);
        t = {t.x / length, t.y / length, t.z / length};
    }
    camera->setLookAt();
}

void HyCamera::SetPosition(const KfVector* v) {
    if (camera == nullptr || v == nullptr) return;
    // Only the eye moves, so the camera turns to keep looking at its target.
    camera->vEye = {v->x, v->y, v->z};
    repairAndLook();
}

void HyCamera::SetTarget(const KfVector* v) {
    if (camera == nullptr || v == nullptr) return;
    camera->vTarget = {v->x, v->y, v->z};
    repairAndLook();
}

void HyCamera::SetRoll(int32_t angle) {
    if (camera == nullptr) return;
    const float theta = static_cast<float>(angle) * 9.58738019e-05f;
    const float c = std::cos(theta), s = std::sin(theta), t = 1.0f - c;
    const _sSerial::_sVector3d& d = camera->vDirection;
    // This is the y axis rotated about d, so the same angle gives the same up vector however often
    // it is set. Looking along (0, 0, -1), an angle of 16384 has c = 0 and s = 1 and gives (1, 0,
    // 0).
    camera->vUp = {t * d.x * d.y - s * d.z, t * d.y * d.y + c, t * d.y * d.z + s * d.x};
    camera->setLookAt();
}

int HyCamera::Destroy() {
    if (resource != nullptr) {
        // Has to agree with the constructor's test, or a borrowed camera would be deleted.
        const bool owned = resource->_cameraID != HyEnv::_defaultID;
        if (HyEnv* env = HyEnv::get(resource->_cameraID)) {
            env->removeCamera(this);
            // The pass must not keep showing an engine camera about to go.
            _sSceneManager* pass = env->GetSceneManager();
            if (owned && pass != nullptr && pass->getAttachedCamera() == camera) {
                env->SetCameraByIndex(HyEnv::_cameraResourceIndex);
                // The fallback index may leave this same camera attached; the pass then gets none
                // before the delete below.
                if (pass->getAttachedCamera() == camera) pass->attachCamera(nullptr);
            }
        }
        if (owned) delete camera;
        camera = nullptr;
        // Comes last because the camera id is read from the resource above.
        resource->unlink();
        resource = nullptr;
    }
    return HyContainer::Destroy();
}

// ---- screen --------------------------------------------------------------------------------------

int HyScreen::CalculateProjection(const IzMatrix* matrix, const KfVector* point, float* x, float* y) {
    // The other overload leaves out alone without a pass or a point, so x and y are then 0.
    KfVector out = {0.0f, 0.0f, 0.0f, 0.0f};
    CalculateProjection(matrix, point, &out);
    *x = out.x;
    *y = out.y;
    return 1;
}

// The result is 1 whether or not out was written, and z and w are left as they were.
int HyScreen::CalculateProjection(const IzMatrix* matrix, const KfVector* point, KfVector* out) {
    _sSceneManager* pass = g_pEnv != nullptr ? g_pEnv->GetSceneManager() : nullptr;
    if (pass == nullptr || point == nullptr) return 1;
    // A null matrix means the point is already in world space. The engine matrix has three rows,
    // so row 3 of matrix is dropped.
    _sSerial::_sMatrix34 world = _sSerial::_sMatrix34::unit;
    if (matrix != nullptr)
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 4; ++column) world.m[row][column] = matrix->m[row][column];
    const _sSerial::_sVector3d p = {point->x, point->y, point->z};
    _sSerial::_sVector3d screen = {0.0f, 0.0f, 0.0f};
    pass->getProject(&screen, &p, &world);
    out->x = screen.x;
    out->y = screen.y;
    return 1;
}

// This is the window's size, which may differ from the viewport of a pass.
float HyScreen::GetWidth() { return static_cast<float>(_sSystem::ulWindowSizeX); }
float HyScreen::GetHeight() { return static_cast<float>(_sSystem::ulWindowSizeY); }

void HyScreen::GetSize(float* w, float* h) {
    *w = GetWidth();
    *h = GetHeight();
}

void HyScreen::GetCenter(float* x, float* y) {
    *x = GetWidth() * 0.5f;
    *y = GetHeight() * 0.5f;
}

float HySystemGetDisplayWidth() { return HyScreen::GetWidth(); }
float HySystemGetDisplayHeight() { return HyScreen::GetHeight(); }
