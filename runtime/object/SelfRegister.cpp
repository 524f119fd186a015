/*
 * Chains nodes built before the object system exists into a list threaded through the nodes
 * themselves, for one later registration pass.
 */
#include "runtime/object/SelfRegister.h"

#include "runtime/object/Object.h"

namespace pelorin {

// Constant-initialised, so it is already null when static nodes are constructed.
SelfRegister* SelfRegister::_pRoot = nullptr;

SelfRegister::SelfRegister() {
    if (Object::getObjectSystem() == nullptr) {
        _next = _pRoot;
        _pRoot = this;
    }
}

SelfRegister::~SelfRegister() = default;

void SelfRegister::registerAll() {
    for (SelfRegister* node = _pRoot; node != nullptr; node = node->_next) node->doRegister();
}

}  // namespace pelorin
