/*
 * Builds short-lived geometry for a scene pass. setup reserves vertex bytes by advancing a count
 * in a shared buffer, the caller or drawPrimitive fills them, and entryAttribute copies the render
 * state into a shared store; exec applies such a state to the renderer. The static draw calls take
 * colour, blending, texture, matrix and pass from the current-state statics, so those have to be
 * set first. initializeWorkBuffer must precede any reservation, and reset makes the whole buffer
 * reusable, so it belongs after the pass has drawn.
 */
#include "src/scene/Primitive.h"

#include <cstring>
#include <new>

#include "runtime/platform/Platform.h"
#include "src/scene/Camera.h"
#include "src/scene/GL/Render.h"
#include "src/scene/GL/RenderModel.h"
#include "src/scene/GL/ShaderManager.h"
#include "src/scene/SceneManager.h"

using _sSerial::_sMatrix34;

uint8_t* _sPrimitive::pVertexBuffer = nullptr;
uint32_t _sPrimitive::uVertexMaxSize = 0;
// Offset of the next reservation in pVertexBuffer; setup keeps it at or below uVertexMaxSize.
uint32_t _sPrimitive::uUsedVertexSize = 0;
_sAttribute* _sPrimitive::pAttributeBuffer = nullptr;
uint32_t _sPrimitive::uAttributeMaxNumber = 0;
uint32_t _sPrimitive::uUsedAttributeNumber = 0;
// Raised by a failed setup and by a failed entryAttribute alike, so it does not tell which of the
// two stores ran out.
bool _sPrimitive::bBufferOverflow = false;
uint32_t _sPrimitive::uColorCurrent = 0xFFFFFFFFu;
_sMatrix34 _sPrimitive::matrixCurrent = _sMatrix34::unit;
bool _sPrimitive::bEnableAlphaBlendCurrent = false;
bool _sPrimitive::bEnablePunchThroughCurrent = false;
uint32_t _sPrimitive::ulThresholdNumberCurrent = 0;
_sSerial::_sTexture* _sPrimitive::pTextureCurrent = nullptr;
_sSceneManager* _sPrimitive::pSceneManagerCurrent = nullptr;
uint16_t _sPrimitive::usSortGroupCurrent = 0;
uint32_t _sPrimitive::uBlendModeCurrent = 0;

namespace {

// Equation, source and destination factor of each blend row.
struct BlendRow {
    _sScene::BLEND_MODE mode;
    _sScene::BLEND_FACTOR src;
    _sScene::BLEND_FACTOR dst;
};
// uBlendMode is the row index, so reordering rows changes what stored attributes mean.
constexpr BlendRow kBlendTable[_sAttribute::kBlendModeNumber] = {
    {0, 4, 5},  // alpha blending
    {0, 4, 1},  // additive
    {0, 0, 2},  // multiply
    {0, 7, 0},  // inverting
};

void transformPoint(const _sMatrix34& m, float* p) {
    // The inputs are saved first because each row's result overwrites a component the next rows
    // still need.
    const float x = p[0], y = p[1], z = p[2];
    for (int r = 0; r < 3; ++r) p[r] = m.m[r][0] * x + m.m[r][1] * y + m.m[r][2] * z + m.m[r][3];
}

// matrix x position of count records of stride bytes (position first).
void transformPositions(const _sMatrix34& m, void* vertices, uint32_t count, uint32_t stride) {
    auto* bytes = static_cast<uint8_t*>(vertices);
    for (uint32_t i = 0; i < count; ++i) {
        // Only the first 12 bytes of a record change; a normal behind the position is not rotated.
        float p[3];
        std::memcpy(p, bytes + size_t{i} * stride, sizeof p);
        transformPoint(m, p);
        std::memcpy(bytes + size_t{i} * stride, p, sizeof p);
    }
}

}  // namespace

void _sAttribute::initialize() {
    pTexture = nullptr;
    ulTransformKind = kTRANSFORM_CAMERA;
    bEnableAlphaBlend = false;
    bEnablePunchThrough = false;
    uBlendMode = 0;
    ulCullMode = 2;
    uColor = 0xFFFFFFFFu;
    ulVertexFlags = 0;
    ulThresholdNumber = 0;
    usSortGroup = 0;
    cDepthBias = 0;
}

void _sAttribute::exec() {
    // Without a texture the binding on unit 0 is left as it is.
    if (pTexture != nullptr) _sRender::loadTexture(0, pTexture);
    loadTransformMatrix();
    loadAlphaBlend();
    loadBlendMode();
    loadState();
    loadShader(ulVertexFlags);
}

void _sAttribute::loadTransformMatrix() {
    switch (ulTransformKind) {
    case kTRANSFORM_CAMERA:
        _sRender::setProjectCameraMatrix();
        break;
    case kTRANSFORM_SCREEN:
        _sRender::set2DScreenMatrix();
        break;
    case kTRANSFORM_UNPROJECT_WORLD:
        _sRender::setUnprojectZWorldMatrix();
        break;
    case kTRANSFORM_UNPROJECT_VIEW:
        _sRender::setUnprojectZViewMatrix();
        break;
    // An unknown kind keeps the matrices of the previous draw.
    default:
        break;
    }
}

void _sAttribute::loadAlphaBlend() {
    _sRender::setEnableAlphaBlend(bEnableAlphaBlend);
    _sRender::setEnablePunchThrough(bEnablePunchThrough, ulThresholdNumber);
    // Translucent primitives test depth but leave it unwritten.
    _sRender::setDepthMode(1, 5, !bEnableAlphaBlend);
}

void _sAttribute::loadBlendMode() {
    // An index past the table leaves the renderer's blend mode unchanged.
    if (uBlendMode >= kBlendModeNumber) return;
    const BlendRow& row = kBlendTable[uBlendMode];
    _sRender::setBlendMode(row.mode, row.src, row.dst);
}

void _sAttribute::loadState() {
    // Group 2 with bias -3 gives 2 * 128 - 3 = 253. The signed bias spans -128 to 127, so the
    // ranges of neighbouring groups overlap.
    _sRender::setDepthBias(static_cast<int32_t>(usSortGroup) * 128 + cDepthBias, 0.0f);
    _sRender::setCullMode(ulCullMode);
    // Primitives have no UV animation of their own; unit scale and zero offset keep an earlier
    // draw's values from carrying over.
    _sRenderModel::setUVAnim({1.0f, 1.0f}, {0.0f, 0.0f}, 0);
}

// Layout 0x29 (position, colour, texture coordinate) gives 2 + 0x400 + 0x10000 = 0x10402. The
// other layout bits do not affect the choice of shader.
uint32_t _sAttribute::getShaderDesc(uint32_t vertexFlags) {
    uint32_t desc = 2;
    if ((vertexFlags & 0x2) != 0) desc += 0x100;
    if ((vertexFlags & 0x8) != 0) desc += 0x400;
    if ((vertexFlags & 0x20) != 0) desc += 0x10000;
    return desc;
}

void _sAttribute::loadShader(uint32_t vertexFlags) {
    _sShaderManager* manager = _sScene::pShaderManager;
    if (manager == nullptr) return;
    _sShader* shader = manager->getShaderByDesc(getShaderDesc(vertexFlags));
    // When no shader is found, the one already loaded stays in use.
    if (shader != nullptr) manager->loadShader(shader);
}

_sPrimitive::_sPrimitive() : pAttribute(new _sAttribute()) {}

_sPrimitive::_sPrimitive(_sScene::PRIMITIVE_TYPE type, uint32_t vertexFlags, uint32_t count, const void* vertices,
                         const _sMatrix34* matrix)
    : _sPrimitive() {
    // Set before the reservation, so the attribute knows its layout even if setup fails.
    pAttribute->ulVertexFlags = vertexFlags;
    if (!setup(type, vertexFlags, count)) return;
    if (vertices != nullptr && count != 0) std::memcpy(pVertexList, vertices, size_t{count} * getVertexSize(vertexFlags));
    mulMatrix(matrix);
}

_sPrimitive::~_sPrimitive() { delete pAttribute; }

void _sPrimitive::initializeWorkBuffer(uint32_t vertexBytes, uint32_t attributeCount) {
    // Releasing first allows a second call to change the sizes.
    terminateWorkBuffer();
    pVertexBuffer = static_cast<uint8_t*>(kiv::Platform::malloc(vertexBytes));
    // The capacity follows the allocation: after a failure it is 0 and setup refuses every
    // request.
    uVertexMaxSize = pVertexBuffer != nullptr ? vertexBytes : 0;
    pAttributeBuffer = attributeCount != 0 ? new (std::nothrow) _sAttribute[attributeCount] : nullptr;
    uAttributeMaxNumber = pAttributeBuffer != nullptr ? attributeCount : 0;
    uUsedVertexSize = 0;
    uUsedAttributeNumber = 0;
    bBufferOverflow = false;
    resetCurrentState();
}

// Pointers handed out by setup and entryAttribute are invalid after this. Clearing the statics
// makes a repeated call harmless.
void _sPrimitive::terminateWorkBuffer() {
    if (pVertexBuffer != nullptr) kiv::Platform::free(pVertexBuffer);
    delete[] pAttributeBuffer;
    pVertexBuffer = nullptr;
    pAttributeBuffer = nullptr;
    uVertexMaxSize = 0;
    uAttributeMaxNumber = 0;
    uUsedVertexSize = 0;
    uUsedAttributeNumber = 0;
}

void _sPrimitive::reset() {
    if (pVertexBuffer == nullptr) return;
    // Only the counts are rewound. The old bytes and attributes remain until later reservations
    // overwrite them, so nothing queued may still be waiting to be drawn.
    uUsedVertexSize = 0;
    uUsedAttributeNumber = 0;
    bBufferOverflow = false;
}

void _sPrimitive::resetCurrentState() {
    matrixCurrent = _sMatrix34::unit;
    uColorCurrent = 0xFFFFFFFFu;
    bEnableAlphaBlendCurrent = false;
    bEnablePunchThroughCurrent = false;
    pTextureCurrent = nullptr;
    pSceneManagerCurrent = nullptr;
    usSortGroupCurrent = 0;
    uBlendModeCurrent = 0;
}

// Layout 0x29 gives 12 + 4 + 8 = 24 bytes, so six vertices take 144. Every field is a multiple of
// 4 bytes, which keeps each reservation at a multiple of 4 from the buffer's start.
uint32_t _sPrimitive::getVertexSize(uint32_t vertexFlags) {
    uint32_t size = 0;
    if ((vertexFlags & 0x1) != 0) size += 12;
    if ((vertexFlags & 0x2) != 0) size += 12;
    if ((vertexFlags & 0x8) != 0) size += 4;
    if ((vertexFlags & 0x10) != 0) size += 4;
    for (uint32_t bit = 0x20; bit <= 0x100; bit <<= 1)
        if ((vertexFlags & bit) != 0) size += 8;
    return size;
}

bool _sPrimitive::setup(_sScene::PRIMITIVE_TYPE type, uint32_t vertexFlags, uint32_t count) {
    // Computed in 64 bits because 0x10000000 records of 16 bytes would wrap to 0 in 32 bits and
    // seem to fit. A count of 0 succeeds and reserves nothing.
    const uint64_t size = uint64_t{count} * getVertexSize(vertexFlags);
    if (pVertexBuffer == nullptr || uint64_t{uUsedVertexSize} + size > uVertexMaxSize) {
        bBufferOverflow = true;
        return false;
    }
    pVertexList = pVertexBuffer + uUsedVertexSize;
    uUsedVertexSize += static_cast<uint32_t>(size);
    ulVertexNumber = count;
    ulPrimitiveType = type;
    pAttribute->ulVertexFlags = vertexFlags;
    return true;
}

void _sPrimitive::mulMatrix(const _sMatrix34* matrix) {
    if (matrix == nullptr || pVertexList == nullptr) return;
    const uint32_t stride = getVertexSize(pAttribute->ulVertexFlags);
    // A shorter record cannot hold three floats, and transforming it would run into the next one.
    if (stride < 12) return;
    transformPositions(*matrix, pVertexList, ulVertexNumber, stride);
}

_sAttribute* _sPrimitive::entryAttribute() {
    if (pAttributeBuffer == nullptr || uUsedAttributeNumber >= uAttributeMaxNumber) {
        bBufferOverflow = true;
        return nullptr;
    }
    // The slot is a copy by value, so later changes to the primitive's own attribute do not reach
    // it.
    _sAttribute* copy = &pAttributeBuffer[uUsedAttributeNumber++];
    *copy = *pAttribute;
    return copy;
}

void _sPrimitive::drawPrimitive(const void* vertices, uint32_t count, uint32_t transformKind,
                                _sScene::PRIMITIVE_TYPE type, uint32_t vertexFlags) {
    _sPrimitive prim;
    // When the vertices do not fit, the draw is dropped and only the overflow flag shows it.
    if (!prim.setup(type, vertexFlags, count)) return;
    _sAttribute* a = prim.pAttribute;
    a->bEnableAlphaBlend = bEnableAlphaBlendCurrent;
    a->uColor = uColorCurrent;
    a->ulThresholdNumber = ulThresholdNumberCurrent;
    a->bEnablePunchThrough = bEnablePunchThroughCurrent;
    a->uBlendMode = uBlendModeCurrent;
    a->usSortGroup = usSortGroupCurrent;
    if (vertices != nullptr && count != 0) std::memcpy(prim.pVertexList, vertices, size_t{count} * getVertexSize(vertexFlags));
    // The matrix is applied to the copy in the work buffer, so the caller's array stays untouched
    // and matrixCurrent may change right after the call.
    prim.mulMatrix(&matrixCurrent);
    a->ulTransformKind = transformKind;
    a->ulCullMode = transformKind == _sAttribute::kTRANSFORM_CAMERA ? 2 : 0;
    if (pTextureCurrent != nullptr) a->pTexture = pTextureCurrent;
    // prim and its attribute are destroyed on return, while the vertex bytes stay in the work
    // buffer. Without a current pass nothing is queued, yet the bytes remain reserved until reset.
    if (pSceneManagerCurrent != nullptr) pSceneManagerCurrent->addPrimitive(&prim);
}

_sMatrix34 _sPrimitive::getBillboardMatrix(const _sCamera* camera) {
    if (camera == nullptr) return _sMatrix34::unit;
    _sMatrix34 b = camera->mtxView.getInverse();
    // The camera's position is removed so that the matrix only turns a quad about its own centre.
    b.m[0][3] = b.m[1][3] = b.m[2][3] = 0.0f;
    return b;
}

namespace {

// Corner signs of the two triangles of a billboard.
constexpr float kCornerX[6] = {1, -1, -1, -1, 1, 1};
// With the x signs this gives top right, top left, bottom left, then bottom left, bottom right,
// top right. Both triangles wind the same way, which matters because camera-kind primitives are
// drawn with cull mode 2.
constexpr float kCornerY[6] = {1, 1, -1, -1, -1, 1};

_sMatrix34 currentBillboardMatrix() {
    const _sSceneManager* pass = _sPrimitive::pSceneManagerCurrent;
    return _sPrimitive::getBillboardMatrix(pass != nullptr ? pass->getAttachedCamera() : nullptr);
}

// centre + B x (sx hw, sy hh, 0) into out[0..2].
void corner(const _sMatrix34& b, float x, float y, float z, float hw, float hh, int i, float* out) {
    // The corner's local z is 0, so the third matrix column drops out. With a unit matrix, centre
    // (5, 0, 0), hw 1 and hh 2, corner 0 lands at (6, 2, 0).
    const float cx = kCornerX[i] * hw, cy = kCornerY[i] * hh;
    out[0] = x + b.m[0][0] * cx + b.m[0][1] * cy;
    out[1] = y + b.m[1][0] * cx + b.m[1][1] * cy;
    out[2] = z + b.m[2][0] * cx + b.m[2][1] * cy;
}

// A temporary array of 6 n records of floats; null when n is too large.
float* allocCorners(uint32_t n, uint32_t floatsPerVertex) {
    const uint64_t bytes = uint64_t{n} * 6 * floatsPerVertex * sizeof(float);
    // The limit also keeps the callers' count * 6 from wrapping in 32 bits.
    if (n == 0 || bytes > UINT32_MAX) return nullptr;
    return static_cast<float*>(kiv::Platform::malloc(static_cast<uint32_t>(bytes)));
}

}  // namespace

void _sPrimitive::drawPolyBillboard3D(const _sSerial::_sBillboardVertexP* billboards, uint32_t count) {
    if (billboards == nullptr) return;
    float* array = allocCorners(count, 3);
    if (array == nullptr) return;
    const _sMatrix34 b = currentBillboardMatrix();
    for (uint32_t n = 0; n < count; ++n) {
        const auto& bb = billboards[n];
        for (int i = 0; i < 6; ++i)
            corner(b, bb.x, bb.y, bb.z, bb.width / 2, bb.height / 2, i, array + (size_t{n} * 6 + i) * 3);
    }
    // drawPrimitive also applies matrixCurrent, so a matrix other than unit moves or turns the
    // finished quads. It copies the vertices, which is why the array can be freed at once.
    drawPrimitive(array, count * 6, _sAttribute::kTRANSFORM_CAMERA, 3, 0x1);
    kiv::Platform::free(array);
}

void _sPrimitive::drawPolyTexBillboard3D(const _sSerial::_sBillboardVertexPT* billboards, uint32_t count) {
    if (billboards == nullptr) return;
    float* array = allocCorners(count, 5);
    if (array == nullptr) return;
    const _sMatrix34 b = currentBillboardMatrix();
    for (uint32_t n = 0; n < count; ++n) {
        const auto& bb = billboards[n];
        for (int i = 0; i < 6; ++i) {
            // Five floats are 20 bytes, the size getVertexSize gives for layout 0x21; the two must
            // stay equal.
            float* v = array + (size_t{n} * 6 + i) * 5;
            corner(b, bb.x, bb.y, bb.z, bb.width / 2, bb.height / 2, i, v);
            // The right edge takes u1 and the top edge v0, so the first corner gets (u1, v0).
            v[3] = kCornerX[i] > 0 ? bb.u1 : bb.u0;
            v[4] = kCornerY[i] > 0 ? bb.v0 : bb.v1;
        }
    }
    drawPrimitive(array, count * 6, _sAttribute::kTRANSFORM_CAMERA, 3, 0x21);
    kiv::Platform::free(array);
}
