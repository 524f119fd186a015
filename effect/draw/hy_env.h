// The effect library's drawing environments: one HyEnv per scene pass that
// shows effects, holding what the drawing calls of a frame need (the current
// transform and its save stack, the attribute stack, texture, sort group,
// the staging store of single vertices, the pool of engine primitives handed
// to the pass, the cameras); g_pEnv is the current one, on which every free
// drawing function works. HyContainer is the base of the drawing resources:
// they are destroyed through their Destroy and deleted two per-frame checks
// later, when no frame in flight can still draw them.
//
// Limits refuse, never write past: a push beyond 256 attribute levels or 16
// matrix entries, a 1025th primitive of a frame, a vertex past the 204800
// bytes of the store and a ninth camera change nothing.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "effect/core/iz_base.h"
#include "effect/core/iz_matrix.h"
#include "effect/core/kf_vector.h"
#include "src/scene/Primitive.h"
#include "src/serial/Math.h"

class _sSceneManager;
class _sCamera;
class _sFontManager;
class HyCamera;
class HyTexture;

using HyEnginePrimitive = _sPrimitive;

// Four float channels, 1 = full.
struct HyColorReal {
    float r;
    float g;
    float b;
    float a;
};

// One drawing-attribute level, always copied whole.
struct HyAttribute {
    HyColorReal color = {1.0f, 1.0f, 1.0f, 1.0f};
    uint32_t flags = 0;
    // The effect blend code 0 to 9.
    int8_t blendCode = 0;
};

// Base of the drawing resources.
class HyContainer : public IzBase {
public:
    // The first word is the resource's status; bit 0x40000000 marks it failed.
    uint32_t status = 0;
    uint32_t word04 = 0;
    uint32_t word08 = 0;
    // Frames still to wait once in the destroy list.
    int32_t countdown = 0;

    // A destroy list of count empty slots (the old one, with what it holds,
    // is deleted first).
    static void Init(uint32_t count);
    // Deletes what is due, counts the others down.
    static void DeleteCheck();
    // Deletes every listed object and frees the list.
    static void DeleteAll();
    // Listed objects still waiting.
    static uint32_t PendingCount();

    static HyContainer** _ppDestroyList;
    static uint32_t _deleteListSize;

protected:
    // Countdown 1 and into the first empty slot; a full list grows.
    int Destroy();
};

class HyEnv {
public:
    static constexpr uint32_t kVertexBudget = 10240;
    static constexpr uint32_t kPrimitiveMax = 1024;
    static constexpr uint32_t kStoreBytes = 204800;
    static constexpr uint32_t kCameraSlots = 8;
    static constexpr int32_t kAttributeLevels = 256;
    // Kind of the end-of-frame callback: last of the primitives' layer.
    static constexpr uint32_t kCallbackKind = 259;

    HyEnv();
    ~HyEnv();
    HyEnv(const HyEnv&) = delete;
    HyEnv& operator=(const HyEnv&) = delete;

    // ---- environments (static) ----
    static HyEnv* createHyEnv(_sSceneManager* sceneManager, bool isDefault);
    static void TerminateHyEnv();
    // 0 means the default pass; a number without an environment keeps the
    // current one.
    static void setCurrent(uint32_t number);
    static HyEnv* get(uint32_t number);
    static void setCameraResourceIndex(uint8_t index);

    void SetSceneManager(_sSceneManager* sceneManager) { pSceneManager = sceneManager; }
    _sSceneManager* GetSceneManager() const { return pSceneManager; }
    void SetFontManager(_sFontManager* fontManager) { pFontManager = fontManager; }
    _sFontManager* GetFontManager() const { return pFontManager; }

    // Queues DrawAllPrimitive on the pass, after every effect primitive.
    void AddCallback();
    // The end-of-frame reset of the environment given as argument.
    static void DrawAllPrimitive(void* environment);

    // ---- cameras ----
    void SetCamera(HyCamera* camera);
    void registCamera(const char* name, HyCamera* camera);
    HyCamera* getCamera(const char* name) const;
    void removeCamera(HyCamera* camera);
    void SetCameraByIndex(uint32_t index);
    int isRegisted(const _sCamera* engineCamera) const;
    HyCamera* GetCurrentCamera() const { return pCurrentCamera; }
    uint8_t GetCameraCount() const { return cameraCount; }
    // The screen a motion set drives; held only, nothing draws from it.
    void SetCurrentScreen(void* screen) { pCurrentScreen = screen; }
    void* GetCurrentScreen() const { return pCurrentScreen; }
    HyCamera* GetCameraSlot(uint32_t slot) const { return slot < kCameraSlots ? cameras[slot] : nullptr; }

    // ---- texture, sort group ----
    int SetTexture(HyTexture* texture, int32_t surface);
    HyTexture* GetTexture() const { return pTexture; }
    int32_t GetTextureSurface() const { return textureSurface; }
    void SetSortGroup(uint16_t group) { sortGroup = group; }
    uint16_t GetSortGroup() const { return sortGroup; }

    // ---- matrices ----
    IzMatrix* PushMatrix();
    IzMatrix* PopMatrix();
    IzMatrix* GetCurrentMatrix() { return &currentMatrix; }
    void SetCurrentMatrix(const IzMatrix* matrix);

    // ---- attributes ----
    // Null when the stack is full (or, for a pop, empty).
    HyAttribute* PushAttribute();
    HyAttribute* PopAttribute();
    HyAttribute* GetAttribute() { return pAttributeTop; }
    int32_t GetAttributeDepth() const { return attributeDepth; }
    void _stackAttribute() {}

    // ---- primitives ----
    int32_t GetRestVertexCount() const { return static_cast<int32_t>(kVertexBudget) - static_cast<int32_t>(vertexCursor); }
    uint32_t GetPrimitiveCount() const { return primitiveCount; }
    // The next pool primitive, null when the pool is used up this frame.
    HyEnginePrimitive* GetNextPrimitive() { return primitiveCount < kPrimitiveMax ? &pool[primitiveCount] : nullptr; }
    // Stamps the sort group, queues the next primitive on the pass and counts
    // it with its vertices.
    void QueueNextPrimitive(uint32_t vertices);

    // ---- staging store ----
    // 0 when the store is full.
    int AddPrimitiveStoreVertex(const void* vertex);
    int EntryPrimitiveStore();
    void SetPrimitiveStoreCorner(uint32_t n) { storeCorner = n; }
    void SetPrimitiveStoreType(uint32_t type) { storeType = type; }
    void ResetPrimitiveStore() { storeCount = storeCorner = 0; }
    uint32_t GetPrimitiveStoreCount() const { return storeCount; }

    // The engine's blend state for an effect blend code; 0 and codes above 9
    // change nothing.
    static void ExecBlendMode(int code);

    static std::map<uint32_t, HyEnv*>* _pEnvMap;
    static uint32_t _defaultID;
    static uint32_t _currentIndex;
    static HyCamera* _pDefaultCamera;
    static uint8_t _cameraResourceIndex;
    // Automatic attachment of a registered camera to its pass; the data
    // instance's flag of that name is this one.
    static bool _bAutoAttachCamera;
    // Scene databases waiting for their dependencies.
    static std::map<_sSerial::_sSceneDatabase*, uint32_t>* g_pSceneDatabaseMap;

private:
    void appendCamera(HyCamera* camera);
    uint32_t storeVertexBytes() const;

    uint32_t vertexCursor = 0;
    HyEnginePrimitive pool[kPrimitiveMax];
    uint32_t primitiveCount = 0;
    alignas(16) uint8_t store[kStoreBytes];
    HyTexture* pTexture = nullptr;
    int32_t textureSurface = 0;
    uint32_t storeCount = 0;
    uint32_t storeCorner = 0;
    uint32_t storeType = 0;
    uint16_t sortGroup = 0;
    HyCamera* cameras[kCameraSlots] = {};
    std::map<std::string, HyCamera*>* _pHyCameraMap = nullptr;
    HyCamera* pCurrentCamera = nullptr;
    void* pCurrentScreen = nullptr;
    uint8_t cameraCount = 0;
    _sSceneManager* pSceneManager = nullptr;
    _sFontManager* pFontManager = nullptr;
    HyAttribute attributeTemplate;
    HyAttribute* pAttributeTop = nullptr;
    HyAttribute attributeStack[kAttributeLevels];
    int32_t attributeDepth = 0;
    IzMatrix currentMatrix;
};

// The current environment.
extern HyEnv* g_pEnv;

// The engine blend (add equation) of an effect blend code 1 to 9: false,
// outputs untouched, for any other code.
bool HyBlendModeAndFactor(int code, _sScene::BLEND_MODE* mode, _sScene::BLEND_FACTOR* source,
                          _sScene::BLEND_FACTOR* destination);

// The current environment's matrix (destination of each, no source).
void HyMatrixUnit();
void HyMatrixTranslate(const KfVector* v);
void HyMatrixTranslateX(float x);
void HyMatrixTranslateY(float y);
void HyMatrixTranslateZ(float z);
void HyMatrixTranslateXYZ(float x, float y, float z);
void HyMatrixRotate(const IzRotation* r);
void HyMatrixRotateX(int32_t a);
void HyMatrixRotateY(int32_t a);
void HyMatrixRotateZ(int32_t a);
void HyMatrixRotateXYZ(int32_t x, int32_t y, int32_t z);
void HyMatrixScale(const KfVector* v);
void HyMatrixScaleX(float x);
void HyMatrixScaleY(float y);
void HyMatrixScaleZ(float z);
void HyMatrixScaleXYZ(float x, float y, float z);
void HyMatrixMul(const IzMatrix* m);
void HyMatrixGetTranslate(KfVector* v);
void HyMatrixCalcPoint(KfVector* out, const KfVector* in);
void HyMatrixCalcVector(KfVector* out, const KfVector* in);
void HyMatrixCalcPoints(KfVector* out, int n, const KfVector* in);
void HyMatrixCalcVectors(KfVector* out, int n, const KfVector* in);
IzMatrix* HyMatrixPush();
IzMatrix* HyMatrixPop();
IzMatrix* HyMatrixGetCurrent();
void HyMatrixSet(const IzMatrix* m);
