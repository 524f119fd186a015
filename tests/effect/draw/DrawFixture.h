// Helpers of the drawing back end tests: a scene pass with its camera and
// viewport entered in the pass table, its environment made default, and
// everything the back end leaves in the process put back afterwards; the
// packets a pass was given, read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "effect/draw/hy_env.h"
#include "effect/draw/hy_prim_low.h"
#include "effect/draw/hy_resource.h"
#include "src/scene/Camera.h"
#include "src/scene/GL/PolyVertex.h"
#include "src/scene/MatrixStack.h"
#include "src/scene/Primitive.h"
#include "src/scene/SceneManager.h"

namespace drawtest {

using Vertex = _sPolyVertexPCT;

// One primitive packet as the pass holds it.
struct Packet {
    uint32_t kind;
    _sScene::PRIMITIVE_TYPE type;
    std::vector<Vertex> vertices;
    _sSerial::_sTexture* texture;
    bool alpha;
    uint32_t blendPreset;
    uint16_t sortGroup;
    _sScene::CallbackProc proc;
    void* data;
    uint64_t key = 0;
};

// The pass's packets in the order they were queued.
inline std::vector<Packet> packetsOf(const _sSceneManager* pass) {
    std::vector<Packet> out;
    for (uint32_t i = 0; i < pass->ulPacketNumber; ++i) {
        const scenePacket* packet = pass->pPacketList[i];
        Packet p{packet->kind, 0, {}, nullptr, false, 0, 0, nullptr, nullptr, packet->key};
        if (packet->kind == scenePacket::kKIND_CALLBACK) {
            p.proc = packet->callback.proc;
            p.data = packet->callback.data;
        } else if (packet->kind == scenePacket::kKIND_PRIMITIVE) {
            const _sAttribute* a = packet->primitive.pAttribute;
            p.type = packet->primitive.usPrimitiveType;
            p.texture = a->pTexture;
            p.alpha = a->bEnableAlphaBlend;
            p.blendPreset = a->uBlendMode;
            p.sortGroup = a->usSortGroup;
            const auto* v = static_cast<const Vertex*>(packet->primitive.pVertex);
            p.vertices.assign(v, v + packet->primitive.usVertexNumber);
        }
        out.push_back(std::move(p));
    }
    return out;
}

inline std::vector<Packet> primitivesOf(const _sSceneManager* pass) {
    std::vector<Packet> out;
    for (Packet& p : packetsOf(pass))
        if (p.kind == 3) out.push_back(std::move(p));
    return out;
}

// A pass in slot `number` with a camera and a 640 x 480 viewport, and its
// environment as the default one.
class Pass : public ::testing::Test {
protected:
    static constexpr uint32_t kNumber = 5;

    void SetUp() override {
        scenePacket::pPacketData = scenePacket::packet_list;
        _sPrimitive::initializeWorkBuffer(0x100000, 2048);
        pass.createPacketList(2048);
        engineCamera.fFar = 100.0f;
        pass.ulSlotNumber = kNumber;
        pass.setViewport(0, 0, 640, 480);
        pass.attachCamera(&engineCamera);
        _sSceneManager::entrySceneManager(kNumber, &pass);
        HyContainer::Init(512);
        env = HyEnv::createHyEnv(&pass, true);
        ASSERT_NE(env, nullptr);
        ASSERT_EQ(g_pEnv, env);
    }

    void TearDown() override {
        HyEnv::TerminateHyEnv();
        HyContainer::DeleteAll();
        for (uint32_t slot : extraSlots) _sSceneManager::eraseSceneManager(slot);
        _sSceneManager::eraseSceneManager(kNumber);
        pass.destroyPacketList();
        scenePacket::pPacketData = scenePacket::packet_list;
        _sScene::bPacketOverflow = false;
        _sPrimitive::terminateWorkBuffer();
        _sPrimitive::pSceneManagerCurrent = nullptr;
        HyEnv::_bAutoAttachCamera = true;
        HyEnv::_cameraResourceIndex = 0;
        HyPrimitiveSetType(0, 0);
        _sMatrixStack::pCurrentMtxStack = &_sMatrixStack::mtx_table[0];
        _sMatrixStack::mtx_table[0] = _sSerial::_sMatrix44::unit;
        _sMatrixStack::mtx_stack_count = 0;
    }

    // Another pass in the table, removed at the end.
    void enter(_sSceneManager* other, uint32_t slot) {
        other->ulSlotNumber = slot;
        _sSceneManager::entrySceneManager(slot, other);
        extraSlots.push_back(slot);
    }

    _sSceneManager pass;
    _sCamera engineCamera;
    HyEnv* env = nullptr;
    std::vector<uint32_t> extraSlots;
};

}  // namespace drawtest
