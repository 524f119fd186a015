/*
 * Registers lights in the scene's table and keeps the global selection of switched-on lights
 * packed, directional ones first. A light must be initialized before it is enabled, because the
 * selection holds slot numbers, not pointers. Only a change of state reaches attach or detach, so
 * a light that found the selection full must go off and on again to get a place.
 */
#include "src/scene/Light.h"

#include "src/scene/Scene.h"

_sLight::LightInfo _sLight::lightInfo;

_sLight* _sLight::get(unsigned long id) { return id < _sScene::kLightMax ? _sScene::pLightList[id] : nullptr; }

void _sLight::entry(unsigned long id, _sLight* light) {
    if (id < _sScene::kLightMax) _sScene::pLightList[id] = light;
}

void _sLight::erase(unsigned long id) { entry(id, nullptr); }

void _sLight::initialize(unsigned long kind, unsigned long id) {
    if (id == 0) {
        for (unsigned long slot = 1; slot < _sScene::kLightMax && id == 0; ++slot)
            if (_sScene::pLightList[slot] == nullptr) id = slot;
    }
    ulLightKind = static_cast<uint32_t>(kind);
    if (id == 0 || id >= _sScene::kLightMax) {
        ulLightID = 0;
        return;
    }
    ulLightID = static_cast<uint32_t>(id);
    entry(id, this);
}

void _sLight::terminate() {
    // Detaching looks for ulLightID in the selection, so it must run before the id is cleared.
    enable(false);
    // Another light may have taken over this slot through an explicit id; its entry must stay.
    if (ulLightID != 0 && get(ulLightID) == this) erase(ulLightID);
    ulLightKind = 0;
    ulLightID = 0;
    bEnable = false;
}

void _sLight::enable(bool on) {
    if (on == bEnable) return;
    if (on) {
        attach();
    } else {
        detach();
    }
    bEnable = on;
}

void _sLight::attach() {
    LightInfo& info = lightInfo;
    if (info.ucLightNumber >= kSelectionMax) return;
    // Only a registered light of a kind the selection knows gets a place.
    if (ulLightID == 0 || (ulLightKind != kKIND_DIRECTIONAL && ulLightKind != kKIND_SECOND)) return;
    for (uint8_t i = 0; i < info.ucLightNumber; ++i)
        if (info.ucLightID[i] == ulLightID) return;
    // A directional light goes after the directional ones, any other last.
    uint8_t at = info.ucLightNumber;
    // With slots 3 and 5 directional and 9 not, a directional 7 takes index 2 and 9 moves up,
    // giving 3, 5, 7, 9.
    if (ulLightKind == kKIND_DIRECTIONAL) at = info.ucDirectionalNumber++;
    for (uint8_t k = info.ucLightNumber; k > at; --k) info.ucLightID[k] = info.ucLightID[k - 1];
    info.ucLightID[at] = static_cast<uint8_t>(ulLightID);
    ++info.ucLightNumber;
}

void _sLight::detach() {
    LightInfo& info = lightInfo;
    for (uint8_t i = 0; i < info.ucLightNumber; ++i) {
        if (info.ucLightID[i] != ulLightID) continue;
        for (uint8_t k = i; k + 1 < info.ucLightNumber; ++k) info.ucLightID[k] = info.ucLightID[k + 1];
        info.ucLightID[--info.ucLightNumber] = 0;
        if (i < info.ucDirectionalNumber) --info.ucDirectionalNumber;
        return;
    }
}
