/*
 * Draws one pass in three steps: beginPass collects its packets, drawView files and draws them,
 * and endPass drops the lists that outlive the drawing. drawView sets the view matrix,
 * view-projection, eye and frustum, which drawModel and drawShadowmap read later, so these helpers
 * depend on it having run. Shadow-map groups come back through the sorted list as entries without
 * a model, so a group's map is rendered in the middle of the view's drawing. The constant block
 * and its sampler slots carry textures and light values between these steps.
 */
#include "sceneframe/SceneView.h"

#include <GL/gl.h>

#include "sceneframe/Light.h"
#include "sceneframe/Model.h"
#include "sceneframe/PlanarShadow.h"
#include "sceneframe/ShaderMain.h"
#include "sceneframe/Shadowmap.h"
#include "src/scene/Camera.h"
#include "src/scene/GL/Render.h"
#include "src/scene/GL/ShaderManager.h"
#include "src/scene/Scene.h"
#include "src/scene/SceneManager.h"

namespace KScene {

namespace {
constexpr _sSerial::_sColor8 kNoColour{};

bool multisampleWanted() { return _sScene::ulFSAASample > 0; }
}  // namespace

void ViewRenderer::render(_sSceneManager* pass) {
    beginPass(pass);
    drawView(pass);
    endPass();
}

// Collects packet pointers, not the packets themselves, so these must stay alive until drawView
// has finished. The copy bookkeeping is keyed by the pass's slot number.
void ViewRenderer::beginPass(_sSceneManager* pass) {
    own_.clear();
    for (uint32_t k = 0; k < pass->ulPacketNumber; ++k) own_.push_back(pass->pPacketList[k]);
    copy.beginPass(static_cast<int>(pass->ulSlotNumber), own_);
}

void ViewRenderer::endPass() {
    // drawView empties the sort list itself, but these two last until here; left in place, they
    // would be added to the next pass's.
    lists.depthOfFieldModels.clear();
    lists.planarCasters.clear();
}

void ViewRenderer::entryModelPacket(const scenePacket& packet, const _sSerial::_sMatrix34& view, const Frustum& frustum) {
    Model* companion = Model::getFromQv(packet.shape.pModel);
    // An engine model without a companion has nothing to draw.
    if (!companion) return;
    // The sphere is brought up to date with this view's matrix before the model is filed against
    // the frustum.
    companion->calcBoundingSphere(view);
    lists.entryModel(*companion, packet.shape.usShapeStart, packet.shape.usShapeNumber, frustum);
}

void ViewRenderer::drawView(_sSceneManager* pass) {
    const int id = static_cast<int>(pass->ulSlotNumber);
    if (constants != nullptr) constants->resetSampler();
    uint32_t x, y, w, h;
    pass->getViewport(&x, &y, &w, &h);
    _sCamera* camera = pass->getAttachedCamera();

    // A differing count means the collected list does not belong to this pass's present state, as
    // when drawView is called without beginPass: own_ is then empty while the pass has, say, 5
    // packets.
    if (own_.size() != pass->ulPacketNumber) {
        own_.clear();
        for (uint32_t k = 0; k < pass->ulPacketNumber; ++k) own_.push_back(pass->pPacketList[k]);
    }
    // Only the model packets go through the copy requests; callbacks and primitives further down
    // come from own_.
    const std::vector<scenePacket*>& packets = copy.modelPackets(id, own_);
    if (camera) {
        frustum_ = Frustum(camera->fFovy, static_cast<float>(w) / static_cast<float>(h));
        // The look-at is set before mtxView is read, for the filing here and for the shadow maps
        // later.
        camera->setLookAt();
        view_ = camera->mtxView;
        for (const scenePacket* p : packets)
            if (p && p->kind == scenePacket::kKIND_SHAPE) entryModelPacket(*p, camera->mtxView, frustum_);
        viewProj_.setMul(camera->mtxProj, camera->mtxView);
        eye_[0] = camera->vEye.x;
        eye_[1] = camera->vEye.y;
        eye_[2] = camera->vEye.z;
    } else {
        // Without a camera nothing can be culled or projected: no models.
        viewProj_ = _sSerial::_sMatrix44::unit;
    }
    copy.endView(id);
    // Comes before the view's target and viewport are set, so whatever the shadow pass binds is
    // replaced below.
    drawPlanarShadow(x, y, w, h);

    _sRender::setRenderTarget(frameBuffer, true);
    _sRender::setViewport(x, y, w, h);
    _sRender::setColorMask(true, true, true, true);
    // A GL depth clear obeys the depth mask, so depth writes must be on before it.
    _sRender::setEnableWriteDepth(true);
    // GL clears ignore the viewport but obey the scissor box; this keeps the clear inside the
    // view's own rectangle.
    glEnable(GL_SCISSOR_TEST);
    _sRender::setScissor(x, y, w, h);
    _sRender::clear(false, true, false, kNoColour, _sScene::fZBufferFar, 0);
    glDisable(GL_SCISSOR_TEST);

    // Must precede the sort, so that the shadow-map groups are ordered along with the single
    // models.
    lists.appendGroupEntries();
    std::vector<SortGroup>& list = lists.sortList;
    if (!list.empty()) {
        const bool multisample = multisampleWanted();
        if (multisample) _sRender::setEnableMultiSample(true);
        // The two bounds split the list into three runs. With 10 entries, opaqueEnd 6 and
        // backgroundEnd 8, entries 0 to 5 are opaque, 6 and 7 background, and 8 and 9 blended.
        const ViewOrder order = ViewLists::sortForView(list);
        _sRender::setEnableAlphaBlend(false);
        _sRender::setEnableDepthTest(true);
        _sRender::setEnableWriteDepth(true);
        drawRange(0, order.opaqueEnd, list);

        _sRender::setEnableWriteDepth(false);
        if (camera && order.backgroundEnd > order.opaqueEnd) {
            // Every vertex on the far plane: clip z = clip w.
            _sSerial::_sMatrix44 far = camera->mtxProj;
            // With a perspective projection, clip w is minus the view-space z, and this row makes
            // clip z the same. A point at view z -50 gets z 50 and w 50, so its depth after the
            // divide is 1, the far plane.
            far.m[2][2] = -1.0f;
            far.m[2][3] = 0.0f;
            const _sSerial::_sMatrix44 saved = viewProj_;
            viewProj_.setMul(far, camera->mtxView);
            drawRange(order.opaqueEnd, order.backgroundEnd, list);
            // The blended entries need the real projection again.
            viewProj_ = saved;
        }
        _sRender::setEnableAlphaBlend(true);
        drawRange(order.backgroundEnd, list.size(), list);
        if (multisample) _sRender::setEnableMultiSample(false);
        _sRender::setEnableWriteDepth(true);
        // This is lists.sortList by reference; emptying it keeps the entries out of the next view.
        list.clear();
    }
    if (constants != nullptr) {
        constants->samplerTexture[7] = nullptr;
        // drawPlanarShadow may have put this view's texture here; it must not remain bound for the
        // next.
        constants->samplerTexture[8] = nullptr;
    }
    _sShaderManager::clearShadowingShader();

    for (const scenePacket* p : own_) {
        if (!p) continue;
        if (p->kind == scenePacket::kKIND_CALLBACK) {
            // Each callback or primitive gets its own initialise and terminate pair, which must
            // stay balanced even when the callback has no procedure.
            _sScene::initializeDirectRender();
            if (p->callback.proc) p->callback.proc(p->callback.data);
            _sScene::terminateDirectRender();
        } else if (p->kind == scenePacket::kKIND_PRIMITIVE) {
            _sScene::initializeDirectRender();
            pass->drawPrimitivePacket(p);
            _sScene::terminateDirectRender();
        }
    }
    // An empty list makes a further drawView collect the packets afresh.
    own_.clear();
}

void ViewRenderer::drawPlanarShadow(uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
    if (constants == nullptr) return;
    // Needs at least one sub light and an intensity above zero. Otherwise slot 8 is emptied, so
    // receivers do not sample an earlier view's shadow.
    if (planarShadow != nullptr && light != nullptr && !light->subLightPositions.empty() &&
        light->subLightIntensity > 0.0f) {
        // The pass draws within the view's viewport.
        _sRender::setViewport(x, y, w, h);
        planarShadow->draw(lists.planarCasters, viewProj_, *light, *constants, convolution);
        constants->samplerTexture[8] = planarShadow->getTexture();
    } else {
        constants->samplerTexture[8] = nullptr;
    }
}

void ViewRenderer::drawRange(std::size_t begin, std::size_t end, const std::vector<SortGroup>& list) {
    for (std::size_t k = begin; k < end; ++k) drawSortGroup(list[k]);
}

void ViewRenderer::drawSortGroup(const SortGroup& entry) {
    // An entry without a model stands for a whole shadow-map group, named by its index.
    if (!entry.model) {
        drawShadowmapGroup(entry.group);
        return;
    }
    const int count = light != nullptr ? static_cast<int>(light->mainLights.size()) : 0;
    drawModel(entry, viewProj_, mainLightIndex(entry.model->lightId, count));
}

void ViewRenderer::drawModel(const SortGroup& entry, const _sSerial::_sMatrix44& viewProjection, int mainLight) {
    if (constants == nullptr) return;
    static const MainLight kDefaultLight{};
    const MainLight& main = light != nullptr ? light->getMainLight(mainLight) : kDefaultLight;
    // Without a light set, slots 4 and 5 keep what they held, and the colours and direction come
    // from the default light.
    if (light != nullptr && constants->samplerTexture != nullptr) {
        constants->samplerTexture[4] = light->getDiffuseEnv(mainLight);
        constants->samplerTexture[5] = light->getSpecularEnv(mainLight);
    }
    for (int k = 0; k < 3; ++k) {
        constants->lightColor[k] = main.colour[k];
        constants->ambient[k] = main.ambient[k];
    }
    // Null matrices tell the model that there is no shadow map.
    const _sSerial::_sMatrix44* shadowMatrix = shadowmap != nullptr ? &shadowmap->getMatrix() : nullptr;
    const _sSerial::_sMatrix44* shadowTexMatrix = shadowmap != nullptr ? &shadowmap->getTexMatrix() : nullptr;
    // The views file the renderer's own companions.
    const_cast<Model*>(entry.model)
        ->drawNormal(*constants, viewProjection, main.direction, eye_, shadowMatrix, shadowTexMatrix,
                     entry.firstBatch, entry.endBatch);
}

// The caller has checked that the list is not empty and that the shadow map and constants exist.
// The whole group shares one map and so one direction, taken from the light of the first sorted
// entry. Only the casters at the front, up to casterEnd, are drawn into it.
void ViewRenderer::drawShadowmap(std::vector<SortGroup>& list, const GroupOrder& order, int level) {
    static const MainLight kDefaultLight{};
    const Model* first = list.front().model;
    const MainLight& main = light != nullptr && first != nullptr ? light->getMainLight(first->lightId) : kDefaultLight;
    const _sSerial::_sVector3d direction{main.direction[0], main.direction[1], main.direction[2]};
    shadowmap->draw(list.data(), static_cast<int>(order.casterEnd), *constants, view_, direction, frustum_, level);
    if (constants->samplerTexture != nullptr) constants->samplerTexture[6] = shadowmap->getTexture();
    constants->shadowmapOffsetNumber = shadowmap->getOffsetVector(constants->shadowmapOffset);
    _sSerial::_sVector2d scale;
    shadowmap->getScaleVector(&scale);
    constants->shadowmapScale[0] = scale.x;
    constants->shadowmapScale[1] = scale.y;
}

void ViewRenderer::drawShadowmapGroup(int group) {
    if (group < 0 || group >= static_cast<int>(lists.groups.size())) return;
    std::vector<SortGroup>& list = lists.groups[static_cast<std::size_t>(group)].list;
    if (list.empty()) return;
    // Sorts casters first, then solid entries, then blended ones. With 7 entries, casterEnd 2 and
    // solidEnd 5, entries 0 and 1 go into the map, 2 to 4 are drawn solid and 5 and 6 blended.
    const GroupOrder order = ViewLists::sortForGroup(list);
    if (!order.drawsNothing()) {
        uint32_t x, y, w, h;
        // Saved because rendering the map may change the viewport; it is put back below along with
        // the view's target.
        _sRender::getViewport(&x, &y, &w, &h);
        // Without a shadow map this step is skipped, but the rest of the group is still drawn.
        if (shadowmap != nullptr && constants != nullptr) drawShadowmap(list, order, lists.groups[static_cast<std::size_t>(group)].current);
        _sRender::setRenderTarget(frameBuffer, true);
        _sRender::setViewport(x, y, w, h);
        const bool multisample = multisampleWanted();
        if (multisample) _sRender::setEnableMultiSample(true);
        _sRender::setEnableAlphaBlend(false);
        _sRender::setEnableDepthTest(true);
        _sRender::setEnableWriteDepth(true);
        drawRange(order.casterEnd, order.solidEnd, list);
        _sRender::setEnableAlphaBlend(true);
        _sRender::setEnableWriteDepth(false);
        drawRange(order.solidEnd, list.size(), list);
        if (multisample) _sRender::setEnableMultiSample(false);
    }
    // Emptied even when nothing was drawn, so the entries do not carry over.
    list.clear();
}

}  // namespace KScene
