// PLACEHOLDER. The least of two renderer calls the primitive attribute
// makes and that land elsewhere: binding a texture on a unit and the model
// renderer's UV animation. When _sRender::loadTexture and
// _sRenderModel::setUVAnim exist, call them instead and delete this file
// and PendingH32.cpp.
#pragma once

#include <cstdint>

#include "src/serial/Math.h"

namespace _sSerial {
class _sTexture;
}

namespace pendingh32 {

// The texture's GL name on the unit, or 2D texturing off there for null.
void loadTexture(uint32_t unit, const _sSerial::_sTexture* texture);
// The UV scale and offset of a set in the standard constants.
void setUVAnim(const _sSerial::_sVector2d& scale, const _sSerial::_sVector2d& offset, uint32_t set);

}  // namespace pendingh32
