// KivVelkoraSystem: the effect library's one system object. It prepares the
// library for the process (drawing-resource container, the "wtd" file
// handler and the text-table library, the library heap, the default module
// server with every module), keeps the scene passes and font managers that
// effects draw on, answers text tables by (name, data instance), maps effect
// blend codes to engine blends and runs the steps around the trunks' draw.
// Also the library's globals and the heap class IzHeap.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "effect/core/iz_base.h"
#include "effect/draw/DalventTextTable.h"
#include "effect/runtime/vkk_text_tables.h"
#include "src/scene/Scene.h"

class VkkDataInst;
class VkkMomServer;
class _sSceneManager;
class _sFontManager;
class HyTextureSurface;
namespace pelorin {
class SerializeHandler;
}

// Carries the heap id only; the library allocates through operator new.
class IzHeap : public IzBase {
public:
    explicit IzHeap(uint32_t id) : id(id) {}
    uint32_t word0 = 0, word1 = 0, word2 = 0;
    uint32_t id;
};

class KivVelkoraSystem {
public:
    static constexpr uint32_t kSceneManagerMax = 48;
    static constexpr uint32_t kColorPalleteSize = 16;

    // containerCount -1 means 512.
    static KivVelkoraSystem* initialize(uint32_t heapId, _sSceneManager* sceneManager, _sFontManager* fontManager,
                                        int32_t containerCount);

    KivVelkoraSystem(uint32_t heapId, _sSceneManager* sceneManager, uint32_t containerCount,
                     _sFontManager* fontManager);
    ~KivVelkoraSystem();
    KivVelkoraSystem(const KivVelkoraSystem&) = delete;
    KivVelkoraSystem& operator=(const KivVelkoraSystem&) = delete;

    void update() {}
    void preTrunkDraw();
    void postTrunkDraw();

    // 0 once the 48 places of the object's life are used.
    int addSceneManager(_sSceneManager* sceneManager, _sFontManager* fontManager, bool isDefault);
    void removeSceneManager(uint32_t number);
    void attachCamera(uint8_t index);

    // (name, data instance) -> table; the first entry of a key stays. A null
    // name is the empty one. The map is the runtime's current one while the
    // object lives.
    void addDalventTextTable(VkkDataInst* dataInst, DalventTextTable* table);
    DalventTextTable* getDalventTextTable(const char* name, VkkDataInst* dataInst) const;
    void removeDalventTextTable(const char* name, VkkDataInst* dataInst);

    // Codes outside 1 to 9 leave the outputs as they are.
    static void toQVBlendModeAndFactor(int code, _sScene::BLEND_MODE* mode, _sScene::BLEND_FACTOR* source,
                                       _sScene::BLEND_FACTOR* destination);

    static void setEnableBackgroundDeserialize(bool flag);
    static bool isEnableBackgroundDeserialize();
    static void setEnableAutoAttachCamera(bool flag);
    static bool isEnableAutoAttachCamera();

    // The text boxes' palette size; the palette has 16 entries, so more is
    // taken as 16.
    static void setColorPalleteMax(uint32_t n);
    static uint32_t getColorPalleteMax();

    // A performance overlay on the debug text layer at cell (x, y): six
    // rows of figures averaged over 8 frames (packets of the passes that
    // have begun, CPU and GPU frame times, primitive buffer use) and bars
    // beside the last three. Meant to be called once a frame.
    void drawPerformance(long x, long y);

    void initializeMomentums();
    // Every module family's rows, in the module table's order.
    static void initializeMomentums(VkkMomServer* server);

    VkkMomServer* GetMomentumServer() const { return momServer; }
    uint32_t GetSceneManagerCount() const { return sceneManagerCount; }
    uint32_t GetDefaultSceneManagerNumber() const { return defaultSceneManager; }
    _sSceneManager* GetSceneManager(uint32_t i) const { return i < kSceneManagerMax ? sceneManagers[i] : nullptr; }
    _sFontManager* GetFontManager(uint32_t i) const { return i < kSceneManagerMax ? fontManagers[i] : nullptr; }

    static KivVelkoraSystem* _pInstance;

private:
    IzHeap* heap = nullptr;
    VkkMomServer* momServer = nullptr;
    uint32_t sceneManagerCount = 0;
    uint32_t defaultSceneManager = 0;
    _sSceneManager** sceneManagers = nullptr;
    _sFontManager** fontManagers = nullptr;
    std::map<std::string, void*>* nameMap = nullptr;
    VkkTextTableMap* textTables = nullptr;
    pelorin::SerializeHandler* wtdHandler = nullptr;

    // drawPerformance's figures: summed over the frames, shown as averages.
    struct Performance {
        uint32_t polygons, strips, packets, cpuTime, gpuTime, primitiveBuffer;
    };
    Performance perfSum{}, perfShown{};
};

extern uint32_t g_heapID;
extern bool _gpVkkInit;
extern uint32_t _gVkkRuntimeMode;
extern HyTextureSurface* _gpVkkStencilBuf;

// Once per process until the exit; a second call changes nothing.
void VkkInitVelkoraSystem(IzHeap* heap);
void VkkExitVelkoraSystem();
void VkkSetRuntimeMode(uint32_t mode);
uint32_t VkkGetRuntimeMode();
void* _vkkSystemHeapAlloc(uint32_t size, uint32_t alignment);
void _vkkSystemHeapFree(void* p);
void _vkkPrintHeapLog();
void VkkSetStencilBuffer(HyTextureSurface* surface);
HyTextureSurface* _vkkGetStencilBuffer();
