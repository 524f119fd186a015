// The render-state cache through the counting interposer, without a
// display: which GL calls each setter issues, that a repeat issues nothing,
// the always-issued setters, clears, depth bias, fog, the viewport record,
// the pixel projection, the start-up sequence and out-of-range codes.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "src/scene/GL/GlhHelper.h"
#include "src/scene/GL/Render.h"
#include "src/scene/Scene.h"
#include "src/scene/SceneManager.h"
#include "src/system/System.h"
#include "tests/src/scene/GlSpy.h"

namespace {

using Calls = std::vector<std::string>;

// Declared apart from its definition because GCC does not accept the attribute on a function
// definition in this position. It makes the compiler check the arguments against the format, which
// matters as a wrong type would quietly give a wrong expected text.
std::string call(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Builds the text the interposer records for a GL call. Expected and recorded calls are compared
// as strings, so number formats count: %g for floats, four hex digits for enums.
std::string call(const char* format, ...) {
    // vsnprintf cuts off anything longer than 255 characters; the calls written here are far
    // shorter.
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

std::string enable(GLenum cap) { return call("glEnable(0x%04X)", cap); }
std::string disable(GLenum cap) { return call("glDisable(0x%04X)", cap); }
// The cache's reference runs from 0 to 255 while GL takes 0 to 1: 128 is expected as 128 / 255,
// printed as 0.501961.
std::string alphaFunc(GLenum func, uint32_t ref) {
    return call("glAlphaFunc(0x%04X,%g)", func, static_cast<float>(ref) / 255.0f);
}
std::string stencilOp(GLenum a, GLenum b, GLenum c) { return call("glStencilOp(0x%04X,0x%04X,0x%04X)", a, b, c); }
// The mask is printed as unsigned hex, so the full mask reads 0xFFFFFFFF.
std::string stencilFunc(GLenum f, int ref, unsigned mask) { return call("glStencilFunc(0x%04X,%d,0x%X)", f, ref, mask); }

// Gives each test a cache in its start state and an empty call log. The cache, the window size and
// the current pass are static, so they have to be set again for every test.
class RenderState : public ::testing::Test {
protected:
    void SetUp() override {
        glspy::reset();
        // Cleared because FLAG_CLEAR_NO_STENCIL, which one test sets, changes what the start-up
        // issues.
        _sSystem::ulFlags = 0;
        _sSystem::ulWindowSizeX = 640;
        _sSystem::ulWindowSizeY = 480;
        _sRender::initializeRenderStatus();
        // Recording begins only after the start-up, so a test's first take() returns its own calls
        // and none of the initialization.
        glspy::record(true);
    }
    void TearDown() override {
        // Several tests point this at a pass on their own stack, which is gone by the time
        // TearDown runs; the pointer must not outlive it.
        _sScene::pCurrentSceneManager = nullptr;
        // The fog test raises this to make the cache send program parameters; left set, it would
        // add calls to other tests' logs.
        qv::g_glh_helper.fragment_program = 0;
        glspy::reset();
    }
};

// One change to the state and the exact calls it should cause, in order. The function is stored
// rather than run at once because the loops call it twice: once for the change, once for the
// repeat.
struct SetterCase {
    const char* what;
    std::function<void()> change;
    Calls issued;
};

TEST_F(RenderState, EachCachedSetterIssuesItsCallOnceAndARepeatNothing) {
    // A case lists only what differs from the start state. "factors alone" keeps mode 0, so no
    // blend equation is issued; "punch-through" moves the reference from 0 to 128, so the alpha
    // function follows the switch. Colours are read as alpha, red, green, blue from the top byte:
    // 0x80FF4000 is red 1, green 64/255, blue 0, alpha 128/255.
    const SetterCase cases[] = {
        {"alpha blend on", [] { _sRender::setEnableAlphaBlend(true); }, {enable(GL_BLEND)}},
        {"blend mode and factors", [] { _sRender::setBlendMode(2, 4, 5); },
         {call("glBlendEquationEXT(0x%04X)", GL_FUNC_REVERSE_SUBTRACT),
          call("glBlendFunc(0x%04X,0x%04X)", GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)}},
        {"factors alone", [] { _sRender::setBlendMode(0, 11, 12); },
         {call("glBlendFunc(0x%04X,0x%04X)", GL_CONSTANT_COLOR, GL_ONE_MINUS_CONSTANT_COLOR)}},
        {"separate blending",
         [] {
             // Turning separate blending on issues nothing by itself; the calls come from the
             // values. Colour mode 3 gives the single equation GL_MIN, while the alpha mode 4
             // shows up in no call, although both alpha factors do.
             _sRender::setEnableBlendModeSeparate(true);
             _sRender::setBlendModeSeparate(3, 6, 7, 4, 8, 9);
         },
         {call("glBlendEquationEXT(0x%04X)", GL_MIN),
          call("glBlendFuncSeparateEXT(0x%04X,0x%04X,0x%04X,0x%04X)", GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR,
               GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA)}},
        {"blend colour", [] { _sRender::setBlendColor(_sSerial::_sColor8{0x80FF4000u}); },
         {call("glBlendColorEXT(%g,%g,%g,%g)", 1.0f, 64.0f / 255.0f, 0.0f, 128.0f / 255.0f)}},
        {"punch-through", [] { _sRender::setEnablePunchThrough(true, 128); },
         {enable(GL_ALPHA_TEST), alphaFunc(GL_GREATER, 128)}},
        {"alpha reference", [] { _sRender::setAlphaTestRef(10); }, {alphaFunc(GL_GREATER, 10)}},
        {"alpha comparison through the comparison table", [] { _sRender::setAlphaTestFunc(7); },
         {alphaFunc(GL_GEQUAL, 0)}},
        {"depth writes", [] { _sRender::setEnableWriteDepth(false); }, {call("glDepthMask(0)")}},
        {"depth test", [] { _sRender::setEnableDepthTest(false); }, {disable(GL_DEPTH_TEST)}},
        {"depth mode", [] { _sRender::setDepthMode(1, 4, false); },
         {call("glDepthFunc(0x%04X)", GL_LESS), call("glDepthMask(0)")}},
        {"stencil test", [] { _sRender::setEnableStencil(true); }, {enable(GL_STENCIL_TEST)}},
        {"stencil fail", [] { _sRender::setStencilFail(2); }, {stencilOp(GL_REPLACE, GL_KEEP, GL_KEEP)}},
        {"stencil depth fail", [] { _sRender::setStencilZFail(3); }, {stencilOp(GL_KEEP, GL_INCR_WRAP, GL_KEEP)}},
        {"stencil pass", [] { _sRender::setStencilPass(7); }, {stencilOp(GL_KEEP, GL_KEEP, GL_DECR)}},
        {"stencil function", [] { _sRender::setStencilFunc(6); }, {stencilFunc(GL_GREATER, 0, 0xFFFFFFFFu)}},
        {"stencil reference", [] { _sRender::setStencilRef(5); }, {stencilFunc(GL_ALWAYS, 5, 0xFFFFFFFFu)}},
        {"stencil compare mask", [] { _sRender::setStencilMask(0xF0); }, {stencilFunc(GL_ALWAYS, 0, 0xF0)}},
        {"stencil write mask", [] { _sRender::setStencilWriteMask(0x0F); }, {call("glStencilMask(0xF)")}},
        {"multisampling", [] { _sRender::setEnableMultiSample(false); }, {disable(GL_MULTISAMPLE_ARB)}},
    };
    for (const SetterCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from the start state again, otherwise a value left by the case before
        // could hide a call or add one.
        _sRender::initializeRenderStatus();
        // Throws away the start-up's calls, which are recorded here because recording is already
        // on.
        glspy::take();
        c.change();
        EXPECT_EQ(glspy::take(), c.issued);
        // The same values again: the cache already holds them, so GL must not be called.
        c.change();
        EXPECT_EQ(glspy::take(), Calls{});
    }
}

TEST_F(RenderState, AfterStartUpRequestsForTheStartValuesIssueNothing) {
    // Each argument repeats a value the start-up installed. The codes can be matched with the
    // calls expected in the next test: depth function 5 is GL_LEQUAL, alpha comparison 6 is
    // GL_GREATER and stencil function 1 is GL_ALWAYS. If the start-up changes, this list has to
    // change with it.
    _sRender::setEnableAlphaBlend(false);
    _sRender::setBlendMode(0, 1, 0);
    _sRender::setBlendColor(_sSerial::_sColor8::zero);
    _sRender::setEnablePunchThrough(false, 0);
    _sRender::setAlphaTestRef(0);
    _sRender::setAlphaTestFunc(6);
    _sRender::setEnableWriteDepth(true);
    _sRender::setEnableDepthTest(true);
    _sRender::setDepthMode(1, 5, true);
    _sRender::setEnableStencil(false);
    _sRender::setStencilFail(0);
    _sRender::setStencilZFail(0);
    _sRender::setStencilPass(0);
    _sRender::setStencilFunc(1);
    _sRender::setStencilRef(0);
    _sRender::setStencilMask(0xFFFFFFFFu);
    _sRender::setStencilWriteMask(0xFFFFFFFFu);
    _sRender::setEnableMultiSample(true);
    _sRender::setEnableFog(false);
    // A null target is the state after start-up, so asking for it again binds nothing.
    _sRender::setRenderTarget(nullptr);
    EXPECT_EQ(glspy::take(), Calls{});
}

TEST_F(RenderState, StartUpIssuesItsStatesInOrderWithTheCachedAlphaReference) {
    // Both settings run in one test, the second on a cache that is already initialized. The
    // start-up must issue its calls even when the cached values match, since it cannot rely on
    // what GL holds.
    for (bool noStencil : {false, true}) {
        SCOPED_TRACE(noStencil);
        _sSystem::ulFlags = noStencil ? static_cast<uint32_t>(_sSystem::FLAG_CLEAR_NO_STENCIL) : 0u;
        glspy::take();
        _sRender::initializeRenderStatus();
        Calls expected = {disable(GL_BLEND),
                          disable(GL_ALPHA_TEST),
                          call("glPolygonMode(0x%04X,0x%04X)", GL_FRONT, GL_FILL),
                          call("glFrontFace(0x%04X)", GL_CW),
                          call("glClearDepth(1)"),
                          call("glClearStencil(0)"),
                          call("glDepthFunc(0x%04X)", GL_LEQUAL),
                          call("glDepthMask(1)"),
                          enable(GL_DEPTH_TEST),
                          disable(GL_DITHER),
                          alphaFunc(GL_GREATER, 0),
                          disable(GL_FOG)};
        // With the flag only the stencil test is switched off. Without it the write mask, the
        // function and the operations are set as well, so that GL agrees with the cache if a later
        // pass turns the stencil test on.
        if (noStencil) {
            expected.push_back(disable(GL_STENCIL_TEST));
        } else {
            expected.push_back(call("glStencilMask(0xFFFFFFFF)"));
            expected.push_back(disable(GL_STENCIL_TEST));
            expected.push_back(stencilFunc(GL_ALWAYS, 0, 0xFFFFFFFFu));
            expected.push_back(stencilOp(GL_KEEP, GL_KEEP, GL_KEEP));
        }
        // These four close the sequence in both variants, after the stencil part.
        for (const std::string& s : {enable(GL_MULTISAMPLE_ARB), call("glUseProgramObjectARB(0)"),
                                     disable(GL_VERTEX_PROGRAM_ARB), disable(GL_FRAGMENT_PROGRAM_ARB)})
            expected.push_back(s);
        EXPECT_EQ(glspy::take(), expected);
    }
    // GL holds the reference the cache holds: a first punch-through at 0
    // needs only the switch.
    _sRender::setEnablePunchThrough(true, 0);
    // A glAlphaFunc in this log would mean that the cache did not know the reference sent at
    // start-up.
    EXPECT_EQ(glspy::take(), Calls{enable(GL_ALPHA_TEST)});
}

TEST_F(RenderState, CullingMasksViewportScissorAndDepthBiasAreIssuedOnEveryCall) {
    // These setters have no repeat check. For the depth bias, the slope becomes the factor and the
    // bias the units, both negated, and the units doubled: bias 3 gives -6. A zero negated this
    // way prints as -0, unlike the plain 0 of the switched-off case. The last cull mode and the
    // last bias in the list are read back below, so their order matters.
    const SetterCase cases[] = {
        {"cull none", [] { _sRender::setCullMode(2); }, {disable(GL_CULL_FACE)}},
        {"cull back faces", [] { _sRender::setCullMode(1); },
         {enable(GL_CULL_FACE), call("glCullFace(0x%04X)", GL_BACK)}},
        {"cull front faces", [] { _sRender::setCullMode(0); },
         {enable(GL_CULL_FACE), call("glCullFace(0x%04X)", GL_FRONT)}},
        {"any other cull mode", [] { _sRender::setCullMode(9); },
         {enable(GL_CULL_FACE), call("glCullFace(0x%04X)", GL_FRONT)}},
        {"colour mask", [] { _sRender::setColorMask(true, false, true, false); }, {call("glColorMask(1,0,1,0)")}},
        {"viewport", [] { _sRender::setViewport(1, 2, 3, 4); }, {call("glViewport(1,2,3,4)")}},
        {"scissor", [] { _sRender::setScissor(5, 6, 7, 8); }, {call("glScissor(5,6,7,8)")}},
        {"bias 0 with a slope within epsilon", [] { _sRender::setDepthBias(0, 1.0e-8f); },
         {call("glPolygonOffset(0,0)"), disable(GL_POLYGON_OFFSET_FILL)}},
        {"bias 0 with a slope", [] { _sRender::setDepthBias(0, 0.001f); },
         {call("glPolygonOffset(%g,%g)", -0.001f, -0.0f), enable(GL_POLYGON_OFFSET_FILL)}},
        {"bias 3", [] { _sRender::setDepthBias(3, 0.0f); },
         {call("glPolygonOffset(%g,%g)", -0.0f, -6.0f), enable(GL_POLYGON_OFFSET_FILL)}},
    };
    for (const SetterCase& c : cases) {
        SCOPED_TRACE(c.what);
        glspy::take();
        c.change();
        EXPECT_EQ(glspy::take(), c.issued);
        c.change();
        // The same list as after the first call: here a repeat has to reach GL again.
        EXPECT_EQ(glspy::take(), c.issued);
    }
    int32_t bias = 0;
    float slope = 1.0f;
    // Bias 3 and slope 0 come from the last case as they were passed in, not as the -6 sent to GL.
    _sRender::getDepthBias(&bias, &slope);
    EXPECT_EQ(bias, 3);
    EXPECT_EQ(slope, 0.0f);
    _sScene::CULL_MODE cull = 0;
    _sRender::getCullMode(&cull);
    // The cache keeps the code as given: 9 reads back as 9 even though GL was told to cull front
    // faces.
    EXPECT_EQ(cull, 9u);
}

TEST_F(RenderState, DepthModeZeroSwitchesOnlyTheTestOffAndKeepsFunctionAndWrites) {
    // With kind 0 the other two arguments are ignored: function 2 and the write switch reach
    // neither GL nor the cache.
    _sRender::setDepthMode(0, 2, false);
    EXPECT_EQ(glspy::take(), Calls{disable(GL_DEPTH_TEST)});
    // 9 is no value expected below, so a getter that leaves its output untouched would be noticed.
    _sScene::DEPTHBUFFER_KIND kind = 9;
    _sScene::CMP_KIND function = 9;
    bool write = false;
    _sRender::getDepthMode(&kind, &function, &write);
    EXPECT_EQ(kind, 0u);
    EXPECT_EQ(function, 5u);
    EXPECT_TRUE(write);
    // Function 5 and writes on are still cached from the start-up, so switching back needs the one
    // enable and nothing else.
    _sRender::setDepthMode(1, 5, true);
    EXPECT_EQ(glspy::take(), Calls{enable(GL_DEPTH_TEST)});
    _sRender::getDepthMode(&kind, &function, &write);
    EXPECT_EQ(kind, 1u);
}

TEST_F(RenderState, ClearIssuesWhatIsAskedAndGivesDepthWritesBack) {
    // Alpha FF, red 33, green 66, blue 99, which is the order glClearColor gets them in after
    // alpha moves to the end.
    const _sSerial::_sColor8 colour{0xFF336699u};
    struct Case {
        const char* what;
        bool colour, depth, stencil, writesOff;
        // True when depth writes are switched off before the clear. glClear obeys the depth mask,
        // so a depth clear must open the mask first and close it afterwards; with writes already
        // on, neither call is needed.
        Calls issued;
    } cases[] = {
        {"nothing", false, false, false, false, {}},
        {"colour", true, false, false, false,
         {call("glClearColor(%g,%g,%g,%g)", 0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f, 1.0f),
          call("glClear(0x%X)", GL_COLOR_BUFFER_BIT)}},
        {"depth with writes on", false, true, false, false,
         {call("glClearDepth(0.5)"), call("glClear(0x%X)", GL_DEPTH_BUFFER_BIT)}},
        {"depth with writes off", false, true, false, true,
         {call("glDepthMask(1)"), call("glClearDepth(0.5)"), call("glClear(0x%X)", GL_DEPTH_BUFFER_BIT),
          call("glDepthMask(0)")}},
        {"stencil", false, false, true, false,
         {call("glClearStencil(7)"), call("glClear(0x%X)", GL_STENCIL_BUFFER_BIT)}},
        {"all three", true, true, true, false,
         {call("glClearColor(%g,%g,%g,%g)", 0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f, 1.0f),
          call("glClearDepth(0.5)"), call("glClearStencil(7)"),
          call("glClear(0x%X)", GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set before the log is emptied, so a glDepthMask that appears afterwards comes from
        // clear() itself.
        _sRender::setEnableWriteDepth(!c.writesOff);
        glspy::take();
        _sRender::clear(c.colour, c.depth, c.stencil, colour, 0.5f, 7);
        EXPECT_EQ(glspy::take(), c.issued);
        bool writes = false;
        // The cached switch must read as it did before the clear, or a later setEnableWriteDepth
        // would skip a call that GL needs.
        EXPECT_EQ(_sRender::getEnableWriteDepth(&writes), !c.writesOff);
    }
}

TEST_F(RenderState, FogFollowsTheCurrentPassAndAPassWithoutFogChangesNothing) {
    _sSceneManager pass;
    // Kind 1 is expected as GL_LINEAR. The colour 0xFF0080FF has alpha FF, red 00, green 80 and
    // blue FF, hence 0, 128/255, 1, 1 in the last call.
    pass.setFog(1, 0.5f, 10.0f, 100.0f, _sSerial::_sColor8{0xFF0080FFu});
    const Calls parameters = {call("glFogi(0x%04X,0x%04X)", GL_FOG_MODE, GL_LINEAR),
                              call("glFogf(0x%04X,%g)", GL_FOG_DENSITY, 0.5f),
                              call("glFogf(0x%04X,%g)", GL_FOG_START, 10.0f),
                              call("glFogf(0x%04X,%g)", GL_FOG_END, 100.0f),
                              call("glFogfv(0x%04X,%g,%g,%g,%g)", GL_FOG_COLOR, 0.0f, 128.0f / 255.0f, 1.0f, 1.0f)};

    // Without a pass there are no parameters to send, and the request must not be cached as done
    // either: the same request with a pass still issues glEnable below.
    _sRender::setEnableFog(true);  // no current pass
    EXPECT_EQ(glspy::take(), Calls{});

    _sScene::pCurrentSceneManager = &pass;
    _sRender::setEnableFog(true);
    Calls first = {enable(GL_FOG)};
    first.insert(first.end(), parameters.begin(), parameters.end());
    EXPECT_EQ(glspy::take(), first);
    _sRender::setEnableFog(true);
    // Only the switch is cached. The parameters are sent again each time because they belong to
    // the pass, which may have changed since.
    EXPECT_EQ(glspy::take(), parameters);

    // Kinds without a fog mode issue nothing, not even a disable. Fog stays on from the request
    // above, as the getter confirms.
    for (_sScene::FOG_KIND kind : {0u, 4u}) {
        SCOPED_TRACE(kind);
        pass.setFog(kind, 0.5f, 10.0f, 100.0f, _sSerial::_sColor8::zero);
        _sRender::setEnableFog(true);
        EXPECT_EQ(glspy::take(), Calls{});
        bool on = false;
        _sRender::getEnableFog(&on);
        EXPECT_TRUE(on);
    }
    _sRender::setEnableFog(false);
    EXPECT_EQ(glspy::take(), Calls{disable(GL_FOG)});
}

// The shader programs cannot see GL's fog switch: they fog only while
// program.env[0].x of the fragment target is 1, which follows GL's fog.
TEST_F(RenderState, FragmentProgramsSeeTheFogSwitchThroughTheirFirstEnvironmentParameter) {
    const std::string off = call("glProgramEnvParameter4fARB(0x%04X,0,0,0,0,0)", GL_FRAGMENT_PROGRAM_ARB);
    const std::string on = call("glProgramEnvParameter4fARB(0x%04X,0,1,0,0,0)", GL_FRAGMENT_PROGRAM_ARB);
    // Any non-zero value makes the cache send the parameter. The start-up is run again because
    // SetUp ran it while this was still 0.
    qv::g_glh_helper.fragment_program = 1;
    _sRender::initializeRenderStatus();
    const Calls start = glspy::take();
    // Only the neighbourhood of the fog switch matters here; the rest of the start-up sequence has
    // its own test.
    const auto fogOff = std::find(start.begin(), start.end(), disable(GL_FOG));
    ASSERT_NE(fogOff, start.end());
    // Checked before fogOff[1] is read, which would lie past the end if the fog switch were the
    // last call.
    ASSERT_NE(fogOff + 1, start.end());
    EXPECT_EQ(fogOff[1], off);

    _sSceneManager pass;
    pass.setFog(1, 0.5f, 10.0f, 100.0f, _sSerial::_sColor8::zero);
    _sScene::pCurrentSceneManager = &pass;
    _sRender::setEnableFog(true);
    Calls calls = glspy::take();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(Calls(calls.begin(), calls.begin() + 2), (Calls{enable(GL_FOG), on}));
    _sRender::setEnableFog(true);
    calls = glspy::take();
    // A repeat sends the pass's fog parameters again but not the program parameter, which changes
    // only together with the switch.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), on), 0);
    _sRender::setEnableFog(false);
    EXPECT_EQ(glspy::take(), (Calls{disable(GL_FOG), off}));
    _sRender::setEnableFog(false);
    EXPECT_EQ(glspy::take(), Calls{});
}

TEST_F(RenderState, AViewportRecordMeasuresYFromTheTopOfItsSurface) {
    _sSystem::ulWindowSizeY = 768;
    // GL counts y from the bottom edge, so the expected y is surface height - y - height. A sixth
    // field of -1 stands for the window height: 768 - 0 - 240 = 528. With 600 given there, the
    // result is 600 - 10 - 100 = 490.
    struct Case {
        _sViewport record;
        uint32_t y;
    } cases[] = {
        {{0, 0, 320, 240, -1, -1}, 528},
        {{16, 10, 320, 100, -1, 600}, 490},
    };
    for (const Case& c : cases) {
        _sRender::setViewport(&c.record);
        EXPECT_EQ(glspy::take(), Calls{call("glViewport(%u,%u,%u,%u)", c.record.x, c.y, c.record.width,
                                            c.record.height)});
        _sViewport stored;
        _sRender::getViewport(&stored);
        EXPECT_EQ(stored.x, c.record.x);
        // The cache holds the converted y, the one GL received, not the y of the record.
        EXPECT_EQ(stored.y, c.y);
        EXPECT_EQ(stored.width, c.record.width);
        EXPECT_EQ(stored.height, c.record.height);
    }
    // No scissor has been set in this test, and the fourth output is expected to keep the value it
    // had before the call.
    uint32_t sentinel[4] = {1, 2, 3, 4};
    _sRender::getScissor(&sentinel[0], &sentinel[1], &sentinel[2], &sentinel[3]);
    EXPECT_EQ(sentinel[3], 4u);
}

TEST_F(RenderState, TheScreenMatrixMapsTheViewportCornersToClipSpace) {
    // Multiplies a point at z = 0 by the first two rows of the matrix. Dividing by w is
    // unnecessary, since the last row is checked below to be 0, 0, 0, 1.
    auto apply = [](float x, float y) {
        const float* m = glspy::lastMatrix();  // rows of the engine's matrix, in stored order
        return std::pair<float, float>{m[0] * x + m[1] * y + m[3], m[4] * x + m[5] * y + m[7]};
    };
    // The pass is 640 by 480 and the window 800 by 600. They differ on purpose: the corner (width,
    // height) reaches (1, -1) only if the size was taken from the right one, the pass when there
    // is one and the window otherwise.
    struct Case {
        bool pass;
        float width, height;
    } cases[] = {{true, 640, 480}, {false, 800, 600}};
    _sSceneManager pass;
    pass.setViewport(0, 0, 640, 480);
    _sSystem::ulWindowSizeX = 800;
    _sSystem::ulWindowSizeY = 600;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pass);
        _sScene::pCurrentSceneManager = c.pass ? &pass : nullptr;
        _sRender::set2DScreenMatrix();
        // The log shows that a matrix was loaded but not its values, so those are read through
        // lastMatrix().
        EXPECT_EQ(glspy::take(), (Calls{call("glMatrixMode(0x%04X)", GL_PROJECTION), call("glLoadMatrixf()")}));
        EXPECT_EQ(apply(0, 0), (std::pair<float, float>{-1.0f, 1.0f}));
        EXPECT_EQ(apply(c.width, c.height), (std::pair<float, float>{1.0f, -1.0f}));
        const float* m = glspy::lastMatrix();
        // The third row gives 2z - 1, which stretches depths from 0 to 1 over clip space's -1 to
        // 1.
        EXPECT_EQ(std::vector<float>(m + 8, m + 16), (std::vector<float>{0, 0, 2, -1, 0, 0, 0, 1}));
    }
    // The depth-mapped projections need a pass.
    _sScene::pCurrentSceneManager = nullptr;
    // Each of the three returns without touching GL, not even the matrix mode.
    _sRender::setUnprojectZViewMatrix();
    _sRender::setUnprojectZWorldMatrix();
    _sRender::setProjectCameraMatrix();
    EXPECT_EQ(glspy::take(), Calls{});
}

TEST_F(RenderState, CodesOutsideTheirTablesChangeNothing) {
    // Each code lies just past its table: blend modes end at 4, factors at 12, comparisons at 11
    // and stencil operations at 7. The state is not restarted between cases, so a bad code that
    // got into the cache would still be there for the checks after the loop.
    const SetterCase cases[] = {
        {"blend mode 5", [] { _sRender::setBlendMode(5, 1, 0); }, {}},
        {"blend factor 13", [] { _sRender::setBlendMode(0, 13, 0); }, {}},
        {"separate factor 13",
         [] {
             // Needed so that the separate factors are considered at all; without it an empty log
             // would prove nothing about the factor 13.
             _sRender::setEnableBlendModeSeparate(true);
             _sRender::setBlendModeSeparate(0, 1, 0, 0, 13, 0);
         },
         {}},
        {"depth function 12", [] { _sRender::setDepthMode(1, 12, true); }, {}},
        {"alpha comparison 12", [] { _sRender::setAlphaTestFunc(12); }, {}},
        {"stencil operations 8", [] {
             _sRender::setStencilFail(8);
             _sRender::setStencilZFail(8);
             _sRender::setStencilPass(8);
         }, {}},
        {"stencil function 12", [] { _sRender::setStencilFunc(12); }, {}},
    };
    for (const SetterCase& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        EXPECT_EQ(glspy::take(), c.issued);
    }
    // Starting at 9 shows that the getter really writes. The start values 0, 1, 0 and the alpha
    // factors 1, 0 must have survived, so a rejected call has stored none of its arguments.
    _sScene::BLEND_MODE mode = 9, alphaMode = 9;
    _sScene::BLEND_FACTOR src = 9, dst = 9, alphaSrc = 9, alphaDst = 9;
    _sRender::getBlendModeSeparate(&mode, &src, &dst, &alphaMode, &alphaSrc, &alphaDst);
    EXPECT_EQ((std::vector<uint32_t>{mode, src, dst, alphaSrc, alphaDst}), (std::vector<uint32_t>{0, 1, 0, 1, 0}));
    _sScene::CMP_KIND kind = 0;
    _sRender::getAlphaTestFunc(&kind);
    // 6 is the comparison from the start-up; the rejected 12 has not replaced it.
    EXPECT_EQ(kind, 6u);
}

}  // namespace
