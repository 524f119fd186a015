// What a scene pass has queued, for tests that queue models through trees
// and scene objects: the model of every shape packet in list order, and
// the frame's end for the list and the arena; the callbacks and the
// immediate primitives queued.
#pragma once

#include <cstring>
#include <vector>

#include "src/scene/Model.h"
#include "src/scene/Primitive.h"
#include "src/scene/SceneManager.h"
#include "src/serial/Math.h"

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

// The immediate primitives queued on the pass, in list order: the
// primitive type, the state their attribute copy carries, and the position
// of every vertex.
struct QueuedPrimitive {
    uint32_t type;
    uint32_t transformKind;
    uint32_t colour;
    uint32_t vertexFlags;
    std::vector<_sSerial::_sVector3d> positions;
};
inline std::vector<QueuedPrimitive> queuedPrimitives(const _sSceneManager& pass) {
    std::vector<QueuedPrimitive> out;
    for (uint32_t i = 0; i < pass.ulPacketNumber; ++i) {
        const scenePacket* packet = pass.pPacketList[i];
        if (packet == nullptr || packet->kind != scenePacket::kKIND_PRIMITIVE) continue;
        const _sAttribute* a = packet->primitive.pAttribute;
        QueuedPrimitive q{packet->primitive.usPrimitiveType, a->ulTransformKind, a->uColor, a->ulVertexFlags, {}};
        const uint32_t stride = _sPrimitive::getVertexSize(a->ulVertexFlags);
        const auto* bytes = static_cast<const uint8_t*>(packet->primitive.pVertex);
        for (uint32_t v = 0; v < packet->primitive.usVertexNumber && stride >= 12; ++v) {
            _sSerial::_sVector3d p;
            std::memcpy(&p, bytes + size_t{v} * stride, sizeof p);
            q.positions.push_back(p);
        }
        out.push_back(std::move(q));
    }
    return out;
}

// Empties the pass's list, the frame's packet arena and the primitives'
// work buffer, as the end of a frame does.
inline void clearPackets(_sSceneManager& pass) {
    pass.initializePacketList();
    pass.ulPacketNumber = 0;
    _sScene::initializePacket();
    _sPrimitive::reset();
}

}  // namespace testsupport
