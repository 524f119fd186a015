// PLACEHOLDER. The least of three renderer calls the primitives make and
// that land elsewhere: binding a texture on a unit, the model renderer's UV
// animation and the scene pass's queuing of a primitive. When
// _sRender::loadTexture, _sRenderModel::setUVAnim and
// _sSceneManager::addPrimitive exist, call them instead and delete this
// file and PendingH32.cpp.
#pragma once

#include <cstdint>

#include "src/serial/Math.h"

class _sSceneManager;
class _sPrimitive;
namespace _sSerial {
class _sTexture;
}

namespace pendingh32 {

// The texture's GL name on the unit, or 2D texturing off there for null.
void loadTexture(uint32_t unit, const _sSerial::_sTexture* texture);
// The UV scale and offset of a set in the standard constants.
void setUVAnim(const _sSerial::_sVector2d& scale, const _sSerial::_sVector2d& offset, uint32_t set);
// Appends a primitive packet (kind 3) to the pass's list with a copy of the
// attribute, then releases the primitive's vertex list. Nothing for a null
// pass, a primitive without vertices, a full list, arena or store.
void addPrimitive(_sSceneManager* pass, _sPrimitive* primitive);

}  // namespace pendingh32
