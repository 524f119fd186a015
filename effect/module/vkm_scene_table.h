// The module-table rows of the placement (60 to 63), camera (150, 450 to
// 452), screen (550, 611) and motion (500, 602 to 606) families, each in
// table order. The system's module table takes them from here.
#pragma once

#include <cstddef>

#include "effect/module/vkm_table.h"

const VkmMomentumRow* VkmPlacementMomentums(size_t* count);
const VkmMomentumRow* VkmCameraMomentums(size_t* count);
const VkmMomentumRow* VkmScreenMomentums(size_t* count);
const VkmMomentumRow* VkmMotionMomentums(size_t* count);

// Each registers its family's rows with server; the number registered.
int VkmAttachPlacementMomentums(VkkMomServer* server);
int VkmAttachCameraMomentums(VkkMomServer* server);
int VkmAttachScreenMomentums(VkkMomServer* server);
int VkmAttachMotionMomentums(VkkMomServer* server);
