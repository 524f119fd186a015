// _sSceneManager: one numbered scene pass of the frame (slots 0 to 47 of
// _sScene::pSceneManagerList): its camera snapshot, viewport, clears, fog,
// render-target attachments, flags and packet list; and scenePacket, the
// per-frame arena its lists point into.
//
// PLACEHOLDER in part: the record, the slot table, the list storage, the
// viewport and fog the render state reads stand; registration, opening the
// list, the add operations, sorting and execution land with the scene
// passes. executePacketList does nothing until then, and addModel records
// the models it is given in a queue of their own instead of packets.
#pragma once

#include <cstdint>
#include <vector>

#include "src/scene/Scene.h"
#include "src/serial/Math.h"

class _sCamera;
class _sModel;
class _sAttribute;

// x, y (from the top), width, height; the sixth word is the height of the
// surface y is measured on, -1 for the window's.
struct _sViewport {
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t reserved = -1;
    int32_t surfaceHeight = -1;
};

// One queued item: kind 1 a model's shape list, 2 a callback, 3 an
// immediate primitive, with its sort key.
struct scenePacket {
    static constexpr uint32_t kKIND_SHAPE = 1;
    static constexpr uint32_t kKIND_CALLBACK = 2;
    static constexpr uint32_t kKIND_PRIMITIVE = 3;
    static constexpr uint32_t kPacketMax = 4096;

    uint32_t kind;
    uint64_t key;
    union {
        struct {
            _sModel* pModel;
            uint16_t usShapeStart;
            uint16_t usShapeNumber;
            float fDepth;
        } shape;
        struct {
            _sScene::CallbackProc proc;
            void* data;
        } callback;
        struct {
            void* pVertex;
            _sAttribute* pAttribute;
            uint16_t usPrimitiveType;
            uint16_t usVertexNumber;
            float fDepth;
        } primitive;
    };

    // The arena of one frame and its next free packet; _sScene resets it at
    // the end of every frame's execution.
    static scenePacket packet_list[kPacketMax];
    static scenePacket* pPacketData;
};

class _sSceneManager {
public:
    using ExecuteProc = void (*)(void* pass, void* data);

    enum : uint32_t {
        kFLAG_ENTRY = 0x1,
        kFLAG_BEGIN_PACKET_LIST = 0x2,
        kFLAG_FOG = 0x8,
        kFLAG_DITHER = 0x10,
        kFLAG_WIRE_FRAME = 0x20,
        kFLAG_CLEAR_COLOR = 0x40,
        kFLAG_CLEAR_DEPTH = 0x80,
        kFLAG_COPY_CLEAR = 0x100,
        kFLAG_DEPTH_ONLY = 0x200,
        kFLAG_DEPTH_BUFFER_OFF = 0x800,
        kFLAG_NO_EXECUTE = 0x1000,
        kFLAG_NO_SORT = 0x2000,
        kFLAG_NO_SORT_ATTR = 0x4000,
        kFLAG_ORTHO_SCALE = 0x8000,
    };

    _sSceneManager() = default;
    // Does not free the packet list; terminate does.
    virtual ~_sSceneManager() = default;

    // The pass in a slot, or null (also for a slot outside the table).
    static _sSceneManager* get(uint32_t slot);
    // Write and clear a slot; slots outside the table are left alone.
    static void entrySceneManager(uint32_t slot, _sSceneManager* pass);
    static void eraseSceneManager(uint32_t slot);
    // The pass being executed, else null.
    static _sSceneManager* getCurrent();

    // Frees the list, clears the slot (when it still holds this pass), slot
    // number 0, flag 0x1 off.
    void terminate();

    void createPacketList(uint32_t capacity);
    void destroyPacketList();
    // All entries null, flag 0x2 off; the count stays.
    void initializePacketList();
    bool isBeginPacketList() const { return (ulFlags & kFLAG_BEGIN_PACKET_LIST) != 0; }
    void executePacketList();

    void attachCamera(_sCamera* camera) { pCamera = camera; }
    _sCamera* getAttachedCamera() const { return pCamera; }

    // Marks the model queued and records it (see above).
    void addModel(_sModel* model);
    // The recorded models, in the order they came.
    const std::vector<_sModel*>& getModelQueue() const { return modelQueue; }
    void clearModelQueue() { modelQueue.clear(); }

    void setViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height);
    void setViewport(const _sViewport* viewport);
    void getViewport(_sViewport* viewport) const;
    // y bottom-up: surface height (the window's for -1) - y - height.
    void getViewport(uint32_t* x, uint32_t* y, uint32_t* width, uint32_t* height) const;

    void setFog(_sScene::FOG_KIND kind, float density, float fogNear, float fogFar, const _sSerial::_sColor8& colour);
    void getFog(_sScene::FOG_KIND* kind, float* density, float* fogNear, float* fogFar,
                _sSerial::_sColor8* colour) const;
    // far 0.1 when near equals far; scale and bias; flag 0x8.
    void updateFog();

    // False switches the depth test off after direct rendering.
    _sSceneManager* enableDepthBuffer(bool enable);
    bool isEnableDepthBuffer() const { return (ulFlags & kFLAG_DEPTH_BUFFER_OFF) == 0; }

    uint32_t ulSlotNumber = 0;
    uint32_t ulFlags = 0;
    scenePacket** pPacketList = nullptr;
    uint32_t ulPacketListSize = 0;
    uint32_t ulPacketNumber = 0;
    _sSerial::_sTexture* pColorBuffer = nullptr;
    _sSerial::_sTexture* pDepthBuffer = nullptr;
    _sSceneFrameBuffer* pFrameBuffer = nullptr;
    _sCamera* pCamera = nullptr;
    // The camera snapshot taken when the list is opened.
    _sSerial::_sMatrix34 mtxView = _sSerial::_sMatrix34::unit;
    _sSerial::_sMatrix44 mtxProj = _sSerial::_sMatrix44::unit;
    _sSerial::_sMatrix44 mtxViewProj = _sSerial::_sMatrix44::unit;
    _sSerial::_sVector3d vEye = _sSerial::_sVector3d::zero;
    float fNear = 0.0f;
    float fFar = 0.0f;
    _sSerial::_sVector3d vDirection = _sSerial::_sVector3d::zero;
    uint32_t ulOrthoScaleWidth = 0;
    uint32_t ulOrthoScaleHeight = 0;
    _sViewport viewport;
    uint32_t ulScissorX = 0;
    uint32_t ulScissorY = 0;
    uint32_t ulScissorWidth = 0;
    uint32_t ulScissorHeight = 0;
    _sSerial::_sColor8 backgroundColor = _sSerial::_sColor8::zero;
    _sSerial::_sColor8 copyClearColor = _sSerial::_sColor8::zero;
    _sScene::FOG_KIND fogKind = 0;
    _sSerial::_sColor8 fogColor = _sSerial::_sColor8::zero;
    float fFogNear = 0.0f;
    float fFogFar = 0.0f;
    float fFogScale = 0.0f;
    float fFogBias = 0.0f;
    float fFogDensity = 0.0f;
    _sSceneManager* pShadowMapSceneManager = nullptr;
    ExecuteProc pUserExecuteProc = nullptr;
    void* pUserExecuteData = nullptr;
    ExecuteProc pExecuteEndProc = nullptr;
    void* pExecuteEndData = nullptr;

private:
    std::vector<_sModel*> modelQueue;
};
