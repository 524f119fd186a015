// HyObject3D: one drawable instance of a model resource inside an effect.
// It owns an animation scene object built from the model's database on the
// current environment's pass, plays a motion on it, answers node queries
// (tree 0) and, when drawn, hands the environment's drawing state (matrix,
// colour, flags, blend, sort group, UV offsets) to the object's trees.
#pragma once

#include <cstdint>

#include "effect/core/iz_matrix.h"
#include "effect/draw/hy_env.h"

namespace _sSerial {
class _sSceneDatabase;
}
namespace vrl {
class SceneObject;
}
class HyModel;
class HyMotion;
class HyTexture;

class HyObject3D : public HyContainer {
public:
    // Flag bits of the attribute that Draw reads.
    static constexpr uint32_t kFLAG_FILTER_COLOR = 0x1;
    static constexpr uint32_t kFLAG_BLEND_OVERRIDE = 0x4;
    static constexpr uint32_t kFLAG_TRANSLUCENT = 0x8;
    static constexpr uint32_t kFLAG_NO_FORCED_ALPHA = 0x08000000;
    static constexpr uint32_t kFLAG_FILTER_COLOR2 = 0x10000000;

    HyObject3D(HyModel* model, HyTexture* texture);
    ~HyObject3D() override;
    HyObject3D(const HyObject3D&) = delete;
    HyObject3D& operator=(const HyObject3D&) = delete;
    int Destroy() { return HyContainer::Destroy(); }

    uint32_t GetNodeCount() const;
    // Node n's transform in model space; 0 without a tree or for a node past
    // its count (out untouched).
    int GetNodeMatrix(IzMatrix* out, int n) const;
    int GetNodeConverted(IzMatrix* out, const IzMatrix* parent, int n) const;
    int GetNodeConverted(IzMatrix* out, const KfVector* translation, const IzRotation* rotation, const KfVector* scale,
                         int n) const;

    // Sets 0 and 1 only.
    void SetUvOffset(int32_t set, float u, float v);
    void SetUvOffset(float u, float v, uint8_t set);
    int GetUvOffset(int32_t set, float* u, float* v) const;
    int GetUvOffset(float* u, float* v, uint8_t set) const;
    void AddUvOffset(int32_t set, float du, float dv);
    void AddUvOffset(float du, float dv, uint8_t set);

    void SetMotion(HyMotion* motion);
    void SetFrameMotion(float frame);
    float GetFrameMotionMax() const { return 0.0f; }
    int32_t GetTextureSurfaceNumber() const;
    int Draw();

    void SetLink(HyMotion*, int, int) {}
    void SetLink(int, int) {}
    void SetLink(int) {}
    void ResetLink() {}
    int Attach(HyObject3D*) { return 1; }
    int Detach(HyObject3D*) { return 1; }
    int DetachAll() { return 1; }
    int DrawVolume() { return 1; }
    int DrawVolumeEffector() { return 1; }

    vrl::SceneObject* GetSceneObject() const { return sceneObject; }

    _sSerial::_sSceneDatabase* database = nullptr;
    vrl::SceneObject* sceneObject = nullptr;
    HyModel* model = nullptr;
    float motionFrame = 0.0f;
    HyMotion* motion = nullptr;
    float uvOffsetU[2] = {0.0f, 0.0f};
    float uvOffsetV[2] = {0.0f, 0.0f};
};

// out := the translation of node `node`'s matrix converted into parent, plus
// offset turned by that matrix; out untouched when the object has no such
// node.
void GetNodeWorldOffPos(HyObject3D* object, IzMatrix* parent, long node, KfVector* offset, KfVector* out);
