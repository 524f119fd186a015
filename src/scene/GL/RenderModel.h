// _sRenderModel: the model drawing. Static functions that turn one model's
// settings and one shape's material state into the standard shader constant
// store of the shader manager (_sScene::pShaderManager), bind the shape's
// shader and draw the shape. The scene pass calls the per-model functions
// (fog, vertex blend, UV animation, setMatrix, then setCamera and setLight,
// which read the world matrix setMatrix stored) before drawShapeOnes for
// each of the model's shapes. Main thread only; without a shader manager
// nothing is stored.
#pragma once

#include <cstdint>

#include "src/serial/Math.h"

class _sModel;
class _sVertexBlendModel;

namespace _sSerial {
class _sState;
class _sDisplayList;
}  // namespace _sSerial

class _sRenderModel {
public:
    // A state colour (red, green, blue; its alpha unused) as floats of 255
    // with w 0, times the model's filter colour when that is enabled.
    static void setMaterialEmission(const _sSerial::_sState* state, const _sModel* model);
    static void setMaterialConstant(const _sSerial::_sState* state, const _sModel* model);
    static void setMaterialAmbient(const _sSerial::_sState* state, const _sModel* model);
    static void setMaterialDiffuse(const _sSerial::_sState* state, const _sModel* model);
    // Also the state's shininess, unchanged.
    static void setMaterialSpecular(const _sSerial::_sState* state, const _sModel* model);
    // The state's opacity of 255, times the model's transparency under
    // forced alpha.
    static void setOpacity(const _sSerial::_sState* state, const _sModel* model);
    // The six above in that order.
    static void setMaterial(const _sSerial::_sState* state, const _sModel* model);

    // Stores the three; GL's projection matrix becomes projection x view x
    // world, the whole object-to-clip transform.
    static void setMatrix(const _sSerial::_sMatrix34& world, const _sSerial::_sMatrix34& view,
                          const _sSerial::_sMatrix44& projection);
    // Eye point and view direction into the object space of the stored
    // world matrix: the position, and the unit vector toward the viewer.
    static void setCamera(const _sSerial::_sVector3d& eye, const _sSerial::_sVector3d& direction);
    // The model's directional lights in its object space; white ambient and
    // no lights for a set without one.
    static void setLight(const _sModel* model);
    // UV sets from 16 up are refused (the store holds 16).
    static void setUVAnim(const _sSerial::_sVector2d& scale, const _sSerial::_sVector2d& offset, uint32_t set);
    // More than the store's 96 matrices are refused, leaving it as it was.
    static void setVertexBlend(const _sVertexBlendModel* model);
    // GL fog off for a model without fog (the store keeps its values);
    // otherwise the two coefficients and fog on.
    static void setFog(const _sModel* model, float scale, float bias);
    // The state's maximum influence, then its shader (or "s") bound with
    // every constant uploaded.
    static void execShader(const _sSerial::_sState* state);
    // One shape: render state, materials and shader, the model's pre-draw
    // callback, the display list, the post-draw callback. A model in user
    // draw, or a shape without a state, gets only the callbacks.
    static void drawShapeOnes(const _sModel* model, const _sSerial::_sState* state,
                              const _sSerial::_sDisplayList* displayList);
};
