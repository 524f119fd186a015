// The window, the event pump and the frame on a real X display (label gl).
#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "src/scene/Scene.h"
#include "src/system/System.h"
#include "src/system/WinProc.h"
#include "tests/src/system/Hooks.h"
#include "tests/src/system/WindowFixture.h"

namespace {

using windowtest::pumpUntil;

// Standard error into a file until stop().
class StderrCapture {
public:
    // Points descriptor 2 at a temporary file, which also catches writes that bypass stdio. The
    // flush comes first so that text already buffered still goes to the old target, and a
    // duplicate of that target is kept for stop().
    StderrCapture() {
        char path[] = "/tmp/courtside-stderr-XXXXXX";
        file_ = mkstemp(path);
        path_ = path;
        std::fflush(stderr);
        saved_ = dup(2);
        dup2(file_, 2);
    }
    // Has to be called once, since this is what gives descriptor 2 back. A test should call it
    // before any ASSERT, which would return early and leave the stream redirected.
    std::string stop() {
        // Buffered text must reach the file before the descriptor changes back.
        std::fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
        close(file_);
        // Opened anew by its path, so reading starts at the beginning and not where the writes
        // ended.
        std::ifstream in(path_);
        std::stringstream s;
        s << in.rdbuf();
        unlink(path_.c_str());
        return s.str();
    }

private:
    int file_;
    int saved_;
    std::string path_;
};

class EngineWindow : public windowtest::EngineWindowFixture {
protected:
    void start(uint32_t width, uint32_t height, const char* title) {
        _sSystem::setTitleName(title);
        startWindow(width, height);
        // A failed ASSERT in startWindow() leaves only that function, so the failure has to be
        // asked for here.
        if (HasFatalFailure()) return;
        ASSERT_NE(g_hWin, 0u);
    }

    // Buttons are numbered from 1, while the engine's table starts at 0: button 3 shows up in
    // entry 2. The window is filled in by send().
    void button(int type, unsigned int number) {
        XEvent e = {};
        e.xbutton.type = type;
        e.xbutton.button = number;
        e.xbutton.same_screen = True;
        send(e);
    }

    // A button press the pump records whatever else it drops, to know that
    // everything sent before it has been handled.
    void marker(unsigned int number) {
        // Mouse use stays on after this call, so a test that needs it off cannot use the marker.
        g_isUse_Mouse = true;
        button(ButtonPress, number);
    }

    void sendDelete() {
        XEvent e = {};
        e.xclient.type = ClientMessage;
        // Atoms belong to the server, not to a connection, so those looked up here equal the
        // engine's own.
        e.xclient.message_type = XInternAtom(other_, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(XInternAtom(other_, "WM_DELETE_WINDOW", False));
        send(e);
    }
};

TEST_F(EngineWindow, WindowedStartHasTheSizeTitleAndNoPositionHints) {
    start(800, 600, "window test");
    EXPECT_EQ(_sSystem::ulFlags & _sSystem::FLAG_QUIT, 0u);

    char* name = nullptr;
    ASSERT_TRUE(XFetchName(other_, g_hWin, &name));
    EXPECT_STREQ(name, "window test");
    XFree(name);

    XWindowAttributes attr;
    ASSERT_TRUE(XGetWindowAttributes(other_, g_hWin, &attr));
    EXPECT_EQ(attr.width, 800);
    EXPECT_EQ(attr.height, 600);
    EXPECT_EQ(attr.x, 0);
    EXPECT_EQ(attr.y, 0);
    EXPECT_EQ(attr.map_state, IsViewable);
    EXPECT_EQ(attr.your_event_mask, 0);  // the engine's own mask is on its connection
    // all_event_masks joins the masks of all clients, so the bits are checked as a subset and
    // others may be set.
    EXPECT_EQ(attr.all_event_masks & 0xBA07F, 0xBA07F);

    XSizeHints hints;
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(other_, g_hWin, &hints, &supplied));
    EXPECT_EQ(hints.flags & (USPosition | USSize), 0);

    Atom* protocols = nullptr;
    int count = 0;
    ASSERT_TRUE(XGetWMProtocols(other_, g_hWin, &protocols, &count));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(protocols[0], XInternAtom(other_, "WM_DELETE_WINDOW", False));
    XFree(protocols);
}

TEST_F(EngineWindow, DeleteMessageRaisesTheQuitRequestEachTime) {
    start(640, 480, "delete test");
    // Starts after the window is up, so text from the start does not mix with the messages
    // compared below.
    StderrCapture capture;
    sendDelete();
    // Results are only stored until the capture has stopped; a failure is then reported on the
    // real standard error.
    bool got = pumpUntil([] { return (_sSystem::ulFlags & _sSystem::FLAG_QUIT) != 0; });
    uint32_t afterFirst = _sSystem::ulFlags.load();

    sendDelete();
    XEvent unrelated = {};
    unrelated.xclient.type = ClientMessage;
    // Any type but WM_PROTOCOLS will do. It must change no flag and print nothing, so two lines
    // remain for three messages.
    unrelated.xclient.message_type = XA_STRING;
    unrelated.xclient.format = 32;
    send(unrelated);
    // Events arrive in order: once this button is seen, both are handled.
    marker(3);
    bool rest = pumpUntil([] { return g_ucX11ButtonTrgList[2] == 1; });
    std::string err = capture.stop();

    ASSERT_TRUE(got);
    ASSERT_TRUE(rest);
    // Both flags are masked and only one is expected: the quit request is set and the window no
    // longer counts as alive.
    EXPECT_EQ(afterFirst & (_sSystem::FLAG_QUIT | _sSystem::FLAG_WINDOW_ALIVE), _sSystem::FLAG_QUIT);
    EXPECT_EQ(_sSystem::ulFlags.load(), afterFirst);
    EXPECT_EQ(err, "get ClientMessage\nget ClientMessage\n");
    // The window stays open; the program decides when to end.
    XWindowAttributes attr;
    EXPECT_TRUE(XGetWindowAttributes(other_, g_hWin, &attr));
}

TEST_F(EngineWindow, MouseButtonsOneToFiveOnlyWhileMouseUseIsOn) {
    start(320, 240, "button test");
    g_isUse_Mouse = true;
    button(ButtonPress, 1);
    button(ButtonPress, 5);
    // Button 5 was sent last, so once it is seen, button 1 has been handled as well.
    ASSERT_TRUE(pumpUntil([] { return g_ucX11ButtonTrgList[4] == 1; }));
    EXPECT_EQ(g_ucX11ButtonTrgList[0], 1);
    button(ButtonRelease, 1);
    button(ButtonPress, 6);
    button(ButtonPress, 2);
    ASSERT_TRUE(pumpUntil([] { return g_ucX11ButtonTrgList[1] == 1; }));
    // Button 6 wrote nothing (nor past the table, which the sanitizer would catch).
    const unsigned char expected[5] = {0, 1, 0, 0, 1};
    // Button 1 was released, 2 is pressed and 5 is still held.
    EXPECT_EQ(std::memcmp(g_ucX11ButtonTrgList, expected, sizeof expected), 0);

    g_isUse_Mouse = false;
    button(ButtonRelease, 2);
    g_isUse_Keyboard = true;
    // A key serves as the marker here, because a button would not be recorded while mouse use is
    // off.
    key(KeyPress, XKeysymToKeycode(other_, XK_a));
    ASSERT_TRUE(pumpUntil([] { return g_ucX11KeyTrgList[XK_a] == 1; }));
    EXPECT_EQ(g_ucX11ButtonTrgList[1], 1);  // released while mouse use was off
}

TEST_F(EngineWindow, KeysSetAndClearTheirEntryOnlyWhileKeyboardUseIsOn) {
    start(320, 240, "key test");
    // Keycodes depend on the server's keyboard map, and 0 means that no key gives the keysym. The
    // engine's table is indexed by keysym instead.
    KeyCode a = XKeysymToKeycode(other_, XK_a);
    KeyCode b = XKeysymToKeycode(other_, XK_b);
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    g_isUse_Keyboard = false;
    key(KeyPress, b);
    // The press of b leaves no trace to wait for, so the button after it tells when it has been
    // handled.
    marker(3);
    ASSERT_TRUE(pumpUntil([] { return g_ucX11ButtonTrgList[2] == 1; }));
    EXPECT_EQ(g_ucX11KeyTrgList[XK_b], 0);

    g_isUse_Keyboard = true;
    key(KeyPress, a);
    ASSERT_TRUE(pumpUntil([] { return g_ucX11KeyTrgList[XK_a] == 1; }));
    key(KeyRelease, a);
    ASSERT_TRUE(pumpUntil([] { return g_ucX11KeyTrgList[XK_a] == 0; }));

    // A keycode whose keysym lies above 0xFFFF changes nothing.
    int minCode = 0, maxCode = 0, perCode = 0;
    XDisplayKeycodes(other_, &minCode, &maxCode);
    KeySym* map = XGetKeyboardMapping(other_, minCode, maxCode - minCode + 1, &perCode);
    KeyCode wide = 0;
    for (int c = minCode; c <= maxCode && wide == 0; ++c) {
        // The map holds perCode keysyms for each keycode, and the first is the one without
        // modifiers. With minCode 8 and perCode 7, keycode 10 starts at entry 14.
        if (map[(c - minCode) * perCode] > 0xFFFF) wide = static_cast<KeyCode>(c);
    }
    XFree(map);
    // Not each keyboard has such a key; without one there is nothing left to check.
    if (wide == 0) return;
    // The table has one byte for each keysym up to 0xFFFF, so a larger keysym would index past its
    // end.
    unsigned char before[65536];
    std::memcpy(before, g_ucX11KeyTrgList, sizeof before);
    key(KeyPress, wide);
    key(KeyPress, b);
    ASSERT_TRUE(pumpUntil([] { return g_ucX11KeyTrgList[XK_b] == 1; }));
    // The press of b is the marker and the only change allowed between the two states.
    before[XK_b] = 1;
    EXPECT_EQ(std::memcmp(before, g_ucX11KeyTrgList, sizeof before), 0);
}

int preScene = 0;
void countPreScene(void*) { ++preScene; }

TEST_F(EngineWindow, FrameWithSkipSceneStillWaitsAndSwaps) {
    start(320, 240, "frame test");
    _sScene::setPreSceneCallBack(countPreScene, nullptr);
    _sSystem::execute();
    EXPECT_EQ(preScene, 1);
    EXPECT_EQ(_sSystem::ulCount.load(), 1u);

    _sSystem::ulFlags |= _sSystem::FLAG_SKIP_SCENE;
    _sSystem::execute();
    EXPECT_EQ(preScene, 1);
    // The count rises in the frame wait, so a second step shows that the wait took place although
    // the scene was skipped.
    EXPECT_EQ(_sSystem::ulCount.load(), 2u);
    EXPECT_EQ(testhooks::executeCalls, 2);
    _sScene::setPreSceneCallBack(nullptr, nullptr);
}

TEST_F(EngineWindow, AFrameWhoseHookTerminatesNeitherWaitsNorSwaps) {
    start(320, 240, "terminate test");
    _sSystem::execute();
    ASSERT_EQ(_sSystem::ulCount.load(), 1u);
    // The context is destroyed while execute() is still running, so execute() must check the state
    // after the hook; a swap would have no context to work on.
    testhooks::onExecute = [] { _sSystem::terminate(); };
    _sSystem::execute();
    testhooks::onExecute = nullptr;
    EXPECT_EQ(_sSystem::ulCount.load(), 1u);
    EXPECT_TRUE(_sSystem::ulFlags & _sSystem::FLAG_TERMINATED);
    EXPECT_FALSE(_sSystem::ulFlags & _sSystem::FLAG_GRAPHICS_UP);
    EXPECT_EQ(g_hGLContext, nullptr);
    // After the engine's end the frame wait does nothing.
    _sScene::waitFrame();
    EXPECT_EQ(_sSystem::ulCount.load(), 1u);
}

TEST_F(EngineWindow, VisualHasTheAskedAttributes) {
    // Only the connection is opened, since choosing a visual needs the display but no window.
    ASSERT_TRUE(sWinProc_OpenXWindow());
    auto check = [&](uint32_t samples, bool stencil) {
        // fgChooseVisual() takes no arguments and reads its wishes from these globals.
        _sScene::ulFSAASample = samples;
        _sSystem::ulFlags = stencil ? 0u : static_cast<uint32_t>(_sSystem::FLAG_NO_STENCIL_VISUAL);
        XVisualInfo* v = fgChooseVisual();
        ASSERT_NE(v, nullptr) << samples;
        int value = 0;
        glXGetConfig(g_pDisplay, v, GLX_DOUBLEBUFFER, &value);
        EXPECT_TRUE(value);
        glXGetConfig(g_pDisplay, v, GLX_ALPHA_SIZE, &value);
        // The sizes asked for are minimums, so a visual with more is as good.
        EXPECT_GE(value, 8);
        glXGetConfig(g_pDisplay, v, GLX_DEPTH_SIZE, &value);
        EXPECT_GE(value, 24);
        glXGetConfig(g_pDisplay, v, GLX_STENCIL_SIZE, &value);
        // Without the request a visual may still have a stencil buffer, so nothing is checked
        // then.
        if (stencil) {
            EXPECT_GE(value, 8);
        }
        glXGetConfig(g_pDisplay, v, GLX_SAMPLES_ARB, &value);
        if (samples != 0) {
            EXPECT_GE(value, static_cast<int>(samples));
        }
        XFree(v);
    };
    check(0, true);
    check(0, false);
    check(4, true);
    _sScene::ulFSAASample = 0;
}

int recordedError = 0;
// Returns instead of exiting, as Xlib's default handler would, so the test can go on after an
// error.
int recordErrors(Display*, XErrorEvent* e) {
    recordedError = e->error_code;
    return 0;
}

TEST_F(EngineWindow, XErrorsGoToTheEngineHandlerThenTheOneBefore) {
    // Installed before the connection is opened, so that the engine finds it as the previous
    // handler and passes errors on to it.
    XErrorHandler before = XSetErrorHandler(recordErrors);
    ASSERT_TRUE(sWinProc_OpenXWindow());
    EXPECT_EQ(sOldXErrorHandler, &recordErrors);
    // Setting a handler is how Xlib tells which one was active; putting in the same one again
    // changes nothing.
    XErrorHandler installed = XSetErrorHandler(sHookXErrorHandler);
    EXPECT_EQ(installed, &sHookXErrorHandler);

    XUnmapWindow(g_pDisplay, 0x7FFFFFF0);  // no such window
    // Requests are buffered and errors arrive later; the round trip makes sure that the error has
    // been handled before the check.
    XSync(g_pDisplay, False);
    EXPECT_EQ(recordedError, BadWindow);

    XErrorEvent e = {};
    e.error_code = BadValue;
    // recordErrors() returns 0, so the code returned here comes from the engine's handler itself.
    EXPECT_EQ(sHookXErrorHandler(g_pDisplay, &e), BadValue);
    EXPECT_EQ(recordedError, BadValue);

    sWinProc_CloseXWindow();
    // Closing must have put back the handler found at opening. This call reads it and restores the
    // one from before the test.
    EXPECT_EQ(XSetErrorHandler(before), &recordErrors);
}

}  // namespace
