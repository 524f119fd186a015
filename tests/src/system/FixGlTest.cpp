// The debug text overlay on the X display: the engine's window drawn one
// frame and read back with the window capture of tests/support, as a person
// would see it; and the capture itself on a window of known colour.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/object/System.h"
#include "src/scene/GL/Render.h"
#include "src/scene/Scene.h"
#include "src/system/Fix.h"
#include "src/system/System.h"
#include "src/system/WinProc.h"
#include "tests/src/system/WindowFixture.h"
#include "tests/support/Display.h"
#include "tests/support/FontFixture.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/WindowCapture.h"
#include "tools/FixFontGlyphs.h"

namespace {

using testsupport::WindowImage;

_sFix::FIX_COLOR_TYPE colour(uint32_t c) { return static_cast<_sFix::FIX_COLOR_TYPE>(c); }

// Within 3 in every channel: the text colours go through 8-bit vertex
// colours and the page's 4-bit texels.
bool near(uint32_t got, uint32_t want) { return testsupport::coloursNear(got, want, 3); }

bool ink(char c, int column, int row) {
    if (column < 0 || column >= fixfont::kWidth || row < 0 || row >= fixfont::kHeight) return false;
    return fixfont::kGlyphRows[c - fixfont::kFirstCode][row][column] == '#';
}

// Waits at most 10 s for an event of the type on the window.
bool waitForEvent(Display* display, Window window, int type) {
    const long long deadline = windowtest::nowMs() + 10000;
    XEvent event;
    for (;;) {
        if (XCheckTypedWindowEvent(display, window, type, &event)) return true;
        const long long left = deadline - windowtest::nowMs();
        if (left <= 0) return false;
        pollfd fd = {ConnectionNumber(display), POLLIN, 0};
        poll(&fd, 1, static_cast<int>(left));
    }
}

constexpr uint32_t kRed = 0xFF8080, kDarkRed = 0x400000, kBlack = 0x000000;

class FixPicture : public windowtest::EngineWindowFixture {
protected:
    void SetUp() override {
        // As main does first: the font and scene classes come with it.
        static bool started = false;
        if (!started) pelorin::System::initializeSystem(0);
        started = true;
        EngineWindowFixture::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        startWindow(320, 240);
    }
    void TearDown() override {
        _sFix::terminate();
        EngineWindowFixture::TearDown();
    }

    // One frame of the overlay over black, swapped and read back.
    WindowImage shoot() {
        _sRender::clear(true, true, true, _sSerial::_sColor8{0xFF000000u}, 1.0f, 0);
        _sScene::execute();
        _sScene::waitFrame();
        glFinish();
        WindowImage shot = testsupport::captureWindow(other_, g_hWin);
        if (!shot.ok()) ADD_FAILURE() << "the window could not be read";
        return shot;
    }

    // The pixels a glyph's 8 x 16 box covers when its cell's pen is (x, y):
    // one texel in from the quad's corner.
    static void expectGlyph(const WindowImage& shot, char c, int x, int y, uint32_t text, uint32_t back,
                            bool boxed) {
        int wrong = 0;
        for (int row = -1; row < 18; ++row)
            for (int column = -1; column < 10; ++column) {
                uint32_t want = kBlack;
                if (ink(c, column, row)) {
                    want = text;
                } else if (boxed ? column >= -1 && column < 7 && row >= -1 && row < 15
                                 : ink(c, column - 2, row - 2)) {
                    want = back;
                }
                const uint32_t got = shot.at(x + 1 + column, y + 1 + row);
                if (!near(got, want)) {
                    if (++wrong <= 5)
                        ADD_FAILURE() << "pixel (" << x + 1 + column << ", " << y + 1 + row << ") is " << std::hex
                                      << got << ", not " << want;
                }
            }
        EXPECT_EQ(wrong, 0) << "glyph '" << c << "'";
        if (wrong > 0 && shot.savePpm(::testing::TempDir() + "fix_shot.ppm"))
            ADD_FAILURE() << "the picture is in " << ::testing::TempDir() << "fix_shot.ppm";
    }
};

TEST_F(FixPicture, ColourOneTextHasItsDarkRedShadowTwoPixelsRightAndDown) {
    _sFix::initialize(false);
    _sFix::putPlain(1, 1, colour(1), "A");
    const WindowImage shot = shoot();
    ASSERT_TRUE(shot.ok());
    expectGlyph(shot, 'A', 16, 24, kRed, kDarkRed, false);
}

TEST_F(FixPicture, ColourNineIsRedTextOnADarkRedBoxAndBlanksGetTheirBoxes) {
    _sFix::initialize(false);
    _sFix::putPlain(1, 1, colour(9), "A");
    _sFix::putPlain(1, 3, colour(9), " ");
    const WindowImage shot = shoot();
    ASSERT_TRUE(shot.ok());
    expectGlyph(shot, 'A', 16, 24, kRed, kDarkRed, true);
    // The blank's cell is all box, and no more.
    EXPECT_EQ(shot.count(16, 56, 8, 16, kDarkRed), 8 * 16);
    EXPECT_EQ(shot.count(8, 48, 24, 32, kBlack), 24 * 32 - 8 * 16);
}

TEST_F(FixPicture, ACharacterOutsideTheFontDrawsAsAQuestionMark) {
    _sFix::initialize(false);
    _sFix::putPlain(1, 1, colour(1), "{");
    const WindowImage shot = shoot();
    ASSERT_TRUE(shot.ok());
    expectGlyph(shot, '?', 16, 24, kRed, kDarkRed, false);
}

TEST_F(FixPicture, AStringOfPriorityOneDrawsOverOneOfZeroQueuedAfterIt) {
    _sFix::initialize(false);
    _sFix::setPriority(1.0f);
    _sFix::putPlain(1, 1, colour(3), "M");
    _sFix::setPriority(0.0f);
    _sFix::putPlain(1, 1, colour(2), "M");
    const WindowImage shot = shoot();
    ASSERT_TRUE(shot.ok());
    // Blue on top wherever 'M' has ink.
    expectGlyph(shot, 'M', 16, 24, 0x8080FF, 0x000040, false);
}

// A data root in the temporary folder with the font file under "fix/".
class FixPictureFontFile : public FixPicture {
protected:
    void SetUp() override {
        root_ = ::testing::TempDir() + "fix_gl_" + std::to_string(getpid());
        dir_ = root_ + "/fix/";
        file_ = dir_ + "fix_pc_k.dxz";
        ASSERT_EQ(mkdir(root_.c_str(), 0700), 0);
        ASSERT_EQ(mkdir(dir_.c_str(), 0700), 0);
        FixPicture::SetUp();
    }
    void TearDown() override {
        FixPicture::TearDown();
        std::remove(file_.c_str());
        rmdir(dir_.c_str());
        rmdir(root_.c_str());
    }

    std::string root_, dir_, file_;
};

TEST_F(FixPictureFontFile, AFontFileReplacesTheBuiltInFontAndADamagedOneFallsBack) {
    // 'A' a solid 8 x 16 block, margin 2, placed as the built-in glyphs are.
    fontwriter::FontSpec spec = fontfixture::withCodes({'A'});
    spec.max_ascent = 16;
    spec.glyph_margin = 2;
    spec.glyphs[0].origin_x = 2;
    spec.glyphs[0].origin_y = 14;
    spec.glyphs[0].box_x1 = 2;
    spec.glyphs[0].box_y1 = 2;
    spec.glyphs[0].box_x2 = 10;
    spec.glyphs[0].box_y2 = 18;
    std::vector<uint32_t> texels(16 * 32, 0x00FFFFFFu);
    for (int y = 2; y < 18; ++y)
        for (int x = 2; x < 10; ++x) texels[y * 16 + x] = 0xFFFFFFFFu;
    spec.pages = {fontwriter::PageImage{16, 32, texels}};
    const fontwriter::Bytes file = fontwriter::writeFont(spec, "dxz");
    ASSERT_TRUE(fontwriter::saveFile(file_.c_str(), file));
    testsupport::ScopedEnv root("KIV_DIR", root_.c_str());

    _sFix::initialize(true);
    _sFix::putPlain(1, 1, colour(9), "A");
    WindowImage shot = shoot();
    ASSERT_TRUE(shot.ok());
    EXPECT_EQ(shot.count(17, 25, 8, 16, kRed), 8 * 16);
    _sFix::terminate();

    ASSERT_TRUE(fontwriter::saveFile(file_.c_str(), fontwriter::Bytes(file.begin(), file.begin() + 40)));
    _sFix::initialize(true);
    _sFix::putPlain(1, 1, colour(1), "A");
    shot = shoot();
    ASSERT_TRUE(shot.ok());
    expectGlyph(shot, 'A', 16, 24, kRed, kDarkRed, false);
}

// The capture on a plain X window of known colour, from the test's own
// connection.
TEST(WindowCapture, ReadsAMappedWindowAndRefusesAnUnmappedOne) {
    COURTSIDE_REQUIRE_DISPLAY();
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const int screen = DefaultScreen(display);
    XColor colour = {};
    colour.red = 0x3333;
    colour.green = 0x6666;
    colour.blue = 0x9999;
    ASSERT_TRUE(XAllocColor(display, DefaultColormap(display, screen), &colour));
    const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 64, 48, 0, 0, colour.pixel);
    EXPECT_FALSE(testsupport::captureWindow(display, window).ok());

    XSelectInput(display, window, ExposureMask);
    XMapWindow(display, window);
    // The first exposure: it is on screen.
    ASSERT_TRUE(waitForEvent(display, window, Expose));
    const WindowImage shot = testsupport::captureWindow(display, window);
    ASSERT_TRUE(shot.ok());
    EXPECT_EQ(shot.width, 64);
    EXPECT_EQ(shot.height, 48);
    EXPECT_EQ(shot.count(0, 0, 64, 48, 0x336699), 64 * 48);
    EXPECT_EQ(shot.at(64, 0), 0xFFFFFFFFu);

    XDestroyWindow(display, window);
    XCloseDisplay(display);
}

}  // namespace
