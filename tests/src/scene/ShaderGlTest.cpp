// The shaders on a real GL context (label gl): the default set of the
// repository's programs, lookups and descriptors, binding, the standard
// constants read back from the programs' local parameters, and pixels drawn
// through the overlay's shaders and a skinned one.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "emu/cg/CgControl.h"
#include "src/scene/GL/Shader.h"
#include "src/scene/GL/ShaderConstant.h"
#include "src/scene/GL/ShaderConstantTable.h"
#include "src/scene/GL/ShaderManager.h"
#include "src/scene/Scene.h"
#include "tests/src/scene/ShaderTestSupport.h"
#include "tests/support/Capture.h"
#include "tests/support/Display.h"
#include "tests/support/GlContext.h"
#include "tests/support/ScopedEnv.h"

// Has to come before the GL headers: glext.h declares the extension functions as callable
// prototypes, such as glProgramStringARB and glGenFramebuffers, when this macro is defined.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

namespace {

using _sSerial::_sMatrix34;
using _sSerial::_sMatrix44;
using _sSerial::_sVector4d;
using Attr = _sVertexShader::tag_VerrtexAttr;
using shadertest::near;
using shadertest::TempDir;
using testsupport::ScopedEnv;
using testsupport::StdoutCapture;

// Also fixes the sample points of the drawing test: with this viewport, clip x of -1, 0 and 1
// lands on pixel 0, 32 and 64, so (16, 32) lies in the middle of the left half.
constexpr int kSize = 64;
// Passed without a count, so the closing nullptr marks the end of the list.
const char* kIncludes[] = {"qv_shd_base.cg", "qv_shd_vsout.cg", "qv_shd_vsin.cg", "qv_shd_lgt.cg",
                           "qv_shd_tex.cg",  "qv_shd_trans.cg", "qv_shd_fog.cg",  nullptr};

// Colour channels from 0 to 255. Alpha is read from the framebuffer but dropped, so the
// comparisons say nothing about it.
struct Pixel {
    int r, g, b;
};

// A GL context on a window that is never mapped; drawing goes to a
// framebuffer object of kSize x kSize.
class ShaderGl : public ::testing::Test {
protected:
    // The context comes first because the tests compile and bind GL programs. A fatal failure here
    // keeps the test body from running, but GoogleTest still calls TearDown, which therefore has
    // to cope with a missing context.
    void SetUp() override {
        COURTSIDE_REQUIRE_DISPLAY();
        gl = std::make_unique<testsupport::GlContext>(kSize, kSize);
        ASSERT_TRUE(gl->ok());
    }

    // The order matters. The scene's pointer is cleared before the manager it points to goes away,
    // and the manager terminates while the GL context that holds its programs still exists. The
    // context goes last. A test may have terminated the manager already, so terminate() can run
    // twice, or have reset it, which leaves nothing to do here.
    void TearDown() override {
        _sScene::pShaderManager = nullptr;
        if (manager != nullptr) manager->terminate();
        manager.reset();
        // Without a working context there are no GL objects to delete, and GL calls must not be
        // made.
        if (gl == nullptr || !gl->ok()) return;
        if (framebuffer != 0) glDeleteFramebuffers(1, &framebuffer);
        if (renderbuffer != 0) glDeleteRenderbuffers(1, &renderbuffer);
        gl.reset();
    }

    // The manager with the default set of data/kiv; nothing on standard
    // error.
    void startDefault() {
        // The variable is set for the length of this function, which covers initialize(). The
        // manager is built here rather than in SetUp because some tests need one that has loaded
        // no default programs.
        ScopedEnv root("KIV_DIR", COURTSIDE_KIV_DIR);
        manager = std::make_unique<_sShaderManager>();
        // Captures file descriptor 2, standard error, despite the name of the type. An empty
        // string from stop() shows that no program produced a message while it was loaded.
        StdoutCapture err(2);
        ASSERT_TRUE(manager->initialize());
        EXPECT_EQ(err.stop(), "");
    }

    // Creates the colour target and leaves it bound, so later draws, clears and glReadPixels calls
    // in the test work on it. There is no depth buffer: later quads simply paint over earlier
    // ones. The black clear colour set here also serves the test's second glClear.
    void drawToFramebuffer() {
        glGenRenderbuffers(1, &renderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kSize, kSize);
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
        // Drawing to an incomplete framebuffer is an error in GL, so nothing read back afterwards
        // would mean anything.
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        glViewport(0, 0, kSize, kSize);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // Coordinates count from the lower left corner, as GL does, so a larger y is higher in the
    // picture.
    static Pixel pixel(int x, int y) {
        unsigned char p[4] = {};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return {p[0], p[1], p[2]};
    }

    // Declared before the manager, and members are destroyed in reverse order, so the context
    // outlives the manager even if TearDown did not release them.
    std::unique_ptr<testsupport::GlContext> gl;
    // 0 means not created; TearDown deletes a framebuffer or renderbuffer name that is not 0.
    GLuint framebuffer = 0;
    GLuint renderbuffer = 0;
    std::unique_ptr<_sShaderManager> manager;
};

::testing::AssertionResult looksLike(Pixel p, Pixel want) {
    // One step of tolerance per channel absorbs rounding to eight bits: 0.5 becomes 127.5 and may
    // be stored as 127 or 128.
    if (std::abs(p.r - want.r) <= 1 && std::abs(p.g - want.g) <= 1 && std::abs(p.b - want.b) <= 1)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << p.r << ", " << p.g << ", " << p.b << ") instead of (" << want.r
                                         << ", " << want.g << ", " << want.b << ")";
}

// Loads the text again into its program: GL's error position for it.
GLint errorPositionOf(GLenum target, GLuint id, const char* text) {
    // Leaves this program bound to the target, so a caller that depends on another binding has to
    // restore it.
    glBindProgramARB(target, id);
    glProgramStringARB(target, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(std::strlen(text)), text);
    // GL reports -1 for a load without an error and otherwise a position from 0 upward. Starting
    // at -2 keeps a query that wrote nothing from passing as success.
    GLint position = -2;
    glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &position);
    return position;
}

// Ordered by ID: entry i is the name expected from getVertexShaderByID(i), so a change in the
// order of registration has to be made here too.
const char* const kVertexNames[] = {"vs",        "vs_C",        "vs_L",        "vs_T",       "vs_T2",
                                    "vs_C_T",    "vs_C_T2",     "vs_L_C",      "vs_L_T",     "vs_L_T2",
                                    "vs_L_C_T",  "vs_L_C_T2",   "vs_L_W2",     "vs_L_W4",    "vs_L_T_W2",
                                    "vs_L_T_W4", "vs_L_B_T",    "vs_L_B_T2",   "vs_L_B_T_W2", "vs_L_B_T_W4"};
// Ordered by ID like the vertex names; the IDs of pixel shaders count separately from 0.
const char* const kPixelNames[] = {"ps_C", "ps_C_T", "ps_C_T2", "ps_N_T", "ps_N_T2"};

TEST_F(ShaderGl, AllDefaultProgramsLoadWithoutAnError) {
    startDefault();
    EXPECT_EQ(manager->getVertexProfile(), CG_PROFILE_ARBVP1);
    EXPECT_EQ(manager->getFragmentProfile(), CG_PROFILE_ARBFP1);
    ASSERT_EQ(manager->getVertexShaderNumber(), 20u);
    ASSERT_EQ(manager->getPixelShaderNumber(), 5u);
    ASSERT_EQ(manager->getShaderNumber(), 20u);
    // 20 vertex and 5 pixel programs. The 20 shaders are pairs of these and add no programs of
    // their own.
    EXPECT_EQ(emu::cg::programCount(), 25);
    for (uint32_t i = 0; i < 20; ++i) {
        _sVertexShader* vs = manager->getVertexShaderByID(i);
        ASSERT_NE(vs, nullptr);
        SCOPED_TRACE(vs->getName());
        EXPECT_STREQ(vs->getName(), kVertexNames[i]);
        EXPECT_EQ(vs->getID(), static_cast<int32_t>(i));
        EXPECT_NE(vs->getProgramID(), 0u);
        // GL keeps the error position of the last load alone, so after the whole set has been
        // loaded it says nothing about the earlier programs. Loading the compiled text again gives
        // a result for this one.
        EXPECT_EQ(errorPositionOf(GL_VERTEX_PROGRAM_ARB, vs->getProgramID(),
                                  cgGetProgramString(vs->getProgram(), CG_COMPILED_PROGRAM)),
                  -1);
    }
    for (uint32_t i = 0; i < 5; ++i) {
        _sPixelShader* ps = manager->getPixelShaderByID(i);
        ASSERT_NE(ps, nullptr);
        SCOPED_TRACE(ps->getName());
        EXPECT_STREQ(ps->getName(), kPixelNames[i]);
        EXPECT_EQ(errorPositionOf(GL_FRAGMENT_PROGRAM_ARB, ps->getProgramID(),
                                  cgGetProgramString(ps->getProgram(), CG_COMPILED_PROGRAM)),
                  -1);
    }
    // Called here rather than left to TearDown so that the counts can be checked: terminate() must
    // release the Cg programs and the context, not just the manager's tables.
    manager->terminate();
    EXPECT_EQ(emu::cg::programCount(), 0);
    EXPECT_EQ(emu::cg::contextCount(), 0);
    // The counts stay; the slots are empty.
    EXPECT_EQ(manager->getShaderNumber(), 20u);
    // An ID below the remaining count gives nullptr after terminate(), so the count alone does not
    // promise a shader.
    EXPECT_EQ(manager->getShaderByID(0), nullptr);
    manager.reset();
}

TEST_F(ShaderGl, ShadersAreFoundByIdNameAndDescriptor) {
    startDefault();
    // Ordered by shader ID, which differs from the order of the vertex programs: shader 5 is
    // s_L_C, while vertex program 5 is vs_C_T. The two kinds of ID must not be mixed.
    struct Pair {
        const char* shader;
        const char* vertex;
        const char* pixel;
    } pairs[] = {
        {"s", "vs", "ps_C"},          {"s_C", "vs_C", "ps_C"},          {"s_L", "vs_L", "ps_C"},
        {"s_T", "vs_T", "ps_C_T"},    {"s_T2", "vs_T2", "ps_C_T2"},     {"s_L_C", "vs_L_C", "ps_C"},
        {"s_C_T", "vs_C_T", "ps_C_T"}, {"s_C_T2", "vs_C_T2", "ps_C_T2"}, {"s_L_T", "vs_L_T", "ps_C_T"},
        {"s_L_T2", "vs_L_T2", "ps_C_T2"}, {"s_L_C_T", "vs_L_C_T", "ps_C_T"}, {"s_L_C_T2", "vs_L_C_T2", "ps_C_T2"},
        {"s_L_W2", "vs_L_W2", "ps_C"}, {"s_L_W4", "vs_L_W4", "ps_C"}, {"s_L_T_W2", "vs_L_T_W2", "ps_C_T"},
        {"s_L_T_W4", "vs_L_T_W4", "ps_C_T"}, {"s_L_B_T", "vs_L_B_T", "ps_N_T"}, {"s_L_B_T2", "vs_L_B_T2", "ps_N_T2"},
        {"s_L_B_T_W2", "vs_L_B_T_W2", "ps_N_T"}, {"s_L_B_T_W4", "vs_L_B_T_W4", "ps_N_T"},
    };
    for (uint32_t id = 0; id < 20; ++id) {
        _sShader* s = manager->getShaderByID(id);
        ASSERT_NE(s, nullptr);
        EXPECT_STREQ(s->getName(), pairs[id].shader);
        EXPECT_EQ(s->getID(), id);
        // Compares pointers: the lookups by name and by ID must lead to the same object, not to
        // equal copies.
        EXPECT_EQ(manager->getShaderByName(pairs[id].shader), s);
        EXPECT_STREQ(s->getVertexShader()->getName(), pairs[id].vertex);
        EXPECT_STREQ(s->getPixelShader()->getName(), pairs[id].pixel);
    }
    EXPECT_STREQ(manager->getShaderByID(19)->getName(), "s_L_B_T_W4");
    // The first ID past the end of each table, then unknown and null names. These lookups answer
    // nullptr and do not fail otherwise.
    EXPECT_EQ(manager->getShaderByID(20), nullptr);
    EXPECT_EQ(manager->getVertexShaderByID(20), nullptr);
    EXPECT_EQ(manager->getPixelShaderByID(5), nullptr);
    EXPECT_EQ(manager->getShaderByName("s_X"), nullptr);
    EXPECT_EQ(manager->getShaderByName(nullptr), nullptr);
    EXPECT_EQ(manager->getVertexDeclarationByID(0), nullptr);
    EXPECT_EQ(manager->getVertexDeclarationNumber(), 0u);

    // The exact descriptors that have a shader. Both 0x100 and 0x200 lead to the lit "_L" shaders,
    // which is why several names appear twice. 0x200000 does not change the result: 0x01010A and
    // 0x21010A both give s_L_T_W2.
    struct Desc {
        uint32_t descriptor;
        const char* shader;
    } table[] = {
        {0x000002, "s"},          {0x000402, "s_C"},        {0x000102, "s_L"},        {0x000202, "s_L"},
        {0x000502, "s_L_C"},      {0x000602, "s_L_C"},      {0x00010A, "s_L_W2"},     {0x00020A, "s_L_W2"},
        {0x000112, "s_L_W4"},     {0x000212, "s_L_W4"},     {0x010002, "s_T"},        {0x020002, "s_T2"},
        {0x010402, "s_C_T"},      {0x020402, "s_C_T2"},     {0x010102, "s_L_T"},      {0x010202, "s_L_T"},
        {0x020102, "s_L_T2"},     {0x020202, "s_L_T2"},     {0x010502, "s_L_C_T"},    {0x010602, "s_L_C_T"},
        {0x020502, "s_L_C_T2"},   {0x020602, "s_L_C_T2"},   {0x01010A, "s_L_T_W2"},   {0x01020A, "s_L_T_W2"},
        {0x21010A, "s_L_T_W2"},   {0x21020A, "s_L_T_W2"},   {0x010112, "s_L_T_W4"},   {0x010212, "s_L_T_W4"},
        {0x210112, "s_L_T_W4"},   {0x210212, "s_L_T_W4"},   {0x110102, "s_L_B_T"},    {0x110202, "s_L_B_T"},
        {0x120102, "s_L_B_T2"},   {0x120202, "s_L_B_T2"},   {0x11010A, "s_L_B_T_W2"}, {0x11020A, "s_L_B_T_W2"},
        {0x110112, "s_L_B_T_W4"}, {0x110212, "s_L_B_T_W4"},
    };
    // Every combination of the descriptor bits: only the 38 have a shader.
    const uint32_t bits[] = {0x2, 0x8, 0x10, 0x100, 0x200, 0x400, 0x10000, 0x20000, 0x100000, 0x200000, 0x1};
    int found = 0;
    // The 11 bits are distinct, so the 2048 masks give 2048 different descriptors. Mask 0x21, for
    // instance, picks bits[0] and bits[5], which makes 0x2 | 0x400 = 0x402 and should find s_C.
    for (uint32_t mask = 0; mask < (1u << 11); ++mask) {
        uint32_t d = 0;
        for (uint32_t b = 0; b < 11; ++b)
            if (mask & (1u << b)) d |= bits[b];
        // Stays nullptr when the table lacks the descriptor, and the lookup must then give nullptr
        // as well rather than a near match.
        const char* want = nullptr;
        for (const Desc& t : table)
            if (t.descriptor == d) want = t.shader;
        _sShader* s = manager->getShaderByDesc(d);
        if (want == nullptr) {
            EXPECT_EQ(s, nullptr) << std::hex << d;
        } else {
            // Counting the hits guards the table itself: an entry with a bit missing from the list
            // above would never be tried, and the total would fall short of 38.
            ++found;
            ASSERT_NE(s, nullptr) << std::hex << d;
            EXPECT_STREQ(s->getName(), want) << std::hex << d;
        }
    }
    EXPECT_EQ(found, 38);
    EXPECT_EQ(manager->getShaderByDesc(0x030002), nullptr);

    // getReplacementShader is static and is handed no manager, so the scene's pointer is set
    // before it is called. TearDown clears the pointer again.
    _sScene::pShaderManager = manager.get();
    // Unlike the lookup by descriptor, a replacement is found for each of these. It is not the
    // closest exact match either: 0x020102 belongs to s_L_T2 in the table above, yet its
    // replacement is s_L. When 0x8 and 0x10 are both set, as in 0x01011A, the "_W4" shader wins.
    struct Replacement {
        uint32_t descriptor;
        const char* shader;
    } replacements[] = {
        {0x010412, "s"},         // coloured with weights: no such shader
        {0x01011A, "s_L_T_W4"},  // lit, textured, both weight bits
        {0x00041A, "s"},
        {0x030602, "s_L_T"},
        {0x020102, "s_L"},       // without 0x10000 the base loses its texture
        {0x000800, "s"},
        {0x000008, "s"},         // 0x12: no shader
        {0x000108, "s_L_W4"},
    };
    for (const Replacement& r : replacements) {
        _sShader* s = _sShaderManager::getReplacementShader(r.descriptor);
        ASSERT_NE(s, nullptr) << std::hex << r.descriptor;
        EXPECT_STREQ(s->getName(), r.shader) << std::hex << r.descriptor;
    }
}

TEST_F(ShaderGl, VertexInputRecordsNameTheAttributesTheProgramsRead) {
    startDefault();
    struct Case {
        const char* vertex;
        // The generic attribute number for each input, or -1 where the program does not read it.
        // The drawing test relies on the same numbers: 3 for the colour, 8 for the first texture
        // coordinate, 2 for the normal, 1 and 7 for the two weight words.
        int32_t index[Attr::INPUT_NUMBER];  // Position .. Weight1
    } cases[] = {
        {"vs", {0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
        {"vs_C_T", {0, -1, -1, -1, 8, 9, -1, -1, 3, -1, -1}},
        {"vs_L_W4", {0, 2, -1, -1, -1, -1, -1, -1, -1, 1, 7}},
        {"vs_L_B_T", {0, 2, -1, 14, 8, 9, -1, -1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vertex);
        Attr* attr = manager->getVertexShaderByName(c.vertex)->getVertexAttr();
        for (uint32_t i = 0; i < Attr::INPUT_NUMBER; ++i) EXPECT_EQ(attr->element[i].index, c.index[i]) << i;
    }
    // The record also holds how many components the program takes: here three of the position,
    // four of the tangent and two of the texture coordinate.
    Attr* bump = manager->getVertexShaderByName("vs_L_B_T")->getVertexAttr();
    EXPECT_EQ(bump->element[Attr::POSITION].componentNumber, 3);
    EXPECT_EQ(bump->element[Attr::TANGENT].componentNumber, 4);
    EXPECT_EQ(bump->element[Attr::TEXCOORD0].componentNumber, 2);
}

TEST_F(ShaderGl, AddingUnderAnExistingNameKeepsTheIdAndReplacesTheProgram) {
    startDefault();
    const std::string root = COURTSIDE_KIV_DIR;
    const std::string inc = root + "/shader/Cg/inc/";
    // The pointer is kept across the replacement on purpose: shaders refer to their vertex shader
    // by pointer, so the object has to stay in place while its program changes.
    _sVertexShader* vsC = manager->getVertexShaderByName("vs_C");
    const GLuint oldProgram = vsC->getProgramID();
    // The old program reads the colour from attribute 3 and the replacement does not read it. The
    // later -1 thus shows that the input record was rebuilt along with the program.
    ASSERT_EQ(vsC->getVertexAttr()->element[Attr::COLOR].index, 3);
    // Loads the source of "vs" under the name "vs_C", so that the old and the new program can be
    // told apart.
    ASSERT_TRUE(manager->addVertexShader("vs_C", (root + "/shader/Cg/vs/vs.cg").c_str(),
                                         manager->getVertexShaderMacro(), inc.c_str(), kIncludes, CGprofile(0)));
    EXPECT_EQ(manager->getVertexShaderByName("vs_C"), vsC);
    EXPECT_EQ(vsC->getID(), 1);
    EXPECT_EQ(manager->getVertexShaderNumber(), 20u);
    // The old GL program must be gone, not merely unreferenced. The Cg count of 25 below says the
    // same for the Cg side: one program destroyed, one created.
    EXPECT_FALSE(glIsProgramARB(oldProgram));
    EXPECT_EQ(vsC->getVertexAttr()->element[Attr::COLOR].index, -1);
    EXPECT_EQ(emu::cg::programCount(), 25);

    _sShader* sC = manager->getShaderByName("s_C");
    // For a pair too, an existing name keeps its object and ID, here 1, while both of its programs
    // are exchanged.
    ASSERT_TRUE(manager->addShader("s_C", "vs", "ps_C_T"));
    EXPECT_EQ(manager->getShaderByName("s_C"), sC);
    EXPECT_EQ(sC->getID(), 1u);
    EXPECT_STREQ(sC->getVertexShader()->getName(), "vs");
    EXPECT_STREQ(sC->getPixelShader()->getName(), "ps_C_T");
    // Both halves must be registered already. A pair with an unknown half is refused and takes no
    // slot, so the count stays at 20.
    EXPECT_FALSE(manager->addShader("s_new", "vs", "ps_none"));
    EXPECT_FALSE(manager->addShader("s_new", "vs_none", "ps_C"));
    EXPECT_EQ(manager->getShaderNumber(), 20u);

    // A new name is appended and gets the old count as its ID: 5 for the sixth pixel shader, and
    // 20 for the shader made from it.
    ASSERT_TRUE(manager->addPixelShader("ps_more", (root + "/shader/Cg/ps/ps_C.cg").c_str(),
                                        manager->getPixelShaderMacro(), inc.c_str(), kIncludes, CGprofile(0)));
    EXPECT_EQ(manager->getPixelShaderByName("ps_more")->getID(), 5);
    ASSERT_TRUE(manager->addShader("s_more", "vs", "ps_more"));
    EXPECT_EQ(manager->getShaderByName("s_more")->getID(), 20u);
    // A vertex program is no fragment program.
    EXPECT_FALSE(manager->addPixelShader("ps_wrong", (root + "/shader/Cg/vs/vs.cg").c_str(),
                                         manager->getPixelShaderMacro(), inc.c_str(), kIncludes, CGprofile(0)));
    // The refused program took no slot: 5 default ones and "ps_more".
    EXPECT_EQ(manager->getPixelShaderNumber(), 6u);
}

TEST_F(ShaderGl, BindingBindsBothProgramsOnEveryCall) {
    startDefault();
    _sShader* s = manager->getShaderByName("s_C_T");
    manager->loadShader(s);
    GLint vp = 0, fp = 0;
    // Asks GL itself for the bound program, so the check does not depend on the manager's own
    // record of the current shader.
    glGetProgramivARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_BINDING_ARB, &vp);
    glGetProgramivARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_BINDING_ARB, &fp);
    EXPECT_EQ(static_cast<GLuint>(vp), s->getVertexShader()->getProgramID());
    EXPECT_EQ(static_cast<GLuint>(fp), s->getPixelShader()->getProgramID());
    EXPECT_TRUE(glIsEnabled(GL_VERTEX_PROGRAM_ARB));
    EXPECT_TRUE(glIsEnabled(GL_FRAGMENT_PROGRAM_ARB));
    EXPECT_EQ(_sShaderManager::getCurrentVertexShader(), s->getVertexShader());
    EXPECT_EQ(_sShaderManager::getCurrentPixelShader(), s->getPixelShader());
    EXPECT_EQ(_sShaderManager::getVertexAttr(), s->getVertexShader()->getVertexAttr());

    // The same shader again binds again.
    glBindProgramARB(GL_VERTEX_PROGRAM_ARB, 0);
    // Unbinding behind the manager's back makes a skipped load visible: if loadShader returned
    // early for a shader it holds as current, the bindings would still be 0 below.
    glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, 0);
    manager->loadShader(s);
    glGetProgramivARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_BINDING_ARB, &vp);
    glGetProgramivARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_BINDING_ARB, &fp);
    EXPECT_EQ(static_cast<GLuint>(vp), s->getVertexShader()->getProgramID());
    EXPECT_EQ(static_cast<GLuint>(fp), s->getPixelShader()->getProgramID());

    // Forgets the current vertex and pixel shader; the shaders themselves stay registered, as the
    // next load of the same one shows.
    _sShaderManager::clearShadowingShader();
    EXPECT_EQ(_sShaderManager::getCurrentVertexShader(), nullptr);
    EXPECT_EQ(_sShaderManager::getCurrentPixelShader(), nullptr);
    // Loaded again so that the current shader is set when terminate() runs. Otherwise the null
    // checks after it would pass because of the clear above.
    manager->loadShader(s);
    manager->terminate();
    EXPECT_EQ(_sShaderManager::getCurrentVertexShader(), nullptr);
    EXPECT_EQ(_sShaderManager::getVertexAttr(), nullptr);
}

TEST_F(ShaderGl, AProgramGlRefusesIsReportedAndStaysRegistered) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    // Points the manager at a fresh directory without shader sources. initialize() then reports
    // failure, but programs can still be added afterwards, and the tables start out empty.
    ScopedEnv root("KIV_DIR", dir.path().c_str());
    manager = std::make_unique<_sShaderManager>();
    EXPECT_FALSE(manager->initialize());
    // The header is a valid one for a vertex program, but FOO is no instruction, so the text
    // reaches GL and is refused there.
    const std::string path = dir.write("bad.cg", "!!ARBvp1.0\nFOO result.position;\nEND\n");
    const char* none[] = {nullptr};
    // Started after initialize(), so that whatever the failed start may print stays out of the
    // text compared below.
    StdoutCapture err(2);
    // Returns true although GL refuses the text: registration and GL's verdict are separate, and
    // the error is reported on standard error alone.
    EXPECT_TRUE(manager->addVertexShader("bad", path.c_str(), manager->getVertexShaderMacro(), "", none,
                                         CGprofile(0)));
    std::string text = err.stop();
    // GL keeps the position and the message of the last load.
    GLint position = -1;
    // Must be read before another program is loaded, since the next load overwrites both the
    // position and the message.
    glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &position);
    EXPECT_NE(position, -1);
    const char* message = reinterpret_cast<const char*>(glGetString(GL_PROGRAM_ERROR_STRING_ARB));
    ASSERT_NE(message, nullptr);
    EXPECT_NE(std::string(message), "");
    // The exact layout counts: the position on the first line, then GL's message, then one more
    // newline.
    EXPECT_EQ(text, "Program error at position: " + std::to_string(position) + "\n" + message + "\n");
    EXPECT_EQ(manager->getVertexShaderNumber(), 1u);
    EXPECT_NE(manager->getVertexShaderByName("bad"), nullptr);
}

// "#var" lines of a constant: one line, or one per element from 0.
std::string declare(const char* type, const char* name, int reg, int elements = 0, int registers = 1) {
    // Zero elements means a plain constant. A matrix spans several registers on one line:
    // declare("float4x4", "mtxWorld", 6, 0, 4) gives "c[6], 4". One element is a different case:
    // it is still an array and is named "aHalfVector[0]".
    if (elements == 0) {
        std::string res = "c[" + std::to_string(reg) + "]" + (registers > 1 ? ", " + std::to_string(registers) : "");
        return std::string("#var ") + type + " " + name + " :  : " + res + " : -1 : 1\n";
    }
    std::string out;
    // Elements take consecutive registers: four from register 2 become c[2] to c[5]. The register
    // count per element is not used here, so this form suits elements of one register. GL treats
    // lines that start with # as comments.
    for (int i = 0; i < elements; ++i)
        out += std::string("#var ") + type + " " + name + "[" + std::to_string(i) + "] :  : c[" +
               std::to_string(reg + i) + "] : -1 : 1\n";
    return out;
}

// Reaches beyond the highest register the tests read back. That is c[257], the one after a blend
// array of 256 rows starting at c[1].
constexpr int kLocals = 300;
// Marks a register that was not written. Where a test puts 9 into the store as well, in the z and
// w of UV values, it expects 0 in the register, so the marker cannot be mistaken for an upload.
const _sVector4d kSentinel = {9.0f, 9.0f, 9.0f, 9.0f};

// A pair of programs that declare the given lines and do nothing of note;
// every local parameter starts as kSentinel.
class TestShader {
public:
    // The text is already ARB assembly, with the declarations placed right after the header. Both
    // halves are initialized before fill(), which needs their GL program names.
    TestShader(const std::string& vertexLines, const std::string& pixelLines) : ctx(cgCreateContext()) {
        std::string vp = "!!ARBvp1.0\n" + vertexLines + "MOV result.position, vertex.attrib[0];\nEND\n";
        std::string fp = "!!ARBfp1.0\n" + pixelLines + "MOV result.color, fragment.color;\nEND\n";
        vs = std::make_unique<_sVertexShader>(
            0, "tv", cgCreateProgram(ctx, CG_SOURCE, vp.c_str(), CG_PROFILE_ARBVP1, "main", nullptr));
        ps = std::make_unique<_sPixelShader>(
            0, "tp", cgCreateProgram(ctx, CG_SOURCE, fp.c_str(), CG_PROFILE_ARBFP1, "main", nullptr));
        vs->initialize();
        ps->initialize();
        shader = std::make_unique<_sShader>(0, "t", vs.get(), ps.get());
        fill();
    }
    // The shader holds plain pointers to both halves and goes first. The halves go before the
    // context, because cgDestroyContext deletes the programs that belong to it.
    ~TestShader() {
        shader.reset();
        vs.reset();
        ps.reset();
        cgDestroyContext(ctx);
    }
    // Local parameters belong to the program object, so both programs are bound and filled
    // separately. They stay bound afterwards. Call this again between steps, or values from an
    // earlier load could pass for new ones.
    void fill() const {
        glBindProgramARB(GL_VERTEX_PROGRAM_ARB, vs->getProgramID());
        glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, ps->getProgramID());
        for (GLuint i = 0; i < kLocals; ++i) {
            glProgramLocalParameter4fARB(GL_VERTEX_PROGRAM_ARB, i, 9.0f, 9.0f, 9.0f, 9.0f);
            glProgramLocalParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, i, 9.0f, 9.0f, 9.0f, 9.0f);
        }
    }
    // A local parameter of the bound program of the target.
    static _sVector4d local(GLenum target, GLuint index) {
        // Reads whatever program is bound now, not a particular TestShader's. It gives the
        // expected values after fill() or after loadShader with this shader.
        GLfloat f[4] = {};
        glGetProgramLocalParameterfvARB(target, index, f);
        return {f[0], f[1], f[2], f[3]};
    }
    static _sVector4d vertex(GLuint index) { return local(GL_VERTEX_PROGRAM_ARB, index); }
    static _sVector4d pixel(GLuint index) { return local(GL_FRAGMENT_PROGRAM_ARB, index); }

    CGcontext ctx;
    std::unique_ptr<_sVertexShader> vs;
    std::unique_ptr<_sPixelShader> ps;
    std::unique_ptr<_sShader> shader;
};

TEST_F(ShaderGl, LightConstantsReachBothProgramsAsTheStoreSays) {
    // Not initialized on purpose: this test needs only the constant store and loadShader, while
    // the programs come from TestShader and its own Cg context.
    manager = std::make_unique<_sShaderManager>();
    // Register map for the checks below. Vertex: 0 light number, 1 ambient, 2-5 aLighting, 6-9
    // diffuse, 10-15 directions, 16 opacity, 17 camera, 18 half vector. Pixel: 0-3 diffuse, 4
    // opacity, 5 camera, 6 ambient.
    TestShader t(declare("float4", "sLightNumber", 0) + declare("float4", "vAmbientColor", 1) +
                     declare("float", "aLighting", 2, 4) + declare("float4", "aDiffuseColor", 6, 4) +
                     declare("float4", "aLightDirection", 10, 6) + declare("float", "fOpacity", 16) +
                     declare("float4", "vCameraPosition", 17) + declare("float4", "aHalfVector", 18, 1),
                 declare("float4", "aDiffuseColor", 0, 4) + declare("float", "fOpacity", 4) +
                     declare("float4", "vCameraPosition", 5) + declare("float4", "vAmbientColor", 6));
    _sShaderConstant* c = manager->getShaderConstant();
    c->materialAmbient = {0.5f, 0.25f, 1.0f, 1.0f};
    c->materialEmission = {0.125f, 0.25f, 0.5f, 0.75f};
    c->cameraPosition = {1.0f, 2.0f, 3.0f, 1.0f};
    c->materialOpacity = 0.5f;
    for (int i = 0; i < 4; ++i) c->lightDirection[i] = {0.0f, 0.0f, static_cast<float>(i + 1), 1.0f};

    // No lights: white light ambient, zero colours, nothing for aLighting.
    glColor4f(0.0f, 0.0f, 0.0f, 0.0f);
    // The current GL colour was set to zero just before, so the white read back must come from the
    // load itself.
    manager->loadShader(t.shader.get());
    GLfloat colour[4] = {};
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_TRUE(near({colour[0], colour[1], colour[2], colour[3]}, _sVector4d::one));
    EXPECT_TRUE(near(TestShader::vertex(0), {0.0f, 0.0f, 0.0f, 0.0f}));
    // Ambient material times white light plus emission: 0.5 + 0.125 = 0.625, 0.25 + 0.25 = 0.5, 1
    // + 0.5 = 1.5. The sum is not clamped to 1, and w is sent as 0 although both inputs have one.
    EXPECT_TRUE(near(TestShader::vertex(1), {0.625f, 0.5f, 1.5f, 0.0f}));
    EXPECT_TRUE(near(TestShader::vertex(2), kSentinel));
    for (GLuint i = 6; i < 10; ++i) EXPECT_TRUE(near(TestShader::vertex(i), _sVector4d::zero)) << i;
    for (GLuint i = 0; i < 4; ++i)
        EXPECT_TRUE(near(TestShader::vertex(10 + i), {0.0f, 0.0f, static_cast<float>(i + 1), 1.0f})) << i;
    // Six declared, four in the store.
    EXPECT_TRUE(near(TestShader::vertex(14), kSentinel));
    EXPECT_TRUE(near(TestShader::vertex(15), kSentinel));
    EXPECT_TRUE(near(TestShader::vertex(16), {0.5f, 0.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(near(TestShader::vertex(17), {1.0f, 2.0f, 3.0f, 1.0f}));
    // The pixel program gets the shared ones only.
    EXPECT_TRUE(near(TestShader::pixel(4), {0.5f, 0.0f, 0.0f, 0.0f}));
    // Declared in the pixel program but left alone, since the camera position goes to the vertex
    // program alone.
    EXPECT_TRUE(near(TestShader::pixel(5), kSentinel));
    EXPECT_TRUE(near(TestShader::pixel(6), {0.625f, 0.5f, 1.5f, 0.0f}));

    // Two lights into four registers; the others zero.
    t.fill();
    // From here two of the four lights count. Light 2 gets sevens so that an upload that ignored
    // the number would show in c[8].
    c->lightNumber = 2;
    c->materialDiffuse = {1.0f, 0.5f, 0.25f, 1.0f};
    c->lightDiffuse[0] = {0.5f, 0.5f, 0.5f, 1.0f};
    c->lightDiffuse[1] = {1.0f, 1.0f, 0.0f, 1.0f};
    c->lightDiffuse[2] = {7.0f, 7.0f, 7.0f, 7.0f};
    manager->loadShader(t.shader.get());
    // Material times light for each channel: 1 x 0.5 = 0.5, 0.5 x 0.5 = 0.25, 0.25 x 0.5 = 0.125,
    // with w set to 0. The second light has no blue. The declared entries without a light are
    // zeroed, not skipped.
    const _sVector4d diffuse[4] = {{0.5f, 0.25f, 0.125f, 0.0f}, {1.0f, 0.5f, 0.0f, 0.0f}, {}, {}};
    for (GLuint i = 0; i < 4; ++i) {
        EXPECT_TRUE(near(TestShader::vertex(6 + i), diffuse[i])) << i;
        EXPECT_TRUE(near(TestShader::pixel(i), diffuse[i])) << i;
    }
    EXPECT_TRUE(near(TestShader::vertex(0), {2.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(near(TestShader::vertex(2), _sVector4d::zero));
    EXPECT_TRUE(near(TestShader::vertex(3), _sVector4d::zero));
    // Unlike the diffuse colours, aLighting is written for the lights in use and no further: c[2]
    // and c[3] here, while c[4] keeps its old content.
    EXPECT_TRUE(near(TestShader::vertex(4), kSentinel));

    // A light straight against the view: E.x is nudged, H stays defined.
    c->lightNumber = 1;
    c->cameraDirection = {1.0f, 0.0f, 0.0f, 0.0f};
    c->lightDirection[0] = {-1.0f, 0.0f, 0.0f, 1.0f};
    // The two directions, (1, 0, 0) and (-1, 0, 0), add up to zero, which cannot be normalized.
    // The nudge leaves a tiny sum along x, and that normalizes to (1, 0, 0).
    manager->loadShader(t.shader.get());
    EXPECT_TRUE(near(TestShader::vertex(18), {1.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(c->halfVector[0], (_sVector4d{1.0f, 0.0f, 0.0f, 0.0f}));

    // More than 256 integers are refused; 256 are written.
    const _sShaderConstantTable* table = t.vs->getShaderConstTable();
    std::vector<int32_t> values(257, 3);
    t.fill();
    glBindProgramARB(GL_VERTEX_PROGRAM_ARB, t.vs->getProgramID());
    // The refusal is complete: register 0 still holds the marker, so nothing was written before
    // the count was checked.
    EXPECT_FALSE(table->setIntArray({0, 1, 1, 1, 2}, 257, values.data()));
    EXPECT_TRUE(near(TestShader::vertex(0), kSentinel));
    EXPECT_TRUE(table->setIntArray({0, 1, 1, 1, 2}, 256, values.data()));
    // Integers arrive as floats in x, with y, z and w at 0. Register 255 is the last of the 256,
    // and 256 must stay untouched.
    EXPECT_TRUE(near(TestShader::vertex(255), {3.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(near(TestShader::vertex(256), kSentinel));
}

TEST_F(ShaderGl, MatricesGoByColumnsAndUvAndFogFollowTheStore) {
    manager = std::make_unique<_sShaderManager>();
    // vUVOffset1 is left out on purpose, between two offsets that are declared. The matrices take
    // four registers each: 6-9, 10-13 and 14-17.
    TestShader t(declare("float2", "vUVOffset0", 0) + declare("float2", "vUVOffset2", 1) +
                     declare("float2", "vUVScale0", 2) + declare("float2", "vUVScale1", 3) +
                     declare("float", "sUVSetIndex0", 4) + declare("float4", "vFogParameter", 5) +
                     declare("float4x4", "mtxWorld", 6, 0, 4) + declare("float4x4", "mtxWorldView", 10, 0, 4) +
                     declare("float4x4", "mtxWorldViewProj", 14, 0, 4),
                 declare("float4x4", "mtxWorld", 0, 0, 4) + declare("float2", "vUVOffset0", 4));
    _sShaderConstant* c = manager->getShaderConstant();
    // Model and texture offsets add up: 0.25 + 0.5 = 0.75 and 0.5 + 0.25 = 0.75. The scales below
    // multiply instead: 2 x 0.5 = 1 and 3 x 2 = 6. The nines in z and w must not reach the
    // program.
    c->modelUVOffset[0] = {0.25f, 0.5f, 9.0f, 9.0f};
    c->textureUVOffset[0] = {0.5f, 0.25f, 9.0f, 9.0f};
    // Not zero, so that an upload of the third offset would be noticed; c[1] must keep the marker.
    c->modelUVOffset[2] = {1.0f, 1.0f, 1.0f, 1.0f};
    c->modelUVScale[0] = {2.0f, 3.0f, 9.0f, 9.0f};
    c->textureUVScale[0] = {0.5f, 2.0f, 9.0f, 9.0f};
    c->modelUVScale[1] = {4.0f, 1.0f, 1.0f, 1.0f};
    c->uvSetIndex[0] = 1;
    c->fogScale = 2.0f;
    c->fogBias = -1.0f;
    manager->loadShader(t.shader.get());
    EXPECT_TRUE(near(TestShader::vertex(0), {0.75f, 0.75f, 0.0f, 0.0f}));
    // vUVOffset1 is missing: the offsets stop there.
    EXPECT_TRUE(near(TestShader::vertex(1), kSentinel));
    EXPECT_TRUE(near(TestShader::vertex(2), {1.0f, 6.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(near(TestShader::vertex(3), {4.0f, 1.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(near(TestShader::vertex(4), {1.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(near(TestShader::vertex(5), {0.0f, 0.0f, 1.0f, 2.0f}));
    // Vertex constants stay out of the pixel program.
    for (GLuint i = 0; i < 5; ++i) EXPECT_TRUE(near(TestShader::pixel(i), kSentinel)) << i;

    // Different translations in world and view make the order of the products and a mix-up of rows
    // and columns visible. The store keeps matrices as m[row][column], so a translation sits in
    // column 3.
    _sMatrix34 world = _sMatrix34::unit;
    world.m[0][3] = 1.0f;
    world.m[1][3] = 2.0f;
    world.m[2][3] = 3.0f;
    _sMatrix34 view = _sMatrix34::unit;
    view.m[0][3] = 10.0f;
    _sMatrix44 projection = {{{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}, {0, 0, -1, 0}}};
    c->worldMatrix = world;
    c->viewMatrix = view;
    c->projectionMatrix = projection;
    manager->loadShader(t.shader.get());
    // One register per column. The 3x4 matrix has no fourth row, so 0, 0, 0, 1 is supplied as the
    // w components.
    const _sVector4d worldColumns[4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}};
    const _sVector4d worldViewColumns[4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {11, 2, 3, 1}};
    // Projection times view times world. The translation column is (11, 2, 3, 1), and the
    // projection turns it into 2 x 11 = 22, 3 x 2 = 6, 4 x 3 = 12 and -3.
    const _sVector4d allColumns[4] = {{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, -1}, {22, 6, 12, -3}};
    for (GLuint i = 0; i < 4; ++i) {
        EXPECT_TRUE(near(TestShader::vertex(6 + i), worldColumns[i])) << i;
        EXPECT_TRUE(near(TestShader::vertex(10 + i), worldViewColumns[i])) << i;
        EXPECT_TRUE(near(TestShader::vertex(14 + i), allColumns[i])) << i;
    }
    // The fog row is the third of view times world.
    EXPECT_TRUE(near(TestShader::vertex(5), {0.0f, 0.0f, 1.0f, 5.0f}));
}

TEST_F(ShaderGl, BlendRowsFitTheDeclaredArrayWithTheUnitMatrixAfterThemWhenThereIsRoom) {
    manager = std::make_unique<_sShaderManager>();
    _sShaderConstant* c = manager->getShaderConstant();
    // The value names its place: row 1, column 3 of matrix 2 holds 213. A shifted row or a swapped
    // matrix therefore cannot go unnoticed.
    for (int k = 0; k < 96; ++k)
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 4; ++col) c->blendMatrix[k].m[r][col] = static_cast<float>(k * 100 + r * 10 + col);
    c->maxBlendInfluence = 3;
    // The limit is the declared size, at most 256 rows. 30 matrices need 90 rows and are cut to
    // 72; 96 are cut at 256, in the middle of a matrix. 24 matrices fill 72 rows: with 75 declared
    // the unit matrix still fits, with 74 it is left out whole. Without matrices nothing is
    // written, not even the unit matrix.
    struct Case {
        int32_t matrices;
        int elements;
        // Rows written in total, including the three of the unit matrix where it follows.
        int written;
        bool unitAfter;
    } cases[] = {
        {0, 10, 0, false}, {30, 72, 72, false}, {24, 75, 75, true}, {24, 74, 72, false}, {96, 290, 256, false},
        {85, 256, 255, false}, {84, 256, 255, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.matrices << " matrices, " << k.elements << " elements");
        // A new pair of programs per case, so the registers hold the marker again. The array
        // begins at c[1], hence the 1 + v in the checks.
        TestShader t(declare("float4", "sMaxInfluence", 0) + declare("float4", "aVertexBlend", 1, k.elements), "");
        c->blendMatrixNumber = k.matrices;
        manager->loadShader(t.shader.get());
        EXPECT_TRUE(near(TestShader::vertex(0), {3.0f, 1.0f, 1.0f, 1.0f}));
        const int rows = k.unitAfter ? k.written - 3 : k.written;
        for (int v = 0; v < rows; ++v) {
            // Three registers per matrix: v = 7 is row 1 of matrix 2. Unlike the world and
            // projection matrices, blend matrices are sent by rows.
            const float* row = c->blendMatrix[v / 3].m[v % 3];
            // Fatal, because one shifted row would otherwise report hundreds of mismatches.
            ASSERT_TRUE(near(TestShader::vertex(1 + v), {row[0], row[1], row[2], row[3]})) << v;
        }
        for (int v = rows; v < k.written; ++v) {
            const float* row = _sMatrix34::unit.m[(v - rows) % 3];
            EXPECT_TRUE(near(TestShader::vertex(1 + v), {row[0], row[1], row[2], row[3]})) << v;
        }
        // The register right after the last row must be untouched, which also holds the cut at 256
        // rows to its limit.
        EXPECT_TRUE(near(TestShader::vertex(1 + k.written), kSentinel));
    }
}

TEST_F(ShaderGl, QuadsThroughTheOverlayShadersAndASkinnedOneGiveTheirPixels) {
    startDefault();
    drawToFramebuffer();
    _sShaderConstant* c = manager->getShaderConstant();
    // glVertex completes a vertex with the attributes current at that moment, so the colour,
    // texture coordinate and weights have to be set before this is called.
    auto corner = [](float x, float y) { glVertex3f(x, y, 0.0f); };

    // "s_C": the vertex colour, times the constant colour.
    manager->loadShader(manager->getShaderByName("s_C"));
    glBegin(GL_QUADS);
    // The first corner is spelled as std::pair to give the list its element type; the other braces
    // follow it. This quad covers the left half.
    for (auto [x, y] : {std::pair{-1.0f, -1.0f}, {0.0f, -1.0f}, {0.0f, 1.0f}, {-1.0f, 1.0f}}) {
        glVertexAttrib4fARB(3, 1.0f, 0.0f, 0.0f, 1.0f);
        corner(x, y);
    }
    glEnd();
    c->materialConstant = {0.0f, 1.0f, 0.5f, 1.0f};
    // Constants reach the programs during loadShader, so a change in the store needs another load,
    // even for the shader already in use. The white vertices of the right half then show the
    // constant colour: 0.5 gives about 128.
    manager->loadShader(manager->getShaderByName("s_C"));
    glBegin(GL_QUADS);
    for (auto [x, y] : {std::pair{0.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}}) {
        glVertexAttrib4fARB(3, 1.0f, 1.0f, 1.0f, 1.0f);
        corner(x, y);
    }
    glEnd();
    EXPECT_TRUE(looksLike(pixel(16, 32), {255, 0, 0}));
    EXPECT_TRUE(looksLike(pixel(48, 32), {0, 255, 128}));
    // The store is shared by the rest of the test, so the value is put back before the next shader
    // is tried.
    c->materialConstant = _sVector4d::one;

    // "s_C_T": texture unit 0 with UV set 0, then shifted by the UV offset.
    const unsigned char texels[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    // The default minification filter needs mipmaps, and with level 0 alone the texture would be
    // incomplete. Nearest filtering also keeps the four colours unmixed at the sample points.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    auto texturedQuad = [&] {
        manager->loadShader(manager->getShaderByName("s_C_T"));
        glBegin(GL_QUADS);
        for (auto [x, y] : {std::pair{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}}) {
            glVertexAttrib4fARB(3, 1.0f, 1.0f, 1.0f, 1.0f);
            // Maps clip coordinates -1 to 1 onto texture coordinates 0 to 1, so each texel covers
            // a quarter of the target.
            glVertexAttrib2fARB(8, (x + 1.0f) / 2.0f, (y + 1.0f) / 2.0f);
            corner(x, y);
        }
        glEnd();
    };
    texturedQuad();
    EXPECT_TRUE(looksLike(pixel(16, 16), {255, 0, 0}));
    EXPECT_TRUE(looksLike(pixel(48, 16), {0, 255, 0}));
    EXPECT_TRUE(looksLike(pixel(16, 48), {0, 0, 255}));
    EXPECT_TRUE(looksLike(pixel(48, 48), {255, 255, 255}));
    // Shifts u by half the texture: near pixel 16, u goes from about 0.25 to 0.75 and shows green.
    // Near pixel 48 it goes from 0.75 to 1.25 and wraps round to red, which relies on GL's default
    // repeat mode.
    c->modelUVOffset[0] = {0.5f, 0.0f, 0.0f, 0.0f};
    texturedQuad();
    EXPECT_TRUE(looksLike(pixel(16, 16), {0, 255, 0}));
    EXPECT_TRUE(looksLike(pixel(48, 16), {255, 0, 0}));
    c->modelUVOffset[0] = _sVector4d::zero;
    glDeleteTextures(1, &texture);

    // "s_L_W4" without lights (ambient white): a quad on the unit matrix
    // after the model's two stays where it is written; one on matrix 0 moves
    // right by 1.
    glClear(GL_COLOR_BUFFER_BIT);
    // With two matrices in the store, the unit matrix appended on upload is number 2. Matrix 1
    // moves by 5 in y, out of the picture, so a wrong index would leave the quad missing.
    c->blendMatrixNumber = 2;
    c->blendMatrix[0] = _sMatrix34::unit;
    c->blendMatrix[0].m[0][3] = 1.0f;
    c->blendMatrix[1] = _sMatrix34::unit;
    c->blendMatrix[1].m[1][3] = 5.0f;
    manager->loadShader(manager->getShaderByName("s_L_W4"));
    // Draws x from -1 to -0.5, which is pixels 0 to 16. The words go to attributes 1 and 7 as
    // normalized bytes, so 255 arrives as 1.0 and a matrix number arrives divided by 255.
    auto skinnedQuad = [&](float y0, float y1, const unsigned char (&word0)[4], const unsigned char (&word1)[4]) {
        glBegin(GL_QUADS);
        for (auto [x, y] : {std::pair{-1.0f, y0}, {-0.5f, y0}, {-0.5f, y1}, {-1.0f, y1}}) {
            glVertexAttrib3fARB(2, 0.0f, 0.0f, 1.0f);
            glVertexAttrib4NubARB(1, word0[0], word0[1], word0[2], word0[3]);
            glVertexAttrib4NubARB(7, word1[0], word1[1], word1[2], word1[3]);
            corner(x, y);
        }
        glEnd();
    };
    // Bytes 1 and 3 name matrices, 2 and 0 weigh them; weights need not sum to 1.
    skinnedQuad(0.0f, 1.0f, {0, 2, 100, 2}, {50, 2, 0, 2});
    // Matrix 0 with full weight 255 moves the quad from x = -1 to 0, onto pixels 32 to 48. The
    // quad before it names matrix 2 four times, with weights 100 and 50, and must not move
    // although they sum to 150 of 255.
    skinnedQuad(-1.0f, 0.0f, {0, 0, 255, 0}, {0, 0, 0, 0});
    // The upper quad is found at its own place and not at x = 40, the lower one the other way
    // round. The black samples matter as much as the white ones.
    EXPECT_TRUE(looksLike(pixel(8, 48), {255, 255, 255}));
    EXPECT_TRUE(looksLike(pixel(40, 48), {0, 0, 0}));
    EXPECT_TRUE(looksLike(pixel(8, 16), {0, 0, 0}));
    EXPECT_TRUE(looksLike(pixel(40, 16), {255, 255, 255}));

    // One light along the normal: ambient plus its diffuse colour.
    c->materialAmbient = {0.25f, 0.25f, 0.25f, 1.0f};
    c->lightNumber = 1;
    c->lightDirection[0] = {0.0f, 0.0f, 1.0f, 1.0f};
    c->lightDiffuse[0] = {0.5f, 0.25f, 0.0f, 1.0f};
    // Keeps a highlight from adding to the sum of ambient and diffuse expected below.
    c->lightSpecular[0] = _sVector4d::zero;
    manager->loadShader(manager->getShaderByName("s_L_W4"));
    skinnedQuad(0.0f, 1.0f, {0, 2, 100, 2}, {50, 2, 0, 2});
    // 0.25 + 0.5 = 0.75 gives 191, 0.25 + 0.25 = 0.5 gives about 128, and 0.25 alone gives 64. The
    // quad covers the white one drawn before at the same place, so no clear is needed.
    EXPECT_TRUE(looksLike(pixel(8, 48), {191, 128, 64}));
}

// The tables refuse what does not fit; a name already there may still be
// replaced.
TEST_F(ShaderGl, FullTablesRefuseNewShaders) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    ScopedEnv root("KIV_DIR", dir.path().c_str());
    manager = std::make_unique<_sShaderManager>();
    // The failed start leaves the tables empty, so the loops below can fill them from slot 0 to
    // their limits.
    EXPECT_FALSE(manager->initialize());
    const std::string vp = dir.write("v.cg", "!!ARBvp1.0\nMOV result.position, vertex.attrib[0];\nEND\n");
    const std::string fp = dir.write("f.cg", "!!ARBfp1.0\nMOV result.color, fragment.color;\nEND\n");
    const char* none[] = {nullptr};
    const char** vm = manager->getVertexShaderMacro();
    const char** pm = manager->getPixelShaderMacro();
    for (uint32_t i = 0; i < _sShaderManager::kVertexShaderMax; ++i)
        ASSERT_TRUE(manager->addVertexShader(("v" + std::to_string(i)).c_str(), vp.c_str(), vm, "", none,
                                             CGprofile(0)));
    EXPECT_FALSE(manager->addVertexShader("v_more", vp.c_str(), vm, "", none, CGprofile(0)));
    // Replacing needs no free slot, so it works with a full table. The old program is released,
    // which keeps the program count at the end exact.
    EXPECT_TRUE(manager->addVertexShader("v7", vp.c_str(), vm, "", none, CGprofile(0)));
    EXPECT_EQ(manager->getVertexShaderNumber(), _sShaderManager::kVertexShaderMax);
    for (uint32_t i = 0; i < _sShaderManager::kPixelShaderMax; ++i)
        ASSERT_TRUE(manager->addPixelShader(("p" + std::to_string(i)).c_str(), fp.c_str(), pm, "", none,
                                            CGprofile(0)));
    EXPECT_FALSE(manager->addPixelShader("p_more", fp.c_str(), pm, "", none, CGprofile(0)));
    EXPECT_EQ(manager->getPixelShaderNumber(), _sShaderManager::kPixelShaderMax);
    // Pairs may share their halves, so filling this table with "v0" and "p0" adds no Cg programs
    // to the count checked at the end.
    for (uint32_t i = 0; i < _sShaderManager::kShaderMax; ++i)
        ASSERT_TRUE(manager->addShader(("s" + std::to_string(i)).c_str(), "v0", "p0"));
    EXPECT_FALSE(manager->addShader("s_more", "v0", "p0"));
    EXPECT_TRUE(manager->addShader("s5", "v1", "p1"));
    EXPECT_EQ(manager->getShaderNumber(), _sShaderManager::kShaderMax);
    // Nothing compiled for a refused shader is left behind.
    EXPECT_EQ(emu::cg::programCount(),
              static_cast<int32_t>(_sShaderManager::kVertexShaderMax + _sShaderManager::kPixelShaderMax));
}

}  // namespace
