// Puts same-named functions in front of the system's GL and GLX, so the renderer can be watched
// without being changed. A wrapper first updates the shared call list or consults the fabricated
// answers, then passes its arguments on; a fabricated answer returns early and the driver isn't
// asked. Tests switch recording on, run the renderer, and count calls before taking the list,
// since taking empties it. All this state is shared by the whole program and has no locks, so a
// test must reset it to keep it from the next one.
#define GL_GLEXT_PROTOTYPES 1
// Both macros must precede the GL headers, which declare the extension functions only when these
// are defined. FORWARD needs those declarations to get each function's type.
#define GLX_GLXEXT_PROTOTYPES 1
#include "tests/src/scene/GlSpy.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>
#include <GL/glxext.h>
#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>

namespace glspy {

// Null means no hook. A reset removes it, so a test must set it again afterwards.
void (*onChooseFBConfig)(const int* attributes) = nullptr;

namespace {

// Constant-initialised: the renderer's statics look entry points up before
// main, through the interposed lookup.
bool g_recording = false;
Procs g_procs = Procs::System;
// Holds the last loaded matrix whether or not recording is on. A reset leaves it as it is.
float g_matrix[16] = {};

// A static inside a function is built on first use, so calls made by other files' static
// constructors find a working list. The tables below are held in the same way.
std::vector<std::string>& log() {
    static std::vector<std::string> calls;
    return calls;
}

std::map<uint32_t, std::string>& strings() {
    static std::map<uint32_t, std::string> s;
    return s;
}

std::string& glxExtensions() {
    static std::string text;
    return text;
}
// Kept apart from the text so that an empty extension list can be fabricated too.
bool g_fakeGlxExtensions = false;

std::map<uint32_t, int32_t>& integers() {
    static std::map<uint32_t, int32_t> i;
    return i;
}

// The attribute makes the compiler check each wrapper's arguments against its format string.
void note(const char* format, ...) __attribute__((format(printf, 1, 2)));
void note(const char* format, ...) {
    // Leaving here first means that nothing is formatted or stored while recording is off. The
    // arguments have already been evaluated by then.
    if (!g_recording) return;
    char text[256];
    va_list args;
    va_start(args, format);
    // A longer text is cut to 255 characters and still terminated.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    log().push_back(text);
}

template <class F>
F next(const char* name) {
    // RTLD_NEXT searches only the libraries loaded after this object, so a wrapper finds the real
    // function and not itself. The result is null when none of them defines the name.
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// Lends its address to fabricated lookups, which need only something that is not null.
void anyProc() {}

bool endsWith(const char* text, const char* end) {
    const size_t n = std::strlen(text), m = std::strlen(end);
    // The length test must come first, or the start of the comparison would lie before the text.
    // For "glBindBufferARB" and "ARB" it compares from position 12.
    return n >= m && std::strcmp(text + n - m, end) == 0;
}

}  // namespace

void record(bool on) { g_recording = on; }

std::vector<std::string> take() {
    std::vector<std::string> out;
    // Swapping with an empty vector hands over the calls and clears the shared list in one step;
    // recording stays as it was.
    out.swap(log());
    return out;
}

size_t count(const std::string& name) {
    size_t n = 0;
    for (const std::string& call : log()) {
        // The name must be followed directly by the bracket: "glClear" counts "glClear(0x4000)"
        // but not "glClearColor(...)". The size test guards the index.
        if (call.compare(0, name.size(), name) == 0 && call.size() > name.size() && call[name.size()] == '(') ++n;
    }
    return n;
}

void reset() {
    g_recording = false;
    g_procs = Procs::System;
    log().clear();
    strings().clear();
    integers().clear();
    // Clearing the flag is enough to retire the GLX text, as it is read only while the flag is
    // set.
    g_fakeGlxExtensions = false;
    onChooseFBConfig = nullptr;
}

// The text is copied into the table, so the caller's buffer may go afterwards; it must not be
// null. Faking the same name again replaces the answer.
void fakeString(uint32_t name, const char* text) { strings()[name] = text; }

void fakeInteger(uint32_t name, int32_t value) { integers()[name] = value; }

void fakeGlxExtensions(const char* text) {
    glxExtensions() = text;
    g_fakeGlxExtensions = true;
}

void fakeProcs(Procs mode) { g_procs = mode; }

// Points at the live array and not at a copy, so the next glLoadMatrixf changes what the caller
// sees.
const float* lastMatrix() { return g_matrix; }

}  // namespace glspy

using glspy::next;
using glspy::note;

// The static pointer is looked up once per wrapper, at its first forwarded call. The macro
// declares a variable and returns, so it must be the last statement of its function. Returning the
// call's result also works for void functions.
#define FORWARD(name, ...)                                   \
    static const auto real = next<decltype(&::name)>(#name); \
    return real(__VA_ARGS__)

extern "C" {

void glEnable(GLenum cap) {
    // Enums are written as at least four hex digits, so GL_BLEND gives "glEnable(0x0BE2)". Tests
    // compare these texts, so changing a format changes what they must expect.
    note("glEnable(0x%04X)", cap);
    FORWARD(glEnable, cap);
}

void glDisable(GLenum cap) {
    note("glDisable(0x%04X)", cap);
    FORWARD(glDisable, cap);
}

void glBlendEquationEXT(GLenum mode) {
    note("glBlendEquationEXT(0x%04X)", mode);
    FORWARD(glBlendEquationEXT, mode);
}

void glBlendFunc(GLenum src, GLenum dst) {
    note("glBlendFunc(0x%04X,0x%04X)", src, dst);
    FORWARD(glBlendFunc, src, dst);
}

void glBlendFuncSeparateEXT(GLenum src, GLenum dst, GLenum srcAlpha, GLenum dstAlpha) {
    note("glBlendFuncSeparateEXT(0x%04X,0x%04X,0x%04X,0x%04X)", src, dst, srcAlpha, dstAlpha);
    FORWARD(glBlendFuncSeparateEXT, src, dst, srcAlpha, dstAlpha);
}

void glBlendColorEXT(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
    // %g drops trailing zeros and keeps six significant digits: 1.0 is recorded as "1" and 0.5 as
    // "0.5".
    note("glBlendColorEXT(%g,%g,%g,%g)", r, g, b, a);
    FORWARD(glBlendColorEXT, r, g, b, a);
}

void glAlphaFunc(GLenum func, GLclampf ref) {
    note("glAlphaFunc(0x%04X,%g)", func, ref);
    FORWARD(glAlphaFunc, func, ref);
}

void glCullFace(GLenum mode) {
    note("glCullFace(0x%04X)", mode);
    FORWARD(glCullFace, mode);
}

void glDepthFunc(GLenum func) {
    note("glDepthFunc(0x%04X)", func);
    FORWARD(glDepthFunc, func);
}

void glDepthMask(GLboolean flag) {
    note("glDepthMask(%d)", flag);
    FORWARD(glDepthMask, flag);
}

void glStencilOp(GLenum fail, GLenum zfail, GLenum zpass) {
    note("glStencilOp(0x%04X,0x%04X,0x%04X)", fail, zfail, zpass);
    FORWARD(glStencilOp, fail, zfail, zpass);
}

void glStencilFunc(GLenum func, GLint ref, GLuint mask) {
    note("glStencilFunc(0x%04X,%d,0x%X)", func, ref, mask);
    FORWARD(glStencilFunc, func, ref, mask);
}

void glStencilMask(GLuint mask) {
    note("glStencilMask(0x%X)", mask);
    FORWARD(glStencilMask, mask);
}

void glColorMask(GLboolean r, GLboolean g, GLboolean b, GLboolean a) {
    note("glColorMask(%d,%d,%d,%d)", r, g, b, a);
    FORWARD(glColorMask, r, g, b, a);
}

void glClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a) {
    note("glClearColor(%g,%g,%g,%g)", r, g, b, a);
    FORWARD(glClearColor, r, g, b, a);
}

void glClearDepth(GLclampd depth) {
    note("glClearDepth(%g)", depth);
    FORWARD(glClearDepth, depth);
}

void glClearStencil(GLint s) {
    note("glClearStencil(%d)", s);
    FORWARD(glClearStencil, s);
}

void glClear(GLbitfield mask) {
    note("glClear(0x%X)", mask);
    FORWARD(glClear, mask);
}

void glPolygonOffset(GLfloat factor, GLfloat units) {
    note("glPolygonOffset(%g,%g)", factor, units);
    FORWARD(glPolygonOffset, factor, units);
}

void glFogi(GLenum pname, GLint param) {
    // The integer is shown in hex because fog modes are enums: GL_LINEAR appears as 0x2601.
    note("glFogi(0x%04X,0x%04X)", pname, param);
    FORWARD(glFogi, pname, param);
}

void glFogf(GLenum pname, GLfloat param) {
    note("glFogf(0x%04X,%g)", pname, param);
    FORWARD(glFogf, pname, param);
}

void glFogfv(GLenum pname, const GLfloat* params) {
    // Four floats are read whatever pname is, even with recording off, so callers must pass an
    // array of four also for a single-valued parameter.
    note("glFogfv(0x%04X,%g,%g,%g,%g)", pname, params[0], params[1], params[2], params[3]);
    FORWARD(glFogfv, pname, params);
}

void glProgramEnvParameter4fARB(GLenum target, GLuint index, GLfloat x, GLfloat y, GLfloat z, GLfloat w) {
    note("glProgramEnvParameter4fARB(0x%04X,%u,%g,%g,%g,%g)", target, index, x, y, z, w);
    FORWARD(glProgramEnvParameter4fARB, target, index, x, y, z, w);
}

void glViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
    note("glViewport(%d,%d,%d,%d)", x, y, width, height);
    FORWARD(glViewport, x, y, width, height);
}

void glScissor(GLint x, GLint y, GLsizei width, GLsizei height) {
    note("glScissor(%d,%d,%d,%d)", x, y, width, height);
    FORWARD(glScissor, x, y, width, height);
}

void glMatrixMode(GLenum mode) {
    note("glMatrixMode(0x%04X)", mode);
    FORWARD(glMatrixMode, mode);
}

void glLoadMatrixf(const GLfloat* m) {
    // The copy is made outside the recording check, and the record holds no numbers; the values
    // are read through lastMatrix.
    std::memcpy(glspy::g_matrix, m, sizeof glspy::g_matrix);
    note("glLoadMatrixf()");
    FORWARD(glLoadMatrixf, m);
}

void glPolygonMode(GLenum face, GLenum mode) {
    note("glPolygonMode(0x%04X,0x%04X)", face, mode);
    FORWARD(glPolygonMode, face, mode);
}

void glFrontFace(GLenum mode) {
    note("glFrontFace(0x%04X)", mode);
    FORWARD(glFrontFace, mode);
}

void glUseProgramObjectARB(GLhandleARB program) {
    note("glUseProgramObjectARB(%u)", program);
    FORWARD(glUseProgramObjectARB, program);
}

void glBindFramebufferEXT(GLenum target, GLuint framebuffer) {
    note("glBindFramebufferEXT(0x%04X,%u)", target, framebuffer);
    FORWARD(glBindFramebufferEXT, target, framebuffer);
}

void glFramebufferTexture2DEXT(GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level) {
    note("glFramebufferTexture2DEXT(0x%04X,0x%04X,0x%04X,%u,%d)", target, attachment, textarget, texture, level);
    FORWARD(glFramebufferTexture2DEXT, target, attachment, textarget, texture, level);
}

void glFramebufferRenderbufferEXT(GLenum target, GLenum attachment, GLenum rbTarget, GLuint renderbuffer) {
    note("glFramebufferRenderbufferEXT(0x%04X,0x%04X,0x%04X,%u)", target, attachment, rbTarget, renderbuffer);
    FORWARD(glFramebufferRenderbufferEXT, target, attachment, rbTarget, renderbuffer);
}

void glBindProgramARB(GLenum target, GLuint program) {
    note("glBindProgramARB(0x%04X,%u)", target, program);
    FORWARD(glBindProgramARB, target, program);
}

void glProgramLocalParameter4fvARB(GLenum target, GLuint index, const GLfloat* v) {
    // The four values of v are left out, so a test can see which parameter was set but not to
    // what.
    note("glProgramLocalParameter4fvARB(0x%04X,%u)", target, index);
    FORWARD(glProgramLocalParameter4fvARB, target, index, v);
}

void glActiveTextureARB(GLenum texture) {
    note("glActiveTextureARB(0x%04X)", texture);
    FORWARD(glActiveTextureARB, texture);
}

void glBindTexture(GLenum target, GLuint texture) {
    note("glBindTexture(0x%04X,%u)", target, texture);
    FORWARD(glBindTexture, target, texture);
}

void glCopyTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y, GLsizei width,
                         GLsizei height) {
    note("glCopyTexSubImage2D(0x%04X,%d,%d,%d,%d,%d,%d,%d)", target, level, xoffset, yoffset, x, y, width, height);
    FORWARD(glCopyTexSubImage2D, target, level, xoffset, yoffset, x, y, width, height);
}

void glLightModeli(GLenum pname, GLint param) {
    note("glLightModeli(0x%04X,0x%04X)", pname, param);
    FORWARD(glLightModeli, pname, param);
}

void glHint(GLenum target, GLenum mode) {
    note("glHint(0x%04X,0x%04X)", target, mode);
    FORWARD(glHint, target, mode);
}

const GLubyte* glGetString(GLenum name) {
    auto found = glspy::strings().find(name);
    // The pointer leads into the stored string and stays valid until this name is faked again or
    // the table is reset.
    if (found != glspy::strings().end()) return reinterpret_cast<const GLubyte*>(found->second.c_str());
    FORWARD(glGetString, name);
}

void glGetIntegerv(GLenum pname, GLint* data) {
    auto found = glspy::integers().find(pname);
    // Exactly one value is written, so a fabricated answer suits only names that return a single
    // number.
    if (found != glspy::integers().end()) {
        *data = found->second;
        return;
    }
    FORWARD(glGetIntegerv, pname, data);
}

void glGetFloatv(GLenum pname, GLfloat* data) {
    // Shares the integer table with glGetIntegerv, so a limit faked once reads the same through
    // both.
    auto found = glspy::integers().find(pname);
    if (found != glspy::integers().end()) {
        *data = static_cast<GLfloat>(found->second);
        return;
    }
    FORWARD(glGetFloatv, pname, data);
}

__GLXextFuncPtr glXGetProcAddressARB(const GLubyte* name) {
    const char* text = reinterpret_cast<const char*>(name);
    switch (glspy::g_procs) {
        case glspy::Procs::Any: return &glspy::anyProc;
        case glspy::Procs::Missing: return nullptr;
        case glspy::Procs::PlainOnly:
            // Either ending gives null. Other names get an address, including those with a
            // different vendor ending such as "SGI".
            return glspy::endsWith(text, "ARB") || glspy::endsWith(text, "EXT") ? nullptr : &glspy::anyProc;
        case glspy::Procs::System: break;
    }
    FORWARD(glXGetProcAddressARB, name);
}

const char* glXQueryExtensionsString(Display* display, int screen) {
    if (glspy::g_fakeGlxExtensions) return glspy::glxExtensions().c_str();
    FORWARD(glXQueryExtensionsString, display, screen);
}

int glXSwapIntervalSGI(int interval) {
    note("glXSwapIntervalSGI(%d)", interval);
    // With fabricated GLX extensions the server may lack the real one.
    if (glspy::g_fakeGlxExtensions) return 0;
    FORWARD(glXSwapIntervalSGI, interval);
}

Bool glXMakeCurrent(Display* display, GLXDrawable drawable, GLXContext context) {
    // The handles are left out because their values differ from run to run.
    note("glXMakeCurrent()");
    FORWARD(glXMakeCurrent, display, drawable, context);
}

GLXFBConfigSGIX* glXChooseFBConfigSGIX(Display* display, int screen, int* attributes, int* count) {
    note("glXChooseFBConfigSGIX()");
    // The hook runs even when recording is off. It sees the caller's own list, so it must copy
    // whatever it wants to keep.
    if (glspy::onChooseFBConfig != nullptr) glspy::onChooseFBConfig(attributes);
    FORWARD(glXChooseFBConfigSGIX, display, screen, attributes, count);
}

// Textures, display lists, attribute arrays and draws.

void glTexParameteri(GLenum target, GLenum name, GLint value) {
    // The value is written in decimal, unlike glFogi's: GL_LINEAR appears here as 9729.
    note("glTexParameteri(0x%04X,0x%04X,%d)", target, name, value);
    FORWARD(glTexParameteri, target, name, value);
}

void glTexParameterf(GLenum target, GLenum name, GLfloat value) {
    note("glTexParameterf(0x%04X,0x%04X,%g)", target, name, value);
    FORWARD(glTexParameterf, target, name, value);
}

void glTexImage2D(GLenum target, GLint level, GLint internal, GLsizei width, GLsizei height, GLint border,
                  GLenum format, GLenum type, const void* pixels) {
    // Border and pixels are passed on but not recorded, so uploads that differ only in content
    // look the same.
    note("glTexImage2D(0x%04X,%d,0x%04X,%d,%d,0x%04X,0x%04X)", target, level, internal, width, height, format, type);
    FORWARD(glTexImage2D, target, level, internal, width, height, border, format, type, pixels);
}

void glCompressedTexImage2DARB(GLenum target, GLint level, GLenum internal, GLsizei width, GLsizei height,
                               GLint border, GLsizei size, const void* data) {
    note("glCompressedTexImage2DARB(0x%04X,%d,0x%04X,%d,%d,%d)", target, level, internal, width, height, size);
    FORWARD(glCompressedTexImage2DARB, target, level, internal, width, height, border, size, data);
}

GLuint glGenLists(GLsizei range) {
    note("glGenLists(%d)", range);
    FORWARD(glGenLists, range);
}

void glNewList(GLuint list, GLenum mode) {
    // Only the mode is recorded, as list names are handed out by the driver; glCallList leaves
    // them out too.
    note("glNewList(0x%04X)", mode);
    FORWARD(glNewList, list, mode);
}

void glEndList() {
    note("glEndList()");
    FORWARD(glEndList);
}

void glCallList(GLuint list) {
    note("glCallList()");
    FORWARD(glCallList, list);
}

void glBindBufferARB(GLenum target, GLuint buffer) {
    // The buffer's name is left out, so binding a buffer and unbinding it with 0 leave the same
    // record.
    note("glBindBufferARB(0x%04X)", target);
    FORWARD(glBindBufferARB, target, buffer);
}

void glEnableVertexAttribArrayARB(GLuint index) {
    note("glEnableVertexAttribArrayARB(%u)", index);
    FORWARD(glEnableVertexAttribArrayARB, index);
}

void glDisableVertexAttribArrayARB(GLuint index) {
    note("glDisableVertexAttribArrayARB(%u)", index);
    FORWARD(glDisableVertexAttribArrayARB, index);
}

void glVertexAttribPointerARB(GLuint index, GLint size, GLenum type, GLboolean normalised, GLsizei stride,
                              const void* pointer) {
    // With a vertex buffer bound, GL takes the pointer as a byte offset, so it is recorded as a
    // plain number: an attribute 12 bytes in ends with ",12)".
    note("glVertexAttribPointerARB(%u,%d,0x%04X,%d,%d,%zu)", index, size, type, normalised, stride,
         reinterpret_cast<size_t>(pointer));
    FORWARD(glVertexAttribPointerARB, index, size, type, normalised, stride, pointer);
}

void glDrawRangeElements(GLenum mode, GLuint start, GLuint end, GLsizei count, GLenum type, const void* offset) {
    // The last argument is likewise a byte offset while an index buffer is bound, which lets tests
    // check where in the buffer a draw starts.
    note("glDrawRangeElements(0x%04X,%u,%u,%d,0x%04X,%zu)", mode, start, end, count, type,
         reinterpret_cast<size_t>(offset));
    FORWARD(glDrawRangeElements, mode, start, end, count, type, offset);
}

void glBegin(GLenum mode) {
    // Immediate-mode drawing leaves just this record, with the primitive type; the vertices and
    // glEnd have no wrapper here.
    note("glBegin(0x%04X)", mode);
    FORWARD(glBegin, mode);
}

}  // extern "C"
