// What the playback tests share: the object system, a character skeleton
// of named bones (and a second, small one) as a scene database, animation
// databases registered for the length of a test, and readers of node
// matrices.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "anim/AnimDatabase.h"
#include "anim/SceneObject.h"
#include "src/serial/SceneDatabase.h"
#include "tests/src/serial/SerialTestSupport.h"
#include "tools/writers/AnimFixture.h"
#include "tests/support/PacketQueue.h"
#include "tools/writers/SkeletonFixture.h"

namespace animplay {

// Bones of the skeleton "body", by index (node ids equal them): "quad"
// carries the one shape.
inline const std::vector<std::string> kBodyBones = {"root",  "Hip",   "Foot_L", "Foot_R", "Hand_R", "eye_L",
                                                     "eye_R", "Leg_r", "Leg_l",  "Arm_R",  "Arm_R",  "quad"};
constexpr uint32_t kRoot = 0, kHip = 1, kFootL = 2, kFootR = 3, kHandR = 4, kEyeL = 5, kEyeR = 6, kLegLowerR = 7,
                   kLegLowerL = 8, kQuad = 11;

// "body" (the bones above, all under Hip but root and the eyes under root)
// and "extra": Hand_R - tip.
inline skeletonfixture::Scene character() {
    skeletonfixture::Scene scene;
    scene.name = "character";
    scene.shapes = {{"quad", false, {0.0f, 0.0f, 0.0f, 1.0f}}};
    skeletonfixture::Skeleton body;
    body.name = "body";
    for (size_t i = 0; i < kBodyBones.size(); ++i) {
        skeletonfixture::Bone bone;
        bone.name = kBodyBones[i];
        bone.parent = i == 0 ? -1 : (i == kEyeL || i == kEyeR || i == kHip) ? 0 : 1;
        bone.shape = i == kQuad ? 0 : -1;
        bone.local = skeletonfixture::move(0.0f, 1.0f, 0.0f);
        body.bones.push_back(bone);
    }
    scene.skeletons = {body, {"extra", 0, {{"Hand_R", -1}, {"tip", 0}}}};
    return scene;
}

// A node property with translation x = offset + frame (one sample a frame)
// and the rest at the defaults.
inline animfixture::Node moving(const std::string& name, int32_t frames, float offset) {
    animfixture::Node node;
    node.name = name;
    node.curves = {animfixture::ramp(frames, offset), {}, {}, {}, {}, {}, {}, {}, {}, {}};
    return node;
}

class Play : public ::testing::Test {
protected:
    static void SetUpTestSuite() { serialtest::startObjectSystem(); }

    void SetUp() override {
        scene = skeletonfixture::build(character());
        manager.createPacketList(16);
    }

    void TearDown() override {
        testsupport::clearPackets(manager);
        manager.destroyPacketList();
        objects.clear();
        vrl::AnimDatabase::terminate();
        if (scene != nullptr) scene->unlink();
    }

    // Registered (its node properties numbered by name) until the test ends.
    static vrl::AnimDatabase* registered(const animfixture::Database& spec) {
        vrl::AnimDatabase* db = animfixture::build(spec);
        EXPECT_NE(db, nullptr);
        vrl::AnimDatabase::registAnimDatabase(db, vrl::AnimDatabase::searchEmptyID());
        return db;
    }

    // A scene object of every skeleton of the character (or none), 4 slots,
    // 2 rows of 3 entries, on the pass with the test's camera.
    vrl::SceneObject& object(bool withScene = true, bool perBone = false, uint32_t skeleton = vrl::SceneObject::kALL_SKELETON) {
        manager.attachCamera(&camera);
        objects.push_back(std::make_unique<vrl::SceneObject>(&manager, withScene ? scene : nullptr, perBone, skeleton,
                                                             4, 2, 3));
        return *objects.back();
    }

    static _sSceneNode* node(const vrl::SceneObject& o, uint32_t tree, const char* name, unsigned long n = 0) {
        return static_cast<_sSceneNode*>(o._ppTree[tree]->getNodeByName(name, n));
    }
    static _sSceneNode* node(const vrl::SceneObject& o, uint32_t id) {
        return static_cast<_sSceneNode*>(o._ppTree[0]->getNode(id));
    }
    static float localX(const _sSceneNode* n) { return n->mtxL.m[0][3]; }

    _sSerial::_sSceneDatabase* scene = nullptr;
    _sCamera camera;
    _sSceneManager manager;
    std::vector<std::unique_ptr<vrl::SceneObject>> objects;
};

}  // namespace animplay
