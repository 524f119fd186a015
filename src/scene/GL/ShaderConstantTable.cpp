/*
 * Reads the "#var" lines of a compiled program's text to learn which register, texture unit or
 * vertex attribute each referenced parameter has, and writes values into those registers.
 * initialize parses the text into a map by name and copies the standard constants' records into
 * the leading slots, so that uploads at each bind index an array instead of searching by name. The
 * setters write to the program bound on the table's target, and they do not test the record:
 * callers must first leave out those with paramIndex -1.
 */
#include "src/scene/GL/ShaderConstantTable.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <climits>

#include "src/scene/GL/ShaderConstant.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// A decimal integer after optional blanks, as far as digits go; 0 without
// digits. Saturates at the 32-bit range instead of overflowing.
int32_t readDecimal(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && isBlank(s[i])) ++i;
    bool negative = false;
    // The increment steps over either sign while the comparison sees the sign itself.
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    int64_t v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        v = v * 10 + (s[i] - '0');
        // Capping after each digit keeps v * 10 far inside 64 bits. The cap is one above INT_MAX
        // so that -2147483648 still reads exactly, while 99999999999 ends as 2147483647.
        if (v > static_cast<int64_t>(INT_MAX) + 1) v = static_cast<int64_t>(INT_MAX) + 1;
    }
    if (negative) v = -v;
    if (v > INT_MAX) v = INT_MAX;
    return static_cast<int32_t>(v);
}

// Splits s at the first sep: the part before it, s keeps the part after.
bool cut(std::string_view* s, char sep, std::string_view* before = nullptr) {
    // Cutting "a:b:c" at ':' gives "a" and leaves "b:c". Without a separator both strings stay
    // untouched.
    size_t at = s->find(sep);
    if (at == std::string_view::npos) return false;
    if (before != nullptr) *before = s->substr(0, at);
    s->remove_prefix(at + 1);
    return true;
}

// Vertex inputs by resource name, in the order they are searched.
struct InputResource {
    const char* text;
    int32_t index;
};
// The blanks around each name are needed because the search is for a substring: without them ATTR1
// would also be found in ATTR10.
constexpr InputResource kInputResources[] = {
    {" POSITION ", 0}, {" NORMAL ", 2},    {" COLOR0 ", 3},    {" COLOR1 ", 4},   {" WEIGHT ", 1},   {" TEXCOORD0 ", 8},
    {" TEXCOORD1 ", 9}, {" ATTR0 ", 0},    {" ATTR1 ", 1},     {" ATTR2 ", 2},    {" ATTR3 ", 3},    {" ATTR4 ", 4},
    {" ATTR5 ", 5},     {" ATTR6 ", 6},    {" ATTR7 ", 7},     {" ATTR8 ", 8},    {" ATTR9 ", 9},    {" ATTR10 ", 10},
    {" ATTR11 ", 11},   {" ATTR12 ", 12},  {" ATTR13 ", 13},   {" ATTR14 ", 14},  {" ATTR15 ", 15},
};

GLenum targetOf(bool vertex) { return vertex ? GL_VERTEX_PROGRAM_ARB : GL_FRAGMENT_PROGRAM_ARB; }

// Register paramIndex + i, counted without signed overflow.
GLuint registerOf(const _sShaderConstantTable::ShaderParam& record, uint32_t i) {
    return static_cast<GLuint>(record.paramIndex) + i;
}

}  // namespace

_sShaderConstantTable::~_sShaderConstantTable() { destroy(); }

bool _sShaderConstantTable::initialize(const char* programText, bool vertex) {
    destroy();
    parseAsm(programText != nullptr ? programText : "");
    vertexFlag = vertex;
    // The standard slots come first, then one spare for each parsed parameter, which
    // addShaderParamID can fill.
    uint32_t n = static_cast<uint32_t>(paramMap.size()) + kStandardSlotNumber;
    slots = new ShaderParam[n];
    if (slots == nullptr) return false;
    slotNumber = n;
    for (uint32_t i = 0; i < n; ++i) slots[i] = kUnsetParam;
    for (uint32_t i = 0; i < kStandardSlotNumber; ++i) {
        auto it = paramMap.find(std::string_view(_sShaderConstant::aConstantName[i]));
        // A standard constant the program does not reference keeps the unset record, by which the
        // uploads skip it.
        if (it != paramMap.end()) slots[i] = it->second;
    }
    return true;
}

void _sShaderConstantTable::parseAsm(std::string_view text) {
    while (!text.empty()) {
        size_t end = text.find('\n');
        // A last line without a newline gives npos, and substr then takes all that is left.
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.find("#var ") != std::string_view::npos) parseLine(line);
    }
}

// Trace: "#var float4 vTint : : c[12] : 3 : 1" gives type "float4", name "vTint" and resource "
// c[12] "; 3 is the parameter number and the closing 1 marks it as referenced. The record becomes
// a constant of 4 components at register 12. A line that lacks a field is dropped whole.
void _sShaderConstantTable::parseLine(std::string_view s) {
    std::string_view type, name, resource;
    if (s.substr(0, 5) != "#var ") return;
    s.remove_prefix(5);
    if (!cut(&s, ' ', &type) || type.empty()) return;
    if (!cut(&s, ' ', &name) || name.empty()) return;
    // Through the colon after the name, then through the semantic's.
    if (!cut(&s, ':') || !cut(&s, ':')) return;
    if (!cut(&s, ':', &resource)) return;
    // The parameter number is not used.
    if (!cut(&s, ':')) return;
    if (readDecimal(s) == 0) return;  // declared but not referenced

    size_t bracket = name.find('[');
    // An array is listed element by element but gets one record under its bare name. If x[0], x[1]
    // and x[2] are referenced, elementNumber ends at 3 and the register stays that of the element
    // listed first, from which uploads count upward.
    if (bracket != std::string_view::npos) {
        name = name.substr(0, bracket);
        auto it = paramMap.find(name);
        if (it != paramMap.end()) {
            // A later referenced element of an array only counts.
            if (it->second.elementNumber < INT_MAX) ++it->second.elementNumber;
            return;
        }
    }

    // The index starts at -1, so a vertex input whose resource matches no known name counts as
    // absent.
    ShaderParam record = {-1, 1, 1, 1, PARAM_VERTEX_INPUT};
    // The first test that hits wins, so float4x4 gives 4 but float4x3 gives 3; a plain float gives
    // 1.
    record.componentNumber = type.find('2') != std::string_view::npos   ? 2
                             : type.find('3') != std::string_view::npos ? 3
                             : type.find('4') != std::string_view::npos ? 4
                                                                        : 1;
    // A resource such as "c[0], 4" spans several registers: the count follows the comma, and the
    // rest is parsed as a single one.
    size_t comma = resource.find(',');
    if (comma != std::string_view::npos) {
        record.registerNumber = readDecimal(resource.substr(comma + 1));
        resource = resource.substr(0, comma);
    }
    size_t at;
    if ((at = resource.find('[')) != std::string_view::npos) {
        record.paramKind = PARAM_CONSTANT;
        record.paramIndex = readDecimal(resource.substr(at + 1));
    } else if ((at = resource.find("texunit")) != std::string_view::npos) {
        record.paramKind = PARAM_TEXTURE_UNIT;
        // Skips the 7 letters of "texunit"; readDecimal passes over the blank after it.
        record.paramIndex = readDecimal(resource.substr(at + 7));
    } else {
        for (const InputResource& r : kInputResources) {
            if (resource.find(r.text) != std::string_view::npos) {
                record.paramIndex = r.index;
                break;
            }
        }
    }
    // emplace does not overwrite, so the first record stands if a name comes twice.
    paramMap.emplace(std::string(name), record);
}

void _sShaderConstantTable::getParameter(const char* name, ShaderParam* out) const {
    if (out == nullptr) return;
    auto it = name != nullptr ? paramMap.find(std::string_view(name)) : paramMap.end();
    if (it == paramMap.end()) {
        // Only the index is written on a miss; the other fields keep what the caller put there.
        out->paramIndex = -1;
        return;
    }
    *out = it->second;
}

// The result tells only whether the slot exists. An unknown name still returns true and leaves the
// slot with index -1.
bool _sShaderConstantTable::addShaderParamID(const char* name, uint32_t slot) {
    if (slot >= slotNumber) return false;
    getParameter(name, &slots[slot]);
    return true;
}

void _sShaderConstantTable::destroy() {
    paramMap.clear();
    delete[] slots;
    slots = nullptr;
    slotNumber = 0;
}

// A slot out of range, or any slot of an empty table, yields the shared unset record, so the
// reference is valid even before initialize.
const _sShaderConstantTable::ShaderParam& _sShaderConstantTable::getSlot(uint32_t slot) const {
    return slot < slotNumber ? slots[slot] : kUnsetParam;
}

void _sShaderConstantTable::setVector(const ShaderParam& record, const _sSerial::_sVector4d& v) const {
    const GLfloat f[4] = {v.x, v.y, v.z, v.w};
    glProgramLocalParameter4fvARB(targetOf(vertexFlag), registerOf(record, 0), f);
}

void _sShaderConstantTable::setInt(const ShaderParam& record, int32_t value) const {
    // Registers hold floats, so integers beyond 2^24 may be rounded: 16777217 arrives as 16777216.
    setFloat(record, static_cast<float>(value));
}

void _sShaderConstantTable::setFloat(const ShaderParam& record, float value) const {
    setVector(record, {value, 0.0f, 0.0f, 0.0f});
}

// Values are not packed: each takes the x of its own register, so n values fill n registers.
void _sShaderConstantTable::setFloatArray(const ShaderParam& record, uint32_t n, const float* values) const {
    for (uint32_t i = 0; i < n; ++i) {
        const GLfloat f[4] = {values[i], 0.0f, 0.0f, 0.0f};
        glProgramLocalParameter4fvARB(targetOf(vertexFlag), registerOf(record, i), f);
    }
}

bool _sShaderConstantTable::setIntArray(const ShaderParam& record, uint32_t n, const int32_t* values) const {
    // Too many values are refused as a whole, with nothing uploaded, because the conversion buffer
    // has a fixed size.
    if (n > kMaxIntArray) return false;
    float f[kMaxIntArray];
    for (uint32_t i = 0; i < n; ++i) f[i] = static_cast<float>(values[i]);
    setFloatArray(record, n, f);
    return true;
}

void _sShaderConstantTable::setVectorArray(const ShaderParam& record, uint32_t n,
                                           const _sSerial::_sVector4d* vectors) const {
    for (uint32_t i = 0; i < n; ++i) {
        const GLfloat f[4] = {vectors[i].x, vectors[i].y, vectors[i].z, vectors[i].w};
        glProgramLocalParameter4fvARB(targetOf(vertexFlag), registerOf(record, i), f);
    }
}

void _sShaderConstantTable::setMatrix44(const ShaderParam& record, bool /*transpose*/,
                                        const _sSerial::_sMatrix44& matrix) const {
    // Each register takes one column, so the translation in m[0][3], m[1][3] and m[2][3] lands in
    // the fourth register.
    for (uint32_t c = 0; c < 4; ++c) {
        const GLfloat f[4] = {matrix.m[0][c], matrix.m[1][c], matrix.m[2][c], matrix.m[3][c]};
        glProgramLocalParameter4fvARB(targetOf(vertexFlag), registerOf(record, c), f);
    }
}

void _sShaderConstantTable::setTexture(const ShaderParam&, const _sSerial::_sTexture*) const {}
