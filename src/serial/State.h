// _sSerial::_sState: the render state of a drawable piece: fill, depth and
// cull settings, lighting model, blending, material colours, the shader (by
// name or descriptor), the textures to bind, two shader constants and named
// user parameters; beside them the shader attached at initialisation, two
// draw callbacks and a word of draw flags.
#pragma once

#include <cstdint>

#include "runtime/object/ClassDeclaration.h"
#include "runtime/object/ObjectVector.h"
#include "runtime/object/String.h"
#include "runtime/object/Vector.h"
#include "src/serial/Math.h"
#include "src/serial/Parameter.h"
#include "src/serial/Resource.h"

class _sShader;

namespace _sSerial {

class _sTexture;

class _sState : public _sResource {
    PELORIN_CLASS(_sSerial, _sState, _sResource, fillType, alphaRef, depthTest, depthBias, depthBiasRate,
                  depthBiasSlope, cullMode, lightingModel, maxInfluence, uvSet, blendMode, blendSrc, blendDst, shininess,
                  opacity, ambient, diffuse, specular, emission, constant, shaderDesc, extraShaderDesc, shaderName,
                  texture, textureRef, shaderParameter0, shaderParameter1, userParameter)

public:
    // Called by the renderer around each draw with this state.
    using DrawCallback = void (*)(uintptr_t argument);
    // drawFlags: the renderer neither applies the state nor draws (the
    // callbacks still run).
    static constexpr uint32_t kDRAW_FLAG_SKIP = 0x2;

    // The material values a new state starts with (some differ from the
    // fields' construction values) and cleared run-time members.
    void postCreate() override;
    // States written by this library's version and later: constant becomes
    // white for lighting model 3 and a copy of emission for the others.
    bool postDeserialize(int version) override;
    // A copy shares the source's shader, callbacks and draw flags.
    void userCopy(const pelorin::Object* source) override;

    void setShader(_sShader* s) { shader = s; }
    _sShader* getShader() const { return shader; }
    void setPreDrawCallback(DrawCallback callback, uintptr_t argument) {
        preDrawCallback = callback;
        preDrawArgument = argument;
    }
    void setPostDrawCallback(DrawCallback callback, uintptr_t argument) {
        postDrawCallback = callback;
        postDrawArgument = argument;
    }
    DrawCallback getPreDrawCallback() const { return preDrawCallback; }
    uintptr_t getPreDrawArgument() const { return preDrawArgument; }
    DrawCallback getPostDrawCallback() const { return postDrawCallback; }
    uintptr_t getPostDrawArgument() const { return postDrawArgument; }
    void setDrawFlags(uint32_t flags) { drawFlags = flags; }
    uint32_t getDrawFlags() const { return drawFlags; }

    // 0 opaque, 1 alpha-tested, 2 and above translucent.
    uint8_t fillType;
    uint8_t alphaRef;
    uint8_t depthTest;
    int8_t depthBias;
    float depthBiasRate;
    float depthBiasSlope;
    // 0 front, 1 back, 2 none.
    uint8_t cullMode;
    uint8_t lightingModel;
    uint8_t maxInfluence;
    uint8_t uvSet;
    uint8_t blendMode;
    uint8_t blendSrc;
    uint8_t blendDst;
    float shininess;
    // Material alpha as opacity / 255.
    uint8_t opacity;
    _sColor8 ambient;
    _sColor8 diffuse;
    _sColor8 specular;
    _sColor8 emission;
    _sColor8 constant;
    // Required in files, with shaderName.
    uint32_t shaderDesc;
    uint32_t extraShaderDesc;
    // Empty, or two double quotes, names no shader.
    pelorin::String shaderName;
    // Element i is bound on texture unit i. Neither list holds its textures.
    pelorin::ObjectVector<_sTexture, false> texture;
    pelorin::ObjectVector<_sTexture, false> textureRef;
    _sVector4d shaderParameter0;
    _sVector4d shaderParameter1;
    pelorin::Vector<_sParameter> userParameter;

protected:
    // Not stored in files. The shader belongs to the shader manager.
    _sShader* shader = nullptr;
    DrawCallback preDrawCallback = nullptr;
    uintptr_t preDrawArgument = 0;
    DrawCallback postDrawCallback = nullptr;
    uintptr_t postDrawArgument = 0;
    uint32_t drawFlags = 0;
};

}  // namespace _sSerial
