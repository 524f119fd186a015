/*
 * Implements a scene pass: it collects models, callbacks and primitives as packets during a frame,
 * sorts them by a 64-bit key and draws them in that order. beginPacketList() opens the pass and
 * takes a snapshot of its camera, the add functions take packets from an arena shared by the
 * passes, and _sScene::execute() later calls executePacketList() and closes the pass with
 * initializePacketList(). A packet holds plain pointers, so what it refers to must live until the
 * pass has been executed. The rest keeps the viewport, scissor, fog and flag settings of the pass
 * and converts between world and screen positions.
 */
#include "src/scene/SceneManager.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <xmmintrin.h>

#include "runtime/platform/Platform.h"
#include "src/scene/Camera.h"
#include "src/scene/Debug.h"
#include "src/scene/Light.h"
#include "src/scene/Model.h"
#include "src/scene/Primitive.h"
#include "src/serial/ShapeHeader.h"
#include "src/system/System.h"

using _sSerial::_sMatrix34;
using _sSerial::_sMatrix44;
using _sSerial::_sVector3d;

// One arena serves the passes for a whole frame, and pPacketData marks the next unused packet.
// Packets are not released one by one; _sScene::initializePacket() rewinds the pointer.
scenePacket scenePacket::packet_list[scenePacket::kPacketMax];
scenePacket* scenePacket::pPacketData = &scenePacket::packet_list[0];

_sSceneManager* _sSceneManager::get(uint32_t slot) {
    return slot < _sScene::kSceneManagerMax ? _sScene::pSceneManagerList[slot] : nullptr;
}

void _sSceneManager::entrySceneManager(uint32_t slot, _sSceneManager* pass) {
    // The slot is overwritten without telling the pass that was there, and a slot beyond the table
    // is ignored.
    if (slot < _sScene::kSceneManagerMax) _sScene::pSceneManagerList[slot] = pass;
}

void _sSceneManager::eraseSceneManager(uint32_t slot) { entrySceneManager(slot, nullptr); }

_sSceneManager* _sSceneManager::getCurrent() { return _sScene::pCurrentSceneManager; }

void _sSceneManager::initialize(uint32_t slot) {
    // Slot 0 asks for the first free slot from 1 upwards: with 1 and 2 taken, the pass gets 3. The
    // loop stops as soon as slot is no longer 0, and a full table leaves it at 0. Slot 0 itself
    // can therefore be filled only through entrySceneManager().
    if (slot == 0) {
        for (uint32_t free = 1; free < _sScene::kSceneManagerMax && slot == 0; ++free)
            if (_sScene::pSceneManagerList[free] == nullptr) slot = free;
    }
    // No room in the table: stay unregistered.
    if (slot == 0 || slot >= _sScene::kSceneManagerMax) return;
    entrySceneManager(slot, this);
    ulFlags |= kFLAG_ENTRY;
    ulSlotNumber = slot;
    // A list created before this call is kept, so a caller can choose its own capacity with
    // createPacketList() first.
    if (pPacketList == nullptr) createPacketList(kDefaultPacketListSize);
    setViewport(0, 0, _sSystem::ulWindowSizeX, _sSystem::ulWindowSizeY);
    setScissor(0, 0, 0, 0);
    setViewportClearMode(true, true, _sSerial::_sColor8{0xFF204080u});
    // Must follow setViewportClearMode(), which has just stored backgroundColor: the fog starts
    // out in the clear colour.
    setFog(0, 0.0f, 0.0f, 1.0f, backgroundColor);
    enableDither(false);
    pShadowMapSceneManager = nullptr;
    setOrthoScaleWindowSize(_sSystem::ulWindowSizeX, _sSystem::ulWindowSizeY);
}

void _sSceneManager::terminate() {
    destroyPacketList();
    // Another pass may have been registered over this one since, so the slot is emptied only if it
    // still holds this pass.
    if (get(ulSlotNumber) == this) eraseSceneManager(ulSlotNumber);
    ulSlotNumber = 0;
    ulFlags &= ~static_cast<uint32_t>(kFLAG_ENTRY);
}

void _sSceneManager::createPacketList(uint32_t capacity) {
    // The old list goes first, along with the packets queued in it. If capacity is 0 or the
    // allocation fails, the size stays 0 and takePacket() turns down every packet, so the null
    // list is not written to.
    destroyPacketList();
    ulPacketNumber = 0;
    if (capacity == 0) return;
    auto* list = static_cast<scenePacket**>(kiv::Platform::malloc(capacity * sizeof(scenePacket*)));
    if (list == nullptr) return;
    for (uint32_t i = 0; i < capacity; ++i) list[i] = nullptr;
    pPacketList = list;
    ulPacketListSize = capacity;
}

void _sSceneManager::destroyPacketList() {
    if (ulPacketListSize == 0) return;
    // Only the array of pointers belongs to the pass. The packets are part of the shared arena and
    // are not freed here.
    kiv::Platform::free(pPacketList);
    pPacketList = nullptr;
    ulPacketListSize = 0;
    ulPacketNumber = 0;
}

void _sSceneManager::initializePacketList() {
    // Clears the pointers because the arena is about to be reused, and closes the pass.
    // ulPacketNumber keeps the frame's count until beginPacketList() sets it to 0.
    for (uint32_t i = 0; i < ulPacketListSize; ++i) pPacketList[i] = nullptr;
    ulFlags &= ~static_cast<uint32_t>(kFLAG_BEGIN_PACKET_LIST);
}

void _sSceneManager::beginPacketList() {
    // The list is emptied even when the pass is already open, so a second call in a frame discards
    // what was queued. It keeps the camera snapshot of the first call.
    for (uint32_t i = 0; i < ulPacketListSize; ++i) pPacketList[i] = nullptr;
    ulPacketNumber = 0;
    if (isBeginPacketList()) {
        _sDebug::putConsole("warning: _sSceneManager::beginPacketList() unnecessary call.");
        return;
    }
    // Without a camera the snapshot keeps what it held.
    const _sCamera* camera = pCamera;
    if (camera != nullptr) {
        // Depths, and getProject(), use these copies, so moving the camera after this call does
        // not change the order of packets queued later in the frame. The projection stands on the
        // left: a point is multiplied by the view first.
        mtxView = camera->mtxView;
        mtxProj = camera->mtxProj;
        mtxViewProj.setMul(mtxProj, mtxView);
    }
    ulFlags |= kFLAG_BEGIN_PACKET_LIST;
    if (camera != nullptr) {
        vEye = camera->vEye;
        fNear = camera->fNear;
        fFar = camera->fFar;
        const _sVector3d d = camera->vTarget - camera->vEye;
        const float length = d.getLength();
        // An eye that sits on its target has no direction; the zero vector avoids a division by
        // zero.
        vDirection = length > 0.0f ? d * (1.0f / length) : _sVector3d::zero;
    }
}

void _sSceneManager::attachDepthBuffer(_sSerial::_sTexture* texture, bool depthOnly) {
    pDepthBuffer = texture;
    // Depth-only needs a texture to render into, so detaching with null also clears the flag.
    setFlag(kFLAG_DEPTH_ONLY, texture != nullptr && depthOnly);
}

void _sSceneManager::setCopyClearMode(bool on, const _sSerial::_sColor8& colour) {
    setFlag(kFLAG_COPY_CLEAR, on);
    copyClearColor = colour;
}

void _sSceneManager::setViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
    // The two -1 values say that no surface size is given; getViewport() then takes the window's
    // height.
    viewport = _sViewport{x, y, width, height, -1, -1};
}

void _sSceneManager::setViewport(const _sViewport* record) {
    if (record != nullptr) viewport = *record;
}

void _sSceneManager::getViewport(_sViewport* record) const {
    if (record != nullptr) *record = viewport;
}

void _sSceneManager::getViewport(uint32_t* x, uint32_t* y, uint32_t* width, uint32_t* height) const {
    // Returns y measured from the opposite edge to the stored one. On a surface 720 high, a stored
    // y of 100 with height 200 comes back as 720 - 100 - 200 = 420. The sum is unsigned, so the
    // rectangle must lie within the surface. The overload that takes a record returns the stored
    // values unconverted.
    const uint32_t surface =
        viewport.surfaceHeight == -1 ? _sSystem::ulWindowSizeY : static_cast<uint32_t>(viewport.surfaceHeight);
    if (x != nullptr) *x = viewport.x;
    if (y != nullptr) *y = surface - viewport.y - viewport.height;
    if (width != nullptr) *width = viewport.width;
    if (height != nullptr) *height = viewport.height;
}

void _sSceneManager::setScissor(uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
    ulScissorX = x;
    ulScissorY = y;
    ulScissorWidth = width;
    ulScissorHeight = height;
}

void _sSceneManager::getScissor(uint32_t* x, uint32_t* y, uint32_t* width, uint32_t* height) const {
    if (x != nullptr) *x = ulScissorX;
    if (y != nullptr) *y = ulScissorY;
    if (width != nullptr) *width = ulScissorWidth;
    if (height != nullptr) *height = ulScissorHeight;
}

void _sSceneManager::setOrthoScaleWindowSize(uint32_t width, uint32_t height) {
    ulOrthoScaleWidth = width;
    ulOrthoScaleHeight = height;
}

void _sSceneManager::setViewportClearMode(bool clearColor, bool clearDepth, const _sSerial::_sColor8& colour) {
    setFlag(kFLAG_CLEAR_COLOR, clearColor);
    setFlag(kFLAG_CLEAR_DEPTH, clearDepth);
    backgroundColor = colour;
}

void _sSceneManager::setFog(_sScene::FOG_KIND kind, float density, float fogNear, float fogFar,
                            const _sSerial::_sColor8& colour) {
    fogKind = kind;
    fFogDensity = density;
    fFogNear = fogNear;
    fFogFar = fogFar;
    fogColor = colour;
    // The fog setters end in updateFog(), because scale, bias and the fog flag are derived from
    // the other values and would otherwise be stale.
    updateFog();
}

void _sSceneManager::setFogType(_sScene::FOG_KIND kind) {
    fogKind = kind;
    updateFog();
}

void _sSceneManager::setFogDensity(float density) {
    fFogDensity = density;
    updateFog();
}

void _sSceneManager::setFogNear(float fogNear) {
    fFogNear = fogNear;
    updateFog();
}

void _sSceneManager::setFogFar(float fogFar) {
    fFogFar = fogFar;
    updateFog();
}

void _sSceneManager::setFogColor(const _sSerial::_sColor8& colour) {
    fogColor = colour;
    updateFog();
}

void _sSceneManager::getFog(_sScene::FOG_KIND* kind, float* density, float* fogNear, float* fogFar,
                            _sSerial::_sColor8* colour) const {
    if (kind != nullptr) *kind = fogKind;
    if (density != nullptr) *density = fFogDensity;
    if (fogNear != nullptr) *fogNear = fFogNear;
    if (fogFar != nullptr) *fogFar = fFogFar;
    if (colour != nullptr) *colour = fogColor;
}

void _sSceneManager::updateFog() {
    if (fFogNear == fFogFar) fFogFar = 0.1f;
    // Scale and bias make scale + bias * distance fall from 1 at the near distance to 0 at the far
    // one. Near 10 and far 110 give 1.1 and -0.01: 1.1 - 0.1 = 1 at 10, and 1.1 - 1.1 = 0 at 110.
    fFogScale = fFogFar / (fFogFar - fFogNear);
    fFogBias = -1.0f / (fFogFar - fFogNear);
    setFlag(kFLAG_FOG, fogKind != 0);
}

_sSceneManager* _sSceneManager::enableDither(bool enable) { return switchFlag(kFLAG_DITHER, enable); }
_sSceneManager* _sSceneManager::enableWireFrame(bool enable) { return switchFlag(kFLAG_WIRE_FRAME, enable); }
// This switch and the three below it are stored inverted: enabling clears the flag. With these
// bits at zero a pass uses the depth buffer, sorts and executes.
_sSceneManager* _sSceneManager::enableDepthBuffer(bool enable) { return switchFlag(kFLAG_DEPTH_BUFFER_OFF, !enable); }
_sSceneManager* _sSceneManager::enableSortAttr(bool enable) { return switchFlag(kFLAG_NO_SORT_ATTR, !enable); }
_sSceneManager* _sSceneManager::setEnableExecutePacket(bool enable) { return switchFlag(kFLAG_NO_EXECUTE, !enable); }
_sSceneManager* _sSceneManager::setEnableSortPacket(bool enable) { return switchFlag(kFLAG_NO_SORT, !enable); }
_sSceneManager* _sSceneManager::enableOrthoScale(bool enable) { return switchFlag(kFLAG_ORTHO_SCALE, enable); }

// ---- projection helpers ----

void _sSceneManager::getProject(_sVector3d* out, const _sVector3d* point, const _sMatrix34* world) const {
    // The result is in pixels relative to the viewport's corner, with y growing downwards;
    // viewport.x and viewport.y are not added. A null world matrix means the point is already in
    // world space.
    if (out == nullptr || point == nullptr) return;
    const _sMatrix34 viewWorld = mtxView * (world != nullptr ? *world : _sMatrix34::unit);
    _sMatrix44 m;
    m.setMul(mtxProj, viewWorld);
    const auto row = [&](int r) { return m.m[r][0] * point->x + m.m[r][1] * point->y + m.m[r][2] * point->z + m.m[r][3]; };
    const float x = row(0);
    const float y = row(1);
    float w = row(3);
    // The sign of a tiny w is lost.
    if (!(std::fabs(w) > kDepthEpsilon)) w = kDepthEpsilon;
    const float halfW = static_cast<float>(viewport.width) * 0.5f;
    const float halfH = static_cast<float>(viewport.height) * 0.5f;
    // With a 640 x 480 viewport, x / w = 0.5 gives 0.5 * 320 + 320 = 480, and y / w = 0.5 gives
    // -0.5 * 240 + 240 = 120.
    out->x = (x / w) * halfW + halfW;
    out->y = (-y / w) * halfH + halfH;
    out->z = w / 16777215.0f;
}

void _sSceneManager::getUnProject(_sVector3d* out, const _sVector3d* screenPoint, const _sMatrix34*) const {
    // Works from the live camera, not from the snapshot that getProject() uses, so it can be
    // called before the pass is opened but needs a camera attached.
    const _sCamera* camera = pCamera;
    if (out == nullptr || screenPoint == nullptr || camera == nullptr) return;
    // Undoes the viewport step of getProject(): in a 640 x 480 viewport, (480, 120) becomes (0.5,
    // 0.5). The depth is fixed at 0 here; screenPoint->z comes in only at the end.
    const float n[4] = {2.0f * screenPoint->x / static_cast<float>(viewport.width) - 1.0f,
                        1.0f - 2.0f * screenPoint->y / static_cast<float>(viewport.height), 0.0f, 1.0f};
    _sMatrix44 viewProj;
    viewProj.setMul(camera->mtxProj, camera->mtxView);
    _sMatrix44 inverse;
    inverse.setInverse44(viewProj);
    float p[4];
    for (int r = 0; r < 4; ++r)
        p[r] = inverse.m[r][0] * n[0] + inverse.m[r][1] * n[1] + inverse.m[r][2] * n[2] + inverse.m[r][3] * n[3];
    const _sVector3d at{p[0] / p[3], p[1] / p[3], p[2] / p[3]};
    // From the unprojected point the result moves on along the ray from the eye. screenPoint->z is
    // a fraction of far minus near, not the z that getProject() writes: with near 1, far 101 and z
    // 0.5 it moves 50 units.
    const _sVector3d d = at - camera->vEye;
    const float length = d.getLength();
    const _sVector3d unit = length > 0.0f ? d * (1.0f / length) : _sVector3d::zero;
    *out = at + unit * ((camera->fFar - camera->fNear) * screenPoint->z);
}

// ---- the removed depth list ----

void _sSceneManager::createDepthList(uint32_t) {
    // The functions of this group change nothing in the pass. They print a warning, and
    // getDepthSortNumber() returns 0.
    _sDebug::putConsole("[_sSceneManager] warning: createDepthList() is removed. use createPacketList().");
}

void _sSceneManager::destroyDepthList() {
    _sDebug::putConsole("[_sSceneManager] warning: destroyDepthList() is removed. use destroyPacketList().");
}

void _sSceneManager::initializeDepthList() {
    _sDebug::putConsole("[_sSceneManager] warning: initializeDepthList() is removed. use initializePacketList().");
}

void _sSceneManager::setDepthSortNumber(uint32_t) {
    _sDebug::putConsole("[_sSceneManager] warning: setDepthSortNumber() is removed. its unnecessary function.");
}

uint32_t _sSceneManager::getDepthSortNumber() const {
    _sDebug::putConsole("[_sSceneManager] warning: getDepthSortNumber() is removed. its unnecessary function.");
    return 0;
}

// ---- packets ----

namespace {

float clampDepth(float depth, float low, float high) {
    // NaN goes low as well.
    if (!(depth >= low)) return low;
    return depth > high ? high : depth;
}

// The three inputs of getSortKey() for a callback, chosen so that it lands at a fixed place among
// the models and primitives.
struct CallbackKey {
    uint32_t layer;
    uint16_t sortGroup;
    float depth;
};

CallbackKey callbackKey(uint32_t type) {
    switch (type) {
    case 0: case 1: case 2: case 3: case 4:
        // Types 0 to 4 get layers 2 to 6, behind the opaque layer 0 and the transparent layer 1,
        // and run in the order of their numbers.
        return {type + 2, 0, 0.0f};
    case _sSceneManager::kCALLBACK_TRANSPARENT_FIRST:
        // getSortKey() reverses depth in layer 1, so depth 1 becomes 0 and sorts first there,
        // while depth 0 in the transparent-last case sorts at the end of the last group.
        return {1, 0, 1.0f};
    case _sSceneManager::kCALLBACK_OPAQUE_LAST:
        return {0, 0xFFFF, 1.0f};
    case _sSceneManager::kCALLBACK_TRANSPARENT_LAST:
        return {1, 0xFFFF, 0.0f};
    default:
        return {0, 0, 0.0f};
    }
}

// Row 2 of view x world, world's rows completed by (0, 0, 0, 1), summed as
// (v0*w0 + v1*w1) + (v2*w2 + v3*(0, 0, 0, 1)) like every matrix product of
// the engine.
__m128 viewRow2Times(const _sMatrix34& view, const _sMatrix34& world) {
    // The order of the additions matters: float sums depend on it, and a different grouping could
    // change the last bits of a depth and so swap packets that lie close together.
    const float* v = view.m[2];
    const __m128 lo = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(v[0]), _mm_loadu_ps(world.m[0])),
                                 _mm_mul_ps(_mm_set1_ps(v[1]), _mm_loadu_ps(world.m[1])));
    const __m128 hi = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(v[2]), _mm_loadu_ps(world.m[2])),
                                 _mm_mul_ps(_mm_set1_ps(v[3]), _mm_setr_ps(0.0f, 0.0f, 0.0f, 1.0f)));
    return _mm_add_ps(lo, hi);
}

// A packet's place in its list: its key, then the order it was queued in,
// which is its place in the frame's arena (packets are taken from it one
// after another). Equal keys therefore keep their queue order.
bool beforeInList(const scenePacket* a, const scenePacket* b) {
    return a->key != b->key ? a->key < b->key : a < b;
}

// The depth part of a key made from a depth in [0, 1] (every add operation
// clamps its depth so) fits its low 28 bits, leaving bits 28 to 43 clear.
// Layer, sort group and depth then pack into 48 bits, and the packet's place
// in the list into the 16 below them: one plain sort of 64-bit numbers gives
// the list's order, ties in queue order.
constexpr unsigned kDepthBits = 28;
// Bits 28 to 43. sortPacket() tests them, because packedKey() would drop them without notice.
constexpr uint64_t kClearBits = ((uint64_t(1) << 44) - 1) & ~((uint64_t(1) << kDepthBits) - 1);

uint64_t packedKey(uint64_t key, uint32_t place) {
    // Moves layer and group down next to the depth. Layer 1, group 3, depth part 5 at place 7 has
    // 65539 in its upper 20 bits, so the result is ((65539 << 28) | 5) << 16 | 7.
    const uint64_t compact = ((key >> 44) << kDepthBits) | (key & ((uint64_t(1) << kDepthBits) - 1));
    return (compact << 16) | place;
}

// Sorts n packed keys ascending by their bits above the place, a byte at a
// time from the lowest: each pass is stable and the keys start in queue
// order, so equal keys keep it, as a sort of the whole 64 bits would. Only
// the bytes in which keys differ (varying) take a pass. Returns the array
// that holds the result, keys or spare.
const uint64_t* radixSortPacked(uint64_t* keys, uint64_t* spare, uint32_t n, uint64_t varying) {
    constexpr unsigned kPlaceBits = 16;
    // Six digits of 8 bits cover the 48 key bits. The 16 place bits below them are not sorted, as
    // the input already has them in ascending order.
    constexpr unsigned kDigits = (64 - kPlaceBits) / 8;
    unsigned shifts[kDigits];
    unsigned passes = 0;
    for (unsigned d = 0; d < kDigits; ++d) {
        const unsigned shift = kPlaceBits + 8 * d;
        if ((varying >> shift) & 0xFF) shifts[passes++] = shift;
    }
    // The histograms of the passes are filled in one walk over the input. That works because a
    // pass only reorders the keys and does not change how often a digit value occurs.
    uint32_t counts[kDigits][256] = {};
    for (uint32_t i = 0; i < n; ++i) {
        for (unsigned p = 0; p < passes; ++p) ++counts[p][(keys[i] >> shifts[p]) & 0xFF];
    }
    uint64_t* from = keys;
    uint64_t* to = spare;
    for (unsigned p = 0; p < passes; ++p) {
        // Turns counts into start positions: counts 2, 0, 3 become 0, 2, 2. The scatter loop then
        // advances each start as it writes, which keeps equal digits in their incoming order.
        uint32_t* start = counts[p];
        uint32_t sum = 0;
        for (unsigned b = 0; b < 256; ++b) {
            const uint32_t c = start[b];
            start[b] = sum;
            sum += c;
        }
        const unsigned shift = shifts[p];
        for (uint32_t i = 0; i < n; ++i) to[start[(from[i] >> shift) & 0xFF]++] = from[i];
        std::swap(from, to);
    }
    // After the last swap, from is the array just written: keys after an even number of passes,
    // including none, and spare after an odd number.
    return from;
}

const _sMatrix34& worldOf(const _sModel* model) {
    return model->pWorldMatrix != nullptr ? *model->pWorldMatrix : _sMatrix34::unit;
}

}  // namespace

// Builds the key from layer (top 4 bits), sort group (16 bits) and depth (low 44 bits); smaller
// keys are drawn first. Depth is reversed in layer 1, so transparent packets go from far to near
// while the others go from near to far. Sort group outranks depth within a layer.
uint64_t _sSceneManager::getSortKey(float depth, uint32_t layer, uint16_t sortGroup) {
    const float d = layer == 1 ? 1.0f - depth : depth;
    // Kept inside its 44 bits (and away from the undefined conversions of
    // negative or huge values): callers may pass any depth.
    constexpr double kDepthPartMax = static_cast<double>((uint64_t(1) << 44) - 1);
    // The factor is 2 to the power 27, so a depth of 1 still fits the 28 bits that the fast sort
    // keeps. Depth 0.25 gives 33554432 in layer 0 and, reversed to 0.75, 100663296 in layer 1.
    double part = static_cast<double>(d) * 134217728.0;
    // Written as a negated test so that NaN also becomes 0; converting it to an integer would be
    // undefined.
    if (!(part > 0.0)) part = 0.0;
    if (part > kDepthPartMax) part = kDepthPartMax;
    return (uint64_t(layer & 0xF) << 60) + (uint64_t(sortGroup) << 44) + static_cast<uint64_t>(part);
}

// Returns the model's depth as a fraction of the far distance, limited to 0 to 1. The model must
// have a shape header: it is read without a check, and addModel() tests for it first.
float _sSceneManager::getCameraDistance(const _sModel* model) const {
    const _sSerial::_sShapeHeader* header = model->getShapeHeader();
    const _sMatrix34& world = worldOf(model);
    float depth;
    if (header->flag & _sSerial::_sShapeHeader::kFLAG_SCREEN) {
        // Screen models carry their depth directly in the z translation of their world matrix;
        // neither camera nor bias is applied.
        depth = world.m[2][3];
    } else {
        const _sSerial::_sVector4d& c = header->BSphere;
        // Only the view-space z row of view x world is needed: it is summed
        // as the full product sums it, so the depth is the same to the bit.
        float row[4];
        _mm_storeu_ps(row, viewRow2Times(mtxView, world));
        const float z = row[0] * c.x + row[1] * c.y + row[2] * c.z + row[3];
        const float far = pCamera != nullptr ? pCamera->fFar : fFar;
        // The view looks along negative z, so -z is the distance ahead. With z = -50, no bias and
        // far 200 the depth is 0.25; a positive bias places the model further away in the order.
        depth = (model->getOrderingTableBias() - z) / far;
    }
    return clampDepth(depth, 0.0f, 1.0f);
}

scenePacket* _sSceneManager::takePacket() {
    // Two limits apply: the capacity of this pass and the arena that the passes share. One busy
    // pass can therefore use up the packets of another. The list size is tested before anything is
    // written, so a pass without a list is handled too.
    if (ulPacketNumber >= ulPacketListSize ||
        scenePacket::pPacketData >= &scenePacket::packet_list[scenePacket::kPacketMax]) {
        _sScene::bPacketOverflow = true;
        return nullptr;
    }
    scenePacket* packet = scenePacket::pPacketData++;
    pPacketList[ulPacketNumber++] = packet;
    return packet;
}

// Flattened: the depth, the packet and its key are made in one body, a frame
// queues every model through here.
[[gnu::flatten]] void _sSceneManager::addModel(_sModel* model) {
    if (model == nullptr) return;
    _sSerial::_sShapeHeader* header = model->getShapeHeader();
    if (header == nullptr) return;
    // The light state is copied into the model below as it stands now, so a later change to
    // _sLight::lightInfo does not reach a model already queued.
    model->ulModelFlags |= _sModel::kFLAG_QUEUED;
    *model->getLightInfo() = _sLight::lightInfo;
    // Keeps the depth off 0 and 1, the values callbackKey() uses to put callbacks at the ends of a
    // layer.
    const float depth = clampDepth(getCameraDistance(model), kDepthEpsilon, 1.0f - kDepthEpsilon);

    // Counts from a file may not add up: no list reaches past the array.
    const uint32_t total = static_cast<uint32_t>(std::clamp<int32_t>(header->shape.count, 0, 0xFFFF));
    // The opaque shapes come first in the array and the translucent ones follow. With 10 shapes, 7
    // opaque and 5 translucent on record, the lists are 0 to 6 and 7 to 9, since only 3 are left.
    const uint32_t opaque = std::min<uint32_t>(header->getOpaqueShapeNumber(), total);
    const uint32_t transparent = std::min<uint32_t>(header->getTranslucentShapeNumber(), total - opaque);
    const bool forced = model->isEnableForcedAlpha();
    if (opaque > 0) {
        // Forced alpha moves the opaque shapes to layer 1, where they sort from far to near with
        // the transparent ones.
        addShapeList(model, 0, static_cast<uint16_t>(opaque), depth, forced ? 1 : 0);
        if (opaque >= total) return;
    }
    addShapeList(model, static_cast<uint16_t>(opaque), static_cast<uint16_t>(transparent), depth, 1);
}

void _sSceneManager::addShapeList(_sModel* model, uint16_t firstShape, uint16_t shapeCount, float depth,
                                  uint32_t layer) {
    scenePacket* packet = takePacket();
    if (packet == nullptr) return;
    packet->kind = scenePacket::kKIND_SHAPE;
    packet->shape.pModel = model;
    packet->shape.usShapeStart = firstShape;
    packet->shape.usShapeNumber = shapeCount;
    packet->shape.fDepth = depth;
    const uint16_t group = model != nullptr ? model->getSortGroup() : 0;
    // With attribute sorting off, shapes and primitives all go to layer 1 and are ordered by group
    // and then from far to near, whether opaque or not.
    packet->key = getSortKey(depth, (ulFlags & kFLAG_NO_SORT_ATTR) ? 1 : layer, group);
}

void _sSceneManager::addCallBack(uint32_t type, _sScene::CallbackProc procedure, void* data) {
    // A packet that cannot be taken drops the callback; the caller learns of it only through
    // _sScene::bPacketOverflow.
    scenePacket* packet = takePacket();
    if (packet == nullptr) return;
    const CallbackKey key = callbackKey(type);
    packet->kind = scenePacket::kKIND_CALLBACK;
    packet->callback.proc = procedure;
    packet->callback.data = data;
    packet->key = getSortKey(key.depth, key.layer, key.sortGroup);
}

void _sSceneManager::addPrimitive(_sPrimitive* primitive) {
    if (primitive == nullptr) return;
    const _sAttribute* attribute = primitive->getAttribute();
    const float* vertex = static_cast<const float*>(primitive->getVertexList());
    // A reservation that failed left no vertex list.
    if (attribute == nullptr || vertex == nullptr) return;
    uint32_t layer = attribute->bEnableAlphaBlend ? 1 : 0;
    float depth = 0.0f;
    if (attribute->ulTransformKind == 1) {
        // Transform kind 1 is put behind the opaque and transparent layers. Its depth stays 0
        // before the clamp, so within a sort group these primitives keep the order in which they
        // were queued.
        layer = 2;
    } else {
        // The first vertex's position leads every layout.
        const float z = mtxView.m[2][0] * vertex[0] + mtxView.m[2][1] * vertex[1] + mtxView.m[2][2] * vertex[2] +
                        mtxView.m[2][3];
        // The vertex is multiplied by the view matrix alone, so its position has to be in world
        // space. Only this first vertex decides the depth of the whole primitive.
        depth = -z / (pCamera != nullptr ? pCamera->fFar : fFar);
    }
    depth = clampDepth(depth, kDepthEpsilon, 1.0f - kDepthEpsilon);
    // A full attribute store queues nothing (the store keeps its overflow
    // flag); the vertices stay in the work buffer for the packet either way.
    _sAttribute* copy = primitive->entryAttribute();
    // The attribute is entered first, so a full store does not use up a packet. The packet points
    // at that entry and not at the primitive's own attribute.
    scenePacket* packet = copy != nullptr ? takePacket() : nullptr;
    if (packet != nullptr) {
        packet->key = getSortKey(depth, (ulFlags & kFLAG_NO_SORT_ATTR) ? 1 : layer, attribute->usSortGroup);
        packet->kind = scenePacket::kKIND_PRIMITIVE;
        packet->primitive.pVertex = primitive->getVertexList();
        packet->primitive.usPrimitiveType = static_cast<uint16_t>(primitive->getPrimitiveType());
        packet->primitive.usVertexNumber = static_cast<uint16_t>(primitive->getVertexNumber());
        packet->primitive.fDepth = depth;
        packet->primitive.pAttribute = copy;
    }
    // Comes after the packet has read the vertex list, type and count, and also runs when the
    // packet was dropped.
    primitive->terminate();
}

bool greaterScenePacket(const scenePacket* a, const scenePacket* b) { return a->key < b->key; }

void _sSceneManager::sortPacket() {
    const uint32_t n = ulPacketNumber;
    if (n < 2) return;
    // A list holds at most the arena's packets; one that is longer, or a key
    // made some other way, takes the comparison sort.
    uint64_t keys[scenePacket::kPacketMax];
    // The arrays live on the stack and are sized for the whole arena. A packet's place has 16 bits
    // in a packed key, so kPacketMax must not exceed 65536.
    uint64_t spare[scenePacket::kPacketMax];
    scenePacket* queued[scenePacket::kPacketMax];
    uint64_t used = 0;
    uint64_t all = ~uint64_t(0);
    uint64_t any = 0;
    if (n <= scenePacket::kPacketMax) {
        for (uint32_t i = 0; i < n; ++i) {
            queued[i] = pPacketList[i];
            const uint64_t key = queued[i]->key;
            // used gathers the original key bits to see whether packing would lose any. all and
            // any gather the packed ones: a bit that differs between keys is set in any but not in
            // all.
            used |= key;
            keys[i] = packedKey(key, i);
            all &= keys[i];
            any |= keys[i];
        }
    }
    // getSortKey() accepts any depth, and one of 2 or more sets bits above the low 28: 2.5 gives
    // 335544320, which is over 268435456. Such a list is sorted by its full keys instead.
    if (n > scenePacket::kPacketMax || (used & kClearBits) != 0) {
        std::sort(pPacketList, pPacketList + n, beforeInList);
        return;
    }
    const uint64_t* sorted = radixSortPacked(keys, spare, n, any ^ all);
    // The low 16 bits give the place a packet had before sorting. Reading from the copy in queued
    // is necessary because pPacketList is overwritten as the loop goes.
    for (uint32_t i = 0; i < n; ++i) pPacketList[i] = queued[sorted[i] & 0xFFFF];
}

// This procedure and the next are queued as packets, so the global flag changes at their place in
// the sorted order, between the draws, and not while packets are being added.
void callbackOpaqueProc(void*) { _sSystem::ulFlags &= ~static_cast<uint32_t>(_sSystem::FLAG_TRANSPARENT_PASS); }

void callbackTransparentProc(void*) { _sSystem::ulFlags |= _sSystem::FLAG_TRANSPARENT_PASS; }

void _sSceneManager::executePacketList() {
    // A user procedure replaces the whole execution: no sorting, no drawing and no end callback
    // take place here.
    if (pUserExecuteProc != nullptr) {
        pUserExecuteProc(pUserExecuteData);
        return;
    }
    // These three packets switch FLAG_TRANSPARENT_PASS off, on and off again as the sorted list
    // runs. They have to be added before the sort to reach their places, and they count towards
    // the list's capacity.
    addCallBack(kCALLBACK_OPAQUE_FIRST, callbackOpaqueProc, nullptr);
    addCallBack(kCALLBACK_TRANSPARENT_FIRST, callbackTransparentProc, nullptr);
    addCallBack(kCALLBACK_USER0, callbackOpaqueProc, nullptr);
    // Sorting happens once. A packet that a callback adds later is appended and runs at the end,
    // whatever its key says.
    if (!(ulFlags & kFLAG_NO_SORT)) sortPacket();
    // The list is complete and sorted at this point, but neither the start and end steps nor the
    // end callback run.
    if (ulFlags & kFLAG_NO_EXECUTE) return;
    executePacketListStart();
    // The count is read again after every packet: a packet added by a
    // callback runs later in this list.
    for (uint32_t i = 0; i < ulPacketNumber; ++i) {
        const scenePacket* packet = pPacketList[i];
        if (packet == nullptr) continue;
        switch (packet->kind) {
        case scenePacket::kKIND_SHAPE:
            if (_sModel* model = packet->shape.pModel) {
                drawShape(model, packet->shape.usShapeStart, packet->shape.usShapeNumber);
                model->ulModelFlags &= ~_sModel::kFLAG_QUEUED;
            }
            break;
        case scenePacket::kKIND_CALLBACK:
            // User code draws with its own state, so the direct-render state is set up before each
            // callback and the pass's state is brought back for the shapes that follow.
            _sScene::initializeDirectRender();
            if (packet->callback.proc != nullptr) packet->callback.proc(packet->callback.data);
            _sScene::terminateDirectRender();
            break;
        case scenePacket::kKIND_PRIMITIVE:
            _sScene::initializeDirectRender();
            drawPrimitivePacket(packet);
            _sScene::terminateDirectRender();
            break;
        default:
            break;
        }
    }
    executePacketListEnd();
    // Runs after executePacketListEnd(), so a packet added from here would no longer be drawn by
    // the loop above.
    if (pExecuteEndProc != nullptr) pExecuteEndProc(pExecuteEndData);
}

void _sSceneManager::setUserExecutePacketList(ExecuteProc procedure, void* data) {
    pUserExecuteProc = procedure;
    pUserExecuteData = data;
}

void _sSceneManager::setExecutePacketListEndCallback(ExecuteProc procedure, void* data) {
    pExecuteEndProc = procedure;
    pExecuteEndData = data;
}

// Builds the matrix from screen coordinates, y downwards, to clip space. The viewport's left and
// right edges go to -1 and 1, its top and bottom to 1 and -1. Its width and height are divisors
// and must not be 0.
_sMatrix44 _sSceneManager::getScreenMatrix() const {
    const float x = static_cast<float>(viewport.x);
    const float y = static_cast<float>(viewport.y);
    const float w = static_cast<float>(viewport.width);
    const float h = static_cast<float>(viewport.height);
    _sMatrix44 p = _sMatrix44::zero;
    if (ulFlags & kFLAG_ORTHO_SCALE) {
        // The authored screen (W x H) fills the viewport's height, centred.
        const float authoredW = static_cast<float>(ulOrthoScaleWidth);
        const float authoredH = static_cast<float>(ulOrthoScaleHeight);
        // The width of the viewport in authored units. For a 400 x 300 screen in a 1200 x 600
        // viewport this is 1200 * 0.5 = 600 and e is (400 - 600) / 2 = -100. Authored x from -100
        // to 500 then spans the viewport, with 0 to 400 in the middle.
        const float shownW = w * (authoredH / h);
        const float e = (authoredW - shownW) * 0.5f;
        p.m[0][0] = 2.0f / shownW;
        p.m[0][3] = -(2.0f * (x + e) + shownW) / shownW;
        p.m[1][1] = -2.0f / authoredH;
        p.m[1][3] = (2.0f * y + authoredH) / authoredH;
    } else {
        p.m[0][0] = 2.0f / w;
        p.m[0][3] = -(2.0f * x + w) / w;
        p.m[1][1] = -2.0f / h;
        p.m[1][3] = (2.0f * y + h) / h;
    }
    // Maps a depth of 0 to 1 onto -1 to 1. The last row is (0, 0, 0, 1), so w stays 1 and there is
    // no perspective.
    p.m[2][2] = 2.0f;
    p.m[2][3] = -1.0f;
    p.m[3][3] = 1.0f;
    return p;
}

