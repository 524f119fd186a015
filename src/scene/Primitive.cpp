#include "src/scene/Primitive.h"

void _sPrimitive::reset() {}
