/*
 * Fills a model from its shape, packs transparency and filter colour into one 32-bit value and
 * records models on a pass's queue.
 */
#include "src/scene/RendererStandIn.h"

#include "src/serial/ShapeHeader.h"

void _sModel::initialize(_sSerial::_sShapeHeader* sh) {
    pShapeHeader = sh;
    ulModelFlags |= kFLAG_AVAILABLE;
    pName = nullptr;
    if (sh == nullptr) return;
    if (sh->flag & _sSerial::_sShapeHeader::kFLAG_FOG_OFF) ulModelFlags |= kFLAG_NO_FOG;
    const char* name = sh->name.getPtr(0);
    if (name != nullptr && name[0] != '\0') pName = name;
}

void _sModel::setTransparency(float t) {
    // Clamped and truncated: 0.5 gives 127, which getTransparency returns as about 0.498.
    const float scaled = t * 255.0f;
    const uint32_t alpha = scaled >= 255.0f ? 255u : scaled > 0.0f ? static_cast<uint32_t>(scaled) : 0u;
    filterColor.argb = (filterColor.argb & 0x00FFFFFFu) | alpha << 24;
}

float _sModel::getTransparency() const { return static_cast<float>(filterColor.getA()) * 0.003921568859f; }

void _sModel::setFilterColor(_sSerial::_sColor8 c) {
    // Keeps the alpha byte, so colour and transparency can be set in either order.
    filterColor.argb = (filterColor.argb & 0xFF000000u) | (c.argb & 0x00FFFFFFu);
}

// The scene pass's recorded queue, until its packet list lands.
void _sSceneManager::addModel(_sModel* model) {
    model->ulModelFlags |= _sModel::kFLAG_QUEUED;
    modelQueue.push_back(model);
}
