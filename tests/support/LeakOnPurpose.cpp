// Leaks one block through the process's own operator new after bringing GL
// up and down, the way the display tests do. Run under the display tests'
// sanitizer settings by ExpectLeakReport.cmake, which passes only when the
// leak check reports this block, and nothing else.
#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

namespace {

struct Block {
    char bytes[48];
};

void* volatile gSink = nullptr;

__attribute__((noinline)) void leakOnPurpose() {
    gSink = new Block();
    gSink = nullptr;
}

// A context current on an unmapped window, then everything closed again.
bool bringGlUpAndDown() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_DEPTH_SIZE, 24, None};
    XVisualInfo* visual = glXChooseVisual(display, DefaultScreen(display), attributes);
    bool ok = false;
    if (visual != nullptr) {
        XSetWindowAttributes wa{};
        wa.colormap = XCreateColormap(display, RootWindow(display, visual->screen), visual->visual, AllocNone);
        Window window = XCreateWindow(display, RootWindow(display, visual->screen), 0, 0, 16, 16, 0, visual->depth,
                                      InputOutput, visual->visual, CWColormap, &wa);
        GLXContext context = glXCreateContext(display, visual, nullptr, True);
        if (context != nullptr && glXMakeCurrent(display, window, context)) {
            const GLubyte* renderer = glGetString(GL_RENDERER);
            std::printf("GL renderer: %s\n", renderer != nullptr ? reinterpret_cast<const char*>(renderer) : "?");
            ok = renderer != nullptr;
            glXMakeCurrent(display, None, nullptr);
        }
        if (context != nullptr) glXDestroyContext(display, context);
        XDestroyWindow(display, window);
        XFreeColormap(display, wa.colormap);
        XFree(visual);
    }
    XCloseDisplay(display);
    return ok;
}

}  // namespace

int main() {
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') {
        std::fprintf(stderr, "no X display (DISPLAY is not set)\n");
        return 2;
    }
    if (!bringGlUpAndDown()) {
        std::fprintf(stderr, "no GL context on the display\n");
        return 2;
    }
    leakOnPurpose();
    std::fflush(stdout);
    return 0;
}
