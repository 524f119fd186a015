// KScene::PlanarShadow: the pass that darkens the ground under the players.
// Every planar-shadow model is flattened onto the ground once per sub light
// into a window-sized colour target with stencil, added up, copied into a
// texture and optionally softened by cone-filter passes; the main shader
// reads that texture. Main thread only.
#pragma once

#include <vector>

#include "src/serial/Math.h"

class _sSceneFrameBuffer;

namespace _sSerial {
class _sTexture;
}

namespace KScene {

class Light;
class MainShaderConst;
class Model;
class ShaderConvolution;

class PlanarShadow {
public:
    // A width x height target of samples samples (multisampling around the
    // draws from 1 up); without blur no blur width is ever taken.
    PlanarShadow(int width, int height, bool blur, int samples);
    virtual ~PlanarShadow();
    PlanarShadow(const PlanarShadow&) = delete;
    PlanarShadow& operator=(const PlanarShadow&) = delete;

    // The number of cone passes; ignored when blur was off at construction.
    void setBlurWidth(int n);
    int getBlurWidth() const { return blurWidth_; }
    _sSerial::_sTexture* getTexture() const { return texture_; }
    _sSceneFrameBuffer* frameBuffer() const { return frameBuffer_; }
    int sampleCount() const { return sampleCount_; }

    // The pass over the view's planar-shadow models with the draw copy's
    // sub lights; it draws and clears within the caller's viewport and
    // leaves its own target current. A convolution is needed when a blur
    // width is set.
    void draw(const std::vector<const Model*>& models, const _sSerial::_sMatrix44& viewProjection,
              const Light& light, MainShaderConst& constants, ShaderConvolution* convolution);

protected:
    // The steps of the pass, virtual so that tests record them: one model's
    // flattened draw (stencil reference and light position already set),
    // the copy of the target into the texture, and one cone pass.
    virtual void drawModel(const Model& model, MainShaderConst& constants, const _sSerial::_sMatrix44& viewProjection,
                           const _sSerial::_sVector3d& colour);
    virtual void copyToTexture();
    virtual void drawCone(ShaderConvolution* convolution, int pass);

private:
    int sampleCount_;
    int blurWidth_ = 0;
    _sSceneFrameBuffer* frameBuffer_ = nullptr;
    _sSerial::_sTexture* texture_ = nullptr;
};

}  // namespace KScene
