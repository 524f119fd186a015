/*
 * Keeps one constant row per text module, the single source for both listing the modules and
 * registering them.
 */
#include "effect/module/vkm_text_table.h"

#include "effect/module/vkm_text.h"

namespace {

constexpr VkmMomentumRow kRows[] = {
    VkmRowOf<_vkmFontSet>(),
    VkmRowOf<_vkmTextBox>(),
    VkmRowOf<_vkmTextBoxEasy>(),
};

}  // namespace

const VkmMomentumRow* VkmTextMomentums(size_t* count) { return VkmRowsOf(kRows, count); }

int VkmAttachTextMomentums(VkkMomServer* server) { return VkmAttachRowsOf(kRows, server); }
