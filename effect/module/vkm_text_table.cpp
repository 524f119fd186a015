#include "effect/module/vkm_text_table.h"

#include "effect/module/vkm_text.h"

namespace {

constexpr VkmMomentumRow kRows[] = {
    {&_vkmFontSet::SetUp, &_vkmFontSet::GetId},
    {&_vkmTextBox::SetUp, &_vkmTextBox::GetId},
    {&_vkmTextBoxEasy::SetUp, &_vkmTextBoxEasy::GetId},
};

}  // namespace

const VkmMomentumRow* VkmTextMomentums(size_t* count) {
    if (count != nullptr) *count = sizeof(kRows) / sizeof(kRows[0]);
    return kRows;
}

int VkmAttachTextMomentums(VkkMomServer* server) {
    return VkmAttachMomentumRows(server, kRows, sizeof(kRows) / sizeof(kRows[0]));
}
