/*
 * Streams vertex records member by member and proves at compile time that each record type has the
 * memory layout its token names. The traits detect which members a type has; the stream templates
 * and the offset functions both build on them. hasLayout compares the offsets with a table of
 * bases, and a mismatch stops the build. The format list is expanded twice, first for the checks
 * and operators, then for the array field instantiations that use those operators.
 */
#include "src/serial/VertexRecords.h"

#include <cstddef>
#include <type_traits>

namespace _sSerial {

namespace {

// Which members a record type has.
template <class V>
constexpr bool kHasNormal = requires { &V::normal; };
// A missing member makes the requires expression false instead of failing the build, so one
// template can serve every layout.
template <class V>
constexpr bool kHasTangent = requires { &V::tangent; };
template <class V>
constexpr bool kHasColor = requires { &V::color; };
template <class V>
constexpr bool kHasTexCoord0 = requires { &V::texCoord0; };
template <class V>
constexpr bool kHasTexCoord1 = requires { &V::texCoord1; };
template <class V>
constexpr bool kHasWeight0 = requires { &V::weight0; };
template <class V>
constexpr bool kHasWeight1 = requires { &V::weight1; };

// The stream form of every record, member by member; the colour and the
// blend words go through the operator's unsigned 32-bit transfers.
template <class V>
pelorin::PrimitiveOperator& writeRecord(pelorin::PrimitiveOperator& op, const V& v) {
    // This order is the file format and must stay the same as in readRecord. An absent member
    // leaves no gap in the stream: a PNCT record gives position, normal, color, texCoord0.
    op << v.position;
    if constexpr (kHasNormal<V>) op << v.normal;
    if constexpr (kHasTangent<V>) op << v.tangent;
    if constexpr (kHasColor<V>) op << v.color;
    if constexpr (kHasTexCoord0<V>) op << v.texCoord0;
    if constexpr (kHasTexCoord1<V>) op << v.texCoord1;
    if constexpr (kHasWeight0<V>) op << v.weight0;
    if constexpr (kHasWeight1<V>) op << v.weight1;
    return op;
}

// Mirrors writeRecord. The stream carries no member tags, so swapping two lines in one function
// alone would load values into the wrong members. Failures are not tested here; the operator is
// handed back to the caller.
template <class V>
pelorin::PrimitiveOperator& readRecord(pelorin::PrimitiveOperator& op, V& v) {
    op >> v.position;
    if constexpr (kHasNormal<V>) op >> v.normal;
    if constexpr (kHasTangent<V>) op >> v.tangent;
    if constexpr (kHasColor<V>) op >> v.color;
    if constexpr (kHasTexCoord0<V>) op >> v.texCoord0;
    if constexpr (kHasTexCoord1<V>) op >> v.texCoord1;
    if constexpr (kHasWeight0<V>) op >> v.weight0;
    if constexpr (kHasWeight1<V>) op >> v.weight1;
    return op;
}

// The member offsets of the sixteen bases (-1: no such member) and the
// record sizes plain, with one blend word and with two. The blend words
// follow the plain record.
struct Layout {
    const char* base;
    int normal;
    int tangent;
    int color;
    int texCoord0;
    int texCoord1;
    // Indexed by the number of blend words: 0, 1 or 2.
    int size[3];
};

// Each offset is the sum of the members before it. For PNCT2 the position takes 12 bytes, the
// normal ends at 24, the color at 28, texCoord0 at 36 and texCoord1 at 44, the plain size; one
// blend word makes it 48, two make it 52.
constexpr Layout kLayouts[] = {
    {"P", -1, -1, -1, -1, -1, {12, 16, 20}},
    {"PN", 12, -1, -1, -1, -1, {24, 28, 32}},
    {"PC", -1, -1, 12, -1, -1, {16, 20, 24}},
    {"PT", -1, -1, -1, 12, -1, {20, 24, 28}},
    {"PT2", -1, -1, -1, 12, 20, {28, 32, 36}},
    {"PNC", 12, -1, 24, -1, -1, {28, 32, 36}},
    {"PNT", 12, -1, -1, 24, -1, {32, 36, 40}},
    {"PNT2", 12, -1, -1, 24, 32, {40, 44, 48}},
    {"PNCT", 12, -1, 24, 28, -1, {36, 40, 44}},
    {"PNCT2", 12, -1, 24, 28, 36, {44, 48, 52}},
    {"PCT", -1, -1, 12, 16, -1, {24, 28, 32}},
    {"PCT2", -1, -1, 12, 16, 24, {32, 36, 40}},
    {"PBT", 12, 24, -1, 40, -1, {48, 52, 56}},
    {"PBT2", 12, 24, -1, 40, 48, {56, 60, 64}},
    {"PBCT", 12, 24, 40, 44, -1, {52, 56, 60}},
    {"PBCT2", 12, 24, 40, 44, 52, {60, 64, 68}},
};

// Written out because std::strlen cannot be relied on in a constant expression.
constexpr int length(const char* s) {
    int n = 0;
    while (s[n] != '\0') ++n;
    return n;
}

// Both texts must have at least n characters, which hasLayout ensures by comparing lengths first.
constexpr bool sameText(const char* a, const char* b, int n) {
    for (int i = 0; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// There is one such function per member because offsetof needs the member's name in the source.
// The constexpr branch keeps offsetof from being compiled for a type without the member, and -1
// then matches the table's mark for an absent one.
template <class V>
constexpr int offsetOfNormal() {
    if constexpr (kHasNormal<V>) return static_cast<int>(offsetof(V, normal));
    return -1;
}
template <class V>
constexpr int offsetOfTangent() {
    if constexpr (kHasTangent<V>) return static_cast<int>(offsetof(V, tangent));
    return -1;
}
template <class V>
constexpr int offsetOfColor() {
    if constexpr (kHasColor<V>) return static_cast<int>(offsetof(V, color));
    return -1;
}
template <class V>
constexpr int offsetOfTexCoord0() {
    if constexpr (kHasTexCoord0<V>) return static_cast<int>(offsetof(V, texCoord0));
    return -1;
}
template <class V>
constexpr int offsetOfTexCoord1() {
    if constexpr (kHasTexCoord1<V>) return static_cast<int>(offsetof(V, texCoord1));
    return -1;
}
template <class V>
constexpr int offsetOfWeight0() {
    if constexpr (kHasWeight0<V>) return static_cast<int>(offsetof(V, weight0));
    return -1;
}
template <class V>
constexpr int offsetOfWeight1() {
    if constexpr (kHasWeight1<V>) return static_cast<int>(offsetof(V, weight1));
    return -1;
}

// Whether record type V has the layout that the token names: its base's
// row, then the blend words at the plain size and four bytes later.
template <class V>
constexpr bool hasLayout(const char* token) {
    // For PNTW4 the length is 5; the ending W4 gives two blend words and leaves PNT. That row has
    // plain size 32, so weight0 must lie at 32, weight1 at 36 and the record must take 40 bytes.
    int n = length(token);
    int weights = 0;
    // The length test keeps both index reads in range and leaves at least one character for the
    // base. PT2 also ends in 2 but has no W before it, so it stays whole.
    if (n > 2 && token[n - 2] == 'W' && (token[n - 1] == '2' || token[n - 1] == '4')) {
        weights = token[n - 1] == '2' ? 1 : 2;
        n -= 2;
    }
    for (const Layout& row : kLayouts) {
        // Comparing lengths first keeps PN from being accepted as the row for PNT.
        if (length(row.base) != n || !sameText(row.base, token, n)) continue;
        const int plain = row.size[0];
        return offsetof(V, position) == 0 && offsetOfNormal<V>() == row.normal &&
               offsetOfTangent<V>() == row.tangent && offsetOfColor<V>() == row.color &&
               offsetOfTexCoord0<V>() == row.texCoord0 && offsetOfTexCoord1<V>() == row.texCoord1 &&
               offsetOfWeight0<V>() == (weights >= 1 ? plain : -1) &&
               offsetOfWeight1<V>() == (weights >= 2 ? plain + 4 : -1) &&
               static_cast<int>(sizeof(V)) == row.size[weights];
    }
    // A token whose base has no row ends here, and the static_assert that uses the result fails.
    return false;
}

}  // namespace

// Standard layout is what makes offsetof dependable for these types. Alignment 4 keeps the
// compiler from padding the end: at alignment 16, a 20-byte PT record would grow to 32.
#define SSERIAL_DEFINE_VERTEX(X, n, c, t, w, size)                                                      \
    static_assert(std::is_standard_layout_v<_sVertex##X> && std::is_trivially_copyable_v<_sVertex##X> && \
                      std::is_trivially_default_constructible_v<_sVertex##X> && alignof(_sVertex##X) == 4,  \
                  "_sVertex" #X " is a plain record");                                                  \
    static_assert(hasLayout<_sVertex##X>(#X), "_sVertex" #X " has the layout of its token");           \
    pelorin::PrimitiveOperator& operator<<(pelorin::PrimitiveOperator& op, const _sVertex##X& v) {      \
        return writeRecord(op, v);                                                            \
    }                                                                                                   \
    pelorin::PrimitiveOperator& operator>>(pelorin::PrimitiveOperator& op, _sVertex##X& v) {            \
        return readRecord(op, v);                                                                       \
    }
SSERIAL_VERTEX_FORMATS(SSERIAL_DEFINE_VERTEX)
#undef SSERIAL_DEFINE_VERTEX

}  // namespace _sSerial

// This stands outside _sSerial because a template can be explicitly instantiated only in a
// namespace that encloses it. It follows the operators so that they are already defined when the
// fields are instantiated.
#define SSERIAL_INSTANTIATE_VERTEX_FIELD(X, n, c, t, w, size) template class pelorin::ArrayField<_sSerial::_sVertex##X>;
SSERIAL_VERTEX_FORMATS(SSERIAL_INSTANTIATE_VERTEX_FIELD)
#undef SSERIAL_INSTANTIATE_VERTEX_FIELD
