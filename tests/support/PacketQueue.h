// What a scene pass has queued, for tests that queue models through trees
// and scene objects: the model of every shape packet in list order, and
// the frame's end for the list and the arena; the callbacks queued.
#pragma once

#include <vector>

#include "src/scene/Model.h"
#include "src/scene/SceneManager.h"

namespace testsupport {

inline std::vector<_sModel*> queuedModels(const _sSceneManager& pass) {
    std::vector<_sModel*> models;
    for (uint32_t i = 0; i < pass.ulPacketNumber; ++i) {
        const scenePacket* packet = pass.pPacketList[i];
        if (packet != nullptr && packet->kind == scenePacket::kKIND_SHAPE) models.push_back(packet->shape.pModel);
    }
    return models;
}

// The callbacks queued on the pass, in list order.
struct QueuedCallback {
    _sScene::CallbackProc proc;
    void* data;
};
inline std::vector<QueuedCallback> queuedCallbacks(const _sSceneManager& pass) {
    std::vector<QueuedCallback> out;
    for (uint32_t i = 0; i < pass.ulPacketNumber; ++i) {
        const scenePacket* packet = pass.pPacketList[i];
        if (packet != nullptr && packet->kind == scenePacket::kKIND_CALLBACK)
            out.push_back({packet->callback.proc, packet->callback.data});
    }
    return out;
}

// Empties the pass's list and the frame's packet arena, as the end of a
// frame does.
inline void clearPackets(_sSceneManager& pass) {
    pass.initializePacketList();
    pass.ulPacketNumber = 0;
    _sScene::initializePacket();
}

}  // namespace testsupport
