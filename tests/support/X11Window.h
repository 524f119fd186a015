// End-to-end helper: starts a program on the test's X display, finds the
// window it maps, reads its title and size, closes it the way a window
// manager does (WM_DELETE_WINDOW), and collects the exit status and what the
// program wrote to standard error. Every wait is event-driven (X events and
// a pidfd) and bounded.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace testsupport {

struct ProgramExit {
    bool exited = false;
    int status = -1;
    bool signalled = false;
    int signal = 0;
    bool timedOut = false;
};

struct VideoMode {
    int width = 0;
    int height = 0;
    int dotclock = 0;
};

class X11Program {
public:
    // Connects to the display named by DISPLAY. ok() is false without one.
    X11Program();
    ~X11Program();
    X11Program(const X11Program&) = delete;
    X11Program& operator=(const X11Program&) = delete;

    bool ok() const { return display_ != nullptr; }
    Display* display() const { return display_; }

    // Starts the program with the arguments. The environment is the test's
    // own, with the changes given (an empty value removes the variable),
    // COURTSIDE_TEST_NO_EXIT_WAIT=1 so that it does not wait 5 s at exit,
    // KIV_DIR naming the repository's data/kiv and SDL_AUDIODRIVER=dummy (the
    // audio kit runs silent) unless the changes say otherwise.
    bool start(const std::string& path, const std::vector<std::string>& args,
               const std::vector<std::pair<std::string, std::string>>& env = {});

    // Waits for the program to map a top-level window with the title; 0 when
    // the program ends first or the time runs out.
    Window waitForWindow(const std::string& title, int timeoutMs = 60000);

    std::string title(Window window) const;
    // Width and height of the window's inside.
    std::pair<int, int> size(Window window) const;
    // Sends the window manager's delete message to the window.
    void sendDelete(Window window) const;
    // True when the pointer is grabbed by another client. The probes ask for
    // the grab with a time ahead of the server's: the server answers
    // AlreadyGrabbed while another client holds the device and refuses the
    // time otherwise, so a probe never holds the device, even for a moment,
    // and never makes the grab of the program it watches fail.
    bool pointerGrabbedByOther() const;
    // True when the keyboard is grabbed by another client.
    bool keyboardGrabbedByOther() const;
    // A grab sends no event to other clients, so this one state is polled:
    // true as soon as both pointer and keyboard are grabbed by another
    // client, false when that has not happened within the time.
    bool waitGrabbedByOther(int timeoutMs = 30000) const;
    // The video mode the screen shows now.
    VideoMode currentMode() const;

    // Sends the running program a signal.
    bool sendSignal(int signal) const;
    // Waits for the program to end; kills it when the time runs out.
    ProgramExit waitExit(int timeoutMs = 60000);
    // What the program wrote to standard error (after waitExit), less the
    // audio kit's line that it runs silent on the dummy driver.
    std::string standardError() const;

private:
    bool waitReadable(int fd, int timeoutMs, bool* programEnded);

    Display* display_ = nullptr;
    // A time the server has not reached, for the grab probes.
    Time aheadOfServer_ = CurrentTime;
    pid_t pid_ = -1;
    int pidfd_ = -1;
    std::string errPath_;
};

}  // namespace testsupport
