/*
 * Takes a snapshot of an engine model once per draw phase and turns it into the shader constants
 * with which each pass draws the model's batches. The constructor builds the batches from a bone
 * record; executeInDrawPhase then copies matrix, colours, spheres and root position into the
 * members that culling and drawing read. Setters for the root position and the own-matrix switch
 * write pending values, which take effect at that copy. The pass methods share one choice: with
 * ownMatrix_ set they multiply by world_, otherwise the vertices count as world space already.
 * They must therefore run after executeInDrawPhase, as must calcBoundingSphere.
 */
#include "sceneframe/Model.h"

#include <algorithm>
#include <cmath>

#include "sceneframe/Batch.h"
#include "sceneframe/Bone.h"
#include "sceneframe/Deformable.h"
#include "sceneframe/Scene.h"
#include "sceneframe/ShaderMain.h"
#include "sceneframe/Shape.h"
#include "src/scene/Model.h"

namespace KScene {

namespace {

_sSerial::_sMatrix44 to44(const _sSerial::_sMatrix34& m) {
    // Starting from unit supplies the bottom row, since the loop writes only the first three.
    _sSerial::_sMatrix44 out = _sSerial::_sMatrix44::unit;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) out.m[r][c] = m.m[r][c];
    return out;
}

// Treats v as a point: the fourth column is added in full, so the translation applies.
_sSerial::_sVector3d apply(const _sSerial::_sMatrix34& m, const _sSerial::_sVector3d& v) {
    return {m.m[0][0] * v.x + m.m[0][1] * v.y + m.m[0][2] * v.z + m.m[0][3],
            m.m[1][0] * v.x + m.m[1][1] * v.y + m.m[1][2] * v.z + m.m[1][3],
            m.m[2][0] * v.x + m.m[2][1] * v.y + m.m[2][2] * v.z + m.m[2][3]};
}

// The first three columns of m applied to (x, y, z, w).
void apply(const _sSerial::_sMatrix44& m, const float* v, float w, float* out) {
    // The sums are collected in r first, so out may be the same array as v.
    float r[3];
    for (int i = 0; i < 3; ++i) r[i] = m.m[i][0] * v[0] + m.m[i][1] * v[1] + m.m[i][2] * v[2] + m.m[i][3] * w;
    for (int i = 0; i < 3; ++i) out[i] = r[i];
}

_sSerial::_sVector4d row(const _sSerial::_sMatrix44& m, int r) { return {m.m[r][0], m.m[r][1], m.m[r][2], m.m[r][3]}; }

// The sphere vector is public and can be emptied from outside; such a model sorts as if at depth
// 0.
float firstZ(const Model* m) { return m->spheres.empty() ? 0.0f : m->spheres[0].view.z; }

}  // namespace

// With a null bone the members keep their defaults: no batches, no flags and a single sphere of
// radius 0. The draw methods then return early on batchCount_ 0.
Model::Model(_sModel* model, const Bone* bone) : model_(model) {
    if (bone == nullptr) return;
    flags = bone->flags();
    // A hair model keeps its own matrix when no scene exists or the scene's hair feature is off.
    const bool hairFeature = Scene::instance_ != nullptr && (Scene::instance_->feature & Scene::FEATURE_HAIR) != 0;
    // A hair model's vertices are written in world space.
    if ((flags & HAIR) != 0 && hairFeature) ownMatrix_ = pendingOwnMatrix_ = false;
    bias_ = bone->shadowMapBias();
    // A negative count would turn into a huge size_t in the allocations below.
    batchCount_ = std::max(bone->shapeCount(), 0);
    if (batchCount_ > 0) {
        batches_ = std::make_unique<Batch[]>(static_cast<size_t>(batchCount_));
        texLists_ = std::make_unique<TexList*[]>(static_cast<size_t>(batchCount_));
        const _sSerial::_sMatrix34* world = model != nullptr ? model->getWorldMatrix() : nullptr;
        for (int i = 0; i < batchCount_; ++i) {
            batches_[i].init(*bone->getShape(i), world);
            texLists_[i] = nullptr;
        }
    }
    // The palette flag comes from the engine model and is added to the bone's flags, so it has to
    // follow their assignment.
    if (model != nullptr && model->isVertexBlendModel()) flags |= MATRIX_PALETTE;
    const float* sphere = bone->boundingSphere();
    spheres[0].local = {sphere[0], sphere[1], sphere[2]};
    spheres[0].radius = sphere[3];
    spheres[0].moves = true;
}

// Defined here, where Batch is a complete type, because the unique_ptr to the batch array needs
// that to delete it. The slot array is freed as well, but not the texture lists its entries point
// to.
Model::~Model() = default;

Model* Model::getFromQv(const _sModel* model) {
    // The cast is unchecked: the user data must be null or a companion stored by setToQv.
    return model != nullptr ? static_cast<Model*>(model->getUserData()) : nullptr;
}

void Model::setToQv(_sModel* model, Model* companion) {
    if (model != nullptr) model->setUserData(companion);
}

void Model::setMatrixPalette(const _sSerial::_sMatrix34* palette, int size) {
    // Only the pointer is kept, so the palette must stay alive and in place for as long as the
    // model is drawn with it.
    palette_ = palette;
    paletteSize_ = size;
}

void Model::replaceDisplayList(int i, _sSerial::_sDisplayList* list) {
    if (Batch* batch = getBatch(i)) batch->replaceDisplayList(list);
}

TexList* Model::addTextureList(int i, TexList* list) {
    // Null is returned here too, as for an empty slot, but the list was not stored: the caller has
    // to check the index to tell the two apart.
    if (i < 0 || i >= batchCount_) return nullptr;
    TexList* earlier = texLists_[i];
    texLists_[i] = list;
    return earlier;
}

TexList* Model::textureList(int i) const { return i >= 0 && i < batchCount_ ? texLists_[i] : nullptr; }

// Replaces the whole vector, so pointers from an earlier call become invalid and earlier sphere
// values are lost.
Model::Sphere* Model::createSphereArray(int n) {
    // The first sphere gives the sorting depth: there is always one.
    spheres.assign(static_cast<size_t>(std::max(n, 1)), Sphere{});
    return spheres.data();
}

void Model::calcBoundingSphere(const _sSerial::_sMatrix34& view) {
    const _sSerial::_sMatrix34 viewWorld = view * world_;
    // A sphere that does not move, or a model without its own matrix, has its centre in world
    // space already and needs the view matrix alone.
    for (Sphere& s : spheres) s.view = apply(s.moves && ownMatrix_ ? viewWorld : view, s.draw);
}

void Model::executeInDrawPhase() {
    // Latched before the matrix is read, because the new value decides whether world_ is
    // refreshed. When it is off, or the engine has no matrix, world_ keeps its last value.
    ownMatrix_ = pendingOwnMatrix_;
    if (ownMatrix_ && model_ != nullptr && model_->getWorldMatrix() != nullptr) world_ = *model_->getWorldMatrix();
    for (Sphere& s : spheres) s.draw = s.local;
    if (model_ != nullptr) {
        if (model_->isEnableFilterColor()) {
            const _sSerial::_sColor8& c = model_->getFilterColor();
            // Maps 0..255 to 0..1, e.g. 51 becomes 0.2. White in the other branch leaves the
            // colour unfiltered and also clears a filter from an earlier phase.
            filter_[0] = c.getR() / 255.0f;
            filter_[1] = c.getG() / 255.0f;
            filter_[2] = c.getB() / 255.0f;
        } else {
            filter_[0] = filter_[1] = filter_[2] = 1.0f;
        }
        alpha_ = model_->isEnableForcedAlpha() ? model_->getTransparency() : 1.0f;
    }
    rootPosition_ = pendingRootPosition_;
}

bool Model::isOpaque(int i) const { return i >= 0 && i < batchCount_ && batches_[i].notTranslucent(); }

Batch* Model::getBatch(int i) { return i >= 0 && i < batchCount_ ? &batches_[i] : nullptr; }

const Batch* Model::getBatch(int i) const { return i >= 0 && i < batchCount_ ? &batches_[i] : nullptr; }

Morphing* Model::getMorphing(int i) const {
    const Batch* batch = getBatch(i);
    return batch != nullptr ? batch->morphing() : nullptr;
}

void Model::execDeformable() {
    for (int i = 0; i < batchCount_; ++i)
        if (DeformableInstance* d = batches_[i].deformable()) d->exec();
}

void Model::resetDeformable() {
    // Reset and enable apply to hair models alone, whereas execDeformable runs the deformables of
    // whatever model has them.
    if ((flags & HAIR) == 0) return;
    for (int i = 0; i < batchCount_; ++i)
        if (DeformableInstance* d = batches_[i].deformable()) d->reset();
}

void Model::setEnableDeformable(bool on) {
    if ((flags & HAIR) == 0) return;
    // Enabled hair is written in world space, so the matrix must go off, and come back once hair
    // is disabled. The deformables are switched at once, the matrix at the next
    // executeInDrawPhase.
    pendingOwnMatrix_ = !on;
    for (int i = 0; i < batchCount_; ++i)
        if (DeformableInstance* d = batches_[i].deformable()) d->setEnable(on);
}

void Model::setMatrixPaletteToShader(MainShaderConst& constants) const {
    constants.matrixPallet = palette_;
    constants.palletSize = paletteSize_;
}

void Model::drawBatches(MainShaderConst& constants, int slot, bool flag, bool withTextureLists) {
    setMatrixPaletteToShader(constants);
    for (int i = 0; i < batchCount_; ++i) batches_[i].draw(constants, slot, flag, withTextureLists ? texLists_[i] : nullptr);
    constants.resetVertexBlendMatrix();
}

void Model::drawNormal(MainShaderConst& constants, const _sSerial::_sMatrix44& viewProjection, const float* lightDir,
                       const float* eyePos, const _sSerial::_sMatrix44* shadowMatrix,
                       const _sSerial::_sMatrix44* shadowTexMatrix, int first, int end) {
    if (batchCount_ == 0) return;
    // Self shadow wins when both flags are set. Its matrix goes from world space through the
    // shadow matrix to the texture.
    if ((flags & RECEIVE_SELF_SHADOW) != 0 && shadowMatrix != nullptr && shadowTexMatrix != nullptr) {
        constants.shadowTexMatrix.setMul(*shadowTexMatrix, *shadowMatrix);
    } else if ((flags & RECEIVE_PLANAR_SHADOW) != 0 && shadowTexMatrix != nullptr) {
        // A planar-only receiver reads screen coordinates: the texture
        // matrix alone.
        constants.shadowTexMatrix = *shadowTexMatrix;
    }
    float modelLight[3] = {lightDir[0], lightDir[1], lightDir[2]};
    float modelEye[3] = {eyePos[0], eyePos[1], eyePos[2]};
    if (!ownMatrix_) {
        constants.world = _sSerial::_sMatrix44::unit;
        constants.transform = viewProjection;
    } else {
        constants.world = to44(world_);
        // The world matrix stands on the right, so it is applied to a vertex first.
        constants.transform.setMul(viewProjection, world_);
        // The copy keeps the operand apart from the matrix that setMul writes.
        const _sSerial::_sMatrix44 texture = constants.shadowTexMatrix;
        constants.shadowTexMatrix.setMul(texture, world_);
        _sSerial::_sMatrix44 inverse;
        inverse.setInverse(constants.world);
        // The eye is a point and takes w 1; the light is a direction and takes w 0, which drops
        // the translation.
        apply(inverse, eyePos, 1.0f, modelEye);
        inverse.setInverse33(constants.world);
        apply(inverse, lightDir, 0.0f, modelLight);
        const float length =
            std::sqrt(modelLight[0] * modelLight[0] + modelLight[1] * modelLight[1] + modelLight[2] * modelLight[2]);
        // Scaling in the world matrix can change the length, so it is brought back to 1: (0, 0,
        // 0.5) becomes (0, 0, 1). A zero vector stays as it is, avoiding a division by zero.
        if (length > 0.0f)
            for (float& v : modelLight) v /= length;
    }
    constants.diffuseColor = {filter_[0], filter_[1], filter_[2], alpha_};
    // Read after the world matrix has been multiplied in, so the row gives shadow depth straight
    // from the batch's own coordinates. The bias scales just the constant term: 0.5 with a bias of
    // 0.9999 becomes 0.49995.
    constants.depthVector = row(constants.shadowTexMatrix, 2);
    constants.depthVector.w *= bias_;
    setMatrixPaletteToShader(constants);
    drawNormalShape(constants, modelLight, modelEye, lightDir, eyePos, first, end);
    constants.resetVertexBlendMatrix();
}

void Model::drawNormalShape(MainShaderConst& constants, const float* modelLight, const float* modelEye,
                            const float* worldLight, const float* worldEye, int first, int end) {
    // The range is half open and clamped to the batches: -1 to 10 on a model with 4 batches draws
    // 0 to 3.
    first = std::max(first, 0);
    end = std::min(end, batchCount_);
    for (int i = first; i < end; ++i) {
        // Environment maps are looked up in world space.
        const bool world = batches_[i].keyFlag();
        const float* light = world ? worldLight : modelLight;
        const float* eye = world ? worldEye : modelEye;
        for (int k = 0; k < 3; ++k) {
            constants.lightVec[k] = light[k];
            constants.eyePos[k] = eye[k];
        }
        batches_[i].draw(constants, Shape::MAIN, false, texLists_[i]);
    }
}

void Model::drawSelfShadow(MainShaderConst& constants, const _sSerial::_sMatrix44& lightViewProjection, bool flag) {
    if (batchCount_ == 0) return;
    if (ownMatrix_) {
        constants.transform.setMul(lightViewProjection, world_);
    } else {
        constants.transform = lightViewProjection;
    }
    // Row 2 of the transform yields the clip-space z of a vertex, the depth that is written.
    constants.depthVector = row(constants.transform, 2);
    drawSilhouetteShape(constants, Shape::DEPTH, flag);
}

void Model::drawDof(MainShaderConst& constants, const _sSerial::_sMatrix44& viewProjection,
                    const _sSerial::_sMatrix34& view, float range) {
    if (batchCount_ == 0) return;
    // Depth needs the view matrix without projection, so it is multiplied by world_ separately
    // from the transform.
    _sSerial::_sMatrix34 eye = view;
    if (ownMatrix_) {
        constants.transform.setMul(viewProjection, world_);
        eye = view * world_;
    } else {
        constants.transform = viewProjection;
    }
    // The shader's depth is the view distance over the range.
    const float k = range != 0.0f ? -1.0f / range : 0.0f;
    constants.depthVector = {eye.m[2][0] * k, eye.m[2][1] * k, eye.m[2][2] * k, eye.m[2][3] * k};
    drawSilhouetteShape(constants, Shape::DEPTH, false);
}

void Model::drawPlanarShadow(MainShaderConst& constants, const _sSerial::_sMatrix44& viewProjection,
                             const _sSerial::_sVector3d& colour) {
    if (batchCount_ == 0) return;
    // Here lightVec must hold the light's position in world space on entry; drawNormalShape writes
    // the same field.
    const float dx = rootPosition_.x - constants.lightVec[0];
    const float dy = rootPosition_.y - constants.lightVec[1];
    const float dz = rootPosition_.z - constants.lightVec[2];
    // A light level with the root casts no shadow onto the ground.
    if (dy == 0.0f || !std::isfinite(dy)) return;
    // Slides points along the line from light to root until y is 0. With the light at (2, 4, 0)
    // and the root at the origin, dx/dy is 0.5, so the point (0, 2, 0) lands on (-1, 0, 0). The
    // root's direction serves the whole model.
    _sSerial::_sMatrix44 projection = _sSerial::_sMatrix44::unit;
    projection.m[0][1] = -dx / dy;
    projection.m[1][1] = 0.0f;
    projection.m[2][1] = -dz / dy;
    if (ownMatrix_) {
        constants.world.setMul(projection, world_);
    } else {
        constants.world = projection;
    }
    constants.transform.setMul(viewProjection, constants.world);
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    // The colour fades with the light's distance: 1.0 at distance 5 becomes 0.2. The test on dy
    // above rules out a distance of 0.
    constants.planarShadowColor = {colour.x / distance, colour.y / distance, colour.z / distance, 1.0f};
    drawSilhouetteShape(constants, Shape::PLANAR_SHADOW, false);
}

void Model::drawProjectionShadow(MainShaderConst& constants, const _sSerial::_sMatrix44& m) {
    if (batchCount_ == 0) return;
    if (ownMatrix_) {
        constants.transform.setMul(m, world_);
    } else {
        constants.transform = m;
    }
    drawSilhouetteShape(constants, Shape::PROJECTION_SHADOW, false);
}

void Model::drawSilhouetteShape(MainShaderConst& constants, int pass, bool flag) {
    // Silhouette passes draw without the replacement texture lists.
    drawBatches(constants, pass, flag, false);
}

// View z is negative in front of the camera, so -5 sorts before -20.
bool Model::ZGreater::operator()(const Model* a, const Model* b) const { return firstZ(a) > firstZ(b); }

}  // namespace KScene
