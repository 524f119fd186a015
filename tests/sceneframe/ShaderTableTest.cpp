// The main shader's define blocks, the constant table of compiled listings
// and the vertex layout the main shader's attributes read.
#include <gtest/gtest.h>

#include <string>

#include "emu/cg/CgControl.h"
#include "sceneframe/RenderConfig.h"
#include "sceneframe/Shader.h"
#include "sceneframe/ShaderMain.h"

namespace {

using KScene::ConstantTable;
using KScene::ShaderMain;

// Pads the lines with spaces to kDefineBlockSize - 1 and closes with a newline, so the result is
// exactly as long as the buffer that vs() and ps() copy back, and the padding is compared too.
// Lines longer than that would be cut by resize.
std::string block(const std::string& lines) {
    std::string b = lines;
    b.resize(ShaderMain::kDefineBlockSize - 1, ' ');
    return b + "\n";
}

// The flags follow the order of names. Entry 3, VERTEX_BLEND, takes its number from blend and its
// flag is not read, which is why callers leave that string empty. The closing FRESNEL_ORDER line
// fits only a config whose order is 4.
std::string vsLines(const char* flags[20], int blend) {
    static const char* const names[] = {"USE_UV_0",  "USE_UV_1", "NORMAL_MAP", "VERTEX_BLEND", "OUTPUT_DEPTH",
                                        "HAVE_NORMAL", "HAVE_ENVMAP", "OUTPUT_SCREEN_UV", "VERTEX_COLOR",
                                        "OUTPUT_E", "OUTPUT_N", "OUTPUT_L", "OUTPUT_H", "OUTPUT_T", "OUTPUT_R",
                                        "OUTPUT_NL", "OUTPUT_INDIRECT_FRESNEL", "OUTPUT_PLANAR_SHADOW",
                                        "OUTPUT_SHADOW_UV", "TANGENT_ORTHOGONALIZATION"};
    std::string s;
    for (int i = 0; i < 20; ++i)
        s += std::string("#define ") + names[i] + " (" + (i == 3 ? std::to_string(blend) : flags[i]) + ")\n";
    return s + "#define OPENGL (1)\n#define FRESNEL_ORDER (4)\n";
}

class DefineBlocks : public ::testing::Test {
protected:
    // The profile list and the Shader statics outlast a test, so both are reset to keep one test's
    // profiles out of the next.
    void TearDown() override {
        KScene::Shader::finish();
        emu::cg::clearSupportedProfiles();
    }
    // Profiles must be registered before Shader::init(), which picks the pixel profile from them:
    // fp40 when it is supported, arbfp1 otherwise.
    static void profiles(bool fp40) {
        emu::cg::addSupportedProfile(CG_PROFILE_ARBVP1);
        emu::cg::addSupportedProfile(CG_PROFILE_ARBFP1);
        if (fp40) emu::cg::addSupportedProfile(CG_PROFILE_FP40);
        KScene::Shader::init();
    }
    // Copies the buffer by its size, so the block needs no terminating zero and every byte counts
    // in a comparison. The optional cached receives the key that makeVsDefines returns, under
    // which the variant is stored.
    static std::string vs(unsigned key, const KScene::RenderConfig& config, unsigned* cached = nullptr) {
        char b[ShaderMain::kDefineBlockSize];
        unsigned k = ShaderMain::makeVsDefines(key, config, b);
        if (cached != nullptr) *cached = k;
        return std::string(b, sizeof(b));
    }
    static std::string ps(unsigned key, const KScene::RenderConfig& config) {
        char b[ShaderMain::kDefineBlockSize];
        ShaderMain::makePsDefines(key, config, b);
        return std::string(b, sizeof(b));
    }
};

TEST_F(DefineBlocks, VertexBlocksByteForByte) {
    KScene::RenderConfig config;
    const char* zeros[20] = {"0", "0", "0", "", "0", "0", "0", "0", "0", "0",
                             "0", "0", "0", "0", "0", "0", "0", "0", "0", "0"};
    // Bits 0x8 and 0x10 together choose the VERTEX_BLEND number instead of a 0 or 1 flag: neither
    // gives 1, 0x8 alone gives 2 and both give 4.
    EXPECT_EQ(vs(0x18, config), block(vsLines(zeros, 4)));
    EXPECT_EQ(vs(0, config), block(vsLines(zeros, 1)));
    EXPECT_EQ(vs(0x8, config), block(vsLines(zeros, 2)));
    const char* ones[20] = {"1", "1", "1", "", "1", "1", "1", "1", "1", "1",
                            "1", "1", "1", "1", "1", "1", "1", "1", "1", "1"};
    EXPECT_EQ(vs(0xFFFFFFFF, config), block(vsLines(ones, 4)));
    // Each bit on its own names its define.
    const struct {
        unsigned bit;
        int line;
    } bits[] = {{0x1, 0},     {0x2, 1},      {0x4, 2},      {0x20, 4},     {0x20000, 5},   {0x80000, 6},
                {0x80, 7},    {0x100, 8},    {0x200, 9},    {0x400, 10},   {0x2000, 11},   {0x800, 12},
                {0x4000, 13}, {0x1000, 14},  {0x8000, 15},  {0x10000, 16}, {0x40000, 17},  {0x40, 18},
                {0x200000, 19}};
    for (const auto& b : bits) {
        const char* one[20];
        for (int i = 0; i < 20; ++i) one[i] = i == b.line ? "1" : zeros[i];
        EXPECT_EQ(vs(b.bit, config), block(vsLines(one, 1))) << std::hex << b.bit;
    }
    // Bits that select nothing.
    EXPECT_EQ(vs(0x100000 | 0x400000 | 0x80000000, config), block(vsLines(zeros, 1)));

    config.fresnelOrder = 2;
    EXPECT_NE(vs(0, config).find("#define FRESNEL_ORDER (2)\n"), std::string::npos);
    // Option 0x40000 forces key 0 and caches the variant under it.
    config.fresnelOrder = 4;
    config.option |= 0x40000;
    // Starts at 1 so that the 0 checked below must come from the call. Without the option this key
    // would set USE_UV_0 through 0x1, NORMAL_MAP through 0x4 and a blend of 4 through 0x18.
    unsigned cached = 1;
    EXPECT_EQ(vs(0xa4e7d, config, &cached), block(vsLines(zeros, 1)));
    EXPECT_EQ(cached, 0u);
}

// The feature lines of a pixel block for key 0. Whole blocks are compared, so their order here
// must match what makePsDefines writes.
const char* const kPsZero =
    "#define DIFFUSE_MAP (0)\n#define ILLUMINATION_MAP (0)\n#define NORMAL_MAP (0)\n#define SPECULAR_MAP (0)\n"
    "#define DIFFUSE_MAP_UV_1 (0)\n#define ILLUMINATION_MAP_UV_1 (0)\n#define NORMAL_MAP_UV_1 (0)\n"
    "#define SPECULAR_MAP_UV_1 (0)\n#define LAMBERT (0)\n#define PHONG (0)\n#define DIFFUSE_ENV (0)\n"
    "#define SPECULAR_ENV (0)\n#define DIRECT_FRESNEL (0)\n#define INDIRECT_FRESNEL (0)\n#define WRITE_DEPTH (0)\n"
    "#define READ_DEPTH (0)\n#define READ_PROJECTION_SHADOW (0)\n#define READ_PLANAR_SHADOW (0)\n"
    "#define WRITE_GLARE (0)\n#define CONSTANT_GLARE (0)\n#define INPUT_E (0)\n#define INPUT_N (0)\n"
    "#define INPUT_L (0)\n#define INPUT_H (0)\n#define INPUT_T (0)\n#define INPUT_R (0)\n#define INPUT_NL (0)\n"
    "#define INPUT_INDIRECT_FRESNEL (0)\n#define WRITE_PLANAR_SHADOW (0)\n#define INPUT_COLOR (0)\n";

// The lines after the feature flags, which depend mostly on the profile and the config.
// HAVE_ENVMAP is the one that follows from key bits alone in these tests, and the fresnel order is
// fixed at 4.
std::string psTail(int pcf, int ps30, int jitter, int doubleSide, int hw, int envmap) {
    return "#define SHADOWMAP_PCF (" + std::to_string(pcf) + ")\n#define PS_3_0_READY (" + std::to_string(ps30) +
           ")\n#define SHADOWMAP_JITTER (" + std::to_string(jitter) + ")\n#define DOUBLE_SIDE (" +
           std::to_string(doubleSide) + ")\n#define HW_SHADOWMAP_READY (" + std::to_string(hw) +
           ")\n#define FRESNEL_ORDER (4)\n#define OPENGL (1)\n#define HAVE_ENVMAP (" + std::to_string(envmap) + ")\n";
}

TEST_F(DefineBlocks, PixelBlocksUnderArbfp1) {
    profiles(false);
    EXPECT_EQ(KScene::Shader::ps_profile_, CG_PROFILE_ARBFP1);
    EXPECT_FALSE(KScene::Shader::isPS30Ready());
    KScene::RenderConfig config;
    EXPECT_EQ(ps(0, config), block(std::string(kPsZero) + psTail(1, 0, 0, 0, 1, 0)));
    // DOUBLE_SIDE needs the fp40 profile; the key is still its own.
    EXPECT_EQ(ps(0x40000000, config), block(std::string(kPsZero) + psTail(1, 0, 0, 0, 1, 0)));
    // One key bit sets two lines: 0x8 turns on SPECULAR_ENV and, derived from it, HAVE_ENVMAP.
    std::string env = ps(0x8, config);
    EXPECT_NE(env.find("#define SPECULAR_ENV (1)\n"), std::string::npos);
    EXPECT_NE(env.find("#define HAVE_ENVMAP (1)\n"), std::string::npos);
    config.selfShadowSampleNumber = 4;
    EXPECT_NE(ps(0, config).find("#define SHADOWMAP_PCF (4)\n"), std::string::npos);
    // Without the self shadow: one sample and no hardware shadow map.
    config.option |= KScene::RenderConfig::OPTION_NO_SELF_SHADOW;
    // The sample number is still 4 here, but the option overrides it and SHADOWMAP_PCF drops to 1.
    EXPECT_EQ(ps(0, config), block(std::string(kPsZero) + psTail(1, 0, 0, 0, 0, 0)));
    // For pixel blocks option 0x80000 forces key 0, so even a key with all bits set gives the
    // block of zeros.
    config.option |= 0x80000;
    EXPECT_EQ(ps(0xFFFFFFFF, config), block(std::string(kPsZero) + psTail(1, 0, 0, 0, 0, 0)));
}

TEST_F(DefineBlocks, PixelBlocksUnderFp40) {
    profiles(true);
    EXPECT_EQ(KScene::Shader::ps_profile_, CG_PROFILE_FP40);
    EXPECT_EQ(KScene::Shader::vs_profile_, CG_PROFILE_ARBVP1);
    EXPECT_TRUE(KScene::Shader::isPS30Ready());
    KScene::RenderConfig config;
    // With the same default config, fp40 turns PS_3_0_READY and SHADOWMAP_JITTER from 0 to 1.
    EXPECT_EQ(ps(0, config), block(std::string(kPsZero) + psTail(1, 1, 1, 0, 1, 0)));
    EXPECT_EQ(ps(0x40000000, config), block(std::string(kPsZero) + psTail(1, 1, 1, 1, 1, 0)));
    // Each option clears its own line, the jitter and the hardware shadow map; PS_3_0_READY stays
    // 1 because it follows the profile.
    config.option |= KScene::RenderConfig::OPTION_NO_SHADOWMAP_JITTER | KScene::RenderConfig::OPTION_NO_HARDWARE_SELF_SHADOW;
    EXPECT_EQ(ps(0, config), block(std::string(kPsZero) + psTail(1, 1, 0, 0, 0, 0)));
}

// A line is taken when it begins with #var and has five fields between colons, a one-word name and
// a last field of 1. The register comes from the third field: _p gets 8 from ATTR8, not 0 from
// $vin.ATTR0. A carriage return before the newline does no harm, as arr[3] shows.
TEST(ConstantTables, LinesByTheRules) {
    const std::string text =
        "!!ARBvp1.0\n"
        "#var float4 arr[0] :  : c[4] : -1 : 1\n"
        "#var float4 arr[3] :  : c[7] : -1 : 1\r\n"
        "#var float4 unused :  : c[1] : -1 : 0\n"
        "#var float4 three words here :  : c[2] : -1 : 1\n"
        "#var float4 six :  : c[2] : -1 : 1 : 1\n"
        "#var float4 four :  : c[2] : 1\n"
        "#vary float4 x :  : c[2] : -1 : 1\n"
        "# var float4 y :  : c[2] : -1 : 1\n"
        "#var sampler2D samp :  : texunit 2 : -1 : 1\n"
        "#var float4x4 mat :  : c[10], 4 : -1 : 1\n"
        "#var float3 _p : $vin.ATTR0 : ATTR8 : 0 : 1\n"
        "#var float4 col0 : $vin.COLOR0 : COLOR0 : 0 : 1\n"
        "#var float4 col1 : $vin.COLOR1 : COLOR1 : 0 : 1\n"
        "#var float3 nrm : $vin.NORMAL : NORMAL : 0 : 1\n"
        "#var float3 pos : $vin.POSITION : POSITION : 0 : 1\n"
        "#var float2 tc0 : $vin.TEXCOORD0 : TEXCOORD0 : 0 : 1\n"
        "#var float2 tc1 : $vin.TEXCOORD1 : TEXCOORD1 : 0 : 1\n"
        "#var float4 w : $vin.WEIGHT : WEIGHT : 0 : 1\n"
        "#var float4 other : $vin.FOG : FOG : 0 : 1\n"
        "END\n";
    ConstantTable table(text.c_str(), static_cast<int>(text.size()));
    const ConstantTable::Index* arr = table.find("arr");
    ASSERT_NE(arr, nullptr);
    // The count is the highest index plus one, not the number of lines, so arr[0] and arr[3] give
    // 4. Elements without a line read 255, the mark for no register.
    EXPECT_EQ(arr->count, 4);
    EXPECT_EQ(arr->reg[0], 4);
    EXPECT_EQ(arr->reg[1], 255);
    EXPECT_EQ(arr->reg[2], 255);
    EXPECT_EQ(arr->reg[3], 7);
    EXPECT_EQ(arr->reg[4], 255);
    for (const char* absent : {"unused", "three", "words", "six", "four", "x", "y", "other"})
        EXPECT_EQ(table.find(absent), nullptr) << absent;
    const ConstantTable::Index* mat = table.find("mat");
    ASSERT_NE(mat, nullptr);
    // "c[10], 4" is a run of four registers starting at 10, so elements 0 to 3 hold 10 to 13.
    EXPECT_EQ(mat->count, 4);
    EXPECT_EQ(mat->reg[0], 10);
    EXPECT_EQ(mat->reg[3], 13);
    EXPECT_EQ(mat->reg[4], 255);
    // Named vertex inputs map to fixed attribute numbers, and TEXCOORD0 shares number 8 with
    // ATTR8. FOG has no number, so its line is dropped.
    const struct {
        const char* name;
        int reg;
    } single[] = {{"samp", 2}, {"_p", 8}, {"col0", 3}, {"col1", 4}, {"nrm", 2},
                  {"pos", 0},  {"tc0", 8}, {"tc1", 9},  {"w", 1}};
    for (const auto& s : single) {
        const ConstantTable::Index* i = table.find(s.name);
        ASSERT_NE(i, nullptr) << s.name;
        EXPECT_EQ(i->count, 1) << s.name;
        EXPECT_EQ(i->reg[0], s.reg) << s.name;
    }
    // These are arr, mat and the nine single entries; the two arr lines share one entry.
    EXPECT_EQ(table.size(), 11u);
}

// As 255 marks an empty element, 254 is the highest register that can be stored. A run is dropped
// whole if any part passes that limit: "run" would need 250 to 257, while "fits" ends at 200 + 55
// - 1 = 254.
TEST(ConstantTables, WhatARegisterByteCannotHoldIsDropped) {
    const std::string text =
        "#var float4 last :  : c[254] : -1 : 1\n"
        "#var float4 past :  : c[255] : -1 : 1\n"
        "#var float4 run :  : c[250], 8 : -1 : 1\n"
        "#var float4 fits :  : c[200], 55 : -1 : 1\n"
        "#var float4 deep[250] :  : c[0], 7 : -1 : 1\n"
        "#var float4 edge[255] :  : c[3] : -1 : 1\n"
        "#var float4 far[256] :  : c[3] : -1 : 1\n"
        "#var float4 huge :  : c[99999999] : -1 : 1\n"
        "#var float4 none :  : c[3], 0 : -1 : 1\n"
        "#var float4 open :  : c[3 : -1 : 1\n"
        "#var sampler2D unit8 :  : texunit 8 : -1 : 1\n"
        "#var sampler2D unit9 :  : texunit 9 : -1 : 1\n"
        "#var float4 a :  : ATTR300 : -1 : 1\n"
        "#var float4 cut :  : c[1] : -1 : 1\n";
    // The text ends inside the last line: nothing past it is read.
    ConstantTable table(text.c_str(), static_cast<int>(text.size()) - 10);
    EXPECT_NE(table.find("last"), nullptr);
    EXPECT_EQ(table.find("last")->reg[0], 254);
    EXPECT_NE(table.find("fits"), nullptr);
    EXPECT_EQ(table.find("fits")->reg[54], 254);
    // Element indices stop at 255, so edge[255] gives a count of 256 and far[256] is out.
    // deep[250] with seven registers would reach index 256 and is dropped too.
    EXPECT_NE(table.find("edge"), nullptr);
    EXPECT_EQ(table.find("edge")->count, 256);
    EXPECT_NE(table.find("unit8"), nullptr);
    for (const char* dropped : {"past", "run", "deep", "far", "huge", "none", "open", "unit9", "a", "cut"})
        EXPECT_EQ(table.find(dropped), nullptr) << dropped;
    // An embedded zero ends the text.
    const char withZero[] = "#var float4 before :  : c[1] : -1 : 1\n\0#var float4 after :  : c[2] : -1 : 1\n";
    // The length covers both lines, so only the zero byte can keep "after" out of the table.
    ConstantTable zero(withZero, sizeof(withZero) - 1);
    EXPECT_NE(zero.find("before"), nullptr);
    EXPECT_EQ(zero.find("after"), nullptr);
    // A null text gives an empty table even when the length is not zero.
    ConstantTable empty(nullptr, 10);
    EXPECT_EQ(empty.size(), 0u);
}

TEST(MainShaderStream, OffsetsFollowTheDescriptor) {
    using I = KScene::MainShaderInstance;
    int o[I::ATTR_NUMBER];
    // Each offset is the sum of the sizes before it: position 12 bytes, normal 12, tangent 16,
    // colour 4 and 8 for each texture coordinate pair, which ends at 60. No blend data is present,
    // so both blend offsets stay at 60.
    I::vertexStreamOffsets(0x6E, o);
    EXPECT_EQ(o[I::ATTR_P], 0);
    EXPECT_EQ(o[I::ATTR_N], 12);
    EXPECT_EQ(o[I::ATTR_T], 24);
    EXPECT_EQ(o[I::ATTR_C], 40);
    EXPECT_EQ(o[I::ATTR_UV0], 44);
    EXPECT_EQ(o[I::ATTR_UV1], 52);
    EXPECT_EQ(o[I::ATTR_VB0], 60);
    EXPECT_EQ(o[I::ATTR_VB1], 60);
    // Attributes that are absent take no bytes but still get an offset, the one where the next
    // present attribute starts. Tangent and colour therefore share 12, and UV0 and UV1 share 16.
    // An offset alone does not show that an attribute exists.
    I::vertexStreamOffsets(0x200 | 0x40 | 0x8, o);
    EXPECT_EQ(o[I::ATTR_T], 12);
    EXPECT_EQ(o[I::ATTR_C], 12);
    EXPECT_EQ(o[I::ATTR_UV0], 16);
    EXPECT_EQ(o[I::ATTR_UV1], 16);
    EXPECT_EQ(o[I::ATTR_VB0], 24);
    EXPECT_EQ(o[I::ATTR_VB1], 28);
}

}  // namespace
