// dalvent::KerningInfo: one kerning pair of a glyph: the code that follows it
// and the change of the advance between the two.
#pragma once

#include <cstdint>

#include "runtime/object/ClassDeclaration.h"
#include "runtime/object/Object.h"

namespace dalvent {

class KerningInfo : public pelorin::Object {
    PELORIN_CLASS(dalvent, KerningInfo, pelorin::Object, second, amount)

public:
    // UCS-2 code of the character after the owning glyph.
    uint16_t second;
    int32_t amount;
};

}  // namespace dalvent
