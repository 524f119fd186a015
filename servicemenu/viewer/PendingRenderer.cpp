// PLACEHOLDER: see PendingRenderer.h.
#include "servicemenu/viewer/PendingRenderer.h"

#include <cstdarg>
#include <cstdio>

#include "src/system/System.h"

void _sLight::initialize(unsigned long kind, unsigned long id) {
    if (id == 0) {
        id = 1;
        while (id < _sScene::kLightMax && _sScene::pLightList[id] != nullptr) ++id;
    }
    if (id >= _sScene::kLightMax) return;
    ulLightKind = static_cast<uint32_t>(kind);
    ulLightID = static_cast<uint32_t>(id);
    _sScene::pLightList[id] = this;
}

void _sLight::terminate() {
    bEnable = false;
    if (ulLightID != 0 && _sScene::pLightList[ulLightID] == this) _sScene::pLightList[ulLightID] = nullptr;
    ulLightKind = 0;
    ulLightID = 0;
}

_sLight* _sLight::get(unsigned long id) { return id < _sScene::kLightMax ? _sScene::pLightList[id] : nullptr; }

namespace viewer_pending {

void initialize(_sSceneManager& pass, uint32_t slot) {
    if (slot == 0) {
        slot = 1;
        while (slot < _sScene::kSceneManagerMax && _sSceneManager::get(slot) != nullptr) ++slot;
    }
    if (slot >= _sScene::kSceneManagerMax) return;
    _sSceneManager::entrySceneManager(slot, &pass);
    pass.ulSlotNumber = slot;
    pass.ulFlags |= _sSceneManager::kFLAG_ENTRY;
    if (pass.ulPacketListSize == 0) pass.createPacketList(1024);
    pass.setViewport(0, 0, _sSystem::ulWindowSizeX, _sSystem::ulWindowSizeY);
}

void setViewportClearMode(_sSceneManager& pass, bool colour, bool depth, const _sSerial::_sColor8& clearColour) {
    uint32_t bits = _sSceneManager::kFLAG_CLEAR_COLOR | _sSceneManager::kFLAG_CLEAR_DEPTH;
    pass.ulFlags = (pass.ulFlags & ~bits) | (colour ? _sSceneManager::kFLAG_CLEAR_COLOR : 0u) |
                   (depth ? _sSceneManager::kFLAG_CLEAR_DEPTH : 0u);
    pass.backgroundColor = clearColour;
}

void beginPacketList(_sSceneManager& pass) {
    pass.initializePacketList();
    pass.ulPacketNumber = 0;
    pass.ulFlags |= _sSceneManager::kFLAG_BEGIN_PACKET_LIST;
}

void initializeWorkBuffer(unsigned long, unsigned long) {}

void terminateWorkBuffer() {}

void fixInitialize(bool, const char*) {}

void fixPut(long column, long row, uint32_t colour, const char* format, ...) {
    char text[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    _sFix::putPlain(column, row, static_cast<_sFix::FIX_COLOR_TYPE>(colour), text);
}

}  // namespace viewer_pending
