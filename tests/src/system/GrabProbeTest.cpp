// The end-to-end tests' grab probes (tests/support/X11Window): they must see
// another client's grabs without ever holding the pointer or the keyboard
// themselves, or a program grabbing at the same moment is refused.
#include <gtest/gtest.h>

#include "tests/support/Display.h"
#include "tests/support/X11Window.h"

namespace {

using testsupport::X11Program;

// A window of another client with the pointer in it and the input focus: any
// grab that some client takes and gives back moves the pointer's and the
// focus's events away from it and back, and it is told (mode NotifyGrab and
// NotifyUngrab).
class Watcher {
public:
    Watcher() : display_(XOpenDisplay(nullptr)) {
        if (display_ == nullptr) return;
        Window root = DefaultRootWindow(display_);
        Window child;
        int winX, winY;
        unsigned int mask;
        XQueryPointer(display_, root, &child, &child, &pointerX_, &pointerY_, &winX, &winY, &mask);
        XGetInputFocus(display_, &focus_, &focusRevert_);
        XSetWindowAttributes attr = {};
        attr.override_redirect = True;
        attr.event_mask = EnterWindowMask | LeaveWindowMask | FocusChangeMask;
        window_ = XCreateWindow(display_, root, 0, 0, 64, 64, 0, CopyFromParent, InputOutput, CopyFromParent,
                                CWOverrideRedirect | CWEventMask, &attr);
        XMapWindow(display_, window_);
        XWarpPointer(display_, None, window_, 0, 0, 0, 0, 32, 32);
        XSetInputFocus(display_, window_, RevertToPointerRoot, CurrentTime);
        XSync(display_, False);
        grabEvents();
    }
    ~Watcher() {
        if (display_ == nullptr) return;
        // Pointer and focus go back where they were.
        XDestroyWindow(display_, window_);
        XSetInputFocus(display_, focus_, focusRevert_, CurrentTime);
        XWarpPointer(display_, None, DefaultRootWindow(display_), 0, 0, 0, 0, pointerX_, pointerY_);
        XCloseDisplay(display_);
    }
    Watcher(const Watcher&) = delete;
    Watcher& operator=(const Watcher&) = delete;

    bool ok() const { return display_ != nullptr; }
    Display* display() const { return display_; }
    Window window() const { return window_; }

    // The grab and ungrab events that reached the window so far. Every
    // request sent before through any connection has been carried out, so
    // its events are queued by the time XSync returns.
    int grabEvents() {
        XSync(display_, False);
        int n = 0;
        XEvent e;
        while (XCheckWindowEvent(display_, window_, EnterWindowMask | LeaveWindowMask | FocusChangeMask, &e)) {
            int mode = (e.type == FocusIn || e.type == FocusOut) ? e.xfocus.mode : e.xcrossing.mode;
            if (mode == NotifyGrab || mode == NotifyUngrab) ++n;
        }
        return n;
    }

private:
    Display* display_ = nullptr;
    Window window_ = 0;
    int pointerX_ = 0;
    int pointerY_ = 0;
    Window focus_ = PointerRoot;
    int focusRevert_ = RevertToPointerRoot;
};

TEST(GrabProbe, SeesAnotherClientsGrabsAndNeverTakesTheDevicesItself) {
    COURTSIDE_REQUIRE_DISPLAY();
    X11Program probe;
    ASSERT_TRUE(probe.ok());
    Watcher watcher;
    ASSERT_TRUE(watcher.ok());

    // Whatever a grab of the watcher's own shows, a probe must not.
    Display* d = watcher.display();
    ASSERT_EQ(XGrabKeyboard(d, DefaultRootWindow(d), False, GrabModeAsync, GrabModeAsync, CurrentTime),
              GrabSuccess);
    XUngrabKeyboard(d, CurrentTime);
    EXPECT_GT(watcher.grabEvents(), 0) << "a keyboard grab the window is not told of proves nothing";

    EXPECT_FALSE(probe.pointerGrabbedByOther());
    EXPECT_FALSE(probe.keyboardGrabbedByOther());
    EXPECT_FALSE(probe.waitGrabbedByOther(0));
    EXPECT_EQ(watcher.grabEvents(), 0) << "a probe held a device";

    ASSERT_EQ(XGrabPointer(d, watcher.window(), False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None,
                           CurrentTime),
              GrabSuccess);
    XSync(d, False);
    EXPECT_TRUE(probe.pointerGrabbedByOther());
    EXPECT_FALSE(probe.keyboardGrabbedByOther());
    EXPECT_FALSE(probe.waitGrabbedByOther(0));
    ASSERT_EQ(XGrabKeyboard(d, watcher.window(), False, GrabModeAsync, GrabModeAsync, CurrentTime), GrabSuccess);
    XSync(d, False);
    EXPECT_TRUE(probe.keyboardGrabbedByOther());
    EXPECT_TRUE(probe.waitGrabbedByOther(0));
    XUngrabPointer(d, CurrentTime);
    XUngrabKeyboard(d, CurrentTime);
    XSync(d, False);
    EXPECT_FALSE(probe.pointerGrabbedByOther());
    EXPECT_FALSE(probe.keyboardGrabbedByOther());
}

}  // namespace
