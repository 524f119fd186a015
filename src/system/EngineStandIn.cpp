// PLACEHOLDER: see EngineStandIn.h. Replaced by the overlay.
#include "src/system/EngineStandIn.h"

void _sFix::setPosition(uint32_t, uint32_t) {}

void _sFix::execute() {}

void _sFix::terminate() {}

void _sFix::clear() {}

void _sFix::putPlain(long, long, FIX_COLOR_TYPE, const char*) {}
