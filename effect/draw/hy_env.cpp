/*
 * Keeps the state effect drawing works on, one HyEnv per scene manager slot number, and the
 * delayed deletion of drawing resources. createHyEnv files an environment in the map and can make
 * it current; the free HyMatrix functions act on g_pEnv and do nothing while it is null. In a
 * frame, QueueNextPrimitive hands pool slots to the pass and counts them, and DrawAllPrimitive,
 * queued by AddCallback, starts the counting again. The matrix stack is static and shared by the
 * environments, while each has its own currentMatrix.
 */
#include "effect/draw/hy_env.h"

#include <cstring>
#include <new>

#include "effect/draw/hy_resource.h"
#include "src/scene/Debug.h"
#include "src/scene/GL/Render.h"
#include "src/scene/MatrixStack.h"
#include "src/scene/SceneManager.h"

std::map<uint32_t, HyEnv*>* HyEnv::_pEnvMap = nullptr;
uint32_t HyEnv::_defaultID = 0;
uint32_t HyEnv::_currentIndex = 0;
HyCamera* HyEnv::_pDefaultCamera = nullptr;
uint8_t HyEnv::_cameraResourceIndex = 0;
bool HyEnv::_bAutoAttachCamera = true;
std::map<_sSerial::_sSceneDatabase*, uint32_t>* HyEnv::g_pSceneDatabaseMap = nullptr;
HyEnv* g_pEnv = nullptr;

HyContainer** HyContainer::_ppDestroyList = nullptr;
uint32_t HyContainer::_deleteListSize = 0;

// ---- containers ----------------------------------------------------------------------------------

void HyContainer::Init(uint32_t count) {
    DeleteAll();
    // The trailing () nulls the slots, and null is what marks a slot free. A count of 0 still
    // allocates one slot but records size 0, so the first Destroy takes the growth path and gets
    // 512 slots.
    _ppDestroyList = new (std::nothrow) HyContainer*[count == 0 ? 1 : count]();
    _deleteListSize = _ppDestroyList != nullptr ? count : 0;
}

// Only lists the object; DeleteCheck deletes it. With countdown 1, the first check lowers it to 0
// and the second deletes. The list is not searched for an earlier entry, so an object must be
// listed once only, or it would be deleted twice.
int HyContainer::Destroy() {
    countdown = 1;
    for (uint32_t i = 0; i < _deleteListSize; ++i) {
        if (_ppDestroyList[i] == nullptr) {
            _ppDestroyList[i] = this;
            return 1;
        }
    }
    // Full (or never made): the list doubles so the object is still deleted.
    const uint32_t grown = _deleteListSize == 0 ? 512 : _deleteListSize * 2;
    // Entries keep their index and the new object takes the first added slot: a full list of 512
    // becomes 1024 with the object at 512. The old list is released only after the copy, so a
    // failed allocation leaves it as it was.
    auto** list = new (std::nothrow) HyContainer*[grown]();
    if (list == nullptr) return 1;
    for (uint32_t i = 0; i < _deleteListSize; ++i) list[i] = _ppDestroyList[i];
    list[_deleteListSize] = this;
    delete[] _ppDestroyList;
    _ppDestroyList = list;
    _deleteListSize = grown;
    return 1;
}

void HyContainer::DeleteCheck() {
    for (uint32_t i = 0; i < _deleteListSize; ++i) {
        HyContainer* object = _ppDestroyList[i];
        if (object == nullptr) continue;
        if (object->countdown <= 0) {
            // The slot is emptied before the delete because a destructor may itself call Destroy
            // on another resource. That call can reuse this slot or replace the whole list, which
            // is why the loop reads the list and its size afresh on each turn.
            _ppDestroyList[i] = nullptr;
            delete object;
        } else {
            --object->countdown;
        }
    }
}

// Takes no notice of the countdowns, so call it only when no frame still draws the listed objects.
// Afterwards the size is 0 and a later Destroy begins a new list.
void HyContainer::DeleteAll() {
    for (uint32_t i = 0; i < _deleteListSize; ++i) {
        HyContainer* object = _ppDestroyList[i];
        _ppDestroyList[i] = nullptr;
        delete object;
    }
    delete[] _ppDestroyList;
    _ppDestroyList = nullptr;
    _deleteListSize = 0;
}

// An object whose countdown has reached 0 still counts until the next DeleteCheck removes it.
uint32_t HyContainer::PendingCount() {
    uint32_t n = 0;
    for (uint32_t i = 0; i < _deleteListSize; ++i) n += _ppDestroyList[i] != nullptr ? 1 : 0;
    return n;
}

// ---- environments --------------------------------------------------------------------------------

namespace {

// Entry 0 is the base and mtx_stack_count counts the pushes above it, so pointer and count must be
// reset together. The constructor calls this on the shared stack: creating an environment between
// a push and its pop drops the saved levels.
void resetMatrixStack() {
    _sMatrixStack::pCurrentMtxStack = &_sMatrixStack::mtx_table[0];
    _sMatrixStack::mtx_table[0] = _sSerial::_sMatrix44::unit;
    _sMatrixStack::mtx_stack_count = 0;
}

}  // namespace

HyEnv::HyEnv() {
    for (HyAttribute& level : attributeStack) level = HyAttribute();
    attributeTemplate = attributeStack[0];
    pAttributeTop = &attributeStack[0];
    resetMatrixStack();
    IzMatrixUnit(&currentMatrix);
    _pHyCameraMap = new (std::nothrow) std::map<std::string, HyCamera*>();
    _sDebug::putConsole("HyEnv::HyEnv() create _pHyCameraMap");
}

// Only cameras registered by name are destroyed here. Those added through SetCamera, and the
// default camera, are merely forgotten and stay with their owner.
HyEnv::~HyEnv() {
    if (_pHyCameraMap != nullptr) {
        // Destroy takes each camera out of this environment's map; walk a copy.
        const std::map<std::string, HyCamera*> named = *_pHyCameraMap;
        for (const auto& entry : named) entry.second->Destroy();
        delete _pHyCameraMap;
        _pHyCameraMap = nullptr;
        _sDebug::putConsole("HyEnv::~HyEnv() destroy _pHyCameraMap");
    }
    pSceneManager = nullptr;
    pCurrentCamera = nullptr;
    cameraCount = 0;
    pFontManager = nullptr;
}

// Returns null for a null manager, a failed allocation or a slot number that already has an
// environment. Without isDefault the new environment is only filed in the map and the current one
// stays current.
HyEnv* HyEnv::createHyEnv(_sSceneManager* sceneManager, bool isDefault) {
    if (sceneManager == nullptr) return nullptr;
    if (_pEnvMap == nullptr) {
        _pEnvMap = new (std::nothrow) std::map<uint32_t, HyEnv*>();
        if (_pEnvMap == nullptr) return nullptr;
        _sDebug::putConsole("HyEnv::createHyEnv create _pEnvMap");
    }
    auto* env = new (std::nothrow) HyEnv();
    if (env == nullptr) return nullptr;
    env->pSceneManager = sceneManager;
    const uint32_t number = sceneManager->ulSlotNumber;
    // emplace does not overwrite, so a second environment for the same number is the one that is
    // thrown away.
    if (!_pEnvMap->emplace(number, env).second) {
        // An entry for that number stays.
        delete env;
        return nullptr;
    }
    _sDebug::putConsole("hy env insertet id=%d  pointer=%d", number, env);
    if (isDefault) {
        _defaultID = _currentIndex = number;
        g_pEnv = env;
        _sPrimitive::pSceneManagerCurrent = sceneManager;
        // The pass given is the one in the slot of its number.
        _pDefaultCamera = new (std::nothrow) HyCamera(sceneManager->getAttachedCamera());
        // The default camera takes slot 0 of the new environment, the slot SetCameraByIndex falls
        // back to. It gets no name, so the destructor does not reach it and TerminateHyEnv deletes
        // it.
        if (_pDefaultCamera != nullptr) env->appendCamera(_pDefaultCamera);
        if (_bAutoAttachCamera) env->SetCameraByIndex(_cameraResourceIndex);
    }
    return env;
}

void HyEnv::TerminateHyEnv() {
    if (_pEnvMap != nullptr) {
        // Each leaves the map before it goes, so the cameras it destroys find
        // no environment that is already gone.
        while (!_pEnvMap->empty()) {
            HyEnv* env = _pEnvMap->begin()->second;
            _pEnvMap->erase(_pEnvMap->begin());
            delete env;
        }
    }
    // Comes after the environments are gone, since their camera slots may still point to this
    // camera. It is deleted at once, without the destroy list.
    delete _pDefaultCamera;
    _pDefaultCamera = nullptr;
    _currentIndex = 0;
    delete _pEnvMap;
    _pEnvMap = nullptr;
    _defaultID = 0;
    g_pEnv = nullptr;
    _sDebug::putConsole("HyEnv::TerminateHyEnv() destroy _pEnvMap");
}

void HyEnv::setCurrent(uint32_t number) {
    // The replacement comes before the lookup: with default 3, a call with 0 selects 3, even if
    // another environment has the number 0.
    if (number == 0) number = _defaultID;
    HyEnv* env = get(number);
    if (env == nullptr) return;
    // Index, g_pEnv and the primitives' scene manager change together, and only after the lookup
    // succeeded, so they keep naming the same pass.
    _currentIndex = number;
    g_pEnv = env;
    _sPrimitive::pSceneManagerCurrent = env->pSceneManager;
}

HyEnv* HyEnv::get(uint32_t number) {
    if (_pEnvMap == nullptr) return nullptr;
    auto at = _pEnvMap->find(number);
    return at != _pEnvMap->end() ? at->second : nullptr;
}

// The index is kept even when no environment exists yet, and cameras added later are chosen by it.
// Existing environments switch at once, whatever _bAutoAttachCamera says.
void HyEnv::setCameraResourceIndex(uint8_t index) {
    _cameraResourceIndex = index;
    if (_pEnvMap == nullptr) return;
    for (auto& entry : *_pEnvMap) entry.second->SetCameraByIndex(index);
}

void HyEnv::AddCallback() {
    if (pSceneManager != nullptr) pSceneManager->addCallBack(kCallbackKind, &HyEnv::DrawAllPrimitive, this);
}

// Draws nothing itself: the primitives went to the pass when they were queued. Textures are
// cleared before primitiveCount returns to 0, because that count tells which slots were used.
// Matrices, attributes and stored vertices are left alone.
void HyEnv::DrawAllPrimitive(void* environment) {
    auto* env = static_cast<HyEnv*>(environment);
    if (env == nullptr) return;
    // A slot's texture may belong to a database destroyed before the slot
    // is used again: it does not carry over.
    for (uint32_t i = 0; i < env->primitiveCount; ++i) env->pool[i].getAttribute()->pTexture = nullptr;
    env->primitiveCount = 0;
    env->vertexCursor = 0;
}

// ---- cameras -------------------------------------------------------------------------------------

void HyEnv::appendCamera(HyCamera* camera) {
    if (cameraCount >= kCameraSlots) return;
    cameras[cameraCount++] = camera;
}

void HyEnv::SetCamera(HyCamera* camera) {
    appendCamera(camera);
    // The configured index decides, not the latest addition: with index 2, the first two cameras
    // leave slot 0 current and the third becomes current itself.
    if (_bAutoAttachCamera) SetCameraByIndex(_cameraResourceIndex);
}

void HyEnv::registCamera(const char* name, HyCamera* camera) {
    // Space is checked before the name is entered, so a name never goes into the map for a camera
    // that found no slot. A name already taken keeps its first camera, and a null name counts as
    // the empty one.
    if (_pHyCameraMap == nullptr || cameraCount >= kCameraSlots) return;
    if (!_pHyCameraMap->emplace(name != nullptr ? name : "", camera).second) return;
    appendCamera(camera);
    if (_bAutoAttachCamera) SetCameraByIndex(_cameraResourceIndex);
}

HyCamera* HyEnv::getCamera(const char* name) const {
    if (_pHyCameraMap == nullptr) return nullptr;
    auto at = _pHyCameraMap->find(name != nullptr ? name : "");
    return at != _pHyCameraMap->end() ? at->second : nullptr;
}

void HyEnv::removeCamera(HyCamera* camera) {
    if (camera == nullptr) return;
    for (uint32_t i = 0; i < kCameraSlots; ++i) {
        if (cameras[i] != camera) continue;
        cameras[i] = nullptr;
        // The slots after it move down, so a slot below the count is never
        // empty and the next camera goes to the count.
        for (uint32_t j = i; j + 1 < kCameraSlots; ++j) cameras[j] = cameras[j + 1];
        cameras[kCameraSlots - 1] = nullptr;
        // Lowered only when a slot matched, so removing a camera that was never added leaves the
        // count right. Removing slot 2 of 5 moves slots 3 and 4 to 2 and 3 and leaves a count of
        // 4.
        --cameraCount;
        break;
    }
    if (_pHyCameraMap != nullptr) {
        for (auto at = _pHyCameraMap->begin(); at != _pHyCameraMap->end(); ++at) {
            if (at->second == camera) {
                _pHyCameraMap->erase(at);
                break;
            }
        }
    }
    // No other camera is chosen here; the current one stays null until SetCameraByIndex runs
    // again.
    if (pCurrentCamera == camera) pCurrentCamera = nullptr;
}

void HyEnv::SetCameraByIndex(uint32_t index) {
    if (cameraCount == 0) return;
    // An index past the count falls back to slot 0: with two cameras, index 5 selects the first.
    HyCamera* camera = index < cameraCount ? cameras[index] : cameras[0];
    if (camera == nullptr) return;
    pCurrentCamera = camera;
    // The pass is touched only when its attached camera differs, so repeated calls with the same
    // index attach nothing again.
    if (pSceneManager != nullptr && camera->camera != nullptr && pSceneManager->getAttachedCamera() != camera->camera)
        pSceneManager->attachCamera(camera->camera);
}

int HyEnv::isRegisted(const _sCamera* engineCamera) const {
    for (const HyCamera* slot : cameras)
        if (slot != nullptr && slot->camera == engineCamera) return 1;
    return 0;
}

// ---- texture -------------------------------------------------------------------------------------

int HyEnv::SetTexture(HyTexture* texture, int32_t surface) {
    pTexture = texture;
    textureSurface = surface;
    return 1;
}

// ---- matrices ------------------------------------------------------------------------------------

IzMatrix* HyEnv::PushMatrix() {
    if (_sMatrixStack::pCurrentMtxStack == nullptr) resetMatrixStack();
    // Entry 0 is the base, so one push fewer than kDepthMax fits. A refused push returns the same
    // pointer as a successful one, so callers must keep their nesting within the limit themselves.
    if (_sMatrixStack::mtx_stack_count + 1 >= static_cast<uint32_t>(_sMatrixStack::kDepthMax)) return &currentMatrix;
    _sSerial::_sMatrix44* old = _sMatrixStack::pCurrentMtxStack;
    ++_sMatrixStack::mtx_stack_count;
    ++_sMatrixStack::pCurrentMtxStack;
    *_sMatrixStack::pCurrentMtxStack = *old;
    static_cast<_sSerial::_sMatrix44&>(currentMatrix) = *_sMatrixStack::pCurrentMtxStack;
    return &currentMatrix;
}

IzMatrix* HyEnv::PopMatrix() {
    if (_sMatrixStack::pCurrentMtxStack == nullptr) resetMatrixStack();
    // At the base there is nothing to restore, so an extra pop leaves the matrix unchanged.
    if (_sMatrixStack::mtx_stack_count == 0) return &currentMatrix;
    --_sMatrixStack::mtx_stack_count;
    --_sMatrixStack::pCurrentMtxStack;
    static_cast<_sSerial::_sMatrix44&>(currentMatrix) = *_sMatrixStack::pCurrentMtxStack;
    return &currentMatrix;
}

void HyEnv::SetCurrentMatrix(const IzMatrix* matrix) {
    if (matrix == nullptr) return;
    if (_sMatrixStack::pCurrentMtxStack == nullptr) resetMatrixStack();
    // The stack entry is written as well as currentMatrix because PushMatrix and PopMatrix reload
    // currentMatrix from the stack. Only the upper three rows go to the stack; its fourth row
    // stays as it was.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
            _sMatrixStack::pCurrentMtxStack->m[row][column] = matrix->m[row][column];
    currentMatrix = *matrix;
}

// ---- attributes ----------------------------------------------------------------------------------

HyAttribute* HyEnv::PushAttribute() {
    // Level 0 is in use from the start, so 255 pushes fit in 256 levels. The new level starts from
    // attributeTemplate, not from the level below it; a pop reloads the template from the level it
    // returns to.
    if (attributeDepth + 1 >= kAttributeLevels) return nullptr;
    ++attributeDepth;
    ++pAttributeTop;
    *pAttributeTop = attributeTemplate;
    return pAttributeTop;
}

HyAttribute* HyEnv::PopAttribute() {
    if (attributeDepth <= 0) return nullptr;
    --attributeDepth;
    --pAttributeTop;
    attributeTemplate = *pAttributeTop;
    return pAttributeTop;
}

// ---- primitives ----------------------------------------------------------------------------------

void HyEnv::QueueNextPrimitive(uint32_t vertices) {
    // GetNextPrimitive gives the same slot until primitiveCount rises, so the caller fills that
    // slot first and this call picks it up again. With the pool used up, nothing is queued or
    // counted.
    HyEnginePrimitive* primitive = GetNextPrimitive();
    if (primitive == nullptr) return;
    primitive->getAttribute()->usSortGroup = sortGroup;
    // Not limited here: with 10200 vertices counted, 100 more make GetRestVertexCount return -60.
    // Callers compare beforehand.
    vertexCursor += vertices;
    if (pSceneManager != nullptr) pSceneManager->addPrimitive(primitive);
    ++primitiveCount;
}

uint32_t HyEnv::storeVertexBytes() const { return storeType == 0 ? 24 : 48; }

int HyEnv::AddPrimitiveStoreVertex(const void* vertex) {
    const uint32_t size = storeVertexBytes();
    // Offsets are worked out with the size of the present type, so reset the store before changing
    // its type. It holds 8533 vertices of 24 bytes or 4266 of 48.
    if (vertex == nullptr || (storeCount + 1) * size > kStoreBytes) return 0;
    std::memcpy(store + storeCount * size, vertex, size);
    ++storeCount;
    return 1;
}

// ---- blend ---------------------------------------------------------------------------------------

bool HyBlendModeAndFactor(int code, _sScene::BLEND_MODE* mode, _sScene::BLEND_FACTOR* source,
                          _sScene::BLEND_FACTOR* destination) {
    // Source and destination factor of codes 1 to 9 (engine numbering).
    static constexpr uint8_t kFactors[10][2] = {
        {0, 0}, {2, 0}, {0, 6}, {4, 5}, {4, 1}, {0, 2}, {0, 2}, {7, 0}, {8, 9}, {8, 1},
    };
    // The code indexes the table directly, code 3 giving source 4 and destination 5. Returning
    // before the writes lets callers preset their own values for other codes, as HyObject3D::Draw
    // does.
    if (code < 1 || code > 9) return false;
    *mode = 0;
    *source = kFactors[code][0];
    *destination = kFactors[code][1];
    return true;
}

void HyEnv::ExecBlendMode(int code) {
    _sScene::BLEND_MODE mode = 0;
    _sScene::BLEND_FACTOR source = 0, destination = 0;
    if (HyBlendModeAndFactor(code, &mode, &source, &destination)) _sRender::setBlendMode(mode, source, destination);
}

// ---- the current matrix --------------------------------------------------------------------------

namespace {

IzMatrix* current() { return g_pEnv != nullptr ? g_pEnv->GetCurrentMatrix() : nullptr; }

}  // namespace

// The macro declares its own m, so a function using it must not name a parameter m: in HyMatrixMul
// that would multiply the matrix by itself.
#define HY_ON_CURRENT(call) \
    if (IzMatrix* m = current()) call

void HyMatrixUnit() { HY_ON_CURRENT(IzMatrixUnit(m)); }
void HyMatrixTranslate(const KfVector* v) { HY_ON_CURRENT(IzMatrixTranslate(m, v)); }
void HyMatrixTranslateX(float x) { HY_ON_CURRENT(IzMatrixTranslateX(m, x)); }
void HyMatrixTranslateY(float y) { HY_ON_CURRENT(IzMatrixTranslateY(m, y)); }
void HyMatrixTranslateZ(float z) { HY_ON_CURRENT(IzMatrixTranslateZ(m, z)); }
void HyMatrixTranslateXYZ(float x, float y, float z) { HY_ON_CURRENT(IzMatrixTranslateXYZ(m, x, y, z)); }
void HyMatrixRotate(const IzRotation* r) { HY_ON_CURRENT(IzMatrixRotate(m, r)); }
void HyMatrixRotateX(int32_t a) { HY_ON_CURRENT(IzMatrixRotateX(m, a)); }
void HyMatrixRotateY(int32_t a) { HY_ON_CURRENT(IzMatrixRotateY(m, a)); }
void HyMatrixRotateZ(int32_t a) { HY_ON_CURRENT(IzMatrixRotateZ(m, a)); }
void HyMatrixRotateXYZ(int32_t x, int32_t y, int32_t z) { HY_ON_CURRENT(IzMatrixRotateXYZ(m, x, y, z)); }
void HyMatrixScale(const KfVector* v) { HY_ON_CURRENT(IzMatrixScale(m, v)); }
void HyMatrixScaleX(float x) { HY_ON_CURRENT(IzMatrixScaleX(m, x)); }
void HyMatrixScaleY(float y) { HY_ON_CURRENT(IzMatrixScaleY(m, y)); }
void HyMatrixScaleZ(float z) { HY_ON_CURRENT(IzMatrixScaleZ(m, z)); }
void HyMatrixScaleXYZ(float x, float y, float z) { HY_ON_CURRENT(IzMatrixScaleXYZ(m, x, y, z)); }
void HyMatrixMul(const IzMatrix* a) { HY_ON_CURRENT(IzMatrixMul(m, a)); }
// From here to HyMatrixCalcVectors the matrix is only the source. Without a current environment
// the output is not written, so callers should preset it.
void HyMatrixGetTranslate(KfVector* v) { HY_ON_CURRENT(IzMatrixGetTranslate(v, m)); }
void HyMatrixCalcPoint(KfVector* out, const KfVector* in) { HY_ON_CURRENT(IzMatrixCalcPoint(out, m, in)); }
void HyMatrixCalcVector(KfVector* out, const KfVector* in) { HY_ON_CURRENT(IzMatrixCalcVector(out, m, in)); }
void HyMatrixCalcPoints(KfVector* out, int n, const KfVector* in) { HY_ON_CURRENT(IzMatrixCalcPoints(out, m, n, in)); }
void HyMatrixCalcVectors(KfVector* out, int n, const KfVector* in) {
    HY_ON_CURRENT(IzMatrixCalcVectors(out, m, n, in));
}

#undef HY_ON_CURRENT

// Null means there is no current environment; a full or empty stack still returns the current
// matrix.
IzMatrix* HyMatrixPush() { return g_pEnv != nullptr ? g_pEnv->PushMatrix() : nullptr; }
IzMatrix* HyMatrixPop() { return g_pEnv != nullptr ? g_pEnv->PopMatrix() : nullptr; }
IzMatrix* HyMatrixGetCurrent() { return current(); }
void HyMatrixSet(const IzMatrix* m) {
    if (g_pEnv != nullptr) g_pEnv->SetCurrentMatrix(m);
}
