/*
 * Builds an effect of one trunk, one branch and one leaf in memory and drives that leaf directly,
 * with plain status records in place of a running trunk and branch. The constructor lays down the
 * description and fills the module server; modules and textures must be added before make, which
 * turns the description into a block, a data instance and a leaf. After that exec and post form
 * the two halves of a tick, sharing the trunk's rate and the instance's cursor.
 */
#include "tests/effect/module/LeafRig.h"

#include "effect/draw/hy_env.h"
#include "effect/module/vkm_surface_table.h"
#include "runtime/object/ClassObject.h"
#include "src/serial/SceneDatabase.h"
#include "tests/src/serial/SerialTestSupport.h"

namespace leafrig {

using namespace effectbuilder;

LeafRig::LeafRig(uint32_t objectType) {
    serialtest::startObjectSystem();
    Leaf& l = d.trunks.emplace_back().emplace().branches.emplace_back().leaves.emplace_back();
    l.record.objectType = objectType;
    l.record.lifeMin = -1.0f;
    l.record.lifeMax = -1.0f;
    l.record.inheritRotation = 1;
    l.lists.emplace_back();
    server.AttachMomentum(&Probe::SetUp, &Probe::GetId);
    VkmAttachMaterialColorMomentums(&server);
    VkmAttachTextureMomentums(&server);
    VkmAttachUvMomentums(&server);
    VkmAttachSendParamMomentums(&server);
    trunk.baseRate = 1.0f;
    trunk.execRate = 1.0f;
    trunk.color = {1.0f, 1.0f, 1.0f, 1.0f};
    trunk.momServer = &server;
}

// Users go before what they point to: the leaf before the data instance, the textures before the
// databases they were made from.
LeafRig::~LeafRig() {
    leaf.reset();
    inst.reset();
    textures.clear();
    for (auto* db : databases) db->unlink();
    // A 3D-object leaf hands its object to the drawing layer's deferred
    // deletion.
    HyContainer::DeleteAll();
}

Leaf& LeafRig::control() { return d.trunks[0]->branches[0].leaves[0]; }

Mom& LeafRig::add(unsigned long id, Param param, float start, float end, uint32_t flags) {
    Mom& m = control().lists[0].moms.emplace_back();
    m.record.id = static_cast<uint32_t>(id);
    m.record.start = start;
    m.record.end = end;
    m.record.flags = flags;
    m.param = std::move(param);
    return m;
}

void LeafRig::texturesOf(std::vector<int16_t> counts, int list) {
    for (size_t i = 0; i < counts.size(); ++i) {
        auto* db = pelorin::createObject<_sSerial::_sSceneDatabase>();
        db->setTextureNumber(static_cast<uint32_t>(counts[i]));
        databases.push_back(db);
        textures.push_back(std::make_unique<HyTexture>(db, 0));
        // Lists are counted from 1, so list 2 is stored at resources[1].
        control().resources[list - 1].push_back(static_cast<int32_t>(i));
    }
}

_vkkLeaf& LeafRig::make(uint32_t num, uint32_t index) {
    block = build(d);
    inst.emplace(block.chunk());
    if (!textures.empty()) {
        Resources r;
        // The entries carry no data, just the ids 100, 101 and so on, under which the live
        // textures are put in below.
        for (size_t i = 0; i < textures.size(); ++i) r.entries.push_back({std::nullopt, static_cast<int32_t>(100 + i)});
        resources = build(r);
        inst->AttachResource(resources.chunk(), nullptr);
        for (size_t i = 0; i < textures.size(); ++i)
            inst->OverwriteResourceInstance(textures[i].get(), VkkDataInst::kTAG_HTEX, static_cast<int32_t>(100 + i), 0, 0);
    }
    inst->SetCurrentBranchData(0);
    inst->SetCurrentLeafData(0);
    trunk.dataInst = &*inst;
    branch.dataInst = &*inst;
    branch.trunkStatus = &trunk;
    leaf = std::make_unique<_vkkLeaf>(&trunk, &branch, _vkkLeafSetup{num, index, 0, 0, 0});
    return *leaf;
}

void LeafRig::exec(float r) {
    trunk.execRate = r;
    IzMatrix parent;
    IzMatrixUnit(&parent);
    inst->SetCurrentLeafData(0);
    leaf->ServerExec(&parent);
}

// Call after exec: the branch counter advances by the rate exec stored, so exec(0.5) then post
// adds 0.5.
void LeafRig::post() {
    inst->SetCurrentLeafData(0);
    leaf->ServerPostExec();
    branch.counter += trunk.execRate;
}

// Walks the leaf's module chain; an index past its end gives null, which as() passes on.
_vkkMomBase* LeafRig::mom(int i) const {
    _vkkMomBase* m = leaf->moms;
    for (; m != nullptr && i > 0; --i) m = m->next;
    return m;
}

Param targets(std::vector<uint32_t> ids) {
    std::vector<Param> items;
    for (uint32_t id : ids) items.push_back(Param().u32(id));
    return Param().list(std::move(items));
}

}  // namespace leafrig
