/*
 * Draws ball marks, footprints and the ball's tail, and starts the impact and bounce effects.
 * vk_gameefx owns two batches, BoardEffect for quads on the court and StripEffect for the tail,
 * plus a fixed pool of effect handles. On each update exec() ages the lists and refills the quad
 * batch from them, and draw() then registers the batches with the scene manager, whose callbacks
 * do the actual rendering. init() comes first, because handles and textures depend on the court
 * surface. Anything missing, such as a texture, handle or manager, just leaves that effect
 * undrawn.
 */
#include "game/core/Impact.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/ball/Ball.h"
#include "game/core/Tennis.h"
#include "game/court/Field.h"
#include "game/effect/StartupFileList.h"
#include "game/effect/VkUtil.h"
#include "sceneframe/Loader.h"
#include "sceneframe/Texture.h"
#include "sceneframe/VkManager.h"
#include "src/scene/Camera.h"
#include "src/scene/GL/Render.h"
#include "src/scene/SceneManager.h"

namespace {

constexpr _sScene::PRIMITIVE_TYPE kTriangleList = 3;
constexpr _sScene::PRIMITIVE_TYPE kTriangleStrip = 4;
constexpr _sScene::CULL_MODE kCullNone = 2;
constexpr _sScene::BLEND_FACTOR kOne = 1, kSrcAlpha = 4, kInvSrcAlpha = 5;

// The start-up entries of the mark atlases and the tail's texture.
constexpr int kMARK_HARD = 0, kMARK_CLAY = 1, kMARK_GRASS = 2, kTAIL_TEXTURE = 9;
constexpr int kIMPACT_PAIR = 136, kBOUND_HARD = 138, kBOUND_GRASS = 140, kBOUND_CLAY = 142;

// An alpha of a 0..max scale as a byte, whatever the value.
uint32_t alphaByte(float alpha, float max) {
    const float a = alpha * (255.0f / max);
    // Written as a negated test so that NaN gives 0 as well; converting it, or a value out of
    // range, to an integer would be undefined. An alpha of 0.5 on a scale of 1 gives 127.
    if (!(a > 0.0f)) return 0;
    if (a >= 255.0f) return 255;
    return static_cast<uint32_t>(a);
}

// The colour is packed with alpha in the top byte, then red, green and blue: 0x80FFFFFF is white
// at alpha 128.
_sPolyVertexPCT vertex(const _sSerial::_sVector3d& p, uint32_t colour, float u, float v) {
    _sPolyVertexPCT out;
    out.x = p.x;
    out.y = p.y;
    out.z = p.z;
    out.r = static_cast<uint8_t>(colour >> 16);
    out.g = static_cast<uint8_t>(colour >> 8);
    out.b = static_cast<uint8_t>(colour);
    out.a = static_cast<uint8_t>(colour >> 24);
    out.u = u;
    out.v = v;
    return out;
}

// Transforms a point, with the fourth column as translation.
_sSerial::_sVector3d place(const _sSerial::_sMatrix34& m, float x, float y, float z) {
    return {m.m[0][0] * x + m.m[0][1] * y + m.m[0][2] * z + m.m[0][3],
            m.m[1][0] * x + m.m[1][1] * y + m.m[1][2] * z + m.m[1][3],
            m.m[2][0] * x + m.m[2][1] * y + m.m[2][2] * z + m.m[2][3]};
}

_sSerial::_sVector3d normalised(const _sSerial::_sVector3d& v) {
    const float length = std::sqrt(v.getLengthSq());
    // A zero vector stays zero instead of being divided by its length, so two equal tail points
    // give a strip of no width there.
    return length > 0.0f ? v * (1.0f / length) : _sSerial::_sVector3d::zero;
}

// A texture from a start-up entry's bytes in the loader's cache; null when
// the entry is not there.
void* entryBytes(int n, int& size) {
    size = 0;
    KScene::Loader* loader = KScene::Loader::instance_;
    if (loader == nullptr) return nullptr;
    void* data = loader->getData(g_startup_file_list[n]);
    size = data != nullptr ? static_cast<int>(loader->getSize(g_startup_file_list[n])) : 0;
    return data;
}

// The old texture is gone after this call, so the caller has to store the result even when it is
// null. The draw callbacks skip a null texture.
KScene::Texture* replaceTexture(KScene::Texture* old, void* data, int size) {
    if (old != nullptr) KScene::Texture::destroy(old);
    return data != nullptr && size > 0 ? new KScene::Texture(data, size) : nullptr;
}

// Main thread: the state every mark and tail draw shares.
void beginDraw() {
    // Depth is tested but not written: objects in front hide the marks, while overlapping marks do
    // not cut each other out.
    _sRender::setEnableAlphaBlend(true);
    _sRender::setEnableDepthTest(true);
    _sRender::setEnableWriteDepth(false);
    _sRender::setProjectCameraMatrix();
    _sRender::setCullMode(kCullNone);
}

}  // namespace

// ---- BoardEffect ----

BoardEffect::BoardEffect(int capacity) : slCapacity_(std::max(capacity, 0)) {
    // Six vertices per quad; the extra one keeps the array from being empty at capacity 0.
    for (_sPolyVertexPCT*& b : pBuffer_) b = new _sPolyVertexPCT[static_cast<size_t>(slCapacity_) * 6 + 1]();
}

BoardEffect::~BoardEffect() {
    for (_sPolyVertexPCT*& b : pBuffer_) delete[] b;
    if (pTexture_ != nullptr) KScene::Texture::destroy(pTexture_);
}

void BoardEffect::setTexture(void* data, int size) {
    pTexture_ = replaceTexture(pTexture_, data, size);
    // Quads already added are dropped with the old texture, so add() has to come after this call.
    slCount_ = 0;
}

// The placement carries a square from -1 to 1 in its local x and z, so its scale is half the edge
// length. u runs along local z and v along local x. A quad beyond the capacity is dropped
// silently.
void BoardEffect::add(const _sSerial::_sMatrix34& placement, unsigned int colour, float uFirst, float uSecond,
                      float vFirst, float vSecond) {
    if (slCount_ >= slCapacity_) return;
    const _sSerial::_sVector3d c1 = place(placement, -1.0f, 0.0f, -1.0f), c2 = place(placement, -1.0f, 0.0f, 1.0f),
                               c3 = place(placement, 1.0f, 0.0f, -1.0f), c4 = place(placement, 1.0f, 0.0f, 1.0f);
    const _sPolyVertexPCT v1 = vertex(c1, colour, uFirst, vFirst), v2 = vertex(c2, colour, uSecond, vFirst),
                          v3 = vertex(c3, colour, uFirst, vSecond), v4 = vertex(c4, colour, uSecond, vSecond);
    _sPolyVertexPCT* out = pBuffer_[ulWrite_] + static_cast<size_t>(slCount_) * 6;
    // Two triangles, 1-2-3 and 4-3-2, share the edge 2-3 and have the same winding.
    out[0] = v1;
    out[1] = v2;
    out[2] = v3;
    out[3] = v4;
    out[4] = v3;
    out[5] = v2;
    ++slCount_;
}

void BoardEffect::addToScene(_sSceneManager* manager) {
    if (slCount_ < 1 || manager == nullptr) return;
    manager->addCallBack(kCALLBACK_KIND, &BoardEffect::drawCallback, this);
    // The count is copied and the buffers are swapped, so that later add() calls do not write into
    // the quads handed to the callback. The batch has to be refilled before the next call:
    // slCount_ still holds this frame's count, while the new write buffer holds older quads. The
    // callback keeps a pointer to this object, which must outlive it.
    slDrawCount_ = slCount_;
    ulWrite_ ^= 1;
}

void BoardEffect::drawCallback(void* data) {
    const auto* self = static_cast<const BoardEffect*>(data);
    const _sSerial::_sTexture* texture = self->pTexture_ != nullptr ? self->pTexture_->getQv() : nullptr;
    if (texture == nullptr || self->slDrawCount_ < 1) return;
    beginDraw();
    _sRender::setBlendMode(0, kSrcAlpha, kInvSrcAlpha);
    _sRender::drawPrimitive(kTriangleList, static_cast<uint32_t>(self->slDrawCount_) * 6, self->getDrawBuffer(),
                            texture);
}

// ---- StripEffect ----

StripEffect::StripEffect(float width, const _sSerial::_sVector2d& texA, const _sSerial::_sVector2d& texB, int capacity,
                         bool additive)
    : fWidth_(width), slCapacity_(std::max(capacity, 0)), vTex_{texA, texB}, bAdditive_(additive) {
    pVertices_ = new _sPolyVertexPCT[static_cast<size_t>(slCapacity_) * 2 + 1]();
    pPoints_ = new float[static_cast<size_t>(slCapacity_) * 3 + 1]();
}

StripEffect::~StripEffect() {
    delete[] pVertices_;
    delete[] pPoints_;
    if (pTexture_ != nullptr) KScene::Texture::destroy(pTexture_);
}

void StripEffect::setTexture(void* data, int size) {
    pTexture_ = replaceTexture(pTexture_, data, size);
    slPoints_ = 0;
}

// Ring buffer: slHead_ is the next slot to write, so once the ring is full each new point replaces
// the oldest.
void StripEffect::add(const _sSerial::_sVector3d& point) {
    if (slCapacity_ < 1) return;
    float* p = pPoints_ + static_cast<size_t>(slHead_) * 3;
    p[0] = point.x;
    p[1] = point.y;
    p[2] = point.z;
    slHead_ = (slHead_ + 1) % slCapacity_;
    if (slPoints_ < slCapacity_) ++slPoints_;
}

_sSerial::_sVector3d StripEffect::getNewestPoint() const {
    if (slPoints_ < 1 || slCapacity_ < 1) return {0.0f, 0.0f, 0.0f};
    // The capacity is added before the modulo so that a head at 0 wraps back to the last slot.
    const float* p = pPoints_ + static_cast<size_t>((slHead_ + slCapacity_ - 1) % slCapacity_) * 3;
    return {p[0], p[1], p[2]};
}

// Builds a ribbon that faces the camera: each point is widened both ways along the cross product
// of its segment and the view direction. fWidth_ is therefore half the width, and 0.6 gives a tail
// 1.2 wide.
void StripEffect::addToScene(_sSceneManager* manager) {
    if (slPoints_ < 2 || manager == nullptr || manager->getAttachedCamera() == nullptr) return;
    const _sCamera* camera = manager->getAttachedCamera();
    const _sSerial::_sVector3d view = camera->vTarget - camera->vEye;
    const int n = slPoints_;
    auto point = [this](int age) {
        // Age 0 is the newest point. The remainder of a negative number is negative in C++, hence
        // the second modulo: head 0, age 2 and capacity 8 give -3, then 5.
        const int i = ((slHead_ - 1 - age) % slCapacity_ + slCapacity_) % slCapacity_;
        const float* p = pPoints_ + static_cast<size_t>(i) * 3;
        return _sSerial::_sVector3d{p[0], p[1], p[2]};
    };
    _sSerial::_sVector3d side;
    // At least two points are guaranteed above, so the divisor is not 0. Four points get the
    // alphas 255, 170, 85 and 0 from newest to oldest.
    const float fall = 255.0f / static_cast<float>(n - 1);
    for (int age = 0; age < n; ++age) {
        const _sSerial::_sVector3d p = point(age);
        // The oldest point has no successor and reuses the side vector of the one before it.
        if (age + 1 < n) side = normalised((point(age + 1) - p).cross(view));
        const float alpha = age + 1 == n ? 0.0f : 255.0f - fall * static_cast<float>(age);
        const uint32_t colour = alphaByte(alpha, 255.0f) << 24 | 0xFFFFFFu;
        pVertices_[age * 2] = vertex(p + side * fWidth_, colour, vTex_[0].x, vTex_[0].y);
        pVertices_[age * 2 + 1] = vertex(p - side * fWidth_, colour, vTex_[1].x, vTex_[1].y);
    }
    slVertices_ = n * 2;
    manager->addCallBack(kCALLBACK_KIND, &StripEffect::drawCallback, this);
}

void StripEffect::drawCallback(void* data) {
    const auto* self = static_cast<const StripEffect*>(data);
    const _sSerial::_sTexture* texture = self->pTexture_ != nullptr ? self->pTexture_->getQv() : nullptr;
    if (texture == nullptr || self->slVertices_ < 3) return;
    beginDraw();
    _sRender::setBlendMode(0, kSrcAlpha, self->bAdditive_ ? kOne : kInvSrcAlpha);
    _sRender::drawPrimitive(kTriangleStrip, static_cast<uint32_t>(self->slVertices_), self->pVertices_, texture);
}

// ---- vk_gameefx ----

const vk_gameefx::Pattern vk_gameefx::efx_pattern_[vk_gameefx::kPATTERNS] = {{3, 1}, {3, 1}};
int vk_gameefx::efx_num_max_ = 0;

vk_gameefx::vk_gameefx()
    : board_(kBOARD_QUADS), strip_(0.6f, _sSerial::_sVector2d{0.0f, 0.0f}, _sSerial::_sVector2d{0.0f, 1.0f}, kTAIL_POINTS,
                                   false) {
    // Numbers the effect kinds through the patterns in order and gives each kind its own run of
    // slots in one flat array. add_all() walks in the same order, so the two loops have to stay
    // alike.
    int total = 0;
    int kind = 0;
    for (const Pattern& p : efx_pattern_)
        for (int t = 0; t < p.count && kind < kKINDS; ++t, ++kind) {
            slRingSize_[kind] = p.size;
            slRingStart_[kind] = total;
            total += p.size;
        }
    efx_num_max_ = total;
    pHandle_ = new KScene::VkHandle*[static_cast<size_t>(total)]();
    pAge_ = new int32_t[static_cast<size_t>(total)]();
}

vk_gameefx::~vk_gameefx() {
    // Has to come before the deletes, since it walks the handle array.
    finish();
    delete[] pHandle_;
    delete[] pAge_;
}

int vk_gameefx::markTextureEntry(int surfaceType) {
    return surfaceType == 0 ? kMARK_CLAY : surfaceType == 1 ? kMARK_GRASS : kMARK_HARD;
}

int vk_gameefx::boundResourceEntry(int surfaceType) {
    return surfaceType == 0 ? kBOUND_CLAY : surfaceType == 1 ? kBOUND_GRASS : kBOUND_HARD;
}

int vk_gameefx::surfaceType() {
    // Without a field the type is -1, which both lookups above treat as a hard court.
    return g_pTennis != nullptr && g_pTennis->pField_ != nullptr ? g_pTennis->pField_->getSurface_type() : -1;
}

void vk_gameefx::init() {
    std::fill(std::begin(slRingNext_), std::end(slRingNext_), 0);
    std::fill(pAge_, pAge_ + efx_num_max_, 0);
    // Releases what an earlier init() made before add_all() fills the same slots again.
    finish();
    add_all();
    int size = 0;
    void* data = entryBytes(markTextureEntry(surfaceType()), size);
    board_.setTexture(data, size);
    data = entryBytes(kTAIL_TEXTURE, size);
    strip_.setTexture(data, size);
}

void vk_gameefx::add_all() {
    vk_util::createResource(kIMPACT_PAIR, &pResource_[0]);
    vk_util::createResource(boundResourceEntry(surfaceType()), &pResource_[1]);
    KScene::VkManager* manager = KScene::VkManager::instance_.load();
    int kind = 0;
    for (int r = 0; r < kPATTERNS; ++r)
        for (int t = 0; t < efx_pattern_[r].count && kind < kKINDS; ++t, ++kind)
            for (int i = 0; i < slRingSize_[kind]; ++i)
                pHandle_[slRingStart_[kind] + i] =
                    manager != nullptr && pResource_[r] != nullptr ? manager->createHandle(pResource_[r], t) : nullptr;
}

void vk_gameefx::finish() {
    KScene::VkManager* manager = KScene::VkManager::instance_.load();
    // Handles go before the resources they were created from.
    for (int i = 0; i < efx_num_max_; ++i)
        if (pHandle_[i] != nullptr) vk_util::destroy(pHandle_[i]);
    for (KScene::VkResource*& r : pResource_)
        if (r != nullptr && manager != nullptr) manager->destroyResource(r);
}

// The limits belong to the stronger kind: 0.3 gives 1 and 0.7 gives 2.
long vk_gameefx::impactKind(float power) {
    if (power < 0.3f) return 0;
    if (power < 0.7f) return 1;
    return 2;
}

void vk_gameefx::setEfx(long kind, const _sSerial::_sMatrix34& placement, float step) {
    if (kind < 0 || kind >= kKINDS || slRingSize_[kind] < 1) return;
    // Takes the kind's slots in turn, so when all have been used the one started longest ago is
    // taken over, even if it is still playing. Age 1 marks the slot as started, as exec() leaves
    // ages of 0 alone.
    const int i = slRingStart_[kind] + slRingNext_[kind];
    slRingNext_[kind] = (slRingNext_[kind] + 1) % slRingSize_[kind];
    pAge_[i] = 1;
    KScene::VkHandle* h = pHandle_[i];
    if (h == nullptr) return;
    h->setMatrix(placement);
    h->step = step;
    h->play();
}

void vk_gameefx::setShotImpact(float power, const _sSerial::_sMatrix34& placement, float step) {
    setEfx(impactKind(power), placement, step);
}

void vk_gameefx::setServiceImpact(float power, const _sSerial::_sMatrix34& placement, float step) {
    setEfx(impactKind(power), placement, step);
}

void vk_gameefx::setHardBound(unsigned long type, const _sSerial::_sMatrix34& placement, float step) {
    // Bounce kinds follow the three impact kinds: type 0 is 3, type 2 is 5 and any other type is
    // 4.
    setEfx(type == 0 ? 3 : type == 2 ? 5 : 4, placement, step);
}

void vk_gameefx::addBallMark(const _sSerial::_sMatrix34& placement, float alpha) {
    // New marks go to the front, which is what lets trimOldest() drop from the back.
    ball_marks_.push_front(BallMark{alpha, placement});
}

void vk_gameefx::addFootPrint(const tag_tex_fp_efx_data& footprint) { footprints_.push_front(footprint); }

namespace {
// Leaves at most limit - 1 entries, so a limit of 10 cuts twelve entries to nine. The limit must
// be at least 1: with 0 the loop would go on to pop an empty list.
template <typename List> void trimOldest(List& list, int limit) {
    while (list.size() >= static_cast<size_t>(limit)) list.pop_back();
}
}  // namespace

void vk_gameefx::exec() {
    for (int i = 0; i < efx_num_max_; ++i)
        if (pAge_[i] > 0) ++pAge_[i];

    // Recorded on every update, blurred or not, so the tail already has a history when draw()
    // begins to show it.
    if (g_pTennis != nullptr && g_pTennis->pFirstBall_ != nullptr) strip_.add(g_pTennis->pFirstBall_->vPos_);

    board_.clear();
    // A full list makes room by dropping its oldest entries (the back), so a
    // new mark always shows.
    trimOldest(ball_marks_, kLIST_LIMIT);
    trimOldest(footprints_, kLIST_LIMIT);
    for (auto it = ball_marks_.begin(); it != ball_marks_.end();) {
        // Drawn with the alpha it had before this update's fade.
        const uint32_t colour = alphaByte(it->alpha, 255.0f) << 24 | 0xFFFFFFu;
        it->alpha -= 0.02f;
        if (it->alpha < 0.0f) {
            // erase() returns the next entry, so the loop must continue without advancing.
            it = ball_marks_.erase(it);
            continue;
        }
        board_.add(it->placement, colour, 0.25f, 0.0f, 0.0f, 0.5f);
        ++it;
    }
    for (auto it = footprints_.begin(); it != footprints_.end();) {
        tag_tex_fp_efx_data& fp = *it;
        const float f = static_cast<float>(fp.frame);
        const uint32_t frame = fp.frame;
        ++fp.frame;
        // The count goes up before the test, so a footprint with a total of 10 is drawn for frames
        // 0 to 8.
        if (fp.frame >= fp.total) {
            it = footprints_.erase(it);
            continue;
        }
        // Here frame < total - 1, so the fade-out's span is not empty.
        float alpha;
        if (frame < fp.fadeIn) {
            // Not reached with a fadeIn of 0, so the division holds. From 0 to 1 over 4 frames the
            // alphas are 0, 0.25, 0.5 and 0.75.
            alpha = fp.alphaStart + (fp.alphaEnd - fp.alphaStart) * f / static_cast<float>(fp.fadeIn);
        } else if (frame < fp.fadeOutStart) {
            alpha = fp.alphaEnd;
        } else {
            // With an end alpha of 1, a fade-out from frame 6 and a total of 10, frame 8 gets 1 -
            // 2/4 = 0.5.
            alpha = fp.alphaEnd -
                    fp.alphaEnd * (f - static_cast<float>(fp.fadeOutStart)) / static_cast<float>(fp.total - fp.fadeOutStart);
        }
        // The atlas has four columns and two rows, with the row in the cell's lowest bit: cell 5
        // is column 2, row 1, so u runs from 0.5 to 0.75 and v from 0.5 to 1.
        const float column = static_cast<float>(fp.cell >> 1), row = static_cast<float>(fp.cell & 1);
        const float u = 0.25f * column, v = 0.5f * row;
        board_.add(fp.placement, alphaByte(alpha, 1.0f) << 24 | 0xFFFFFFu, u, u + 0.25f, v, v + 0.5f);
        ++it;
    }
    ++ulFrame_;
}

// Call it once after each exec(), which refills the quads. A null manager is passed on, as both
// batches check for it.
void vk_gameefx::draw() {
    _sSceneManager* manager = g_pTennis != nullptr && g_pTennis->pSceneManager_ != nullptr
                                  ? g_pTennis->pSceneManager_[kSCENE_MANAGER]
                                  : nullptr;
    board_.addToScene(manager);
    if (g_pTennis != nullptr && g_pTennis->pFirstBall_ != nullptr && g_pTennis->pFirstBall_->isBlur())
        strip_.addToScene(manager);
}

// The mark and footprint lists are not touched, so the next exec() fills the quad batch from them
// again.
void vk_gameefx::clearEfx() {
    board_.clear();
    strip_.clear();
}
