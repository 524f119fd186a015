// The camera resource: an object-system class an effect resource block
// carries, the authored description of one camera of an effect (its scene
// pass, eye, target, up, lens and projection kind). HyCamera builds an
// engine camera from it.
#pragma once

#include <cstdint>

#include "runtime/object/ClassDeclaration.h"
#include "runtime/object/LibraryBase.h"
#include "runtime/object/Object.h"
#include "src/serial/Math.h"

namespace velkora_kiv {

class Libvelkora_kiv : public pelorin::Library<Libvelkora_kiv> {
public:
    const char* getLibraryName() const override;
    int getVersion() const override;
    // 1000 to 1002.
    bool testVersion(int version) const override;
};

// Files keep _width and _height before _bPerspective.
class VelkoraCameraResource : public pelorin::Object {
    PELORIN_CLASS(velkora_kiv, VelkoraCameraResource, pelorin::Object, _cameraID, _position, _target, _upVector,
                  _fFovY, _fAspect, _fNear, _fFar, _width, _height, _bPerspective)

public:
    uint8_t _cameraID;
    _sSerial::_sVector3d _position;
    _sSerial::_sVector3d _target;
    _sSerial::_sVector3d _upVector;
    float _fFovY;
    float _fAspect;
    float _fNear;
    float _fFar;
    bool _bPerspective;
    uint32_t _width;
    uint32_t _height;
};

}  // namespace velkora_kiv

using velkora_kiv::VelkoraCameraResource;
