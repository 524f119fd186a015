// Parameter blocks of the particle modules built word by word with the
// effect builder, and a rig whose leaf is a textured quad.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "effect/draw/hy_resource.h"
#include "effect/module/vkm_particle_billboard.h"
#include "effect/runtime/vkk_leaf.h"
#include "tests/effect/module/ModuleRig.h"

namespace particleblocks {

using effectbuilder::Param;
using modulerig::Rig;

// The words of a record, with a list reference at each offset of `lists`.
inline Param words(const void* record, size_t size, std::map<uint32_t, std::vector<Param>> lists) {
    Param p;
    const auto* w = static_cast<const uint32_t*>(record);
    // Steps in four-byte words, so a key of `lists` is matched only if it is a multiple of 4 below
    // `size`.
    for (uint32_t at = 0; at < size; at += 4) {
        auto l = lists.find(at);
        // The reference takes the place of the record's own word, so whatever the struct holds at
        // that offset is not read.
        if (l != lists.end()) p.ref(Param().list(std::move(l->second)));
        else p.u32(w[at / 4]);
    }
    return p;
}

inline Param placement(float x, float y, float z) {
    Param p;
    return p.f32(x).f32(y).f32(z).f32(0).f32(0).f32(0).f32(1).f32(1).f32(1);
}

// Fourteen words in the key's order. The duration fills two neighbouring words, and x0 and x1 are
// the ends of the x target; pass them equal for a fixed target, or apart, as with 0 and 10, to let
// the module draw one.
inline Param windKey(int32_t source, uint32_t acceleration, float x0, float x1, float duration, int32_t curve = 0) {
    return Param()
        .s32(source)
        .u32(acceleration)
        .f32(x0)
        .f32(x1)
        .f32(0)
        .f32(0)
        .f32(0)
        .f32(0)
        .f32(duration)
        .f32(duration)
        .s32(curve)
        .f32(2)
        .f32(2)
        .u32(0);
}

inline Param colorKey(float duration, float r, float g, float b, float a = 1.0f) {
    return Param().f32(duration).f32(r).f32(g).f32(b).f32(a);
}

// A baseline that tests edit before building a block. Value initialisation leaves wind, time
// offset and blend at zero. The x and z velocity spreads are not zero, so a test that needs a
// still particle must clear both.
inline _vkmParticleBillboardParam billboardParam() {
    _vkmParticleBillboardParam p{};
    p.count = 4;
    p.emitPeriod = 20.0f;
    p.life = 30.0f;
    p.birthType = 2;
    p.v0Spread[0] = p.v0Spread[2] = 1.0f;
    p.patternCount = 1;
    p.framesPerPattern = -1.0f;
    p.size = 1.0f;
    p.scaleRatioY = 1.0f;
    for (int i = 0; i < 4; ++i) p.colorBirth[i] = p.colorMiddle[i] = p.colorEnd[i] = 1.0f;
    return p;
}

// One placement is the default because the module fails without any.
inline Param billboardBlock(const _vkmParticleBillboardParam& p, std::vector<Param> wind,
                     std::vector<Param> placements = {placement(0, 0, 0)}) {
    return words(&p, sizeof p,
                 {{offsetof(_vkmParticleBillboardParam, windKeys), std::move(wind)},
                  {offsetof(_vkmParticleBillboardParam, placements), std::move(placements)}});
}

// Bursts of 3 every 10 frames into a pool of 20, with no emission limit. The death value of 1000
// keeps particles alive through the short runs of the tests.
inline _vkmParticlePoolParam poolParam() {
    _vkmParticlePoolParam p{};
    p.shape = 2;
    p.width[0] = p.width[1] = 2.0f;
    p.height[0] = p.height[1] = 2.0f;
    p.blend = 3;
    p.poolSize = 20;
    p.interval = 10.0f;
    p.perEmission = 3;
    p.deathValue = 1000.0f;
    p.divisions = 1;
    return p;
}

// `scales` may stay empty while `scaleOn` is 0.
inline Param poolBlock(const _vkmParticlePoolParam& p, std::vector<Param> colors, std::vector<Param> scales = {}) {
    return words(&p, sizeof p,
                 {{offsetof(_vkmParticlePoolParam, scaleKeys), std::move(scales)},
                  {offsetof(_vkmParticlePoolParam, colorKeys), std::move(colors)}});
}

inline Param exBlock(const _vkmParticlePoolParam& pool, std::vector<Param> colors, int32_t facing = 0,
                     std::vector<float> direction = {-1, 1, -1, 1, -1, 1}) {
    Param head;
    head.s32(facing);
    for (float d : direction) head.f32(d);
    Param tail = poolBlock(pool, std::move(colors));
    // The pool block's links move with it.
    const auto shift = static_cast<uint32_t>(head.bytes.size());
    // With the default six floats the head is 7 words, so a link at offset k of the pool block
    // must point to k + 28 here.
    for (auto& l : tail.links) l.at += shift;
    head.bytes.insert(head.bytes.end(), tail.bytes.begin(), tail.bytes.end());
    for (auto& l : tail.links) head.links.push_back(std::move(l));
    return head;
}

// A rig whose leaf is a textured quad with four resources in its first
// list.
struct QuadRig : Rig {
    // `leaf.texture` may point at this member, so a copied rig would still refer to the original's
    // texture.
    HyTexture texture{nullptr, 0};
    explicit QuadRig(Param p, HyTexture* t = nullptr) : Rig(std::move(p)) {
        const uint32_t leafAt = d.trunks[0]->branches[0].leaves[0].at;
        // Four resources make index 3 the last valid one, which the bad-settings test relies on.
        block.put32(leafAt + offsetof(_vkdLeafControl, resources), 4);
        leaf.objectType = _vkkLeaf::kOBJECT_QUAD;
        leaf.texture = t != nullptr ? t : &texture;
        leaf.color = {1.0f, 1.0f, 1.0f, 1.0f};
    }
    template <class M>
    std::unique_ptr<M> make() {
        point();
        leaf.leafControl = inst->GetCurrentLeafData();
        leaf.resource = const_cast<_vkdResourceList*>(&leaf.leafControl->resources[0]);
        return std::unique_ptr<M>(static_cast<M*>(M::SetUp(&trunk, &branch, &leaf)));
    }
    // One exec and one draw at module time t.
    template <class M>
    void frame(M& m, float t, float r = 1.0f) {
        // A copy, shared by exec and draw, keeps `base` unchanged for the next frame.
        IzMatrix matrix = base;
        m.time = t;
        m._serverExec(&matrix, r);
        m._serverDraw(&matrix, r);
    }
};

}  // namespace particleblocks
