/*
 * Renders the scene's models from the light into a square map and prepares the matrices and sample
 * offsets for looking it up. draw() collects the bounding spheres the camera can see,
 * createMatrix() fits a parallel light projection around them, the models are drawn with it, and
 * createTexMatrix() builds the step from light clip space to texture coordinates. Both matrices
 * are replaced by each draw() and have to be used with the map of that same call. The tap table is
 * separate state, filled by setSampleNumber() in texels and scaled by the map's side when read.
 */
#include "sceneframe/Shadowmap.h"

#include <GL/gl.h>

#include <cmath>
#include <limits>

#include "runtime/object/ClassObject.h"
#include "sceneframe/Batch.h"
#include "sceneframe/Frustum.h"
#include "sceneframe/Model.h"
#include "sceneframe/Obb.h"
#include "sceneframe/Scene.h"
#include "sceneframe/SortGroup.h"
#include "src/scene/GL/Render.h"
#include "src/scene/GL/SceneFrameBuffer.h"
#include "src/scene/Scene.h"
#include "src/serial/Texture.h"

namespace KScene {

namespace {

using _sSerial::_sMatrix44;
using _sSerial::_sVector3d;

constexpr _sScene::TEXTURE_FORMAT kColourFormat = 1;
constexpr _sScene::TEXTURE_FORMAT kDepthFormat = 15;
constexpr uint8_t kWrapClamp = 2;

// The first four taps of every count from 4 up.
constexpr float kFour[4][2] = {{-0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}};
// Taps two texels apart, averaging to (-0.5, -0.5), the same shift the single jittered tap has;
// the plain four average to 0.
constexpr float kFourJitter[4][2] = {{-1.5f, -1.5f}, {-1.5f, 0.5f}, {0.5f, -1.5f}, {0.5f, 0.5f}};
// Follows the first four with one tap on each half axis, 1.5 texels out.
constexpr float kEight[4][2] = {{-1.5f, 0.0f}, {1.5f, 0.0f}, {0.0f, -1.5f}, {0.0f, 1.5f}};
// With the first four these make a 4 x 4 grid without its corners: 16 - 4 = 12 taps.
constexpr float kTwelve[8][2] = {{-1.5f, -0.5f}, {-1.5f, 0.5f}, {1.5f, -0.5f}, {1.5f, 0.5f},
                                 {-0.5f, 1.5f},  {0.5f, 1.5f},  {-0.5f, -1.5f}, {0.5f, -1.5f}};

// Returns null when the object cannot be created. The side is cut to 16 bits, so it must not
// exceed 65535.
_sSerial::_sTexture* makeTexture(int side, _sScene::TEXTURE_FORMAT format) {
    auto* texture = pelorin::createObject<_sSerial::_sTexture>();
    if (texture != nullptr)
        _sScene::createRenderTexture(texture, static_cast<uint16_t>(side), static_cast<uint16_t>(side), format);
    return texture;
}

// Takes the pointer by reference and clears it, so a second release does nothing.
void releaseTexture(_sSerial::_sTexture*& texture) {
    if (texture == nullptr) return;
    _sScene::destroyRenderTexture(texture);
    texture->unlink();
    texture = nullptr;
}

// Every point to the light clip origin.
_sMatrix44 degenerate() {
    _sMatrix44 m = _sMatrix44::zero;
    // Keeps w intact, so the perspective divide stays defined while x, y and z become 0.
    m.m[3][3] = 1.0f;
    return m;
}

}  // namespace

Shadowmap::Shadowmap(int side, bool useDepthTexture, bool jitter)
    : useDepthTexture_(useDepthTexture), jitter_(jitter), side_(side) {
    setSampleNumber(1);
    colorTexture_ = makeTexture(side, kColourFormat);
    depthTexture_ = makeTexture(side, kDepthFormat);
    if (useDepthTexture_ && depthTexture_ != nullptr) {
        depthTexture_->wrapU = kWrapClamp;
        depthTexture_->wrapV = kWrapClamp;
    }
    frameBuffer_ = Scene::createFrameBuffer(colorTexture_, depthTexture_, false);
    // The frame buffer's own width replaces the requested side, since the drawing square and the
    // tap offsets have to match the real target. If creation failed, the requested side stays.
    if (frameBuffer_ != nullptr) side_ = static_cast<int>(frameBuffer_->getParam().ulWidth);
}

Shadowmap::~Shadowmap() {
    // The frame buffer was built on the two textures, so it goes before them.
    delete frameBuffer_;
    frameBuffer_ = nullptr;
    releaseTexture(colorTexture_);
    releaseTexture(depthTexture_);
}

// Fills the table from its start for 1, 4, 8, 12 or 16 taps; any other count becomes 1. Jitter
// changes only the tables for 1 and 4.
void Shadowmap::setSampleNumber(int n) {
    auto put = [this](int at, const float (*taps)[2], int count) {
        for (int i = 0; i < count; ++i) {
            jitterOffsets_[at + i][0] = taps[i][0];
            jitterOffsets_[at + i][1] = taps[i][1];
        }
    };
    switch (n) {
    case 4:
        put(0, jitter_ ? kFourJitter : kFour, 4);
        break;
    case 8:
        put(0, kFour, 4);
        put(4, kEight, 4);
        break;
    case 12:
        put(0, kFour, 4);
        put(4, kTwelve, 8);
        break;
    case 16: {
        static constexpr float kGrid[4] = {-1.5f, -0.5f, 0.5f, 1.5f};
        for (int x = 0; x < 4; ++x)
            for (int y = 0; y < 4; ++y) {
                // Column by column: x = 1, y = 2 fills entry 6 with (-0.5, 0.5).
                jitterOffsets_[x * 4 + y][0] = kGrid[x];
                jitterOffsets_[x * 4 + y][1] = kGrid[y];
            }
        break;
    }
    default: {
        n = 1;
        const float v = jitter_ ? -0.5f : 0.0f;
        // Two equal entries for one tap, because getOffsetVector() reads taps in pairs and would
        // otherwise pick up a stale second one.
        for (int i = 0; i < 2; ++i) jitterOffsets_[i][0] = jitterOffsets_[i][1] = v;
        break;
    }
    }
    sampleNumber_ = n;
}

// Packs two taps into each vector, in texture units, and returns the vector count. The caller's
// array needs room for 8 vectors at 16 taps. On a 1024 map a tap of 0.5 texels becomes 0.5 / 1024
// = 0.00049.
int Shadowmap::getOffsetVector(_sSerial::_sVector4d* out) const {
    const float w = static_cast<float>(side_);
    const int k = (sampleNumber_ + 1) / 2;
    for (int i = 0; i < k; ++i) {
        const float* a = jitterOffsets_[2 * i];
        const float* b = jitterOffsets_[2 * i + 1];
        out[i] = {a[0] / w, a[1] / w, b[0] / w, b[1] / w};
    }
    return k;
}

void Shadowmap::getScaleVector(_sSerial::_sVector2d* out) const {
    // Clip space spans 2 units across the map, so this is one texel in clip units: 2 / 1024 =
    // 0.00195.
    const float s = 2.0f / static_cast<float>(side_);
    *out = {s, s};
}

// Chooses the part of the map to draw into. Level 1 of a 1024 map gives a centred 512 square at
// 256; level 0 gives 1022 at 1, leaving a border of one texel.
Shadowmap::Square Shadowmap::drawSquare(int side, int level) {
    Square q;
    if (level > 0) {
        // Shifting an int by its full width is undefined, so high levels give an empty square
        // instead.
        const int s = level < 31 ? side >> level : 0;
        q.x = q.y = (side - s) / 2;
        q.width = q.height = s;
    } else {
        q.x = q.y = 1;
        q.width = q.height = side - 2;
    }
    return q;
}

void Shadowmap::draw(SortGroup* groups, int count, MainShaderConst& constants, const _sSerial::_sMatrix34& view,
                     const _sVector3d& lightVector, const Frustum& frustum, int level) {
    uint32_t savedX, savedY, savedW, savedH;
    _sRender::getViewport(&savedX, &savedY, &savedW, &savedH);
    const Square square = drawSquare(side_, level);

    std::vector<_sSerial::_sVector4d> spheres;
    spheres.reserve(2 * static_cast<std::size_t>(count > 0 ? count : 0));
    // Only spheres that touch the camera's frustum shape the light projection, which keeps the
    // map's texels for what is seen.
    for (int i = 0; i < count; ++i) {
        if (groups[i].model == nullptr) continue;
        for (const Model::Sphere& s : groups[i].model->spheres)
            if (frustum.intersect(s.view, s.radius)) spheres.push_back({s.view.x, s.view.y, s.view.z, s.radius});
    }
    createMatrix(spheres, view, lightVector, frustum);

    // Without its target the map would be drawn into the window.
    if (frameBuffer_ != nullptr) {
        _sRender::setEnableAlphaBlend(false);
        _sRender::setRenderTarget(frameBuffer_, true);
        bool punch = false;
        uint32_t threshold = 0;
        _sRender::getEnablePunchThrough(&punch, &threshold);
        // The threshold was read so that switching punch-through off can hand the same value back.
        _sRender::setEnablePunchThrough(false, threshold);

        // glClear ignores the viewport: the scissor bounds it.
        const uint32_t cx = static_cast<uint32_t>(square.x - 1), cy = static_cast<uint32_t>(square.y - 1);
        // Clears one texel more on each side than is drawn, so lookups just past the edge meet the
        // far value: the 512 square at 256 is cleared as 514 at 255.
        const uint32_t cw = static_cast<uint32_t>(square.width + 2), ch = static_cast<uint32_t>(square.height + 2);
        _sRender::setViewport(cx, cy, cw, ch);
        glEnable(GL_SCISSOR_TEST);
        _sRender::setScissor(cx, cy, cw, ch);
        _sRender::setEnableDepthTest(true);
        // Depth writes have to be on before the clear, because glClear obeys the depth mask; the
        // colour mask is set ahead of it for the same reason.
        _sRender::setEnableWriteDepth(true);
        if (useDepthTexture_) {
            _sRender::setColorMask(false, false, false, false);
            _sRender::clear(false, true, false, _sSerial::_sColor8::white, _sScene::fZBufferFar, 0);
        } else {
            _sRender::setColorMask(true, true, true, true);
            _sRender::clear(true, true, false, _sSerial::_sColor8::white, _sScene::fZBufferFar, 0);
        }
        glDisable(GL_SCISSOR_TEST);

        _sRender::setViewport(static_cast<uint32_t>(square.x), static_cast<uint32_t>(square.y),
                              static_cast<uint32_t>(square.width), static_cast<uint32_t>(square.height));
        // Models whose spheres all missed the frustum are drawn too, as they can still cast a
        // shadow into view. With the degenerate matrix every triangle shrinks to a point and the
        // map stays cleared.
        for (int i = 0; i < count; ++i)
            if (groups[i].model != nullptr)
                const_cast<Model*>(groups[i].model)->drawSelfShadow(constants, matrix_, inverseCullingMode_);

        _sRender::setViewport(savedX, savedY, savedW, savedH);
        if (useDepthTexture_) _sRender::setColorMask(true, true, true, true);
    }
    createTexMatrix(level);
}

// Builds the matrix from world to light clip space, and moves the centres in the caller's sphere
// list into light space on the way.
void Shadowmap::createMatrix(std::vector<_sSerial::_sVector4d>& spheres, const _sSerial::_sMatrix34& view,
                             const _sVector3d& lightVector, const Frustum& frustum) {
    if (spheres.empty()) {
        matrix_ = degenerate();
        return;
    }
    // The light view in camera space: its origin the camera, looking along
    // the light's travel.
    const _sVector3d toward = -lightVector;
    // Only the rotation part of the view is applied, as a direction must not pick up the
    // translation.
    const _sVector3d target{view.m[0][0] * toward.x + view.m[0][1] * toward.y + view.m[0][2] * toward.z,
                            view.m[1][0] * toward.x + view.m[1][1] * toward.y + view.m[1][2] * toward.z,
                            view.m[2][0] * toward.x + view.m[2][1] * toward.y + view.m[2][2] * toward.z};
    _sVector3d up{0.0f, 0.0f, -1.0f};
    // Along the camera's view axis (0, 0, -1) gives no side axis: any other
    // up does.
    const float along = up.cross(target).getLength();
    // The test is relative to the target's length, so the light vector need not be normalised.
    // Written as a negation, it also takes the other up for a zero or NaN vector.
    if (!(along > 1e-6f * target.getLength())) up = {1.0f, 0.0f, 0.0f};
    _sMatrix44 light;
    light.setLookAt(_sVector3d::zero, target, up);

    constexpr float kBig = 3.4028235e38f;
    float lo[3] = {kBig, kBig, kBig};
    float hi[3] = {-kBig, -kBig, -kBig};
    for (_sSerial::_sVector4d& s : spheres) {
        const float c[3] = {
            light.m[0][0] * s.x + light.m[0][1] * s.y + light.m[0][2] * s.z + light.m[0][3],
            light.m[1][0] * s.x + light.m[1][1] * s.y + light.m[1][2] * s.z + light.m[1][3],
            light.m[2][0] * s.x + light.m[2][1] * s.y + light.m[2][2] * s.z + light.m[2][3],
        };
        s.x = c[0];
        s.y = c[1];
        s.z = c[2];
        for (int k = 0; k < 3; ++k) {
            // The light view only turns space, so radii hold unchanged: a centre at 3 with radius
            // 1 spans 2 to 4.
            lo[k] = std::min(lo[k], c[k] - s.w);
            hi[k] = std::max(hi[k], c[k] + s.w);
        }
    }

    Obb box;
    box.axes[0] = _sVector3d::unitPX;
    box.axes[1] = _sVector3d::unitPY;
    box.axes[2] = _sVector3d::unitPZ;
    box.center = {(lo[0] + hi[0]) * 0.5f, (lo[1] + hi[1]) * 0.5f, (lo[2] + hi[2]) * 0.5f};
    box.halfSize = {(hi[0] - lo[0]) * 0.5f, (hi[1] - lo[1]) * 0.5f, (hi[2] - lo[2]) * 0.5f};
    box.radius = 0.0f;
    std::vector<_sVector3d> points;
    // Cuts the box around the spheres to the camera's frustum, so a large model partly in view
    // does not stretch the map over its unseen part.
    frustum.clip(points, box, light);
    if (points.empty()) {
        matrix_ = degenerate();
        return;
    }

    const Aabb fitted(points);
    float s[3], mn[3], mx[3];
    for (int k = 0; k < 3; ++k) {
        // The tiny term keeps a box of no thickness from dividing by zero.
        s[k] = 0.5f / (fitted.halfExtent[k] + 1.1754944e-38f);
        mn[k] = fitted.centre[k] - fitted.halfExtent[k];
        mx[k] = fitted.centre[k] + fitted.halfExtent[k];
    }
    _sMatrix44 p = _sMatrix44::zero;
    // Maps the fitted box to -1 to 1 in x and y. From -5 to 15 the half extent is 10 and s is
    // 0.05, so x becomes 0.1 * x - 0.5: 15 gives 1 and -5 gives -1.
    p.m[0][0] = 2.0f * s[0];
    p.m[1][1] = 2.0f * s[1];
    p.m[0][3] = -(mx[0] + mn[0]) * s[0];
    p.m[1][3] = -(mx[1] + mn[1]) * s[1];
    p.m[3][3] = 1.0f;
    if (useDepthTexture_) {
        // Depth covers a fixed 50 units instead of the fitted box: z = mn[2] gives 1 and mn[2] +
        // 50 gives -1. The other branch gives 1 and 0 for the same points.
        p.m[2][2] = -0.04f;
        p.m[2][3] = (2.0f * mn[2] + 50.0f) / 50.0f;
    } else {
        p.m[2][2] = -0.02f;
        p.m[2][3] = (mn[2] + 50.0f) / 50.0f;
    }
    _sMatrix44 pl;
    pl.setMul(p, light);
    // The view applies first, then the light view, then the projection, so the order of both
    // products matters.
    matrix_.setMul(pl, view);
}

void Shadowmap::createTexMatrix(int level) {
    // Shrinks the lookup to the centred square of drawSquare(): level 1 gives 0.25, so clip -1 to
    // 1 lands on 0.25 to 0.75, texels 256 to 768 of 1024.
    const float s = 0.5f / std::ldexp(1.0f, level);
    texMatrix_ = _sMatrix44::zero;
    texMatrix_.m[0][0] = s;
    texMatrix_.m[1][1] = s;
    texMatrix_.m[0][3] = 0.5f;
    texMatrix_.m[1][3] = 0.5f;
    texMatrix_.m[3][3] = 1.0f;
    if (useDepthTexture_) {
        // Brings depth from -1 to 1 into 0 to 1; the other projection already yields that range,
        // so its depth passes unchanged.
        texMatrix_.m[2][2] = 0.5f;
        texMatrix_.m[2][3] = 0.5f;
    } else {
        texMatrix_.m[2][2] = 1.0f;
        texMatrix_.m[2][3] = 0.0f;
    }
}

}  // namespace KScene
