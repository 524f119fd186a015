// The module-table rows of the colour (200 to 206), texture (250 to 255),
// UV (300 to 303) and send-parameter (700 to 712) families, each in table
// order. The system's module table takes them from here.
#pragma once

#include <cstddef>

#include "effect/module/vkm_table.h"

const VkmMomentumRow* VkmMaterialColorMomentums(size_t* count);
const VkmMomentumRow* VkmTextureMomentums(size_t* count);
const VkmMomentumRow* VkmUvMomentums(size_t* count);
const VkmMomentumRow* VkmSendParamMomentums(size_t* count);

// Each registers its rows with server; the number registered.
int VkmAttachMaterialColorMomentums(VkkMomServer* server);
int VkmAttachTextureMomentums(VkkMomServer* server);
int VkmAttachUvMomentums(VkkMomServer* server);
int VkmAttachSendParamMomentums(VkkMomServer* server);
