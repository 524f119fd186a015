// Prepares one shape for drawing, feeds its changing vertices to OpenGL and issues its draw calls.
// A dynamic batch starts with two CPU copies of the source vertices and waits for initDynamic to
// give it a GL buffer. From then on lock and unlock fill the back copy, flipDynamic makes it
// current, and the next draw uploads it if it is dirty. The ready flag tells draw that the display
// list may be used, and current_ decides which copy each side touches. The bounding box of a point
// set is computed here too.
#define GL_GLEXT_PROTOTYPES 1
#include "sceneframe/Batch.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstring>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "runtime/object/ClassObject.h"
#include "sceneframe/Deformable.h"
#include "sceneframe/Material.h"
#include "sceneframe/Morphing.h"
#include "sceneframe/Scene.h"
#include "sceneframe/ShaderMain.h"
#include "sceneframe/Shape.h"
#include "src/scene/GL/Render.h"
#include "src/serial/DisplayList.h"
#include "src/serial/Geometry.h"
#include "src/serial/VertexArray.h"

namespace KScene {

namespace {

// The display list's blend geometries as morph targets.
std::vector<MorphTarget> morphTargets(const _sSerial::_sDisplayList& list) {
    std::vector<MorphTarget> targets;
    for (int32_t i = 0; i < list.blendGeometry.count; ++i) {
        const _sSerial::_sGeometry* g = list.blendGeometry.data[i];
        MorphTarget t;
        // A null geometry still adds an empty target, so target indices keep matching the list's
        // blend geometry indices.
        if (g != nullptr) {
            t.fullName = g->fullName.getText();
            // The product is taken in 64 bits, so a large vertex count and stride cannot wrap to a
            // small size and pass the check below.
            const uint64_t bytes = uint64_t{g->vertexNumber} * g->strideSize;
            // Records the array does not hold are not read.
            if (g->vertexArray != nullptr && _sSerial::vertexArrayBytes(g->vertexArray) >= bytes) {
                t.vertices = static_cast<const char*>(g->vertexArray->getBuffer());
                t.vertexNumber = static_cast<int>(std::min<uint32_t>(g->vertexNumber, INT32_MAX));
                t.stride = static_cast<int>(std::min<uint32_t>(g->strideSize, INT32_MAX));
                t.vertexDesc = g->vertexDesc;
            }
        }
        targets.push_back(std::move(t));
    }
    return targets;
}

// Re-specifies the vertex buffer and fills it whole.
void upload(GLuint name, const void* source, size_t bytes) {
    glBindBuffer(GL_ARRAY_BUFFER, name);
    // Fresh storage is requested without data, so the driver need not wait for draws that still
    // use the old contents before it maps the buffer.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, GL_STATIC_DRAW);
    if (void* target = glMapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY)) {
        std::memcpy(target, source, bytes);
        glUnmapBuffer(GL_ARRAY_BUFFER);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

}  // namespace

Batch::Batch() = default;

Batch::~Batch() {
    // Withdraws the pending creation first, so that createWork is not handed a destroyed batch.
    unqueueCreate(this);
    if (Scene::instance_ != nullptr) Scene::instance_->removeLockedBatch(this);
    if (clone_ != nullptr) {
        // The clone lets go of the geometry before it is unlinked, because the geometry is
        // terminated and unlinked on its own just below.
        clone_->geometry = nullptr;
        clone_->unlink();
    }
    if (cloneGeometry_ != nullptr) {
        cloneGeometry_->terminate();
        cloneGeometry_->unlink();
    }
    delete morphing_;
    delete deformable_;
}

void Batch::init(const Shape& shape, const _sSerial::_sMatrix34* world) {
    source_ = shape.vertexCopy();
    material_ = shape.material();
    slots_ = std::make_unique<MainShaderInstance*[]>(5);
    for (int i = 0; i < 5; ++i) slots_[i] = shape.slot(i);
    displayList_ = shapeList_ = shape.displayList();
    notTranslucent_ = shape.notTranslucent();
    keyFlag_ = shape.keyFlag();
    alphaWriting_ = shape.alphaWriting();
    secondPass_ = shape.secondPass();
    // A shape without its vertex copy cannot feed the write buffers.
    dynamic_ = shape.isDynamic() && source_ != nullptr && bytes() > 0;
    if (!dynamic_) {
        // A static batch draws the shape's own list, so it is ready at once; a dynamic one becomes
        // ready only in initDynamic.
        ready_.store(true, std::memory_order_release);
        return;
    }
    const size_t n = bytes();
    // Both copies share one allocation: 1000 vertices of 32 bytes make n 32000, so the second copy
    // starts 32000 bytes into a 64000-byte block. Both are filled with the source vertices, so
    // either can be drawn before anything has been written.
    block_.reset(new uint8_t[2 * n]);
    buffer_[0] = block_.get();
    buffer_[1] = block_.get() + n;
    std::memcpy(buffer_[0], source_, n);
    std::memcpy(buffer_[1], source_, n);
    if (shapeList_->blendGeometry.count > 0) morphing_ = Morphing::create(*this, morphTargets(*shapeList_)).release();
    if (shape.deformable() != nullptr) deformable_ = new DeformableInstance(shape.deformable(), *this, world);
    // Queued last, so the creation work finds the buffers and all the fields above already set.
    queueCreate(this);
}

bool Batch::createWork(Batch* batch) {
    batch->initDynamic();
    return true;
}

void Batch::initDynamic() {
    const _sSerial::_sGeometry* own = shapeList_ != nullptr ? shapeList_->geometry : nullptr;
    if (own == nullptr) return;
    auto* clone = static_cast<_sSerial::_sDisplayList*>(pelorin::ClassObject::clone(shapeList_, true));
    auto* geometry = pelorin::createObject<_sSerial::_sGeometry>();
    if (clone == nullptr || geometry == nullptr ||
        !geometry->initialize(nullptr, own->vertexNumber, own->strideSize, own->vertexDesc)) {
        // Stays undrawn rather than drawing the engine's shared buffer.
        if (clone != nullptr) {
            // Clears whatever geometry the clone took over from the shape's list, so that
            // unlinking the clone does not involve it.
            clone->geometry = nullptr;
            clone->unlink();
        }
        if (geometry != nullptr) geometry->unlink();
        return;
    }
    clone->geometry = geometry;
    clone_ = clone;
    cloneGeometry_ = geometry;
    displayList_ = clone;
    upload(geometry->getVertexBufferName(), source_, bytes());
    // Published after the list is switched and the buffer filled: the release store pairs with the
    // acquire load in isReady, so a thread that sees true also sees those writes.
    ready_.store(true, std::memory_order_release);
}

// Hands out the copy that is not current, so writing never touches the one updateDynamic uploads.
char* Batch::lock() { return dynamic_ ? reinterpret_cast<char*>(buffer_[1 - current_]) : nullptr; }

void Batch::unlock() {
    if (!dynamic_) return;
    // Registers the batch with the scene for the coming flip; the dirty mark below goes on the
    // copy just written, not on the current one.
    if (Scene::instance_ != nullptr) Scene::instance_->addLockedBatch(this);
    flipped_ = false;
    dirty_[1 - current_] = true;
}

void Batch::flipDynamic() {
    flipped_ = true;
    dirty_[current_] = false;
    // With current_ at 0, unlock marks copy 1 dirty; the flip clears copy 0's mark and makes copy
    // 1 current, so draw uploads copy 1 and lock hands out copy 0. A batch that is not ready does
    // not swap, and copy 1 keeps its mark.
    if (isReady()) current_ = 1 - current_;
}

void Batch::resetDynamicGeometry() {
    void* target = lock();
    if (target == nullptr) return;
    // Only the back copy is restored, so the original vertices appear after the next flip.
    std::memcpy(target, source_, bytes());
    unlock();
}

void Batch::updateDynamic() {
    if (cloneGeometry_ == nullptr) return;
    upload(cloneGeometry_->getVertexBufferName(), buffer_[current_], bytes());
    // Clearing the mark makes later passes reuse this upload until another flip brings in a dirty
    // copy.
    dirty_[current_] = false;
}

namespace {

void drawList(const _sSerial::_sDisplayList* list, MainShaderInstance* instance) {
    _sRender::setCurrentDisplayList(list);
    _sRender::setSetVertexElementCallBack(&MainShaderInstance::setVertexStreamCallback, instance);
    _sRender::loadDisplayList(list);
}

}  // namespace

void Batch::draw(MainShaderConst& constants, int slot, bool flag, const TexList* texList) {
    MainShaderInstance* instance = this->slot(slot);
    // A pass the shape has no variant for, or a variant that failed, draws
    // nothing rather than the engine's fixed shaders.
    if (!isReady() || instance == nullptr || !instance->isValid()) return;
    if (dynamic_ && dirty_[current_]) updateDynamic();
    bool r = true, g = true, b = true, a = true;
    _sRender::getColorMask(&r, &g, &b, &a);
    // Only alpha is overridden here; the colour channels keep the mask that was in force when draw
    // began.
    _sRender::setColorMask(r, g, b, alphaWriting_);
    if (material_ != nullptr) material_->set(constants, slot == 0, flag, texList);
    instance->set(constants);
    drawList(displayList_, instance);
    // Slot 4 draws the same list again with colour writes off, so the colours of the main pass
    // stay as they are. The mask read at the start is then put back in full.
    MainShaderInstance* second = this->slot(4);
    if (slot == 0 && secondPass_ && second != nullptr && second->isValid()) {
        _sRender::setColorMask(false, false, false, true);
        second->set(constants);
        drawList(displayList_, second);
        _sRender::setColorMask(r, g, b, a);
    }
    // Drops the list and the callback so that later engine drawing does not call into this batch's
    // shader instance.
    _sRender::setCurrentDisplayList(nullptr);
    _sRender::setSetVertexElementCallBack(nullptr, nullptr);
}

// Follows displayList_, so the answer changes from the shape's geometry to the clone's after
// initDynamic, or to that of a replacement list.
_sSerial::_sGeometry* Batch::getGeometry() const { return displayList_ != nullptr ? displayList_->geometry : nullptr; }

uint32_t Batch::getVertexDesc() const { return getGeometry() != nullptr ? getGeometry()->vertexDesc : 0; }

int Batch::getStrideSize() const {
    return getGeometry() != nullptr ? static_cast<int>(std::min<uint32_t>(getGeometry()->strideSize, INT32_MAX)) : 0;
}

int Batch::getVertexNumber() const {
    return getGeometry() != nullptr ? static_cast<int>(std::min<uint32_t>(getGeometry()->vertexNumber, INT32_MAX)) : 0;
}

// Measured on the shape's own list, not the drawn one, so the size still fits the two copies after
// replaceDisplayList.
size_t Batch::bytes() const {
    const _sSerial::_sGeometry* own = shapeList_ != nullptr ? shapeList_->geometry : nullptr;
    return own != nullptr ? size_t{own->vertexNumber} * own->strideSize : 0;
}

Aabb::Aabb(const std::vector<_sSerial::_sVector3d>& points) {
    if (points.empty()) {
        for (int i = 0; i < 3; ++i) halfExtent[i] = centre[i] = 0.0f;
        return;
    }
    float lo[3], hi[3];
    for (int i = 0; i < 3; ++i) {
        // The limits start inverted so the first point sets both. Points with x of 2 and 6 end
        // with a centre of 4 and a half extent of 2; an empty set gives a zero box at the origin.
        lo[i] = std::numeric_limits<float>::max();
        hi[i] = -std::numeric_limits<float>::max();
    }
    for (const _sSerial::_sVector3d& p : points) {
        const float v[3] = {p.x, p.y, p.z};
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::min(lo[i], v[i]);
            hi[i] = std::max(hi[i], v[i]);
        }
    }
    for (int i = 0; i < 3; ++i) {
        centre[i] = (lo[i] + hi[i]) * 0.5f;
        halfExtent[i] = (hi[i] - lo[i]) * 0.5f;
    }
}

}  // namespace KScene
