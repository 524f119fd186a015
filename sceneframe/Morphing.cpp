/*
 * Blends morph targets into a batch's dynamic vertices and lets animation parameters set the
 * weights. The Morphing constructor stores the base and each target's difference from it, so a
 * blend is just base plus weighted differences. Control runs from MorphAnimSet through one
 * MorphAnim per morphing, which reads the parameters, fills the blend slots and calls
 * Morphing::exec. That rewrites the vertices only if a slot or the slot count changed since the
 * last successful write.
 */
#include "sceneframe/Morphing.h"

#include <cmath>
#include <cstring>

#include "anim/Animation.h"
#include "anim/CustomParameterSet.h"
#include "runtime/platform/Platform.h"

namespace KScene {

const char* const MorphAnimSet::CUSTOM_PARAMETER_SET_KEY_STRING = "_ShapeWeights";

std::string Morphing::targetName(const std::string& fullName) {
    // For example "faceHAX_smile__mesh2" becomes "face_smile". Without a "__" find returns npos
    // and substr keeps the whole name.
    std::string name = fullName.substr(0, fullName.find("__"));
    const size_t hax = name.find("HAX");
    if (hax != std::string::npos) name.erase(hax, 3);
    return name;
}

// Each early return leaves valid_ false, which create turns into null. The batch is kept by
// pointer and must outlive this object.
Morphing::Morphing(DynamicVertices& batch, const std::vector<MorphTarget>& targets) : batch_(&batch) {
    const int n = batch.getVertexNumber();
    const int stride = batch.getStrideSize();
    const char* base = batch.getVertexArray();
    if (targets.empty() || n <= 0 || stride < 12 || base == nullptr) return;
    // Normals are blended only if both the batch and the first target have them. A record must
    // then hold 24 bytes, position followed by normal, instead of the position's 12.
    const bool normals = (batch.getVertexDesc() & 0x2) != 0 && (targets[0].vertexDesc & 0x2) != 0;
    const int need = normals ? 24 : 12;
    if (stride < need) return;
    // The targets share the first one's stride.
    const int targetStride = targets[0].stride;
    if (targetStride < need) return;
    for (const MorphTarget& t : targets) {
        // Vertices pair up by index, so a target may have more than the batch, whose surplus is
        // ignored, but not fewer.
        if (t.vertices == nullptr || t.vertexNumber < n || t.stride != targetStride) return;
    }

    mode_ = normals ? kMODE_NORMAL : 0;
    targetNumber_ = static_cast<int>(targets.size());
    vertexNumber_ = n;
    stride_ = stride;
    // Each group of three floats is padded to four. The store holds the base record followed by
    // one record per target: 100 vertices with normals and 2 targets take 800 floats times 3, or
    // 9600 bytes.
    const size_t floatsPerVertex = normals ? 8 : 4;
    const size_t record = floatsPerVertex * n;
    const uint64_t bytes = uint64_t{sizeof(float)} * record * (static_cast<uint64_t>(targetNumber_) + 1);
    // memalign gets a 32-bit size, so the total is computed in 64 bits and checked before the
    // cast.
    if (bytes > 0xFFFFFFFFu) return;
    store_ = static_cast<float*>(kiv::Platform::memalign(16, static_cast<uint32_t>(bytes)));
    weights_ = static_cast<Vec3*>(kiv::Platform::memalign(16, sizeof(Vec3) * targetNumber_));
    // If just one allocation succeeded, its member still holds the block and the destructor frees
    // it.
    if (store_ == nullptr || weights_ == nullptr) return;
    std::memset(store_, 0, sizeof(float) * record * (targetNumber_ + 1));

    const size_t readFloats = normals ? 6 : 3;
    for (int v = 0; v < n; ++v) {
        float* out = store_ + v * floatsPerVertex;
        std::memcpy(out, base + static_cast<size_t>(v) * stride, 12);
        if (normals) std::memcpy(out + 4, base + static_cast<size_t>(v) * stride + 12, 12);
    }
    for (int t = 0; t < targetNumber_; ++t) {
        float* deltas = store_ + record * (t + 1);
        targetDeltas_.push_back(deltas);
        for (int v = 0; v < n; ++v) {
            float src[6];
            std::memcpy(src, targets[t].vertices + static_cast<size_t>(v) * targetStride, readFloats * sizeof(float));
            const float* b = store_ + v * floatsPerVertex;
            float* d = deltas + v * floatsPerVertex;
            // A base x of 1.0 and a target x of 1.5 store 0.5; a weight of 0.5 then gives 1.25.
            for (int k = 0; k < 3; ++k) d[k] = src[k] - b[k];
            if (normals) {
                for (int k = 0; k < 3; ++k) d[4 + k] = src[3 + k] - b[4 + k];
            }
        }
        targetNames_.push_back(targetName(targets[t].fullName));
    }
    // A null delta marks a slot that has no target yet, and -1 matches no target, so the first
    // valid setBlend on a slot gets through even with weight 0.
    activeDeltas_.assign(targetNumber_, nullptr);
    activeTargets_.assign(targetNumber_, -1);
    for (int s = 0; s < targetNumber_; ++s) weights_[s] = Vec3{};
    // Set last, so that a valid object has its store, weights and lists complete.
    valid_ = true;
}

Morphing::~Morphing() {
    kiv::Platform::free(store_);
    kiv::Platform::free(weights_);
}

std::unique_ptr<Morphing> Morphing::create(DynamicVertices& batch, const std::vector<MorphTarget>& targets) {
    auto m = std::make_unique<Morphing>(batch, targets);
    return m->isValid() ? std::move(m) : nullptr;
}

const char* Morphing::getTargetName(int i) const {
    return i >= 0 && i < targetNumber_ ? targetNames_[i].c_str() : "";
}

void Morphing::setBlendNumber(int n) {
    // Clamped to the target count, which is also the number of slots; the loops over slots rely on
    // that bound.
    n = n < 0 ? 0 : (n > targetNumber_ ? targetNumber_ : n);
    // A change of the count changes the sum even when no slot does.
    if (n != blendNumber_) dirty_ = true;
    blendNumber_ = n;
}

void Morphing::setBlend(int slot, int target, float weight) {
    if (!valid_ || slot < 0 || slot >= targetNumber_ || target < 0 || target >= targetNumber_) return;
    // An unchanged slot leaves dirty_ alone, which spares the vertex rewrite while an animation
    // holds still.
    if (activeTargets_[slot] == target && weights_[slot].x == weight) return;
    activeTargets_[slot] = target;
    activeDeltas_[slot] = targetDeltas_[target];
    weights_[slot] = Vec3{weight, weight, weight, 0.0f};
    dirty_ = true;
}

void Morphing::exec() {
    if (!valid_ || !dirty_) return;
    char* dst = batch_->lock();
    // dirty_ stays set when the lock fails, so the next exec tries again.
    if (dst == nullptr) return;
    // Whole records are copied first because the blend overwrites just position and normal. With
    // no blends this copy alone restores the base shape.
    std::memcpy(dst, batch_->getVertexArray(), static_cast<size_t>(vertexNumber_) * stride_);
    if (blendNumber_ > 0) {
        if ((mode_ & kMODE_NORMAL) != 0) {
            calcPN(dst);
        } else {
            calcP(dst);
        }
    }
    batch_->unlock();
    dirty_ = false;
}

int Morphing::setSlots(int* slots) const {
    // A slot counted by setBlendNumber but never given a target adds nothing.
    int n = 0;
    // Packs the usable slots: with three counted and slot 1 unset, slots becomes {0, 2} and 2 is
    // returned. The caller's array needs room for blendNumber_ entries.
    for (int s = 0; s < blendNumber_; ++s) {
        if (activeDeltas_[s] != nullptr) slots[n++] = s;
    }
    return n;
}

void Morphing::calcP(char* vertices) {
    std::vector<int> slots(targetNumber_);
    const int count = setSlots(slots.data());
    for (int v = 0; v < vertexNumber_; ++v) {
        // The step of 4 floats fits a store built without normals; calcPN steps by 8. The choice
        // has to follow mode_, as in exec.
        const float* b = store_ + v * 4;
        float p[3] = {b[0], b[1], b[2]};
        for (int k = 0; k < count; ++k) {
            const int s = slots[k];
            const float* d = activeDeltas_[s] + v * 4;
            p[0] += weights_[s].x * d[0];
            p[1] += weights_[s].y * d[1];
            p[2] += weights_[s].z * d[2];
        }
        std::memcpy(vertices + static_cast<size_t>(v) * stride_, p, 12);
    }
}

void Morphing::calcPN(char* vertices) {
    std::vector<int> slots(targetNumber_);
    const int count = setSlots(slots.data());
    for (int v = 0; v < vertexNumber_; ++v) {
        const float* b = store_ + v * 8;
        // Elements 3 and 7 are padding and are skipped. The normal uses the same weights as the
        // position and is written without being normalised.
        float p[6] = {b[0], b[1], b[2], b[4], b[5], b[6]};
        for (int k = 0; k < count; ++k) {
            const int s = slots[k];
            const float* d = activeDeltas_[s] + v * 8;
            const Vec3& w = weights_[s];
            p[0] += w.x * d[0];
            p[1] += w.y * d[1];
            p[2] += w.z * d[2];
            p[3] += w.x * d[4];
            p[4] += w.y * d[5];
            p[5] += w.z * d[6];
        }
        std::memcpy(vertices + static_cast<size_t>(v) * stride_, p, 24);
    }
}

// Animation drive.

void MorphAnim::init(Morphing* morphing, vrl::CustomParameterSet* set) {
    morphing_ = morphing;
    set_ = set;
    // Clearing first allows a second init and leaves the lists empty when there is no morphing.
    parameterIndex_.clear();
    weights_.clear();
    active_.clear();
    if (morphing == nullptr || morphing->getTargetNumber() <= 0) return;
    const int n = morphing->getTargetNumber();
    parameterIndex_.assign(n, -1);
    weights_.assign(n, 0.0f);
    active_.assign(n, 0);
    // With no parameter set the indices stay -1, so exec never touches set_ and sets the blend
    // count to 0, which returns the batch to its base shape.
    if (set == nullptr) return;
    for (int i = 0; i < n; ++i) {
        const uint16_t index = set->indexOf(morphing->getTargetName(i));
        parameterIndex_[i] = index == vrl::CustomParameterSet::kNOT_FOUND ? -1 : index;
    }
}

void MorphAnim::exec() {
    if (morphing_ == nullptr) return;
    int n = 0;
    for (size_t i = 0; i < parameterIndex_.size(); ++i) {
        if (parameterIndex_[i] < 0) continue;
        const float v = set_->getValue(static_cast<uint16_t>(parameterIndex_[i]));
        // Written before the test, but n advances only past the threshold, so a dropped value is
        // overwritten or left beyond the count. Values 0.5, 0.0005 and 0.2 give targets {0, 2}
        // with weights {0.5, 0.2}. The absolute value keeps negative weights.
        weights_[n] = v;
        if (std::fabs(v) > VREEL_PRECISION) active_[n++] = static_cast<int>(i);
    }
    // The count and slots must be set before exec, which consumes the dirty flag they raise.
    morphing_->setBlendNumber(n);
    for (int k = 0; k < n; ++k) morphing_->setBlend(k, active_[k], weights_[k]);
    morphing_->exec();
}

bool MorphAnimSet::hasMorphAnimation(vrl::Animation* animation) {
    return animation != nullptr && animation->getCustomParameterSet(CUSTOM_PARAMETER_SET_KEY_STRING) != nullptr;
}

MorphAnimSet::MorphAnimSet(Morphing** morphings, int n, vrl::Animation* animation) {
    vrl::CustomParameterSet* set =
        animation != nullptr ? animation->getCustomParameterSet(CUSTOM_PARAMETER_SET_KEY_STRING) : nullptr;
    if (morphings == nullptr || n <= 0) return;
    anims_.resize(n);
    // A null entry in morphings is accepted: its MorphAnim does nothing. The parameter set is held
    // by pointer, so it must outlive this object.
    for (int i = 0; i < n; ++i) anims_[i].init(morphings[i], set);
}

void MorphAnimSet::exec() {
    for (MorphAnim& a : anims_) a.exec();
}

}  // namespace KScene
