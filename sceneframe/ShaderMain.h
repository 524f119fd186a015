// The main shader: the source pair "main_v.fx" / "main_p.fx" compiled with a
// block of "#define" lines chosen by a 32-bit vertex key and a 32-bit pixel
// key. ShaderMain turns keys into variants and pairs them into a
// MainShaderInstance, which knows where each constant, attribute and sampler
// of its two programs lives; MainShaderConst is the one block of values the
// draw code fills for each batch and an instance sends.
#pragma once

#include <cstdint>

#include "sceneframe/Shader.h"
#include "src/serial/Math.h"

namespace KScene {

class RenderConfig;

class MainShaderConst {
public:
    static constexpr int kSamplerNumber = 9;
    static constexpr int kShadowmapOffsetNumber = 8;

    MainShaderConst();
    ~MainShaderConst();
    MainShaderConst(const MainShaderConst&) = delete;
    MainShaderConst& operator=(const MainShaderConst&) = delete;

    void resetSampler();
    void resetVertexBlendMatrix();

    _sSerial::_sMatrix44 transform;
    _sSerial::_sMatrix44 world;
    _sSerial::_sMatrix44 shadowTexMatrix;
    _sSerial::_sVector4d depthVector;
    float eyePos[3] = {};
    float lightVec[3] = {};
    _sSerial::_sVector4d diffuseColor;
    _sSerial::_sVector4d directSpecular;
    _sSerial::_sVector4d planarShadowColor;
    _sSerial::_sVector4d indirectSpecular;
    float lightColor[3] = {};
    float ambient[3] = {};
    float fresnel[2] = {};
    const _sSerial::_sMatrix34* matrixPallet = nullptr;
    int palletSize = 0;
    float shadowmapScale[2] = {};
    float glareValue = 0.0f;
    _sSerial::_sVector4d shadowmapOffset[kShadowmapOffsetNumber];
    int shadowmapOffsetNumber = 0;
    // Indexed by sampler kind (0 diffuse to 8 planar shadow).
    const _sSerial::_sTexture** samplerTexture = nullptr;
};

class MainShaderInstance {
public:
    enum Attribute { ATTR_P, ATTR_N, ATTR_T, ATTR_C, ATTR_UV0, ATTR_UV1, ATTR_VB0, ATTR_VB1, ATTR_NUMBER };

    struct VHandle {
        VHandle();
        ShaderParam transform, eyePos, lightVec, world, depthVector, shadowTexMatrix, fresnel, planarShadowColor,
            vertexBlendMatrix;
    };
    struct PHandle {
        PHandle();
        ShaderParam directSpecular, indirectSpecular, lightColor, diffuseColor, lightVec, fresnel, ambient,
            shadowmapScale, glareValue, shadowmapOffset;
    };

    // The sampler names looked up in the pixel program, by kind.
    static const char* const kSamplerName[MainShaderConst::kSamplerNumber];

    MainShaderInstance(Shader* vertex, Shader* pixel);

    // Binds both programs and sends what they declare. An instance of a
    // variant that failed draws nothing: it binds and sends nothing.
    void set(const MainShaderConst& constants) const;
    // Attribute pointers for the engine's current display list.
    void setVertexStream();
    static void setVertexStreamCallback(void* instance);
    // The attributes' byte offsets in a vertex of the descriptor.
    static void vertexStreamOffsets(uint32_t vertexDesc, int (&offset)[ATTR_NUMBER]);
    // Both programs compiled and loaded.
    bool isValid() const;

    int getAttribute(int which) const { return which >= 0 && which < ATTR_NUMBER ? attribute_[which] : -1; }
    const VHandle& getVHandle() const { return vHandle_; }
    const PHandle& getPHandle() const { return pHandle_; }
    int getSamplerNumber() const { return samplerNumber_; }
    int getSamplerUnit(int i) const { return i >= 0 && i < samplerNumber_ ? samplerUnit_[i] : -1; }
    int getSamplerKind(int i) const { return i >= 0 && i < samplerNumber_ ? samplerKind_[i] : -1; }
    Shader* getVertexShader() const { return vertex_; }
    Shader* getPixelShader() const { return pixel_; }

private:
    int attribute_[ATTR_NUMBER];
    VHandle vHandle_;
    PHandle pHandle_;
    int samplerUnit_[MainShaderConst::kSamplerNumber] = {};
    int samplerKind_[MainShaderConst::kSamplerNumber] = {};
    int samplerNumber_ = 0;
    Shader* vertex_;
    Shader* pixel_;
};

class ShaderMain : public ShaderSet {
public:
    static constexpr int kDefineBlockSize = 2048;

    ShaderMain(const char* vs, int vsLength, const char* ps, int psLength);

    // A new instance of the two variants, owned by the caller.
    MainShaderInstance* add(unsigned int vsKey, unsigned int psKey, const RenderConfig& config);
    Shader* addVs(unsigned int key, const RenderConfig& config);
    Shader* addPs(unsigned int key, const RenderConfig& config);

    // The define blocks addVs and addPs compile in front of the sources;
    // answer the key the variant is cached under.
    static unsigned int makeVsDefines(unsigned int key, const RenderConfig& config, char (&block)[kDefineBlockSize]);
    static unsigned int makePsDefines(unsigned int key, const RenderConfig& config, char (&block)[kDefineBlockSize]);

    // Texture kind to material stage: 1 gives 0, 7 and 8 give 1, 2 and 3
    // give 2, 5 gives 3, any other -1.
    static int type2stage(int kind);
};

}  // namespace KScene
