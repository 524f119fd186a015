// KScene::RenderConfig: the renderer's options, built by the game from its
// start-up options and copied whole by the renderer when it is made.
#pragma once

#include <cstdint>

namespace KScene {

class RenderConfig {
public:
    // Each set bit of option switches a feature off.
    enum : uint32_t {
        OPTION_NO_FRESNEL = 0x1,
        OPTION_NO_DIRECT_SPECULAR = 0x2,
        OPTION_NO_DIFFUSE_ENVMAP = 0x4,
        OPTION_NO_SPECULAR_ENVMAP = 0x8,
        OPTION_NO_GLARE = 0x10,
        OPTION_NO_SELF_SHADOW = 0x20,
        OPTION_NO_DEPTH_OF_FIELD = 0x40,
        OPTION_NO_PROJECTION_SHADOW = 0x80,
        OPTION_NO_PLANAR_SHADOW = 0x100,
        OPTION_NO_PLANAR_SHADOW_BLUR = 0x200,
        OPTION_NO_SHADOWMAP_JITTER = 0x400,
        OPTION_NO_SHADOWMAP_FLOAT_PRECISION = 0x800,
        OPTION_NO_HARDWARE_SELF_SHADOW = 0x1000,
        OPTION_NO_RENDERER_FEATURE = 0x2000,
        OPTION_NO_DEFORMABLE = 0x4000,
        OPTION_NO_COLOR_CONVERSION = 0x8000,
        OPTION_NO_NOISE_SHADER = 0x10000,
    };

    RenderConfig() = default;

    bool firstFlag = false;
    int selfShadowResolution = 512;
    int selfShadowSampleNumber = 1;
    int secondSize = 1024;
    uint32_t option = OPTION_NO_COLOR_CONVERSION | OPTION_NO_NOISE_SHADER;
    int fsaaSample = 0;
    uint32_t clearColor = 0xBB7777;  // 0xRRGGBB
    int fresnelOrder = 4;
    int planarShadowValue = 2;
    int noiseTextureSize = 64;
};

}  // namespace KScene
