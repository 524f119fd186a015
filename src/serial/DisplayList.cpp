// Gives a display list its GL index buffer and finds the buffer to draw with when the list borrows
// another's indices. getIndexOwner follows the references; initialize checks runs and indices
// against that owner but uploads only for a list without a reference, and terminate releases the
// upload. A borrowing list gets a buffer name only once its owner is initialized. The define has
// to precede the GL headers for the buffer functions to be declared.
#define GL_GLEXT_PROTOTYPES 1
#include "src/serial/DisplayList.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include "runtime/object/Reflection.h"
#include "src/serial/Geometry.h"
#include "src/serial/SerialLibrary.h"

namespace _sSerial {

PELORIN_OBJECT_FIELD(_sDisplayList, geometry, pelorin::WEAK, 1);
PELORIN_OBJECT_ARRAY_FIELD(_sDisplayList, primitiveList, "_sPrimitiveList", 0);

// Every store of an element through the field record is traced on standard
// output, before and after.
class _sDisplayList::blendGeometryField final
    : public pelorin::ObjectArrayMember<_sDisplayList::blendGeometryField, _sDisplayList, _sGeometry, false,
                                        &_sDisplayList::blendGeometry> {
public:
    static constexpr const char* kArgTypeName = "_sGeometry";
    void setByIndex(pelorin::Object* holder, int index, pelorin::Object* value) const override {
        kiv::Platform::printf("<< %sField::setByIndex(%p) index=%d\n", "blendGeometry", static_cast<void*>(holder),
                              index);
        // The qualified name runs the base's store; a plain call would recurse.
        ObjectArrayMember::setByIndex(holder, index, value);
        kiv::Platform::printf(">> %sField::setByIndex(%p) index=%d\n", "blendGeometry", static_cast<void*>(holder),
                              index);
    }
    PELORIN_PP_FIELD_TAIL(_sDisplayList, blendGeometry, 0)
};

PELORIN_ARRAY_FIELD(_sDisplayList, index, "u16", 0);
PELORIN_OBJECT_FIELD(_sDisplayList, displayListRef, pelorin::WEAK, 0);
PELORIN_VALUE_FIELD(_sDisplayList, polygonNumber, "u32", 0);
PELORIN_DEFINE_CLASS(_sDisplayList, Lib_sSerial, pelorin::CONCRETE);

const _sDisplayList* _sDisplayList::getIndexOwner() const {
    // Two walkers, one twice as fast: they meet only in a cycle.
    const _sDisplayList* slow = this;
    const _sDisplayList* fast = this;
    while (fast->displayListRef != nullptr && fast->displayListRef->displayListRef != nullptr) {
        slow = slow->displayListRef;
        fast = fast->displayListRef->displayListRef;
        if (slow == fast) return nullptr;
    }
    // fast stops on the last list or one before it: for A to B to C to D it moves from A to C, and
    // the result is D.
    return fast->displayListRef != nullptr ? fast->displayListRef : fast;
}

uint32_t _sDisplayList::getIndexBufferObjectID() const {
    const _sDisplayList* owner = getIndexOwner();
    return owner != nullptr ? owner->indexBufferName : 0;
}

bool _sDisplayList::initialize() {
    const _sDisplayList* owner = getIndexOwner();
    if (owner == nullptr) return false;
    const uint64_t available = owner->index.count > 0 ? uint64_t(owner->index.count) : 0;
    for (int32_t i = 0; i < primitiveList.count; ++i) {
        const _sPrimitiveList* run = primitiveList.data[i];
        // The sum is taken in 64 bits so that a large start cannot wrap past the check: with 6
        // indices, start 3 and number 4 give 7 and fail.
        if (run != nullptr && uint64_t(run->indexStart) + run->indexNumber > available) return false;
    }
    // The indices may be borrowed, but they must fit this list's own geometry; without a geometry
    // this check is skipped.
    if (geometry != nullptr) {
        for (uint64_t i = 0; i < available; ++i)
            if (owner->index.data[i] >= geometry->vertexNumber) return false;
    }
    if (displayListRef != nullptr) return true;
    if (available == 0) return false;
    if (indexCopy != nullptr || indexBufferName != 0) return false;
    indexCopy = new uint16_t[available];
    if (indexCopy == nullptr) return false;
    indexCount = static_cast<uint32_t>(available);
    for (uint64_t i = 0; i < available; ++i) indexCopy[i] = index.data[i];
    GLuint name = 0;
    glGenBuffers(1, &name);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(2 * available), indexCopy,
                    GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    indexBufferName = name;
    return true;
}

void _sDisplayList::terminate() {
    // Both members are reset after release, so a second call does nothing and initialize can run
    // again. Deleting the buffer needs the GL context current.
    delete[] indexCopy;
    indexCopy = nullptr;
    if (indexBufferName != 0) {
        GLuint name = indexBufferName;
        glDeleteBuffers(1, &name);
        indexBufferName = 0;
    }
}

void _sDisplayList::postCreate() {
    indexCount = 0;
    indexCopy = nullptr;
    indexBufferName = 0;
}

void _sDisplayList::userCopy(const pelorin::Object* source) {
    const pelorin::ClassObject* record = source != nullptr ? source->getClassObject() : nullptr;
    // The class is checked before the downcast. The link goes to the direct source, so a copy of a
    // copy makes a chain, and each source has to outlive its copies.
    displayListRef = record != nullptr && record->isSubClassOf(__pClassObject)
                         ? const_cast<_sDisplayList*>(static_cast<const _sDisplayList*>(source))
                         : nullptr;
    // Taking over the source's copy and buffer name would make both lists release them.
    indexCount = 0;
    indexCopy = nullptr;
    indexBufferName = 0;
}

}  // namespace _sSerial
