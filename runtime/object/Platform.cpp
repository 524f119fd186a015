/*
 * Passes start and end on to kiv::Platform, with terminate's result unchanged.
 */
#include "runtime/object/Platform.h"

#include "runtime/platform/Platform.h"

namespace pelorin {

void Platform::initialize() { kiv::Platform::initialize(); }

int Platform::terminate() { return kiv::Platform::terminate(); }

}  // namespace pelorin
