// PLACEHOLDER: see EngineStandIn.h. Replaced piece by piece by the renderer,
// the overlay and the scene database table.
#include "src/system/EngineStandIn.h"

#include <time.h>

#include <cstdlib>
#include <cstring>

#include "src/scene/GL/ShaderManager.h"
#include "src/system/System.h"
#include "src/system/WinProc.h"

uint32_t _sScene::ulFSAASample = 0;
_sScene::CallbackProc _sScene::pPreSceneCallbackProc = nullptr;
void* _sScene::pPreSceneCallbackData = nullptr;
_sScene::CallbackProc _sScene::pPostSceneCallbackProc = nullptr;
void* _sScene::pPostSceneCallbackData = nullptr;
_sSerial::_sSceneDatabase* _sScene::pSceneDatabaseList[_sScene::kSceneDatabaseMax] = {};
void (*_sScene::pfnSceneDatabaseCheckKill)() = nullptr;
void (*_sScene::pfnSceneDatabaseKill)(_sSerial::_sSceneDatabase*) = nullptr;
_sShaderManager* _sScene::pShaderManager = nullptr;

namespace {

using SwapIntervalProc = int (*)(int);
SwapIntervalProc g_swapIntervalSGI = nullptr;
uint32_t g_currentTime = 0;   // end of the last frame, milliseconds
uint32_t g_oldTime = 0;       // target of the software wait
int g_oldRate = -1;           // swap interval last set

bool hasGLXExtension(const char* name) {
    const char* list = glXQueryExtensionsString(g_pDisplay, g_Screen);
    if (list == nullptr) return false;
    size_t n = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n) {
        bool startOk = p == list || p[-1] == ' ';
        bool endOk = p[n] == ' ' || p[n] == '\0';
        if (startOk && endOk) return true;
    }
    return false;
}

void clearWindow() {
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClearDepth(1.0);
    if (_sSystem::ulFlags & _sSystem::FLAG_CLEAR_NO_STENCIL) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else {
        glClearStencil(0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
}

void failGraphics() {
    _sSystem::ulFlags |= _sSystem::FLAG_QUIT | _sSystem::FLAG_TERMINATED | _sSystem::FLAG_TERMINATE_REQUEST;
}

void setSwapInterval(int interval) {
    if (g_swapIntervalSGI == nullptr) return;
    g_swapIntervalSGI(interval);
    g_oldRate = interval;
}

// The frame slot: the driver's swap interval when the swap-control extension
// is there, else the software step (a target advanced by 16 or 17 ms per
// refresh and one short sleep).
void waitMain() {
    if (g_swapIntervalSGI != nullptr) {
        if (static_cast<int>(_sSystem::ulIntervalCount) != g_oldRate) {
            setSwapInterval(_sSystem::ulIntervalCount != 0 ? static_cast<int>(_sSystem::ulIntervalCount) : 1);
        }
        return;
    }
    uint32_t flags = _sSystem::ulFlags.load();
    if ((flags & (_sSystem::FLAG_FULL_SCREEN | _sSystem::FLAG_NO_SOFT_WAIT)) || _sSystem::ulIntervalCount == 0) {
        return;
    }
    uint32_t step = (_sSystem::ulCount % 3 == 0) ? 16 : 17;
    g_oldTime += _sSystem::ulIntervalCount * step;
    if (!(flags & _sSystem::FLAG_SOFT_WAIT_NO_SLEEP)) {
        timespec ts{0, 1000000};
        nanosleep(&ts, nullptr);
    }
    g_oldTime = _sSystem::getTime();
}

}  // namespace

void _sScene::initializeGraph(_sSceneInitParam* /*param*/) {
    g_hGLContext = nullptr;
    if (!sWinProc_MakeWindow()) {
        failGraphics();
        return;
    }

    XVisualInfo* visual = fgChooseVisual();
    if (visual != nullptr) {
        g_hGLContext = glXCreateContext(g_pDisplay, visual, nullptr, True);
        XFree(visual);
    }
    if (g_hGLContext == nullptr || !glXMakeCurrent(g_pDisplay, g_hWin, g_hGLContext)) {
        if (g_hGLContext != nullptr) glXDestroyContext(g_pDisplay, g_hGLContext);
        g_hGLContext = nullptr;
        // main's loop ends without the engine's terminate: leave full screen here.
        if (_sSystem::ulFlags & _sSystem::FLAG_FULL_SCREEN) sWinProc_ChangeNormalScreen();
        sWinProc_SayCannotStart("no OpenGL context on the window");
        failGraphics();
        return;
    }

    clearWindow();
    clearWindow();

    if (hasGLXExtension("GLX_SGI_swap_control")) {
        g_swapIntervalSGI = reinterpret_cast<SwapIntervalProc>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalSGI")));
    }
    if (_sSystem::ulIntervalCount != 0) setSwapInterval(static_cast<int>(_sSystem::ulIntervalCount));

    g_currentTime = _sSystem::getTime();
    g_oldTime = g_currentTime;
    _sSystem::ulFlags |= _sSystem::FLAG_GRAPHICS_UP;
}

void _sScene::initialize() {
    for (auto& slot : pSceneDatabaseList) slot = nullptr;
}

void _sScene::initializeShader() {
    if (pShaderManager != nullptr) return;
    pShaderManager = new _sShaderManager();
    if (pShaderManager != nullptr && pShaderManager->initialize()) return;
    _sDebug::putConsole("_sScene::initializeShader() shader initialize failed.");
    // The process ends here without the engine's terminate: give the
    // desktop its video mode back first.
    if (_sSystem::ulFlags & _sSystem::FLAG_FULL_SCREEN) sWinProc_ChangeNormalScreen();
    std::exit(1);
}

void _sScene::beginGraph() {}

void _sScene::endGraph() {}

void _sScene::execute() {
    if (pPreSceneCallbackProc != nullptr) pPreSceneCallbackProc(pPreSceneCallbackData);
    for (uint32_t& t : _sSystem::ulSceneGraphTime) t = 0;
    if (_sSystem::ulFlags & _sSystem::FLAG_GRAPHICS_UP) {
        clearWindow();
        _sFix::execute();
        glViewport(0, 0, static_cast<GLsizei>(_sSystem::ulWindowSizeX), static_cast<GLsizei>(_sSystem::ulWindowSizeY));
    }
    if (pPostSceneCallbackProc != nullptr) pPostSceneCallbackProc(pPostSceneCallbackData);
}

void _sScene::waitFrame() {
    if (!(_sSystem::ulFlags & _sSystem::FLAG_GRAPHICS_UP)) return;
    ++_sSystem::ulCount;
    _sSystem::ulPrevCPUTime = _sSystem::getTime() - g_currentTime;
    waitMain();
    glXSwapBuffers(g_pDisplay, g_hWin);
    uint32_t now = _sSystem::getTime();
    _sSystem::ulPrevGPUTime = now - g_currentTime;
    g_currentTime = now;
}

void _sScene::terminate() {
    for (uint32_t id = 0; id < kSceneDatabaseMax; ++id) {
        if (pSceneDatabaseList[id] != nullptr && pfnSceneDatabaseKill != nullptr)
            pfnSceneDatabaseKill(pSceneDatabaseList[id]);
    }
}

void _sScene::terminateShader() {
    if (pShaderManager == nullptr) return;
    pShaderManager->terminate();
    delete pShaderManager;
    pShaderManager = nullptr;
}

void _sScene::setSceneDatabase(uint32_t id, _sSerial::_sSceneDatabase* db) {
    if (id < kSceneDatabaseMax) pSceneDatabaseList[id] = db;
}

void _sScene::checkKillSceneDatabase() {
    if (pfnSceneDatabaseCheckKill != nullptr) pfnSceneDatabaseCheckKill();
}

void _sScene::terminateGraph() {
    if (g_hGLContext != nullptr) {
        glXMakeCurrent(g_pDisplay, None, nullptr);
        glXDestroyContext(g_pDisplay, g_hGLContext);
        g_hGLContext = nullptr;
    }
    if ((_sSystem::ulFlags & _sSystem::FLAG_FULL_SCREEN) && g_pDisplay != nullptr) sWinProc_ChangeNormalScreen();
    g_swapIntervalSGI = nullptr;
    g_oldRate = -1;
    _sSystem::ulFlags &= ~static_cast<uint32_t>(_sSystem::FLAG_GRAPHICS_UP);
}

void _sScene::setPreSceneCallBack(CallbackProc proc, void* data) {
    pPreSceneCallbackProc = proc;
    pPreSceneCallbackData = data;
}

void _sScene::setPostSceneCallBack(CallbackProc proc, void* data) {
    pPostSceneCallbackProc = proc;
    pPostSceneCallbackData = data;
}

void _sFix::setPosition(uint32_t, uint32_t) {}

void _sFix::execute() {}

void _sFix::terminate() {}

void _sFix::clear() {}

void _sFix::putPlain(long, long, FIX_COLOR_TYPE, const char*) {}
