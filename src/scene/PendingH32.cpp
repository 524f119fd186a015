// PLACEHOLDER: see PendingH32.h.
#include "src/scene/PendingH32.h"

#include <GL/gl.h>

#include "src/scene/GL/Render.h"
#include "src/scene/GL/ShaderConstant.h"
#include "src/scene/GL/ShaderManager.h"
#include "src/serial/Texture.h"

namespace pendingh32 {

void loadTexture(uint32_t unit, const _sSerial::_sTexture* texture) {
    // A null texture becomes GL name 0, so the call still replaces whatever the unit held before.
    _sRender::setTexture(unit, GL_TEXTURE_2D, texture != nullptr ? texture->getTextureName() : 0);
}

void setUVAnim(const _sSerial::_sVector2d& scale, const _sSerial::_sVector2d& offset, uint32_t set) {
    // The set indexes both constant arrays directly, so it is checked first; without a shader
    // manager the call changes nothing.
    if (_sScene::pShaderManager == nullptr || set >= _sShaderConstant::kUVSetMax) return;
    _sShaderConstant* store = _sScene::pShaderManager->getShaderConstant();
    if (store == nullptr) return;
    store->modelUVScale[set] = {scale.x, scale.y, 0.0f, 0.0f};
    store->modelUVOffset[set] = {offset.x, offset.y, 0.0f, 0.0f};
}
}  // namespace pendingh32
