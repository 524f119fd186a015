/*
 * Brings the engine up, runs the viewer frame by frame and takes its parts down again. Memory
 * partitions and the engine come first, then initializeViewer, procMain once a frame, and
 * terminateViewer. A frame reads input, steps the camera and then the light, calls the
 * application's update, begins the packet list, runs the tasks and draws. The steps share the
 * camera, light, scene manager and task manager, which are null outside the span from
 * initializeViewer to terminateViewer.
 */
#include "servicemenu/viewer/Viewer.h"

#include "servicemenu/viewer/IdManager.h"
#include "servicemenu/viewer/TaskManager.h"
#include "servicemenu/viewer/ViewerCamera.h"
#include "servicemenu/viewer/ViewerLight.h"
#include "src/scene/Primitive.h"
#include "src/scene/Scene.h"
#include "src/scene/SceneManager.h"
#include "src/system/Fix.h"
#include "src/system/Interface.h"
#include "src/system/MemoryManager.h"
#include "src/system/System.h"

uint32_t _sViewer::uPartitionBufferSize = 64u * 1024u * 1024u;
uint32_t _sViewer::_partitionBufferNumber = 1;

namespace {

constexpr uint32_t kSceneVersion = 0x04112904;
constexpr _sFix::FIX_COLOR_TYPE kFixWhite = static_cast<_sFix::FIX_COLOR_TYPE>(7);

}  // namespace

void _sViewer::initializeMemorySystem() {
    _sMemoryManager::initializePartition(_partitionBufferNumber * uPartitionBufferSize);
    for (uint32_t i = 1; i <= _partitionBufferNumber; ++i) {
        // Partition ids start at 1 but offsets at 0: with two partitions, id 2 would begin at 64
        // MiB. The arithmetic is 32-bit, so the total must stay below 4 GiB.
        _sMemoryManager::createPartition(i, (i - 1) * uPartitionBufferSize, uPartitionBufferSize);
    }
}

void _sViewer::initializeSystem() {
    initializeMemorySystem();
    _sSystem::initialize(nullptr, kSceneVersion);
}

void _sViewer::initializeViewer() {
    _sScene::ulFSAASample = 0;
    _sSystem::setTitleName("_sView");
    // This hook runs before the camera, light, scene manager and task manager exist; initialize,
    // called last, can use them.
    preInitialize();
    _sFix::initialize(false, nullptr);

    _sIdManager::initialize();
    pTaskManager = new _sTaskManager();
    // Instance 1 with four lists and four levels, so tasks use list and level numbers 0 to 3.
    if (pTaskManager != nullptr) pTaskManager->initialize(1, 4, 4);

    _sInterface::initialize();

    pCamera = new _sViewerCamera();
    if (pCamera != nullptr) {
        pCamera->setViewer(this);
        pCamera->reset();
    }
    pLight = new _sViewerLight();
    if (pLight != nullptr) pLight->setViewer(this);

    // Must follow the camera's creation, because it attaches that camera to the scene pass.
    initializeSceneManager();
    _sPrimitive::initializeWorkBuffer(kWorkBufferBytes, kWorkBufferAttributes);
    initialize();
}

void _sViewer::initializeSceneManager() {
    pSceneManager = new _sSceneManager();
    if (pSceneManager == nullptr) return;
    pSceneManager->initialize(0);
    if (pCamera != nullptr) pSceneManager->attachCamera(pCamera->getCamera());
    pSceneManager->setViewportClearMode(true, true, _sSerial::_sColor8{kClearColor});
}

int _sViewer::procMain() {
    // After an early end the engine may have deleted this viewer: touch nothing.
    if (updateViewer() == 1) return 1;
    beginEntry();
    if (pTaskManager != nullptr) pTaskManager->execute();
    draw();
    return 0;
}

int _sViewer::updateViewer() {
    if (procStart() != 0) return 1;
    procCamera();
    // After the camera, because in camera mode the light copies the eye and would otherwise trail
    // by a frame.
    procLight();
    // Only the low byte counts, and procMain ends the frame on exactly 1: 0x101 ends it, 2 does
    // not.
    return update() & 0xFF;
}

int _sViewer::procStart() {
    _sInterface::execute();
    if (_sInterface::checkStsOn(_sInterface::PORT_1, kQuitButton) || (_sSystem::ulFlags & _sSystem::FLAG_QUIT)) {
        _sSystem::terminate();
        return 1;
    }
    _sFix::clear();
    // Queued before update runs, so a light mode changed there shows in the next frame's text.
    procFix();
    return 0;
}

void _sViewer::procCamera() {
    if (pCamera != nullptr) pCamera->procMain();
}

void _sViewer::procLight() {
    if (pLight != nullptr) pLight->procMain();
}

void _sViewer::beginEntry() {
    if (pSceneManager != nullptr) pSceneManager->beginPacketList();
}

void _sViewer::procFix() {
    _sFix::put(0, 0, kFixWhite, "FPS %d/%d", static_cast<int>(_sSystem::getFPS()),
               static_cast<int>(_sSystem::ulCount.load()));
    _sFix::put(40, 1, kFixWhite, "LIGHT[%s]", pLight != nullptr ? pLight->getModeName() : "");
}

void _sViewer::terminateViewer() {
    // The application's hook goes first, while the objects it may use still exist.
    terminate();
    if (pTaskManager != nullptr) {
        pTaskManager->terminate();
        delete pTaskManager;
        pTaskManager = nullptr;
    }
    delete pCamera;
    pCamera = nullptr;
    delete pLight;
    pLight = nullptr;
    if (pSceneManager != nullptr) {
        pSceneManager->terminate();
        delete pSceneManager;
        pSceneManager = nullptr;
    }
    _sPrimitive::terminateWorkBuffer();
    _sInterface::terminate();
}
