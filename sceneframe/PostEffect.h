// KScene::PostEffect: turns the post-effect pass's frame into the final
// picture: glare (a bright pass blurred at four scales and added up), depth
// of field (a blurred half-size image mixed in by depth), afterimage (an
// earlier captured frame mixed in by two factors), and, through the final
// synthesis, colour conversion and noise.
//
// Half-size and smaller images lie inside full-size work textures at fixed
// rectangles with 8-pixel gaps, so that one target serves a whole pyramid
// of levels. Main thread only; every target is made once.
#pragma once

#include <vector>

#include "src/scene/SceneManager.h"
#include "src/serial/Math.h"

class _sSceneFrameBuffer;

namespace _sSerial {
class _sTexture;
}

namespace KScene {

class MainShaderConst;
class Model;
class ShaderConvolution;
class ShaderSynthesis;
struct DofParam;
struct GlareParam;

class PostEffect {
public:
    static constexpr int kLevelNumber = 5;

    // uMin, uMax, vMin, vMax; v from the top, as Scene::drawRect takes it.
    struct UvRect {
        float uMin = 0.0f, uMax = 0.0f, vMin = 0.0f, vMax = 0.0f;
    };

    // What one frame turns on.
    struct Switches {
        bool glare = false;
        bool depthOfField = false;
        bool afterimage = false;
        // Anything at all to draw.
        bool any = false;
    };

    // With all three flags false only the scene copy is made, for colour
    // conversion or noise alone.
    PostEffect(int width, int height, bool glare, bool depthOfField, bool afterimage);
    ~PostEffect();
    PostEffect(const PostEffect&) = delete;
    PostEffect& operator=(const PostEffect&) = delete;

    // The kLevelNumber levels inside a width x height texture.
    static void makeLayout(int width, int height, _sViewport* viewports, UvRect* rects);
    // Factors exactly (1, 0) mean no afterimage; a NaN noise counts.
    Switches switches(const GlareParam& glare, const DofParam& dof, float afterimageFactor0, float afterimageFactor1,
                      bool colorConversion, float noise) const;

    // The passes over the frame; the primary frame buffer is the target
    // after them. Nothing at all when no effect is on.
    void draw(_sSceneFrameBuffer* frame, ShaderConvolution* convolution, ShaderSynthesis* synthesis,
              const GlareParam& glare, const DofParam& dof, float afterimageFactor0, float afterimageFactor1,
              const std::vector<const Model*>& dofModels, MainShaderConst& constants,
              const _sSerial::_sMatrix44& viewProjection, const _sSerial::_sMatrix34& view, bool colorConversion,
              float noise);
    // The whole frame into the afterimage texture; 0, and nothing, without
    // the afterimage.
    int capture(_sSceneFrameBuffer* frame);

    // The frame's depth buffer copied for the synthesis (on unless the
    // configuration turns it off), else the models' depth pass.
    void setHardwareDepthCopy(bool on) { hardwareDepthCopy_ = on; }
    bool hardwareDepthCopy() const { return hardwareDepthCopy_; }

    bool glareEnabled, dofEnabled, afterimageEnabled;
    _sSerial::_sTexture* workTextureA = nullptr;
    _sSerial::_sTexture* workTextureB = nullptr;
    _sSerial::_sTexture* dofTexture = nullptr;
    _sSerial::_sTexture* glareTexture = nullptr;
    _sSerial::_sTexture* depthTexture = nullptr;
    _sSerial::_sTexture* sceneTexture = nullptr;
    _sSceneFrameBuffer* workBufferA = nullptr;
    _sSceneFrameBuffer* workBufferB = nullptr;
    _sSceneFrameBuffer* dofBuffer = nullptr;
    _sSceneFrameBuffer* glareBuffer = nullptr;
    _sSerial::_sTexture* afterimageTexture = nullptr;
    _sViewport* viewports = nullptr;
    UvRect* uvRects = nullptr;

private:
    void drawLevel(int viewport, int rect) const;
    void drawGlare(const ShaderConvolution& convolution, const GlareParam& glare) const;

    bool hardwareDepthCopy_ = true;
};

}  // namespace KScene
