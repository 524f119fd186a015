// KScene::Deformable: the mass-spring mesh of one hair shape, built once
// from its triangle strips: pinned vertices (vertex colour's second byte 0),
// stretch links between neighbours and bend links two edges apart, their
// rest lengths, the free-first remap and the per-vertex blend weights.
// KScene::DeformableInstance runs it on one batch every frame.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "sceneframe/Mat3.h"
#include "sceneframe/DynamicVertices.h"
#include "src/serial/Math.h"

namespace KScene {

// A hair shape as the mesh is built from it: its vertex copy and its display
// list's primitive lists, each read as a triangle strip.
struct ShapeStrips {
    struct PrimitiveList {
        uint32_t start = 0;
        uint32_t count = 0;
    };
    const char* vertices = nullptr;
    int vertexNumber = 0;
    int stride = 0;
    uint32_t vertexDesc = 0;
    const uint16_t* index = nullptr;
    uint32_t indexCount = 0;
    std::vector<PrimitiveList> runs;
};

struct DeformableParam {
    float stretch = 0.04f;
    float bend = 0.07f;
    float damp = 0.1f;
    float gravity = -0.003f;
    float resetDistance = 10.0f;
    float interpolation = 0.75f;
};

class Deformable {
public:
    struct Link {
        uint16_t first;
        uint16_t second;
        bool operator<(const Link& o) const { return first != o.first ? first < o.first : second < o.second; }
        bool operator==(const Link& o) const = default;
    };

    // A null parameter pointer takes the defaults. Check isValid: a shape
    // whose strips name vertices it does not have, with more vertices than
    // 16-bit indices reach, or whose records are too short for a colour,
    // builds nothing.
    Deformable(const ShapeStrips& shape, const DeformableParam* param);
    // Null where the constructor would build nothing.
    static std::unique_ptr<Deformable> create(const ShapeStrips& shape, const DeformableParam* param);

    bool isValid() const { return valid_; }
    void setParam(const DeformableParam& p);
    void setResetThresholdDistance(float d);

    int vertexNumber() const { return vertexNumber_; }
    int stride() const { return stride_; }
    int freeNumber() const { return vertexNumber_ - pinnedNumber_; }
    int pinnedNumber() const { return pinnedNumber_; }
    bool isFixed(int vertex) const { return fixed_[vertex]; }
    // [0] stretch, [1] bend, in remapped indices; a pinned end is second
    // and such links come last.
    const std::vector<Link>& links(int kind) const { return links_[kind & 1]; }
    int pinnedLinkNumber(int kind) const { return pinnedLinks_[kind & 1]; }
    const std::vector<float>& restLengths(int kind) const { return rest_[kind & 1]; }
    const std::vector<uint16_t>& triangles() const { return triangles_; }
    uint16_t remap(int vertex) const { return remap_[vertex]; }
    float weight(int freeIndex) const { return weights_[freeIndex]; }

    float gravity() const { return gravity_; }
    float constant(int kind) const { return constants_[kind & 1]; }
    float damp() const { return damp_; }
    float resetDistanceSq() const { return resetDistanceSq_; }
    float interpolation() const { return interpolation_; }

private:
    bool valid_ = false;
    int vertexNumber_ = 0;
    int stride_ = 0;
    std::vector<bool> fixed_;
    std::vector<uint16_t> triangles_;
    std::vector<Link> links_[2];
    int pinnedLinks_[2] = {0, 0};
    float gravity_ = 0.0f;
    // stretch, bend: addressed by link kind.
    float constants_[2] = {0.0f, 0.0f};
    float damp_ = 0.0f;
    std::vector<float> rest_[2];
    std::vector<uint16_t> remap_;
    int pinnedNumber_ = 0;
    float resetDistanceSq_ = 0.0f;
    float interpolation_ = 0.0f;
    std::vector<float> weights_;
};

class DeformableInstance {
public:
    // Inert (exec does nothing) when the batch does not match the shape
    // the deformable was built from.
    DeformableInstance(const Deformable* deformable, DynamicVertices& batch, const _sSerial::_sMatrix34* world);

    void exec();
    void reset() { resetRequest_ = true; }
    void setEnable(bool on);
    bool isEnabled() const { return enabled_; }

    void execReset(bool transform);
    void execCore();
    void calcNormal();
    void write();

    // Remapped order.
    const Vec3& position(int i) const { return positions_[i]; }
    const Vec3& velocity(int i) const { return velocities_[i]; }
    const Vec3& acceleration(int i) const { return accelerations_[i]; }
    const Vec3& normal(int i) const { return normals_[i]; }
    const Vec3& lastRootPosition() const { return lastRoot_; }

private:
    const Deformable* deformable_;
    DynamicVertices* batch_;
    const _sSerial::_sMatrix34* world_;
    std::vector<Vec3> positions_;
    std::vector<Vec3> normals_;
    std::vector<Vec3> velocities_;
    std::vector<Vec3> accelerations_;
    std::vector<Vec3> restFree_;
    std::vector<Vec3> restPinned_;
    Vec3 lastRoot_{};
    bool resetRequest_ = false;
    bool enabled_ = true;
    bool disableRequest_ = false;
    bool usable_ = false;
    bool hasNormals_ = false;
};

}  // namespace KScene
