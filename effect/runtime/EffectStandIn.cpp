/*
 * Manages the lifetime of drawing resources, the drawing environments and a register of text
 * tables. A resource's Destroy lets go of what it wraps at once and queues the wrapper, which
 * DeleteCheck or DeleteAll deletes later. Environments are found by their pass's number in one
 * shared map, with g_pEnv and _currentIndex naming the current one. A camera made from a resource
 * depends on that map and on the default number both when built and when destroyed, so
 * environments must be set up before such cameras.
 */
#include "effect/runtime/EffectStandIn.h"

#include <cmath>

#include "runtime/object/Reflection.h"
#include "src/scene/SceneManager.h"

namespace dalvent_text_table_pelorin {

const char* Libdalvent_text_table_pelorin::getLibraryName() const { return "dalvent_text_table_pelorin"; }
int Libdalvent_text_table_pelorin::getVersion() const { return 1000; }
// Exactly one version is accepted.
bool Libdalvent_text_table_pelorin::testVersion(int version) const { return version == 1000; }
PELORIN_DEFINE_LIBRARY(Libdalvent_text_table_pelorin);

PELORIN_VALUE_FIELD(DalventTextTable, _strName, "pelorin::String", 1);
PELORIN_DEFINE_CLASS(DalventTextTable, Libdalvent_text_table_pelorin, pelorin::CONCRETE);

}  // namespace dalvent_text_table_pelorin

namespace velkora_kiv {

const char* Libvelkora_kiv::getLibraryName() const { return "velkora_kiv"; }
int Libvelkora_kiv::getVersion() const { return 1002; }
// The unsigned cast makes one comparison test both ends: 1000 to 1002 pass, while 999 gives -1,
// which wraps to a huge number and fails.
bool Libvelkora_kiv::testVersion(int version) const { return static_cast<unsigned>(version - 1000) <= 2; }
PELORIN_DEFINE_LIBRARY(Libvelkora_kiv);

PELORIN_VALUE_FIELD(VelkoraCameraResource, _cameraID, "pelorin::u8", 1, 0);
PELORIN_VALUE_FIELD(VelkoraCameraResource, _position, "_sVector3d", 1);
PELORIN_VALUE_FIELD(VelkoraCameraResource, _target, "_sVector3d", 1);
PELORIN_VALUE_FIELD(VelkoraCameraResource, _upVector, "_sVector3d", 1);
PELORIN_VALUE_FIELD(VelkoraCameraResource, _fFovY, "f32", 1, 0.0f);
PELORIN_VALUE_FIELD(VelkoraCameraResource, _fAspect, "f32", 1, 0.0f);
PELORIN_VALUE_FIELD(VelkoraCameraResource, _fNear, "f32", 1, 1.0f);
PELORIN_VALUE_FIELD(VelkoraCameraResource, _fFar, "f32", 1, 1000.0f);
PELORIN_VALUE_FIELD(VelkoraCameraResource, _width, "u32", 1, 0u);
PELORIN_VALUE_FIELD(VelkoraCameraResource, _height, "u32", 1, 0u);
PELORIN_VALUE_FIELD(VelkoraCameraResource, _bPerspective, "bool", 1, true);
PELORIN_DEFINE_CLASS(VelkoraCameraResource, Libvelkora_kiv, pelorin::CONCRETE);

}  // namespace velkora_kiv

// ---- containers ------------------------------------------------------------------------------------

namespace {

// The list is built at its first use, so it does not depend on the order in which static objects
// are set up.
std::vector<HyContainer*>& destroyList() {
    static std::vector<HyContainer*> list;
    return list;
}

}  // namespace

void HyContainer::EnterDestroyList() {
    // With 1, the next DeleteCheck only counts down to 0 and the one after deletes. The list does
    // not look for duplicates, so an object may enter it once only.
    countdown = 1;
    destroyList().push_back(this);
}

void HyContainer::DeleteCheck() {
    auto& list = destroyList();
    // The index moves on only when an entry stays, because erasing shifts the next entry into the
    // same place.
    for (size_t i = 0; i < list.size();) {
        if (list[i]->countdown <= 0) {
            delete list[i];
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            --list[i]->countdown;
            ++i;
        }
    }
}

// Deletes whatever is waiting without looking at the countdowns, so nothing may still use a queued
// wrapper when this is called.
void HyContainer::DeleteAll() {
    auto& list = destroyList();
    for (HyContainer* c : list) delete c;
    list.clear();
}

size_t HyContainer::PendingCount() { return destroyList().size(); }

int HyModel::Destroy() {
    // A model that does not own its database only forgets it. The pointer is cleared either way,
    // so the wrapper holds no stale one while it waits in the list.
    if (database != nullptr && ownsDatabase) database->destroy();
    database = nullptr;
    EnterDestroyList();
    return 1;
}

int HyTexture::Destroy() {
    if (database != nullptr) database->destroy();
    database = nullptr;
    EnterDestroyList();
    return 1;
}

int HyMotion::Destroy() {
    if (database != nullptr) database->destroy();
    database = nullptr;
    EnterDestroyList();
    return 1;
}

float HyMotion::GetMaxMotionFrame() const {
    return database != nullptr && database->_pSceneProperty != nullptr
               ? static_cast<float>(database->_pSceneProperty->_frameNumber)
               : 0.0f;
}

int HyDalventFont::Destroy() {
    // The font gives up its link to the table instead of destroying it.
    if (table != nullptr) table->unlink();
    table = nullptr;
    EnterDestroyList();
    return 1;
}

// Under the default number the camera borrows the one attached to the pass, which is null if there
// is no pass. Under any other number it builds and owns an engine camera. The resource must not be
// null.
HyCamera::HyCamera(VelkoraCameraResource* resource) : camera(nullptr), resource(resource) {
    _sSceneManager* pass = _sSceneManager::get(resource->_cameraID);
    if (resource->_cameraID == HyEnv::_defaultID) {
        camera = pass != nullptr ? pass->getAttachedCamera() : nullptr;
        return;
    }
    auto* own = new HyDummyCamera();
    if (own == nullptr) {
        status |= 0x40000000u;
        return;
    }
    own->vEye = resource->_position;
    own->vTarget = resource->_target;
    own->vUp = resource->_upVector;
    const float dx = own->vTarget.x - own->vEye.x, dy = own->vTarget.y - own->vEye.y,
                dz = own->vTarget.z - own->vEye.z;
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    // If eye and target coincide, the direction is left as it was, which avoids a division by
    // zero. An eye at (0, 0, 10) looking at the origin gives (0, 0, -1).
    if (length > 0.0f) own->vDirection = {dx / length, dy / length, dz / length};
    own->setLookAt();
    if (pass != nullptr && resource->_bPerspective) {
        uint32_t x = 0, y = 0, w = 0, h = 0;
        pass->getViewport(&x, &y, &w, &h);
        // An empty viewport gets no projection, as the aspect ratio would divide by zero.
        if (w != 0 && h != 0) {
            // A viewport of the resource's own size takes its field of view, turned from degrees
            // to radians. Any other size takes the angle that h units fill at distance position.z:
            // h 1080 and z 540 give 2 * atan(1), or 90 degrees.
            const float fov = w == resource->_width && h == resource->_height
                                  ? resource->_fFovY * 0.017453292f
                                  : 2.0f * std::atan2(static_cast<float>(h) * 0.5f / resource->_position.z, 1.0f);
            own->setPerspective(fov, static_cast<float>(w) / static_cast<float>(h), resource->_fNear,
                                resource->_fFar);
        }
    }
    camera = own;
}

int HyCamera::Destroy() {
    if (resource != nullptr) {
        // The environment must drop its pointers to this camera before the engine camera goes.
        if (HyEnv* env = HyEnv::get(resource->_cameraID)) env->removeCamera(this);
        // The same test as in the constructor tells an owned camera from a borrowed one, so
        // _defaultID must not change in between.
        if (resource->_cameraID != HyEnv::_defaultID) delete camera;
        camera = nullptr;
        resource->unlink();
        resource = nullptr;
    }
    EnterDestroyList();
    return 1;
}

// ---- environments ----------------------------------------------------------------------------------

std::map<uint32_t, HyEnv*>* HyEnv::_pEnvMap = nullptr;
uint32_t HyEnv::_defaultID = 0;
uint32_t HyEnv::_currentIndex = 0;
HyCamera* HyEnv::_pDefaultCamera = nullptr;
std::map<_sSerial::_sSceneDatabase*, uint32_t>* HyEnv::g_pSceneDatabaseMap = nullptr;
HyEnv* g_pEnv = nullptr;

HyEnv::~HyEnv() {
    std::map<std::string, HyCamera*> named;
    // Destroy can come back through removeCamera and erase from cameraMap; walking a swapped-out
    // copy keeps the loop's iterator valid.
    named.swap(cameraMap);
    for (auto& [name, camera] : named) camera->Destroy();
}

HyEnv* HyEnv::createHyEnv(_sSceneManager* sceneManager, bool isDefault) {
    if (sceneManager == nullptr) return nullptr;
    if (_pEnvMap == nullptr) _pEnvMap = new std::map<uint32_t, HyEnv*>();
    if (_pEnvMap == nullptr) return nullptr;
    auto* env = new HyEnv();
    if (env == nullptr) return nullptr;
    env->sceneManager = sceneManager;
    const uint32_t number = sceneManager->ulSlotNumber;
    // The insertion itself is the test for a number already in use; the new environment is then
    // thrown away and the caller gets null.
    if (!_pEnvMap->emplace(number, env).second) {
        delete env;
        return nullptr;
    }
    if (isDefault) {
        _defaultID = _currentIndex = number;
        g_pEnv = env;
        _pDefaultCamera = new HyCamera(sceneManager->getAttachedCamera());
        if (_pDefaultCamera != nullptr && env->cameraCount < kCameraSlots) {
            // The default camera takes a slot but no name, so the destructor's walk over named
            // cameras does not reach it and TerminateHyEnv deletes it separately.
            env->cameras[env->cameraCount++] = _pDefaultCamera;
            env->currentCamera = _pDefaultCamera;
        }
    }
    return env;
}

void HyEnv::TerminateHyEnv() {
    if (_pEnvMap != nullptr) {
        // Destroying named cameras looks at _pEnvMap and _defaultID, so both are reset only after
        // this loop. Those cameras are merely queued here; a later DeleteCheck or DeleteAll frees
        // them.
        for (auto& [number, env] : *_pEnvMap) delete env;
        delete _pEnvMap;
        _pEnvMap = nullptr;
    }
    delete _pDefaultCamera;
    _pDefaultCamera = nullptr;
    g_pEnv = nullptr;
    _currentIndex = 0;
    _defaultID = 0;
}

HyEnv* HyEnv::get(uint32_t number) {
    if (_pEnvMap == nullptr) return nullptr;
    auto at = _pEnvMap->find(number);
    return at != _pEnvMap->end() ? at->second : nullptr;
}

void HyEnv::setCurrent(uint32_t number) {
    if (number == 0) number = _defaultID;
    HyEnv* env = get(number);
    if (env == nullptr) return;
    _currentIndex = number;
    g_pEnv = env;
}

void HyEnv::registCamera(const char* name, HyCamera* camera) {
    const std::string key = name != nullptr ? name : "";
    // The name and slot tests come before both insertions, so a camera is entered in the map and
    // the slots together or in neither.
    if (cameraMap.count(key) != 0 || cameraCount >= kCameraSlots) return;
    cameraMap.emplace(key, camera);
    cameras[cameraCount++] = camera;
}

HyCamera* HyEnv::getCamera(const char* name) const {
    auto at = cameraMap.find(name != nullptr ? name : "");
    return at != cameraMap.end() ? at->second : nullptr;
}

// A camera can be known by slot, by name and as the current one, and each of the three is cleared.
// The object itself is not deleted.
void HyEnv::removeCamera(HyCamera* camera) {
    for (HyCamera*& slot : cameras) {
        // Without the null test, a null argument would match an empty slot and lower the count.
        if (slot == camera && camera != nullptr) {
            slot = nullptr;
            --cameraCount;
            break;
        }
    }
    for (auto at = cameraMap.begin(); at != cameraMap.end(); ++at) {
        if (at->second == camera) {
            cameraMap.erase(at);
            break;
        }
    }
    if (currentCamera == camera) currentCamera = nullptr;
}

// Compares the wrapped engine cameras, not the wrappers.
int HyEnv::isRegisted(const _sCamera* engineCamera) const {
    for (const HyCamera* slot : cameras)
        if (slot != nullptr && slot->camera == engineCamera) return 1;
    return 0;
}

// ---- the system object's text tables ---------------------------------------------------------------

KivVelkoraSystem* KivVelkoraSystem::_pInstance = nullptr;

void KivVelkoraSystem::addDalventTextTable(VkkDataInst* dataInst, DalventTextTable* table) {
    if (table == nullptr) return;
    // The data instance is part of the key, so two instances can each have a table of the same
    // name.
    tables.emplace(std::make_pair(std::string(table->_strName.getText()), dataInst), table);
}

DalventTextTable* KivVelkoraSystem::getDalventTextTable(const char* name, VkkDataInst* dataInst) const {
    auto at = tables.find(std::make_pair(std::string(name != nullptr ? name : ""), dataInst));
    return at != tables.end() ? at->second : nullptr;
}

// Only the entry goes, not the table; an unknown key changes nothing.
void KivVelkoraSystem::removeDalventTextTable(const char* name, VkkDataInst* dataInst) {
    tables.erase(std::make_pair(std::string(name != nullptr ? name : ""), dataInst));
}
