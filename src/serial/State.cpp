/*
 * Registers the render state's reflected fields and handles what registration leaves over.
 * postCreate sets the material's starting values and clears the run-time members, postDeserialize
 * derives constant from lighting model and emission, and userCopy carries over the shader,
 * callbacks and draw flags, which have no reflected field. A new run-time member therefore needs a
 * line in both postCreate and userCopy.
 */
#include "src/serial/State.h"

#include "runtime/object/Reflection.h"
#include "src/serial/SerialLibrary.h"
#include "src/serial/Texture.h"

namespace _sSerial {

PELORIN_VALUE_FIELD(_sState, fillType, "u8", 0, 0);
PELORIN_VALUE_FIELD(_sState, alphaRef, "u8", 0, 0);
PELORIN_VALUE_FIELD(_sState, depthTest, "u8", 0, 1);
PELORIN_VALUE_FIELD(_sState, depthBias, "s8", 0, 0);
PELORIN_VALUE_FIELD(_sState, depthBiasRate, "f32", 0, 1.0f);
PELORIN_VALUE_FIELD(_sState, depthBiasSlope, "f32", 0, 0.0f);
PELORIN_VALUE_FIELD(_sState, cullMode, "u8", 0, 1);
PELORIN_VALUE_FIELD(_sState, lightingModel, "u8", 0, 1);
PELORIN_VALUE_FIELD(_sState, maxInfluence, "u8", 0, 0);
PELORIN_VALUE_FIELD(_sState, uvSet, "u8", 0, 0);
PELORIN_VALUE_FIELD(_sState, blendMode, "u8", 0, 0);
PELORIN_VALUE_FIELD(_sState, blendSrc, "u8", 0, 4);
PELORIN_VALUE_FIELD(_sState, blendDst, "u8", 0, 5);
PELORIN_VALUE_FIELD(_sState, shininess, "f32", 0, 20.0f);
PELORIN_VALUE_FIELD(_sState, opacity, "u8", 0, 1);
PELORIN_VALUE_FIELD(_sState, ambient, "_sColor8", 0, 0xFFFFFFFFu);
PELORIN_VALUE_FIELD(_sState, diffuse, "_sColor8", 0, 0xFFFFFFFFu);
PELORIN_VALUE_FIELD(_sState, specular, "_sColor8", 0, 0xFFFFFFFFu);
PELORIN_VALUE_FIELD(_sState, emission, "_sColor8", 0, 0x00000000u);
PELORIN_VALUE_FIELD(_sState, constant, "_sColor8", 0, 0xFFFFFFFFu);
PELORIN_VALUE_FIELD(_sState, shaderDesc, "u32", 1, 0u);
PELORIN_VALUE_FIELD(_sState, extraShaderDesc, "u32", 1, 0u);
PELORIN_VALUE_FIELD(_sState, shaderName, "pelorin::String", 1);
PELORIN_OBJECT_ARRAY_FIELD(_sState, texture, "_sTexture", 0);
PELORIN_OBJECT_ARRAY_FIELD(_sState, textureRef, "_sTexture", 0);
PELORIN_VALUE_FIELD(_sState, shaderParameter0, "_sVector4d", 0);
PELORIN_VALUE_FIELD(_sState, shaderParameter1, "_sVector4d", 0);
PELORIN_ARRAY_FIELD(_sState, userParameter, "_sParameter", 0);
PELORIN_DEFINE_CLASS(_sState, Lib_sSerial, pelorin::CONCRETE);

// Fields not assigned here, such as fillType, depthTest and lightingModel, keep the value they
// already hold.
void _sState::postCreate() {
    alphaRef = 0;
    depthBias = 0;
    depthBiasRate = 1.0f;
    depthBiasSlope = 0.0f;
    cullMode = 1;
    blendMode = 0;
    blendSrc = 4;
    blendDst = 5;
    // This differs from the registered value, which is white. Further down, emission starts with
    // its top byte full instead of zero, and opacity with 255 instead of 1, which read as opacity
    // / 255 gives 1.0.
    ambient.argb = 0xFFC0C0C0u;
    diffuse.argb = 0xFFFFFFFFu;
    specular.argb = 0xFFFFFFFFu;
    constant.argb = 0xFFFFFFFFu;
    emission.argb = 0xFF000000u;
    shininess = 20.0f;
    opacity = 255;
    shaderDesc = 0;
    extraShaderDesc = 0;
    shader = nullptr;
    preDrawCallback = nullptr;
    preDrawArgument = 0;
    postDrawCallback = nullptr;
    postDrawArgument = 0;
    drawFlags = 0;
}

bool _sState::postDeserialize(int version) {
    // Compared signed: versions with the top bit set count as old.
    if (version <= 0x20050221) return true;
    // Both branches overwrite the constant the state held. With lighting model 1 and emission
    // 0xFF000000, constant ends as 0xFF000000; model 3 gets white whatever its emission.
    if (lightingModel == 3) {
        constant.argb = 0xFFFFFFFFu;
    } else {
        constant = emission;
    }
    return true;
}

void _sState::userCopy(const pelorin::Object* source) {
    const pelorin::ClassObject* record = source != nullptr ? source->getClassObject() : nullptr;
    // The cast below is valid only for a _sState or a class derived from it. A null source or an
    // object of another class leaves this state unchanged.
    if (record == nullptr || !record->isSubClassOf(__pClassObject)) return;
    const auto* other = static_cast<const _sState*>(source);
    // Only the pointer is copied, so both states use one shader and neither owns it.
    shader = other->shader;
    preDrawCallback = other->preDrawCallback;
    preDrawArgument = other->preDrawArgument;
    postDrawCallback = other->postDrawCallback;
    postDrawArgument = other->postDrawArgument;
    drawFlags = other->drawFlags;
}

}  // namespace _sSerial
