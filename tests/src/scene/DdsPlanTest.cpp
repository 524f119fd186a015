// The DDS reader's planning step (header to uploads, or a refusal with its
// message) over images laid out byte by byte behind the DDS writer's
// headers, and the console's line splitting.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <string>
#include <vector>

#include "src/scene/GL/GlhUtil.h"
#include "tools/DdsWriter.h"

namespace {

namespace dds = qv::dds;
using Bytes = std::vector<uint8_t>;
using ddswriter::fourCC;

// Builds a header followed by exactly `data` bytes of image. The filler's value does not matter,
// as the plan is checked by sizes and offsets alone. Offsets in the tables start at 128, the
// length of the header.
Bytes image(const ddswriter::Head& h, size_t data) {
    Bytes b = ddswriter::head(h);
    b.resize(b.size() + data, 0xA5);
    return b;
}

// The array parameter takes a literal of exactly four characters, and so also codes such as
// "q\0\0\0" that hold zero bytes and would be cut short as ordinary strings.
ddswriter::Head compressed(uint32_t w, uint32_t h, const char (&code)[5], uint32_t levels) {
    ddswriter::Head head;
    head.width = w;
    head.height = h;
    // Flag 4 alone says that the format is given by the code.
    head.pixelFlags = 4;
    head.code = fourCC(code);
    // Zero by default because the bit count matters even for DXT1: a value of 24 selects the
    // format without alpha.
    head.bitCount = 0;
    // The level count is read only when this flag is set.
    head.mipFlag = true;
    head.mipCount = levels;
    return head;
}

// The masks come in the order red, green, blue, alpha, with 0 for a channel that is absent. The
// mip-map flag is left as the writer has it; tests that want levels set it themselves.
ddswriter::Head uncompressed(uint32_t w, uint32_t h, uint32_t bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    ddswriter::Head head;
    head.width = w;
    head.height = h;
    head.bitCount = bits;
    head.masks[0] = r;
    head.masks[1] = g;
    head.masks[2] = b;
    head.masks[3] = a;
    return head;
}

// Uploads as "face.level WxH @offset +size", joined by "; ".
std::string describe(const dds::Plan& p) {
    std::string out;
    // Reads just the first uploadCount entries, so a refused plan gives an empty string.
    for (uint32_t k = 0; k < p.uploadCount; ++k) {
        const dds::LevelUpload& u = p.uploads[k];
        if (!out.empty()) out += "; ";
        out += std::to_string(u.face) + "." + std::to_string(u.level) + " " + std::to_string(u.width) + "x" +
               std::to_string(u.height) + " @" + std::to_string(u.offset) + " +" + std::to_string(u.size);
    }
    return out;
}

// The expected messages are spelled out here and compared as text, so a changed wording in the
// reader has to be changed here too.
constexpr const char* kThisFormat = "[loadDDStexture] err: can not load this format.";
constexpr const char* kTruncated = "[loadDDStexture] err: image data ends early.";
constexpr const char* kBadSide = "[loadDDStexture] err: can not load a side of 0 or above 32768.";

TEST(DdsPlan, HeadersGiveTheirUploadsOrARefusalWithItsMessage) {
    const uint32_t dxt1 = GL_COMPRESSED_RGBA_S3TC_DXT1_EXT;
    ddswriter::Head cube = uncompressed(4, 4, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u);
    cube.cubeMap = true;
    ddswriter::Head noMip = uncompressed(2, 2, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u);
    // Differs from noMip in the flag alone. The pair shows that a count of 0 means one level
    // without the flag and no level at all with it.
    ddswriter::Head mipZero = noMip;
    mipZero.mipFlag = true;
    ddswriter::Head codeAndAlpha = compressed(4, 4, "DXT1", 1);
    // The code flag together with the alpha flag is no longer treated as a compressed image. It
    // goes to the uncompressed path, where a bit count of 0 matches no format.
    codeAndAlpha.pixelFlags = 4 | 1;
    ddswriter::Head dxt1rgb = compressed(8, 8, "DXT1", 1);
    dxt1rgb.bitCount = 24;
    // Three texels of two bytes in three rows make 18 bytes, and the next level starts at the
    // following multiple of 4: 128 + 20 = 148.
    ddswriter::Head small16 = uncompressed(3, 3, 16, 0xF800, 0x07E0, 0x001F, 0);
    small16.mipFlag = true;
    small16.mipCount = 2;
    ddswriter::Head manyLevels = uncompressed(4, 4, 8, 0, 0, 0, 0xFF);
    manyLevels.mipFlag = true;
    // The largest count a header can hold. The planner has to stop on its own limit, as neither
    // the file nor the upload table could follow it.
    manyLevels.mipCount = 0xFFFFFFFFu;
    ddswriter::Head halfFloat = compressed(4, 4, "q\0\0\0", 3);
    // The longest side that is accepted; the table also has one of 32769, which is refused.
    ddswriter::Head wide = uncompressed(32768, 1, 8, 0, 0, 0, 0xFF);

    // One row for each image: what goes in, the path chosen, and the uploads as describe() prints
    // them. For DXT1 a 4 x 4 block takes 8 bytes, so 256 x 256 gives 64 * 64 * 8 = 32768, and
    // uploads stop at the 4 x 4 level. The 256 x 4 image keeps level 0 only, since level 1 would
    // be 2 high. maxLevel is the last uploaded level, or -1 when there is none.
    struct Case {
        const char* what;
        Bytes bytes;
        // Whether float textures are available. It changes the internal format of a half-float
        // image but not its path or its uploads.
        bool textureFloat;
        dds::Plan::Path path;
        // Null for an accepted image, and also for bytes that are not a DDS image at all, which
        // are refused without a message.
        const char* message;
        uint32_t internalFormat;
        std::string uploads;
        int32_t maxLevel;
    } cases[] = {
        {"256 x 256 DXT1, 9 levels: down to 4 x 4",
         image(compressed(256, 256, "DXT1", 9), 32768 + 8192 + 2048 + 512 + 128 + 32 + 8 + 8 + 8), false,
         dds::Plan::kCOMPRESSED, nullptr, dxt1,
         "0.0 256x256 @128 +32768; 0.1 128x128 @32896 +8192; 0.2 64x64 @41088 +2048; 0.3 32x32 @43136 +512; "
         "0.4 16x16 @43648 +128; 0.5 8x8 @43776 +32; 0.6 4x4 @43808 +8",
         6},
        {"256 x 4 DXT5: level 0 only", image(compressed(256, 4, "DXT5", 9), 1024 + 16), false, dds::Plan::kCOMPRESSED,
         nullptr, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, "0.0 256x4 @128 +1024", 0},
        {"DXT3", image(compressed(4, 4, "DXT3", 1), 16), false, dds::Plan::kCOMPRESSED, nullptr,
         GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, "0.0 4x4 @128 +16", 0},
        {"DXT1 with bit count 24: no alpha", image(dxt1rgb, 32), false, dds::Plan::kCOMPRESSED, nullptr,
         GL_COMPRESSED_RGB_S3TC_DXT1_EXT, "0.0 8x8 @128 +32", 0},
        {"DXT1 with bit count 0", image(compressed(8, 8, "DXT1", 1), 32), false, dds::Plan::kCOMPRESSED, nullptr, dxt1,
         "0.0 8x8 @128 +32", 0},
        {"code plus alpha flag: the uncompressed path", image(codeAndAlpha, 64), false, dds::Plan::kREFUSED, kThisFormat,
         0, "", -1},
        {"32-bit masks without alpha", image(uncompressed(2, 1, 32, 0xFF0000, 0xFF00, 0xFF, 0), 8), false,
         dds::Plan::kUNCOMPRESSED, nullptr, GL_RGB, "0.0 2x1 @128 +8", 0},
        {"3 x 3 16-bit: 18 bytes rounded to 20", image(small16, 20 + 4), false, dds::Plan::kUNCOMPRESSED, nullptr, GL_RGB,
         "0.0 3x3 @128 +18; 0.1 1x1 @148 +2", 1},
        {"cube map: six faces in order", image(cube, 6 * 64), false, dds::Plan::kUNCOMPRESSED, nullptr, GL_RGBA,
         "0.0 4x4 @128 +64; 1.0 4x4 @192 +64; 2.0 4x4 @256 +64; 3.0 4x4 @320 +64; 4.0 4x4 @384 +64; "
         "5.0 4x4 @448 +64",
         0},
        {"no mip-map flag, count 0: one level", image(noMip, 16), false, dds::Plan::kUNCOMPRESSED, nullptr, GL_RGBA,
         "0.0 2x2 @128 +16", 0},
        {"mip-map flag, count 0: nothing", image(mipZero, 16), false, dds::Plan::kUNCOMPRESSED, nullptr, GL_RGBA, "",
         -1},
        {"DXT2", image(compressed(4, 4, "DXT2", 1), 16), false, dds::Plan::kREFUSED,
         "[loadDDStexture] err: can not load DXT2,4.", 0, "", -1},
        {"DXT4", image(compressed(4, 4, "DXT4", 1), 16), false, dds::Plan::kREFUSED,
         "[loadDDStexture] err: can not load DXT2,4.", 0, "", -1},
        {"unknown code", image(compressed(4, 4, "ABCD", 1), 16), false, dds::Plan::kREFUSED,
         "[loadDDStexture] err: can not load FORCC '%d'.", 0, "", -1},
        {"24-bit", image(uncompressed(2, 2, 24, 0xFF0000, 0xFF00, 0xFF, 0), 12), false, dds::Plan::kREFUSED,
         "[loadDDStexture] err: can not load pixel size = 3(RGB8).", 0, "", -1},
        {"bit count 12", image(uncompressed(2, 2, 12, 0xF00, 0xF0, 0xF, 0), 8), false, dds::Plan::kREFUSED,
         kThisFormat, 0, "", -1},
        {"half floats without float textures: converted, every level, no rounding", image(halfFloat, 128 + 32 + 8),
         false, dds::Plan::kFLOAT, nullptr, GL_RGBA, "0.0 4x4 @128 +128; 0.1 2x2 @256 +32; 0.2 1x1 @288 +8", 2},
        {"half floats with float textures", image(halfFloat, 128 + 32 + 8), true, dds::Plan::kFLOAT, nullptr,
         GL_RGBA16F_ARB, "0.0 4x4 @128 +128; 0.1 2x2 @256 +32; 0.2 1x1 @288 +8", 2},
        {"levels past what GL holds are not uploaded", image(manyLevels, 16 + 4 + 14 * 4), false,
         dds::Plan::kUNCOMPRESSED, nullptr, GL_ALPHA, "", 15},
        {"a side of 32768", image(wide, 32768), false, dds::Plan::kUNCOMPRESSED, nullptr, GL_ALPHA,
         "0.0 32768x1 @128 +32768", 0},
        // Refused on the bytes there are.
        {"header cut short", image(noMip, 0), false,
         dds::Plan::kREFUSED, kTruncated, 0, "", -1},
        {"one texel byte missing", image(noMip, 15), false, dds::Plan::kREFUSED, kTruncated, 0, "", -1},
        {"last DXT1 level missing", image(compressed(256, 256, "DXT1", 9), 32768 + 8192 + 2048 + 512 + 128 + 32 + 7),
         false, dds::Plan::kREFUSED, kTruncated, 0, "", -1},
        {"a cube's last face short", image(cube, 6 * 64 - 1), false, dds::Plan::kREFUSED, kTruncated, 0, "", -1},
        {"8-bit count over 32-bit masks: GL reads 4 bytes a texel", image(uncompressed(2, 2, 8, 0xFF0000, 0xFF00, 0xFF,
                                                                                       0xFF000000u),
                                                                          4),
         false, dds::Plan::kREFUSED, kTruncated, 0, "", -1},
        {"width 0", image(uncompressed(0, 4, 32, 0xFF0000, 0xFF00, 0xFF, 0), 64), false, dds::Plan::kREFUSED, kBadSide,
         0, "", -1},
        {"height above 32768", image(uncompressed(1, 32769, 8, 0, 0, 0, 0xFF), 32769), false, dds::Plan::kREFUSED,
         kBadSide, 0, "", -1},
        {"not a DDS image", Bytes{'n', 'o', 't', ' ', 'd', 'd', 's'}, false, dds::Plan::kREFUSED, nullptr, 0, "", -1},
    };
    // Cuts into the header itself, which image() can't do because it always writes a whole one.
    // The index has to follow the table's order, so a row added earlier moves it; the assertion
    // below catches that.
    cases[20].bytes.resize(100);
    ASSERT_STREQ(cases[20].what, "header cut short");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new plan for each row, so nothing from the previous image can make a check pass.
        dds::Plan plan;
        dds::plan(c.bytes.data(), c.bytes.size(), c.textureFloat, plan);
        EXPECT_EQ(plan.path, c.path);
        // Two null pointers count as equal here, while null against a text does not, so one check
        // serves both accepted and refused rows.
        EXPECT_STREQ(plan.message, c.message);
        EXPECT_EQ(plan.internalFormat, c.internalFormat);
        // This row's uploads are checked by count and by the last offset, as sixteen of them
        // written out would be hard to read. The test is true when the name begins with these
        // words.
        if (std::string(c.what).rfind("levels past", 0) == 0) {
            // A side of 32768 halves to 1 in 15 steps, so 16 levels are the most there can be,
            // whatever the header says.
            EXPECT_EQ(plan.uploadCount, 16u);
            // Level 0 takes 16 bytes and level 1 takes 4. The thirteen levels 2 to 14 are one byte
            // each, rounded up to 4, so level 15 starts at 128 + 16 + 4 + 52 = 200.
            EXPECT_EQ(plan.uploads[15].offset, 128u + 16 + 4 + 13 * 4);
        } else {
            EXPECT_EQ(describe(plan), c.uploads);
        }
        EXPECT_EQ(plan.maxLevel, c.maxLevel);
    }
}

TEST(DdsPlan, FormatsComeFromTheMaskTableAndTheCodesFirstByte) {
    // The masks decide the format, not the bit count alone. Without an alpha mask the 32-bit image
    // is still read as GL_BGRA but kept as GL_RGB, which drops the fourth byte. The 16-bit
    // luminance pair has its second channel in the green mask, and it still becomes alpha.
    struct Case {
        ddswriter::Head head;
        uint32_t internalFormat, pixelFormat, pixelType;
    } cases[] = {
        {uncompressed(2, 2, 8, 0xE0, 0x1C, 0x03, 0), GL_RGB, GL_RGB, GL_UNSIGNED_BYTE_3_3_2},
        {uncompressed(2, 2, 16, 0x7C00, 0x03E0, 0x001F, 0x8000), GL_RGBA, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV},
        {uncompressed(2, 2, 16, 0x0F00, 0x00F0, 0x000F, 0xF000), GL_RGBA, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV},
        {uncompressed(2, 2, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u), GL_RGBA, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV},
        {uncompressed(2, 2, 32, 0xFF0000, 0xFF00, 0xFF, 0), GL_RGB, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV},
        {uncompressed(2, 2, 32, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000u), GL_RGBA, GL_BGRA,
         GL_UNSIGNED_INT_2_10_10_10_REV},
        {uncompressed(2, 2, 16, 0xFF, 0, 0, 0xFF00), GL_LUMINANCE8_ALPHA8, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE},
        {uncompressed(2, 2, 32, 0xFFFF, 0xFFFF0000u, 0, 0), GL_LUMINANCE16_ALPHA16, GL_LUMINANCE_ALPHA,
         GL_UNSIGNED_SHORT},
        {compressed(2, 2, "t\0\0\0", 1), GL_RGBA32F_ARB, GL_RGBA, GL_FLOAT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.internalFormat);
        // 64 bytes suffice for every row: the largest is 2 x 2 texels of four 4-byte floats,
        // exactly 64, and spare bytes after the image do no harm.
        const Bytes bytes = image(c.head, 64);
        dds::Plan plan;
        // Float textures are on for the sake of the last row, which expects the float internal
        // format; the mask rows do not depend on it.
        dds::plan(bytes.data(), bytes.size(), true, plan);
        EXPECT_EQ(plan.internalFormat, c.internalFormat);
        EXPECT_EQ(plan.pixelFormat, c.pixelFormat);
        EXPECT_EQ(plan.pixelType, c.pixelType);
        // Shows that the row was really planned, and not refused after its formats had been filled
        // in.
        ASSERT_EQ(plan.uploadCount, 1u);
    }
    // The code's value is kept for its message.
    const Bytes unknown = image(compressed(4, 4, "ABCD", 1), 16);
    dds::Plan plan;
    dds::plan(unknown.data(), unknown.size(), false, plan);
    // The refusal's message still contains a '%d', so whoever prints it needs the code from the
    // plan.
    EXPECT_EQ(plan.fourCC, fourCC("ABCD"));
    EXPECT_FALSE(plan.cubeMap);
}

TEST(ConsoleSeparate, EachPieceEndsAtASeparatorAndANonEmptyRestFollows) {
    // A separator closes the piece before it, even an empty one, so " a" gives "" and "a", and two
    // in a row give an empty piece between them. What follows the last separator counts only if it
    // is not empty: "a " gives one piece and an empty text gives none.
    struct Case {
        const char* text;
        std::vector<std::string> pieces;
    } cases[] = {
        {"a b", {"a", "b"}},
        {" a", {"", "a"}},
        {"a  b", {"a", "", "b"}},
        {"a ", {"a"}},
        {"", {}},
        {"GL_ARB_multitexture", {"GL_ARB_multitexture"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> pieces;
        // A piece comes as a pointer and a length into the original text, with no terminator of
        // its own, so the string has to be built from both.
        qv::glh_util::eachPiece(c.text, ' ', [&](const char* p, size_t n) { pieces.emplace_back(p, n); });
        EXPECT_EQ(pieces, c.pieces);
    }
    std::vector<std::string> lines;
    // The same rule on a compiler log: the newline that ends it does not produce an empty third
    // line.
    qv::glh_util::eachPiece("0(1) : error\n0(2) : warning\n", '\n',
                            [&](const char* p, size_t n) { lines.emplace_back(p, n); });
    EXPECT_EQ(lines, (std::vector<std::string>{"0(1) : error", "0(2) : warning"}));
    // A null text is accepted and yields no pieces. FAIL() returns from the function it stands in,
    // which works here because the lambda returns nothing.
    qv::glh_util::eachPiece(nullptr, ' ', [](const char*, size_t) { FAIL(); });
}

}  // namespace
