// Immediate primitives: vertex lists the program writes each frame (text
// quads, effect sprites, debug lines, billboards), drawn as packets of a
// scene pass.
//
// The vertices live in one per-frame work buffer, reserved by advancing a
// byte count; the render state of each queued primitive is a copy of its
// _sAttribute in a per-frame attribute store. _sScene::execute empties both
// at the end of every frame (_sPrimitive::reset).
//
//     _sPrimitive prim;
//     if (prim.setup(3, 0x29, 6)) { fill prim.getVertexList(); }
//     prim.getAttribute()->bEnableAlphaBlend = true;
//     pass->addPrimitive(&prim);   // copies the attribute, takes the vertices
//
// Vertex layout bits, fields in this order: 0x1 position (3 floats), 0x2
// normal (3 floats), 0x8 colour (bytes red, green, blue, alpha), 0x10 a
// further 4 bytes, 0x20, 0x40, 0x80, 0x100 texture coordinates (2 floats
// each). Bit 0x4 adds nothing.
#pragma once

#include <cstdint>

#include "src/scene/Scene.h"
#include "src/serial/Math.h"

class _sSceneManager;
class _sCamera;

namespace _sSerial {
class _sTexture;
class _sState;

// A camera-facing quad: centre, width and height.
struct _sBillboardVertexP {
    float x, y, z;
    float width, height;
};

// The same with its texture rectangle: left u, top v, right u, bottom v.
struct _sBillboardVertexPT {
    float x, y, z;
    float width, height;
    float u0, v0, u1, v1;
};
}  // namespace _sSerial

// The render state of one primitive; other subsystems set the fields.
class _sAttribute {
public:
    // Transform kinds.
    static constexpr uint32_t kTRANSFORM_CAMERA = 0;
    static constexpr uint32_t kTRANSFORM_SCREEN = 1;
    static constexpr uint32_t kTRANSFORM_UNPROJECT_WORLD = 2;
    static constexpr uint32_t kTRANSFORM_UNPROJECT_VIEW = 3;
    // Rows of the blend table.
    static constexpr uint32_t kBlendModeNumber = 4;

    _sAttribute() { initialize(); }

    void initialize();

    // Applies the whole state through the render-state cache: texture,
    // transform, alpha, blend, depth bias and cull, shader.
    void exec();
    void loadTransformMatrix();
    void loadAlphaBlend();
    void loadBlendMode();
    void loadState();
    void loadShader(uint32_t vertexFlags);

    // The shader descriptor of a layout: 2, plus 0x100 with a normal, 0x400
    // with a colour, 0x10000 with a first texture coordinate.
    static uint32_t getShaderDesc(uint32_t vertexFlags);

    _sSerial::_sTexture* pTexture;
    uint32_t ulTransformKind;
    bool bEnableAlphaBlend;
    bool bEnablePunchThrough;
    uint32_t uBlendMode;
    _sScene::CULL_MODE ulCullMode;
    // 0xAARRGGBB.
    uint32_t uColor;
    uint32_t ulVertexFlags;
    uint32_t ulThresholdNumber;
    // Sort group of the packet key and coarse depth bias (x 128).
    uint16_t usSortGroup;
    int8_t cDepthBias;
};

class _sPrimitive {
public:
    _sPrimitive();
    // Reserves count vertices; when that succeeds copies them from vertices
    // and, with a matrix, transforms every position.
    _sPrimitive(_sScene::PRIMITIVE_TYPE type, uint32_t vertexFlags, uint32_t count, const void* vertices,
                const _sSerial::_sMatrix34* matrix);
    // The vertices stay in the work buffer.
    virtual ~_sPrimitive();
    _sPrimitive(const _sPrimitive&) = delete;
    _sPrimitive& operator=(const _sPrimitive&) = delete;

    // The work buffer and attribute store (the game: 1 MiB and 256).
    static void initializeWorkBuffer(uint32_t vertexBytes, uint32_t attributeCount);
    static void terminateWorkBuffer();
    // End of frame: nothing reserved, nothing stored, no overflow.
    static void reset();
    // Unit matrix, white, no blending or alpha test, no texture, no pass,
    // sort group 0, blend mode 0; the alpha-test reference stays.
    static void resetCurrentState();
    static uint32_t getVertexMaxSize() { return uVertexMaxSize; }
    static uint32_t getUsedVertexSize() { return uUsedVertexSize; }
    static uint32_t getAttributeMaxNumber() { return uAttributeMaxNumber; }
    static uint32_t getUsedAttributeNumber() { return uUsedAttributeNumber; }
    static bool getBufferOverflow() { return bBufferOverflow; }
    static uint32_t getVertexSize(uint32_t vertexFlags);

    // Reserves count vertices in the work buffer. False (and the overflow
    // flag) when they do not fit; the vertex list is then left as it was.
    bool setup(_sScene::PRIMITIVE_TYPE type, uint32_t vertexFlags, uint32_t count);
    void* getVertexList() const { return pVertexList; }
    uint32_t getVertexNumber() const { return ulVertexNumber; }
    _sScene::PRIMITIVE_TYPE getPrimitiveType() const { return ulPrimitiveType; }
    _sAttribute* getAttribute() const { return pAttribute; }
    // Forgets the vertex list.
    void terminate() { pVertexList = nullptr; }
    // matrix x position for every vertex.
    void mulMatrix(const _sSerial::_sMatrix34* matrix);
    // Copies the attribute into the store and returns the copy; null (and
    // the overflow flag) when the store is full.
    _sAttribute* entryAttribute();

    void setState(_sSerial::_sState* state) { pState = state; }
    _sSerial::_sState* getState() const { return pState; }
    void setFlag(uint32_t flag) { ulFlag = flag; }
    uint32_t getFlag() const { return ulFlag; }

    // Queues a primitive with the current state into the current pass.
    static void drawPrimitive(const void* vertices, uint32_t count, uint32_t transformKind,
                              _sScene::PRIMITIVE_TYPE type, uint32_t vertexFlags);
    // The camera's rotation (inverse view, no translation); unit for null.
    static _sSerial::_sMatrix34 getBillboardMatrix(const _sCamera* camera);
    static void drawPolyBillboard3D(const _sSerial::_sBillboardVertexP* billboards, uint32_t count);
    static void drawPolyTexBillboard3D(const _sSerial::_sBillboardVertexPT* billboards, uint32_t count);

    static uint8_t* pVertexBuffer;
    static uint32_t uVertexMaxSize;
    static uint32_t uUsedVertexSize;
    static _sAttribute* pAttributeBuffer;
    static uint32_t uAttributeMaxNumber;
    static uint32_t uUsedAttributeNumber;
    static bool bBufferOverflow;
    static uint32_t uColorCurrent;
    static _sSerial::_sMatrix34 matrixCurrent;
    static bool bEnableAlphaBlendCurrent;
    static bool bEnablePunchThroughCurrent;
    static uint32_t ulThresholdNumberCurrent;
    static _sSerial::_sTexture* pTextureCurrent;
    static _sSceneManager* pSceneManagerCurrent;
    static uint16_t usSortGroupCurrent;
    static uint32_t uBlendModeCurrent;

private:
    void* pVertexList = nullptr;
    _sAttribute* pAttribute = nullptr;
    _sScene::PRIMITIVE_TYPE ulPrimitiveType = 0;
    uint32_t ulVertexNumber = 0;
    _sSerial::_sState* pState = nullptr;
    uint32_t ulFlag = 0;
};
