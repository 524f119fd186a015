// Fuzz target: effects played from hostile effect data (VKDA) as the scene
// framework plays them. The block is one of a few effects built here, with
// any of its words (records, counts, references, floats) changed by the
// input, so that every input plays something: the first four bytes pick the
// effect and its trunk entry, the frame step, the steering calls and the
// number of frames; then come changes of six bytes each, a 16-bit word
// index and 32 bits to flip in that word (the code table after the records
// stays; the block's own reading is fuzz_effect_block's). A data instance is
// built over the block with a texture and a model in its resource slots, a
// trunk is started on the system object's module server and run frame by
// frame (exec, the system's step before the draw, draw, post-exec, the step
// after, the pass's frame end), steered by branch starts and finishes, list
// switches, control messages, model and texture switches, seeks and
// restarts. Whatever the records say, nothing reads outside the block, no
// branch keeps more leaves than its bound, and every frame ends.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "effect/draw/hy_env.h"
#include "effect/draw/hy_resource.h"
#include "effect/runtime/vkk_branch.h"
#include "effect/runtime/vkk_data_instance.h"
#include "effect/runtime/vkk_leaf.h"
#include "effect/runtime/vkk_trunk.h"
#include "effect/system/vkk_system.h"
#include "src/scene/Camera.h"
#include "src/scene/Primitive.h"
#include "src/scene/Scene.h"
#include "src/scene/SceneManager.h"
#include "tests/effect/runtime/RuntimeFixture.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

using fuzz::require;

constexpr uint32_t kPass = 1;
constexpr uint32_t kControlBytes = 4;
constexpr uint32_t kChangeBytes = 6;
// Leaves times frames an input may play; an effect that reaches its leaf
// bound has shown what it does with it after a frame or two, and the
// replay of the test build runs many inputs.
constexpr uint32_t kLeafFrameBudget = 1024;

// A built effect and the offset of its first leaf control's record.
struct Effect {
    effectbuilder::Block block;
    uint32_t firstLeaf;
};
std::vector<Effect> effects();

// The system object on one pass with a camera, and the shared instances
// the data instances' slots hold (not owned by them): slot 0 a texture,
// slot 1 a model, slots 2 and 3 empty.
struct Setting {
    _sSceneManager pass;
    _sCamera camera;
    std::unique_ptr<KivVelkoraSystem> system;
    _sSerial::_sSceneDatabase* db = nullptr;
    HyTexture* texture = nullptr;
    HyModel* model = nullptr;
    effectbuilder::Block slots;
    std::vector<Effect> templates = effects();

    Setting() {
        runtimefixture::start();
        scenePacket::pPacketData = scenePacket::packet_list;
        _sPrimitive::initializeWorkBuffer(0x100000, 2048);
        pass.createPacketList(4096);
        camera.fFar = 100.0f;
        pass.ulSlotNumber = kPass;
        pass.setViewport(0, 0, 640, 480);
        pass.attachCamera(&camera);
        _sSceneManager::entrySceneManager(kPass, &pass);
        system.reset(KivVelkoraSystem::initialize(0, &pass, nullptr, -1));
        scenefixture::SceneOptions options;
        options.version = 0x04112905;  // no GL objects
        options.translucent = options.skeleton = options.parameters = false;
        db = scenefixture::buildScene(options);
        db->initialize();
        texture = new HyTexture(nullptr, 0);
        model = new HyModel(db, false);
        effectbuilder::Resources r;
        for (int32_t id = 1; id <= 4; ++id) r.entries.push_back({std::nullopt, id});
        slots = effectbuilder::build(r);
    }
};

Setting& setting() {
    static Setting s;
    return s;
}

float stepOf(uint8_t b) {
    static constexpr float kSteps[] = {1.0f, 1.0f, 2.0f, 0.5f, 0.0f, 1e-7f, -1.0f, 1e9f};
    return kSteps[b & 7];
}

// The frame's end as the renderer makes it: the pass's callbacks (the
// drawing environments' end-of-frame work) run, the packets are dropped.
void endFrame(_sSceneManager& pass) {
    for (uint32_t i = 0; i < pass.ulPacketNumber; ++i) {
        const scenePacket* p = pass.pPacketList[i];
        if (p->kind == scenePacket::kKIND_CALLBACK && p->callback.proc != nullptr) p->callback.proc(p->callback.data);
    }
    _sScene::execute();
}

// Every branch within the bound; the trunk's live leaves.
uint32_t checkBounds(VkkTrunk& trunk) {
    const _vkkTrunkStatus& t = trunk.TrunkStatus();
    uint32_t leaves = 0;
    for (uint32_t b = 0; t.branches != nullptr && b < t.branchNum; ++b) {
        if (const _vkkBranch* branch = t.branches[b]) {
            require(branch->LeafCount() <= _vkkBranch::kMaxBranchLeaves);
            leaves += branch->LeafCount();
        }
    }
    return leaves;
}

// A branch id to steer by: every branch (-1) or a small id, as the
// effects' records carry.
long someBranchId(uint8_t pick) { return pick & 1 ? -1 : static_cast<long>(pick >> 1) - 2; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kControlBytes || size > kControlBytes + 64 * kChangeBytes) return 0;
    Setting& s = setting();
    const effectbuilder::Block& effect = s.templates[(data[0] >> 2) % s.templates.size()].block;
    const uint8_t entry = data[0] & 3, calls = data[2];
    const float step = stepOf(data[1]);
    const int frames = 1 + (data[3] & 7);
    effectbuilder::Block block = effectbuilder::fromBytes(effect.data(), effect.size());
    const uint32_t words = effect.pof0 / 4;
    for (size_t at = kControlBytes; at + kChangeBytes <= size; at += kChangeBytes) {
        uint32_t flip;
        std::memcpy(&flip, data + at + 2, 4);
        const uint32_t word = (data[at] | data[at + 1] << 8) % words;
        block.put32(word * 4, block.get32(word * 4) ^ flip);
    }
    {
        VkkDataInst inst(block.chunk());
        inst.AttachResource(s.slots.chunk(), nullptr);
        inst.OverwriteResourceInstance(s.texture, VkkDataInst::kTAG_HTEX, 1, 0, 0);
        inst.OverwriteResourceInstance(s.model, VkkDataInst::kTAG_HMDL, 2, 0, 0);
        VkkTrunk trunk(1.0f);
        const int started = trunk.Start(&inst, entry, nullptr, nullptr, nullptr);
        uint32_t spent = 0;
        for (int f = 0; f < frames && spent <= kLeafFrameBudget; ++f) {
            const long id = someBranchId(data[(f + 1) % size]);
            const uint8_t at = static_cast<uint8_t>(f * 8);
            if (started && (calls >> (f & 7) & 1) != 0) {
                switch ((calls + f) & 7) {
                case 0: trunk.StartBranch(id, f & 1); break;
                case 1: trunk.FinishBranch(id); break;
                case 2: trunk.SetCurrentMomlistId(id, id, static_cast<long>(data[at % size]) - 1); break;
                case 3: trunk.SetMomentumControlId(id, data[at % size], f, -f); break;
                case 4:
                    trunk.ChangeCurrertModel(id, id, static_cast<int8_t>(data[at % size]));
                    trunk.ChangeCurrertTexture(id, -1, data[(at + 1) % size]);
                    break;
                case 5: trunk.setFrame(static_cast<float>(data[at % size] & 31)); break;
                case 6:
                    trunk.StopCreation(id);
                    trunk.SleepBranch(-1);
                    trunk.ResumeBranch(id);
                    trunk.ResumeCreation(-1);
                    break;
                default: trunk.Restart(); break;
                }
            }
            trunk.ServerExec(step);
            s.system->preTrunkDraw();
            trunk.ServerDraw();
            trunk.ServerPostExec();
            s.system->postTrunkDraw();
            endFrame(s.pass);
            spent += checkBounds(trunk);
            trunk.IsEnd();
            trunk.IsBranchRunning(id);
            trunk._getTopMatrixPtr();
            trunk._getObjectPtr(id);
        }
    }
    HyEnv::setCurrent(kPass);
    return 0;
}

namespace {

// The effects the input changes: 0 quads and objects, chained, repeated,
// with timed messages and a branch following another; 1 hierarchical
// leaves three deep, children placed on their parents' nodes, with every
// clip test.
std::vector<Effect> effects() {
    using namespace effectbuilder;
    std::vector<Effect> out;
    auto leaf = [](Branch& b, uint32_t type, float count) -> Leaf& {
        Leaf& l = b.leaves.emplace_back();
        l.record.flags = 0x1;
        l.record.objectType = type;
        l.record.lifeMin = 6.0f;
        l.record.lifeMax = 9.0f;
        l.record.interval = 2.0f;
        l.record.duration = -1.0f;
        l.record.probability = 100.0f;
        l.record.countMin = count;
        l.record.countMax = count + 2.0f;
        l.record.nearSq = 100.0f;
        l.record.farSq = 400.0f;
        l.record.farProbability = 50.0f;
        l.record.farCountMin = 1.0f;
        l.record.farCountMax = -1.0f;
        l.record.quadX0 = l.record.quadY0 = -1.0f;
        l.record.quadX1 = l.record.quadY1 = 1.0f;
        return l;
    };
    auto moms = [](Leaf& l, int32_t listId, uint32_t matrixMode) {
        MomList& list = l.lists.emplace_back();
        list.record.id = listId;
        list.record.matrixMode = matrixMode;
        Mom& translate = list.moms.emplace_back();
        translate.record.id = 1;  // Add
        translate.param = Param().f32(0.5f).f32(0.0f).f32(0.25f).u32(0).s32(0).s32(0);
        Mom& rotate = list.moms.emplace_back();
        rotate.record.id = 20;  // Normal
        rotate.record.end = 4.0f;
        rotate.param = Param().f32(10.0f).f32(20.0f).f32(30.0f).u32(0);
        Mom& missing = list.moms.emplace_back();
        missing.record.id = listId == 2 ? 9999u : 40u;  // list 2 names no module
        missing.param = Param().f32(1.0f).f32(2.0f).f32(1.0f).u32(0);
    };

    // Quads and objects, chained, repeated, with timed messages.
    {
        Data d;
        Trunk& t = d.trunks.emplace_back().emplace();
        t.record.end = 12.0f;
        t.messages = {{0.0f, 1, 2}, {3.0f, 3, 4}};
        Branch& a = t.branches.emplace_back();
        a.record.flags = 0x1 | 0x20;
        a.record.end = 4.0f;
        a.record.repeat = 2;
        a.chains = {{0x3, 0, 1}};
        moms(leaf(a, 8, 2.0f), 1, 0);
        a.leaves.back().resources[0] = {0};
        moms(leaf(a, 0, 1.0f), 1, 1);
        a.leaves.back().resources[0] = {1};
        a.leaves.back().resources[3] = {0};
        Branch& b = t.branches.emplace_back();
        b.record.id = 1;
        b.record.end = -1.0f;
        b.record.coordMode = 2;
        b.record.coordBranch = 0;
        b.record.coordNode = -1;
        moms(leaf(b, 7, 3.0f), 2, 2);
        Block block = build(d);
        out.push_back({block, d.trunks[0]->branches[0].leaves[0].at});
    }
    // Hierarchical leaves three deep, children placed on the parents' nodes.
    {
        Data d;
        Trunk& t = d.trunks.emplace_back().emplace();
        t.record.end = -1.0f;
        t.record.flags = 0x1B;  // both clip tests
        t.record.clipXY = 50.0f;
        t.record.clipZ = 1000.0f;
        Branch& b = t.branches.emplace_back();
        b.record.flags = 0x1 | 0x100 | 0x18;
        b.record.end = -1.0f;
        b.record.clipXY = 20.0f;
        for (uint32_t type : {0u, 7u, 8u}) {
            Leaf& l = leaf(b, type, 2.0f);
            l.record.childCoordMode = 1;
            l.record.childNode = 1;
            l.record.flags |= 0x3C;  // every leaf clip test
            l.record.clipXY = 5.0f;
            l.resources[0] = {type == 0 ? 1 : 0};
            if (type == 0) l.resources[3] = {0};
            moms(l, 1, 0);
        }
        Block block = build(d);
        out.push_back({block, d.trunks[0]->branches[0].leaves[0].at});
    }
    return out;
}

}  // namespace

extern "C" void courtsideFuzzSeeds(std::vector<std::string>* seeds) {
    Setting& s = setting();
    auto seed = [&](uint8_t effect, uint8_t calls, uint8_t frames, std::vector<std::pair<uint32_t, uint32_t>> set) {
        std::string in = {static_cast<char>(effect << 2), 0, static_cast<char>(calls), static_cast<char>(frames)};
        const effectbuilder::Block& b = s.templates[effect].block;
        for (auto [at, value] : set) {
            const uint32_t flip = b.get32(at) ^ value;
            in += {static_cast<char>(at / 4), static_cast<char>(at / 4 >> 8)};
            in.append(reinterpret_cast<const char*>(&flip), 4);
        }
        seeds->push_back(in);
    };
    auto f32 = [](float f) {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        return u;
    };
    seed(0, 0x00, 12, {});
    seed(0, 0xFF, 15, {});
    seed(1, 0x5A, 10, {});
    // A first leaf control asking for a count far past the bound, endless
    // lives and an emission every frame.
    for (uint8_t e = 0; e < 2; ++e) {
        const uint32_t leaf = s.templates[e].firstLeaf;
        seed(e, 0x24, 15,
             {{leaf + offsetof(_vkdLeafControl, countMin), f32(1e9f)},
              {leaf + offsetof(_vkdLeafControl, countMax), f32(-1.0f)},
              {leaf + offsetof(_vkdLeafControl, lifeMin), f32(-1.0f)},
              {leaf + offsetof(_vkdLeafControl, interval), f32(0.5f)}});
    }
    // Counts and a module list reference past their arrays.
    const uint32_t leaf = s.templates[0].firstLeaf;
    seed(0, 0x81, 8,
         {{leaf + offsetof(_vkdLeafControl, momListNum), 0x7FFFFFFFu},
          {leaf + offsetof(_vkdLeafControl, objectType), 8u}});
}
