/*
 * Composes the final picture from a copy of the frame plus optional glare, depth of field and
 * afterimage. The frame is copied first, shrunk into a work texture, turned into a blurred
 * half-size image and a glare image, and then joined by the synthesis shader in one full-surface
 * draw to the primary buffer. Two work buffers take turns as source and target, and each holds
 * several image sizes side by side in the layout built by makeLayout. The effects reuse these
 * buffers, so the order of the steps in draw matters. capture stores a frame that a later draw can
 * use as its afterimage.
 */
#include "sceneframe/PostEffect.h"

#include <cmath>

#include "runtime/object/ClassObject.h"
#include "sceneframe/Model.h"
#include "sceneframe/Scene.h"
#include "sceneframe/ShaderConvolution.h"
#include "sceneframe/ShaderSynthesis.h"
#include "src/scene/GL/Render.h"
#include "src/scene/GL/SceneFrameBuffer.h"
#include "src/scene/GL/ShaderManager.h"
#include "src/scene/Scene.h"
#include "src/serial/Texture.h"

namespace KScene {

namespace {

constexpr _sScene::TEXTURE_FORMAT kRgba8 = 1;
constexpr _sScene::BLEND_MODE kBlendAdd = 0;
constexpr _sScene::BLEND_FACTOR kBlendOne = 1;
constexpr int kGap = 8;

_sSerial::_sTexture* renderTexture(int w, int h, _sScene::TEXTURE_FORMAT format) {
    auto* texture = pelorin::createObject<_sSerial::_sTexture>();
    if (texture != nullptr) _sScene::createRenderTexture(texture, static_cast<uint16_t>(w), static_cast<uint16_t>(h), format);
    return texture;
}

// Taking the pointer by reference lets the caller's member become null, and a null one is skipped,
// so textures that were never created can be passed too.
void destroy(_sSerial::_sTexture*& texture) {
    if (texture == nullptr) return;
    _sScene::destroyTexture(texture);
    texture->unlink();
    texture = nullptr;
}

void destroy(_sSceneFrameBuffer*& buffer) {
    delete buffer;
    buffer = nullptr;
}

void setTarget(_sSceneFrameBuffer* buffer) { _sRender::setRenderTarget(buffer, true); }

void clearColour(uint32_t argb, bool depth) {
    _sRender::clear(true, depth, false, _sSerial::_sColor8{argb}, _sScene::fZBufferFar, 0);
}

}  // namespace

// Fills matching pixel viewports and texture rects for the levels: 0 is the whole surface, 1 a
// half-size image at the left, and the smaller ones form a column to its right. For 1280 x 720,
// level 1 is 640 x 360 at (8, 8), level 2 is 320 x 180 at (656, 8), level 3 is 160 x 90 at (656,
// 196) and level 4 is 80 x 45 at (656, 294). Viewports use integer halves and rects exact
// fractions, so the two agree fully when a and b are multiples of 16.
void PostEffect::makeLayout(int a, int b, _sViewport* vp, UvRect* uv) {
    for (int k = 0; k < kLevelNumber; ++k) vp[k] = {0, 0, 0, 0, -1, -1};
    auto set = [b](_sViewport& v, int x, int y, int w, int h) {
        v = {static_cast<uint32_t>(x), static_cast<uint32_t>(y), static_cast<uint32_t>(w), static_cast<uint32_t>(h),
             -1, b};
    };
    const float fa = static_cast<float>(a), fb = static_cast<float>(b);
    set(vp[0], 0, 0, a, b);
    uv[0] = {0.0f, 1.0f, 0.0f, 1.0f};
    set(vp[1], kGap, kGap, a / 2, b / 2);
    uv[1] = {8.0f / fa, 8.0f / fa + 0.5f, 8.0f / fb, 8.0f / fb + 0.5f};
    set(vp[2], a / 2 + 2 * kGap, kGap, a / 2 / 2, b / 2 / 2);
    uv[2] = {0.5f + 16.0f / fa, 0.75f + 16.0f / fa, 8.0f / fb, 8.0f / fb + 0.25f};
    const float size[kLevelNumber] = {1.0f, 0.5f, 0.25f, 0.125f, 0.0625f};
    for (int k = 3; k < kLevelNumber; ++k) {
        const _sViewport& above = vp[k - 1];
        set(vp[k], a / 2 + 2 * kGap, static_cast<int>(above.y + above.height) + kGap, static_cast<int>(above.width / 2),
            static_cast<int>(above.height / 2));
        // Same step as the viewport's y: the start of the level above, plus its height, plus the
        // gap. For level 3 at height 720 that is (8 + 180 + 8) / 720.
        const float vMin = uv[k - 1].vMin + size[k - 1] + 8.0f / fb;
        uv[k] = {0.5f + 16.0f / fa, 0.5f + size[k] + 16.0f / fa, vMin, vMin + size[k]};
    }
}

PostEffect::PostEffect(int a, int b, bool glare, bool depthOfField, bool afterimage)
    : glareEnabled(glare), dofEnabled(depthOfField), afterimageEnabled(afterimage) {
    // Colour conversion and noise still run the synthesis over a copy of
    // the frame, so that copy exists whatever the flags.
    sceneTexture = renderTexture(a, b, kRgba8);
    // With all three flags off only sceneTexture exists. The destructor leaves early on the same
    // test, so the flags must keep their constructed values.
    if (!glare && !depthOfField && !afterimage) return;
    workTextureA = renderTexture(a, b, kRgba8);
    workTextureB = renderTexture(a, b, kRgba8);
    dofTexture = renderTexture(a / 2, b / 2, kRgba8);
    glareTexture = renderTexture(a / 2, b / 2, kRgba8);
    depthTexture = renderTexture(a, b, _sScene::kFORMAT_DEPTH32);
    if (depthTexture != nullptr) {
        // Shaders read the raw depth.
        depthTexture->minFilter = 0;
        depthTexture->magFilter = 0;
        // With comparison on, a sampler returns the result of a depth test instead of the stored
        // depth.
        depthTexture->setTextureFlags(depthTexture->getTextureFlags() & ~_sSerial::_sTexture::kFLAG_COMPARE);
    }
    // Both work buffers share one depth texture, which is why only the first clear below includes
    // depth.
    workBufferA = Scene::createFrameBuffer(workTextureA, depthTexture, false);
    workBufferB = Scene::createFrameBuffer(workTextureB, depthTexture, false);
    dofBuffer = Scene::createFrameBuffer(dofTexture, nullptr, false);
    glareBuffer = Scene::createFrameBuffer(glareTexture, nullptr, false);
    if (afterimage) afterimageTexture = renderTexture(a, b, kRgba8);
    viewports = new _sViewport[kLevelNumber];
    uvRects = new UvRect[kLevelNumber];
    makeLayout(a, b, viewports, uvRects);
    if (workBufferA != nullptr) {
        setTarget(workBufferA);
        clearColour(0, true);
    }
    if (workBufferB != nullptr) {
        setTarget(workBufferB);
        clearColour(0, false);
    }
    // The clears above changed the current target, so the primary buffer is made current again.
    setTarget(_sScene::_pPrimaryFrameBuffer);
}

PostEffect::~PostEffect() {
    destroy(sceneTexture);
    if (!glareEnabled && !dofEnabled && !afterimageEnabled) return;
    // The frame buffers go before the textures they were built on.
    destroy(workBufferA);
    destroy(workBufferB);
    destroy(dofBuffer);
    destroy(glareBuffer);
    for (_sSerial::_sTexture** t : {&workTextureA, &workTextureB, &dofTexture, &glareTexture, &depthTexture,
                                    &afterimageTexture})
        destroy(*t);
    delete[] viewports;
    delete[] uvRects;
    viewports = nullptr;
    uvRects = nullptr;
}

PostEffect::Switches PostEffect::switches(const GlareParam& glare, const DofParam& dof, float a, float b,
                                          bool colorConversion, float noise) const {
    Switches s;
    s.glare = glareEnabled && glare.scale > 0.0f;
    s.depthOfField = dofEnabled && dof.value[1] > 0.0f;
    // The factor pair 1 and 0 counts as no afterimage; any other pair switches it on.
    s.afterimage = afterimageEnabled && !(a == 1.0f && b == 0.0f);
    // Colour conversion or noise alone is enough to run the synthesis. With noise at 0.1 and the
    // three effects off, any is still true and draw passes null for the effect textures.
    s.any = s.glare || s.depthOfField || s.afterimage || colorConversion || noise != 0.0f;
    return s;
}

// The viewport picks where to draw and the rect what to read, so different indices rescale: (2, 1)
// shrinks level 1 of the source into the place of level 2. The tables must exist, which takes at
// least one of the three flags.
void PostEffect::drawLevel(int viewport, int rect) const {
    _sRender::setViewport(&viewports[viewport]);
    const UvRect& r = uvRects[rect];
    Scene::drawRect(r.uMin, r.uMax, r.vMin, r.vMax);
}

// Expects the half-size scene in level 1 of workTextureA, as draw leaves it there. It overwrites
// both work textures and leaves its result in glareTexture, with additive blending still on.
void PostEffect::drawGlare(const ShaderConvolution& convolution, const GlareParam& glare) const {
    // The bright pass at half size; B may hold last frame's depth pass.
    setTarget(workBufferB);
    // The depth pass fills B with white, which would otherwise remain in the gaps between levels
    // and could be picked up by the blur.
    if (dofEnabled) clearColour(0, false);
    convolution.setBrightness(workTextureA, glare.bias);
    drawLevel(1, 1);

    // Down the pyramid: B ends with levels 1 to 4.
    struct Step {
        _sSceneFrameBuffer* target;
        _sSerial::_sTexture* source;
        int viewport, rect;
    };
    // A texture can't be read while it is the target, so the shrinking alternates: B1 to A2, A2 to
    // B3, B3 to A4. The last two steps copy A2 and A4 across at equal size, giving B the levels it
    // lacks. A2 is still intact then, because the third step drew only into the area of level 4.
    const Step down[] = {{workBufferA, workTextureB, 2, 1}, {workBufferB, workTextureA, 3, 2},
                         {workBufferA, workTextureB, 4, 3}, {workBufferB, workTextureA, 2, 2},
                         {workBufferB, workTextureA, 4, 4}};
    for (const Step& step : down) {
        setTarget(step.target);
        convolution.setCopy(step.source, nullptr);
        drawLevel(step.viewport, step.rect);
    }

    const float s = glare.scale;
    _sSerial::_sVector4d amp[kLevelNumber];
    amp[1] = {s, s, s, s};
    // Each smaller level weighs the square root of 2 more than the one before: for a scale of 1
    // the values are 1, 1.41, 2 and 2.83.
    for (int k = 2; k < kLevelNumber; ++k) {
        const float f = std::sqrt(2.0f);
        amp[k] = {amp[k - 1].x * f, amp[k - 1].y * f, amp[k - 1].z * f, amp[k - 1].w * f};
    }
    // Horizontal into A, vertical back into B, each level amplified.
    const struct {
        _sSceneFrameBuffer* target;
        _sSerial::_sTexture* source;
        ShaderConvolution::BlurDirection direction;
    } blur[] = {{workBufferA, workTextureB, ShaderConvolution::HORIZONTAL},
                {workBufferB, workTextureA, ShaderConvolution::VERTICAL}};
    for (const auto& pass : blur) {
        setTarget(pass.target);
        // Source and direction are set once per pass, together with the amplification of level 1;
        // for the other levels only the amplification changes.
        convolution.setBlur(pass.source, 8, pass.direction, &amp[1]);
        drawLevel(1, 1);
        for (int k = 2; k < kLevelNumber; ++k) {
            convolution.setBlurAmplification(8, amp[k]);
            drawLevel(k, k);
        }
    }

    // The four levels added up at half size.
    setTarget(glareBuffer);
    convolution.setCopy(workTextureB, nullptr);
    _sRender::setViewport(0, 0, glareTexture->width, glareTexture->height);
    const UvRect& first = uvRects[1];
    // Level 1 is drawn with blending off and covers the whole target, so it replaces last frame's
    // glare without a clear. The smaller levels are then stretched over it and added.
    Scene::drawRect(first.uMin, first.uMax, first.vMin, first.vMax);
    _sRender::setEnableAlphaBlend(true);
    _sRender::setBlendMode(kBlendAdd, kBlendOne, kBlendOne);
    convolution.setCopy(workTextureB, nullptr);
    for (int k = 2; k < kLevelNumber; ++k) {
        // Shifts the rect towards zero by just under one texel of the work texture: 0.875 for
        // level 2, 0.9375 for level 3 and 0.96875 for level 4.
        const float d = 0.5f / static_cast<float>(1 << k) - 1.0f;
        const float du = d / static_cast<float>(workTextureB->width), dv = d / static_cast<float>(workTextureB->height);
        const UvRect& r = uvRects[k];
        Scene::drawRect(r.uMin + du, r.uMax + du, r.vMin + dv, r.vMax + dv);
    }
}

void PostEffect::draw(_sSceneFrameBuffer* frame, ShaderConvolution* convolution, ShaderSynthesis* synthesis,
                      const GlareParam& glare, const DofParam& dof, float afterimageFactor0, float afterimageFactor1,
                      const std::vector<const Model*>& dofModels, MainShaderConst& constants,
                      const _sSerial::_sMatrix44& viewProjection, const _sSerial::_sMatrix34& view,
                      bool colorConversion, float noise) {
    const Switches on = switches(glare, dof, afterimageFactor0, afterimageFactor1, colorConversion, noise);
    // Leaving here keeps the frame as it is, with no render state touched.
    if (!on.any || synthesis == nullptr || sceneTexture == nullptr) return;
    // The work targets exist with any of the three flags; the convolution
    // with the renderer's sources.
    const bool glareOn = on.glare && convolution != nullptr && workBufferA != nullptr;
    const bool dofOn = on.depthOfField && convolution != nullptr && workBufferA != nullptr;
    const bool afterimageOn = on.afterimage && afterimageTexture != nullptr;
    const bool depthCopy = hardwareDepthCopy_;

    _sRender::setEnablePunchThrough(false, _sRender::bk_ulThresholdNumber);
    _sRender::setColorMask(true, true, true, true);
    _sRender::setEnableDepthTest(false);
    _sRender::setEnableWriteDepth(false);
    _sRender::setEnableAlphaBlend(false);
    _sRender::setEnableStencil(false);

    // The copy comes before any drawing, since the later steps read the scene from sceneTexture
    // and the last one draws over the primary buffer. With a null frame, sceneTexture keeps its
    // earlier content.
    if (frame != nullptr)
        frame->copyFrameToTexture(sceneTexture, 0, 0, 0, 0, frame->getParam().ulWidth, frame->getParam().ulHeight);

    // Glare and depth of field both start from this half-size copy in level 1 of A, so it is made
    // once for the two.
    if (glareOn || dofOn) {
        setTarget(workBufferA);
        convolution->setCopy(sceneTexture, nullptr);
        drawLevel(1, 0);
    }
    // Has to run before drawGlare, whose horizontal blur overwrites level 1 of A.
    if (dofOn) {
        setTarget(dofBuffer);
        convolution->setCone(workTextureA, 0, nullptr);
        _sRender::setViewport(0, 0, dofTexture->width, dofTexture->height);
        const UvRect& r = uvRects[1];
        Scene::drawRect(r.uMin, r.uMax, r.vMin, r.vMax);
    }
    if (glareOn) drawGlare(*convolution, glare);

    _sSerial::_sTexture* depthSource = nullptr;
    // Without the hardware depth copy, the depth comes from drawing the models again into B. This
    // can happen only after the glare, which needs B for its levels and has its result in
    // glareTexture by now.
    if (dofOn && !depthCopy) {
        // The glare has just read workTextureB, so slot 0 is emptied before that texture becomes
        // the target.
        Shader::loadTexture(0, nullptr);
        setTarget(workBufferB);
        _sRender::setViewport(&viewports[0]);
        // Pixels that no model covers stay white, the highest value in each channel.
        clearColour(0xFFFFFFFFu, true);
        _sRender::setEnableAlphaBlend(false);
        _sRender::setEnableDepthTest(true);
        _sRender::setEnableWriteDepth(true);
        // The view files its models read-only; their depth pass writes only
        // the constant block and the target.
        for (const Model* model : dofModels)
            if (model != nullptr) const_cast<Model*>(model)->drawDof(constants, viewProjection, view, dof.value[0]);
        depthSource = workTextureB;
    }

    synthesis->setNoiseAmount(noise);
    setTarget(_sScene::_pPrimaryFrameBuffer);
    // Level 0: the whole surface, which the tables hold when they exist.
    if (viewports != nullptr)
        _sRender::setViewport(&viewports[0]);
    else
        _sRender::setViewport(0, 0, sceneTexture->width, sceneTexture->height);
    // The depth pass leaves depth test and depth writes on, and the glare leaves additive blending
    // on; the final draw must simply replace every pixel.
    _sRender::setEnableDepthTest(false);
    _sRender::setEnableWriteDepth(false);
    _sRender::setEnableAlphaBlend(false);
    if (depthCopy && depthTexture != nullptr && _sScene::_pPrimaryFrameBuffer != nullptr) {
        const _sSceneFrameBuffer::Param& primary = _sScene::_pPrimaryFrameBuffer->getParam();
        _sScene::_pPrimaryFrameBuffer->copyFrameToTexture(depthTexture, 0, 0, 0, 0, primary.ulWidth, primary.ulHeight);
        depthSource = depthTexture;
    }

    // An effect that is off is passed as null, so textures left over from an earlier frame are not
    // handed to the synthesis.
    synthesis->set(dofOn ? &dof : nullptr, sceneTexture, dofOn ? dofTexture : nullptr, dofOn ? depthSource : nullptr,
                   glareOn ? glareTexture : nullptr, afterimageOn ? afterimageTexture : nullptr, afterimageFactor0,
                   afterimageFactor1);
    Scene::drawRect(0.0f, 1.0f, 0.0f, 1.0f);
    _sShaderManager::clearShadowingShader();
}

// Returns 1 when the frame was stored and 0 when the effect is off or a buffer is missing. The
// stored picture stays in use until the next successful call.
int PostEffect::capture(_sSceneFrameBuffer* frame) {
    if (!afterimageEnabled || afterimageTexture == nullptr || frame == nullptr) return 0;
    frame->copyFrameToTexture(afterimageTexture, 0, 0, 0, 0, frame->getParam().ulWidth, frame->getParam().ulHeight);
    return 1;
}

}  // namespace KScene
