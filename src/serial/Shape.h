// _sSerial::_sShape: one draw call of a shape header, a render state with
// the display list it draws.
#pragma once

#include "runtime/object/ClassDeclaration.h"
#include "src/serial/Resource.h"

namespace _sSerial {

class _sState;
class _sDisplayList;

class _sShape : public _sResource {
    PELORIN_CLASS(_sSerial, _sShape, _sResource, state, displayList)

public:
    // Neither is held: the scene database owns states and display lists, and
    // shapes may share them. Both are required in files.
    _sState* state;
    _sDisplayList* displayList;
};

}  // namespace _sSerial
