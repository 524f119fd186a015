// PLACEHOLDER: see PendingRenderer.h.
#include "servicemenu/viewer/PendingRenderer.h"

namespace viewer_pending {

void initializeWorkBuffer(unsigned long, unsigned long) {}

void terminateWorkBuffer() {}

}  // namespace viewer_pending
