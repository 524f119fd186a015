/*
 * Runs one child program and watches it from outside, through an X connection of the test's own
 * and a pidfd. The constructor subscribes to map events on the root window before start() forks,
 * so a window mapped early is still found in the queue by waitForWindow. start() sends standard
 * error to a temporary file, which standardError() reads back. waitExit() reaps the child and
 * clears pid_, and the destructor calls it if nobody has.
 */
#include "tests/support/X11Window.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/xf86vmode.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

extern char** environ;

namespace testsupport {

namespace {

// Monotonic, so that a change of the wall clock cannot stretch or cut short a deadline.
long long nowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// The server's time now: the time stamp of a zero-length append to a
// property of a window of our own. The event is queued by the time XSync
// returns, so nothing waits for it.
Time serverTime(Display* display) {
    Window w = XCreateWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, InputOnly, CopyFromParent, 0,
                             nullptr);
    // The mask has to be selected before the property changes, or no PropertyNotify would be sent
    // to read the time from.
    XSelectInput(display, w, PropertyChangeMask);
    XChangeProperty(display, w, XA_WM_NAME, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XSync(display, False);
    Time time = CurrentTime;
    XEvent event;
    while (XCheckTypedWindowEvent(display, w, PropertyNotify, &event)) time = event.xproperty.time;
    XDestroyWindow(display, w);
    XSync(display, False);
    return time;
}

}  // namespace

X11Program::X11Program() {
    display_ = XOpenDisplay(nullptr);
    if (display_ != nullptr) {
        // Every window the program maps on the root shows up as a MapNotify.
        XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
        XSync(display_, False);
        // A quarter of the server's 32-bit millisecond clock ahead: later
        // than the server's time for days, whatever the wrap-around.
        aheadOfServer_ = (serverTime(display_) + (Time{1} << 30)) & 0xFFFFFFFFu;
        // CurrentTime is 0 and would mean "now" to the server, turning the probe into a real grab.
        // A server time of 0xC0000000 plus 0x40000000 wraps to exactly that value, and 1 is used
        // instead.
        if (aheadOfServer_ == CurrentTime) aheadOfServer_ = 1;
    }
}

X11Program::~X11Program() {
    // A child still running gets five seconds to end and is then killed, so none outlives the
    // object.
    if (pid_ > 0) waitExit(5000);
    if (pidfd_ >= 0) close(pidfd_);
    if (!errPath_.empty()) unlink(errPath_.c_str());
    if (display_ != nullptr) XCloseDisplay(display_);
}

bool X11Program::start(const std::string& path, const std::vector<std::string>& args,
                       const std::vector<std::pair<std::string, std::string>>& env) {
    char errTemplate[] = "/tmp/courtside-e2e-stderr-XXXXXX";
    int errFd = mkstemp(errTemplate);
    if (errFd < 0) return false;
    // Kept before anything else can fail, so the destructor removes the file even when the fork
    // does not succeed.
    errPath_ = errTemplate;

    std::vector<std::string> envCopy;
    for (char** e = environ; *e != nullptr; ++e) envCopy.emplace_back(*e);
    auto set = [&](const std::string& name, const std::string& value) {
        for (auto it = envCopy.begin(); it != envCopy.end();) {
            // The "=" is part of the comparison, so setting KIV_DIR leaves a variable such as
            // KIV_DIRECTORY alone.
            if (it->compare(0, name.size() + 1, name + "=") == 0) {
                it = envCopy.erase(it);
            } else {
                ++it;
            }
        }
        if (!value.empty()) envCopy.push_back(name + "=" + value);
    };
    set("COURTSIDE_TEST_NO_EXIT_WAIT", "1");
    // The engine data root with the project's shader programs, as
    // scripts/run.sh sets it.
    set("KIV_DIR", COURTSIDE_KIV_DIR);
    // Tests hear nothing; the kit's output goes nowhere.
    set("SDL_AUDIODRIVER", "dummy");
    // Applied last, so the caller's values replace the defaults above, and an empty value removes
    // one of them.
    for (const auto& [name, value] : env) set(name, value);

    // argv and envp only point into path, args and envCopy. Those strings must not change or move
    // until execve has run, and envCopy is therefore complete before its pointers are taken.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : envCopy) envp.push_back(e.data());
    envp.push_back(nullptr);

    // Everything that allocates memory is done before the fork, which leaves the child with plain
    // system calls only.
    pid_ = fork();
    if (pid_ < 0) {
        close(errFd);
        return false;
    }
    if (pid_ == 0) {
        dup2(errFd, 2);
        int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0) dup2(devnull, 1);
        execve(path.c_str(), argv.data(), envp.data());
        // Reached only when execve failed. _exit skips the exit handlers and stdio buffers
        // inherited from the test, and waitExit reports the 127 as the status.
        _exit(127);
    }
    close(errFd);
    // The descriptor turns readable when the child ends, so one poll can wait for the program and
    // the X connection together. If this fails, pid_ stays set and the destructor still reaps the
    // child.
    pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
    return pidfd_ >= 0;
}

bool X11Program::waitReadable(int fd, int timeoutMs, bool* programEnded) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {pidfd_, POLLIN, 0}};
    int n = poll(fds, pidfd_ >= 0 ? 2 : 1, timeoutMs);
    if (programEnded != nullptr) *programEnded = n > 0 && pidfd_ >= 0 && (fds[1].revents & POLLIN);
    return n > 0 && (fds[0].revents & POLLIN);
}

Window X11Program::waitForWindow(const std::string& title, int timeoutMs) {
    if (display_ == nullptr) return 0;
    long long deadline = nowMs() + timeoutMs;
    for (;;) {
        // Xlib may already have read events from the socket into its own queue, where poll cannot
        // see them, so the queue is emptied before each wait.
        while (XPending(display_)) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == MapNotify && this->title(event.xmap.window) == title) return event.xmap.window;
        }
        long long left = deadline - nowMs();
        if (left <= 0) return 0;
        bool ended = false;
        waitReadable(ConnectionNumber(display_), static_cast<int>(left), &ended);
        // Events that arrived before the program ended are still examined in another round; only
        // an empty queue ends the search early.
        if (ended && !XPending(display_)) return 0;
    }
}

std::string X11Program::title(Window window) const {
    char* name = nullptr;
    std::string result;
    if (XFetchName(display_, window, &name) && name != nullptr) {
        result = name;
        XFree(name);
    }
    return result;
}

std::pair<int, int> X11Program::size(Window window) const {
    XWindowAttributes attr;
    if (!XGetWindowAttributes(display_, window, &attr)) return {0, 0};
    return {attr.width, attr.height};
}

void X11Program::sendDelete(Window window) const {
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, window, False, NoEventMask, &event);
    // No reply is awaited, so without the flush the message could stay in Xlib's output buffer.
    XFlush(display_);
}

bool X11Program::pointerGrabbedByOther() const {
    int result = XGrabPointer(display_, DefaultRootWindow(display_), False, ButtonPressMask, GrabModeAsync,
                              GrabModeAsync, None, None, aheadOfServer_);
    // The time ahead of the server's should rule this out, but a grab that did succeed is released
    // at once; the XSync has the server process that before the probe returns.
    if (result == GrabSuccess) XUngrabPointer(display_, CurrentTime);
    XSync(display_, False);
    return result == AlreadyGrabbed;
}

bool X11Program::keyboardGrabbedByOther() const {
    int result =
        XGrabKeyboard(display_, DefaultRootWindow(display_), False, GrabModeAsync, GrabModeAsync, aheadOfServer_);
    if (result == GrabSuccess) XUngrabKeyboard(display_, CurrentTime);
    XSync(display_, False);
    return result == AlreadyGrabbed;
}

bool X11Program::waitGrabbedByOther(int timeoutMs) const {
    long long deadline = nowMs() + timeoutMs;
    // The keyboard is probed only once the pointer is held, and both are tried at least once even
    // with a timeout of 0.
    while (!(pointerGrabbedByOther() && keyboardGrabbedByOther())) {
        if (nowMs() >= deadline) return false;
        timespec pause{0, 2000000};
        nanosleep(&pause, nullptr);
    }
    return true;
}

VideoMode X11Program::currentMode() const {
    VideoMode mode;
    XF86VidModeModeLine line = {};
    int clock = 0;
    if (XF86VidModeGetModeLine(display_, DefaultScreen(display_), &clock, &line)) {
        mode.width = line.hdisplay;
        mode.height = line.vdisplay;
        mode.dotclock = clock;
        // The private part of the mode line is allocated by the library and belongs to the caller.
        if (line.privsize > 0 && line.c_private != nullptr) XFree(line.c_private);
    }
    return mode;
}

// The check on pid_ matters: kill with -1, its value when no program runs, would signal every
// process the test may signal.
bool X11Program::sendSignal(int signal) const { return pid_ > 0 && kill(pid_, signal) == 0; }

ProgramExit X11Program::waitExit(int timeoutMs) {
    ProgramExit result;
    if (pid_ <= 0) return result;
    if (pidfd_ >= 0) {
        pollfd fd = {pidfd_, POLLIN, 0};
        if (poll(&fd, 1, timeoutMs) <= 0) {
            result.timedOut = true;
            // The waitpid below then collects the killed child, so the result has timedOut set and
            // usually signalled with SIGKILL too.
            kill(pid_, SIGKILL);
        }
    }
    int status = 0;
    if (waitpid(pid_, &status, 0) == pid_) {
        if (WIFEXITED(status)) {
            result.exited = true;
            result.status = WEXITSTATUS(status);
        } else if (WIFSIGNALED(status)) {
            result.signalled = true;
            result.signal = WTERMSIG(status);
        }
    }
    // Once reaped, the process number may be reused. Clearing it keeps sendSignal from hitting a
    // stranger and makes a second waitExit return an empty result.
    pid_ = -1;
    return result;
}

std::string X11Program::standardError() const {
    std::ifstream in(errPath_);
    std::string text;
    for (std::string line; std::getline(in, line);) {
        if (line == "kit: sound output to the dummy driver; running silent") continue;
        text += line;
        // getline reaches the end of the file only on a last line without a newline, so "a\nb"
        // comes back without one added.
        if (!in.eof()) text += '\n';
    }
    return text;
}

}  // namespace testsupport
