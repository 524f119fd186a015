// KScene::Model: the renderer's companion of one engine model, made for every
// model node of an initialised node tree and kept in the engine model's
// owner pointer. It holds the model's batches, replacement texture lists,
// bounding spheres and matrix palette, the values copied from the engine at
// the end of each draw phase (so the render never reads what the game
// thread writes), and the draw operations of every pass.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "src/serial/Math.h"

class _sModel;

namespace _sSerial {
class _sDisplayList;
}

namespace KScene {

class Batch;
class Bone;
class MainShaderConst;
class Morphing;
class TexList;

class Model {
public:
    struct Sphere {
        _sSerial::_sVector3d local;
        _sSerial::_sVector3d draw;
        _sSerial::_sVector3d view;
        float radius = 0.0f;
        // Moves with the model's own matrix.
        bool moves = true;
    };

    enum : uint32_t {
        RECEIVE_PLANAR_SHADOW = 0x20,
        RECEIVE_SELF_SHADOW = 0x40,
        SILHOUETTE = 0x200,
        BACKGROUND = 0x400,
        HAIR = 0x800,
        MATRIX_PALETTE = 0x1000,
    };

    // Without a bone record the model has no batches and draws nothing.
    Model(_sModel* model, const Bone* bone);
    ~Model();
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    static Model* getFromQv(const _sModel* model);
    static void setToQv(_sModel* model, Model* companion);

    void setMatrixPalette(const _sSerial::_sMatrix34* palette, int size);
    void replaceDisplayList(int i, _sSerial::_sDisplayList* list);
    // Slot i references the list from now on; the list it held before is
    // handed back to the caller, who owns it (null when there was none).
    TexList* addTextureList(int i, TexList* list);
    // n spheres (at least 1) of radius 0 that move with the model.
    Sphere* createSphereArray(int n);
    void calcBoundingSphere(const _sSerial::_sMatrix34& view);
    // Game thread, end of the draw phase.
    void executeInDrawPhase();

    bool isOpaque(int i) const;
    Batch* getBatch(int i);
    const Batch* getBatch(int i) const;
    int getBatchNumber() const { return batchCount_; }
    Morphing* getMorphing(int i) const;
    bool hasMorphing(int i) const { return getMorphing(i) != nullptr; }

    void execDeformable();
    void resetDeformable();
    void setEnableDeformable(bool on);

    // The normal pass; light and eye in world space.
    void drawNormal(MainShaderConst& constants, const _sSerial::_sMatrix44& viewProjection, const float* lightDir,
                    const float* eyePos, const _sSerial::_sMatrix44* shadowMatrix,
                    const _sSerial::_sMatrix44* shadowTexMatrix, int first, int end);
    void drawNormalShape(MainShaderConst& constants, const float* modelLight, const float* modelEye,
                         const float* worldLight, const float* worldEye, int first, int end);
    void drawSelfShadow(MainShaderConst& constants, const _sSerial::_sMatrix44& lightViewProjection, bool flag);
    void drawDof(MainShaderConst& constants, const _sSerial::_sMatrix44& viewProjection,
                 const _sSerial::_sMatrix34& view, float range);
    void drawPlanarShadow(MainShaderConst& constants, const _sSerial::_sMatrix44& viewProjection,
                          const _sSerial::_sVector3d& colour);
    void drawProjectionShadow(MainShaderConst& constants, const _sSerial::_sMatrix44& m);
    void drawSilhouetteShape(MainShaderConst& constants, int pass, bool flag);
    void setMatrixPaletteToShader(MainShaderConst& constants) const;

    // a before b when a's first sphere lies nearer the camera.
    struct ZGreater {
        bool operator()(const Model* a, const Model* b) const;
    };

    _sModel* engineModel() const { return model_; }
    const _sSerial::_sMatrix34* matrixPalette() const { return palette_; }
    int paletteSize() const { return paletteSize_; }
    TexList* textureList(int i) const;
    const float* filterColour() const { return filter_; }
    float alpha() const { return alpha_; }
    bool ownMatrix() const { return ownMatrix_; }
    const _sSerial::_sMatrix34& worldMatrix() const { return world_; }
    const _sSerial::_sVector3d& rootPosition() const { return rootPosition_; }
    void setRootPosition(const _sSerial::_sVector3d& p) { pendingRootPosition_ = p; }
    // Off: drawn without its world matrix from the next draw phase.
    void setApplyWorldTransform(bool on) { pendingOwnMatrix_ = on; }
    float shadowMapBias() const { return bias_; }

    // Read and set directly by the views, the frustum and the scene object.
    std::vector<Sphere> spheres = std::vector<Sphere>(1);
    uint32_t flags = 0;
    int lightId = 0;
    int groupId = -1;

private:
    friend struct ModelTestAccess;
    void drawBatches(MainShaderConst& constants, int slot, bool flag, bool withTextureLists);

    _sModel* model_;
    float filter_[3] = {1.0f, 1.0f, 1.0f};
    float alpha_ = 1.0f;
    std::unique_ptr<Batch[]> batches_;
    std::unique_ptr<TexList*[]> texLists_;
    int batchCount_ = 0;
    float bias_ = 0.9999f;
    _sSerial::_sMatrix34 world_ = _sSerial::_sMatrix34::unit;
    const _sSerial::_sMatrix34* palette_ = nullptr;
    int paletteSize_ = 0;
    _sSerial::_sVector3d pendingRootPosition_;
    _sSerial::_sVector3d rootPosition_;
    bool ownMatrix_ = true;
    bool pendingOwnMatrix_ = true;
};

}  // namespace KScene
