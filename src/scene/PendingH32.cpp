// PLACEHOLDER: see PendingH32.h.
#include "src/scene/PendingH32.h"

#include <GL/gl.h>

#include "src/scene/GL/Render.h"
#include "src/scene/GL/ShaderConstant.h"
#include "src/scene/GL/ShaderManager.h"
#include "src/scene/Primitive.h"
#include "src/scene/SceneManager.h"
#include "src/serial/Texture.h"

namespace pendingh32 {

void loadTexture(uint32_t unit, const _sSerial::_sTexture* texture) {
    _sRender::setTexture(unit, GL_TEXTURE_2D, texture != nullptr ? texture->getTextureName() : 0);
}

void setUVAnim(const _sSerial::_sVector2d& scale, const _sSerial::_sVector2d& offset, uint32_t set) {
    if (_sScene::pShaderManager == nullptr || set >= _sShaderConstant::kUVSetMax) return;
    _sShaderConstant* store = _sScene::pShaderManager->getShaderConstant();
    if (store == nullptr) return;
    store->modelUVScale[set] = {scale.x, scale.y, 0.0f, 0.0f};
    store->modelUVOffset[set] = {offset.x, offset.y, 0.0f, 0.0f};
}

void addPrimitive(_sSceneManager* pass, _sPrimitive* primitive) {
    if (pass == nullptr || primitive == nullptr || primitive->getVertexList() == nullptr) return;
    if (pass->pPacketList == nullptr || pass->ulPacketNumber >= pass->ulPacketListSize) return;
    if (scenePacket::pPacketData >= scenePacket::packet_list + scenePacket::kPacketMax) return;
    _sAttribute* attribute = primitive->entryAttribute();
    if (attribute == nullptr) return;
    scenePacket* packet = scenePacket::pPacketData++;
    packet->kind = scenePacket::kKIND_PRIMITIVE;
    packet->key = 0;
    packet->primitive.pVertex = primitive->getVertexList();
    packet->primitive.pAttribute = attribute;
    packet->primitive.usPrimitiveType = static_cast<uint16_t>(primitive->getPrimitiveType());
    packet->primitive.usVertexNumber = static_cast<uint16_t>(primitive->getVertexNumber());
    packet->primitive.fDepth = 0.0f;
    pass->pPacketList[pass->ulPacketNumber++] = packet;
    primitive->terminate();
}

}  // namespace pendingh32
