#include "src/scene/SceneManager.h"

#include "runtime/platform/Platform.h"
#include "src/system/System.h"

scenePacket scenePacket::packet_list[scenePacket::kPacketMax];
scenePacket* scenePacket::pPacketData = &scenePacket::packet_list[0];

_sSceneManager* _sSceneManager::get(uint32_t slot) {
    return slot < _sScene::kSceneManagerMax ? _sScene::pSceneManagerList[slot] : nullptr;
}

void _sSceneManager::entrySceneManager(uint32_t slot, _sSceneManager* pass) {
    if (slot < _sScene::kSceneManagerMax) _sScene::pSceneManagerList[slot] = pass;
}

void _sSceneManager::eraseSceneManager(uint32_t slot) { entrySceneManager(slot, nullptr); }

_sSceneManager* _sSceneManager::getCurrent() { return _sScene::pCurrentSceneManager; }

void _sSceneManager::terminate() {
    destroyPacketList();
    if (get(ulSlotNumber) == this) eraseSceneManager(ulSlotNumber);
    ulSlotNumber = 0;
    ulFlags &= ~static_cast<uint32_t>(kFLAG_ENTRY);
}

void _sSceneManager::createPacketList(uint32_t capacity) {
    destroyPacketList();
    ulPacketNumber = 0;
    if (capacity == 0) return;
    auto* list = static_cast<scenePacket**>(kiv::Platform::malloc(capacity * sizeof(scenePacket*)));
    if (list == nullptr) return;
    for (uint32_t i = 0; i < capacity; ++i) list[i] = nullptr;
    pPacketList = list;
    ulPacketListSize = capacity;
}

void _sSceneManager::destroyPacketList() {
    if (ulPacketListSize == 0) return;
    kiv::Platform::free(pPacketList);
    pPacketList = nullptr;
    ulPacketListSize = 0;
    ulPacketNumber = 0;
}

void _sSceneManager::initializePacketList() {
    for (uint32_t i = 0; i < ulPacketListSize; ++i) pPacketList[i] = nullptr;
    ulFlags &= ~static_cast<uint32_t>(kFLAG_BEGIN_PACKET_LIST);
}

void _sSceneManager::executePacketList() {}

void _sSceneManager::setViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
    viewport = _sViewport{x, y, width, height, -1, -1};
}

void _sSceneManager::setViewport(const _sViewport* record) {
    if (record != nullptr) viewport = *record;
}

void _sSceneManager::getViewport(_sViewport* record) const {
    if (record != nullptr) *record = viewport;
}

void _sSceneManager::getViewport(uint32_t* x, uint32_t* y, uint32_t* width, uint32_t* height) const {
    const uint32_t surface =
        viewport.surfaceHeight == -1 ? _sSystem::ulWindowSizeY : static_cast<uint32_t>(viewport.surfaceHeight);
    if (x != nullptr) *x = viewport.x;
    if (y != nullptr) *y = surface - viewport.y - viewport.height;
    if (width != nullptr) *width = viewport.width;
    if (height != nullptr) *height = viewport.height;
}

void _sSceneManager::setFog(_sScene::FOG_KIND kind, float density, float fogNear, float fogFar,
                            const _sSerial::_sColor8& colour) {
    fogKind = kind;
    fFogDensity = density;
    fFogNear = fogNear;
    fFogFar = fogFar;
    fogColor = colour;
    updateFog();
}

void _sSceneManager::getFog(_sScene::FOG_KIND* kind, float* density, float* fogNear, float* fogFar,
                            _sSerial::_sColor8* colour) const {
    if (kind != nullptr) *kind = fogKind;
    if (density != nullptr) *density = fFogDensity;
    if (fogNear != nullptr) *fogNear = fFogNear;
    if (fogFar != nullptr) *fogFar = fFogFar;
    if (colour != nullptr) *colour = fogColor;
}

void _sSceneManager::updateFog() {
    if (fFogNear == fFogFar) fFogFar = 0.1f;
    fFogScale = fFogFar / (fFogFar - fFogNear);
    fFogBias = -1.0f / (fFogFar - fFogNear);
    if (fogKind != 0) {
        ulFlags |= kFLAG_FOG;
    } else {
        ulFlags &= ~static_cast<uint32_t>(kFLAG_FOG);
    }
}

_sSceneManager* _sSceneManager::enableDepthBuffer(bool enable) {
    if (enable) {
        ulFlags &= ~static_cast<uint32_t>(kFLAG_DEPTH_BUFFER_OFF);
    } else {
        ulFlags |= kFLAG_DEPTH_BUFFER_OFF;
    }
    return this;
}
