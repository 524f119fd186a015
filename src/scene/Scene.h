// _sScene: the engine's graphics front. Static functions and data only: it
// opens and closes the graphics, runs the scene passes once a frame, paces
// and swaps frames, holds the renderer's three tables (scene databases,
// scene passes, lights) and the two frame callbacks, and makes render,
// lockable and file textures. Main thread only.
//
// The engine runtime (src/system) calls it by name: src/system, src/serial
// and src/scene link as one group (see ARCHITECTURE.md).
#pragma once

#include <cstdint>

struct _sSceneInitParam;
class _sSceneFrameBuffer;
class _sSceneManager;
class _sShaderManager;
class _sLight;

namespace _sSerial {
class _sSceneDatabase;
class _sTexture;
class _sTextureImage;
}  // namespace _sSerial

class _sScene {
public:
    // Engine enumerations: numbers stored in scene files and passed by
    // callers; _sRender maps them to GL through its tables.
    using BLEND_MODE = uint32_t;       // 0 add, 1 subtract, 2 reverse subtract, 3 min, 4 max
    using BLEND_FACTOR = uint32_t;     // 0 zero .. 12 one minus constant colour
    using CMP_KIND = uint32_t;         // 0 never .. 11
    using STENCIL_OP_MODE = uint32_t;  // 0 keep .. 7 decrement
    using FOG_KIND = uint32_t;         // 0 none, 1 linear, 2 exp, 3 exp2
    using CULL_MODE = uint32_t;        // 0 front faces, 1 back faces, 2 none
    using DEPTHBUFFER_KIND = uint32_t; // 0 no depth test, else on
    using PRIMITIVE_TYPE = uint32_t;   // 0 points .. 8 quad strip
    using TEXTURE_FORMAT = uint32_t;   // 0 .. 25; 14 and 15 are the depth formats

    using CallbackProc = void (*)(void* data);

    static constexpr uint32_t kSceneDatabaseMax = 512;
    static constexpr uint32_t kSceneManagerMax = 48;
    static constexpr uint32_t kLightMax = 256;
    static constexpr TEXTURE_FORMAT kFORMAT_DEPTH16 = 14;
    static constexpr TEXTURE_FORMAT kFORMAT_DEPTH32 = 15;

    // The tables, indexed by database id, pass slot and light id.
    static _sSerial::_sSceneDatabase* pSceneDatabaseList[kSceneDatabaseMax];
    static _sSceneManager* pSceneManagerList[kSceneManagerMax];
    static _sLight* pLightList[kLightMax];
    // The pass whose packet list is being executed, else null.
    static _sSceneManager* pCurrentSceneManager;
    // Cleared at the start of every frame's execution; set when a packet had
    // to be dropped.
    static bool bPacketOverflow;
    // The render target of the window itself.
    static _sSceneFrameBuffer* _pPrimaryFrameBuffer;
    static _sShaderManager* pShaderManager;
    static CallbackProc pPreSceneCallbackProc;
    static void* pPreSceneCallbackData;
    static CallbackProc pPostSceneCallbackProc;
    static void* pPostSceneCallbackData;
    // Full-screen anti-aliasing samples, 0 off; read by the visual choice.
    static uint32_t ulFSAASample;
    // 0 fastest, 1 nicest, else don't care.
    static uint32_t ulFSAASampleQuality;
    // Whether render targets may use framebuffer objects.
    static bool _bIsUseFBO;
    static float fZBufferFar;
    // Added to every mipmapped texture's level-of-detail bias.
    static float fTextureLODBiasBase;

    // Opens the window, creates the primary frame buffer (and with it the
    // main GL context), loads the GL extensions, starts the render state,
    // clears and sets flag 0x200. Without a window, a GL context or the
    // three shader features it sets flags 0x2, 0x4 and 0x8 instead and
    // releases what it made.
    static void initializeGraph(_sSceneInitParam* param);
    static void terminateGraph();
    // Empties the three tables, clears the current pass, resets the arena.
    static void initialize();
    // Terminates every pass in the table, then kills every database left.
    static void terminate();
    // With shader objects: creates and starts the shader manager; the
    // process exits with status 1 when it cannot start.
    static void initializeShader();
    static void terminateShader();
    static void beginGraph();
    static void endGraph();
    static void executeStart();
    // Back to the window's target and the full-window viewport.
    static void executeEnd();
    // One frame: the pre-scene callback, the open passes from slot 47 down
    // to 0, the overlay, the window's target, the arena reset, the
    // post-scene callback. Without graphics (no flag 0x200) only the
    // callbacks, the times and the resets run: there is no GL context.
    static void execute();
    // Counts, paces and swaps the frame; nothing unless flag 0x200.
    static void waitFrame();
    static void initializePacket();

    static void setPreSceneCallBack(CallbackProc proc, void* data);
    static void setPostSceneCallBack(CallbackProc proc, void* data);
    // Stores into the slot without releasing what was there; ids at or
    // above 512 are ignored.
    static void setSceneDatabase(uint32_t id, _sSerial::_sSceneDatabase* db);
    static void setFSAASampleQuality(uint32_t quality);
    static uint32_t getFSAASampleQuality();
    static void setIsUseFBO(bool use);

    // The 2-D drawing state around user drawing, and back to the pass's.
    static void initializeDirectRender();
    static void terminateDirectRender();

    // A texture the GPU renders into (flag byte 0x04; 0x1C for the depth
    // formats 14 and 15).
    static void createRenderTexture(_sSerial::_sTexture* texture, uint16_t width, uint16_t height,
                                    TEXTURE_FORMAT format);
    static void destroyRenderTexture(_sSerial::_sTexture* texture);
    // An RGBA texture with a lock buffer of width x height x 4 bytes; the
    // depth formats get only their target.
    static void createTexture(_sSerial::_sTexture* texture, uint16_t width, uint16_t height, TEXTURE_FORMAT format);
    static void destroyTexture(_sSerial::_sTexture* texture);
    // True when both were made; on failure both are released and the out
    // parameters keep their values.
    static bool createTextureFromFile(const char* path, _sSerial::_sTexture** outTexture,
                                      _sSerial::_sTextureImage** outImage);
    static bool createTextureFromMemory(const void* data, uint32_t size, _sSerial::_sTexture** outTexture,
                                        _sSerial::_sTextureImage** outImage);
};

namespace qv {
// Frame pacing waits on the video counter instead of the swap interval.
extern bool g_bUseUserVideoSyncControl;
}  // namespace qv
