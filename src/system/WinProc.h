// The engine's X11 window: display, GLX visual, windowed or full-screen
// window (through the XFree86 video-mode extension), the per-frame event pump
// and the X error handler. Main thread only.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/xf86vmode.h>
#include <GL/glx.h>

#include <cstdint>

extern Display* g_pDisplay;
extern Window g_hWin;
extern GLXContext g_hGLContext;
extern int g_Screen;
extern Window g_hRootWin;
extern int g_ScreenWidth;
extern int g_ScreenHeight;
extern int g_ScreenWidthMM;
extern int g_ScreenHeightMM;
extern int g_Connection;
extern Atom g_Atom_wm_protocols;
extern Atom g_Atom_wm_delete_window;
extern int (*sOldXErrorHandler)(Display*, XErrorEvent*);

// Display state saved when full screen is entered.
extern int g_DisplayModeValid;
extern XF86VidModeModeLine g_DisplayMode;
extern int g_DisplayModeClock;
extern int g_DisplayViewPortX;
extern int g_DisplayViewPortY;
extern int g_DisplayPointerX;
extern int g_DisplayPointerY;
extern int g_GameModeSizeX;
extern int g_GameModeSizeY;
extern int g_GameModeDepth;
extern int g_GameModeRefresh;

// The key and button tables the event pump writes and the use switches are
// the input layer's.
#include "src/system/Interface.h"

// How long a full-screen start keeps trying to grab the pointer before it
// gives up, in milliseconds.
constexpr uint32_t kPointerGrabTimeoutMs = 2000;

bool sWinProc_MakeWindow();
bool sWinProc_OpenXWindow();
XVisualInfo* fgChooseVisual();
bool sWinProc_MakeWindowSub(XVisualInfo* visual);
bool sWinProc_ChangeFullScreen(XVisualInfo* visual);
bool sWinProc_ChangeDisplayMode();
bool sWinProc_ChangeNormalScreen();
void sWinProc_RestoreDisplayState();
void sWinProc_OffPointerCursor();
void sWinProc_ControlWindow();
// Called by the event pump with every key that goes down or up in the window
// (its X11 key symbol), whatever the keyboard use switch says; null (the
// start) for none. The program sets it, to pass the keys to the emulated
// cabinet's panel.
using sWinProc_KeyListener = void (*)(uint32_t keysym, bool pressed);
void sWinProc_SetKeyListener(sWinProc_KeyListener listener);
int sHookXErrorHandler(Display* display, XErrorEvent* error);
// Tells the person who started the program why its graphics cannot start:
// one line on standard error, "<program>: cannot start the graphics: " and
// the reason (printf format).
void sWinProc_SayCannotStart(const char* format, ...) __attribute__((format(printf, 1, 2)));
// main's teardown: the earlier error handler back, close-down mode
// DestroyAll, window destroyed, display flushed and closed. Nothing without
// a display.
void sWinProc_CloseXWindow();
