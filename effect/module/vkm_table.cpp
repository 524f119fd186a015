/*
 * Registers each row's factory and id with the server and sums what its calls return.
 */
#include "effect/module/vkm_table.h"

int VkmAttachMomentumRows(VkkMomServer* server, const VkmMomentumRow* rows, size_t count) {
    if (server == nullptr || rows == nullptr) return 0;
    int n = 0;
    for (size_t i = 0; i < count; ++i) n += server->AttachMomentum(rows[i].setUp, rows[i].getId);
    return n;
}
