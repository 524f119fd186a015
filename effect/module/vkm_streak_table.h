// The streak modules' rows of the module table, in table order: the line
// (102), the sparkling tail (105) and the thunder (600). The system's
// module table takes them from here.
#pragma once

#include <cstddef>

#include "effect/module/vkm_table.h"

// The rows and their number.
const VkmMomentumRow* VkmStreakMomentums(size_t* count);
// Registers every row with server; the number registered.
int VkmAttachStreakMomentums(VkkMomServer* server);
