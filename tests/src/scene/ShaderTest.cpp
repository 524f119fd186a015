// The shader manager and constant tables without a GL context: the "#var"
// parser and the standard slots, the macro preambles, the data root, the
// version line, "err.cg" and the bounds of the compiler input.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "emu/cg/CgControl.h"
#include "src/scene/GL/ShaderConstant.h"
#include "src/scene/GL/ShaderConstantTable.h"
#include "src/scene/GL/ShaderManager.h"
#include "src/scene/Scene.h"
#include "tests/src/scene/ShaderTestSupport.h"
#include "tests/support/ScopedEnv.h"

namespace {

using Param = _sShaderConstantTable::ShaderParam;
using shadertest::describe;
using shadertest::sameParam;
using shadertest::ScopedCwd;
using shadertest::TempDir;
using testsupport::ScopedEnv;

// Each text is parsed into a fresh table and looked up by name, without the element index:
// aLightDirection[0] and [1] both land in the one record aLightDirection. In the rows, c[n] gives
// kind 2, a $vin input kind 1 and a texunit kind 0.
TEST(ShaderVarLines, GiveTheRecordOfEachReferencedParameter) {
    struct Case {
        const char* what;
        std::string text;
        const char* name;
        // Field order is paramIndex, elementNumber, componentNumber, registerNumber, paramKind. So
        // float3x4 at c[8], 3 is {8, 1, 3, 3, 2}: register 8, one element of three components by
        // three registers, a constant. When only element 1 of an array is referenced, the index is
        // that element's register, 6, and the element count is 1.
        Param expected;
    } cases[] = {
        {"a matrix of four registers", "#var float4x4 mtxWorldViewProj :  : c[0], 4 : -1 : 1", "mtxWorldViewProj",
         {0, 1, 4, 4, 2}},
        {"two referenced elements",
         "#var float4 aLightDirection[0] :  : c[5] : -1 : 1\n#var float4 aLightDirection[1] :  : c[6] : -1 : 1",
         "aLightDirection", {5, 2, 4, 1, 2}},
        {"element 0 not referenced",
         "#var float4 aLightDirection[0] :  : c[5] : -1 : 0\n#var float4 aLightDirection[1] :  : c[6] : -1 : 1",
         "aLightDirection", {6, 1, 4, 1, 2}},
        {"a texture unit", "#var sampler2D tColor0 :  : texunit 0 : -1 : 1", "tColor0", {0, 1, 2, 1, 0}},
        {"ATTR10 is not ATTR1", "#var float4 _Input.Weight1 : $vin.ATTR10 : ATTR10 : 4 : 1", "_Input.Weight1",
         {10, 1, 4, 1, 1}},
        {"TEXCOORD1", "#var float2 _Input.TexCoord1 : $vin.TEXCOORD1 : TEXCOORD1 : 3 : 1", "_Input.TexCoord1",
         {9, 1, 2, 1, 1}},
        {"NORMAL", "#var float3 _Input.Normal : $vin.NORMAL : NORMAL : 1 : 1", "_Input.Normal", {2, 1, 3, 1, 1}},
        {"WEIGHT", "#var float4 _Input.Weight0 : $vin.WEIGHT : WEIGHT : 1 : 1", "_Input.Weight0", {1, 1, 4, 1, 1}},
        {"an input of no known resource", "#var float3 _Input.Normal : $vin.FOG : FOG : 3 : 1", "_Input.Normal",
         {-1, 1, 3, 1, 1}},
        {"three rows of a 3x4 matrix", "#var float3x4 m :  : c[8], 3 : -1 : 1", "m", {8, 1, 3, 3, 2}},
        {"a scalar", "#var float fOpacity :  : c[7] : -1 : 1", "fOpacity", {7, 1, 1, 1, 2}},
        {"the first record stays", "#var float4 a :  : c[1] : -1 : 1\n#var float4 a :  : c[2] : -1 : 1", "a",
         {1, 1, 4, 1, 2}},
        {"blanks before the flag", "#var float4 a :  : c[3] : -1 :    1", "a", {3, 1, 4, 1, 2}},
        {"lines ending in CR LF", "x\r\n#var float4 a :  : c[3] : -1 : 1\r\n#var float4 b :  : c[4] : -1 : 1\r\n",
         "b", {4, 1, 4, 1, 2}},
        {"a register past the 32-bit range", "#var float4 a :  : c[99999999999] : -1 : 1", "a",
         {2147483647, 1, 4, 1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        _sShaderConstantTable table;
        ASSERT_TRUE(table.initialize(c.text.c_str(), true));
        // Zeroed so that a lookup that writes nothing is caught: every expected record has an
        // element count of at least 1.
        Param p = {};
        table.getParameter(c.name, &p);
        EXPECT_TRUE(sameParam(p, c.expected)) << describe(p);
    }
}

// A line counts only if "#var" stands in its first column with a blank after it, a type and a name
// follow, and the last field is a referenced flag of 1. A flag that is 0, empty or cut off drops
// the line.
TEST(ShaderVarLines, OfAnotherShapeOrUnreferencedAreLeftOut) {
    const char* lines[] = {
        "#var float4 a :  : c[3] : -1 : 0",  "#var float4 a :  : c[3] : -1 : ",   "#var float4 a :  : c[3] : -1",
        "#var float4 a :  : c[3]",           "#var float4 a",                      "#var float4",
        "#var  a :  : c[3] : -1 : 1",        "  #var float4 a :  : c[3] : -1 : 1", "MOV #var float4 a :  : c[3] : -1 : 1",
        "#varfloat4 a :  : c[3] : -1 : 1",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        _sShaderConstantTable table;
        // The result is not checked, since the rule here is only that no parameter is recorded.
        table.initialize(line, true);
        EXPECT_EQ(table.getParameterNumber(), 0u);
        // Five different values, so that any field the failed lookup touches besides the index
        // shows up.
        Param p = {5, 6, 7, 8, 9};
        table.getParameter("a", &p);
        // Only the index says "absent".
        EXPECT_TRUE(sameParam(p, {-1, 6, 7, 8, 9})) << describe(p);
    }
}

// A table has 42 standard slots, filled by parameter name, followed by one more for each recorded
// parameter, which callers bind with addShaderParamID.
TEST(ShaderConstantTables, FillTheStandardSlotsAndRefuseSlotsPastTheCount) {
    _sShaderConstantTable table;
    // The program lines around the "#var" lines add no records. The two aVertexBlend elements
    // merge into one, so the text gives four parameters.
    ASSERT_TRUE(table.initialize("!!ARBvp1.0\n"
                                 "#var float4x4 mtxWorld :  : c[4], 4 : -1 : 1\n"
                                 "#var float fOpacity :  : c[9] : -1 : 1\n"
                                 "#var float4 aVertexBlend[0] :  : c[20] : -1 : 1\n"
                                 "#var float4 aVertexBlend[1] :  : c[21] : -1 : 1\n"
                                 "#var float4 vMine :  : c[30] : -1 : 1\n"
                                 "END\n",
                                 true));
    EXPECT_TRUE(table.isVertexTable());
    ASSERT_EQ(table.getSlotNumber(), 4u + 42u);
    // Runs one past the end on purpose: slot 46 does not exist, and getSlot must answer the unset
    // record for it.
    for (uint32_t slot = 0; slot < table.getSlotNumber() + 1; ++slot) {
        SCOPED_TRACE(slot);
        // vMine is no standard name, so although it was parsed it shows in no slot until it is
        // bound below.
        Param expected = slot == _sShaderConstant::SLOT_WORLD            ? Param{4, 1, 4, 4, 2}
                         : slot == _sShaderConstant::SLOT_OPACITY        ? Param{9, 1, 1, 1, 2}
                         : slot == _sShaderConstant::SLOT_VERTEX_BLEND   ? Param{20, 2, 4, 1, 2}
                                                                         : _sShaderConstantTable::kUnsetParam;
        EXPECT_TRUE(sameParam(table.getSlot(slot), expected)) << describe(table.getSlot(slot));
    }
    // 42 is the first slot after the standard ones.
    EXPECT_TRUE(table.addShaderParamID("vMine", 42));
    EXPECT_TRUE(sameParam(table.getSlot(42), {30, 1, 4, 1, 2}));
    // An unknown name is still accepted when the slot is in range; the slot then holds index -1.
    // Callers must read the index to learn whether the parameter exists.
    EXPECT_TRUE(table.addShaderParamID("vNone", 45));
    EXPECT_EQ(table.getSlot(45).paramIndex, -1);
    // With 46 slots the last valid one is 45, so the count itself is refused, as is the largest
    // 32-bit value.
    EXPECT_FALSE(table.addShaderParamID("vMine", 46));
    EXPECT_FALSE(table.addShaderParamID("vMine", 0xFFFFFFFFu));

    // Built again from another text, nothing of the first stays.
    ASSERT_TRUE(table.initialize("#var float fShininess :  : c[1] : -1 : 1\n", false));
    EXPECT_FALSE(table.isVertexTable());
    // One parameter now, so 43 slots: the extra slots follow the new text, and the old binding of
    // slot 42 is gone with the rest.
    EXPECT_EQ(table.getSlotNumber(), 1u + 42u);
    EXPECT_EQ(table.getSlot(_sShaderConstant::SLOT_WORLD).paramIndex, -1);
    EXPECT_EQ(table.getSlot(_sShaderConstant::SLOT_SHININESS).paramIndex, 1);
    table.destroy();
    EXPECT_EQ(table.getSlotNumber(), 0u);
    // A destroyed table can still be asked for a slot and answers "absent".
    EXPECT_EQ(table.getSlot(0).paramIndex, -1);
}

// These are the values a shader sees for whatever the scene never sets. High elements such as
// blendMatrix[95] are read to show that the defaults reach beyond the first entry of each array.
TEST(ShaderConstantStore, StartsFromItsInitialValues) {
    _sShaderConstant c;
    EXPECT_EQ(c.worldMatrix, _sSerial::_sMatrix34::unit);
    EXPECT_EQ(c.viewMatrix, _sSerial::_sMatrix34::unit);
    EXPECT_EQ(c.projectionMatrix, _sSerial::_sMatrix44::unit);
    EXPECT_EQ(c.lightAmbient, _sSerial::_sVector4d::one);
    EXPECT_EQ(c.materialShininess, 5.0f);
    EXPECT_EQ(c.materialOpacity, 1.0f);
    EXPECT_EQ(c.materialEmission, _sSerial::_sVector4d::zero);
    EXPECT_EQ(c.materialConstant, _sSerial::_sVector4d::one);
    EXPECT_EQ(c.textureUVScale[15], _sSerial::_sVector4d::one);
    EXPECT_EQ(c.modelUVScale[15], _sSerial::_sVector4d::one);
    EXPECT_EQ(c.modelUVOffset[3], _sSerial::_sVector4d::zero);
    EXPECT_EQ(c.blendMatrix[95], _sSerial::_sMatrix34::zero);
    EXPECT_EQ(c.maxBlendInfluence, 2u);
    EXPECT_EQ(c.lightNumber, 0);
    EXPECT_EQ(c.blendMatrixNumber, 0);
    EXPECT_EQ(c.fogScale, 0.0f);
    EXPECT_EQ(c.fogBias, 0.0f);
}

// The list must end with a null pointer; there is no count to stop the walk.
std::string join(const char** list) {
    std::string s;
    for (; *list != nullptr; ++list) s += *list;
    return s;
}

// Tabs and the newline matter, because the preambles are compared byte for byte:
// macro("MODE_VP40", true) is "#define\tMODE_VP40\t(1)\n".
std::string macro(const char* name, bool on) { return std::string("#define\t") + name + "\t(" + (on ? "1" : "0") + ")\n"; }

const char* const kHead = "#define\tMODE_CREATE_FROM_MEMORY\t(1)\n#define\tMODE_GL\t\t\t(1)\n";
// Both name lists are in the order in which the manager writes the macros; reordering them breaks
// the comparison.
const char* const kVertexNames[] = {"MODE_VS_1_1", "MODE_VS_2_0", "MODE_VS_2_X", "MODE_VP40",
                                    "MODE_VP30",   "MODE_VP20",   "MODE_ARBVP1"};
const char* const kPixelNames[] = {"MODE_PS_1_1", "MODE_PS_1_2", "MODE_PS_1_3", "MODE_PS_2_0", "MODE_PS_2_X",
                                   "MODE_FP40",   "MODE_FP30",   "MODE_FP20",   "MODE_ARBFP1"};

// Writes a line for every name, with (1) for those listed in "on" and (0) for the others. A name
// in "on" that is missing from the array is silently ignored, so a misspelt one reads as off.
template <size_t N>
std::string group(const char* const (&names)[N], std::vector<std::string> on) {
    std::string s;
    for (const char* n : names) {
        bool set = false;
        for (const auto& o : on) set = set || o == n;
        s += macro(n, set);
    }
    return s;
}

class ShaderProfiles : public ::testing::Test {
protected:
    // The supported profiles are shared by the whole process, so they are emptied lest a later
    // test inherit them.
    void TearDown() override { emu::cg::clearSupportedProfiles(); }
};

// Each stage's list defines the other stage's macros as all 0, and its own group only if a profile
// was chosen for it. With VP40 and no fragment profile, the vertex list has both groups, the pixel
// list just the vertex names. The rows also fix the preference: VP40 before ARBVP1, FP30 before
// ARBFP1. FP30 turns on two macros, MODE_PS_1_2 and MODE_FP30.
TEST_F(ShaderProfiles, PreamblesSetTheChosenProfilesByteForByte) {
    struct Case {
        std::vector<CGprofile> supported;
        CGprofile vertex;
        CGprofile fragment;
        std::string vertexList;
        std::string pixelList;
    } cases[] = {
        {{CG_PROFILE_VP40, CG_PROFILE_ARBVP1}, CG_PROFILE_VP40, CGprofile(0),
         kHead + group(kVertexNames, {"MODE_VP40"}) + group(kPixelNames, {}), kHead + group(kVertexNames, {})},
        {{CG_PROFILE_VP30, CG_PROFILE_VP20}, CG_PROFILE_VP30, CGprofile(0),
         kHead + group(kVertexNames, {"MODE_VP30"}) + group(kPixelNames, {}), kHead + group(kVertexNames, {})},
        {{CG_PROFILE_VP20}, CG_PROFILE_VP20, CGprofile(0),
         kHead + group(kVertexNames, {"MODE_VP20"}) + group(kPixelNames, {}), kHead + group(kVertexNames, {})},
        {{CG_PROFILE_FP40, CG_PROFILE_FP30}, CGprofile(0), CG_PROFILE_FP40, kHead + group(kPixelNames, {}),
         kHead + group(kVertexNames, {}) + group(kPixelNames, {"MODE_FP40"})},
        {{CG_PROFILE_FP30, CG_PROFILE_ARBFP1}, CGprofile(0), CG_PROFILE_FP30, kHead + group(kPixelNames, {}),
         kHead + group(kVertexNames, {}) + group(kPixelNames, {"MODE_PS_1_2", "MODE_FP30"})},
        {{CG_PROFILE_FP20}, CGprofile(0), CG_PROFILE_FP20, kHead + group(kPixelNames, {}),
         kHead + group(kVertexNames, {}) + group(kPixelNames, {"MODE_FP20"})},
        {{}, CGprofile(0), CGprofile(0), kHead + group(kPixelNames, {}), kHead + group(kVertexNames, {})},
        // The pair a GL context with both ARB extensions gives, in full.
        {{CG_PROFILE_ARBVP1, CG_PROFILE_ARBFP1}, CG_PROFILE_ARBVP1, CG_PROFILE_ARBFP1,
         "#define\tMODE_CREATE_FROM_MEMORY\t(1)\n#define\tMODE_GL\t\t\t(1)\n#define\tMODE_VS_1_1\t(0)\n"
         "#define\tMODE_VS_2_0\t(0)\n#define\tMODE_VS_2_X\t(0)\n#define\tMODE_VP40\t(0)\n#define\tMODE_VP30\t(0)\n"
         "#define\tMODE_VP20\t(0)\n#define\tMODE_ARBVP1\t(1)\n#define\tMODE_PS_1_1\t(0)\n#define\tMODE_PS_1_2\t(0)\n"
         "#define\tMODE_PS_1_3\t(0)\n#define\tMODE_PS_2_0\t(0)\n#define\tMODE_PS_2_X\t(0)\n#define\tMODE_FP40\t(0)\n"
         "#define\tMODE_FP30\t(0)\n#define\tMODE_FP20\t(0)\n#define\tMODE_ARBFP1\t(0)\n",
         "#define\tMODE_CREATE_FROM_MEMORY\t(1)\n#define\tMODE_GL\t\t\t(1)\n#define\tMODE_VS_1_1\t(0)\n"
         "#define\tMODE_VS_2_0\t(0)\n#define\tMODE_VS_2_X\t(0)\n#define\tMODE_VP40\t(0)\n#define\tMODE_VP30\t(0)\n"
         "#define\tMODE_VP20\t(0)\n#define\tMODE_ARBVP1\t(0)\n#define\tMODE_PS_1_1\t(0)\n#define\tMODE_PS_1_2\t(0)\n"
         "#define\tMODE_PS_1_3\t(0)\n#define\tMODE_PS_2_0\t(0)\n#define\tMODE_PS_2_X\t(0)\n#define\tMODE_FP40\t(0)\n"
         "#define\tMODE_FP30\t(0)\n#define\tMODE_FP20\t(0)\n#define\tMODE_ARBFP1\t(1)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.vertex << " " << c.fragment);
        // Without this the profiles of the previous case would still be offered and could win the
        // choice.
        emu::cg::clearSupportedProfiles();
        for (CGprofile p : c.supported) emu::cg::addSupportedProfile(p);
        auto manager = std::make_unique<_sShaderManager>();
        // Called on its own, without initialize: the choice and the preambles need no Cg context.
        manager->chooseProfile();
        EXPECT_EQ(manager->getVertexProfile(), c.vertex);
        EXPECT_EQ(manager->getFragmentProfile(), c.fragment);
        EXPECT_EQ(join(manager->getVertexShaderMacro()), c.vertexList);
        EXPECT_EQ(join(manager->getPixelShaderMacro()), c.pixelList);
        manager->terminate();
    }
}

// The longest path is one character short of the buffer, which leaves room for the terminator. A
// longer one gives an empty root, not a shortened path.
TEST(ShaderDataRoot, IsKivDirWhenItFitsItsBuffer) {
    const std::string longest(_sShaderManager::kShaderFilePathSize - 1, 'd');
    const std::string tooLong(_sShaderManager::kShaderFilePathSize, 'd');
    struct Case {
        const char* value;  // null: unset
        std::string root;
    } cases[] = {{nullptr, ""}, {"/data/kiv", "/data/kiv"}, {longest.c_str(), longest}, {tooLong.c_str(), ""}};
    for (const Case& c : cases) {
        // The cases run in one process, so the variable has to be read at each call rather than
        // remembered from the first.
        ScopedEnv env("KIV_DIR", c.value);
        EXPECT_EQ(_sShaderManager::getShaderFilePath(), c.root);
    }
}

// Must end in "END\n": the buffer test inserts its padding four characters before the end.
const char* const kProgram = "!!ARBvp1.0\nMOV result.position, vertex.attrib[0];\nEND\n";

// A manager with a context but no shaders: its default set finds no sources
// under an empty data root.
class ShaderCompile : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.ok());
        // Has to be in place before initialize, which looks for the default shaders under this
        // root.
        ScopedEnv root("KIV_DIR", dir_.path().c_str());
        manager_ = std::make_unique<_sShaderManager>();
        // Failure is expected here and does not undo the context, which the compile tests go on to
        // use.
        EXPECT_FALSE(manager_->initialize());
        EXPECT_EQ(manager_->getVertexShaderNumber(), 0u);
        ASSERT_TRUE(cgIsContext(manager_->getCgContext()));
        includeDir_ = dir_.path() + "/inc/";
        // Borrowed from the manager, so valid only while manager_ lives.
        macros_ = manager_->getVertexShaderMacro();
    }
    void TearDown() override {
        // TearDown also runs when SetUp stopped at its first check, before the manager was made.
        if (manager_ != nullptr) manager_->terminate();
    }

    // Compiles the source after the two include files; answers the program
    // text, or null.
    bool compile(const std::string& source, std::string* text = nullptr) {
        std::string path = dir_.write("vs/main.cg", source);
        // The order here is the order in which the files are put before the source; null ends the
        // list.
        const char* includes[] = {"first.cg", "second.cg", nullptr};
        CGprofile profile = CG_PROFILE_ARBVP1;
        CGprogram program = nullptr;
        bool ok = manager_->compileShader(path.c_str(), "main", macros_, includeDir_.c_str(), includes, &profile,
                                          &program);
        // The answer and the handle must agree: a failed compile may not leave a program behind.
        EXPECT_EQ(ok, program != nullptr);
        if (program != nullptr) {
            // Copied before the program is destroyed, because the string belongs to the program.
            if (text != nullptr) *text = cgGetProgramString(program, CG_COMPILED_PROGRAM);
            cgDestroyProgram(program);
        }
        return ok;
    }

    TempDir dir_;
    std::unique_ptr<_sShaderManager> manager_;
    std::string includeDir_;
    const char** macros_ = nullptr;
};

// The number is read as hexadecimal with or without 0x. Only the one supported version passes, and
// its neighbours on both sides fail. Zero, no number or no directive at all count as "no version"
// and pass, and a blank before the slashes makes the line an ordinary comment. A number too long
// for its type is refused.
TEST_F(ShaderCompile, TheFirstIncludeFileMayNameTheVersionOfItsConventions) {
    ScopedCwd cwd(dir_.path());
    // Written up front because a missing include file would fail the compile by itself and hide
    // the version check.
    dir_.write("inc/second.cg", "// second\n");
    struct Case {
        const char* first;
        bool compiles;
    } cases[] = {
        {"//#version 20050712\n", true},       {"//#version 0x20050712\n", true},
        {"//#version\t \t0x20050712 x\n", true}, {"//#version 0\n", true},
        {"//#version\n", true},                {"// no version\n", true},
        {"", true},                            {" //#version 1\n", true},
        {"//#version 1\n", false},             {"//#version \t 0x20050713\n", false},
        {"//#version 20050711\n", false},      {"//#version FFFFFFFFFFFFFFFFFFFF\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        dir_.write("inc/first.cg", c.first);
        std::string text;
        EXPECT_EQ(compile(kProgram, &text), c.compiles);
        if (c.compiles) {
            // The compiled text is the source alone, with nothing of the macros or include files
            // in it.
            EXPECT_EQ(text, kProgram);
        }
        // A version refusal happens without a compile, so it leaves no dump either.
        EXPECT_FALSE(dir_.exists("err.cg"));
    }
}

TEST_F(ShaderCompile, AFailedCompileLeavesItsExactInputInErrCg) {
    ScopedCwd cwd(dir_.path());
    dir_.write("inc/first.cg", "//#version 0x20050712\n// first\n");
    dir_.write("inc/second.cg", "#define X 1\n");
    // A fragment program's header under the vertex profile that compile() asks for, so the
    // compiler itself rejects it.
    const std::string source = "!!ARBfp1.0\nEND\n";
    ASSERT_FALSE(compile(source));
    const std::string path = dir_.path() + "/vs/main.cg";
    // After the banner come the macros, the first include, the second and the source, joined with
    // nothing between them. Each part must therefore bring its own final newline.
    const std::string expected =
        "// *********************************************************************** \n"
        "//                 This file was generated by zaRUR2.                      \n"
        "//                                                                         \n"
        "//   orig src: " + path + " \n"
        "// *********************************************************************** \n"
        "\n"
        "\n" +
        join(macros_) + "//#version 0x20050712\n// first\n#define X 1\n" + source;
    EXPECT_EQ(dir_.read("err.cg"), expected);
}

TEST_F(ShaderCompile, MissingFilesAndTextOverItsBufferFailWithoutErrCg) {
    ScopedCwd cwd(dir_.path());
    std::string text;
    // No include files yet.
    EXPECT_FALSE(compile(kProgram));
    dir_.write("inc/first.cg", "");
    // The second include is still missing; one absent file of the list is enough to fail.
    EXPECT_FALSE(compile(kProgram));
    // An empty file counts as present.
    dir_.write("inc/second.cg", "");
    EXPECT_TRUE(compile(kProgram));
    // A source that is not there.
    const char* includes[] = {nullptr};
    CGprofile profile = CG_PROFILE_ARBVP1;
    CGprogram program = nullptr;
    // No include files are asked for, so the missing source is the only reason left to fail.
    EXPECT_FALSE(manager_->compileShader((dir_.path() + "/vs/none.cg").c_str(), "main", macros_, includeDir_.c_str(),
                                         includes, &profile, &program));
    EXPECT_EQ(program, nullptr);

    // The whole input with its terminator fills the buffer exactly; a byte
    // more is refused.
    const size_t room = _sShaderManager::kSourceBufferSize - 1 - join(macros_).size();
    std::string padded = kProgram;
    // Adds one line of '#', a comment in ARB assembly, before "END\n" so the program stays valid.
    // The program has 54 characters: with a room of 1000, 945 '#' and a newline bring it to
    // exactly 1000.
    padded.insert(padded.size() - 4, std::string(room - padded.size() - 1, '#') + "\n");
    ASSERT_EQ(padded.size(), room);
    EXPECT_TRUE(compile(padded, &text));
    EXPECT_EQ(text, padded);
    // Refused before it reaches the compiler, hence no err.cg below.
    EXPECT_FALSE(compile(padded + "\n"));
    EXPECT_FALSE(dir_.exists("err.cg"));
}

TEST(ShaderReplacement, NeedsTheGlobalManager) {
    // A precondition: the managers made in these tests are never installed as the global one, and
    // a test that left one there would make the next line meaningless.
    ASSERT_EQ(_sScene::pShaderManager, nullptr);
    EXPECT_EQ(_sShaderManager::getReplacementShader(0x10412), nullptr);
}

}  // namespace
