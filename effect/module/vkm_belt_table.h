// The tail and belt modules' rows of the module table, in table order:
// blur belt (120), node belt (121), billboard tail (122). The system's
// module table takes them from here.
#pragma once

#include <cstddef>

#include "effect/module/vkm_table.h"

// The rows and their number.
const VkmMomentumRow* VkmBeltMomentums(size_t* count);
// Registers every row with server; the number registered.
int VkmAttachBeltMomentums(VkkMomServer* server);
