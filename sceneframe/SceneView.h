// One view's drawing on the main thread: a registered pass's model packets
// filed into sort groups and shadow-map groups, drawn opaque first, then the
// background at the far plane without depth writes, then the rest blended;
// the pass's callbacks and primitives after them.
#pragma once

#include <vector>

#include "sceneframe/Frustum.h"
#include "sceneframe/SortGroup.h"
#include "src/serial/Math.h"

class _sSceneManager;
class _sSceneFrameBuffer;

namespace KScene {

class Light;
class MainShaderConst;
class PlanarShadow;
class ShaderConvolution;
class Shadowmap;

class ViewRenderer {
public:
    virtual ~ViewRenderer() = default;
    // The whole drawing of a pass: beginPass, drawView, endPass.
    void render(_sSceneManager* pass);
    // Takes the pass's packets (copied when the pass is a copy source).
    void beginPass(_sSceneManager* pass);
    void drawView(_sSceneManager* pass);
    // The pass's planar-shadow casters and depth-of-field models go.
    void endPass();
    void entryModelPacket(const scenePacket& packet, const _sSerial::_sMatrix34& view, const Frustum& frustum);
    void drawSortGroup(const SortGroup& entry);
    void drawShadowmapGroup(int group);
    void copyDrawRequest(int to, int from) { copy.request(to, from); }

    // One model entry's normal drawing with its main light (-1: a default
    // light, the list being empty or there being no light set).
    virtual void drawModel(const SortGroup& entry, const _sSerial::_sMatrix44& viewProjection, int mainLight);
    const _sSerial::_sMatrix44& viewProjection() const { return viewProj_; }

    // The target every view draws into.
    _sSceneFrameBuffer* frameBuffer = nullptr;
    // The draw copy of the light set the models' light ids index.
    const Light* light = nullptr;
    // Owned by the hub; null when the feature is off.
    Shadowmap* shadowmap = nullptr;
    PlanarShadow* planarShadow = nullptr;
    ShaderConvolution* convolution = nullptr;
    // The block every model draw fills; none: models are filed, not drawn.
    MainShaderConst* constants = nullptr;
    ViewLists lists;
    DrawCopy copy;

private:
    // The group's casters into the shadow map, and the map's values into
    // the constant block for its receivers.
    void drawShadowmap(std::vector<SortGroup>& list, const GroupOrder& order, int level);
    // The pass's planar shadow into sampler 8, or nothing there.
    void drawPlanarShadow(uint32_t x, uint32_t y, uint32_t w, uint32_t h);
    void drawRange(std::size_t begin, std::size_t end, const std::vector<SortGroup>& list);

    _sSerial::_sMatrix44 viewProj_;
    // The camera's of the view being drawn, for its shadow maps.
    _sSerial::_sMatrix34 view_ = _sSerial::_sMatrix34::unit;
    Frustum frustum_{1.0f, 1.0f};
    float eye_[3] = {0.0f, 0.0f, 0.0f};
    std::vector<scenePacket*> own_;
};

}  // namespace KScene
