/*
 * Adds flattened models up in a colour target of its own, copies the result into a texture and,
 * when a blur width is set, filters it by repeated draw and copy. The pass sets its render state
 * first, then runs through models and sub lights, handing each light's position to the model draw
 * through the shared constants. Target and texture live as long as the object, and the texture
 * holds the finished pass only once draw returns.
 */
#include "sceneframe/PlanarShadow.h"

#include "runtime/object/ClassObject.h"
#include "sceneframe/Light.h"
#include "sceneframe/Model.h"
#include "sceneframe/Scene.h"
#include "sceneframe/ShaderConvolution.h"
#include "sceneframe/ShaderMain.h"
#include "src/scene/GL/Render.h"
#include "src/scene/GL/SceneFrameBuffer.h"
#include "src/scene/Scene.h"
#include "src/serial/Texture.h"

namespace KScene {

namespace {

constexpr _sScene::TEXTURE_FORMAT kColourFormat = 1;
constexpr _sScene::BLEND_MODE kBlendAdd = 0;
constexpr _sScene::BLEND_FACTOR kOne = 1;
constexpr _sScene::CMP_KIND kAlways = 1;
constexpr _sScene::CMP_KIND kNotEqual = 3;
constexpr _sScene::STENCIL_OP_MODE kKeep = 0;
constexpr _sScene::STENCIL_OP_MODE kReplace = 2;

}  // namespace

PlanarShadow::PlanarShadow(int width, int height, bool blur, int samples) : sampleCount_(samples) {
    frameBuffer_ = Scene::createFrameBuffer(width, height, true, kColourFormat, true, samples);
    texture_ = pelorin::createObject<_sSerial::_sTexture>();
    if (texture_ != nullptr)
        _sScene::createRenderTexture(texture_, static_cast<uint16_t>(width), static_cast<uint16_t>(height),
                                     kColourFormat);
    // A width of -1 marks blur as off: setBlurWidth then changes nothing and draw runs no cone
    // pass.
    if (!blur) blurWidth_ = -1;
}

PlanarShadow::~PlanarShadow() {
    delete frameBuffer_;
    frameBuffer_ = nullptr;
    if (texture_ != nullptr) {
        // unlink comes last, because destroyRenderTexture still works on the texture object.
        _sScene::destroyRenderTexture(texture_);
        texture_->unlink();
        texture_ = nullptr;
    }
}

void PlanarShadow::setBlurWidth(int n) {
    // The sign is the on/off state, so a negative n also makes later calls do nothing.
    if (blurWidth_ >= 0) blurWidth_ = n;
}

void PlanarShadow::draw(const std::vector<const Model*>& models, const _sSerial::_sMatrix44& viewProjection,
                        const Light& light, MainShaderConst& constants, ShaderConvolution* convolution) {
    _sRender::setRenderTarget(frameBuffer_, true);
    const bool multisample = sampleCount_ >= 1;
    if (multisample) _sRender::setEnableMultiSample(true);

    _sRender::setEnableAlphaBlend(true);
    _sRender::setBlendMode(kBlendAdd, kOne, kOne);
    _sRender::setEnableDepthTest(false);
    _sRender::setEnableWriteDepth(false);
    bool punch = false;
    uint32_t threshold = 0;
    _sRender::getEnablePunchThrough(&punch, &threshold);
    // The threshold just read is passed back, so that switching punch-through off leaves it as it
    // was.
    _sRender::setEnablePunchThrough(false, threshold);

    // A fragment passes where the stencil is not yet this light's and marks
    // it: overlapping triangles of one draw add once.
    _sRender::setEnableStencil(true);
    _sRender::setStencilFail(kKeep);
    _sRender::setStencilZFail(kKeep);
    _sRender::setStencilPass(kReplace);
    _sRender::setStencilFunc(kNotEqual);
    _sRender::setStencilMask(0xFFFFFFFFu);
    _sRender::setStencilWriteMask(0xFFFFFFFFu);

    _sRender::setColorMask(true, true, true, true);
    // Stencil starts at 0, which no light uses as its reference, so the first fragment on a pixel
    // passes.
    _sRender::clear(true, false, true, _sSerial::_sColor8::zero, _sScene::fZBufferFar, 0);

    // One colour serves all sub lights. A component of 0.2 at intensity 0.5 adds 0.1 for each
    // light that reaches the pixel, so two lights give 0.2.
    const _sSerial::_sVector3d colour = _sSerial::_sVector3d{light.subLightColor[0], light.subLightColor[1],
                                                             light.subLightColor[2]} *
                                        light.subLightIntensity;
    for (const Model* model : models) {
        if (model == nullptr) continue;
        for (std::size_t i = 0; i < light.subLightPositions.size(); ++i) {
            // References start at 1 to differ from the cleared 0. For one model under light 0, the
            // first triangle on a pixel finds 0, adds its colour and writes 1; an overlapping one
            // finds 1 and is rejected. Light 1 then uses 2, so it passes again and adds its own
            // share.
            _sRender::setStencilRef(static_cast<int32_t>(i + 1));
            const _sSerial::_sVector3d& at = light.subLightPositions[i];
            constants.lightVec[0] = at.x;
            constants.lightVec[1] = at.y;
            constants.lightVec[2] = at.z;
            drawModel(*model, constants, viewProjection, colour);
        }
    }

    if (multisample) _sRender::setEnableMultiSample(false);
    _sRender::setEnableStencil(false);
    _sRender::setStencilFunc(kAlways);
    copyToTexture();

    if (blurWidth_ >= 1) {
        // A cone pass has to replace the target's content, not add to it. The copy after each pass
        // feeds the next: with a width of 2, pass 0 filters the shadow and pass 1 filters the
        // result of pass 0.
        _sRender::setEnableAlphaBlend(false);
        for (int p = 0; p < blurWidth_; ++p) {
            drawCone(convolution, p);
            copyToTexture();
        }
    }
}

void PlanarShadow::drawModel(const Model& model, MainShaderConst& constants, const _sSerial::_sMatrix44& viewProjection,
                             const _sSerial::_sVector3d& colour) {
    // The views hold the renderer's own companions.
    const_cast<Model&>(model).drawPlanarShadow(constants, viewProjection, colour);
}

void PlanarShadow::copyToTexture() {
    if (frameBuffer_ == nullptr) return;
    const _sSceneFrameBuffer::Param& p = frameBuffer_->getParam();
    frameBuffer_->copyFrameToTexture(texture_, 0, 0, 0, 0, p.ulWidth, p.ulHeight);
}

void PlanarShadow::drawCone(ShaderConvolution* convolution, int pass) {
    if (convolution == nullptr || texture_ == nullptr) return;
    convolution->setCone(texture_, pass, nullptr);
    Scene::drawRect(static_cast<int>(texture_->width), static_cast<int>(texture_->height), 0.0f);
}

}  // namespace KScene
