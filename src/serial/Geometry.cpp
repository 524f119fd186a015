// Moves vertices into a GL vertex buffer, either from the records of a linked vertex array,
// keeping a private copy, or straight from the caller's memory. Each initialize() that would
// create a buffer refuses while one exists, so terminate() has to come before a reload. The vertex
// array is reference counted separately and is not released by terminate().
#define GL_GLEXT_PROTOTYPES 1
#include "src/serial/Geometry.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include "runtime/object/Reflection.h"
#include "src/serial/SerialLibrary.h"
#include "runtime/platform/Platform.h"
#include "src/serial/VertexArray.h"

namespace _sSerial {

PELORIN_VALUE_FIELD(_sGeometry, vertexDesc, "u32", 0);
PELORIN_VALUE_FIELD(_sGeometry, vertexNumber, "u32", 0);
PELORIN_VALUE_FIELD(_sGeometry, vertexSize, "u32", 0);
PELORIN_VALUE_FIELD(_sGeometry, strideSize, "u32", 0);
PELORIN_OBJECT_FIELD(_sGeometry, vertexArray, pelorin::STRONG, 0);
PELORIN_VALUE_FIELD(_sGeometry, flag, "u8", 0);
PELORIN_DEFINE_CLASS(_sGeometry, Lib_sSerial, pelorin::CONCRETE);

uint64_t vertexArrayBytes(const _sVertexArray* array) {
    if (array == nullptr) return 0;
    // Widened before multiplying: 0x10000000 records of 32 bytes give 0x200000000, which 32 bits
    // would cut to 0.
    return uint64_t(array->getVertexNumber()) * array->getRecordSize();
}

namespace {

uint32_t createVertexBuffer(uint32_t bytes, const void* data) {
    GLuint name = 0;
    glGenBuffers(1, &name);
    glBindBuffer(GL_ARRAY_BUFFER, name);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), data, GL_STATIC_DRAW);
    // Leaves no array buffer bound, whatever was bound before the call.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return name;
}

}  // namespace

void _sGeometry::postCreate() {
    vertexCopy = nullptr;
    vertexBufferName = 0;
    flag = 0;
}

bool _sGeometry::initialize() {
    // Tested first, so with this flag the call succeeds even without a vertex array.
    if (flag & kFLAG_NO_BUFFER) return true;
    if (vertexBufferName != 0 || vertexCopy != nullptr) return false;
    // Vertex arrays come from files: the block must lie inside the records
    // there are, and hold every vertex an index may name.
    if (vertexArray == nullptr || vertexArrayBytes(vertexArray) < vertexSize) return false;
    // A block larger than needed is accepted: 100 vertices of 32 bytes need a vertexSize of at
    // least 3200.
    if (uint64_t(vertexNumber) * strideSize > vertexSize) return false;
    const void* source = vertexArray->getBuffer();
    // A vertexSize of 0 makes no copy, but a GL buffer name is still generated below.
    if (vertexSize != 0) {
        if (source == nullptr) return false;
        vertexCopy = new uint8_t[vertexSize];
        if (vertexCopy == nullptr) return false;
        kiv::Platform::fastMemCopy(vertexCopy, source, vertexSize);
    }
    vertexBufferName = createVertexBuffer(vertexSize, vertexCopy);
    return true;
}

bool _sGeometry::initialize(void* data, uint32_t number, uint32_t stride, uint32_t desc) {
    if (vertexBufferName != 0 || vertexCopy != nullptr) return false;
    const uint64_t bytes = uint64_t(number) * stride;
    // Checked before the members are assigned, so a refused call leaves the old figures standing.
    if (bytes > 0xFFFFFFFFu) return false;
    vertexNumber = number;
    vertexDesc = desc;
    strideSize = stride;
    vertexSize = static_cast<uint32_t>(bytes);
    vertexBufferName = createVertexBuffer(vertexSize, data);
    return true;
}

void _sGeometry::terminate() {
    delete[] vertexCopy;
    vertexCopy = nullptr;
    if (vertexBufferName != 0) {
        GLuint name = vertexBufferName;
        glDeleteBuffers(1, &name);
        vertexBufferName = 0;
    }
}

void _sGeometry::setVertexArray(_sVertexArray* array) {
    // The new array is linked before the old one is unlinked; if both are the same and this is the
    // last reference, the other order would end it while it is being set.
    if (array != nullptr) array->link();
    _sVertexArray* old = vertexArray;
    vertexArray = array;
    if (old != nullptr) old->unlink();
}

void _sGeometry::deleteVertexArray() {
    _sVertexArray* old = vertexArray;
    // Cleared before the unlink, so the field does not point at an array that has just ended.
    vertexArray = nullptr;
    if (old != nullptr) old->unlink();
}

}  // namespace _sSerial
