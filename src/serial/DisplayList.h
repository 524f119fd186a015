// _sSerial::_sDisplayList: the 16-bit vertex indices of one piece of a model
// over one geometry, and the primitive runs drawn from them. A display list
// may instead draw with the indices of another one (displayListRef), as the
// copies made at run time do.
#pragma once

#include <cstdint>

#include "runtime/object/ClassDeclaration.h"
#include "runtime/object/ObjectVector.h"
#include "runtime/object/Vector.h"
#include "src/serial/PrimitiveList.h"
#include "src/serial/Resource.h"

namespace _sSerial {

class _sGeometry;

class _sDisplayList : public _sResource {
    PELORIN_CLASS(_sSerial, _sDisplayList, _sResource, geometry, primitiveList, blendGeometry, index, displayListRef,
                  polygonNumber)

public:
    // Clears the run-time members.
    void postCreate() override;
    // A copy draws with its source's indices: displayListRef becomes the
    // source when it is a display list (else null), and the run-time members
    // start cleared.
    void userCopy(const pelorin::Object* source) override;

    uint32_t getIndexCount() const { return indexCount; }
    const uint16_t* getIndexCopy() const { return indexCopy; }

    // Uploads the indices into a GL index buffer (main thread); a list that
    // refers to another creates nothing. False, creating nothing, without
    // a reference and without indices, when the references run in a
    // cycle, when a run leaves the index array it draws from, when an index
    // names a vertex beyond the geometry's, or when a buffer exists already.
    bool initialize();
    // Releases the copy and the own index buffer; the count stays.
    void terminate();
    // The index buffer drawn with: the own one, or at the end of the chain
    // of references; 0 for a chain that runs in a cycle.
    uint32_t getIndexBufferObjectID() const;
    // The list at the end of the chain of references (this one without a
    // reference), or null for a chain that runs in a cycle.
    const _sDisplayList* getIndexOwner() const;

    // Not held: the scene database owns its geometries. Required in files.
    _sGeometry* geometry;
    // Held.
    pelorin::ObjectVector<_sPrimitiveList, true> primitiveList;
    // Morph targets of the base geometry; not held.
    pelorin::ObjectVector<_sGeometry, false> blendGeometry;
    pelorin::Vector<uint16_t> index;
    // Not held.
    _sDisplayList* displayListRef;
    uint32_t polygonNumber;

protected:
    // The indices copied when the GL index buffer is made, that buffer's name
    // (0 for none) and their count; never stored in files.
    uint32_t indexCount = 0;
    uint16_t* indexCopy = nullptr;
    uint32_t indexBufferName = 0;
};

}  // namespace _sSerial
