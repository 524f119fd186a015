// _sScene's tables, life cycle, frame and callbacks. The parts that talk to
// GL and GLX directly are in GL/SceneGL.cpp.
#include "src/scene/Scene.h"

#include <cstdlib>

#include "src/scene/Debug.h"
#include "src/scene/GL/GlhHelper.h"
#include "src/scene/GL/Render.h"
#include "src/scene/GL/ShaderManager.h"
#include "src/scene/Primitive.h"
#include "src/scene/SceneManager.h"
#include "src/serial/SceneDatabase.h"
#include "src/system/Fix.h"
#include "src/system/System.h"
#include "src/system/WinProc.h"

_sSerial::_sSceneDatabase* _sScene::pSceneDatabaseList[_sScene::kSceneDatabaseMax] = {};
_sSceneManager* _sScene::pSceneManagerList[_sScene::kSceneManagerMax] = {};
_sLight* _sScene::pLightList[_sScene::kLightMax] = {};
_sSceneManager* _sScene::pCurrentSceneManager = nullptr;
bool _sScene::bPacketOverflow = false;
_sSceneFrameBuffer* _sScene::_pPrimaryFrameBuffer = nullptr;
_sShaderManager* _sScene::pShaderManager = nullptr;
_sScene::CallbackProc _sScene::pPreSceneCallbackProc = nullptr;
void* _sScene::pPreSceneCallbackData = nullptr;
_sScene::CallbackProc _sScene::pPostSceneCallbackProc = nullptr;
void* _sScene::pPostSceneCallbackData = nullptr;
uint32_t _sScene::ulFSAASample = 0;
uint32_t _sScene::ulFSAASampleQuality = 0;
bool _sScene::_bIsUseFBO = true;
float _sScene::fZBufferFar = 1.0f;
float _sScene::fTextureLODBiasBase = 0.0f;

void _sScene::initialize() {
    for (auto& slot : pSceneDatabaseList) slot = nullptr;
    for (auto& slot : pSceneManagerList) slot = nullptr;
    for (auto& slot : pLightList) slot = nullptr;
    pCurrentSceneManager = nullptr;
    initializePacket();
}

void _sScene::terminate() {
    // A pass's terminate() empties its own slot through eraseSceneManager(), which is harmless
    // here because the loop goes by index and looks at a slot once. Passes end before the
    // databases are killed.
    for (uint32_t slot = 0; slot < kSceneManagerMax; ++slot) {
        if (pSceneManagerList[slot] != nullptr) pSceneManagerList[slot]->terminate();
    }
    for (uint32_t id = 0; id < kSceneDatabaseMax; ++id) {
        if (pSceneDatabaseList[id] != nullptr) pSceneDatabaseList[id]->kill();
    }
}

void _sScene::initializeShader() {
    if (!qv::g_glh_helper.shader_objects || pShaderManager != nullptr) return;
    auto* manager = new _sShaderManager();
    // The static pointer is set before initialize() runs, so code called from there already finds
    // the manager through it.
    pShaderManager = manager;
    if (manager == nullptr || !manager->initialize()) {
        _sDebug::putConsole("_sScene::initializeShader() shader initialize failed.");
        sWinProc_SayCannotStart("%s", _sShaderManager::getStartFailure());
        // The process ends here without the engine's terminate: give the
        // desktop its video mode back first.
        if (_sSystem::ulFlags & _sSystem::FLAG_FULL_SCREEN) sWinProc_ChangeNormalScreen();
        std::exit(1);
    }
}

void _sScene::terminateShader() {
    // Returning on null makes a second call harmless, and the pointer is cleared so that
    // initializeShader() can create a new manager later.
    if (pShaderManager == nullptr) return;
    pShaderManager->terminate();
    delete pShaderManager;
    pShaderManager = nullptr;
}

void _sScene::beginGraph() {}

void _sScene::endGraph() {}

void _sScene::executeStart() {}

void _sScene::executeEnd() {
    // Passes may leave another target and viewport bound, so both go back to the window before the
    // frame is swapped or the next one begins.
    _sRender::setRenderTarget(nullptr);
    _sRender::setViewport(0, 0, _sSystem::ulWindowSizeX, _sSystem::ulWindowSizeY);
}

void _sScene::execute() {
    if (pPreSceneCallbackProc != nullptr) pPreSceneCallbackProc(pPreSceneCallbackData);
    const bool graphics = (_sSystem::ulFlags & _sSystem::FLAG_GRAPHICS_UP) != 0;

    for (int slot = static_cast<int>(kSceneManagerMax) - 1; slot >= 0; --slot) {
        // Zeroed before the test below, so a pass that is skipped reports no time instead of the
        // figure from an earlier frame.
        _sSystem::ulSceneGraphTime[slot] = 0;
        _sSceneManager* pass = pSceneManagerList[slot];
        if (pass == nullptr || !pass->isBeginPacketList()) continue;
        const uint32_t start = _sSystem::getTimeHighPrec();
        pCurrentSceneManager = pass;
        // Without graphics the list is not executed but is still closed below. Otherwise the next
        // beginPacketList() would find the pass open, print its warning and keep the old camera
        // snapshot.
        if (graphics) pass->executePacketList();
        pass->initializePacketList();
        _sSystem::ulSceneGraphTime[slot] = _sSystem::getTimeHighPrec() - start;
    }

    // While the overlay runs, pCurrentSceneManager still names the last pass executed; it is
    // cleared only afterwards.
    if (graphics) _sFix::execute();
    pCurrentSceneManager = nullptr;
    // Primitive packets point at vertices and attribute entries obtained from _sPrimitive, so this
    // reset has to wait until the passes have run.
    _sPrimitive::reset();
    if (graphics) executeEnd();
    // The packet lists hold pointers into the arena, so it is rewound only after the passes are
    // done. Packets queued by the post-scene callback already take places for the next frame.
    initializePacket();
    if (pPostSceneCallbackProc != nullptr) pPostSceneCallbackProc(pPostSceneCallbackData);
    // A drop while the frame was queued or executed stays visible to the
    // whole frame; the next frame's queuing starts clean.
    bPacketOverflow = false;
}

// Rewinding the pointer frees all packets at once. Their old contents stay in memory, so whoever
// takes a packet must fill in its kind, payload and key.
void _sScene::initializePacket() { scenePacket::pPacketData = &scenePacket::packet_list[0]; }

void _sScene::setPreSceneCallBack(CallbackProc proc, void* data) {
    pPreSceneCallbackProc = proc;
    pPreSceneCallbackData = data;
}

void _sScene::setPostSceneCallBack(CallbackProc proc, void* data) {
    pPostSceneCallbackProc = proc;
    pPostSceneCallbackData = data;
}

void _sScene::setSceneDatabase(uint32_t id, _sSerial::_sSceneDatabase* db) {
    if (id < kSceneDatabaseMax) pSceneDatabaseList[id] = db;
}

uint32_t _sScene::getFSAASampleQuality() { return ulFSAASampleQuality; }

void _sScene::setIsUseFBO(bool use) { _bIsUseFBO = use; }
