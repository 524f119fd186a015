// _sSceneManager: one numbered scene pass of the frame (slots 0 to 47 of
// _sScene::pSceneManagerList): its camera snapshot, viewport, clears, fog,
// render-target attachments, flags and packet list; and scenePacket, the
// per-frame arena its lists point into.
//
// Everything a pass draws in a frame is a packet: a model's shape list, a
// callback or an immediate primitive, with a 64-bit key
// (layer << 60) + (sort group << 44) + depth part, so one ascending sort
// orders the pass: opaque near to far, transparent far to near, then the
// user layers. Packets come from one arena of 4096 a frame; a full list or
// an exhausted arena drops the packet and sets _sScene::bPacketOverflow.
// Nothing here allocates while queuing or executing. The add operations
// run on the game thread in the draw phase, execution on the main thread;
// the frame hand-off keeps them apart.
#pragma once

#include <cstdint>

#include "src/scene/Scene.h"
#include "src/serial/Math.h"

class _sCamera;
class _sModel;
class _sAttribute;
class _sPrimitive;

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

    // Its size follows its pointers; nothing stores a packet.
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
    using ExecuteProc = _sScene::CallbackProc;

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
    static constexpr uint32_t kDefaultPacketListSize = 1024;
    // Callback types: 0 to 4 the user layers 2 to 6; 256 first and 258 last
    // of layer 0, 257 first and 259 last of layer 1; any other as 256.
    enum : uint32_t {
        kCALLBACK_USER0 = 0,
        kCALLBACK_OPAQUE_FIRST = 256,
        kCALLBACK_TRANSPARENT_FIRST = 257,
        kCALLBACK_OPAQUE_LAST = 258,
        kCALLBACK_TRANSPARENT_LAST = 259,
    };
    // Packet depths stay inside [kDepthEpsilon, 1 - kDepthEpsilon].
    static constexpr float kDepthEpsilon = 1.1920929e-7f;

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

    // Registers the pass (slot 0: the first free slot from 1) and sets its
    // defaults: a list of 1024, the window's viewport, colour and depth
    // clears to 0xFF204080, no fog with far 1.0. A slot outside the table,
    // or no free slot, registers nothing and changes nothing.
    void initialize(uint32_t slot);
    // Frees the list, clears the slot (when it still holds this pass), slot
    // number 0, flag 0x1 off.
    void terminate();

    void createPacketList(uint32_t capacity);
    void destroyPacketList();
    // All entries null, flag 0x2 off; the count stays.
    void initializePacketList();
    // Empties the list; unless it is already open, takes the attached
    // camera's snapshot and opens it.
    void beginPacketList();
    bool isBeginPacketList() const { return (ulFlags & kFLAG_BEGIN_PACKET_LIST) != 0; }

    void attachCamera(_sCamera* camera) { pCamera = camera; }
    _sCamera* getAttachedCamera() const { return pCamera; }
    void attachColorBuffer(_sSerial::_sTexture* texture) { pColorBuffer = texture; }
    void attachFrameBuffer(_sSceneFrameBuffer* frameBuffer) { pFrameBuffer = frameBuffer; }
    // Null clears the depth buffer and the depth-only flag.
    void attachDepthBuffer(_sSerial::_sTexture* texture, bool depthOnly);
    // Recorded only.
    void attachShadowMapSceneManager(_sSceneManager* pass) { pShadowMapSceneManager = pass; }
    void setCopyClearMode(bool on, const _sSerial::_sColor8& colour);

    void setViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height);
    void setViewport(const _sViewport* viewport);
    void getViewport(_sViewport* viewport) const;
    // y bottom-up: surface height (the window's for -1) - y - height.
    void getViewport(uint32_t* x, uint32_t* y, uint32_t* width, uint32_t* height) const;
    // Insets and reductions of the viewport for the clear.
    void setScissor(uint32_t x, uint32_t y, uint32_t width, uint32_t height);
    void getScissor(uint32_t* x, uint32_t* y, uint32_t* width, uint32_t* height) const;
    void setOrthoScaleWindowSize(uint32_t width, uint32_t height);
    void setViewportClearMode(bool clearColor, bool clearDepth, const _sSerial::_sColor8& colour);
    void setBackgroundColor(const _sSerial::_sColor8& colour) { backgroundColor = colour; }
    const _sSerial::_sColor8& getBackgroundColor() const { return backgroundColor; }
    bool isEnableClearColor() const { return (ulFlags & kFLAG_CLEAR_COLOR) != 0; }
    bool isEnableClearDepth() const { return (ulFlags & kFLAG_CLEAR_DEPTH) != 0; }

    // Every fog setter runs updateFog.
    void setFog(_sScene::FOG_KIND kind, float density, float fogNear, float fogFar, const _sSerial::_sColor8& colour);
    void setFogType(_sScene::FOG_KIND kind);
    void setFogDensity(float density);
    void setFogNear(float fogNear);
    void setFogFar(float fogFar);
    void setFogColor(const _sSerial::_sColor8& colour);
    void getFog(_sScene::FOG_KIND* kind, float* density, float* fogNear, float* fogFar,
                _sSerial::_sColor8* colour) const;
    _sScene::FOG_KIND getFogType() const { return fogKind; }
    float getFogDensity() const { return fFogDensity; }
    float getFogNear() const { return fFogNear; }
    float getFogFar() const { return fFogFar; }
    const _sSerial::_sColor8& getFogColor() const { return fogColor; }
    // far 0.1 when near equals far; scale and bias; flag 0x8.
    void updateFog();

    // The pass switches.
    _sSceneManager* enableDither(bool enable);
    _sSceneManager* enableWireFrame(bool enable);
    // False switches the depth test off after direct rendering.
    _sSceneManager* enableDepthBuffer(bool enable);
    bool isEnableDepthBuffer() const { return (ulFlags & kFLAG_DEPTH_BUFFER_OFF) == 0; }
    // False keys every shape and primitive packet as transparent.
    _sSceneManager* enableSortAttr(bool enable);
    _sSceneManager* setEnableExecutePacket(bool enable);
    _sSceneManager* setEnableSortPacket(bool enable);
    _sSceneManager* enableOrthoScale(bool enable);

    // Pixels from the viewport's top-left corner, y down; z = w / 16777215.
    // Through the snapshot; a null world is the unit matrix.
    void getProject(_sSerial::_sVector3d* out, const _sSerial::_sVector3d* point,
                    const _sSerial::_sMatrix34* world) const;
    // Through the attached camera's current matrices (nothing without one);
    // world is not used.
    void getUnProject(_sSerial::_sVector3d* out, const _sSerial::_sVector3d* screenPoint,
                      const _sSerial::_sMatrix34* world) const;

    // An older interface: diagnostics only.
    void createDepthList(uint32_t n);
    void destroyDepthList();
    void initializeDepthList();
    void setDepthSortNumber(uint32_t n);
    uint32_t getDepthSortNumber() const;

    // Packets. A model without a shape header queues nothing.
    void addModel(_sModel* model);
    void addShapeList(_sModel* model, uint16_t firstShape, uint16_t shapeCount, float depth, uint32_t layer);
    void addCallBack(uint32_t type, _sScene::CallbackProc procedure, void* data);
    void addPrimitive(_sPrimitive* primitive);
    static uint64_t getSortKey(float depth, uint32_t layer, uint16_t sortGroup);
    // In [0, 1].
    float getCameraDistance(const _sModel* model) const;
    void sortPacket();
    void executePacketList();
    void executePacketListStart();
    void executePacketListEnd();
    void drawShape(_sModel* model, uint16_t firstShape, uint16_t shapeCount);
    void drawPrimitivePacket(const scenePacket* packet);
    void setUserExecutePacketList(ExecuteProc procedure, void* data);
    void setExecutePacketListEndCallback(ExecuteProc procedure, void* data);
    // The projection of screen-space models over the viewport (x, y, w,
    // h): window pixels, y down, to clip space; with ortho scale the
    // authored screen fills the viewport's height.
    _sSerial::_sMatrix44 getScreenMatrix() const;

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
    // The next arena packet appended to the list; null (and the overflow
    // flag) when either is full.
    scenePacket* takePacket();
    void setFlag(uint32_t bit, bool on) { ulFlags = on ? (ulFlags | bit) : (ulFlags & ~bit); }
    _sSceneManager* switchFlag(uint32_t bit, bool on) {
        setFlag(bit, on);
        return this;
    }
};

// The phase callbacks: the transparent flag (0x4000 of _sSystem::ulFlags)
// off and on.
void callbackOpaqueProc(void* data);
void callbackTransparentProc(void* data);
// The list order: a's key below b's.
bool greaterScenePacket(const scenePacket* a, const scenePacket* b);
