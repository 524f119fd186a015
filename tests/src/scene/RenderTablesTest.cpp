// The render state's tables and the helpers that only read them, and the
// render targets' channel sizes and configuration choice.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cstring>

#include "src/scene/GL/Render.h"
#include "src/scene/GL/SceneFrameBuffer.h"

namespace {

// A size is rounded up to a power of two and held between 2 and 8192: 0 and 1 rise to 2, 4096
// stays because it already is one, 4097 goes to 8192, and the largest 32-bit value stops at the
// same cap.
TEST(RenderTables, DepthTextureSizeIsTheNextPowerOfTwoFromTwoTo8192) {
    const uint32_t cases[][2] = {{0, 2}, {1, 2}, {2, 2}, {3, 4}, {513, 1024}, {4096, 4096}, {4097, 8192},
                                 {5000, 8192}, {0xFFFFFFFFu, 8192}};
    for (const auto& c : cases) EXPECT_EQ(_sRender::getDepthTexSize(c[0]), c[1]) << c[0];
}

// The first column is a vertex count. Separate primitives divide and drop the remainder, so 7
// vertices make 2 triangles; strips and fans lose the vertices that only start them, so 6 make 5
// lines or 4 triangles. Quads, quad strips and line loops count as 0 although GL can draw them.
TEST(RenderTables, PrimitiveCountsByGLPrimitive) {
    const uint32_t cases[][3] = {
        {6, GL_POINTS, 6},         {6, GL_LINES, 3},     {6, GL_LINE_STRIP, 5}, {7, GL_TRIANGLES, 2},
        {6, GL_TRIANGLE_STRIP, 4}, {6, GL_TRIANGLE_FAN, 4}, {6, GL_QUADS, 0},   {6, GL_LINE_LOOP, 0},
        {6, GL_QUAD_STRIP, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(_sRender::getPrimCount(c[0], c[1]), c[2]) << std::hex << c[1];
}

// The lookup goes by value alone, and GL enums share values: GL_ZERO and GL_ONE are 0 and 1, as
// are GL_POINTS and GL_LINES. The source colour factors and GL_INCR_WRAP are real enums too, but
// the table does not list them, so they come back as UNKNOWN like -1.
TEST(RenderTables, EnumNamesOfTheListedValuesElseUnknown) {
    struct Case {
        int32_t value;
        const char* name;
    } cases[] = {
        {GL_NEVER, "GL_NEVER"},       {GL_LEQUAL, "GL_LEQUAL"},
        {GL_ALWAYS, "GL_ALWAYS"},     {GL_ZERO, "GL_ZERO"},
        {GL_ONE, "GL_ONE"},           {GL_ONE_MINUS_SRC_ALPHA, "GL_ONE_MINUS_SRC_ALPHA"},
        {GL_SRC_ALPHA_SATURATE, "GL_SRC_ALPHA_SATURATE"},
        {GL_CLEAR, "GL_CLEAR"},       {GL_SET, "GL_SET"},
        {GL_INVERT, "GL_INVERT"},     {GL_KEEP, "GL_KEEP"},
        {GL_DECR, "GL_DECR"},         {GL_SRC_COLOR, "UNKNOWN"},
        {GL_ONE_MINUS_SRC_COLOR, "UNKNOWN"}, {GL_INCR_WRAP, "UNKNOWN"},
        {-1, "UNKNOWN"},
    };
    for (const Case& c : cases) EXPECT_STREQ(_sRender::getGLEnumToString(c.value), c.name) << std::hex << c.value;
}

// Code 25 is the last one with a format. 26 is the first past it, and the largest 32-bit value
// checks that a huge code gives 0 and is not used as an index. Codes 7 and 11 share one format, so
// the mapping cannot be inverted.
TEST(RenderTables, CodesMapToTheirGLValuesAndCodesOutsideToNone) {
    const uint32_t formats[][2] = {{0, GL_RGB5},
                                   {1, GL_RGBA8},
                                   {7, GL_COMPRESSED_RGB_S3TC_DXT1_EXT},
                                   {10, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT},
                                   {11, GL_COMPRESSED_RGB_S3TC_DXT1_EXT},
                                   {14, GL_DEPTH_COMPONENT16},
                                   {15, GL_DEPTH_COMPONENT32},
                                   {18, GL_FLOAT_R16_NV},
                                   {23, GL_RGBA32F_ARB},
                                   {25, GL_BGRA},
                                   {26, 0},
                                   {31, 0},
                                   {32, 0},
                                   {0xFFFFFFFFu, 0}};
    for (const auto& f : formats) EXPECT_EQ(_sRender::convertFormat(f[0]), f[1]) << f[0];
    const uint32_t primitives[] = {GL_POINTS,         GL_LINES,       GL_LINE_STRIP, GL_TRIANGLES, GL_TRIANGLE_STRIP,
                                   GL_TRIANGLE_FAN,   GL_QUADS,       GL_LINE_LOOP,  GL_QUAD_STRIP};
    // The code is the position in the array above, so the order of that array is what is being
    // tested; 9 is the first code past its end.
    for (uint32_t i = 0; i < 9; ++i) EXPECT_EQ(_sRender::getNativePrimitiveType(i), primitives[i]) << i;
    EXPECT_EQ(_sRender::getNativePrimitiveType(9), _sRender::kInvalidPrimitive);
    EXPECT_EQ(_sRender::zcmp_list[5], static_cast<uint32_t>(GL_LEQUAL));
    EXPECT_EQ(_sRender::zcmp_list[11], static_cast<uint32_t>(GL_GEQUAL));
    EXPECT_EQ(_sRender::fog_list[0], 0u);
}

// The total is the sum of the four channels, for example 5 + 5 + 5 + 1 = 16 for format 3.
TEST(RenderTargets, ChannelSizesByFormatAndAnUnknownFormatLeavesThem) {
    struct Case {
        uint32_t format;
        int red, green, blue, alpha, total;
        bool isFloat;
    } cases[] = {
        {0, 5, 6, 5, 0, 16, false},       {1, 8, 8, 8, 8, 32, false},     {3, 5, 5, 5, 1, 16, false},
        {16, 8, 8, 8, 0, 24, false},      {18, 16, 0, 0, 0, 16, true},    {19, 16, 16, 0, 0, 32, true},
        {20, 16, 16, 16, 16, 64, true},   {21, 32, 0, 0, 0, 32, true},    {22, 32, 32, 0, 0, 64, true},
        {23, 32, 32, 32, 32, 128, true},  {2, 8, 8, 8, 8, 32, false},     {99, 8, 8, 8, 8, 32, false},
    };
    for (const Case& c : cases) {
        // The outputs start as 8, 8, 8, 8, 32 and not float. Formats 2 and 99 expect exactly these
        // values, which is how the test sees that an unknown format writes nothing.
        int r = 8, g = 8, b = 8, a = 8, total = 32;
        bool isFloat = false;
        convertTexFmtToBits(c.format, &r, &g, &b, &a, &total, &isFloat);
        EXPECT_EQ((std::vector<int>{r, g, b, a, total}), (std::vector<int>{c.red, c.green, c.blue, c.alpha, c.total}))
            << c.format;
        EXPECT_EQ(isFloat, c.isFloat) << c.format;
    }
}

TEST(RenderTargets, TheExactConfigurationIsChosenElseTheFirstOffered) {
    // The variants below change one field of this each, so a refusal points at that field.
    const PBufferConfigSizes wanted{8, 8, 8, 8, 24, 8, 0, true, 32};
    PBufferConfigSizes other = wanted;
    other.samples = 4;
    PBufferConfigSizes pseudo = wanted;
    pseudo.trueOrDirectColour = false;
    PBufferConfigSizes noStencil = wanted;
    noStencil.stencil = 0;
    PBufferConfigSizes shallow = wanted;
    // 24 bits cannot hold the four 8-bit channels, which need 32.
    shallow.visualDepth = 24;
    struct Case {
        const char* what;
        std::vector<PBufferConfigSizes> offered;
        int chosen;
        bool exact;
    } cases[] = {
        {"the exact one after others", {other, noStencil, shallow, wanted, wanted}, 3, true},
        {"a visual too shallow for the channels", {shallow}, 0, false},
        {"not a true or direct colour visual", {other, pseudo}, 0, false},
        {"none exact: the first", {noStencil, other}, 0, false},
        {"none offered", {}, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starting from the opposite of the expected answer makes the test fail if the call leaves
        // the flag unwritten, also when nothing is offered.
        bool exact = !c.exact;
        // The first case offers two exact matches, at 3 and 4, and expects the earlier one. The
        // empty case passes a count of 0 and expects -1, so callers must check the index before
        // using it.
        EXPECT_EQ(choosePBufferConfig(c.offered.data(), static_cast<int>(c.offered.size()), wanted, &exact), c.chosen);
        EXPECT_EQ(exact, c.exact);
    }
}

}  // namespace
