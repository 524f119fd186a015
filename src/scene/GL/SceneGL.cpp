// _sScene's GL and GLX side: graphics start and end, frame pacing and swap,
// the direct-render state, the multisample hint and the textures it makes.
#define GL_GLEXT_PROTOTYPES 1
#define GLX_GLXEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>
#include <GL/glxext.h>
#include <time.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "runtime/object/ClassObject.h"
#include "runtime/platform/Platform.h"
#include "src/scene/Camera.h"
#include "src/scene/Debug.h"
#include "src/scene/FramePacer.h"
#include "src/scene/GL/GlhHelper.h"
#include "src/scene/GL/Render.h"
#include "src/scene/GL/SceneFrameBuffer.h"
#include "src/scene/Scene.h"
#include "src/scene/SceneManager.h"
#include "src/serial/Texture.h"
#include "src/serial/TextureImage.h"
#include "src/system/System.h"
#include "src/system/WinProc.h"

namespace qv {
bool g_bUseUserVideoSyncControl = false;
}

namespace {

uint32_t g_currentTime = 0;  // end of the previous frame, milliseconds
uint32_t g_prevCPUTime = 0;
uint32_t g_prevGPUTime = 0;
uint32_t nOldRate = 0;    // the swap interval last given to the driver
uint32_t ulOldTime = 0;   // the software pacing time stamp
qv::FramePacer g_pacer;   // holds the frame where the swap does not

uint64_t monotonicUs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000u + uint64_t(ts.tv_nsec) / 1000u;
}

// Waits on the clock until the pacer's time for this frame, when it holds
// the frame.
void holdFrame() {
    const uint64_t until = g_pacer.holdUntil(monotonicUs(), _sSystem::ulIntervalCount, _sSystem::ulCount);
    if (until == 0) return;
    timespec ts;
    ts.tv_sec = static_cast<time_t>(until / 1000000u);
    ts.tv_nsec = static_cast<long>(until % 1000000u * 1000u);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

constexpr uint32_t kTextureUnits = 16;
constexpr uint32_t kBlendSrcAlpha = 4;
constexpr uint32_t kBlendInvSrcAlpha = 5;
constexpr uint32_t kCmpLessEqual = 5;

void failGraphics() {
    _sSystem::ulFlags |= _sSystem::FLAG_QUIT | _sSystem::FLAG_TERMINATED | _sSystem::FLAG_TERMINATE_REQUEST;
}

void clearAtStart() {
    glClearDepth(1.0);
    if (_sSystem::ulFlags & _sSystem::FLAG_CLEAR_NO_STENCIL) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else {
        glClearStencil(0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
}

void waitMain() {
    if (qv::g_bUseUserVideoSyncControl && qv::g_glh_helper_glx.video_sync) {
        unsigned int counter = 0;
        glXWaitVideoSyncSGI(static_cast<int>(_sSystem::ulIntervalCount), 0, &counter);
        return;
    }
    if (!qv::g_bUseUserVideoSyncControl && qv::g_glh_helper_glx.swap_control) {
        if (_sSystem::ulIntervalCount != nOldRate) {
            nOldRate = _sSystem::ulIntervalCount != 0 ? _sSystem::ulIntervalCount : 1;
            glXSwapIntervalSGI(static_cast<int>(nOldRate));
        }
        return;
    }
    const uint32_t flags = _sSystem::ulFlags.load();
    if ((flags & (_sSystem::FLAG_FULL_SCREEN | _sSystem::FLAG_NO_SOFT_WAIT)) || _sSystem::ulIntervalCount == 0) return;
    ulOldTime += qv::FramePacer::stepMs(_sSystem::ulIntervalCount, _sSystem::ulCount);
    if (!(flags & _sSystem::FLAG_SOFT_WAIT_NO_SLEEP)) {
        timespec ts{0, 1000000};
        nanosleep(&ts, nullptr);
    }
    ulOldTime = _sSystem::getTime();
}

void unbindTextureUnits() {
    for (uint32_t unit = 0; unit < kTextureUnits; ++unit) _sRender::setTexture(unit, GL_TEXTURE_2D, 0);
}

bool isDepthFormat(_sScene::TEXTURE_FORMAT format) {
    return format == _sScene::kFORMAT_DEPTH16 || format == _sScene::kFORMAT_DEPTH32;
}

// A new texture name, bound as the 2-D texture, in the texture.
GLuint newTexture(_sSerial::_sTexture* texture) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    GLuint name = 0;
    glGenTextures(1, &name);
    texture->setTextureName(name, GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, name);
    return name;
}

// The file and memory forms: the image read by read, then both objects
// initialised; both released on any failure.
template <class Read>
bool makeTexture(const char* path, Read read, _sSerial::_sTexture** outTexture, _sSerial::_sTextureImage** outImage) {
    auto* texture = pelorin::createObject<_sSerial::_sTexture>();
    auto* image = pelorin::createObject<_sSerial::_sTextureImage>();
    bool made = texture != nullptr && image != nullptr;
    if (made && path != nullptr) {
        image->name.set(path);
        image->fullName.set(path);
        image->setFileName(path);
    }
    made = made && read(image);
    if (made && !image->initialize()) {
        _sDebug::putConsole("[_sTextureImage] err: textureImage update failed");
        made = false;
    }
    if (made) {
        texture->textureImage = image;
        if (!texture->initialize()) {
            _sDebug::putConsole("[_sTextureImage] err: texture update failed");
            made = false;
        }
    }
    if (!made) {
        if (texture != nullptr) texture->unlink();
        if (image != nullptr) image->unlink();
        return false;
    }
    if (outTexture != nullptr) *outTexture = texture;
    if (outImage != nullptr) *outImage = image;
    return true;
}

}  // namespace

// ---- start and end -----------------------------------------------------------

void _sScene::initializeGraph(_sSceneInitParam*) {
    if (!sWinProc_MakeWindow()) {
        failGraphics();
        return;
    }
    g_hGLContext = nullptr;

    _sSceneFrameBufferDef::_sSceneFrameBufferParam param;
    param.ulWidth = _sSystem::ulWindowSizeX;
    param.ulHeight = _sSystem::ulWindowSizeY;
    param.ulSampleCount = 0;
    param.format = 1;
    param.ucDepthBits = 24;
    param.ucStencilBits = 8;
    param.bDirectTextureRendering = false;
    auto* primary = new (std::nothrow) _sSceneFrameBuffer();
    if (primary == nullptr || !primary->initialize(&param)) {
        delete primary;
        // main's loop ends without the engine's terminate: leave full
        // screen here.
        if (_sSystem::ulFlags & _sSystem::FLAG_FULL_SCREEN) sWinProc_ChangeNormalScreen();
        sWinProc_SayCannotStart("no OpenGL context on the window");
        failGraphics();
        return;
    }
    _pPrimaryFrameBuffer = primary;

    qv::g_glh_helper.init_extensions();
    _sRender::initializeRenderStatus();
    clearAtStart();
    clearAtStart();

    if (!qv::g_glh_helper.shader_objects || !qv::g_glh_helper.vertex_shader || !qv::g_glh_helper.fragment_shader) {
        // The same: nothing terminates the graphics after this.
        terminateGraph();
        sWinProc_SayCannotStart("the OpenGL driver has no shader objects (ARB_shader_objects, ARB_vertex_shader, "
                                "ARB_fragment_shader)");
        failGraphics();
        return;
    }
    if (ulFSAASample != 0) setFSAASampleQuality(ulFSAASampleQuality);
    if (!qv::g_bUseUserVideoSyncControl && qv::g_glh_helper_glx.swap_control)
        glXSwapIntervalSGI(static_cast<int>(_sSystem::ulIntervalCount));
    nOldRate = 0;
    g_currentTime = _sSystem::getTime();
    ulOldTime = g_currentTime;
    g_pacer.reset(monotonicUs());
    _sSystem::ulFlags |= _sSystem::FLAG_GRAPHICS_UP;
}

void _sScene::terminateGraph() {
    if (_pPrimaryFrameBuffer != nullptr) {
        _pPrimaryFrameBuffer->terminate();
        delete _pPrimaryFrameBuffer;
        _pPrimaryFrameBuffer = nullptr;
    }
    _sDebug::putConsole("destroied PrimraryFrameBuffer");
    if ((_sSystem::ulFlags & _sSystem::FLAG_FULL_SCREEN) && g_pDisplay != nullptr) sWinProc_ChangeNormalScreen();
    qv::g_glh_helper.term_extensions();
    _sSystem::ulFlags &= ~static_cast<uint32_t>(_sSystem::FLAG_GRAPHICS_UP);
}

// ---- the frame -------------------------------------------------------------------

void _sScene::waitFrame() {
    if (!(_sSystem::ulFlags & _sSystem::FLAG_GRAPHICS_UP)) return;
    ++_sSystem::ulCount;
    g_prevCPUTime = _sSystem::getTime() - g_currentTime;
    _sSystem::ulPrevCPUTime = g_prevCPUTime;
    waitMain();
    holdFrame();
    glXSwapBuffers(g_pDisplay, g_hWin);
    g_pacer.delivered(monotonicUs(), _sSystem::ulIntervalCount);
    const uint32_t now = _sSystem::getTime();
    g_prevGPUTime = now - g_currentTime;
    _sSystem::ulPrevGPUTime = g_prevGPUTime;
    g_currentTime = now;
}

void _sScene::setFSAASampleQuality(uint32_t quality) {
    ulFSAASampleQuality = quality;
    if (!qv::g_glh_helper.NV_multisample_filter_hint) return;
    GLenum hint = GL_DONT_CARE;
    if (quality == 0) {
        hint = GL_FASTEST;
    } else if (quality == 1) {
        hint = GL_NICEST;
    } else {
        _sDebug::putConsole("%s(%d) default GL_DONT_CARE selected", __FILE__, __LINE__);
    }
    glHint(GL_MULTISAMPLE_FILTER_HINT_NV, hint);
}

// ---- direct rendering ----------------------------------------------------------

void _sScene::initializeDirectRender() {
    _sRender::set2DScreenMatrix();
    _sRender::setVertexBuffer(nullptr);
    _sRender::setDepthBias(0, 0.0f);
    unbindTextureUnits();
    _sRender::setMaterialColor(_sSerial::_sVector4d::one);
    _sRender::setCullMode(2);
    _sRender::setBlendMode(0, kBlendSrcAlpha, kBlendInvSrcAlpha);
    _sRender::setEnableFog(false);
    _sRender::setDepthMode(0, kCmpLessEqual, false);
    _sRender::setEnableAlphaBlend(false);
    _sRender::setEnablePunchThrough(false, 0);
    glDisable(GL_LIGHTING);
}

void _sScene::terminateDirectRender() {
    _sRender::setVertexBuffer(nullptr);
    _sRender::setDepthBias(0, 0.0f);
    _sRender::setMaterialColor(_sSerial::_sVector4d::one);
    _sRender::setCullMode(0);
    _sRender::setBlendMode(0, kBlendSrcAlpha, kBlendInvSrcAlpha);
    _sRender::setEnableFog(true);
    const _sSceneManager* pass = _sSceneManager::getCurrent();
    const _sCamera* camera = pass != nullptr ? pass->getAttachedCamera() : nullptr;
    const DEPTHBUFFER_KIND depthKind = camera != nullptr && camera->projKind == _sCamera::kPROJ_ORTHO ? 1 : 2;
    if (_sSystem::ulFlags & _sSystem::FLAG_TRANSPARENT_PASS) {
        _sRender::setDepthMode(depthKind, kCmpLessEqual, false);
        _sRender::setEnableAlphaBlend(true);
        _sRender::setEnablePunchThrough(true, 4);
    } else {
        _sRender::setDepthMode(depthKind, kCmpLessEqual, true);
        _sRender::setEnableAlphaBlend(false);
        _sRender::setEnablePunchThrough(true, 254);
    }
    if (pass != nullptr && !pass->isEnableDepthBuffer()) _sRender::setDepthMode(0, kCmpLessEqual, false);
    unbindTextureUnits();
    glUseProgramObjectARB(0);
}

// ---- textures --------------------------------------------------------------------

void _sScene::createRenderTexture(_sSerial::_sTexture* texture, uint16_t width, uint16_t height,
                                  TEXTURE_FORMAT format) {
    if (texture == nullptr) return;
    newTexture(texture);
    uint8_t flags = _sSerial::_sTexture::kFLAG_RENDER;
    if (isDepthFormat(format)) {
        if (!qv::g_glh_helper.depth_texture) _sDebug::putConsole("Doesn't have GL_ARB_DEPTH_TEXTURE");
        glTexImage2D(GL_TEXTURE_2D, 0, format == kFORMAT_DEPTH16 ? GL_DEPTH_COMPONENT16 : GL_DEPTH_COMPONENT, width,
                     height, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
        flags |= _sSerial::_sTexture::kFLAG_DEPTH | _sSerial::_sTexture::kFLAG_COMPARE;
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(_sRender::convertFormat(format)), width, height, 0, GL_RGBA,
                     GL_UNSIGNED_INT, nullptr);
    }
    texture->initializeRenderTexture(width, height, static_cast<uint8_t>(format), flags);
}

void _sScene::destroyRenderTexture(_sSerial::_sTexture* texture) {
    if (texture == nullptr) return;
    GLuint name = texture->getTextureName();
    if (name != 0) glDeleteTextures(1, &name);
    texture->setTextureName(0, texture->getTextureTarget());
}

void _sScene::createTexture(_sSerial::_sTexture* texture, uint16_t width, uint16_t height, TEXTURE_FORMAT format) {
    if (texture == nullptr) return;
    if (isDepthFormat(format)) {
        texture->setTextureName(texture->getTextureName(), GL_TEXTURE_2D);
        return;
    }
    newTexture(texture);
    const uint32_t bytes = uint32_t(width) * height * 4;
    // Cleared, so that no stale heap bytes reach the texture.
    void* buffer = bytes != 0 ? kiv::Platform::malloc(bytes) : nullptr;
    if (buffer != nullptr) std::memset(buffer, 0, bytes);
    texture->setLockBuffer(buffer);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(_sRender::convertFormat(format)), width, height, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, buffer);
    texture->format = static_cast<uint8_t>(format);
    texture->width = width;
    texture->height = height;
    texture->maxMipmapLevel = 0;
}

void _sScene::destroyTexture(_sSerial::_sTexture* texture) {
    if (texture == nullptr) return;
    destroyRenderTexture(texture);
    kiv::Platform::free(texture->getLockBuffer());
    texture->setLockBuffer(nullptr);
}

bool _sScene::createTextureFromFile(const char* path, _sSerial::_sTexture** outTexture,
                                    _sSerial::_sTextureImage** outImage) {
    return makeTexture(
        path,
        [path](_sSerial::_sTextureImage* image) {
            if (path != nullptr && image->readFile(path)) return true;
            kiv::Platform::printf("[_sScene] err: can not open texture file[%s]\n", path != nullptr ? path : "");
            return false;
        },
        outTexture, outImage);
}

bool _sScene::createTextureFromMemory(const void* data, uint32_t size, _sSerial::_sTexture** outTexture,
                                      _sSerial::_sTextureImage** outImage) {
    return makeTexture(
        nullptr,
        [data, size](_sSerial::_sTextureImage* image) {
            if (image->readFileFromMemory(data, size)) return true;
            kiv::Platform::printf("[_sScene] err: can not open texture file from memory\n");
            return false;
        },
        outTexture, outImage);
}
