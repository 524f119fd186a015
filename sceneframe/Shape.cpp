/*
 * Works out which shader variants a shape needs and asks the scene for them. init() starts from
 * the material's vertex and pixel keys, adds bits for what the vertex layout holds, copies the
 * vertices of a dynamic shape, and then lets the flags pick the slots. Flag 0x200 leads to the
 * depth and planar shadow slots alone; otherwise the main slot is filled, sometimes with a second
 * pass. The order matters, since later steps test or mask key bits that earlier ones set.
 */
#include "sceneframe/Shape.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "sceneframe/Material.h"
#include "sceneframe/ShaderMain.h"
#include "sceneframe/Scene.h"
#include "src/serial/DisplayList.h"
#include "src/serial/Geometry.h"
#include "src/serial/PrimitiveList.h"
#include "src/serial/Shape.h"
#include "src/serial/State.h"
#include "src/serial/VertexArray.h"

namespace KScene {

namespace {

enum : uint32_t {
    DESC_NORMAL = 0x2,
    DESC_COLOUR = 0x8,
    DESC_UV0 = 0x20,
    DESC_UV1 = 0x40,
    DESC_BLEND1 = 0x400,
    DESC_BLEND2 = 0x800,
    DESC_BLEND3 = 0x1000,
};

}  // namespace

Shape::~Shape() {
    // The shape owns its shader instances and its deformable. The deformable was built from strips
    // that point into vertexCopy_, and that member is released only after this body has run.
    for (MainShaderInstance*& instance : slots_) {
        delete instance;
        instance = nullptr;
    }
    delete deformable_;
}

_sSerial::_sGeometry* Shape::getGeometry() const { return displayList_ != nullptr ? displayList_->geometry : nullptr; }

bool Shape::slotKeys(int i, unsigned& vs, unsigned& ps) const {
    vs = ps = 0;
    if (i < 0 || i >= SLOT_COUNT || !requested_[i]) return false;
    vs = keys_[i][0];
    ps = keys_[i][1];
    return true;
}

void Shape::request(int slot, unsigned vs, unsigned ps, Scene* scene) {
    requested_[slot] = true;
    keys_[slot][0] = vs;
    keys_[slot][1] = ps;
    // Without a scene no instance is made, but the keys are still recorded for slotKeys().
    slots_[slot] = scene != nullptr ? scene->addShader(vs, ps) : nullptr;
}

namespace {

// The vertex copy and the display list's index runs, read as strips.
ShapeStrips hairShape(const uint8_t* vertices, const _sSerial::_sDisplayList& list) {
    // The vertices and indices stay pointers into the vertex copy and the display list, so both
    // must outlive any use of them through the result.
    ShapeStrips shape;
    const _sSerial::_sGeometry* g = list.geometry;
    shape.vertices = reinterpret_cast<const char*>(vertices);
    shape.vertexNumber = static_cast<int>(std::min<uint32_t>(g->vertexNumber, INT32_MAX));
    shape.stride = static_cast<int>(std::min<uint32_t>(g->strideSize, INT32_MAX));
    shape.vertexDesc = g->vertexDesc;
    shape.index = list.index.count > 0 ? list.index.data : nullptr;
    shape.indexCount = static_cast<uint32_t>(std::max<int32_t>(list.index.count, 0));
    for (int32_t i = 0; i < list.primitiveList.count; ++i)
        if (const _sSerial::_sPrimitiveList* run = list.primitiveList.data[i])
            shape.runs.push_back({run->indexStart, run->indexNumber});
    return shape;
}

}  // namespace

void Shape::init(const _sSerial::_sShape* shape, unsigned int flags, Scene* scene, bool blend,
                 const DeformableParam* param) {
    keyFlag_ = alphaWriting_ = secondPass_ = false;
    const _sSerial::_sState* state = shape != nullptr ? shape->state : nullptr;
    material_ = scene != nullptr ? scene->getMaterial(state) : nullptr;
    displayList_ = shape != nullptr ? shape->displayList : nullptr;
    const _sSerial::_sGeometry* geometry = getGeometry();
    const uint32_t desc = geometry != nullptr ? geometry->vertexDesc : 0;
    const bool blendTargets = displayList_ != nullptr && displayList_->blendGeometry.count > 0;
    dynamic_ = (geometry != nullptr && (geometry->flag & _sSerial::_sGeometry::kFLAG_DYNAMIC) != 0) || blendTargets;

    unsigned v = material_ != nullptr ? material_->getVertexKey() : 0;
    unsigned p = material_ != nullptr ? material_->getPixelKey() : 0;
    notTranslucent_ = state == nullptr || state->fillType != 2;
    if (blend) {
        // Only the highest blend weight present counts. Its number goes into bits 3 and 4, so a
        // layout with all three gives 3 << 3 = 0x18.
        if (desc & DESC_BLEND3)
            v |= 0x18;
        else if (desc & DESC_BLEND2)
            v |= 0x10;
        else if (desc & DESC_BLEND1)
            v |= 0x8;
    }
    if (desc & DESC_COLOUR) {
        v |= 0x100;
        p |= 0x20000000;
    }
    if (desc & DESC_NORMAL) {
        v |= 0x20000;
    } else {
        // Without normals the keys keep only the bits in these masks. The blend and vertex colour
        // bits set above survive, while 0x4 and 0x80000 are lost, so the tests for them further
        // down fail.
        v &= 0x4013B;
        p &= 0x20300C40;
    }
    if (desc & DESC_UV0) v |= 0x1;
    if (desc & DESC_UV1) v |= 0x2;

    if (dynamic_) {
        // The copy is made only from an array that holds every record: a
        // short array from a file would otherwise be read past its end.
        const uint64_t bytes = uint64_t{geometry->vertexNumber} * geometry->strideSize;
        // The size is computed in 64 bits because a 32-bit product could wrap and pass the test:
        // 65537 records of 65536 bytes would come out as 65536.
        _sSerial::_sVertexArray* array = geometry->vertexArray;
        if (bytes > 0 && array != nullptr && _sSerial::vertexArrayBytes(array) >= bytes) {
            vertexCopy_.reset(new uint8_t[bytes]);
            std::memcpy(vertexCopy_.get(), array->getBuffer(), bytes);
        } else {
            dynamic_ = false;
        }
    }
    if ((flags & 0x800) && dynamic_) {
        if (scene != nullptr && (scene->feature & Scene::FEATURE_HAIR) != 0)
            deformable_ = Deformable::create(hairShape(vertexCopy_.get(), *displayList_), param).release();
        v &= ~0x100u;
        p &= ~0x20000000u;
    }

    // Instances from an earlier call are freed here because request() overwrites the pointers
    // without deleting them.
    for (int i = 0; i < SLOT_COUNT; ++i) {
        delete slots_[i];
        slots_[i] = nullptr;
        requested_[i] = false;
        keys_[i][0] = keys_[i][1] = 0;
    }
    if (flags & 0x200) {
        if (flags & (0x1 | 0x8)) {
            request(DEPTH, v | 0x20, p | 0x40, scene);
            // The planar shadow keys below start from the same v and p, so the depth bits are
            // taken out again.
            v &= ~0x20u;
            p &= ~0x40u;
        }
        if (flags & 0x4) request(PLANAR_SHADOW, v | 0x40000, p | 0x1000000, scene);
        return;
    }
    const uint32_t option = scene != nullptr ? scene->config().option : RenderConfig().option;
    if (state != nullptr && state->fillType == 0 && (option & RenderConfig::OPTION_NO_GLARE) == 0) {
        p |= 0x400;
        alphaWriting_ = true;
    }
    if (v & 0x80000) keyFlag_ = true;
    if (blendTargets && (v & 0x4)) v |= 0x200000;
    // Flag 0x40 wins when both it and 0x20 are set.
    if (flags & 0x40) {
        v |= 0x60;
        p |= 0x80;
    } else if (flags & 0x20) {
        v |= 0x80;
        p |= 0x200;
    }
    request(MAIN, v, p, scene);
    // The second pass is for shapes whose main pass was not given alpha writing above. Its keys
    // are cut down and 0x400 is forced on: p = 0x20000800 becomes 0x20000C00.
    if (!alphaWriting_ && (p & 0x800)) {
        request(SECOND, v & 0x11B, (p & 0x20100C00) | 0x400, scene);
        secondPass_ = true;
    }
}

}  // namespace KScene
