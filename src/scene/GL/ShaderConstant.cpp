/*
 * Turns the stored camera, matrices, lights, material, UV, blend and fog values into shader
 * constants and uploads them. load finds the tables of the shader's two programs and runs the six
 * groups over them; a constant that a program does not use is skipped by way of its slot. Light
 * and material values go to both programs, save the light count, and the other groups to the
 * vertex program alone. Uploads reach the program bound on each GL target, so the shader's
 * programs must be bound before load.
 */
#include "src/scene/GL/ShaderConstant.h"

#include <GL/gl.h>

#include <cmath>

#include "src/scene/GL/Shader.h"
#include "src/scene/GL/ShaderConstantTable.h"

using _sSerial::_sMatrix34;
using _sSerial::_sMatrix44;
using _sSerial::_sVector4d;
using Param = _sShaderConstantTable::ShaderParam;

// The order must be that of SLOT, because the table fills slot i from name i. The eight members of
// each UV family must stay together, as execUVAnim adds i to the family's first slot.
const char* const _sShaderConstant::aConstantName[SLOT_NUMBER] = {
    "vCameraPosition", "vCameraDirection", "mtxWorld",      "mtxWorldView",  "mtxWorldViewProj",
    "sLightNumber",    "aLightDirection",  "aHalfVector",   "aLighting",     "fShininess",
    "fOpacity",        "aDiffuseColor",    "aSpecularColor", "vAmbientColor", "vConstantColor",
    "vUVOffset0",      "vUVOffset1",       "vUVOffset2",    "vUVOffset3",    "vUVOffset4",
    "vUVOffset5",      "vUVOffset6",       "vUVOffset7",    "vUVScale0",     "vUVScale1",
    "vUVScale2",       "vUVScale3",        "vUVScale4",     "vUVScale5",     "vUVScale6",
    "vUVScale7",       "sUVSetIndex0",     "sUVSetIndex1",  "sUVSetIndex2",  "sUVSetIndex3",
    "sUVSetIndex4",    "sUVSetIndex5",     "sUVSetIndex6",  "sUVSetIndex7",  "aVertexBlend",
    "sMaxInfluence",   "vFogParameter",
};

namespace {

// The slot's record when the table has it (paramIndex not -1), else null.
const Param* slotOf(const _sShaderConstantTable* table, uint32_t slot) {
    // A null table counts as one without the constant, so callers can pass a missing half of a
    // shader untested.
    if (table == nullptr) return nullptr;
    const Param& record = table->getSlot(slot);
    return record.paramIndex != -1 ? &record : nullptr;
}

uint32_t clampCount(int32_t n, uint32_t max) {
    // Tested before the cast, which would turn -1 into 4294967295 and so into max. With max 4, -1
    // gives 0, 3 gives 3 and 9 gives 4.
    if (n < 0) return 0;
    return static_cast<uint32_t>(n) < max ? static_cast<uint32_t>(n) : max;
}

// An array constant: as many vectors as the program declared, at most the
// store's array.
void uploadArray(const _sShaderConstantTable* table, uint32_t slot, const _sVector4d* vectors, uint32_t max) {
    if (const Param* p = slotOf(table, slot)) table->setVectorArray(*p, clampCount(p->elementNumber, max), vectors);
}

void uploadVector(const _sShaderConstantTable* table, uint32_t slot, const _sVector4d& v) {
    if (const Param* p = slotOf(table, slot)) table->setVector(*p, v);
}

void uploadFloat(const _sShaderConstantTable* table, uint32_t slot, float f) {
    if (const Param* p = slotOf(table, slot)) table->setFloat(*p, f);
}

void uploadMatrix(const _sShaderConstantTable* table, uint32_t slot, const _sMatrix44& m) {
    if (const Param* p = slotOf(table, slot)) table->setMatrix44(*p, false, m);
}

// The 3x4 matrix has no bottom row; (0, 0, 0, 1) stays from the unit matrix.
_sMatrix44 extend(const _sMatrix34& m) {
    _sMatrix44 r = _sMatrix44::unit;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) r.m[i][j] = m.m[i][j];
    return r;
}

// (r, g, b) of a times those of b, w 0.
_sVector4d modulate(const _sVector4d& a, const _sVector4d& b) { return {a.x * b.x, a.y * b.y, a.z * b.z, 0.0f}; }

}  // namespace

_sShaderConstant::_sShaderConstant()
    : worldMatrix(_sMatrix34::unit),
      viewMatrix(_sMatrix34::unit),
      projectionMatrix(_sMatrix44::unit),
      lightNumber(0),
      lightingKind{},
      lightAmbient(_sVector4d::one),
      materialShininess(5.0f),
      materialOpacity(1.0f),
      materialDiffuse(_sVector4d::one),
      materialSpecular(_sVector4d::one),
      materialAmbient(_sVector4d::one),
      materialConstant(_sVector4d::one),
      uvSetIndex{},
      blendMatrixNumber(0),
      maxBlendInfluence(2),
      fogScale(0.0f),
      fogBias(0.0f) {
    // One is neutral in the product execUVAnim forms, so when neither the model nor the texture
    // sets a scale the UVs stay unscaled.
    for (uint32_t i = 0; i < kTextureUnitMax; ++i) textureUVScale[i] = _sVector4d::one;
    for (uint32_t i = 0; i < kUVSetMax; ++i) modelUVScale[i] = _sVector4d::one;
}

void _sShaderConstant::load(const _sShader* shader) {
    if (shader == nullptr) return;
    // A draw without vertex colours reads the current colour, which earlier drawing may have
    // changed.
    glColor4ub(255, 255, 255, 255);
    const _sVertexShader* vs = shader->getVertexShader();
    const _sPixelShader* ps = shader->getPixelShader();
    const _sShaderConstantTable* vertex = vs != nullptr ? vs->getShaderConstTable() : nullptr;
    const _sShaderConstantTable* pixel = ps != nullptr ? ps->getShaderConstTable() : nullptr;
    execCamera(vertex, pixel);
    execWorldViewProjection(vertex, pixel);
    execLight(vertex, pixel);
    execUVAnim(vertex, pixel);
    execBlendMatrix(vertex, pixel);
    execFog(vertex, pixel);
}

void _sShaderConstant::execCamera(const _sShaderConstantTable* vertex, const _sShaderConstantTable*) {
    uploadVector(vertex, SLOT_CAMERA_POSITION, cameraPosition);
    uploadVector(vertex, SLOT_CAMERA_DIRECTION, cameraDirection);
}

// The unnamed table keeps the signature of the six groups alike. The world-view product is formed
// once and serves again as the right operand of the projection product.
void _sShaderConstant::execWorldViewProjection(const _sShaderConstantTable* vertex, const _sShaderConstantTable*) {
    uploadMatrix(vertex, SLOT_WORLD, extend(worldMatrix));
    _sMatrix44 worldView;
    worldView.setMul(viewMatrix, worldMatrix);
    uploadMatrix(vertex, SLOT_WORLD_VIEW, worldView);
    _sMatrix44 worldViewProj;
    worldViewProj.setMul(projectionMatrix, worldView);
    uploadMatrix(vertex, SLOT_WORLD_VIEW_PROJ, worldViewProj);
}

void _sShaderConstant::execLight(const _sShaderConstantTable* vertex, const _sShaderConstantTable* pixel) {
    const _sShaderConstantTable* both[2] = {vertex, pixel};
    // Bounds the loops below to the four entries of the light arrays.
    const uint32_t n = clampCount(lightNumber, kLightMax);

    uploadVector(vertex, SLOT_LIGHT_NUMBER, {static_cast<float>(lightNumber), 0.0f, 0.0f, 0.0f});
    for (const auto* t : both) uploadFloat(t, SLOT_SHININESS, materialShininess);
    for (const auto* t : both) uploadFloat(t, SLOT_OPACITY, materialOpacity);

    // Per-light colours; registers past the lights get zero.
    auto colours = [&](uint32_t slot, const _sVector4d& material, const _sVector4d* light) {
        if (slotOf(vertex, slot) == nullptr && slotOf(pixel, slot) == nullptr) return;
        // Zeros are uploaded past the lights because program parameters persist: after a draw with
        // four lights, one with two would otherwise keep the old third and fourth colours.
        _sVector4d scratch[kLightMax] = {};
        // A material of (0.5, 1, 1) under a light of (0.8, 0.6, 0.4) gives (0.4, 0.6, 0.4, 0).
        for (uint32_t i = 0; i < n; ++i) scratch[i] = modulate(material, light[i]);
        for (const auto* t : both) uploadArray(t, slot, scratch, kLightMax);
    };
    colours(SLOT_SPECULAR_COLOR, materialSpecular, lightSpecular);
    colours(SLOT_DIFFUSE_COLOR, materialDiffuse, lightDiffuse);

    // Emission is added after the product, so it shows without any ambient light. The sum is not
    // clamped: 1 * 0.5 + 0.7 goes up as 1.2.
    _sVector4d ambient = modulate(lightAmbient, materialAmbient);
    ambient = {ambient.x + materialEmission.x, ambient.y + materialEmission.y, ambient.z + materialEmission.z, 0.0f};
    for (const auto* t : both) uploadVector(t, SLOT_AMBIENT_COLOR, ambient);
    for (const auto* t : both) uploadVector(t, SLOT_CONSTANT_COLOR, materialConstant);
    // Not bounded by the light count: entries past the lights go up with whatever they last held.
    for (const auto* t : both) uploadArray(t, SLOT_LIGHT_DIRECTION, lightDirection, kLightMax);

    // The square roots are spent only when one of the programs uses the half vectors.
    if (slotOf(vertex, SLOT_HALF_VECTOR) != nullptr || slotOf(pixel, SLOT_HALF_VECTOR) != nullptr) {
        for (uint32_t i = 0; i < n; ++i) {
            // A fresh copy for each light, so the nudge never builds up in cameraDirection.
            float ex = cameraDirection.x;
            const _sVector4d& l = lightDirection[i];
            // Opposite x components would cancel; the nudge keeps H defined
            // for a light straight against the view.
            if (-ex == l.x) ex += 1.1920929e-7f;
            // For a camera direction of (0, 0, 1) and a light of (0, 0, -1), only the nudge is
            // left in the sum; dividing by its length gives (1, 0, 0) instead of 0 / 0.
            float hx = ex + l.x, hy = cameraDirection.y + l.y, hz = cameraDirection.z + l.z;
            float length = std::sqrt(hx * hx + hy * hy + hz * hz);
            halfVector[i] = {hx / length, hy / length, hz / length, 0.0f};
        }
        for (const auto* t : both) uploadArray(t, SLOT_HALF_VECTOR, halfVector, kLightMax);
    }

    for (const auto* t : both)
        if (const Param* p = slotOf(t, SLOT_LIGHTING)) t->setIntArray(*p, n, lightingKind);
}

// Each family stops at its first missing member, so a program has to use its UV constants from 0
// upward without a gap. Entry i pairs the model's UV set i with texture unit i.
void _sShaderConstant::execUVAnim(const _sShaderConstantTable* vertex, const _sShaderConstantTable*) {
    for (uint32_t i = 0; i < kUVConstantNumber; ++i) {
        const Param* p = slotOf(vertex, SLOT_UV_OFFSET0 + i);
        if (p == nullptr) break;
        // Offsets add: 0.25 from the model and 0.5 from the texture give 0.75.
        vertex->setVector(*p, {modelUVOffset[i].x + textureUVOffset[i].x, modelUVOffset[i].y + textureUVOffset[i].y,
                               0.0f, 0.0f});
    }
    for (uint32_t i = 0; i < kUVConstantNumber; ++i) {
        const Param* p = slotOf(vertex, SLOT_UV_SCALE0 + i);
        if (p == nullptr) break;
        // Scales multiply: 2 from the model and 0.5 from the texture give 1.
        vertex->setVector(*p, {modelUVScale[i].x * textureUVScale[i].x, modelUVScale[i].y * textureUVScale[i].y,
                               0.0f, 0.0f});
    }
    for (uint32_t i = 0; i < kUVConstantNumber; ++i) {
        const Param* p = slotOf(vertex, SLOT_UV_SET_INDEX0 + i);
        if (p == nullptr) break;
        vertex->setVector(*p, {static_cast<float>(uvSetIndex[i]), 0.0f, 0.0f, 0.0f});
    }
}

void _sShaderConstant::execBlendMatrix(const _sShaderConstantTable* vertex, const _sShaderConstantTable*) {
    uploadVector(vertex, SLOT_MAX_INFLUENCE, {static_cast<float>(maxBlendInfluence), 1.0f, 1.0f, 1.0f});
    const uint32_t count = clampCount(blendMatrixNumber, kBlendMatrixMax);
    const Param* p = slotOf(vertex, SLOT_VERTEX_BLEND);
    // With no matrices nothing is sent, not even the unit matrix, and the program keeps the rows
    // it had.
    if (count == 0 || p == nullptr) return;
    const uint32_t elements = clampCount(p->elementNumber, kBlendRowMax);
    // 96 matrices would make 288 rows, more than the 256 that rows can hold; elements is already
    // capped at that size, so n stays inside it.
    uint32_t n = 3 * count < elements ? 3 * count : elements;
    _sVector4d rows[kBlendRowMax];
    for (uint32_t v = 0; v < n; ++v) {
        // Vector 7, for example, is row 1 of matrix 2.
        const float* row = blendMatrix[v / 3].m[v % 3];
        rows[v] = {row[0], row[1], row[2], row[3]};
    }
    // Passing this test means n is exactly 3 * count, so the unit rows follow the last matrix
    // directly. Two matrices in an array of 30 fill vectors 0 to 5 and the unit matrix 6 to 8; ten
    // matrices fill all 30 and leave no room for it.
    if (3 * count + 3 <= elements) {
        for (uint32_t r = 0; r < 3; ++r) {
            const float* row = _sMatrix34::unit.m[r];
            rows[n + r] = {row[0], row[1], row[2], row[3]};
        }
        n += 3;
    }
    vertex->setVectorArray(*p, n, rows);
}

// Folds fog into one vector: its dot product with an object-space position (x, y, z, 1) is
// fogScale - fogBias * z in view space. With unit matrices, fogScale 1 and fogBias 0.5 the vector
// is (0, 0, -0.5, 1), and a point at z 2 gives 0.
void _sShaderConstant::execFog(const _sShaderConstantTable* vertex, const _sShaderConstantTable*) {
    const Param* p = slotOf(vertex, SLOT_FOG_PARAMETER);
    if (p == nullptr) return;
    _sMatrix34 worldView;
    worldView.setMul(viewMatrix, worldMatrix);
    // Row 2 yields the view-space z; the other rows play no part in fog.
    const float* r = worldView.m[2];
    vertex->setVector(*p, {-fogBias * r[0], -fogBias * r[1], -fogBias * r[2], -fogBias * r[3] + fogScale});
}
