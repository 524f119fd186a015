// The transform modules' rows of the module table, in table order:
// translate (0 to 11), rotate (20 to 30), scale (40 to 50). The system's
// module table takes them from here.
#pragma once

#include <cstddef>

#include "effect/module/vkm_table.h"

// The rows and their number.
const VkmMomentumRow* VkmTransformMomentums(size_t* count);
// Registers every row with server; the number registered.
int VkmAttachTransformMomentums(VkkMomServer* server);
