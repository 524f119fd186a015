// KScene::Shape: one engine shape (a render state over a display list) as
// the renderer draws it: the shader variants each pass needs, chosen from the
// material's keys, the geometry's layout and the bone's flags, and for a
// dynamic shape a private copy of its vertices.
#pragma once

#include <cstdint>
#include <memory>

#include "sceneframe/Deformable.h"

namespace _sSerial {
class _sDisplayList;
class _sGeometry;
class _sShape;
}  // namespace _sSerial

namespace KScene {

class Deformable;
class MainShaderInstance;
class Material;
class Scene;

class Shape {
public:
    enum Slot { MAIN = 0, PLANAR_SHADOW = 1, DEPTH = 2, PROJECTION_SHADOW = 3, SECOND = 4, SLOT_COUNT = 5 };

    Shape() = default;
    ~Shape();
    Shape(const Shape&) = delete;
    Shape& operator=(const Shape&) = delete;

    void init(const _sSerial::_sShape* shape, unsigned int flags, Scene* scene, bool blend,
              const DeformableParam* param);

    _sSerial::_sGeometry* getGeometry() const;
    _sSerial::_sDisplayList* displayList() const { return displayList_; }
    Material* material() const { return material_; }
    MainShaderInstance* slot(int i) const { return i >= 0 && i < SLOT_COUNT ? slots_[i] : nullptr; }
    // The vertex and pixel keys a slot was asked for; (0, 0) and false
    // when the slot is not needed.
    bool slotKeys(int i, unsigned& vs, unsigned& ps) const;
    const uint8_t* vertexCopy() const { return vertexCopy_.get(); }
    Deformable* deformable() const { return deformable_; }
    bool notTranslucent() const { return notTranslucent_; }
    bool keyFlag() const { return keyFlag_; }
    bool alphaWriting() const { return alphaWriting_; }
    bool secondPass() const { return secondPass_; }
    bool isDynamic() const { return dynamic_; }

private:
    void request(int slot, unsigned vs, unsigned ps, Scene* scene);

    Material* material_ = nullptr;
    MainShaderInstance* slots_[SLOT_COUNT] = {};
    _sSerial::_sDisplayList* displayList_ = nullptr;
    Deformable* deformable_ = nullptr;
    std::unique_ptr<uint8_t[]> vertexCopy_;
    bool notTranslucent_ = true;
    bool keyFlag_ = false;
    bool alphaWriting_ = false;
    bool secondPass_ = false;
    bool dynamic_ = false;
    bool requested_[SLOT_COUNT] = {};
    unsigned keys_[SLOT_COUNT][2] = {};
};

}  // namespace KScene
