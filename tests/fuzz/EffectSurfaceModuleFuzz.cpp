// Fuzz target: the send-parameter, colour, texture and UV modules over any
// parameter block, run by a real leaf. The first bytes pick the module, the
// tick step, the record flags, the window, the leaf's object type, its
// textures' counts and the camera; the rest is the module's parameter block
// inside a built effect block, so the lists it refers to lead anywhere in
// that block. A UV receiver follows the module, so senders have a target.
// A module refuses its data or runs: every read stays inside the block,
// every texture number shown exists, and no tick hangs.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "effect/draw/hy_env.h"
#include "effect/draw/hy_resource.h"
#include "effect/module/vkm_surface_table.h"
#include "effect/runtime/vkk_data_instance.h"
#include "effect/runtime/vkk_leaf.h"
#include "runtime/object/ClassObject.h"
#include "src/scene/SceneManager.h"
#include "src/serial/SceneDatabase.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/src/serial/SerialTestSupport.h"
#include "tools/writers/EffectBuilder.h"

namespace {

using fuzz::require;

float stepOf(uint8_t b) {
    static constexpr float kSteps[] = {1.0f, 0.0f, 0.5f, 2.0f, 1e-7f, 1e9f, -1.0f, 0.25f};
    return kSteps[b & 7];
}

// Every row of the four families.
std::vector<VkmMomentumRow> allRows() {
    std::vector<VkmMomentumRow> out;
    for (auto* table : {&VkmMaterialColorMomentums, &VkmTextureMomentums, &VkmUvMomentums, &VkmSendParamMomentums}) {
        size_t n = 0;
        const VkmMomentumRow* rows = table(&n);
        out.insert(out.end(), rows, rows + n);
    }
    return out;
}

// A pass with its camera and environment (for the camera's direction and
// distance), two texture resources and the module server, made once.
struct Setting {
    _sSceneManager pass;
    _sCamera camera;
    _sSerial::_sSceneDatabase* databases[2] = {};
    std::unique_ptr<HyTexture> textures[2];
    std::vector<VkmMomentumRow> rows = allRows();
    VkkMomServer server;

    Setting() {
        serialtest::startObjectSystem();
        pass.ulSlotNumber = 3;
        pass.attachCamera(&camera);
        HyContainer::Init(512);
        HyEnv::createHyEnv(&pass, true);
        for (int i = 0; i < 2; ++i) {
            databases[i] = pelorin::createObject<_sSerial::_sSceneDatabase>();
            textures[i] = std::make_unique<HyTexture>(databases[i], 0);
        }
        VkmAttachMaterialColorMomentums(&server);
        VkmAttachTextureMomentums(&server);
        VkmAttachUvMomentums(&server);
        VkmAttachSendParamMomentums(&server);
    }
};

Setting& setting() {
    static Setting s;
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8 || size > 4096) return 0;
    Setting& s = setting();
    const VkmMomentumRow& row = s.rows[data[0] % s.rows.size()];
    const float r = stepOf(data[1]);
    static constexpr uint32_t kTypes[] = {_vkkLeaf::kOBJECT_QUAD, _vkkLeaf::kOBJECT_3D, _vkkLeaf::kOBJECT_MOTION};
    const uint32_t type = kTypes[(data[4] & 3) % 3];
    s.databases[0]->setTextureNumber(data[5] & 0x1F);
    s.databases[1]->setTextureNumber(data[5] >> 5);
    s.camera.vEye = {0.0f, 0.0f, static_cast<float>(data[6])};
    s.camera.mtxView = _sSerial::_sMatrix34::unit;
    if ((data[6] & 1) != 0) {
        s.camera.mtxView.m[0][0] = s.camera.mtxView.m[2][2] = 0.0f;
        s.camera.mtxView.m[0][2] = -1.0f;
        s.camera.mtxView.m[2][0] = 1.0f;
    }

    using namespace effectbuilder;
    Data d;
    auto& leaf = d.trunks.emplace_back().emplace().branches.emplace_back().leaves.emplace_back();
    leaf.record.objectType = type;
    leaf.record.lifeMin = leaf.record.lifeMax = -1.0f;
    // Slots 0 and 1 hold textures; 2 is empty; -1 refers to none.
    leaf.resources[0] = {0, 1, 2, -1};
    leaf.resources[3] = {1, 0, -1};
    auto& moms = leaf.lists.emplace_back().moms;
    auto& mom = moms.emplace_back();
    mom.record.id = static_cast<uint32_t>(row.getId());
    mom.record.flags = data[2] & 0xF;
    mom.record.control = 1;
    mom.record.start = static_cast<float>(data[3] & 3);
    mom.record.end = (data[3] & 0x80) != 0 ? -1.0f : static_cast<float>((data[3] >> 2) & 0x1F);
    Param p;
    p.bytes.assign(data + 8, data + size);
    p.bytes.resize((p.bytes.size() + 3) & ~size_t{3});
    mom.param = p;
    auto& receiver = moms.emplace_back();
    receiver.record.id = 303;
    receiver.param = Param().u32(data[7] & 1).s32((data[7] >> 1) & 3);
    Block block = build(d);
    Resources res;
    for (int32_t id : {10, 11, 12}) res.entries.push_back({std::nullopt, id});
    Block resources = build(res);

    VkkDataInst inst(block.chunk());
    inst.AttachResource(resources.chunk(), nullptr);
    for (int i = 0; i < 2; ++i) inst.OverwriteResourceInstance(s.textures[i].get(), VkkDataInst::kTAG_HTEX, 10 + i, 0, 0);
    inst.SetCurrentBranchData(0);
    inst.SetCurrentLeafData(0);
    _vkkTrunkStatus trunk{};
    _vkkBranchStatus branch{};
    trunk.dataInst = &inst;
    trunk.momServer = &s.server;
    trunk.baseRate = 1.0f;
    trunk.execRate = r;
    trunk.color = {1.0f, 1.0f, 1.0f, 1.0f};
    branch.dataInst = &inst;
    branch.trunkStatus = &trunk;
    branch.counter = static_cast<float>(data[1]) * 1000.0f;
    {
        _vkkLeaf l(&trunk, &branch, _vkkLeafSetup{static_cast<uint32_t>(data[2] >> 4) + 1u, static_cast<uint32_t>(data[2] >> 5), 0, 0, 0});
        IzMatrix parent;
        for (int i = 0; i < 24; ++i) {
            IzMatrixUnit(&parent);
            IzMatrixTranslateXYZ(&parent, 0.0f, 0.0f, static_cast<float>(i));
            inst.SetCurrentLeafData(0);
            l.ServerExec(&parent);
            // A texture shown on the quad is one of the resources, with a
            // number it has.
            const _vkkLeafStatus& ls = l.leafStatus;
            if (ls.texture != nullptr) {
                const auto* t = static_cast<const HyTexture*>(ls.texture);
                require(t == s.textures[0].get() || t == s.textures[1].get());
                require(ls.textureSurface == 0 || ls.textureSurface < static_cast<uint32_t>(t->database->getTextureNumber()));
            }
            l.ServerPostExec();
            if (i == 7) l._setMomentumControlId(1, 0, data[size - 1]);
            if (i == 9) l._setMomentumControlId(1, 1, static_cast<long>(data[size - 1]) << 16 | data[size - 2]);
            if (i == 15) l.initializeState(0.0f);
        }
    }
    HyContainer::DeleteCheck();
    HyContainer::DeleteCheck();
    return 0;
}

extern "C" void courtsideFuzzSeeds(std::vector<std::string>* seeds) {
    // Header bytes, then words read as the parameter block.
    auto seed = [&](uint8_t row, uint8_t type, std::vector<uint32_t> words) {
        std::string s = {static_cast<char>(row), 0, 3, static_cast<char>(0x80), static_cast<char>(type),
                         static_cast<char>(0x48), 15, 0};
        s.append(reinterpret_cast<const char*>(words.data()), words.size() * 4);
        seeds->push_back(s);
    };
    const std::vector<uint32_t> small = {0x10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    for (uint8_t row = 0; row < 29; ++row)
        for (uint8_t type = 0; type < 3; ++type) seed(row, type, small);
    // Floats for durations, periods and colours.
    std::vector<uint32_t> floats;
    for (float f : {2.0f, 4.0f, 0.0f, 5.0f, 10.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.5f, 60.0f, 3.0f}) {
        uint32_t w;
        std::memcpy(&w, &f, 4);
        floats.push_back(w);
    }
    for (uint8_t row = 0; row < 29; ++row) seed(row, 0, floats);
}
