/*
 * Opens the X display, picks a visual and makes a context current on a new window, stopping at the
 * first missing display or visual. The handles obtained so far stay in x_, whose null and zero
 * defaults tell the destructor what there is to release.
 */
#include "tests/support/GlContext.h"

#include <GL/glx.h>
#include <X11/Xlib.h>

namespace testsupport {

struct GlContext::X {
    Display* display = nullptr;
    Window window = 0;
    Colormap colormap = 0;
    GLXContext context = nullptr;
};

GlContext::GlContext(int width, int height) : x_(new X()) {
    x_->display = XOpenDisplay(nullptr);
    if (x_->display == nullptr) return;
    int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8,
                        GLX_DEPTH_SIZE, 24, None};
    XVisualInfo* visual = glXChooseVisual(x_->display, DefaultScreen(x_->display), attributes);
    if (visual == nullptr) return;
    XSetWindowAttributes wa{};
    // The visual can differ from the root window's, and X refuses a window whose colormap does not
    // match its visual.
    wa.colormap = XCreateColormap(x_->display, RootWindow(x_->display, visual->screen), visual->visual, AllocNone);
    x_->colormap = wa.colormap;
    x_->window = XCreateWindow(x_->display, RootWindow(x_->display, visual->screen), 0, 0,
                               static_cast<unsigned>(width), static_cast<unsigned>(height), 0, visual->depth,
                               InputOutput, visual->visual, CWColormap, &wa);
    x_->context = glXCreateContext(x_->display, visual, nullptr, True);
    XFree(visual);
    current_ = x_->context != nullptr && glXMakeCurrent(x_->display, x_->window, x_->context);
}

GlContext::~GlContext() {
    if (x_->display != nullptr) {
        // Let go first, since GLX puts off destroying a context that is still current. The display
        // closes last because the other releases need it.
        glXMakeCurrent(x_->display, None, nullptr);
        if (x_->context != nullptr) glXDestroyContext(x_->display, x_->context);
        if (x_->window != 0) XDestroyWindow(x_->display, x_->window);
        if (x_->colormap != 0) XFreeColormap(x_->display, x_->colormap);
        XCloseDisplay(x_->display);
    }
    delete x_;
}

}  // namespace testsupport
