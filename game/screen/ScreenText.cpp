/*
 * Owns the variant array of one language row and guards the writes to it. setup comes first: it
 * fetches the array and its length, and before that or after release the length is zero and the
 * writers change nothing.
 */
#include "game/screen/ScreenText.h"

#include "game/effect/VkUtil.h"
#include "game/lang/LanguageReplaceManager.h"

namespace screen {

void VariantRow::setup(unsigned long row, KScene::VkHandle* handle) {
    release();
    row_ = row;
    vk_util::setupDefaultFont(row, variants_, handle);
    const CLanguageReplaceManager* lang = CLanguageReplaceManager::current_;
    // The length counts only when both array and manager exist. Zero makes at() answer null for
    // every index, so an array of unknown length is not written.
    count_ = variants_ != nullptr && lang != nullptr ? lang->getNbVariant(row) : 0;
}

void VariantRow::release() {
    delete[] variants_;
    variants_ = nullptr;
    count_ = 0;
}

void VariantRow::bindRow(unsigned long index, unsigned long row, unsigned long key1, unsigned long key2) const {
    _sFontDef::Variant* v = at(index);
    const CLanguageReplaceManager* lang = CLanguageReplaceManager::current_;
    if (v != nullptr && lang != nullptr) lang->setVariantData(row, key1, key2, v);
}

void VariantRow::copy(unsigned long index, const _sFontDef::Variant* from) const {
    _sFontDef::Variant* v = at(index);
    if (v != nullptr && from != nullptr) *v = *from;
}

void VariantRow::setText(unsigned long index, const char* text) const {
    if (_sFontDef::Variant* v = at(index)) {
        // The type tells which member of value holds the data, so the two change together.
        v->type = _sFontDef::kTYPE_STRING;
        v->value.str = text;
    }
}

void VariantRow::setNumber(unsigned long index, long value) const {
    if (_sFontDef::Variant* v = at(index)) {
        v->type = _sFontDef::kTYPE_SIGNED_INTEGER;
        v->value.s = static_cast<int32_t>(value);
    }
}

}  // namespace screen
