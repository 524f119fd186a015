// Fuzz target: effect resource blocks (VKRS) from any bytes, attached to a
// data instance as the scene framework attaches them: every resource chunk
// read as a scene database, else as an object (motion, text table, camera),
// with its size cut to the block. Whatever the bytes, the table has at most
// one slot per entry the block holds, every slot holds nothing or an
// instance of one of the kinds, typed lookups agree with the kinds, slot
// indices from data outside the table find nothing, a second attach fills
// no occupied slot, and detaching puts everything back (the scene database
// table, the animation registry, the waiting databases).
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "effect/runtime/vkk_data_instance.h"
#include "src/scene/SceneManager.h"
#include "tests/effect/runtime/RuntimeFixture.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

using fuzz::require;
using runtimefixture::Bytes;

constexpr uint8_t kPass = 1;

// The data the instance is built over: one leaf control per object type that
// checks resources, each list referring to slots in and outside any table.
struct Setting {
    effectbuilder::Block data;
    _sSceneManager pass;

    Setting() {
        runtimefixture::start();
        effectbuilder::Data d;
        auto& branch = d.trunks.emplace_back().emplace().branches.emplace_back();
        for (uint32_t type : {0u, 4u, 8u, 2u}) {
            auto& leaf = branch.leaves.emplace_back();
            leaf.record.objectType = type;
            leaf.resources[0] = {0, 1, 2};
            leaf.resources[1] = {-1, 3};
            leaf.resources[2] = {4, 1000, -2};
            leaf.resources[3] = {5, 6, 7, 8};
        }
        data = effectbuilder::build(d);
        pass.ulSlotNumber = kPass;
        _sSceneManager::entrySceneManager(kPass, &pass);
        HyEnv::createHyEnv(&pass, false);
    }
};

Setting& setting() {
    static Setting s;
    return s;
}

bool knownKind(uint32_t kind) {
    return kind == 0 || kind == VkkDataInst::kTAG_HMDL || kind == VkkDataInst::kTAG_HTEX ||
           kind == VkkDataInst::kTAG_HMOT || kind == VkkDataInst::kTAG_HDFT || kind == VkkDataInst::kTAG_HCAM;
}

void check(VkkDataInst& inst, uint32_t slots) {
    for (int64_t s = -2; s <= int64_t(slots) + 2; ++s) {
        const auto slot = static_cast<int32_t>(s);
        const uint32_t kind = inst.GetResourceKind(slot);
        void* p = inst.GetResourcePtr(slot);
        require(knownKind(kind));
        require((kind != 0) == (p != nullptr));
        if (s < 0 || s >= slots) require(p == nullptr);
        require((inst.GetModel(slot) != nullptr) == (kind == VkkDataInst::kTAG_HMDL));
        require((inst.GetTexture(slot) != nullptr) == (kind == VkkDataInst::kTAG_HTEX));
        require((inst.GetMotion(slot) != nullptr) == (kind == VkkDataInst::kTAG_HMOT));
        require((inst.GetFont(slot) != nullptr) == (kind == VkkDataInst::kTAG_HDFT));
        require((inst.GetCamera(slot) != nullptr) == (kind == VkkDataInst::kTAG_HCAM));
        if (HyModel* m = inst.GetModel(slot)) require(m->database != nullptr);
        if (HyTexture* t = inst.GetTexture(slot)) require(t->database != nullptr);
    }
    inst.SetCurrentBranchData(0);
    for (uint32_t l = 0; inst.SetCurrentLeafData(l) == 1; ++l)
        (void)inst.CheckVirtualResourceAttached(inst.GetCurrentLeafData());
}

uint32_t usedSceneSlots() {
    uint32_t n = 0;
    for (uint32_t id = 1; id < _sSerial::_sSceneDatabase::kTABLE_SIZE; ++id)
        if (_sSerial::_sSceneDatabase::get(id) != nullptr) ++n;
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The solve's failure lines would flood the run.
    static const bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr;
    (void)quiet;
    if (size > (1u << 20)) return 0;
    Setting& s = setting();
    std::unique_ptr<uint8_t[]> copy(new uint8_t[size == 0 ? 1 : size]);
    if (size != 0) std::memcpy(copy.get(), data, size);
    const IzChunk block(copy.get(), static_cast<uint32_t>(size));
    {
        VkkDataInst inst(s.data.chunk());
        require(inst.AttachResource(block, nullptr) == 1);
        const uint32_t slots = inst.GetSlotNum();
        require(slots <= size / 8);
        check(inst, slots);
        std::vector<void*> first(slots);
        for (uint32_t i = 0; i < slots; ++i) first[i] = inst.GetResourcePtr(static_cast<int32_t>(i));
        require(inst.AttachResource(block, nullptr) == 2);
        for (uint32_t i = 0; i < slots; ++i)
            if (first[i] != nullptr) require(inst.GetResourcePtr(static_cast<int32_t>(i)) == first[i]);
        check(inst, slots);
        inst.DetachResource(1, 0);
        check(inst, slots);
    }
    HyContainer::DeleteAll();
    require(HyEnv::g_pSceneDatabaseMap == nullptr || HyEnv::g_pSceneDatabaseMap->empty());
    require(usedSceneSlots() == 0);
    require(vrl::AnimDatabase::searchEmptyID() == 1);
    return 0;
}

extern "C" void courtsideFuzzSeeds(std::vector<std::string>* seeds) {
    setting();
    using runtimefixture::resourceBlock;
    auto text = [](effectbuilder::Block b) { return b.bytes(); };
    const Bytes model = runtimefixture::sceneChunk(true);
    const Bytes textures = runtimefixture::sceneChunk(false);
    const Bytes motion = runtimefixture::motionChunk(8);
    const Bytes table = runtimefixture::textTableChunk("board");

    // Every kind, two cameras of one name and one on a pass without an
    // environment.
    seeds->push_back(text(resourceBlock({{model, 1},
                                         {textures, 2},
                                         {motion, 3},
                                         {table, 4},
                                         {runtimefixture::cameraChunk("wide", kPass), 5},
                                         {runtimefixture::cameraChunk("wide", kPass, 3.0f), 6},
                                         {runtimefixture::cameraChunk("far", 7), 7},
                                         {{}, 8}})));

    // Sizes past the end: an object chunk's and a scene chunk's own figure.
    Bytes longObject = motion;
    const uint32_t huge = 0xFFFFFFF0u;
    std::memcpy(longObject.data() + 8, &huge, 4);
    Bytes longScene = textures;
    std::memcpy(longScene.data(), "QQQQ", 4);
    std::memcpy(longScene.data() + 4, &huge, 4);
    Bytes cut(model.begin(), model.begin() + static_cast<std::ptrdiff_t>(model.size() / 3));
    seeds->push_back(text(resourceBlock({{longScene, 1}, {longObject, 2}, {cut, 3}})));

    // Wrong kinds: an object of another class and bytes of nothing.
    auto* stray = pelorin::createObject<_sSerial::_sTexture>();
    seeds->push_back(
        text(resourceBlock({{runtimefixture::objectChunk(stray, "stray"), -1}, {Bytes(40, 0xA5), 2}, {motion, 3}})));

    // Entries claiming more than the block holds, and one leading past it.
    effectbuilder::Block claims = resourceBlock({{table, 1}, {motion, 2}});
    claims.put32(0x14, 0x00100000u);
    seeds->push_back(claims.bytes());
    effectbuilder::Block past = resourceBlock({{table, 1}, {motion, 2}});
    past.put32(0x1C + 8, past.size() + 64);
    past.put16(0x0C, past.get32(0x0C) | kVkkSolved);
    seeds->push_back(past.bytes());
}
