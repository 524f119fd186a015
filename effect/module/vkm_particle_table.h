// The particle modules' rows of the module table, in table order: the
// particle billboard (100), Ex (101) and PV (103). The system's module
// table takes them from here.
#pragma once

#include <cstddef>

#include "effect/module/vkm_table.h"

// The rows and their number.
const VkmMomentumRow* VkmParticleMomentums(size_t* count);
// Registers every row with server; the number registered.
int VkmAttachParticleMomentums(VkkMomServer* server);
