/*
 * Passes the object system's start and end on to Platform.
 */
#include "runtime/object/Core.h"

#include "runtime/object/Platform.h"

namespace pelorin {

void Core::initialize() { Platform::initialize(); }

void Core::terminate() { Platform::terminate(); }

}  // namespace pelorin
