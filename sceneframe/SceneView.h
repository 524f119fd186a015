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

class ViewRenderer {
public:
    // The whole drawing of a pass.
    void render(_sSceneManager* pass);
    void drawView(_sSceneManager* pass);
    void entryModelPacket(const scenePacket& packet, const _sSerial::_sMatrix34& view, const Frustum& frustum);
    void drawSortGroup(const SortGroup& entry);
    void drawShadowmapGroup(int group);
    void copyDrawRequest(int to, int from) { copy.request(to, from); }

    // The target every view draws into.
    _sSceneFrameBuffer* frameBuffer = nullptr;
    // The light list the models' light ids index.
    int mainLightCount = 0;
    ViewLists lists;
    DrawCopy copy;

private:
    void drawRange(std::size_t begin, std::size_t end, const std::vector<SortGroup>& list);

    _sSerial::_sMatrix44 viewProj_;
    std::vector<scenePacket*> own_;
};

}  // namespace KScene
