/*
 * Describes a glyph's fields to the object system and finds its kerning amount for a following
 * character. The binary search needs the pairs in ascending order of their second code.
 */
#include "font/Glyph.h"

#include "font/Libdalvent.h"
#include "runtime/object/Reflection.h"

namespace dalvent {

PELORIN_VALUE_FIELD(Glyph, code, "u16", 1);
PELORIN_VALUE_FIELD(Glyph, cell_inc_x, "u16", 1);
PELORIN_VALUE_FIELD(Glyph, cell_inc_y, "u16", 1);
PELORIN_VALUE_FIELD(Glyph, page, "u16", 1);
PELORIN_VALUE_FIELD(Glyph, origin_x, "s16", 1);
PELORIN_VALUE_FIELD(Glyph, origin_y, "s16", 1);
PELORIN_VALUE_FIELD(Glyph, box_x1, "u16", 1);
PELORIN_VALUE_FIELD(Glyph, box_y1, "u16", 1);
PELORIN_VALUE_FIELD(Glyph, box_x2, "u16", 1);
PELORIN_VALUE_FIELD(Glyph, box_y2, "u16", 1);
PELORIN_VALUE_FIELD(Glyph, kerning_info_cnt, "u16", 1);
PELORIN_OBJECT_ARRAY_FIELD(Glyph, kerning_info, "KerningInfo", 0);
PELORIN_DEFINE_CLASS(Glyph, Libdalvent, pelorin::CONCRETE);

int32_t Glyph::getKerningAmount(uint16_t following) const {
    const int32_t count = kerning_info.count;
    if (kerning_info_cnt == 0 || count == 0) return 0;
    // A missing pair sorts first and never matches.
    auto secondOf = [this](int32_t i) {
        const KerningInfo* pair = kerning_info.data[i];
        return pair != nullptr ? static_cast<int32_t>(pair->second) : -1;
    };
    // Narrows to the first pair whose second code is not below the wanted one.
    int32_t lo = 0, hi = count - 1;
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (secondOf(mid) < following) lo = mid + 1;
        else hi = mid;
    }
    // If all codes are smaller, lo ends on the last pair and this comparison rejects it. A missing
    // pair gives -1, so it is not dereferenced.
    return secondOf(lo) == following ? kerning_info.data[lo]->amount : 0;
}

}  // namespace dalvent
