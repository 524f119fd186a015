// Creates and destroys render targets by two routes: a framebuffer object over the caller's
// textures, or a GLX pbuffer with a context of its own. initialize chooses the route, falls back
// to the pbuffer and writes the changes into the caller's Param. While g_hGLContext is null the
// pbuffer route sets up the window's main context instead, and later pbuffers share objects with
// it. Pictures drawn in a pbuffer reach a texture through copyFrameToTexture; a framebuffer object
// draws straight into it. terminate undoes whichever route was taken.
#define GL_GLEXT_PROTOTYPES 1
#define GLX_GLXEXT_PROTOTYPES 1
#include "src/scene/GL/SceneFrameBuffer.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>
#include <GL/glxext.h>

#include <cstdlib>
#include <new>
#include <vector>

#include "src/scene/Debug.h"
#include "src/scene/GL/GlhHelper.h"
#include "src/scene/GL/Render.h"
#include "src/serial/Texture.h"
#include "src/system/WinProc.h"

namespace {

// The channel sizes of one texture format, used to ask GLX for a matching configuration.
struct ChannelBits {
    _sScene::TEXTURE_FORMAT format;
    int red, green, blue, alpha;
    bool isFloat;
};

// Formats missing here, the compressed and depth ones among them, count as unknown in
// convertTexFmtToBits. isFloat makes createPBuffer ask for a float configuration and drop
// multisampling.
const ChannelBits kChannelBits[] = {
    {0, 5, 6, 5, 0, false},      {1, 8, 8, 8, 8, false},      {3, 5, 5, 5, 1, false},
    {16, 8, 8, 8, 0, false},     {18, 16, 0, 0, 0, true},     {19, 16, 16, 0, 0, true},
    {20, 16, 16, 16, 16, true},  {21, 32, 0, 0, 0, true},     {22, 32, 32, 0, 0, true},
    {23, 32, 32, 32, 32, true},
};

bool isDepthFormat(_sScene::TEXTURE_FORMAT format) {
    return format == _sScene::kFORMAT_DEPTH16 || format == _sScene::kFORMAT_DEPTH32;
}

// Read from GL and not remembered here, so the caller can put back whatever binding was in force,
// 0 being the default framebuffer.
GLint currentFramebuffer() {
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
    return bound;
}

// Acts on the texture bound at the time. GL's default minifying filter needs mipmaps, and a
// texture with only level 0 would be incomplete under it.
void linearFilters() {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
}

// Attaches level 0 to the framebuffer bound at the time. A null texture or one without a GL name
// is skipped, leaving that attachment empty. The texture stays bound afterwards.
void attachTexture(GLenum attachment, const _sSerial::_sTexture* texture) {
    if (texture == nullptr || texture->getTextureName() == 0) return;
    glBindTexture(GL_TEXTURE_2D, texture->getTextureName());
    linearFilters();
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, attachment, GL_TEXTURE_2D, texture->getTextureName(), 0);
}

// Whether the pbuffer has the size asked for.
bool hasSize(GLXPbufferSGIX pbuffer, uint32_t width, uint32_t height) {
    // Starting from 0 makes a query that writes nothing count as a mismatch.
    unsigned int w = 0, h = 0;
    glXQueryGLXPbufferSGIX(g_pDisplay, pbuffer, GLX_WIDTH_SGIX, &w);
    glXQueryGLXPbufferSGIX(g_pDisplay, pbuffer, GLX_HEIGHT_SGIX, &h);
    return w == width && h == height;
}

}  // namespace

// Format 0 gives 5, 6, 5, 0 and a total of 16. For an unknown format the outputs are left
// untouched, so the caller must set defaults beforehand, as createPBuffer does.
void convertTexFmtToBits(_sScene::TEXTURE_FORMAT format, int* red, int* green, int* blue, int* alpha, int* total,
                         bool* isFloat) {
    for (const ChannelBits& c : kChannelBits) {
        if (c.format != format) continue;
        *red = c.red;
        *green = c.green;
        *blue = c.blue;
        *alpha = c.alpha;
        *total = c.red + c.green + c.blue + c.alpha;
        *isFloat = c.isFloat;
        return;
    }
    _sDebug::putConsole("unknown TEXTURE_FORMAT='%X'", format);
}

// Returns the first offer that fits, or index 0 with exact false when none does, or -1 for an
// empty list. Index 0 is a sensible substitute because GLX sorts its list with the best match
// first.
int choosePBufferConfig(const PBufferConfigSizes* offered, int count, const PBufferConfigSizes& wanted,
                        bool* exact) {
    *exact = false;
    if (offered == nullptr || count <= 0) return -1;
    for (int i = 0; i < count; ++i) {
        const PBufferConfigSizes& c = offered[i];
        // Sizes must be equal, since GLX treats the requested ones as minimums and may offer more.
        // Only the visual's depth may exceed what was wanted.
        if (c.red == wanted.red && c.green == wanted.green && c.blue == wanted.blue && c.alpha == wanted.alpha &&
            c.depth == wanted.depth && c.stencil == wanted.stencil && c.samples == wanted.samples &&
            c.trueOrDirectColour && c.visualDepth >= wanted.visualDepth) {
            *exact = true;
            return i;
        }
    }
    return 0;
}

// Judges the framebuffer bound at the time, so the new object must still be bound. Only the
// unsupported case is printed; other incomplete states just return false.
bool checkFrameBufferStatus() {
    const GLenum status = glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
    if (status == GL_FRAMEBUFFER_COMPLETE_EXT) return true;
    if (status == GL_FRAMEBUFFER_UNSUPPORTED_EXT)
        _sDebug::putConsole("%s(%d) GL_FRAMEBUFFER_UNSUPPORTED_EXT", __FILE__, __LINE__);
    return false;
}

// Returns the name that holds the picture afterwards. The copy path keeps name, but the read-back
// path deletes that texture and makes another, so the caller has to store the result.
uint32_t FrameBuffer2Texture(uint32_t name, uint32_t internalFormat, uint32_t textureWidth, uint32_t textureHeight,
                             int32_t xOffset, int32_t yOffset, int32_t x, int32_t y, uint32_t width,
                             uint32_t height) {
    if (qv::g_glh_helper.copy_texture) {
        glBindTexture(GL_TEXTURE_2D, name);
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, xOffset, yOffset, x, y, static_cast<GLsizei>(width),
                            static_cast<GLsizei>(height));
        return name;
    }
    // Read back the texture's area from the origin: four bytes a texel,
    // depth as floats.
    const bool depth = internalFormat == GL_DEPTH_COMPONENT || internalFormat == GL_DEPTH_COMPONENT16 ||
                       internalFormat == GL_DEPTH_COMPONENT32;
    const GLenum format = depth ? GL_DEPTH_COMPONENT : GL_RGBA;
    // Both choices take four bytes a texel, which the size below relies on.
    const GLenum type = depth ? GL_FLOAT : GL_UNSIGNED_BYTE;
    // Worked out in 64 bits: 65536 x 65536 x 4 is 2^34, which would wrap to 0 in 32 bits and slip
    // past the limit. 16384 x 16384 x 4 is exactly 2^30 and still allowed.
    const uint64_t bytes = uint64_t(textureWidth) * textureHeight * 4;
    if (bytes == 0 || bytes > (uint64_t(1) << 30)) return name;
    std::vector<uint8_t> pixels(static_cast<size_t>(bytes));
    // Rows of four-byte texels are already multiples of 4, so no padding is added and the vector
    // is filled exactly.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, static_cast<GLsizei>(textureWidth), static_cast<GLsizei>(textureHeight), format, type,
                 pixels.data());
    GLuint texture = name;
    glDeleteTextures(1, &texture);
    texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // The new texture starts with GL's default parameters, so the filters have to be set again.
    linearFilters();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), static_cast<GLsizei>(textureWidth),
                 static_cast<GLsizei>(textureHeight), 0, format, type, pixels.data());
    return texture;
}

// Harmless after an explicit terminate, because both destroy functions clear their handle.
_sSceneFrameBuffer::~_sSceneFrameBuffer() { terminate(); }

// param is read and written: on return it tells whether direct rendering was given up and whether
// the sample count was dropped.
bool _sSceneFrameBuffer::initialize(Param* param) {
    if (param == nullptr) return false;
    bool made = false;
    if (param->bDirectTextureRendering) {
        // Multisampling is only offered by the pbuffer route, so a non-zero sample count rules out
        // the framebuffer object.
        if (param->ulSampleCount != 0 || !_sScene::_bIsUseFBO) {
            _sDebug::putConsole("!!! ignore DirectTextureRendering !!!!");
            param->bDirectTextureRendering = false;
            made = createPBuffer(param);
        } else if (createFrameBuffer(param)) {
            made = true;
        } else {
            param->bDirectTextureRendering = false;
            made = createPBuffer(param);
        }
    } else {
        made = createPBuffer(param);
    }
    // Copied after creation so that param_ describes what was really made. copyFrameToTexture
    // depends on its height and direct rendering flag. After a failure param_ keeps its old
    // contents.
    if (made) param_ = *param;
    return made;
}

void _sSceneFrameBuffer::terminate() {
    // A target that goes away stops being the one drawn into.
    if (_sRender::bk_pFrameBuffer == this) _sRender::setRenderTarget(nullptr);
    // A non-zero object name identifies the framebuffer route. Otherwise destroyPBuffer runs,
    // which returns early if nothing was made.
    if (frameBufferObject_ != 0) {
        destroyFrameBuffer();
    } else {
        destroyPBuffer();
    }
}

// The textures stay the caller's; only the framebuffer object belongs to this class.
// frameBufferObject_ is set on success alone, so a failed attempt leaves nothing for terminate to
// delete.
bool _sSceneFrameBuffer::createFrameBuffer(Param* param) {
    if (param == nullptr || !qv::g_glh_helper.framebuffer_object) return false;
    GLuint name = 0;
    glGenFramebuffersEXT(1, &name);
    if (name == 0) return false;
    // The binding of the render state's target is put back afterwards.
    const GLint bound = currentFramebuffer();
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, name);
    attachTexture(GL_COLOR_ATTACHMENT0_EXT, param->pColorTexture);
    attachTexture(GL_DEPTH_ATTACHMENT_EXT, param->pDepthTexture);
    depthRenderBuffer_ = 0;
    // The check has to come before the old binding returns, as it looks at the bound object.
    // Restoring next covers both the failing and the successful exit.
    const bool complete = checkFrameBufferStatus();
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, static_cast<GLuint>(bound));
    if (!complete) {
        glDeleteFramebuffersEXT(1, &name);
        return false;
    }
    frameBufferObject_ = name;
    return true;
}

void _sSceneFrameBuffer::destroyFrameBuffer() {
    if (frameBufferObject_ == 0) return;
    const GLint bound = currentFramebuffer();
    GLuint name = frameBufferObject_;
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, name);
    // Detaches the colour texture, which itself lives on.
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, 0, 0);
    // If the object being deleted was the bound one, 0 is bound in its place; going back to it
    // would restore a name about to vanish.
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, static_cast<GLuint>(bound) == name ? 0 : static_cast<GLuint>(bound));
    glDeleteFramebuffersEXT(1, &name);
    frameBufferObject_ = 0;
}

// May lower param's sample count to 0, for a float format or when no configuration fits it
// exactly. glx_ is assigned only at the very end, so failing paths leave it null.
bool _sSceneFrameBuffer::createPBuffer(Param* param) {
    if (param == nullptr) return false;
    // Releases an earlier target first. If that was the main one, g_hGLContext becomes null and
    // the window branch below runs again.
    destroyPBuffer();
    auto* glx = new (std::nothrow) _sSceneFrameBufferGLX();
    if (glx == nullptr) {
        _sDebug::putConsole("mem over flow");
        return false;
    }
    glx->width = param->ulWidth;
    glx->height = param->ulHeight;

    // These defaults stand when the format is not in kChannelBits: 8 bits a channel, 32 in total.
    int red = 8, green = 8, blue = 8, alpha = 8, total = 32;
    bool isFloat = false;
    convertTexFmtToBits(param->format, &red, &green, &blue, &alpha, &total, &isFloat);
    // Must come before samples is read from param further down, so that a float target asks for
    // none.
    if (isFloat) {
        param->ulSampleCount = 0;
        _sDebug::putConsole("!!! ignore MultiSample !!!!");
    }

    if (g_hGLContext == nullptr) {
        // The primary frame buffer: the window and the main GL context.
        XVisualInfo* visual = g_pDisplay != nullptr ? fgChooseVisual() : nullptr;
        GLXContext context = nullptr;
        if (visual != nullptr) {
            context = glXCreateContext(g_pDisplay, visual, nullptr, True);
            XFree(visual);
        }
        // A context that cannot be made current is as useless as none, so both cases share this
        // exit; g_hGLContext is set only after it.
        if (context == nullptr || !glXMakeCurrent(g_pDisplay, g_hWin, context)) {
            if (context != nullptr) glXDestroyContext(g_pDisplay, context);
            delete glx;
            return false;
        }
        g_hGLContext = context;
        glx->drawable = g_hWin;
        // A null display marks the main context; destroyPBuffer tells the two kinds apart by it.
        glx->display = nullptr;
        glx->context = context;
    } else {
        const int samples = static_cast<int>(param->ulSampleCount);
        // Pairs of name and value closed by None. GLX takes the sizes as minimums, so the offers
        // are compared again below.
        int attributes[] = {GLX_DRAWABLE_TYPE_SGIX,
                                  GLX_PBUFFER_BIT_SGIX,
                                  GLX_RENDER_TYPE_SGIX,
                                  isFloat ? GLX_RGBA_FLOAT_BIT_ARB : GLX_RGBA_BIT_SGIX,
                                  GLX_DOUBLEBUFFER,
                                  False,
                                  GLX_RED_SIZE,
                                  red,
                                  GLX_GREEN_SIZE,
                                  green,
                                  GLX_BLUE_SIZE,
                                  blue,
                                  GLX_ALPHA_SIZE,
                                  alpha,
                                  GLX_DEPTH_SIZE,
                                  param->ucDepthBits,
                                  GLX_STENCIL_SIZE,
                                  param->ucStencilBits,
                                  GLX_SAMPLE_BUFFERS_SGIS,
                                  samples != 0 ? 1 : 0,
                                  GLX_SAMPLES_SGIS,
                                  samples,
                                  None};
        int count = 0;
        GLXFBConfigSGIX* configs =
            glXChooseFBConfigSGIX(g_pDisplay, DefaultScreen(g_pDisplay), attributes, &count);
        // Finding no configuration at all ends the process; there is no return to the caller from
        // here.
        if (configs == nullptr || count <= 0) {
            _sDebug::putConsole("can't Find PBuffer pixelformat\n R=%d, G=%d, B=%d, A=%d, Depth=%d, Stencil=%d", red,
                                green, blue, alpha, param->ucDepthBits, param->ucStencilBits);
            std::exit(-1);
        }
        // The elements start initialised, so a configuration without an X visual keeps its initial
        // visualDepth.
        std::vector<PBufferConfigSizes> offered(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            PBufferConfigSizes& c = offered[static_cast<size_t>(i)];
            int visualType = 0;
            glXGetFBConfigAttribSGIX(g_pDisplay, configs[i], GLX_RED_SIZE, &c.red);
            glXGetFBConfigAttribSGIX(g_pDisplay, configs[i], GLX_GREEN_SIZE, &c.green);
            glXGetFBConfigAttribSGIX(g_pDisplay, configs[i], GLX_BLUE_SIZE, &c.blue);
            glXGetFBConfigAttribSGIX(g_pDisplay, configs[i], GLX_ALPHA_SIZE, &c.alpha);
            glXGetFBConfigAttribSGIX(g_pDisplay, configs[i], GLX_DEPTH_SIZE, &c.depth);
            glXGetFBConfigAttribSGIX(g_pDisplay, configs[i], GLX_STENCIL_SIZE, &c.stencil);
            glXGetFBConfigAttribSGIX(g_pDisplay, configs[i], GLX_SAMPLES_SGIS, &c.samples);
            glXGetFBConfigAttribSGIX(g_pDisplay, configs[i], GLX_X_VISUAL_TYPE, &visualType);
            c.trueOrDirectColour = visualType == GLX_TRUE_COLOR || visualType == GLX_DIRECT_COLOR;
            if (XVisualInfo* visual = glXGetVisualFromFBConfigSGIX(g_pDisplay, configs[i])) {
                c.visualDepth = visual->depth;
                XFree(visual);
            }
        }
        // total is the least visual depth accepted. Format 1 adds up to 32, so a visual of depth
        // 24 is no exact match for it; format 16 adds up to 24 and would accept one.
        const PBufferConfigSizes wanted{red,     green, blue,  alpha, param->ucDepthBits, param->ucStencilBits,
                                        samples, true,  total};
        bool exact = false;
        const int chosen = choosePBufferConfig(offered.data(), count, wanted, &exact);
        if (!exact && samples != 0) {
            // No configuration of that sample count: a near one is refused
            // by some servers when drawn (BadMatch). One without samples.
            XFree(configs);
            delete glx;
            _sDebug::putConsole("!!! ignore MultiSample !!!!");
            param->ulSampleCount = 0;
            // With the count now 0, samples is 0 in the nested call and this branch cannot be
            // taken again, so the recursion goes one level deep. It allocates its own list and
            // record, hence the releases above.
            return createPBuffer(param);
        }
        if (exact) {
            _sDebug::putConsole("selected PBuffer pixelformat: %d", chosen);
        } else {
            _sDebug::putConsole("can't Find PBuffer pixelformat\n R=%d, G=%d, B=%d, A=%d, Depth=%d, Stencil=%d", red,
                                green, blue, alpha, param->ucDepthBits, param->ucStencilBits);
        }
        // The handle is taken out of the array because the array is freed before the function
        // ends.
        GLXFBConfigSGIX config = configs[chosen];
        _sDebug::putConsole(" call: glXCreateContextWithConfigSGIX");
        // Sharing with g_hGLContext lets texture names from the main context work here, which
        // copyFrameToTexture needs when it binds its target.
        GLXContext context = glXCreateContextWithConfigSGIX(
            g_pDisplay, config, isFloat ? GLX_RGBA_FLOAT_TYPE_ARB : GLX_RGBA_TYPE_SGIX, g_hGLContext, True);
        _sDebug::putConsole(" call: glXCreateGLXPbufferSGIX");
        // GLX_LARGEST_PBUFFER_SGIX allows a smaller pbuffer when the requested size cannot be had,
        // so the size is checked next.
        int pbufferAttributes[] = {GLX_LARGEST_PBUFFER_SGIX, True, GLX_PRESERVED_CONTENTS_SGIX, True, None};
        GLXPbufferSGIX pbuffer =
            glXCreateGLXPbufferSGIX(g_pDisplay, config, param->ulWidth, param->ulHeight, pbufferAttributes);
        if (pbuffer != 0 && !hasSize(pbuffer, param->ulWidth, param->ulHeight)) {
            // Some drivers lose the size when given these attributes; their
            // defaults keep the contents and give the size or nothing.
            glXDestroyGLXPbufferSGIX(g_pDisplay, pbuffer);
            int defaults[] = {None};
            pbuffer = glXCreateGLXPbufferSGIX(g_pDisplay, config, param->ulWidth, param->ulHeight, defaults);
        }
        XFree(configs);
        // Context and pbuffer are created independently, so either may exist alone; each is
        // released if present.
        if (context == nullptr || pbuffer == 0) {
            if (pbuffer != 0) glXDestroyGLXPbufferSGIX(g_pDisplay, pbuffer);
            if (context != nullptr) glXDestroyContext(g_pDisplay, context);
            delete glx;
            return false;
        }
        glx->drawable = pbuffer;
        glx->display = g_pDisplay;
        glx->context = context;
    }
    _sDebug::putConsole("create PBuffer (%d x %d)", param->ulWidth, param->ulHeight);
    glx_ = glx;
    return true;
}

void _sSceneFrameBuffer::destroyPBuffer() {
    _sDebug::putConsole("_sSceneFrameBuffer::destroyPBuffer:");
    if (glx_ == nullptr) return;
    // A pbuffer owns its context and drawable. The main target owns only the context; the window
    // is left alone.
    if (glx_->display != nullptr) {
        glXDestroyContext(glx_->display, glx_->context);
        glXDestroyGLXPbufferSGIX(glx_->display, glx_->drawable);
    } else if (g_hGLContext != nullptr) {
        // GLX puts off destroying a context while it is current, so it is released first.
        if (glXGetCurrentContext() == g_hGLContext) glXMakeCurrent(g_pDisplay, None, nullptr);
        glXDestroyContext(g_pDisplay, g_hGLContext);
        // Cleared so that the next createPBuffer builds a new main context.
        g_hGLContext = nullptr;
    }
    delete glx_;
    glx_ = nullptr;
}

// Offsets count rows from the top. Only textures flagged kFLAG_RENDER are filled, and with direct
// rendering there is nothing to copy, as the picture is already in the texture.
void _sSceneFrameBuffer::copyFrameToTexture(_sSerial::_sTexture* texture, uint32_t dstX, uint32_t dstY,
                                            uint32_t srcX, uint32_t srcY, uint32_t width, uint32_t height) {
    if (texture == nullptr || !(texture->getTextureFlags() & _sSerial::_sTexture::kFLAG_RENDER) ||
        param_.bDirectTextureRendering || glx_ == nullptr)
        return;
    const uint32_t internalFormat =
        isDepthFormat(texture->format) ? GL_DEPTH_COMPONENT : _sRender::convertFormat(texture->format);

    GLXContext previousContext = glXGetCurrentContext();
    GLXDrawable previousDrawable = glXGetCurrentDrawable();
    const bool switchTo = previousContext != glx_->context || previousDrawable != glx_->drawable;
    // Switching is skipped when the pbuffer is already current. If the switch fails, the texture
    // is left as it was.
    if (switchTo && !glXMakeCurrent(g_pDisplay, glx_->drawable, glx_->context)) return;

    // GL counts rows from the bottom.
    const int64_t textureRow = int64_t(texture->height) - dstY - height;
    // A block 64 high at row 16 of a target 480 high starts at GL row 480 - 16 - 64 = 400. The
    // signed 64-bit start value lets a block that sticks out give a negative row instead of a huge
    // one.
    const int64_t targetRow = int64_t(param_.ulHeight) - srcY - height;
    const uint32_t name = FrameBuffer2Texture(texture->getTextureName(), internalFormat, texture->width,
                                              texture->height, static_cast<int32_t>(dstX),
                                              static_cast<int32_t>(textureRow), static_cast<int32_t>(srcX),
                                              static_cast<int32_t>(targetRow), width, height);
    // The read-back path returns a new texture and has deleted the old one, so the object must
    // take over the new name.
    if (name != texture->getTextureName()) texture->setTextureName(name, GL_TEXTURE_2D);

    // Puts the caller's context back. If none was current before, this leaves none current again.
    if (switchTo) glXMakeCurrent(g_pDisplay, previousDrawable, previousContext);
}
