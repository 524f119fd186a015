// _sFontDef::Variant: one typed value of a text box's variable table, filled
// by the language system and printed by "$[n]" escapes.
#pragma once

#include <cstdint>

namespace _sFontDef {

enum VariantTypeID : uint32_t {
    kTYPE_SIGNED_INTEGER = 0,
    kTYPE_UNSIGNED_INTEGER = 1,
    kTYPE_FLOAT = 2,
    kTYPE_STRING = 3,
};

// 8 bytes as stored; here the string form holds a full pointer, so nothing
// may assume the in-memory size.
struct Variant {
    VariantTypeID type = kTYPE_SIGNED_INTEGER;
    union {
        int32_t s;
        uint32_t u;
        float f;
        // NUL-terminated, in the program's encoding (_sFont::_idEncoding).
        const char* str;
    } value{0};
};

}  // namespace _sFontDef
