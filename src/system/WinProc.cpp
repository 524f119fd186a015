/*
 * Opens the X display, chooses a GLX visual, creates the engine's window and turns its events into
 * input-table entries and system flags. sWinProc_MakeWindow runs the start in order: display,
 * visual, then the window, made directly by sWinProc_MakeWindowSub or through
 * sWinProc_ChangeFullScreen, which switches the video mode first and grabs the input after. The
 * steps share the g_ globals: full screen saves the mode, view port and pointer place there before
 * it changes them, and sWinProc_RestoreDisplayState reads them back. Once a display is open,
 * sWinProc_ControlWindow drains its event queue, and sWinProc_CloseXWindow ends the connection.
 */
#include "src/system/WinProc.h"

#include <errno.h>
#include <time.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "src/scene/Debug.h"
#include "src/scene/Scene.h"
#include "src/system/System.h"

Display* g_pDisplay = nullptr;
Window g_hWin = 0;
GLXContext g_hGLContext = nullptr;
int g_Screen = 0;
Window g_hRootWin = 0;
int g_ScreenWidth = 0;
int g_ScreenHeight = 0;
int g_ScreenWidthMM = 0;
int g_ScreenHeightMM = 0;
int g_Connection = -1;
Atom g_Atom_wm_protocols = 0;
Atom g_Atom_wm_delete_window = 0;
// Whatever handler was installed before sHookXErrorHandler; the hook passes errors on to it and
// the teardown installs it again.
int (*sOldXErrorHandler)(Display*, XErrorEvent*) = nullptr;

int g_DisplayModeValid = 0;
XF86VidModeModeLine g_DisplayMode = {};
// The saved mode's dot clock, held apart because the mode line structure has no member for it; the
// restore compares it.
int g_DisplayModeClock = 0;
int g_DisplayViewPortX = 0;
int g_DisplayViewPortY = 0;
int g_DisplayPointerX = 0;
int g_DisplayPointerY = 0;
int g_GameModeSizeX = 0;
int g_GameModeSizeY = 0;
int g_GameModeDepth = 0;
int g_GameModeRefresh = 0;

namespace {

constexpr long kWindowEventMask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                                  EnterWindowMask | LeaveWindowMask | PointerMotionMask | ButtonMotionMask |
                                  ExposureMask | VisibilityChangeMask | StructureNotifyMask |
                                  SubstructureNotifyMask;
static_assert(kWindowEventMask == 0xBA07F);

// XGrabPointer takes pointer event bits alone, so the window's mask, with its key and structure
// bits, cannot be reused: 0x4 + 0x8 + 0x40 + 0x2000 = 0x204C.
constexpr unsigned int kGrabPointerMask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask | ButtonMotionMask;
static_assert(kGrabPointerMask == 0x204C);

sWinProc_KeyListener g_keyListener = nullptr;

uint64_t monotonicMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

// us must stay below 1000000, because nanosleep refuses a tv_nsec of 1000000000 or more. A signal
// may end the sleep early, which the polling caller tolerates.
void sleepMicroseconds(long us) {
    timespec ts{0, us * 1000};
    nanosleep(&ts, nullptr);
}

// The private data of a mode line read from the server; the saved mode keeps
// only the numbers.
void dropModePrivate(XF86VidModeModeLine& mode) {
    // The block was allocated for the caller and goes back through XFree. Clearing both members
    // leaves no pointer to freed memory in the global and makes a second call do nothing.
    if (mode.privsize > 0 && mode.c_private != nullptr) XFree(mode.c_private);
    mode.privsize = 0;
    mode.c_private = nullptr;
}

// The sizes of the screen's video modes, as "1360x768 1024x768 ...".
std::string listModeSizes() {
    int count = 0;
    XF86VidModeModeInfo** modes = nullptr;
    if (!XF86VidModeGetAllModeLines(g_pDisplay, g_Screen, &count, &modes) || modes == nullptr) return "none";
    std::string list;
    for (int i = 0; i < count; ++i) {
        std::string size = std::to_string(modes[i]->hdisplay) + "x" + std::to_string(modes[i]->vdisplay);
        // A size offered at several refresh rates is listed once. The blanks around both strings
        // make the match cover whole entries: with "1360x768" in the list, "360x768" is still not
        // found.
        if ((" " + list + " ").find(" " + size + " ") != std::string::npos) continue;
        list += (list.empty() ? "" : " ") + size;
    }
    XFree(modes);
    return list.empty() ? "none" : list;
}

}  // namespace

void sWinProc_SayCannotStart(const char* format, ...) {
    std::fprintf(stderr, "%s: cannot start the graphics: ", program_invocation_short_name);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
}

bool sWinProc_MakeWindow() {
    if (!sWinProc_OpenXWindow()) return false;
    XVisualInfo* visual = fgChooseVisual();
    if (visual == nullptr) {
        sWinProc_SayCannotStart("the X display has no OpenGL visual with 8-bit RGBA, double buffer and depth buffer");
        return false;
    }
    bool result = (_sSystem::ulFlags & _sSystem::FLAG_FULL_SCREEN) ? sWinProc_ChangeFullScreen(visual)
                                                                   : sWinProc_MakeWindowSub(visual);
    XFree(visual);
    return result;
}

bool sWinProc_OpenXWindow() {
    // XInitThreads has to come before the process's other Xlib calls, so it precedes even the
    // error handler.
    if (_sSystem::ulFlags & _sSystem::FLAG_XLIB_THREADS) {
        Status ok = XInitThreads();
        _sDebug::putConsole("%s(%d): XInitThreads %s.", __FILE__, __LINE__, ok ? "succeeded" : "failed");
    }
    sOldXErrorHandler = XSetErrorHandler(sHookXErrorHandler);

    g_pDisplay = XOpenDisplay(nullptr);
    if (g_pDisplay == nullptr) {
        _sDebug::putConsole("Error: unable to open display '%s'\n", "(NULL)");
        const char* name = XDisplayName(nullptr);
        if (name == nullptr || *name == '\0')
            sWinProc_SayCannotStart("no X display (DISPLAY is not set)");
        else
            sWinProc_SayCannotStart("cannot open the X display \"%s\"", name);
        return false;
    }
    g_Screen = DefaultScreen(g_pDisplay);
    g_hRootWin = RootWindow(g_pDisplay, g_Screen);
    g_ScreenWidth = DisplayWidth(g_pDisplay, g_Screen);
    g_ScreenHeight = DisplayHeight(g_pDisplay, g_Screen);
    g_ScreenWidthMM = DisplayWidthMM(g_pDisplay, g_Screen);
    g_ScreenHeightMM = DisplayHeightMM(g_pDisplay, g_Screen);
    g_Connection = ConnectionNumber(g_pDisplay);
    return true;
}

XVisualInfo* fgChooseVisual() {
    if (g_pDisplay == nullptr) return nullptr;
    // GLX_RGBA and GLX_DOUBLEBUFFER stand alone; the entries after them are name and value pairs,
    // closed by None. The longest list takes 2 + 8 + 2 + 2 + 4 + 1 = 19 of the 32 places.
    int attributes[32];
    int n = 0;
    attributes[n++] = GLX_RGBA;
    attributes[n++] = GLX_DOUBLEBUFFER;
    attributes[n++] = GLX_RED_SIZE;
    attributes[n++] = 8;
    attributes[n++] = GLX_GREEN_SIZE;
    attributes[n++] = 8;
    attributes[n++] = GLX_BLUE_SIZE;
    attributes[n++] = 8;
    attributes[n++] = GLX_ALPHA_SIZE;
    attributes[n++] = 8;
    // Without this pair a visual with no stencil buffer is acceptable too. The sizes in the list
    // are minimums, so a visual may have more bits than asked.
    if (!(_sSystem::ulFlags & _sSystem::FLAG_NO_STENCIL_VISUAL)) {
        attributes[n++] = GLX_STENCIL_SIZE;
        attributes[n++] = 8;
    }
    attributes[n++] = GLX_DEPTH_SIZE;
    attributes[n++] = 24;
    if (_sScene::ulFSAASample != 0) {
        attributes[n++] = GLX_SAMPLE_BUFFERS_ARB;
        attributes[n++] = 1;
        attributes[n++] = GLX_SAMPLES_ARB;
        attributes[n++] = static_cast<int>(_sScene::ulFSAASample);
    }
    attributes[n++] = None;
    return glXChooseVisual(g_pDisplay, DefaultScreen(g_pDisplay), attributes);
}

bool sWinProc_MakeWindowSub(XVisualInfo* visual) {
    Window root = RootWindow(g_pDisplay, visual->screen);
    XSetWindowAttributes attr = {};
    // No background pixmap means the server does not paint exposed areas before the engine draws.
    // The border pixel and colormap are given because a visual or depth unlike the parent's would
    // otherwise make the creation fail with BadMatch.
    attr.background_pixmap = None;
    attr.border_pixel = 0;
    attr.colormap = XCreateColormap(g_pDisplay, root, visual->visual, AllocNone);
    attr.event_mask = kWindowEventMask;
    g_hWin = XCreateWindow(g_pDisplay, root, 0, 0, _sSystem::ulWindowSizeX, _sSystem::ulWindowSizeY, 0,
                           visual->depth, InputOutput, visual->visual,
                           CWBackPixmap | CWBorderPixel | CWColormap | CWEventMask, &attr);

    g_Atom_wm_protocols = XInternAtom(g_pDisplay, "WM_PROTOCOLS", False);
    g_Atom_wm_delete_window = XInternAtom(g_pDisplay, "WM_DELETE_WINDOW", False);

    char* title = _sSystem::strTitleName;
    XTextProperty name = {};
    XStringListToTextProperty(&title, 1, &name);

    XSizeHints size = {};
    size.x = 0;
    size.y = 0;
    size.width = static_cast<int>(_sSystem::ulWindowSizeX);
    size.height = static_cast<int>(_sSystem::ulWindowSizeY);
    // The US flags mark place and size as the user's choice, which asks the window manager to keep
    // 0,0 and the full size. In a window the flags are 0, so the values above are ignored.
    size.flags = (_sSystem::ulFlags & _sSystem::FLAG_FULL_SCREEN) ? (USPosition | USSize) : 0;

    XWMHints hints = {};
    hints.flags = StateHint;
    hints.initial_state = NormalState;

    XSetWMProperties(g_pDisplay, g_hWin, &name, &name, nullptr, 0, &size, &hints, nullptr);
    if (name.value != nullptr) XFree(name.value);

    // Joining this protocol makes the window manager send a ClientMessage when the user closes the
    // window, instead of cutting the connection; sWinProc_ControlWindow turns it into a quit.
    XSetWMProtocols(g_pDisplay, g_hWin, &g_Atom_wm_delete_window, 1);
    XMapWindow(g_pDisplay, g_hWin);
    XStoreName(g_pDisplay, g_hWin, _sSystem::strTitleName);
    return true;
}

bool sWinProc_ChangeFullScreen(XVisualInfo* visual) {
    g_GameModeSizeX = static_cast<int>(_sSystem::ulWindowSizeX);
    g_GameModeSizeY = static_cast<int>(_sSystem::ulWindowSizeY);
    g_GameModeDepth = 32;
    g_GameModeRefresh = 60;

    // Without the extension its requests would end the process in Xlib's
    // error handler.
    int eventBase = 0, errorBase = 0;
    if (!XF86VidModeQueryExtension(g_pDisplay, &eventBase, &errorBase)) {
        sWinProc_SayCannotStart("full screen needs the X server's video-mode extension (XFree86-VidModeExtension)");
        return false;
    }

    XF86VidModeGetViewPort(g_pDisplay, g_Screen, &g_DisplayViewPortX, &g_DisplayViewPortY);
    Window rootReturn, childReturn;
    int winX, winY;
    unsigned int mask;
    XQueryPointer(g_pDisplay, g_hRootWin, &rootReturn, &childReturn, &g_DisplayPointerX, &g_DisplayPointerY,
                  &winX, &winY, &mask);

    g_DisplayModeValid = XF86VidModeGetModeLine(g_pDisplay, g_Screen, &g_DisplayModeClock, &g_DisplayMode);
    dropModePrivate(g_DisplayMode);
    if (!g_DisplayModeValid) _sDebug::putConsole("XF86VidModeGetModeLine() failure.");

    if (!sWinProc_ChangeDisplayMode()) {
        _sDebug::putConsole("sWinProc_ChangeFullScreen() : change screen settings failed.");
        if (!g_DisplayModeValid)
            sWinProc_SayCannotStart("full screen cannot read the display's video mode");
        else
            sWinProc_SayCannotStart("full screen needs a video mode of %u x %u; the display offers %s",
                                    _sSystem::ulWindowSizeX, _sSystem::ulWindowSizeY, listModeSizes().c_str());
        return false;
    }
    if (!sWinProc_MakeWindowSub(visual)) {
        _sDebug::putConsole("Create Window failed.");
        sWinProc_RestoreDisplayState();
        return false;
    }

    XMoveWindow(g_pDisplay, g_hWin, 0, 0);
    XSync(g_pDisplay, False);
    XWarpPointer(g_pDisplay, None, g_hRootWin, 0, 0, 0, 0, g_GameModeSizeX / 2, g_GameModeSizeY / 2);

    // Another client may hold the pointer for a moment; one that keeps it
    // makes full screen fail rather than hang the start.
    uint64_t deadline = monotonicMs() + kPointerGrabTimeoutMs;
    // The grab also confines the pointer to the window. It fails while the window is not yet
    // viewable, too, so retrying covers a window manager that maps it late. The deadline is tested
    // after an attempt, so there is at least one.
    while (XGrabPointer(g_pDisplay, g_hWin, True, kGrabPointerMask, GrabModeAsync, GrabModeAsync, g_hWin, None,
                        CurrentTime) != GrabSuccess) {
        if (monotonicMs() >= deadline) {
            _sDebug::putConsole("sWinProc_ChangeFullScreen() : pointer grab failed.");
            XDestroyWindow(g_pDisplay, g_hWin);
            g_hWin = 0;
            sWinProc_RestoreDisplayState();
            sWinProc_SayCannotStart("another program holds the pointer, which full screen needs");
            return false;
        }
        sleepMicroseconds(100);
    }

    XSetInputFocus(g_pDisplay, g_hWin, RevertToNone, CurrentTime);

    if (g_DisplayModeValid) {
        XF86VidModeSetViewPort(g_pDisplay, g_Screen, 0, 0);
        int x = 0, y = 0;
        Window child;
        // A window manager may have put the window inside a frame. If its corner lies at 5,24 on
        // the root, the move to -5,-24 shifts the frame so that the drawing area starts at 0,0.
        XTranslateCoordinates(g_pDisplay, g_hWin, g_hRootWin, 0, 0, &x, &y, &child);
        XMoveWindow(g_pDisplay, g_hWin, -x, -y);
    }

    XGrabKeyboard(g_pDisplay, g_hWin, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    sWinProc_OffPointerCursor();
    return true;
}

bool sWinProc_ChangeDisplayMode() {
    if (!g_DisplayModeValid) return false;
    int count = 0;
    XF86VidModeModeInfo** modes = nullptr;
    if (!XF86VidModeGetAllModeLines(g_pDisplay, g_Screen, &count, &modes) || modes == nullptr) return false;
    bool switched = false;
    // The first mode of exactly this width and height wins; refresh rate and depth are not
    // compared, so the server's list order decides between rates.
    for (int i = 0; i < count; ++i) {
        if (modes[i]->hdisplay == _sSystem::ulWindowSizeX && modes[i]->vdisplay == _sSystem::ulWindowSizeY) {
            XF86VidModeSwitchToMode(g_pDisplay, g_Screen, modes[i]);
            switched = true;
            break;
        }
    }
    XFree(modes);
    return switched;
}

bool sWinProc_ChangeNormalScreen() {
    // The grabs go first: while the pointer is confined to the window, the warp in the restore
    // could not take it outside.
    XUngrabPointer(g_pDisplay, CurrentTime);
    XUngrabKeyboard(g_pDisplay, CurrentTime);
    sWinProc_RestoreDisplayState();
    return true;
}

void sWinProc_RestoreDisplayState() {
    XWarpPointer(g_pDisplay, None, g_hRootWin, 0, 0, 0, 0, g_DisplayPointerX, g_DisplayPointerY);
    if (!g_DisplayModeValid) return;
    // Switching needs a mode from the server's list, so the saved one is looked up again. The dot
    // clock tells apart modes of one size that differ in refresh rate.
    int count = 0;
    XF86VidModeModeInfo** modes = nullptr;
    if (!XF86VidModeGetAllModeLines(g_pDisplay, g_Screen, &count, &modes) || modes == nullptr) return;
    for (int i = 0; i < count; ++i) {
        if (modes[i]->hdisplay == g_DisplayMode.hdisplay && modes[i]->vdisplay == g_DisplayMode.vdisplay &&
            static_cast<int>(modes[i]->dotclock) == g_DisplayModeClock) {
            XF86VidModeSwitchToMode(g_pDisplay, g_Screen, modes[i]);
            XF86VidModeSetViewPort(g_pDisplay, g_Screen, g_DisplayViewPortX, g_DisplayViewPortY);
            XFlush(g_pDisplay);
            break;
        }
    }
    XFree(modes);
}

// The cursor is a 16 x 16 bitmap of one bit per pixel, 32 zero bytes, used as its own mask: no
// mask bit is set, so nothing is drawn.
void sWinProc_OffPointerCursor() {
    static const char bitmap[32] = {};
    Pixmap pixmap = XCreatePixmapFromBitmapData(g_pDisplay, g_hWin, const_cast<char*>(bitmap), 16, 16, 1, 0, 1);
    XColor black = {};
    XParseColor(g_pDisplay, DefaultColormap(g_pDisplay, DefaultScreen(g_pDisplay)), "black", &black);
    Cursor cursor = XCreatePixmapCursor(g_pDisplay, pixmap, pixmap, &black, &black, 0, 0);
    XDefineCursor(g_pDisplay, g_hWin, cursor);
    // The server keeps the cursor while the window uses it, so both handles can be given up at
    // once.
    XFreeCursor(g_pDisplay, cursor);
    XFreePixmap(g_pDisplay, pixmap);
}

void sWinProc_SetKeyListener(sWinProc_KeyListener listener) { g_keyListener = listener; }

void sWinProc_ControlWindow() {
    if (g_pDisplay == nullptr) return;
    while (XPending(g_pDisplay)) {
        XEvent event;
        XNextEvent(g_pDisplay, &event);
        switch (event.type) {
        case KeyPress:
        case KeyRelease: {
            KeySym keysym = NoSymbol;
            XLookupString(&event.xkey, nullptr, 0, &keysym, nullptr);
            // The listener takes the keys whatever the keyboard switch says.
            if (g_keyListener != nullptr) g_keyListener(static_cast<uint32_t>(keysym), event.type == KeyPress);
            if (g_isUse_Keyboard) {
                // The key symbol itself is the index. Larger symbols, such as those of multimedia
                // keys, have no entry and are reported instead.
                if (keysym <= 0xFFFF) {
                    g_ucX11KeyTrgList[keysym] = event.type == KeyPress ? 1 : 0;
                } else {
                    _sDebug::putConsole("got un-expected KeySym '%X'", static_cast<unsigned>(keysym));
                }
            }
            break;
        }
        case ButtonPress:
        case ButtonRelease:
            // X numbers buttons from 1, so button 1 lands in entry 0 and button 5 in entry 4.
            if (event.xbutton.button >= 1 && event.xbutton.button <= 5) {
                if (g_isUse_Mouse) g_ucX11ButtonTrgList[event.xbutton.button - 1] = event.type == ButtonPress ? 1 : 0;
            } else {
                _sDebug::putConsole("got un-expected MouseButton '%d'", static_cast<int>(event.xbutton.button));
            }
            break;
        case ClientMessage:
            // data.l[0] carries the protocol's atom; other messages are ignored. The two flag
            // updates are separate atomic steps, so another thread can see the window gone before
            // the quit flag is set.
            if (event.xclient.message_type == g_Atom_wm_protocols &&
                static_cast<Atom>(event.xclient.data.l[0]) == g_Atom_wm_delete_window) {
                std::fputs("get ClientMessage\n", stderr);
                _sSystem::ulFlags &= ~static_cast<uint32_t>(_sSystem::FLAG_WINDOW_ALIVE);
                _sSystem::ulFlags |= _sSystem::FLAG_QUIT;
            }
            break;
        default:
            break;
        }
    }
}

int sHookXErrorHandler(Display* display, XErrorEvent* error) {
    char text[512];
    XGetErrorText(display, error->error_code, text, sizeof text);
    _sDebug::putConsole("error message  = %s", text);
    _sDebug::putConsole("error   code   = %d", error->error_code);
    _sDebug::putConsole("request code   = %d", error->request_code);
    _sDebug::putConsole("minor   code   = %d", error->minor_code);
    // Without an earlier handler of the program's own this is Xlib's default one, which prints the
    // error and ends the process, so the lines above are logged first.
    if (sOldXErrorHandler != nullptr) sOldXErrorHandler(display, error);
    return error->error_code;
}

void sWinProc_CloseXWindow() {
    if (g_pDisplay == nullptr) return;
    XSetErrorHandler(sOldXErrorHandler);
    XSetCloseDownMode(g_pDisplay, DestroyAll);
    if (g_hWin != 0) XDestroyWindow(g_pDisplay, g_hWin);
    XFlush(g_pDisplay);
    XCloseDisplay(g_pDisplay);
    g_hWin = 0;
    g_pDisplay = nullptr;
}
