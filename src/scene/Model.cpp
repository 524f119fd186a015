/*
 * Binds a model to a shape header, given directly or looked up by index in a database, and keeps
 * its transparency in the alpha byte of the filter colour.
 */
#include "src/scene/Model.h"

#include "src/serial/SceneDatabase.h"
#include "src/serial/ShapeHeader.h"

void _sModel::initialize(_sSerial::_sShapeHeader* sh) {
    pShapeHeader = sh;
    ulModelFlags |= kFLAG_AVAILABLE;
    pName = nullptr;
    // The model counts as available even without a shape.
    if (sh == nullptr) return;
    if (sh->flag & _sSerial::_sShapeHeader::kFLAG_FOG_OFF) ulModelFlags |= kFLAG_NO_FOG;
    const char* name = sh->name.getPtr(0);
    if (name != nullptr && name[0] != '\0') pName = name;
}

void _sModel::initialize(_sSerial::_sSceneDatabase* db, long index) {
    const bool inRange = db != nullptr && index >= 0 && index <= INT32_MAX;
    initialize(inRange ? db->getShapeHeader(static_cast<int32_t>(index)) : nullptr);
}

void _sModel::setTransparency(float t) {
    // Truncated toward zero; values outside 0..1 stop at the byte's ends.
    const float scaled = t * 255.0f;
    // 0.5 scales to 127.5 and stores 127; NaN fails both comparisons and stores 0.
    const uint32_t alpha = scaled >= 255.0f ? 255u : scaled > 0.0f ? static_cast<uint32_t>(scaled) : 0u;
    filterColor.argb = (filterColor.argb & 0x00FFFFFFu) | alpha << 24;
}

float _sModel::getTransparency() const { return static_cast<float>(filterColor.getA()) * 0.003921568859f; }
