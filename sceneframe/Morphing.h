// KScene::Morphing: the morph targets (blend shapes) of one batch: the base
// vertices and each target's deltas, and the batch's dynamic vertices
// rewritten as the base plus a weighted sum of chosen targets.
// KScene::MorphAnim drives one morphing from an animation's custom
// parameters, one per target matched by name; KScene::MorphAnimSet drives
// all the morphings of a model from one animation.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sceneframe/Mat3.h"
#include "sceneframe/DynamicVertices.h"

namespace vrl {
class Animation;
class CustomParameterSet;
}  // namespace vrl

namespace KScene {

// One blend geometry of a batch's display list.
struct MorphTarget {
    std::string fullName;
    const char* vertices = nullptr;
    int vertexNumber = 0;
    int stride = 0;
    uint32_t vertexDesc = 0;
};

class Morphing {
public:
    static constexpr uint32_t kMODE_NORMAL = 0x1;

    // Check isValid: a target with fewer vertices than the batch, or records
    // too short for what is read, give the batch no morphing.
    Morphing(DynamicVertices& batch, const std::vector<MorphTarget>& targets);
    ~Morphing();
    Morphing(const Morphing&) = delete;
    Morphing& operator=(const Morphing&) = delete;
    // Null where the batch gets no morphing (no targets, or not valid).
    static std::unique_ptr<Morphing> create(DynamicVertices& batch, const std::vector<MorphTarget>& targets);

    bool isValid() const { return valid_; }
    uint32_t getMode() const { return mode_; }
    int getTargetNumber() const { return targetNumber_; }
    // "" for a target out of range.
    const char* getTargetName(int i) const;
    int getBlendNumber() const { return blendNumber_; }
    bool isDirty() const { return dirty_; }

    void setBlendNumber(int n);
    // Nothing for a slot or target out of range.
    void setBlend(int slot, int target, float weight);
    void exec();
    void calcP(char* vertices);
    void calcPN(char* vertices);

    // The name a target answers to: cut at the first "__", then the first
    // "HAX" taken out.
    static std::string targetName(const std::string& fullName);

private:
    // The active slots that have a target; their count.
    int setSlots(int* slots) const;

    DynamicVertices* batch_;
    uint32_t mode_ = 0;
    float* store_ = nullptr;
    std::vector<const float*> targetDeltas_;
    std::vector<const float*> activeDeltas_;
    std::vector<int> activeTargets_;
    Vec3* weights_ = nullptr;
    int blendNumber_ = 0;
    int targetNumber_ = 0;
    int vertexNumber_ = 0;
    int stride_ = 0;
    bool dirty_ = true;
    bool valid_ = false;
    std::vector<std::string> targetNames_;
};

class MorphAnim {
public:
    static constexpr float VREEL_PRECISION = 0.001f;

    void init(Morphing* morphing, vrl::CustomParameterSet* set);
    void exec();

private:
    Morphing* morphing_ = nullptr;
    vrl::CustomParameterSet* set_ = nullptr;
    std::vector<int> parameterIndex_;
    std::vector<float> weights_;
    std::vector<int> active_;
};

class MorphAnimSet {
public:
    static const char* const CUSTOM_PARAMETER_SET_KEY_STRING;

    static bool hasMorphAnimation(vrl::Animation* animation);
    MorphAnimSet(Morphing** morphings, int n, vrl::Animation* animation);
    void exec();
    int count() const { return static_cast<int>(anims_.size()); }

private:
    std::vector<MorphAnim> anims_;
};

}  // namespace KScene
