// A leaf made by the runtime over one module list of a built effect block:
// the families registered in a fresh server, a probe module that records
// what is sent to it, and texture resources (databases of n textures) in
// the data instance's slots. exec runs the leaf's exec on a unit parent;
// post its post-exec (which clears what was sent and advances the time).
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "effect/draw/hy_resource.h"
#include "effect/runtime/vkk_data_instance.h"
#include "effect/runtime/vkk_leaf.h"
#include "effect/runtime/vkk_mom_server.h"
#include "tools/writers/EffectBuilder.h"

namespace leafrig {

// Records the sums sent this tick by id; cleared by the leaf's post-exec.
class Probe : public _vkkMomBase {
public:
    static constexpr unsigned long kId = 0x7E5;
    using _vkkMomBase::_vkkMomBase;
    void SetExternControlParam(unsigned long id, float v) override { sums[id] += v; }
    void ClearExternControlParam() override { sums.clear(); }
    static _vkkMomBase* SetUp(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l) { return new Probe(t, b, l); }
    static unsigned long GetId() { return kId; }
    std::map<unsigned long, float> sums;
};

struct LeafRig {
    // Texture resources first: they outlive the data instance that holds them.
    std::vector<_sSerial::_sSceneDatabase*> databases;
    std::vector<std::unique_ptr<HyTexture>> textures;
    effectbuilder::Data d;
    effectbuilder::Block block;
    effectbuilder::Block resources;
    std::optional<VkkDataInst> inst;
    VkkMomServer server;
    _vkkTrunkStatus trunk{};
    _vkkBranchStatus branch{};
    std::unique_ptr<_vkkLeaf> leaf;

    explicit LeafRig(uint32_t objectType);
    ~LeafRig();
    effectbuilder::Leaf& control();
    // Appends a module to the list.
    effectbuilder::Mom& add(unsigned long id, effectbuilder::Param param = {}, float start = 0.0f, float end = -1.0f,
                            uint32_t flags = 0);
    effectbuilder::Mom& probe() { return add(Probe::kId, effectbuilder::Param().u32(0)); }
    // One texture resource per count, in slots 0, 1, ...; resource list
    // `list` of the leaf control refers to them in order.
    void texturesOf(std::vector<int16_t> counts, int list);
    // The leaf of emission (num, index).
    _vkkLeaf& make(uint32_t num = 1, uint32_t index = 0);
    void exec(float r = 1.0f);
    void post();
    void tick(float r = 1.0f) {
        exec(r);
        post();
    }
    _vkkLeafStatus& status() { return leaf->leafStatus; }
    _vkkMomBase* mom(int i) const;
    template <class T>
    T* as(int i) const {
        return dynamic_cast<T*>(mom(i));
    }
};

// A target-id list.
effectbuilder::Param targets(std::vector<uint32_t> ids);

}  // namespace leafrig
