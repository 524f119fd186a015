// The scene pass's execution on GL: the target, viewport and clears before
// the packets, the copies into textures after them, and the drawing of one
// shape list and one primitive packet.
#include <GL/gl.h>

#include "src/scene/Debug.h"
#include "src/scene/GL/Render.h"
#include "src/scene/GL/RenderModel.h"
#include "src/scene/GL/SceneFrameBuffer.h"
#include "src/scene/Model.h"
#include "src/scene/PendingH26.h"
#include "src/scene/SceneManager.h"
#include "src/serial/Shape.h"
#include "src/serial/ShapeHeader.h"
#include "src/serial/Texture.h"
#include "src/system/System.h"

using _sSerial::_sMatrix34;

namespace {

// Stops at zero where a plain unsigned subtraction would wrap: reduced(100, 30) is 70, reduced(30,
// 100) is 0.
uint32_t reduced(uint32_t size, uint32_t by) { return size > by ? size - by : 0; }

}  // namespace

// Target and viewport are set first because the clear acts on whatever target is bound. Fog,
// dither and polygon mode are each set for both values of their flag, as executePacketListEnd does
// not restore them.
void _sSceneManager::executePacketListStart() {
    _sRender::setRenderTarget(pFrameBuffer);
    _sRender::setViewport(&viewport);

    // Without a frame buffer of its own the pass is measured against the primary one. If that is
    // null too, only the viewport origin and the scissor fields can turn the scissor on.
    const _sSceneFrameBuffer* target = pFrameBuffer != nullptr ? pFrameBuffer : _sScene::_pPrimaryFrameBuffer;
    const bool partTarget =
        target != nullptr && (target->getParam().ulWidth != viewport.width || target->getParam().ulHeight != viewport.height);
    // glClear ignores the viewport, so a pass that covers part of its target needs the scissor, or
    // the clear would wipe its neighbours' pixels.
    const bool scissored = viewport.x != 0 || viewport.y != 0 || partTarget || ulScissorX != 0 || ulScissorY != 0 ||
                           ulScissorWidth != 0 || ulScissorHeight != 0;
    if (scissored) {
        // The box is top-down like the viewport and flipped the same way.
        const uint32_t surface = viewport.surfaceHeight == -1 ? _sSystem::ulWindowSizeY
                                                              : static_cast<uint32_t>(viewport.surfaceHeight);
        // ulScissorWidth and ulScissorHeight are amounts taken off the viewport's size, not sizes.
        // With a surface of 480, viewport y 20 and height 400, ulScissorY 10 and ulScissorHeight
        // 100, top is 30, height 300 and bottom 480 - 30 - 300 = 150.
        const uint32_t top = viewport.y + ulScissorY;
        const uint32_t height = reduced(viewport.height, ulScissorHeight);
        // Signed 64-bit arithmetic lets a box that reaches below the surface come out negative; it
        // is then placed at 0 instead of wrapping.
        const int64_t bottom = int64_t(surface) - top - height;
        _sRender::setScissor(viewport.x + ulScissorX, bottom > 0 ? static_cast<uint32_t>(bottom) : 0,
                             reduced(viewport.width, ulScissorWidth), height);
        glEnable(GL_SCISSOR_TEST);
    }
    _sRender::clear((ulFlags & kFLAG_CLEAR_COLOR) != 0, (ulFlags & kFLAG_CLEAR_DEPTH) != 0, true, backgroundColor,
                    _sScene::fZBufferFar, 0);
    // The scissor only bounds the clear.
    if (scissored) glDisable(GL_SCISSOR_TEST);

    // The fog colour goes to GL as its bytes over 255, with the rest of the
    // pass's fog, through the cache.
    _sRender::setEnableFog((ulFlags & kFLAG_FOG) != 0);
    if (ulFlags & kFLAG_DITHER) {
        glEnable(GL_DITHER);
    } else {
        glDisable(GL_DITHER);
    }
    glPolygonMode(GL_FRONT_AND_BACK, (ulFlags & kFLAG_WIRE_FRAME) ? GL_LINE : GL_FILL);
    // Has to follow the clear, because glClear obeys the colour mask and a depth-only pass may
    // still ask for its colour to be cleared.
    if (ulFlags & kFLAG_DEPTH_ONLY) _sRender::setColorMask(false, false, false, false);
}

void _sSceneManager::executePacketListEnd() {
    // Done before any return, so that a depth-only pass cannot leave colour writes off for the
    // next pass's clear and draws.
    _sRender::setColorMask(true, true, true, true);
    if (pFrameBuffer != nullptr) {
        const _sSceneFrameBuffer::Param& param = pFrameBuffer->getParam();
        // Nothing to copy when the pass has drawn straight into the textures.
        if (param.bDirectTextureRendering) return;
        // The manager's own buffers win over the frame buffer's textures, separately for colour
        // and depth. The size copied is the texture's, not the frame buffer's.
        _sSerial::_sTexture* const textures[2] = {pColorBuffer != nullptr ? pColorBuffer : param.pColorTexture,
                                                  pDepthBuffer != nullptr ? pDepthBuffer : param.pDepthTexture};
        for (_sSerial::_sTexture* texture : textures)
            if (texture != nullptr)
                pFrameBuffer->copyFrameToTexture(texture, 0, 0, 0, 0, texture->width, texture->height);
    } else if (pColorBuffer != nullptr) {
        _sDebug::putConsole("!!!UN-SUPPORTED!!!: please use _sSceneFrameBuffer @_sSceneManager::executePacketListEnd()");
    }
}

// Writes the model's state into the render model first, then draws the shapes, since the shape
// draws take no matrices, camera or lights as arguments.
void _sSceneManager::drawShape(_sModel* model, uint16_t firstShape, uint16_t shapeCount) {
    const _sSerial::_sShapeHeader* header = model->getShapeHeader();
    if (header == nullptr) return;
    if (ulFlags & kFLAG_FOG) _sRenderModel::setFog(model, fFogScale, fFogBias);
    // The downcast relies on isVertexBlendModel being true only for objects of that class.
    if (model->isVertexBlendModel()) _sRenderModel::setVertexBlend(static_cast<const _sVertexBlendModel*>(model));
    for (unsigned char set = 0; set < 2; ++set)
        _sRenderModel::setUVAnim(model->getUVScale(set), model->getUVOffset(set), set);

    const _sMatrix34& world = model->pWorldMatrix != nullptr ? *model->pWorldMatrix : _sMatrix34::unit;
    // The screen flag is tested first, so it overrides the model's view setting. Screen shapes and
    // models that refuse the view matrix both get a unit view; they differ in the projection.
    if (header->flag & _sSerial::_sShapeHeader::kFLAG_SCREEN) {
        _sRenderModel::setMatrix(world, _sMatrix34::unit, getScreenMatrix());
    } else if (!model->isEnableUseViewMatrix()) {
        _sRenderModel::setMatrix(world, _sMatrix34::unit, mtxProj);
    } else {
        _sRenderModel::setMatrix(world, mtxView, mtxProj);
    }
    _sRenderModel::setCamera(vEye, vDirection);
    _sRenderModel::setLight(model);

    // Only shapes the header has.
    const uint32_t end = uint32_t(firstShape) + shapeCount;
    // The sum is formed in 32 bits, so 65535 + 10 stays 65545 instead of wrapping at 16. With
    // firstShape 3, shapeCount 5 and 6 shapes in the header, shapes 3, 4 and 5 are drawn.
    for (uint32_t i = firstShape; i < end && i < static_cast<uint32_t>(header->shape.count); ++i) {
        const _sSerial::_sShape* shape = header->shape.data[i];
        if (shape != nullptr) _sRenderModel::drawShapeOnes(model, shape->state, shape->displayList);
    }
    // Leaves GL in modelview mode with the identity, whatever the shape draws loaded.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// A packet of another kind is turned away before its primitive member is read.
void _sSceneManager::drawPrimitivePacket(const scenePacket* packet) {
    if (packet == nullptr || packet->kind != scenePacket::kKIND_PRIMITIVE) return;
    _sAttribute* attribute = packet->primitive.pAttribute;
    if (attribute == nullptr) return;
    const _sSerial::_sColor8 colour{attribute->uColor};
    // About 1/255, so a colour byte of 255 becomes 1 and 128 becomes about 0.502.
    constexpr float kByte = 0.003921569f;
    _sRender::setMaterialColor({colour.getR() * kByte, colour.getG() * kByte, colour.getB() * kByte,
                                colour.getA() * kByte});
    attribute->exec();
    // The vertex layout comes from the attribute's flags, so pVertex must be laid out to match
    // them.
    _sRender::drawVerticesUP(packet->primitive.usPrimitiveType, packet->primitive.usVertexNumber,
                             packet->primitive.pVertex, attribute->ulVertexFlags);
}
