/*
 * Sets up and tears down the process-wide state the effect runtime needs: the heap, the server of
 * module factories, the text table map and the drawing environments of the scene managers. The
 * constructor builds these in order of need and publishes several through globals, which the
 * destructor takes back. Scene and font managers sit at the same index of two parallel arrays and
 * are borrowed; only the arrays are deleted here. preTrunkDraw and postTrunkDraw go around the
 * drawing of the trunks, and drawPerformance shows averaged counters.
 */
#include "effect/system/vkk_system.h"

#include <algorithm>
#include <new>
#include <vector>

#include "anim/AnimDatabase.h"
#include "effect/draw/hy_env.h"
#include "effect/module/vkm_text.h"
#include "effect/module/vkm_belt_table.h"
#include "effect/module/vkm_particle_table.h"
#include "effect/module/vkm_scene_table.h"
#include "effect/module/vkm_surface_table.h"
#include "effect/module/vkm_text_table.h"
#include "effect/module/vkm_transform_table.h"
#include "effect/runtime/vkk_base.h"
#include "effect/runtime/vkk_data_instance.h"
#include "effect/runtime/vkk_mom_server.h"
#include "runtime/object/SerializeHandler.h"
#include "runtime/object/Serializer.h"
#include "src/scene/Font.h"
#include "src/scene/Primitive.h"
#include "src/scene/SceneManager.h"
#include "src/system/Fix.h"
#include "src/system/System.h"

KivVelkoraSystem* KivVelkoraSystem::_pInstance = nullptr;
uint32_t g_heapID = 0;
bool _gpVkkInit = false;
uint32_t _gVkkRuntimeMode = 0;
HyTextureSurface* _gpVkkStencilBuf = nullptr;

// ---- library globals -------------------------------------------------------------------------------

void VkkInitVelkoraSystem(IzHeap* heap) {
    // A second call keeps the first heap; VkkExitVelkoraSystem has to run before another is taken.
    if (_gpVkkInit) return;
    _gpVkkInit = true;
    _gVkkRuntimeMode = 0;
    _gpVkkHeap = heap;
    _gpVkkStencilBuf = nullptr;
}

void VkkExitVelkoraSystem() {
    // Does nothing without an init before it. The runtime mode and the stencil pointer keep their
    // values until the next init resets them.
    if (!_gpVkkInit) return;
    _gpVkkHeap = nullptr;
    _gpVkkInit = false;
}

void VkkSetRuntimeMode(uint32_t mode) { _gVkkRuntimeMode = mode; }
uint32_t VkkGetRuntimeMode() { return _gVkkRuntimeMode; }
// Takes memory from the C++ free store, not from the heap given to VkkInitVelkoraSystem, and
// returns null when there is none. The block has to go back through _vkkSystemHeapFree, whose
// delete[] matches this uint8_t array.
void* _vkkSystemHeapAlloc(uint32_t size, uint32_t) { return new (std::nothrow) uint8_t[size]; }
void _vkkSystemHeapFree(void* p) { delete[] static_cast<uint8_t*>(p); }
void _vkkPrintHeapLog() {}
void VkkSetStencilBuffer(HyTextureSurface* surface) { _gpVkkStencilBuf = surface; }
HyTextureSurface* _vkkGetStencilBuffer() { return _gpVkkStencilBuf; }

// ---- the system object -----------------------------------------------------------------------------

KivVelkoraSystem* KivVelkoraSystem::initialize(uint32_t heapId, _sSceneManager* sceneManager,
                                               _sFontManager* fontManager, int32_t containerCount) {
    g_heapID = heapId;
    // -1 asks for the default of 512; other values are passed on as unsigned.
    const uint32_t count = containerCount == -1 ? 512u : static_cast<uint32_t>(containerCount);
    _pInstance = new KivVelkoraSystem(heapId, sceneManager, count, fontManager);
    return _pInstance;
}

KivVelkoraSystem::KivVelkoraSystem(uint32_t heapId, _sSceneManager* sceneManager, uint32_t containerCount,
                                   _sFontManager* fontManager) {
    HyContainer::Init(containerCount);
    wtdHandler = new pelorin::SerializeHandlerBinary();
    pelorin::Serializer::registerHandler(wtdHandler, "wtd");
    dalvent_text_table_pelorin::Libdalvent_text_table_pelorin::registerLibrary();
    heap = new IzHeap(heapId);
    VkkInitVelkoraSystem(heap);
    VkkSetRuntimeMode(0);
    momServer = new VkkMomServer();
    initializeMomentums();
    // Filled before it is offered as the default. If another server already holds that place, this
    // call changes nothing and the destructor leaves that server's place alone.
    VkkSetDefaultMomentumServer(momServer);
    sceneManagerCount = 0;
    // The () nulls the entries; addSceneManager below needs both arrays and the zero count in
    // place.
    sceneManagers = new _sSceneManager*[kSceneManagerMax]();
    fontManagers = new _sFontManager*[kSceneManagerMax]();
    if (sceneManager != nullptr) addSceneManager(sceneManager, fontManager, true);
    nameMap = new std::map<std::string, void*>();
    textTables = new VkkTextTableMap();
    VkkSetTextTableMap(textTables);
    if (HyEnv::g_pSceneDatabaseMap == nullptr)
        HyEnv::g_pSceneDatabaseMap = new std::map<_sSerial::_sSceneDatabase*, uint32_t>();
}

KivVelkoraSystem::~KivVelkoraSystem() {
    delete HyEnv::g_pSceneDatabaseMap;
    HyEnv::g_pSceneDatabaseMap = nullptr;
    // Withdrawn before the delete so that the current pointer isn't left on a deleted map; a
    // different map made current since then stays.
    if (_vkkGetTextTableMap() == textTables) VkkSetTextTableMap(nullptr);
    delete textTables;
    delete nameMap;
    delete[] sceneManagers;
    delete[] fontManagers;
    sceneManagerCount = 0;
    // Only the default server's place is given back when it is ours.
    if (_vkkGetDefaultMomentumServer() == momServer) VkkEraseDefaultMomentumServer();
    delete momServer;
    HyEnv::TerminateHyEnv();
    // Clears _gpVkkHeap before the heap it points to is deleted.
    VkkExitVelkoraSystem();
    delete heap;
    HyContainer::DeleteAll();
    vrl::AnimDatabase::terminate();
    // The handler is ours: a serializer must not keep a deleted one.
    pelorin::Serializer::unregisterHandler(wtdHandler);
    delete wtdHandler;
    if (_pInstance == this) _pInstance = nullptr;
}

// Opens a packet list only where none is open, so one already begun is kept. Removed managers
// leave null entries below the count, hence the null test.
void KivVelkoraSystem::preTrunkDraw() {
    for (uint32_t i = 0; i < sceneManagerCount; ++i)
        if (sceneManagers[i] != nullptr && !sceneManagers[i]->isBeginPacketList()) sceneManagers[i]->beginPacketList();
}

void KivVelkoraSystem::postTrunkDraw() {
    for (uint32_t i = 0; i < sceneManagerCount; ++i)
        if (fontManagers[i] != nullptr) fontManagers[i]->draw();
    HyContainer::DeleteCheck();
}

// Returns 0 for a null manager or a full array. The count doesn't drop on removal, so an emptied
// entry isn't handed out again.
int KivVelkoraSystem::addSceneManager(_sSceneManager* sceneManager, _sFontManager* fontManager, bool isDefault) {
    if (sceneManagerCount >= kSceneManagerMax || sceneManager == nullptr) return 0;
    const uint32_t at = sceneManagerCount;
    sceneManagers[at] = sceneManager;
    if (isDefault) defaultSceneManager = sceneManager->ulSlotNumber;
    HyEnv* env = HyEnv::createHyEnv(sceneManager, isDefault);
    if (fontManager != nullptr) {
        if (env != nullptr) env->SetFontManager(fontManager);
        fontManagers[at] = fontManager;
    }
    ++sceneManagerCount;
    return 1;
}

// The number is the manager's ulSlotNumber, not an array index. Entries are nulled in place, so
// the other managers keep their index and stay paired with their font managers.
void KivVelkoraSystem::removeSceneManager(uint32_t number) {
    if (HyEnv* env = HyEnv::get(number)) {
        env->SetSceneManager(nullptr);
        env->SetFontManager(nullptr);
    }
    for (uint32_t i = 0; i < kSceneManagerMax; ++i) {
        if (sceneManagers[i] != nullptr && sceneManagers[i]->ulSlotNumber == number) {
            sceneManagers[i] = nullptr;
            fontManagers[i] = nullptr;
        }
    }
}

void KivVelkoraSystem::attachCamera(uint8_t index) { HyEnv::setCameraResourceIndex(index); }

// Goes to this object's own map, whichever map is current.
void KivVelkoraSystem::addDalventTextTable(VkkDataInst* dataInst, DalventTextTable* table) {
    textTables->add(dataInst, table);
}

DalventTextTable* KivVelkoraSystem::getDalventTextTable(const char* name, VkkDataInst* dataInst) const {
    return textTables->get(name, dataInst);
}

void KivVelkoraSystem::removeDalventTextTable(const char* name, VkkDataInst* dataInst) {
    textTables->remove(name, dataInst);
}

void KivVelkoraSystem::toQVBlendModeAndFactor(int code, _sScene::BLEND_MODE* mode, _sScene::BLEND_FACTOR* source,
                                              _sScene::BLEND_FACTOR* destination) {
    HyBlendModeAndFactor(code, mode, source, destination);
}

// These switches are statics of VkkDataInst, so they hold for all data instances at once.
void KivVelkoraSystem::setEnableBackgroundDeserialize(bool flag) { VkkDataInst::_bEnableBackgroundDeserialize = flag; }
bool KivVelkoraSystem::isEnableBackgroundDeserialize() { return VkkDataInst::_bEnableBackgroundDeserialize; }
void KivVelkoraSystem::setEnableAutoAttachCamera(bool flag) { VkkDataInst::_bAutoAttachCamera = flag; }
bool KivVelkoraSystem::isEnableAutoAttachCamera() { return VkkDataInst::_bAutoAttachCamera; }

// A bare cast would wrap, turning 300 into 44; values above kColorPalleteSize become that size
// instead.
void KivVelkoraSystem::setColorPalleteMax(uint32_t n) {
    // Bounded before it narrows to the module's byte.
    _vkmTextBox::setColorPalleteMax(static_cast<uint8_t>(n < kColorPalleteSize ? n : kColorPalleteSize));
}

uint32_t KivVelkoraSystem::getColorPalleteMax() { return _vkmTextBox::getColorPalleteMax(); }

namespace {

constexpr uint32_t kPerformanceFrames = 8;
constexpr uint32_t kPerformanceFlag = 0x200000;
// Bars: 300 pixels for one 60 Hz frame of time, or for the whole buffer.
constexpr float kBarLength = 300.0f;
constexpr float kFrameMicroseconds = 16666.668f;
constexpr float kBarHeight = 12.0f;

// A bar from the pixel (x, y) down, filled with the current colour.
void drawBar(float x, float y, float length) {
    const float corners[4][3] = {{x, y, 0.0f}, {x, y + kBarHeight, 0.0f}, {x + length, y, 0.0f},
                                 {x + length, y + kBarHeight, 0.0f}};
    _sPrimitive::drawPrimitive(corners, 4, _sAttribute::kTRANSFORM_SCREEN, 4, 0x1);
}

}  // namespace

// Adds this call's counters to perfSum and shows perfShown, which changes only when ulCount is a
// multiple of 8 and so stays readable. The division by 8 expects one call a frame. Eight frames of
// 8000 usec sum to 64000, show as 8000 and give a CPU bar of 8000 * 300 / 16666.668 = 144 pixels.
void KivVelkoraSystem::drawPerformance(long x, long y) {
    const bool flagWasSet = (_sSystem::ulFlags & kPerformanceFlag) != 0;
    _sSystem::ulFlags |= kPerformanceFlag;

    for (uint32_t i = 0; i < kSceneManagerMax; ++i)
        if (sceneManagers[i] != nullptr && sceneManagers[i]->isBeginPacketList())
            perfSum.packets += sceneManagers[i]->ulPacketNumber;
    perfSum.cpuTime += _sSystem::ulPrevCPUTime;
    perfSum.gpuTime += _sSystem::ulPrevGPUTime;
    perfSum.primitiveBuffer += _sPrimitive::getUsedVertexSize();
    if (_sSystem::ulCount % kPerformanceFrames == 0) {
        perfShown = {perfSum.polygons / kPerformanceFrames,  perfSum.strips / kPerformanceFrames,
                     perfSum.packets / kPerformanceFrames,   perfSum.cpuTime / kPerformanceFrames,
                     perfSum.gpuTime / kPerformanceFrames,   perfSum.primitiveBuffer / kPerformanceFrames};
        perfSum = {};
    }

    const Performance& p = perfShown;
    _sFix::put(x, y, "Polygon Number   : %8d", static_cast<int>(p.polygons));
    _sFix::put(x, y + 1, "Strip Number     : %8d", static_cast<int>(p.strips));
    _sFix::put(x, y + 2, "Packet Number    : %8d", static_cast<int>(p.packets));
    _sFix::put(x, y + 3, "CPU Time(usec)   : %8d", static_cast<int>(p.cpuTime));
    _sFix::put(x, y + 4, "GPU Time(usec)   : %8d", static_cast<int>(p.gpuTime));
    _sFix::put(x, y + 5, "Primitive Buffer : %8d", static_cast<int>(p.primitiveBuffer));

    // Beside the last three rows, on the rows' pixel lines (the overlay's
    // cells are 8 x 16 from its origin at (8, 8)).
    const float barX = static_cast<float>((x + 29) * 8);
    const float barY = static_cast<float>(y * 16 + 56);
    const uint32_t bufferMax = _sPrimitive::getVertexMaxSize();
    drawBar(barX, barY, static_cast<float>(p.cpuTime) * kBarLength / kFrameMicroseconds);
    drawBar(barX, barY + 16.0f, static_cast<float>(p.gpuTime) * kBarLength / kFrameMicroseconds);
    // A buffer size of 0 gives a bar of no length instead of a division by zero.
    drawBar(barX, barY + 32.0f,
            bufferMax != 0 ? static_cast<float>(p.primitiveBuffer) * kBarLength / static_cast<float>(bufferMax) : 0.0f);

    // Cleared only if it was clear on entry, so a flag that was already on stays on.
    if (!flagWasSet) _sSystem::ulFlags &= ~kPerformanceFlag;
}

void KivVelkoraSystem::initializeMomentums() { initializeMomentums(momServer); }

namespace {

using FamilyRows = const VkmMomentumRow* (*)(size_t*);

// Every module family's rows. The module table registers the 90 modules by
// ascending id, which interleaves the families (the camera family's 150
// comes before the colours, its 450 to 452 after the UVs), so the rows are
// gathered and sorted rather than attached family by family.
constexpr FamilyRows kFamilies[] = {
    &VkmTransformMomentums, &VkmPlacementMomentums, &VkmParticleMomentums,      &VkmBeltMomentums,
    &VkmCameraMomentums,    &VkmMaterialColorMomentums, &VkmTextureMomentums,   &VkmUvMomentums,
    &VkmMotionMomentums,    &VkmScreenMomentums,    &VkmSendParamMomentums,     &VkmTextMomentums,
};

// The sort is stable, so rows that share an id keep the order of kFamilies.
std::vector<VkmMomentumRow> moduleTable() {
    std::vector<VkmMomentumRow> rows;
    for (FamilyRows family : kFamilies) {
        size_t n = 0;
        const VkmMomentumRow* r = family(&n);
        rows.insert(rows.end(), r, r + n);
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const VkmMomentumRow& a, const VkmMomentumRow& b) { return a.getId() < b.getId(); });
    return rows;
}

}  // namespace

void KivVelkoraSystem::initializeMomentums(VkkMomServer* server) {
    if (server == nullptr) return;
    // Built on the first call that has a server and kept for the life of the process; later
    // servers are filled from the same rows.
    static const std::vector<VkmMomentumRow> table = moduleTable();
    VkmAttachMomentumRows(server, table.data(), table.size());
}
