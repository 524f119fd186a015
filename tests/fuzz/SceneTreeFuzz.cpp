// Fuzz target: node trees built from the skeletons of scene files. Whatever
// the bone data (parent and blend indices, bone links, shapes), building,
// updating, queuing, grafting, replacing, copying and removing stay inside
// the trees' tables: each node reachable from the root is found by its id,
// and every node goes with the tree.
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/object/ClassObject.h"
#include "runtime/object/Serializer.h"
#include "runtime/object/System.h"
#include "src/scene/Tree.h"
#include "src/serial/Bone.h"
#include "src/serial/Skeleton.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/PacketQueue.h"
#include "tools/writers/SkeletonFixture.h"

namespace {

using namespace _sSerial;
using fuzz::require;

// Large enough for any real model; keeps a lying count from asking for
// gigabytes of skinning matrices in the harness.
constexpr uint32_t kMaxBlend = 4096;

bool usable(const _sSkeleton* s) { return s != nullptr && s->blendBoneNumber <= kMaxBlend; }

void check(const _sTree& tree) {
    uint32_t reached = 0;
    for (_sNode* n = tree.pRoot; n != nullptr && reached <= tree.ulNodeNumber; n = n->getNext()) {
        ++reached;
        require(n->isType(_sNode::kTYPE_SCENE_NODE));
        require(tree.getNodeByName(n->getName(), 0) != nullptr);
    }
    require(reached <= tree.ulNodeNumber);
    require(tree.getNodeNumber(_sNode::kTYPE_NODE) == reached);
}

void exercise(_sSceneDatabase* db, _sSceneManager* manager) {
    std::vector<_sSkeleton*> skeletons;
    for (int32_t i = 0; i < db->skeleton.count; ++i)
        if (usable(db->skeleton.data[i])) skeletons.push_back(db->skeleton.data[i]);
    if (skeletons.empty()) return;
    _sTree a, b;
    a.initialize(manager, db, skeletons.front());
    b.initialize(manager, db, skeletons.back());
    a.setEnableCulling(true);
    a.update();
    a.addScene();
    check(a);
    check(b);
    // Graft every bone of the other skeleton somewhere, replace a node.
    _sSkeleton* donor = skeletons.back();
    for (int32_t i = 0; i < donor->bone.count && i < 8; ++i) {
        _sBone* bone = donor->bone.data[i];
        a.appendBone(static_cast<uint32_t>(i), bone, donor);
        if (_sNode* n = a.getNode(static_cast<uint32_t>(i) + 1)) a.setNodeBone(n, bone);
    }
    if (a.pRoot != nullptr && a.pRoot->getChild() != nullptr && donor->bone.count > 0)
        a.swapBone(static_cast<_sSceneNode*>(a.pRoot->getChild()), donor->bone.data[0], donor);
    a.update();
    a.addScene();
    check(a);
    a.copyModelWorldMatrix(&b);
    b.copyModelWorldMatrix(&a);
    if (b.pRoot != nullptr && b.pRoot->getChild() != nullptr) {
        _sNode* child = b.pRoot->getChild();
        b.pRoot->pChild = nullptr;
        b.removeNode(child);
    }
    b.update();
    check(b);
    a.reportRoot();
    testsupport::clearPackets(*manager);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = (pelorin::System::initializeSystem(0), true);
    (void)started;
    if (size > (1u << 22)) return 0;
    const scenefixture::Bytes file(data, data + size);
    pelorin::Serializer serializer;
    pelorin::Object* root = scenefixture::readScene(serializer, file, "qfo");
    if (auto* db = pelorin::dynamicCast<_sSceneDatabase>(root)) {
        _sCamera camera;
        camera.vEye = {0, 0, 5};
        camera.setLookAt();
        camera.setPerspective(1.0f, 1.0f, 1.0f, 100.0f);
        _sSceneManager manager;
        manager.attachCamera(&camera);
        manager.createPacketList(256);
        exercise(db, &manager);
        manager.destroyPacketList();
    }
    if (root != nullptr) root->unlink();
    return 0;
}

extern "C" void courtsideFuzzSeeds(std::vector<std::string>* seeds) {
    static const bool started = (pelorin::System::initializeSystem(0), true);
    (void)started;
    skeletonfixture::Scene two = skeletonfixture::skinnedBody(12);
    two.shapes.push_back({"box", false, {0, 0, 0, 1}});
    two.skeletons.push_back({"arm", 2, {{"a0", -1, 0, 1}, {"a1", 0, 1, 0}, {"a2", 0, -1, 1}, {"a3", 1, 5, 1}}});
    for (const skeletonfixture::Scene& scene : {skeletonfixture::skinnedBody(7), two}) {
        _sSceneDatabase* db = skeletonfixture::build(scene);
        const scenefixture::Bytes file = scenefixture::writeScene(db, "qfo");
        seeds->emplace_back(file.begin(), file.end());
        db->unlink();
    }
}
