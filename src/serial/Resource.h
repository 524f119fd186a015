// _sSerial::_sResource: the base of the scene elements, their name and full
// name.
#pragma once

#include "runtime/object/ClassDeclaration.h"
#include "runtime/object/Object.h"
#include "runtime/object/String.h"

namespace _sSerial {

class _sResource : public pelorin::Object {
    PELORIN_CLASS(_sSerial, _sResource, pelorin::Object, name, fullName)

public:
    pelorin::String name;
    pelorin::String fullName;
};

}  // namespace _sSerial
