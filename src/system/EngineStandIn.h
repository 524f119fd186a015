// PLACEHOLDER. The least of the renderer (_sScene, the matrix stack, the
// debug console), of the debug text overlay (_sFix) and of the scene
// database table that the process skeleton calls, so that the programs start,
// open their window, clear and present frames and shut down in order. Each
// piece is replaced by its own module when that lands (src/scene,
// src/serial, the overlay in src/system): delete the matching declaration
// here and include the real header instead. The names and signatures are
// those the real modules will have.
#pragma once

#include <cstdint>

struct _sSceneInitParam;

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
};

namespace _sSerial {

struct _sMatrix44 {
    float m[4][4];
    static const _sMatrix44 unit;
};

class _sSceneDatabase {
public:
    // Delayed destruction of scene databases; nothing to destroy yet.
    static void checkKill();
};

}  // namespace _sSerial

struct _sMatrixStack {
    static _sSerial::_sMatrix44 mtx_table[16];
    static _sSerial::_sMatrix44* pCurrentMtxStack;
    static uint32_t mtx_stack_count;
};

class _sFix {
public:
    static void setPosition(uint32_t x, uint32_t y);
    static void execute();
    static void terminate();
};

class _sDebug {
public:
    // The engine's debug console; silent in this build.
    static void putConsole(const char* format, ...);
};
