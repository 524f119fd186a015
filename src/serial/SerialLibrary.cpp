/*
 * Ties the scene classes to the object system through a library name, an exact version check,
 * handlers for two file extensions and one call that registers the classes.
 */
#include "src/serial/SerialLibrary.h"

#include "src/serial/SceneDatabase.h"
#include "src/serial/VertexArrays.h"

namespace _sSerial {

const char* Lib_sSerial::getLibraryName() const { return "_sSerial"; }

int Lib_sSerial::getVersion() const { return kVersion; }

// Equality, not a minimum: 0x20050221 and 0x20050223 are both turned down.
bool Lib_sSerial::testVersion(int version) const { return version == kVersion; }

void Lib_sSerial::registerExtensions(bool remove) {
    PELORIN_EXTENSION(remove, qfo, pelorin, SerializeHandlerBinary);
    PELORIN_EXTENSION(remove, qfz, pelorin, SerializeHandlerBinaryLZW);
}

void Lib_sSerial::registerClasses() {
    _sResource::registerClass();
    _sSceneDatabase::registerClass();
    _sShapeHeader::registerClass();
    _sShape::registerClass();
    _sState::registerClass();
    _sGeometry::registerClass();
    _sDisplayList::registerClass();
    _sPrimitiveList::registerClass();
    _sTexture::registerClass();
    _sTextureImage::registerClass();
    _sSkeleton::registerClass();
    _sBone::registerClass();
    _sVertexArray::registerClass();
// Only X is used, pasted onto the class name; a format added to SSERIAL_VERTEX_FORMATS is
// therefore registered here without another edit.
#define SSERIAL_REGISTER_VERTEX_ARRAY(X, n, c, t, w, size) _sVertexArray##X::registerClass();
    SSERIAL_VERTEX_FORMATS(SSERIAL_REGISTER_VERTEX_ARRAY)
#undef SSERIAL_REGISTER_VERTEX_ARRAY
}

PELORIN_DEFINE_LIBRARY(Lib_sSerial);

}  // namespace _sSerial
