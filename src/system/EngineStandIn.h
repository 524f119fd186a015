// PLACEHOLDER. The least of the renderer (_sScene and the table of loaded
// scene databases),
// and of the debug text overlay (_sFix) that the process skeleton and the
// scene library call, so that the programs start,
// open their window, clear and present frames and shut down in order. Each
// piece is replaced by its own module when that lands (src/scene,
// src/serial, the overlay in src/system): delete the matching declaration
// here and include the real header instead. The names and signatures are
// those the real modules will have.
#pragma once

#include <cstdint>

#include "src/scene/Debug.h"
#include "src/scene/MatrixStack.h"

struct _sSceneInitParam;
class _sShaderManager;

namespace _sSerial {
class _sSceneDatabase;
}

class _sScene {
public:
    using CallbackProc = void (*)(void* data);

    // Full-screen anti-aliasing samples, 0 off; read by the visual choice.
    static uint32_t ulFSAASample;

    // Opens the window, creates the GL context and makes it current, clears,
    // sets the swap interval and flag 0x200. On failure sets flags 0x2, 0x4
    // and 0x8 (and leaves full screen again if it had been entered).
    static void initializeGraph(_sSceneInitParam* param);
    static void initialize();
    static void initializeShader();
    static void beginGraph();
    static void endGraph();
    // The pre-scene callback, a clear of the window (only while graphics are
    // up), the overlay, the viewport, the post-scene callback.
    static void execute();
    // Counts the frame, paces it and swaps; nothing unless flag 0x200.
    static void waitFrame();
    static void terminate();
    static void terminateShader();
    static void terminateGraph();

    static void setPreSceneCallBack(CallbackProc proc, void* data);
    static void setPostSceneCallBack(CallbackProc proc, void* data);

    static CallbackProc pPreSceneCallbackProc;
    static void* pPreSceneCallbackData;
    static CallbackProc pPostSceneCallbackProc;
    static void* pPostSceneCallbackData;

    // The loaded scene databases by id; a null slot is free. Cleared by
    // initialize; terminate kills whatever is left, ids 0 to 511 in order.
    static constexpr uint32_t kSceneDatabaseMax = 512;
    static _sSerial::_sSceneDatabase* pSceneDatabaseList[kSceneDatabaseMax];
    // Stores into the slot without releasing what was there; ids at or above
    // 512 are ignored.
    static void setSceneDatabase(uint32_t id, _sSerial::_sSceneDatabase* db);

    // The scene library's per-frame destruction step and its kill, which it
    // installs here when it first enters a database: this library sits below
    // the scene library and cannot call it by name.
    static void (*pfnSceneDatabaseCheckKill)();
    static void (*pfnSceneDatabaseKill)(_sSerial::_sSceneDatabase* db);
    // _sSerial::_sSceneDatabase::checkKill when the scene library is in use.
    static void checkKillSceneDatabase();

    // Made by initializeShader (src/scene/GL/ShaderManager.h), which ends
    // the process with status 1 when the manager cannot start; released by
    // terminateShader.
    static _sShaderManager* pShaderManager;
};

class _sFix {
public:
    // Colour index: 0 to 7 with a shadow, from 8 on a box.
    enum FIX_COLOR_TYPE : uint32_t {};

    static void setPosition(uint32_t x, uint32_t y);
    static void clear();
    // Never on here, so the text is dropped.
    static void putPlain(long column, long row, FIX_COLOR_TYPE colour, const char* text);
    static void execute();
    static void terminate();
};
