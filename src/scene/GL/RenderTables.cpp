// The render state's constant tables and the helpers that only read them.
// A unit of its own with no calls into GL or the engine, so that the scene
// data classes, which take their texture formats from here, link without
// the rest of the renderer.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include "src/scene/GL/Render.h"

// The tables in this unit are indexed by the engine's own numbers, so the order of the entries is
// part of the contract and must not be rearranged.
const uint32_t _sRender::bope_list[5] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};

const uint32_t _sRender::bfct_list[13] = {
    GL_ZERO,          GL_ONE,       GL_SRC_COLOR,          GL_ONE_MINUS_SRC_COLOR, GL_SRC_ALPHA,
    GL_ONE_MINUS_SRC_ALPHA, GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR, GL_DST_ALPHA,       GL_ONE_MINUS_DST_ALPHA,
    GL_SRC_ALPHA_SATURATE,  GL_CONSTANT_COLOR, GL_ONE_MINUS_CONSTANT_COLOR};

// Entries 8 to 11 repeat 4 to 7, so 4 and 8 both mean GL_LESS.
const uint32_t _sRender::zcmp_list[12] = {GL_NEVER,   GL_ALWAYS, GL_EQUAL,   GL_NOTEQUAL, GL_LESS,    GL_LEQUAL,
                                          GL_GREATER, GL_GEQUAL, GL_LESS,    GL_LEQUAL,   GL_GREATER, GL_GEQUAL};

// Entries 3 and 4 wrap around at the ends of the stencil range; 6 and 7 stop there.
const uint32_t _sRender::stencil_op_table[8] = {GL_KEEP,      GL_ZERO,   GL_REPLACE, GL_INCR_WRAP,
                                                GL_DECR_WRAP, GL_INVERT, GL_INCR,    GL_DECR};

// Entry 0 is no GL fog mode.
const uint32_t _sRender::fog_list[4] = {0, GL_LINEAR, GL_EXP, GL_EXP2};

// The order is not GL's own: index 2 is GL_LINE_STRIP, whereas GL's value 2 is GL_LINE_LOOP. An
// engine type therefore has to go through getNativePrimitiveType.
const uint32_t _sRender::g_PrimitiveTypeList[9] = {GL_POINTS,         GL_LINES,        GL_LINE_STRIP,
                                                   GL_TRIANGLES,      GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN,
                                                   GL_QUADS,          GL_LINE_LOOP,    GL_QUAD_STRIP};

// Several engine formats share one GL format: 6, 7 and 11 are all DXT1, and 1 and 16 are both
// GL_RGBA8, so the mapping cannot be reversed. The zeros at 26 to 31 mark numbers without a
// format.
const uint32_t _sRender::format_table[32] = {
    GL_RGB5,
    GL_RGBA8,
    GL_RGBA4,
    GL_RGB5_A1,
    GL_LUMINANCE8_ALPHA8,
    GL_INTENSITY8,
    GL_COMPRESSED_RGB_S3TC_DXT1_EXT,
    GL_COMPRESSED_RGB_S3TC_DXT1_EXT,
    GL_COMPRESSED_RGBA_S3TC_DXT3_EXT,
    GL_COMPRESSED_RGBA_S3TC_DXT3_EXT,
    GL_COMPRESSED_RGBA_S3TC_DXT5_EXT,
    GL_COMPRESSED_RGB_S3TC_DXT1_EXT,
    GL_ALPHA8,
    GL_COLOR_INDEX8_EXT,
    GL_DEPTH_COMPONENT16,
    GL_DEPTH_COMPONENT32,
    GL_RGBA8,
    GL_COLOR_INDEX4_EXT,
    GL_FLOAT_R16_NV,
    GL_FLOAT_RG16_NV,
    GL_RGBA16F_ARB,
    GL_FLOAT_R32_NV,
    GL_FLOAT_RG32_NV,
    GL_RGBA32F_ARB,
    GL_BGR,
    GL_BGRA,
    0, 0, 0, 0, 0, 0};

// The four wrap tables share one index order: repeat, mirror, clamp, border. A 0 marks a mode the
// table does not offer. Index 2 is GL_CLAMP here and GL_CLAMP_TO_EDGE in the other three.
const uint32_t _sRender::wrap_tableNormal[4] = {GL_REPEAT, 0, GL_CLAMP, 0};
const uint32_t _sRender::wrap_tableWithMirror[4] = {GL_REPEAT, GL_MIRRORED_REPEAT, GL_CLAMP_TO_EDGE, 0};
const uint32_t _sRender::wrap_tableWithBorder[4] = {GL_REPEAT, 0, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_BORDER};
const uint32_t _sRender::wrap_tableWithMirrorAndBorder[4] = {GL_REPEAT, GL_MIRRORED_REPEAT, GL_CLAMP_TO_EDGE,
                                                             GL_CLAMP_TO_BORDER};
// The pointer itself can be changed, so a richer table can be selected at run time; the common
// index order makes that possible without touching the users.
const uint32_t* _sRender::wrap_table = _sRender::wrap_tableNormal;
const uint32_t _sRender::filter_table[2] = {GL_NEAREST, GL_LINEAR};

// The bound must match the length of g_PrimitiveTypeList; a type of 9 or more gives
// kInvalidPrimitive.
uint32_t _sRender::getNativePrimitiveType(_sScene::PRIMITIVE_TYPE type) {
    return type < 9 ? g_PrimitiveTypeList[type] : kInvalidPrimitive;
}

// 0 means no GL format, both for numbers past the table and for its unused entries.
uint32_t _sRender::convertFormat(_sScene::TEXTURE_FORMAT format) { return format < 32 ? format_table[format] : 0; }

// Rounds up to a power of two between 2 and 8192: 0 gives 2, 300 gives 512, 512 stays 512 and
// 10000 gives 8192. The upper limit also ends the loop for huge n.
uint32_t _sRender::getDepthTexSize(uint32_t n) {
    uint32_t size = 2;
    while (size < n && size < 8192) size <<= 1;
    return size;
}

// Takes the GL mode, not the engine's type. Vertices left over from a whole primitive are dropped:
// 7 vertices make 2 triangles, while a strip of 7 makes 5. Modes without a case, such as GL_QUADS,
// count as 0.
uint32_t _sRender::getPrimCount(uint32_t vertexCount, uint32_t glPrimitive) {
    switch (glPrimitive) {
        case GL_POINTS: return vertexCount;
        case GL_LINES: return vertexCount / 2;
        case GL_LINE_STRIP: return vertexCount - 1;
        case GL_TRIANGLES: return vertexCount / 3;
        case GL_TRIANGLE_STRIP:
        case GL_TRIANGLE_FAN: return vertexCount - 2;
        default: return 0;
    }
}

// The text is a string literal, so the caller must not free it. Small values are ambiguous in GL:
// 0 is reported as GL_ZERO even if it came from GL_POINTS.
const char* _sRender::getGLEnumToString(int32_t value) {
    struct Name {
        int32_t value;
        const char* text;
    };
    static const Name names[] = {
        {GL_NEVER, "GL_NEVER"},
        {GL_LESS, "GL_LESS"},
        {GL_EQUAL, "GL_EQUAL"},
        {GL_LEQUAL, "GL_LEQUAL"},
        {GL_GREATER, "GL_GREATER"},
        {GL_NOTEQUAL, "GL_NOTEQUAL"},
        {GL_GEQUAL, "GL_GEQUAL"},
        {GL_ALWAYS, "GL_ALWAYS"},
        {GL_ZERO, "GL_ZERO"},
        {GL_ONE, "GL_ONE"},
        {GL_SRC_ALPHA, "GL_SRC_ALPHA"},
        {GL_ONE_MINUS_SRC_ALPHA, "GL_ONE_MINUS_SRC_ALPHA"},
        {GL_DST_ALPHA, "GL_DST_ALPHA"},
        {GL_ONE_MINUS_DST_ALPHA, "GL_ONE_MINUS_DST_ALPHA"},
        {GL_DST_COLOR, "GL_DST_COLOR"},
        {GL_ONE_MINUS_DST_COLOR, "GL_ONE_MINUS_DST_COLOR"},
        {GL_SRC_ALPHA_SATURATE, "GL_SRC_ALPHA_SATURATE"},
        {GL_CLEAR, "GL_CLEAR"},
        {GL_AND, "GL_AND"},
        {GL_AND_REVERSE, "GL_AND_REVERSE"},
        {GL_COPY, "GL_COPY"},
        {GL_AND_INVERTED, "GL_AND_INVERTED"},
        {GL_NOOP, "GL_NOOP"},
        {GL_XOR, "GL_XOR"},
        {GL_OR, "GL_OR"},
        {GL_NOR, "GL_NOR"},
        {GL_EQUIV, "GL_EQUIV"},
        {GL_INVERT, "GL_INVERT"},
        {GL_OR_REVERSE, "GL_OR_REVERSE"},
        {GL_COPY_INVERTED, "GL_COPY_INVERTED"},
        {GL_OR_INVERTED, "GL_OR_INVERTED"},
        {GL_NAND, "GL_NAND"},
        {GL_SET, "GL_SET"},
        {GL_KEEP, "GL_KEEP"},
        {GL_REPLACE, "GL_REPLACE"},
        {GL_INCR, "GL_INCR"},
        {GL_DECR, "GL_DECR"},
    };
    // A linear search in which the first match wins, so order would matter if two names of equal
    // value were listed.
    for (const Name& n : names) {
        if (n.value == value) return n.text;
    }
    return "UNKNOWN";
}
