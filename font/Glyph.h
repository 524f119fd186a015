// dalvent::Glyph: one character of a font: its code, pen advance, page,
// placement, texel box on the page and its kerning pairs.
#pragma once

#include <cstdint>

#include "font/KerningInfo.h"
#include "runtime/object/ClassDeclaration.h"
#include "runtime/object/Object.h"
#include "runtime/object/ObjectVector.h"

namespace dalvent {

class Glyph : public pelorin::Object {
    PELORIN_CLASS(dalvent, Glyph, pelorin::Object, code, cell_inc_x, cell_inc_y, page, origin_x, origin_y, box_x1,
                  box_y1, box_x2, box_y2, kerning_info_cnt, kerning_info)

public:
    // The page of a glyph that only advances the pen.
    static constexpr uint16_t kNO_PAGE = 0xFFFF;

    // The advance change stored for the following code, 0 when there is
    // none: a lower-bound search over the pairs, which are in ascending
    // order of their second code.
    int32_t getKerningAmount(uint16_t following) const;

    // UCS-2 code.
    uint16_t code;
    // Pen advance after the glyph, in texels.
    uint16_t cell_inc_x;
    uint16_t cell_inc_y;
    // Texture of the page scene file holding the image; kNO_PAGE for none.
    uint16_t page;
    // Offset of the box from the pen position, in texels.
    int16_t origin_x;
    int16_t origin_y;
    // The box on its page, in texels.
    uint16_t box_x1;
    uint16_t box_y1;
    uint16_t box_x2;
    uint16_t box_y2;
    // 0: no pairs.
    uint16_t kerning_info_cnt;
    pelorin::ObjectVector<KerningInfo, true> kerning_info;
};

}  // namespace dalvent
