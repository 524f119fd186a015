// Both programs started as processes on the test's X display (label e2e).
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/Display.h"
#include "tests/support/TempDir.h"
#include "tests/support/X11Window.h"

namespace {

using testsupport::ProgramExit;
using testsupport::VideoMode;
using testsupport::X11Program;

const char* const kGameTitle = "qx4 Quarmolix";
// The status of a program that could not start its graphics.
const int kCannotStart = 1;
// The leading space is part of the title.
const char* const kDefaultTitle = " qv client.";

// Fixture that watches the display from outside the program under test. x_ reads the video mode
// and the grabs over its own connection; tests that start several programs use a separate
// X11Program for each run and keep x_ as the observer that outlives them.
class Program : public ::testing::Test {
protected:
    void SetUp() override {
        COURTSIDE_REQUIRE_DISPLAY();
        ASSERT_TRUE(x_.ok());
        // The mode is recorded before a program starts, because expectModeRestored later compares
        // against it. A width of 0 would make that comparison worthless, so the test stops here.
        initialMode_ = x_.currentMode();
        ASSERT_GT(initialMode_.width, 0);
    }

    // Starts the program, finds its window and checks title and size.
    Window startAndFind(const char* exe, const std::vector<std::string>& args, const char* title, int width,
                        int height) {
        // The checks are EXPECT and not ASSERT because a fatal assertion can't be used in a
        // function that returns a value. Failure is reported as window 0, which the caller has to
        // test before it uses the result.
        EXPECT_TRUE(x_.start(exe, args));
        Window w = x_.waitForWindow(title);
        EXPECT_NE(w, 0u) << exe << " showed no window titled '" << title << "'";
        if (w == 0) return 0;
        EXPECT_EQ(x_.title(w), title);
        auto [wWidth, wHeight] = x_.size(w);
        EXPECT_EQ(wWidth, width);
        EXPECT_EQ(wHeight, height);
        return w;
    }

    // Closes the window as a window manager does and checks how it ended.
    void closeAndExpect(Window w, int status) {
        // The delete request asks the program to end by itself, so a normal exit with a status is
        // expected and not a signal. Standard error is compared whole, so an extra warning fails
        // the check as well.
        x_.sendDelete(w);
        ProgramExit end = x_.waitExit();
        EXPECT_FALSE(end.timedOut);
        EXPECT_TRUE(end.exited) << "signal " << end.signal;
        EXPECT_EQ(end.status, status);
        EXPECT_EQ(x_.standardError(), "get ClientMessage\n");
    }

    void expectModeRestored() {
        VideoMode now = x_.currentMode();
        EXPECT_EQ(now.width, initialMode_.width);
        EXPECT_EQ(now.height, initialMode_.height);
        // Two modes can share a size and differ in refresh rate. The dot clock tells such a pair
        // apart where width and height would not.
        EXPECT_EQ(now.dotclock, initialMode_.dotclock);
    }

    X11Program x_;
    VideoMode initialMode_;
};

TEST_F(Program, GameWindowedHasItsTitleAndSizeAndEndsWithStatus0) {
    Window w = startAndFind(COURTSIDE_EXE, {"f0", "800x600"}, kGameTitle, 800, 600);
    ASSERT_NE(w, 0u);
    // Windowed mode must leave the desktop alone: neither input device is grabbed and the screen
    // keeps its width while the 800 x 600 window is open.
    EXPECT_FALSE(x_.pointerGrabbedByOther());
    EXPECT_FALSE(x_.keyboardGrabbedByOther());
    EXPECT_EQ(x_.currentMode().width, initialMode_.width);
    closeAndExpect(w, 0);
}

// One start of a program in full screen: its arguments, then the title, size and exit status
// expected from it.
struct FullScreenCase {
    const char* exe;
    std::vector<std::string> args;
    const char* title;
    int width;
    int height;
    int status;
};

TEST_F(Program, FullScreenSwitchesTheModeGrabsAndRestoresOnExit) {
    // Without arguments the game comes up full screen at 640 x 480. The second row gives the size
    // before f1, the reverse of the order used for the windowed start, so the options are not tied
    // to a position.
    const FullScreenCase cases[] = {
        {COURTSIDE_EXE, {}, kGameTitle, 640, 480, 0},
        {COURTSIDE_EXE, {"1024x768", "f1"}, kGameTitle, 1024, 768, 0},
        // The service menu is always full screen; the game's options mean nothing to it.
        {SERVICEMENU_EXE, {"f0", "800x600"}, kDefaultTitle, 640, 480, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.exe) + " " + (c.args.empty() ? "" : c.args[0]));
        X11Program run;
        ASSERT_TRUE(run.start(c.exe, c.args));
        Window w = run.waitForWindow(c.title);
        ASSERT_NE(w, 0u);
        auto [width, height] = run.size(w);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        // The screen mode must equal the window size, or the window would not fill the screen.
        VideoMode mode = run.currentMode();
        EXPECT_EQ(mode.width, c.width);
        EXPECT_EQ(mode.height, c.height);
        // The grab is waited for, since a window that can be found does not prove that the grabs
        // are already in place.
        EXPECT_TRUE(run.waitGrabbedByOther());

        run.sendDelete(w);
        ProgramExit end = run.waitExit();
        EXPECT_TRUE(end.exited) << "signal " << end.signal;
        EXPECT_EQ(end.status, c.status);
        EXPECT_EQ(run.standardError(), "get ClientMessage\n");
        // This runs after waitExit, because the mode is given back while the program ends. It
        // reads through x_, whose connection is independent of the finished run.
        expectModeRestored();
    }
}

TEST_F(Program, FullScreenWithAnUnlistedSizeFailsTheGraphicsStart) {
    // No f0 is given, so the size is taken as a full-screen mode. The failure has to come before a
    // window is shown, and the desktop must keep its mode.
    ASSERT_TRUE(x_.start(COURTSIDE_EXE, {"700x500"}));
    EXPECT_EQ(x_.waitForWindow(kGameTitle), 0u);
    ProgramExit end = x_.waitExit();
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(end.status, kCannotStart);
    // The sizes the display offers follow.
    const std::string said = "courtside: cannot start the graphics: full screen needs a video mode of 700 x 500; "
                             "the display offers ";
    std::string err = x_.standardError();
    // The comparison stops at the fixed part because the list after it depends on the display. The
    // 640x480 search then checks that the list is there, and the newline count that the message
    // stays on one line.
    EXPECT_EQ(err.substr(0, said.size()), said);
    EXPECT_NE(err.find("640x480"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    expectModeRestored();
}

TEST_F(Program, APointerHeldByAnotherClientFailsFullScreenInBoundedTime) {
    // The test's own connection acts as the other client. While it holds the pointer, the server
    // refuses a grab to the program, which must give up and not retry forever.
    Display* d = x_.display();
    ASSERT_EQ(XGrabPointer(d, DefaultRootWindow(d), False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None,
                           None, CurrentTime),
              GrabSuccess);
    XSync(d, False);
    ASSERT_TRUE(x_.start(SERVICEMENU_EXE, {}));
    ProgramExit end = x_.waitExit();
    // The pointer is held until the program has ended, so it cannot succeed on a late retry. It is
    // released before the checks, so that a failed one does not leave it grabbed.
    XUngrabPointer(d, CurrentTime);
    // XUngrabPointer only queues its request; the sync sends it and waits until the server has
    // handled it.
    XSync(d, False);
    EXPECT_FALSE(end.timedOut);
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(end.status, kCannotStart);
    EXPECT_EQ(x_.standardError(),
              "servicemenu: cannot start the graphics: another program holds the pointer, which full screen needs\n");
    expectModeRestored();
}

TEST_F(Program, AStopSignalInFullScreenGivesTheDisplayBackAndEnds) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        X11Program run;
        ASSERT_TRUE(run.start(COURTSIDE_EXE, {"800x600"}));
        ASSERT_NE(run.waitForWindow(kGameTitle), 0u);
        // The signal must arrive when the program has both switched the mode and taken the grabs.
        // Sent earlier, it could end the program with nothing to give back, and the test would
        // prove little.
        ASSERT_TRUE(run.waitGrabbedByOther());
        ASSERT_EQ(run.currentMode().width, 800);
        ASSERT_TRUE(run.sendSignal(signal));
        ProgramExit end = run.waitExit();
        EXPECT_FALSE(end.timedOut);
        // The program has to die by the signal itself and not exit with a status, so that its
        // parent can see what stopped it. Standard error stays empty because no window message is
        // involved on this path.
        EXPECT_TRUE(end.signalled);
        EXPECT_EQ(end.signal, signal);
        EXPECT_EQ(run.standardError(), "");
        expectModeRestored();
        EXPECT_FALSE(x_.pointerGrabbedByOther());
        EXPECT_FALSE(x_.keyboardGrabbedByOther());
    }
}

// Two quick signals, as `timeout` sends: the second waits until the display
// is given back, and the program ends by the first.
TEST_F(Program, ASecondSignalDuringTheRestoreWaitsForItsEnd) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        SCOPED_TRACE(attempt);
        X11Program run;
        ASSERT_TRUE(run.start(COURTSIDE_EXE, {"800x600"}));
        ASSERT_NE(run.waitForWindow(kGameTitle), 0u);
        ASSERT_TRUE(run.waitGrabbedByOther());
        // Two pending signals come in the order of their numbers: SIGINT
        // first, when it is one of them.
        const int first = attempt == 2 ? SIGINT : SIGTERM;
        ASSERT_TRUE(run.sendSignal(first));
        ASSERT_TRUE(run.sendSignal(SIGTERM));
        ProgramExit end = run.waitExit();
        EXPECT_TRUE(end.signalled);
        EXPECT_EQ(end.signal, first);
        // The second signal must not cut the restore short: a program killed halfway would leave
        // the desktop at 800 x 600.
        expectModeRestored();
        EXPECT_FALSE(x_.pointerGrabbedByOther());
        EXPECT_FALSE(x_.keyboardGrabbedByOther());
    }
}

// This is a plain TEST without the fixture, so it needs no display and can run where the others
// can't.
TEST(ProgramWithoutDisplay, SaysWhyAndEndsWithAFailure) {
    const struct {
        const char* exe;
        const char* display;
        const char* said;
    } cases[] = {
        {COURTSIDE_EXE, "", "courtside: cannot start the graphics: no X display (DISPLAY is not set)\n"},
        {SERVICEMENU_EXE, "", "servicemenu: cannot start the graphics: no X display (DISPLAY is not set)\n"},
        {COURTSIDE_EXE, ":4093",
         "courtside: cannot start the graphics: cannot open the X display \":4093\"\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.exe) + " DISPLAY=" + c.display);
        X11Program run;
        // DISPLAY is replaced for the started program alone; the test process keeps its own.
        ASSERT_TRUE(run.start(c.exe, {"f0"}, {{"DISPLAY", c.display}}));
        ProgramExit end = run.waitExit();
        EXPECT_TRUE(end.exited);
        EXPECT_EQ(end.status, kCannotStart);
        EXPECT_EQ(run.standardError(), c.said);
    }
}

// Shaders that cannot start end the program with one line naming the file
// that is missing or failed and where it was looked for.
TEST_F(Program, ShadersThatCannotStartAreNamedAndEndWithAFailure) {
    const std::string root = testsupport::makeTempDir("courtside-kiv");
    ASSERT_FALSE(root.empty());
    std::filesystem::copy(COURTSIDE_KIV_DIR, root, std::filesystem::copy_options::recursive);
    // Three trees are prepared: root lacks one vertex shader, root-broken has one pixel shader
    // that cannot compile, and root-empty has no files. The last two are siblings of root, not
    // inside it, and take their unique names from it.
    const std::string missing = root + "/shader/Cg/vs/vs_L_T.cg";
    std::filesystem::remove(missing);
    const std::string broken = root + "-broken";
    std::filesystem::copy(COURTSIDE_KIV_DIR, broken, std::filesystem::copy_options::recursive);
    const std::string failing = broken + "/shader/Cg/ps/ps_C_T.cg";
    // Truncating keeps the file in place with useless contents, so it is found and then fails in
    // the compiler, unlike the removed one.
    std::ofstream(failing, std::ios::trunc) << "// not a program\n";
    const std::string empty = root + "-empty";
    std::filesystem::create_directory(empty);
    const std::vector<std::string> window = {"f0", "800x600"};
    const struct {
        const char* exe;
        std::vector<std::string> args;
        std::string kiv;    // empty: KIV_DIR unset
        std::string said;   // standard error starts with it
    } cases[] = {
        {COURTSIDE_EXE, window, "",
         "courtside: cannot start the graphics: the shader include \"/shader/Cg/inc/qv_shd_base.cg\" is missing "
         "(KIV_DIR is not set)\n"},
        {COURTSIDE_EXE, window, empty,
         "courtside: cannot start the graphics: the shader include \"" + empty +
             "/shader/Cg/inc/qv_shd_base.cg\" is missing\n"},
        {SERVICEMENU_EXE, {}, empty,
         "servicemenu: cannot start the graphics: the shader include \"" + empty +
             "/shader/Cg/inc/qv_shd_base.cg\" is missing\n"},
        {SERVICEMENU_EXE, {}, root,
         "servicemenu: cannot start the graphics: the shader source \"" + missing + "\" is missing\n"},
        {COURTSIDE_EXE, window, broken,
         "courtside: cannot start the graphics: the shader source \"" + failing + "\" failed to compile: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.exe) + " KIV_DIR=" + c.kiv);
        X11Program run;
        // The failed compile leaves its input in the working directory.
        const auto before = std::filesystem::current_path();
        // A started process inherits the working directory, so it is changed just for the start
        // and set back at once. The compiler's leftover file then lands in root and is removed
        // with it.
        std::filesystem::current_path(root);
        ASSERT_TRUE(run.start(c.exe, c.args, {{"KIV_DIR", c.kiv}}));
        std::filesystem::current_path(before);
        ProgramExit end = run.waitExit();
        EXPECT_FALSE(end.timedOut);
        EXPECT_TRUE(end.exited) << "signal " << end.signal;
        EXPECT_EQ(end.status, kCannotStart);
        // The full-screen one gives the desktop its mode back before it goes.
        const std::string err = run.standardError();
        EXPECT_EQ(err.substr(0, c.said.size()), c.said) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        expectModeRestored();
    }
    std::error_code ec;
    // The error_code overload does not throw, so a failed cleanup cannot fail the test.
    std::filesystem::remove_all(root, ec);
    std::filesystem::remove_all(broken, ec);
    std::filesystem::remove_all(empty, ec);
}

}  // namespace
