// The transform modules' rows of the module table, in table order:
// translate (0 to 11), rotate (20 to 30), scale (40 to 50). The system's
// module table takes them from here.
#pragma once

#include <cstddef>

#include "effect/runtime/vkk_mom_server.h"

struct VkmMomentumRow {
    VkkMomSetUp setUp;
    VkkMomGetId getId;
};

// The rows and their number.
const VkmMomentumRow* VkmTransformMomentums(size_t* count);
// Registers every row with server; the number registered.
int VkmAttachTransformMomentums(VkkMomServer* server);
// Registers count rows with server (none for a null server); the number
// registered.
int VkmAttachMomentumRows(VkkMomServer* server, const VkmMomentumRow* rows, size_t count);
