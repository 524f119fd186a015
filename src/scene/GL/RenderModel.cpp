// Turns a model's matrices, camera, lights, fog and material state into values in the shared
// shader constant store, then draws a shape with them. The store writes go through withStore,
// which does nothing when there is no store, while the GL and _sRender calls still run. The world
// matrix links the functions: setMatrix stores it, and setCamera and setLight invert it to work in
// object space. drawShapeOnes comes last, since it binds the shader through execShader and the
// values have to be in place by then.
#define GL_GLEXT_PROTOTYPES 1
#include "src/scene/GL/RenderModel.h"

#include <GL/gl.h>

#include "src/scene/GL/Render.h"
#include "src/scene/GL/ShaderConstant.h"
#include "src/scene/GL/ShaderManager.h"
#include "src/scene/Light.h"
#include "src/scene/Model.h"
#include "src/scene/Scene.h"
#include "src/serial/DisplayList.h"
#include "src/serial/State.h"

namespace {

using _sSerial::_sColor8;
using _sSerial::_sMatrix34;
using _sSerial::_sMatrix44;
using _sSerial::_sVector3d;
using _sSerial::_sVector4d;

// The single-precision 1/255 colours are scaled by.
constexpr float kByteScale = 0.003921568859368563f;
// The descriptor of the plain shader "s".
constexpr uint32_t kPlainShader = 0x2;
constexpr uint32_t kLightSlots = _sShaderConstant::kLightMax;

// Looked up anew on each use and not cached, so a manager that is set or cleared between calls is
// noticed.
_sShaderConstant* store() {
    return _sScene::pShaderManager != nullptr ? _sScene::pShaderManager->getShaderConstant() : nullptr;
}

_sVector4d colourOf(const _sColor8& c) {
    return {static_cast<float>(c.getR()) * kByteScale, static_cast<float>(c.getG()) * kByteScale,
            static_cast<float>(c.getB()) * kByteScale, 0.0f};
}

// A material colour with the model's filter colour applied when enabled.
_sVector4d materialColour(const _sColor8& c, const _sModel* model) {
    // Filtering is a product per channel: a red of 255 under a filter red of 128 gives 1.0 x 0.502
    // = 0.502, and a white filter changes nothing. w stays 0.
    _sVector4d v = colourOf(c);
    if (model != nullptr && model->isEnableFilterColor()) {
        const _sVector4d f = colourOf(model->getFilterColor());
        v.x *= f.x;
        v.y *= f.y;
        v.z *= f.z;
    }
    return v;
}

// Matrices are indexed row then column, with the translation in column 3. A point takes it; rotate
// leaves it out because a direction has no position.
_sVector3d transformPoint(const _sMatrix34& m, const _sVector3d& p) {
    return {m.m[0][0] * p.x + m.m[0][1] * p.y + m.m[0][2] * p.z + m.m[0][3],
            m.m[1][0] * p.x + m.m[1][1] * p.y + m.m[1][2] * p.z + m.m[1][3],
            m.m[2][0] * p.x + m.m[2][1] * p.y + m.m[2][2] * p.z + m.m[2][3]};
}

_sVector3d rotate(const _sMatrix34& m, const _sVector3d& v) {
    return {m.m[0][0] * v.x + m.m[0][1] * v.y + m.m[0][2] * v.z, m.m[1][0] * v.x + m.m[1][1] * v.y + m.m[1][2] * v.z,
            m.m[2][0] * v.x + m.m[2][1] * v.y + m.m[2][2] * v.z};
}

// v over its length with the given w; a zero vector stays zero.
_sVector4d unit(const _sVector3d& v, float w) {
    // The exact zero test keeps the divisions below from giving NaN.
    const float length = v.getLength();
    if (length == 0.0f) return {0.0f, 0.0f, 0.0f, w};
    return {v.x / length, v.y / length, v.z / length, w};
}

// f runs before withStore returns, so the lambdas can capture their caller's arguments by
// reference.
template <class F>
void withStore(F&& f) {
    if (_sShaderConstant* c = store()) f(*c);
}

}  // namespace

void _sRenderModel::setMaterialEmission(const _sSerial::_sState* state, const _sModel* model) {
    withStore([&](_sShaderConstant& c) { c.materialEmission = materialColour(state->emission, model); });
}

void _sRenderModel::setMaterialConstant(const _sSerial::_sState* state, const _sModel* model) {
    withStore([&](_sShaderConstant& c) { c.materialConstant = materialColour(state->constant, model); });
}

void _sRenderModel::setMaterialAmbient(const _sSerial::_sState* state, const _sModel* model) {
    withStore([&](_sShaderConstant& c) { c.materialAmbient = materialColour(state->ambient, model); });
}

void _sRenderModel::setMaterialDiffuse(const _sSerial::_sState* state, const _sModel* model) {
    withStore([&](_sShaderConstant& c) { c.materialDiffuse = materialColour(state->diffuse, model); });
}

void _sRenderModel::setMaterialSpecular(const _sSerial::_sState* state, const _sModel* model) {
    withStore([&](_sShaderConstant& c) {
        c.materialSpecular = materialColour(state->specular, model);
        c.materialShininess = state->shininess;
    });
}

void _sRenderModel::setOpacity(const _sSerial::_sState* state, const _sModel* model) {
    withStore([&](_sShaderConstant& c) {
        // 255 is fully opaque. Under forced alpha, 128 with a transparency of 0.5 gives 0.502 x
        // 0.5 = 0.251.
        float opacity = static_cast<float>(state->opacity) / 255.0f;
        if (model != nullptr && model->isEnableForcedAlpha()) opacity *= model->getTransparency();
        c.materialOpacity = opacity;
    });
}

// state is dereferenced without a test and must not be null. model may be null, and then neither
// filter colour nor forced alpha applies.
void _sRenderModel::setMaterial(const _sSerial::_sState* state, const _sModel* model) {
    setMaterialEmission(state, model);
    setMaterialConstant(state, model);
    setMaterialAmbient(state, model);
    setMaterialDiffuse(state, model);
    setMaterialSpecular(state, model);
    setOpacity(state, model);
}

void _sRenderModel::setMatrix(const _sMatrix34& world, const _sMatrix34& view, const _sMatrix44& projection) {
    withStore([&](_sShaderConstant& c) {
        c.worldMatrix = world;
        c.viewMatrix = view;
        c.projectionMatrix = projection;
    });
    _sMatrix44 viewWorld;
    // The world transform acts first, then the view, then the projection, so the product is
    // written right to left.
    viewWorld.setMul(view, world);
    const _sMatrix44 all = projection * viewWorld;
    GLfloat columns[16];
    // glMultMatrixf wants whole columns one after another while m is indexed by row, so this
    // transposes: the x translation all.m[0][3] lands in columns[12].
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) columns[col * 4 + row] = all.m[row][col];
    // The matrix mode is still GL_PROJECTION on return.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMultMatrixf(columns);
}

void _sRenderModel::setCamera(const _sVector3d& eye, const _sVector3d& direction) {
    withStore([&](_sShaderConstant& c) {
        // Uses the world matrix as last stored, so setMatrix must already have run for this model;
        // otherwise the result belongs to the one before.
        const _sMatrix34 inverse = c.worldMatrix.getInverse();
        const _sVector3d position = transformPoint(inverse, eye);
        c.cameraPosition = {position.x, position.y, position.z, 1.0f};
        // The direction runs from the eye into the scene, hence the minus. unit is needed because
        // a scale in the world matrix changes the length.
        c.cameraDirection = unit(-rotate(inverse, direction), 0.0f);
    });
}

void _sRenderModel::setLight(const _sModel* model) {
    withStore([&](_sShaderConstant& c) {
        const _sLight::LightInfo* info = model->getLightInfo();
        uint32_t n = info->ucDirectionalNumber;
        // Keeps the loop inside the store's light arrays when a model lists more lights than there
        // are slots.
        if (n > kLightSlots) n = kLightSlots;
        const _sLight* first = n != 0 ? _sLight::get(info->ucLightID[0]) : nullptr;
        // Ambient comes from the first listed light alone, whatever its kind; the loop below
        // supplies only direction, diffuse and specular.
        c.lightAmbient = first != nullptr ? first->vAmbient : _sVector4d::one;
        for (uint32_t i = 0; i < n; ++i) {
            const _sLight* light = _sLight::get(info->ucLightID[i]);
            if (light == nullptr || light->ulLightKind != 1) continue;
            const _sMatrix34 inverse = c.worldMatrix.getInverse();
            // Negated so that it points toward the light, then turned into object space and scaled
            // to length 1.
            c.lightDirection[i] = unit(rotate(inverse, -light->vDirection), 1.0f);
            c.lightDiffuse[i] = light->vDiffuse;
            c.lightSpecular[i] = light->vSpecular;
        }
        c.lightNumber = static_cast<int32_t>(n);
    });
}

void _sRenderModel::setUVAnim(const _sSerial::_sVector2d& scale, const _sSerial::_sVector2d& offset, uint32_t set) {
    if (set >= _sShaderConstant::kUVSetMax) return;
    withStore([&](_sShaderConstant& c) {
        c.modelUVScale[set] = {scale.x, scale.y, 0.0f, 0.0f};
        c.modelUVOffset[set] = {offset.x, offset.y, 0.0f, 0.0f};
    });
}

void _sRenderModel::setVertexBlend(const _sVertexBlendModel* model) {
    const uint32_t n = model->getVertexBlendMtxNumber();
    const _sMatrix34* list = model->getVertexBlendMtxList();
    // Tested before the store is touched, so a refusal keeps the earlier matrices and count. An n
    // of 0 passes even with a null list and stores a count of 0.
    if (n > _sShaderConstant::kBlendMatrixMax || (n != 0 && list == nullptr)) return;
    withStore([&](_sShaderConstant& c) {
        for (uint32_t i = 0; i < n; ++i) c.blendMatrix[i] = list[i];
        c.blendMatrixNumber = static_cast<int32_t>(n);
    });
}

void _sRenderModel::setFog(const _sModel* model, float scale, float bias) {
    if (!model->isEnableUseFog()) {
        _sRender::setEnableFog(false);
        return;
    }
    withStore([&](_sShaderConstant& c) {
        c.fogScale = scale;
        c.fogBias = bias;
    });
    _sRender::setEnableFog(true);
}

void _sRenderModel::execShader(const _sSerial::_sState* state) {
    // Has to precede loadShader, which uploads the constants; written later, the value would miss
    // this shape.
    withStore([&](_sShaderConstant& c) { c.maxBlendInfluence = state->maxInfluence; });
    const _sShader* shader = state->getShader();
    // Without a manager shader stays null, and loadShader is handed that null.
    if (shader == nullptr && _sScene::pShaderManager != nullptr)
        shader = _sScene::pShaderManager->getShaderByDesc(kPlainShader);
    _sRender::loadShader(shader, 0);
}

void _sRenderModel::drawShapeOnes(const _sModel* model, const _sSerial::_sState* state,
                                  const _sSerial::_sDisplayList* displayList) {
    if (model == nullptr) return;
    // These pointers are borrowed: set ahead of the callbacks and cleared after them, so that none
    // outlasts the shape.
    _sRender::setCurrentModel(model);
    _sRender::setCurrentState(state);
    _sRender::setCurrentDisplayList(displayList);
    // A shape without a state has nothing to draw; its callbacks still run.
    const bool draw = !model->isEnableUserDraw() && state != nullptr;
    if (draw) {
        _sRender::loadState(state, model);
        setMaterial(state, model);
        execShader(state);
    }
    // Runs once state, materials and shader are set, so GL changes made by the callback hold for
    // the display list. draw was settled earlier: toggling user draw in here does not affect this
    // shape.
    model->precall();
    if (draw) _sRender::loadDisplayList(displayList);
    model->postcall();
    _sRender::setCurrentModel(nullptr);
    _sRender::setCurrentState(nullptr);
    _sRender::setCurrentDisplayList(nullptr);
}
