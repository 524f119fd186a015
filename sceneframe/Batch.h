// KScene::Batch: one shape of one model as it is drawn. A static batch draws
// the engine's buffers as they are. A dynamic one (cloth, hair, morph
// targets) gets, on the main thread, a display list and GL vertex buffer of
// its own, and two CPU vertex buffers: the game thread writes one between
// lock and unlock while the main thread uploads and draws the other; the
// draw phase swaps them.
//
// KScene::Aabb: the axis-aligned box of a point set.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "sceneframe/Deferred.h"
#include "sceneframe/DynamicVertices.h"
#include "src/serial/Math.h"

namespace _sSerial {
class _sDisplayList;
class _sGeometry;
}  // namespace _sSerial

namespace KScene {

class DeformableInstance;
class MainShaderConst;
class MainShaderInstance;
class Material;
class Morphing;
class Shape;
class TexList;

// Its dynamic vertices (DynamicVertices) are what the hair, the cloth and
// the morph targets write.
class Batch : public Deferred<Batch>, public DynamicVertices {
public:
    Batch();
    ~Batch() override;
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

    void init(const Shape& shape, const _sSerial::_sMatrix34* world);
    // Main thread, from the manager: the batch's own display list and
    // vertex buffer; the batch is drawable afterwards.
    void initDynamic();
    static bool createWork(Batch* batch);

    // Game thread, update phase: the buffer to write; null for a static
    // batch, which has none.
    char* lock() override;
    void unlock() override;
    // Draw phase, for every batch unlocked since the last one.
    void flipDynamic();
    // Writes the shape's own vertices back.
    void resetDynamicGeometry() override;
    // Main thread: uploads the current buffer.
    void updateDynamic();
    // Main thread: the display list with the slot's shader variant (a
    // variant that failed to compile draws nothing), the material of the
    // main slot and, after the main slot, the alpha-only second pass.
    void draw(MainShaderConst& constants, int slot, bool flag, const TexList* texList);
    // Draws the given list from now on.
    void replaceDisplayList(_sSerial::_sDisplayList* list) { displayList_ = list; }

    _sSerial::_sGeometry* getGeometry() const;
    uint32_t getVertexDesc() const override;
    int getStrideSize() const override;
    int getVertexNumber() const override;
    const char* getVertexArray() const override { return reinterpret_cast<const char*>(source_); }

    bool isReady() const { return ready_.load(std::memory_order_acquire); }
    bool isDynamic() const { return dynamic_; }
    bool isFlipped() const { return flipped_; }
    int current() const { return current_; }
    bool isDirty(int i) const { return dirty_[i & 1]; }
    const uint8_t* buffer(int i) const { return buffer_[i & 1]; }
    _sSerial::_sDisplayList* displayList() const { return displayList_; }
    Material* material() const { return material_; }
    MainShaderInstance* slot(int i) const { return slots_ != nullptr && i >= 0 && i < 5 ? slots_[i] : nullptr; }
    bool notTranslucent() const { return notTranslucent_; }
    bool keyFlag() const { return keyFlag_; }
    bool alphaWriting() const { return alphaWriting_; }
    bool secondPass() const { return secondPass_; }
    DeformableInstance* deformable() const { return deformable_; }
    Morphing* morphing() const { return morphing_; }

private:
    friend struct ModelTestAccess;
    size_t bytes() const;

    const uint8_t* source_ = nullptr;
    std::unique_ptr<uint8_t[]> block_;
    uint8_t* buffer_[2] = {nullptr, nullptr};
    bool dirty_[2] = {false, false};
    int current_ = 0;
    Material* material_ = nullptr;
    std::unique_ptr<MainShaderInstance*[]> slots_;
    _sSerial::_sDisplayList* displayList_ = nullptr;
    // The shape's list, and the batch's clone with its geometry once made.
    _sSerial::_sDisplayList* shapeList_ = nullptr;
    _sSerial::_sDisplayList* clone_ = nullptr;
    _sSerial::_sGeometry* cloneGeometry_ = nullptr;
    DeformableInstance* deformable_ = nullptr;
    Morphing* morphing_ = nullptr;
    bool notTranslucent_ = true;
    bool keyFlag_ = false;
    bool alphaWriting_ = false;
    bool secondPass_ = false;
    bool dynamic_ = false;
    std::atomic<bool> ready_{false};
    bool flipped_ = true;
};

class Aabb {
public:
    explicit Aabb(const std::vector<_sSerial::_sVector3d>& points);
    float halfExtent[3];
    float centre[3];
};

}  // namespace KScene
