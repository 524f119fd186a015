// Scene passes executed on the X display (label gl): the slot order of a
// frame, the phase callbacks around opaque and transparent shapes, shape
// lists held to the header's shapes, a list that is not executed and one a
// user procedure replaces, a packet a callback adds, the clears read back
// (the scissored one flipped like the viewport), the state a list start
// sets, the screen projection a screen-space model is drawn with, and the
// copy into a pass's texture.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/object/ClassObject.h"
#include "src/scene/Camera.h"
#include "src/scene/GL/Render.h"
#include "src/scene/GL/SceneFrameBuffer.h"
#include "src/scene/Model.h"
#include "src/scene/Scene.h"
#include "src/scene/SceneManager.h"
#include "src/serial/Shape.h"
#include "src/serial/ShapeHeader.h"
#include "src/serial/State.h"
#include "src/serial/Texture.h"
#include "src/system/System.h"
#include "tests/src/serial/SerialTestSupport.h"
#include "tests/src/system/WindowFixture.h"

// Last: GL after gtest (X11 macros).
#include <GL/gl.h>

namespace {

using _sSerial::_sColor8;
using _sSerial::_sMatrix34;
using _sSerial::_sShapeHeader;

// Shared by the callbacks below, which append to it in the order the passes run them. The fixture
// empties it before and after a test, so a test can compare the whole log, and a callback that
// should not have run shows up as an extra entry.
std::vector<std::string> g_log;

// The data pointer is the text itself, so it must be a terminated string that lives until the pass
// has run. The tests pass string literals; the const_cast at the call sites only fits the void*
// parameter, as the text is read and copied here.
void record(void* data) { g_log.push_back(static_cast<const char*>(data)); }

// The name, and whether the transparent phase is on.
void recordPhase(void* data) {
    // The flag is read when the callback runs, not when its packet is queued, so the entry tells
    // which phase was in force at that point of the list.
    const bool transparent = (_sSystem::ulFlags & _sSystem::FLAG_TRANSPARENT_PASS) != 0;
    g_log.push_back(std::string(static_cast<const char*>(data)) + (transparent ? " (transparent)" : " (opaque)"));
}

// Gives a test a 64 by 64 window, a camera and helpers that build passes, models and textures. The
// helpers note what they create in the vectors at the end, and TearDown releases it from there, so
// a test that stops at a failed ASSERT still cleans up.
class ScenePasses : public windowtest::EngineWindowFixture {
protected:
    void SetUp() override {
        EngineWindowFixture::SetUp();
        // A skip or fatal failure in the base SetUp only leaves that function, so it has to be
        // asked for here; otherwise the GL calls below would go on without a window.
        if (IsSkipped() || HasFatalFailure()) return;
        serialtest::startObjectSystem();
        g_log.clear();
        startWindow(64, 64);
        if (HasFatalFailure()) return;
        camera.vEye = {0.0f, 0.0f, 10.0f};
        camera.setLookAt();
        camera.setPerspective(1.0f, 1.0f, 1.0f, 100.0f);
    }
    // Runs after a skipped or failed SetUp too, when the vectors are simply empty. The passes go
    // before the headers and textures they were given, and the base class comes last because
    // destroying render textures needs the window's context.
    void TearDown() override {
        for (_sSceneManager* p : passes_) {
            p->terminate();
            delete p;
        }
        for (_sShapeHeader* h : headers_) h->unlink();
        for (_sSerial::_sState* s : states_) s->unlink();
        for (_sSerial::_sTexture* t : textures_) {
            // The GL side goes first: unlink may drop the last reference, after which the texture
            // must not be touched.
            _sScene::destroyRenderTexture(t);
            t->unlink();
        }
        g_log.clear();
        // The flag is global and would otherwise reach the next test.
        _sSystem::ulFlags &= ~static_cast<uint32_t>(_sSystem::FLAG_TRANSPARENT_PASS);
        EngineWindowFixture::TearDown();
    }

    // Registered in the slot, its list open.
    _sSceneManager* pass(uint32_t slot) {
        // The fixture owns the pass and deletes it. A pass left as this helper returns it has an
        // open list, which is what lets a frame execute it.
        auto* p = new _sSceneManager();
        passes_.push_back(p);
        p->initialize(slot);
        p->attachCamera(&camera);
        p->beginPacketList();
        return p;
    }

    // A user-draw model (only its callbacks run around each shape) of n
    // shapes, transparent ones when asked.
    struct Model {
        _sModel model;
        // make hands over this matrix by address, and tests move the model by writing to it
        // afterwards. The Model must therefore stay in place until the frame has run.
        _sMatrix34 world = _sMatrix34::unit;
    };
    // Builds the header first, with its shapes and their states, and only then initializes it and
    // binds the model to it. The name becomes the callback's data and is logged once for each
    // shape drawn.
    void make(Model& m, int shapes, bool transparent, uint32_t flag, const char* name) {
        auto* h = pelorin::createObject<_sShapeHeader>();
        headers_.push_back(h);
        h->flag = flag;
        h->BSphere = {0.0f, 0.0f, 0.0f, 1.0f};
        h->createShape(static_cast<uint32_t>(shapes));
        // The loop condition includes the transparent argument, so for an opaque model the body
        // does not run and the shapes keep the state createShape left them.
        for (int i = 0; transparent && i < shapes; ++i) {
            auto* state = pelorin::createObject<_sSerial::_sState>();
            states_.push_back(state);
            // This value is the only difference between the opaque and transparent models of the
            // tests, and it is what moves a shape to the transparent phase.
            state->fillType = 2;
            h->shape.data[i]->state = state;
        }
        h->initialize();
        m.model.initialize(h);
        m.model.entryWorldMatrix(&m.world);
        m.model.enableUserDraw(true);
        m.model.setCallBack(recordPhase, const_cast<char*>(name));
    }

    _sSerial::_sTexture* renderTexture(uint16_t width, uint16_t height) {
        auto* t = pelorin::createObject<_sSerial::_sTexture>();
        textures_.push_back(t);
        _sScene::createRenderTexture(t, width, height, 1);
        return t;
    }

    // The window's back buffer, bottom row first, one word (R, G, B, A
    // bytes) a pixel.
    static std::vector<uint32_t> pixels() {
        // The size repeats the one given to startWindow; a larger window would need both changed,
        // along with the row arithmetic in the tests.
        std::vector<uint32_t> out(64 * 64);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
        return out;
    }
    // Turns an ARGB constant into the word glReadPixels stores for it. 0xFF204080 becomes the
    // bytes 20 40 80 FF; going through memcpy keeps the comparison right for either byte order of
    // the machine.
    static uint32_t texel(uint32_t argb) {
        const uint8_t bytes[4] = {uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb), uint8_t(argb >> 24)};
        uint32_t word = 0;
        std::memcpy(&word, bytes, 4);
        return word;
    }
    // The rows [from, to) from the bottom that hold the colour everywhere.
    static bool rowsAre(const std::vector<uint32_t>& p, int from, int to, uint32_t argb) {
        // Row r occupies the indices r * 64 to r * 64 + 63, so 0 to 64 checks all 4096 pixels. An
        // empty range counts as a match.
        for (int i = from * 64; i < to * 64; ++i)
            if (p[size_t(i)] != texel(argb)) return false;
        return true;
    }

    // Attached to the passes by address; as a member it outlives them, since TearDown deletes them
    // first.
    _sCamera camera;
    // These are plain new and delete objects, while the three vectors below hold counted objects
    // that are released with unlink.
    std::vector<_sSceneManager*> passes_;
    std::vector<_sShapeHeader*> headers_;
    std::vector<_sSerial::_sState*> states_;
    std::vector<_sSerial::_sTexture*> textures_;
};

TEST_F(ScenePasses, AFrameRunsTheOpenPassesFrom47DownTo0AndClearsWithTheDefaultColour) {
    if (HasFatalFailure() || IsSkipped()) return;
    _sSceneManager* low = pass(3);
    _sSceneManager* high = pass(47);
    _sSceneManager* middle = pass(20);
    _sSceneManager* closed = pass(30);
    // Undoes the beginPacketList of the helper, so slot 30 is registered but not open and its
    // callback must be missing from the log.
    closed->initializePacketList();
    low->addCallBack(0, record, const_cast<char*>("3"));
    high->addCallBack(0, record, const_cast<char*>("47"));
    middle->addCallBack(0, record, const_cast<char*>("20"));
    closed->addCallBack(0, record, const_cast<char*>("30"));
    _sScene::execute();
    EXPECT_EQ(g_log, (std::vector<std::string>{"47", "20", "3"}));
    // Execution closes the list, so a pass has to begin it again before the next frame.
    EXPECT_FALSE(low->isBeginPacketList());
    // No background colour was set on these passes, so this is the default: red 0x20, green 0x40,
    // blue 0x80, opaque.
    EXPECT_TRUE(rowsAre(pixels(), 0, 64, 0xFF204080u));
}

TEST_F(ScenePasses, PhaseCallbacksSwitchTheTransparentStateBetweenTheLayers) {
    if (HasFatalFailure() || IsSkipped()) return;
    _sSceneManager* p = pass(1);
    Model opaque, clear, both;
    make(opaque, 1, false, 0, "opaque model");
    make(clear, 1, true, 0, "transparent model");
    make(both, 2, false, 0, "second opaque model");
    // The eye is at z = 10, so this model is 15 away and the other 60. It is added last yet
    // expected first, which shows that opaque models are sorted near to far.
    opaque.world.m[2][3] = -5.0f;  // nearer than the second
    both.world.m[2][3] = -50.0f;
    // The first argument places the callback, but not in plain numeric order: 258 follows the
    // opaque models, 259 the transparent ones, and 1 comes after both.
    p->addCallBack(1, recordPhase, const_cast<char*>("user layer 3"));
    p->addCallBack(259, recordPhase, const_cast<char*>("last transparent"));
    p->addModel(&clear.model);
    p->addCallBack(258, recordPhase, const_cast<char*>("last opaque"));
    p->addModel(&both.model);
    p->addModel(&opaque.model);
    _sSystem::ulFlags |= _sSystem::FLAG_TRANSPARENT_PASS;  // as a previous pass left it
    _sScene::execute();
    // The model with two shapes logs twice. The last entry is opaque again, so the transparent
    // state is also switched off once that layer is done.
    EXPECT_EQ(g_log, (std::vector<std::string>{"opaque model (opaque)", "second opaque model (opaque)",
                                              "second opaque model (opaque)", "last opaque (opaque)",
                                              "transparent model (transparent)", "last transparent (transparent)",
                                              "user layer 3 (opaque)"}));
    // Drawn: no longer queued.
    EXPECT_FALSE(opaque.model.ulModelFlags & _sModel::kFLAG_QUEUED);
    EXPECT_FALSE(clear.model.ulModelFlags & _sModel::kFLAG_QUEUED);
}

TEST_F(ScenePasses, AShapeListReachingPastTheHeadersShapesDrawsOnlyThoseItHas) {
    if (HasFatalFailure() || IsSkipped()) return;
    _sSceneManager* p = pass(1);
    Model m;
    make(m, 2, false, 0, "shape");
    // The header has shapes 0 and 1. Ten shapes from 1 are cut down to shape 1 alone, and a list
    // from 7 starts past the end and draws nothing, which leaves a single entry.
    p->addShapeList(&m.model, 1, 10, 0.5f, 0);
    p->addShapeList(&m.model, 7, 2, 0.5f, 0);
    _sScene::execute();
    EXPECT_EQ(g_log, (std::vector<std::string>{"shape (opaque)"}));
}

TEST_F(ScenePasses, AListNotExecutedOrReplacedByAUserProcedureDrawsNothingAndEndsWithoutItsCallback) {
    if (HasFatalFailure() || IsSkipped()) return;
    // Paints the window a colour no pass uses, so that a clear by either pass would show in the
    // final check.
    _sRender::clear(true, true, true, _sColor8{0xFF0000FFu}, 1.0f, 0);
    _sSceneManager* skipped = pass(2);
    _sSceneManager* user = pass(1);
    skipped->setEnableExecutePacket(false);
    skipped->setExecutePacketListEndCallback(record, const_cast<char*>("end of 2"));
    skipped->addCallBack(0, record, const_cast<char*>("packet of 2"));
    user->setUserExecutePacketList(record, const_cast<char*>("user procedure"));
    user->setExecutePacketListEndCallback(record, const_cast<char*>("end of 1"));
    user->addCallBack(0, record, const_cast<char*>("packet of 1"));
    _sScene::execute();
    // Slot 2 is switched off as a whole, and in slot 1 the procedure takes the place of the list.
    // Neither the packets nor the end callbacks of the two may appear.
    EXPECT_EQ(g_log, (std::vector<std::string>{"user procedure"}));
    EXPECT_TRUE(rowsAre(pixels(), 0, 64, 0xFF0000FFu));  // no clear either
}

TEST_F(ScenePasses, APacketAddedByACallbackRunsLaterInTheSameList) {
    if (HasFatalFailure() || IsSkipped()) return;
    _sSceneManager* p = pass(5);
    p->setExecutePacketListEndCallback(record, const_cast<char*>("end"));
    // The lambda captures nothing because it must convert to a plain function pointer, so it finds
    // its pass through getCurrent, which is set while the list runs.
    p->addCallBack(4, [](void*) {
        g_log.push_back("adds");
        // A lower key than the running one: appended, it still runs.
        _sSceneManager::getCurrent()->addCallBack(256, record, const_cast<char*>("added"));
    }, nullptr);
    p->addCallBack(2, record, const_cast<char*>("before"));
    _sScene::execute();
    // The end callback waits for the added packet as well: it comes after everything in the list,
    // not after what was there at the start.
    EXPECT_EQ(g_log, (std::vector<std::string>{"before", "adds", "added", "end"}));
}

TEST_F(ScenePasses, TheScissoredClearCoversOnlyTheViewportFlippedLikeIt) {
    if (HasFatalFailure() || IsSkipped()) return;
    // Viewports count y from the top and GL rows from the bottom. The band at y 8 with height 16
    // ends at 24, so it covers rows 64 - 24 = 40 up to 64 - 8 = 56. The scissor {4, 8, 8, 16}
    // moves the corner by 4 and 8 and shrinks the size by 8 and 16, leaving columns 4 to 60 and
    // rows 8 to 56.
    struct Case {
        const char* what;
        uint32_t x, y, w, h;
        uint32_t scissor[4];
        int fromRow, toRow;  // GL rows, from the bottom
        int fromColumn, toColumn;
    } cases[] = {
        {"a band near the top", 0, 8, 64, 16, {0, 0, 0, 0}, 40, 56, 0, 64},
        {"the left half", 0, 0, 32, 64, {0, 0, 0, 0}, 0, 64, 0, 32},
        {"the full window less a scissor", 0, 0, 64, 64, {4, 8, 8, 16}, 8, 56, 4, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case before may have left a smaller viewport, so the full window is set again before
        // it is painted with the outside colour.
        _sRender::setRenderTarget(nullptr);
        _sRender::setViewport(0, 0, 64, 64);
        _sRender::clear(true, true, true, _sColor8{0xFF0000FFu}, 1.0f, 0);
        _sSceneManager* p = pass(1);
        p->setViewport(c.x, c.y, c.w, c.h);
        p->setScissor(c.scissor[0], c.scissor[1], c.scissor[2], c.scissor[3]);
        p->setBackgroundColor(_sColor8{0xFFFF0000u});
        _sScene::execute();
        const std::vector<uint32_t> got = pixels();
        // Mismatches are counted so that a wrong rectangle gives one failure and not thousands.
        int wrong = 0;
        for (int row = 0; row < 64; ++row) {
            for (int column = 0; column < 64; ++column) {
                const bool inside = row >= c.fromRow && row < c.toRow && column >= c.fromColumn && column < c.toColumn;
                if (got[size_t(row * 64 + column)] != texel(inside ? 0xFFFF0000u : 0xFF0000FFu)) ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0);
        // glClear obeys the scissor test, so leaving it on would cut later clears too.
        EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
        // Ends the pass before the next case takes slot 1 again. TearDown calls terminate on it
        // once more, so a second call has to be harmless.
        p->terminate();
    }
}

TEST_F(ScenePasses, TheListStartSetsFogDitherWireFrameAndColourWritesAndTheEndRestoresWrites) {
    if (HasFatalFailure() || IsSkipped()) return;
    _sSceneManager* p = pass(1);
    // The colour is ARGB, read back as floats in RGBA order: FF gives 1.0, 33 gives 51 / 255 =
    // 0.2, 00 gives 0 and the alpha 80 gives 128 / 255, about 0.5.
    p->setFog(1, 0.0f, 1.0f, 50.0f, _sColor8{0x80FF3300u});
    p->enableDither(true);
    p->enableWireFrame(true);
    _sSerial::_sTexture* depth = renderTexture(8, 8);
    // With only a depth texture attached, the pass is expected to run with all four colour writes
    // off.
    p->attachDepthBuffer(depth, true);
    // Static, because the callback below cannot capture locals but may use static ones.
    static std::vector<float> fog;
    static std::vector<int> modes;
    static bool dither = false;
    static GLboolean writes[4] = {};
    // The state is sampled from inside the list, since the colour writes are back on by the time
    // executePacketList returns.
    p->addCallBack(4, [](void*) {
        fog.assign(4, 0.0f);
        glGetFloatv(GL_FOG_COLOR, fog.data());
        GLint polygon[2] = {};
        glGetIntegerv(GL_POLYGON_MODE, polygon);
        modes = {polygon[0], polygon[1]};
        dither = glIsEnabled(GL_DITHER);
        glGetBooleanv(GL_COLOR_WRITEMASK, writes);
    }, nullptr);
    // executePacketList is called directly here, so the test has to set and clear the current pass
    // itself.
    _sScene::pCurrentSceneManager = p;  // the fog comes from the pass being executed
    p->executePacketList();
    _sScene::pCurrentSceneManager = nullptr;
    ASSERT_EQ(fog.size(), 4u);
    EXPECT_NEAR(fog[0], 1.0f, 1e-6f);
    EXPECT_NEAR(fog[1], 0x33 / 255.0f, 1e-6f);
    EXPECT_NEAR(fog[2], 0.0f, 1e-6f);
    EXPECT_NEAR(fog[3], 0x80 / 255.0f, 1e-6f);
    EXPECT_EQ(modes, (std::vector<int>{GL_LINE, GL_LINE}));
    EXPECT_TRUE(dither);
    EXPECT_EQ((std::vector<int>{writes[0], writes[1], writes[2], writes[3]}), (std::vector<int>{0, 0, 0, 0}));
    GLboolean after[4] = {};
    glGetBooleanv(GL_COLOR_WRITEMASK, after);
    EXPECT_EQ((std::vector<int>{after[0], after[1], after[2], after[3]}), (std::vector<int>{1, 1, 1, 1}));
    // The polygon mode is put back by the test; only the colour writes are checked as restored by
    // the list's end.
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

TEST_F(ScenePasses, AScreenSpaceModelIsDrawnWithTheViewportsPixelProjection) {
    if (HasFatalFailure() || IsSkipped()) return;
    static float projection[16];
    struct Case {
        const char* what;
        bool orthoScale;
    } cases[] = {{"pixels", false}, {"ortho scale", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        _sSceneManager* p = pass(1);
        p->setViewport(8, 4, 48, 32);
        p->setOrthoScaleWindowSize(64, 64);
        p->enableOrthoScale(c.orthoScale);
        Model m;
        make(m, 1, false, _sShapeHeader::kFLAG_SCREEN, "screen");
        m.model.setPostCallBack([](void*) { glGetFloatv(GL_PROJECTION_MATRIX, projection); }, nullptr);
        p->addModel(&m.model);
        _sScene::execute();
        // The expected matrix comes from the pass itself, so this checks what was loaded into GL
        // rather than how the matrix is computed.
        const _sSerial::_sMatrix44 want = p->getScreenMatrix();
        // GL returns the matrix by columns, hence k * 4 + r: row 0, column 3 is element 12.
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k) EXPECT_NEAR(projection[k * 4 + r], want.m[r][k], 1e-6f) << r << "," << k;
        p->terminate();
    }
}

TEST_F(ScenePasses, APBufferPassCopiesItsClearIntoItsColourTexture) {
    if (HasFatalFailure() || IsSkipped()) return;
    _sSerial::_sTexture* colour = renderTexture(32, 32);
    _sSceneFrameBuffer::Param param;
    param.ulWidth = 32;
    param.ulHeight = 32;
    param.format = 1;
    param.ucDepthBits = 24;
    param.ucStencilBits = 8;
    _sSceneFrameBuffer target;
    ASSERT_TRUE(target.initialize(&param));
    _sSceneManager* p = pass(1);
    p->attachFrameBuffer(&target);
    p->attachColorBuffer(colour);
    p->setViewport(0, 0, 32, 32);
    p->setBackgroundColor(_sColor8{0xFF00FF00u});
    _sScene::execute();
    // glGetTexImage writes the whole level, so this must match the 32 by 32 texture or it would
    // write past the end.
    std::vector<uint32_t> got(32 * 32);
    glBindTexture(GL_TEXTURE_2D, colour->getTextureName());
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, got.data());
    int wrong = 0;
    for (uint32_t t : got)
        if (t != texel(0xFF00FF00u)) ++wrong;
    EXPECT_EQ(wrong, 0);
    // The pass ends before its frame buffer, which is a local and is gone by the time TearDown
    // runs.
    p->terminate();
    target.terminate();
}

}  // namespace
