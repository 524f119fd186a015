// The text modules' rows of the module table, in table order: font set
// (1000), text box (1001), easy text box (1002). The system's module table
// takes them from here.
#pragma once

#include <cstddef>

#include "effect/module/vkm_table.h"

// The rows and their number.
const VkmMomentumRow* VkmTextMomentums(size_t* count);
// Registers every row with server; the number registered.
int VkmAttachTextMomentums(VkkMomServer* server);
