// The text variants of one language row as a screen binds them to an
// effect: the array is as long as the row (a row of the written tree may
// have none, and there is no row without the language manager), so every
// write goes through at(), which answers null past the end, and bind(),
// which does nothing there.
#pragma once

#include "src/scene/FontDef.h"

namespace KScene {
class VkHandle;
}  // namespace KScene

namespace screen {

class VariantRow {
public:
    VariantRow() = default;
    ~VariantRow() { release(); }
    VariantRow(const VariantRow&) = delete;
    VariantRow& operator=(const VariantRow&) = delete;

    // The row's variants, filled and bound to the handle under the row's
    // keyword; an earlier array is released first.
    void setup(unsigned long row, KScene::VkHandle* handle);
    void release();

    _sFontDef::Variant* at(unsigned long index) const { return index < count_ ? &variants_[index] : nullptr; }
    // Variant index takes the replace record (key1, key2) of the array's
    // row, or of another row.
    void bind(unsigned long index, unsigned long key1, unsigned long key2) const { bindRow(index, row_, key1, key2); }
    void bindRow(unsigned long index, unsigned long row, unsigned long key1, unsigned long key2) const;
    // Variant index takes a copy of another variant (null: left as it is).
    void copy(unsigned long index, const _sFontDef::Variant* from) const;
    // Variant index shows the text (kept by the caller) or the number.
    void setText(unsigned long index, const char* text) const;
    void setNumber(unsigned long index, long value) const;

    unsigned long row() const { return row_; }
    unsigned long size() const { return count_; }
    bool empty() const { return count_ == 0; }

private:
    _sFontDef::Variant* variants_ = nullptr;
    unsigned long count_ = 0;
    unsigned long row_ = 0;
};

}  // namespace screen
