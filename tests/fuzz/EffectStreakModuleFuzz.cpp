// Fuzz target: the sparkling tail, line and thunder modules over any
// parameter block, on a textured-quad leaf, with or without a camera. The
// first bytes pick the module, the tick step, the record flags and the
// window; the rest is the parameter block inside a built effect block, at
// the place the builder puts it, so its key lists, entries and control
// point tables lead anywhere in the block. A module either refuses its data
// or runs: ticks, draws and re-initialisation stay inside the block and
// never hang.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "effect/draw/hy_object3d.h"
#include "effect/draw/hy_resource.h"
#include "effect/module/vkm_line.h"
#include "effect/module/vkm_sparkling_tail.h"
#include "effect/module/vkm_streak_table.h"
#include "effect/module/vkm_thunder.h"
#include "effect/runtime/vkk_data_instance.h"
#include "effect/runtime/vkk_leaf.h"
#include "tests/fuzz/EffectFuzzCamera.h"
#include "tools/writers/EffectBuilder.h"

namespace {

using effectfuzz::cameraEnv;

using effectbuilder::Param;

// Takes the low three bits of the byte, so any value gives a valid index. Bits 6 and 7 of that
// byte are read separately by the caller for the object type and the colour flag: 0xC1 means step
// 0.0, object type 0 and the flag set.
float stepOf(uint8_t b) {
    static constexpr float kSteps[] = {1.0f, 0.0f, 0.5f, 2.0f, 1e-5f, 1e9f, 3.0f, 0.25f};
    return kSteps[b & 7];
}

// The effect around one module record with this parameter block.
effectbuilder::Data around(Param p, uint8_t flags, uint8_t window) {
    effectbuilder::Data d;
    auto& leaf = d.trunks.emplace_back().emplace().branches.emplace_back().leaves.emplace_back();
    auto& mom = leaf.lists.emplace_back().moms.emplace_back();
    mom.record.flags = flags & 0xF;
    // Bits 0-1 of the window give the start and bits 2-6 the end, unless bit 7 forces the end to
    // -1. The caller also reads bits 4 and 5 for the camera and the followed object, so the
    // choices overlap: 0x10 gives start 0, end 4 and a camera.
    mom.record.start = static_cast<float>(window & 3);
    mom.record.end = (window & 0x80) != 0 ? -1.0f : static_cast<float>((window >> 2) & 0x1F);
    mom.param = std::move(p);
    return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Four header bytes are read unconditionally; an input of exactly four leaves an empty
    // parameter block.
    if (size < 4 || size > 4096) return 0;
    size_t count = 0;
    const VkmMomentumRow* rows = VkmStreakMomentums(&count);
    const VkmMomentumRow& row = rows[data[0] % count];
    const float r = stepOf(data[1]);
    Param p;
    p.bytes.assign(data + 4, data + size);
    // Pads with zero bytes to whole 32-bit words, so a 5-byte tail becomes 8.
    p.bytes.resize((p.bytes.size() + 3) & ~size_t{3});
    effectbuilder::Data d = around(p, data[2], data[3]);
    effectbuilder::Block block = effectbuilder::build(d);

    VkkDataInst inst(block.chunk());
    // Selection runs from branch to leaf to record, the same sequence the seeds use before they
    // read the record's parameter offset.
    inst.SetCurrentBranchData(0);
    inst.SetCurrentLeafData(0);
    inst.SetCurrentMomData(-1, 0);
    _vkkTrunkStatus trunk{};
    _vkkBranchStatus branch{};
    _vkkLeafStatus leaf{};
    trunk.dataInst = &inst;
    trunk.baseRate = 1.0f;
    trunk.execRate = r;
    leaf.objectType = (data[1] & 0x40) != 0 ? 0u : _vkkLeaf::kOBJECT_QUAD;
    static HyTexture texture(nullptr, 0);
    leaf.texture = &texture;
    leaf.color = {1.0f, 0.5f, 0.25f, 1.0f};
    leaf.flags = (data[1] & 0x80) != 0 ? _vkkLeafStatus::kFLAG_COLOR_SET : 0;
    leaf.leafControl = inst.GetCurrentLeafData();
    if (leaf.leafControl) leaf.resource = const_cast<_vkdResourceList*>(&leaf.leafControl->resources[0]);
    static HyObject3D followed(nullptr, nullptr);
    branch.coordObject = (data[3] & 0x20) != 0 ? &followed : nullptr;
    // The environment pointer is global, so it is saved here and put back before returning;
    // otherwise one input's camera would carry over into the next run.
    HyEnv* const before = g_pEnv;
    if ((data[3] & 0x10) != 0) g_pEnv = cameraEnv();

    // A null result means the module refused the block, and the ticks are skipped.
    std::unique_ptr<_vkkMomBase> m(row.setUp(&trunk, &branch, &leaf));
    if (m) {
        IzMatrix matrix;
        for (int i = 0; i < 24; ++i) {
            IzMatrixUnit(&matrix);
            IzMatrixTranslateXYZ(&matrix, static_cast<float>(i), static_cast<float>(i % 3), 0.0f);
            // Ticks 3, 10 and 17 execute with a zero step while the draw still gets r, so a
            // stalled tick is mixed in with moving ones.
            m->_serverExec(&matrix, i % 7 == 3 ? 0.0f : r);
            m->_serverDraw(&matrix, r);
            m->_advanceTime();
            // Re-initialises after the sixteenth tick, leaving eight more to run from the reset
            // state.
            if (i == 15) m->initializeState(0.0f);
        }
    }
    // The module is destroyed before the environment is restored and while the instance and the
    // status structs it was set up with still exist.
    m.reset();
    g_pEnv = before;
    return 0;
}

extern "C" void courtsideFuzzSeeds(std::vector<std::string>* seeds) {
    // Each module's block as the builder lays it out, from where the block
    // starts to the end, so its references hold where the fuzz input lands.
    auto seed = [&](uint8_t row, const void* record, size_t bytes, std::vector<std::pair<uint32_t, std::vector<Param>>> lists,
                    Param whole = Param()) {
        // With a null record the ready-made block in whole is used as it stands. Otherwise the
        // record is copied word by word, and a word whose byte offset is named in lists becomes a
        // reference to that list. Those offsets and the record size must therefore be multiples of
        // 4.
        Param p = whole;
        if (record != nullptr) {
            const auto* w = static_cast<const uint32_t*>(record);
            for (uint32_t at = 0; at < bytes; at += 4) {
                bool linked = false;
                for (auto& l : lists)
                    if (l.first == at) p.ref(Param().list(l.second)), linked = true;
                if (!linked) p.u32(w[at / 4]);
            }
        }
        effectbuilder::Data d = around(p, 0, 0x80);
        effectbuilder::Block block = effectbuilder::build(d);
        VkkDataInst inst(block.chunk());
        inst.SetCurrentBranchData(0);
        inst.SetCurrentLeafData(0);
        inst.SetCurrentMomData(-1, 0);
        const uint32_t at = inst.GetCurrentMomData()->param;
        const IzChunk chunk = block.chunk();
        // Bit 7 keeps the end at -1, so the three variants differ just in surroundings: neither
        // camera nor followed object, camera alone, then both.
        for (uint8_t flavour : {0x00, 0x10, 0x30}) {
            // The second byte, 0x80, selects step 1.0 on a quad with the colour flag set. The
            // braced list keeps the zero flags byte, which a C string would end at.
            std::string s = {static_cast<char>(row), static_cast<char>(0x80), 0, static_cast<char>(0x80 | flavour)};
            s.append(reinterpret_cast<const char*>(chunk.bytes + at), chunk.size - at);
            // Larger inputs are rejected by the target's own size check, so they would be useless
            // as seeds.
            if (s.size() <= 4096) seeds->push_back(s);
        }
    };
    const auto colour = [](float d, float r, float g, float b) { return Param().f32(d).f32(r).f32(g).f32(b).f32(1); };
    const auto scale = [](float d, float x) { return Param().f32(d).f32(x).f32(x).f32(0).f32(0).f32(0).f32(0).f32(0); };

    _vkmLineExParam line{};
    line.points = 4;
    line.shape = 3;
    line.box[0] = line.box[1] = line.box[2] = 2.0f;
    line.width = 1.0f;
    line.emitEnd = 100.0f;
    line.interval = 3.0f;
    line.life = 7.0f;
    line.perLaunch = 2;
    line.velocity[1] = line.velocity[3] = 1.0f;
    line.slope = -0.1f;
    line.clamp = 1;
    line.colorLoop = 1;
    for (int32_t kind : {0, 1}) {
        line.kind = kind;
        // The row number indexes the table from VkmStreakMomentums, so 0, 1 and 2 in these calls
        // must follow that table's order or the blocks reach the wrong module.
        seed(0, &line, sizeof line, {{offsetof(_vkmLineExParam, colorKeys), {colour(0, 1, 0, 0), colour(4, 0, 0, 1)}}});
    }

    _vkmSparklingTailParam tail{};
    tail.countMin = 1;
    tail.countMax = 3;
    tail.width[0] = tail.width[1] = tail.height[0] = tail.height[1] = 1.0f;
    tail.poolSize = 12;
    tail.rotation = 2;
    tail.velocity[1] = 1.0f;
    tail.deathValue = 5.0f;
    tail.scaleOn = 1;
    // Pattern animation needs resources the fuzz leaf has none of.
    tail.patternOn = 0;
    tail.framesPerPattern = 1.0f;
    tail.divisions = 2;
    tail.lastPattern = 3;
    tail.randomPattern = 1;
    for (int32_t path : {0, 1, 2}) {
        tail.path = path;
        seed(1, &tail, sizeof tail,
             {{offsetof(_vkmSparklingTailParam, scaleKeys), {scale(0, 1), scale(2, 2), scale(2, 1)}},
              {offsetof(_vkmSparklingTailParam, colorKeys), {colour(0, 1, 1, 1), colour(3, 1, 0, 0)}}});
    }

    const auto entry = [](Param record) { return Param().u32(0).ref(std::move(record)); };
    const auto style = [](float range) {
        Param p = Param().f32(range).f32(range).f32(range);
        for (int c = 0; c < 4; ++c) p.f32(0.5f).f32(range);
        return p;
    };
    const auto point = [](float t, int32_t anchor, float x) {
        return Param().f32(t).s32(anchor).s32(0).f32(x).f32(0.5f).f32(0).f32(0.5f).f32(0).f32(0).f32(0).f32(0).f32(0).f32(0).f32(0);
    };
    for (float interval : {0.0f, 2.0f}) {
        // Written out by hand as six plain words and seven references, since most of the
        // references lead to an entry that itself refers to a further record, a nesting the
        // word-copying path does not build.
        Param thunder;
        thunder.u32(6).f32(1).u32(2).s32(1).u32(3).u32(0);
        thunder.ref(entry(Param().f32(0.5f).f32(0.25f)));
        thunder.ref(entry(style(0.5f))).ref(entry(style(0))).ref(entry(style(0.25f)));
        thunder.ref(entry(Param().f32(interval).f32(interval)));
        thunder.ref(entry(Param().u32(2).u32(2)));
        thunder.ref(Param().list({point(0, 0, 0), point(0.5f, -1, 2), point(1, 2, 4)}));
        seed(2, nullptr, 0, {}, thunder);
    }
}
