// What every module family's table is made of: a row per module (its
// factory and its id), in the module table's order, and the two ways the
// system object uses a family's rows (read them, register them).
#pragma once

#include <cstddef>

#include "effect/runtime/vkk_mom_server.h"

struct VkmMomentumRow {
    VkkMomSetUp setUp;
    VkkMomGetId getId;
};

// The row of module class T.
template <class T>
constexpr VkmMomentumRow VkmRowOf() {
    return {&T::SetUp, &T::GetId};
}

// Registers count rows with server (none for a null server); the number
// registered.
int VkmAttachMomentumRows(VkkMomServer* server, const VkmMomentumRow* rows, size_t count);

// A family's table: its rows and their number.
template <size_t N>
const VkmMomentumRow* VkmRowsOf(const VkmMomentumRow (&table)[N], size_t* count) {
    if (count != nullptr) *count = N;
    return table;
}

template <size_t N>
int VkmAttachRowsOf(const VkmMomentumRow (&table)[N], VkkMomServer* server) {
    return VkmAttachMomentumRows(server, table, N);
}
