// The cloth manager on the headless root: the targets from the cloth-target
// database, a player cloth per player on court with the part mask of the
// player count and screen, the spheres on the players' bones, the
// per-frame placing and stepping, and the switches by slot.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "game/cloth/ClothColli.h"
#include "game/cloth/ClothManager.h"
#include "game/cloth/ClothParam.h"
#include "game/core/Tennis.h"
#include "game/player/Player.h"
#include "game/screen/PendingScreens.h"
#include "game/screen/attract/AdvLoop.h"
#include "src/scene/SceneManager.h"
#include "src/scene/Tree.h"
#include "src/serial/Skeleton.h"
#include "tests/game/cloth/ClothTestSupport.h"
#include "tests/game/match/MatchFixture.h"
#include "tests/src/serial/SerialTestSupport.h"

namespace {

using _sSerial::_sMatrix34;
using _sSerial::_sVector3d;
using testsupport::MatchTest;

// The players' model trees by slot.
_sTree* g_trees[4] = {};

// Stands in for the manager's own model lookup. It finds the slot by comparing addresses with the
// match's players; a player in no slot, or a slot without a tree, gives null, which the manager
// must take as having no model.
_sTree* treeOfSlot(const player& p) {
    for (int i = 0; i < 4; ++i)
        if (g_pTennis->pPlayer_[i] == &p) return g_trees[i];
    return nullptr;
}

using clothtest::Batches;

class ClothManagerTest : public MatchTest {
protected:
    // The lookup and batch hooks have to be in place before a test calls init, because the cloths
    // are built through them. No cloth is made here: each test first chooses its models and its
    // match.
    void SetUp() override {
        MatchTest::SetUp();
        serialtest::startObjectSystem();
        // The body target and, for every player, a costume with the body's
        // two batches.
        clothfixture::TargetMesh body = clothfixture::gridMesh("clothTarget_Spine_M1_N_Shape", 3, 3);
        clothfixture::TargetMesh sleeve = clothfixture::gridMesh("clothTarget_Arm_L_M1_N_Shape", 2, 2);
        // Moved before both the target and the costume copy these positions, so the two agree and
        // the sleeve stands apart from the body.
        for (auto& at : sleeve.positions) at.x += 10.0f;
        targetsDb_ = clothfixture::buildTargets({body, sleeve});
        costume_ = {clothfixture::costumeAt("body", body.positions, true),
                    clothfixture::costumeAt("body", body.positions, false),
                    clothfixture::costumeAt("sleeve", sleeve.positions, true),
                    clothfixture::costumeAt("sleeve", sleeve.positions, false)};
        for (const auto& c : costume_)
            batches_.list.push_back(std::make_unique<scenetest::FakeBatch>(clothtest::fakeBatch(c)));
        // The manager outlives this function, so TearDown puts back all three hooks set here.
        manager().treeOf = &treeOfSlot;
        manager().batchSource = &Batches::get;
        manager().batchContext = &batches_;
        manager().createTarget(targetsDb_);
    }
    // Works from user to owner: the cloths end while the trees they were built on still exist, and
    // the trees go before the databases that initialized them are unlinked.
    void TearDown() override {
        manager().finish();
        manager().treeOf = &hClothManager::modelTree;
        manager().batchSource = clothDynamicBatch;
        manager().batchContext = nullptr;
        // The array is global, so pointers left in it would reach the next test after their trees
        // were destroyed.
        for (_sTree*& t : g_trees) t = nullptr;
        trees_.clear();
        for (auto* db : dbs_) db->unlink();
        if (targetsDb_ != nullptr) targetsDb_->unlink();
        MatchTest::TearDown();
    }

    hClothManager& manager() { return *g_pTennis->pClothManager_; }

    // A costume model for every player on court; rename(skeleton) may
    // rename its bones first.
    template <class Rename>
    void models(long players, Rename rename) {
        // Each call adds new databases and trees and points the slots at them; earlier ones stay
        // alive until TearDown, so a test may call this repeatedly. Slots from players upward keep
        // what they had.
        for (long i = 0; i < players; ++i) {
            _sSerial::_sSceneDatabase* db = clothfixture::buildCostume(costume_);
            dbs_.push_back(db);
            // Renaming comes before the tree is initialized, so that the tree is built from the
            // changed names.
            rename(*db->skeleton.data[0]);
            trees_.push_back(std::make_unique<_sTree>());
            trees_.back()->initialize(&scene_, db);
            g_trees[i] = trees_.back().get();
        }
    }
    void models(long players) {
        models(players, [](_sSerial::_sSkeleton&) {});
    }

    _sSerial::_sSceneDatabase* targetsDb_ = nullptr;
    std::vector<clothfixture::CostumeBatch> costume_;
    Batches batches_;
    std::vector<_sSerial::_sSceneDatabase*> dbs_;
    std::vector<std::unique_ptr<_sTree>> trees_;
    _sSceneManager scene_;
};

TEST_F(ClothManagerTest, TargetsInShapeHeaderOrder) {
    EXPECT_EQ(manager().targetCount, 2);
    // The spine mesh becomes part 2 and the left arm mesh part 0, so the order of the list is not
    // the order of the part numbers.
    EXPECT_EQ(manager().targets[0]->part, 2);
    EXPECT_EQ(manager().targets[1]->part, 0);
    // A null database empties the list of targets.
    manager().createTarget(static_cast<const _sSerial::_sSceneDatabase*>(nullptr));
    EXPECT_EQ(manager().targetCount, 0);
    // Before the file is in, the loader is not done.
    clothload load;
    EXPECT_FALSE(load.exec());
}

// Sleeves and body with two players and in the attract player
// introduction, the body alone with four.
TEST_F(ClothManagerTest, ThePartMaskFollowsThePlayerCountAndScreen) {
    struct Case {
        const char* name;
        long players;
        long mode;
        long attractScreen;
        bool sleeves;
    } cases[] = {
        {"singles", 2, 3, 0, true},
        {"doubles", 4, 3, 0, false},
        {"doubles in the attract cycle", 4, 1, 3, false},
        {"introduction loading", 4, 1, 10, true},
        {"introduction", 4, 1, 11, true},
        {"introduction screen outside the attract cycle", 4, 3, 11, false},
    };
    models(4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start({.type = c.players == 4 ? 3 : 1, .players = c.players, .mode = c.mode});
        testsupport::setAttractScreen(c.attractScreen);
        // init leaves existing cloths alone, so without finish each case would be checked against
        // the cloths of the one before.
        manager().finish();
        manager().init();
        ASSERT_EQ(manager().clothCount, c.players);
        for (const auto& cloth : manager().cloths) {
            // The body is expected in every case; only the sleeve part depends on player count and
            // screen.
            EXPECT_NE(cloth->parts[2], nullptr);
            EXPECT_EQ(cloth->parts[0] != nullptr, c.sleeves);
        }
    }
    // The screen is state outside the fixture, so it is set back for the tests that follow.
    testsupport::setAttractScreen(0);
}

TEST_F(ClothManagerTest, SwitchesReachTheirSlotsOnlyWhileClothsExist) {
    models(2);
    start({.type = 1, .players = 2});
    EXPECT_EQ(manager().clothCount, 0);
    // There are no cloths yet, and the switch is not remembered: after init they are all still
    // disabled.
    manager().setEnable(true, -1);
    manager().init();
    const hCloth* first = manager().cloths[0].get();
    manager().init();
    // The same address after a second init shows that the cloths were kept, not rebuilt.
    EXPECT_EQ(manager().cloths[0].get(), first);
    for (const auto& cloth : manager().cloths) EXPECT_FALSE(cloth->isEnable);

    // A slot number reaches that cloth alone, while -1 reaches them all.
    manager().setEnable(true, 1);
    EXPECT_FALSE(manager().cloths[0]->isEnable);
    EXPECT_TRUE(manager().cloths[1]->isEnable);
    manager().setEnable(true, -1);
    EXPECT_TRUE(manager().cloths[0]->isEnable);
    // Cleared so that a request seen below can only come from the calls that follow.
    for (const auto& cloth : manager().cloths) cloth->resetRequest = false;
    // Slots 5 and 2 both lie beyond the two cloths, 2 being the first such number; neither call
    // may touch a cloth.
    manager().reset(5);
    manager().setEnable(false, 2);
    for (const auto& cloth : manager().cloths) {
        EXPECT_FALSE(cloth->resetRequest);
        EXPECT_FALSE(cloth->disableRequest);
    }
    manager().reset(-1);
    for (const auto& cloth : manager().cloths) EXPECT_TRUE(cloth->resetRequest);
    manager().cloths[0]->resetRequest = false;
    manager().reset(1);
    EXPECT_FALSE(manager().cloths[0]->resetRequest);

    manager().finish();
    EXPECT_EQ(manager().clothCount, 0);
    EXPECT_TRUE(manager().cloths.empty());
    // With the list empty, every call must return quietly, including a second finish.
    manager().setEnable(true, -1);
    manager().reset(-1);
    manager().exec();
    manager().finish();
}

TEST_F(ClothManagerTest, ADisabledManagerIgnoresEveryCall) {
    // Built with false, it ignores even valid targets, so both counts stay at 0.
    hClothManager off(false);
    off.createTarget(targetsDb_);
    off.init();
    off.exec();
    off.setEnable(true, -1);
    EXPECT_EQ(off.targetCount, 0);
    EXPECT_EQ(off.clothCount, 0);
}

// Bones by whole node name, the later node of a name winning; a bone that
// no node carries drops its spheres.
TEST_F(ClothManagerTest, SpheresFindTheirBonesByName) {
    // Arm_R_end still begins with the old name, so a match on the beginning would wrongly keep
    // bone 6's spheres. Giving bone 7 the name Arm_L makes two nodes carry it, and the spheres
    // must then move from node 5 to node 7.
    models(2, [](_sSerial::_sSkeleton& s) {
        s.bone.data[6]->name.set("Arm_R_end");
        s.bone.data[7]->name.set("Arm_L");
    });
    start({.type = 1, .players = 2});
    // Fixes the character, so that the cloth's spheres can be compared with entry 0 of the
    // collision table.
    g_pTennis->pPlayer_[0]->slChara = 0;
    manager().init();
    const hCloth& cloth = *manager().cloths[0];
    const CLOTH_COLLI_SET& set = colli_total[0];
    int onArmR = 0;
    for (int i = 0; i < set.num; ++i) onArmR += set.colli[i].bone == 6 ? 1 : 0;
    // Makes sure the table has spheres on the renamed bone; otherwise the dropped count below
    // would prove nothing.
    ASSERT_GT(onArmR, 0);
    EXPECT_EQ(cloth.sphereTotal, set.num - onArmR);
    int onArmL = 0;
    for (const auto& s : cloth.spheres) {
        EXPECT_NE(s.node, 6);
        if (s.node == 7) ++onArmL;
        EXPECT_EQ(s.node == 5, false);
    }
    EXPECT_GT(onArmL, 0);
}

// The two slots fail for different reasons: slot 0 has a model but an unknown character, slot 1
// has no model. Both still get a cloth object, so cloth numbers keep matching player slots.
TEST_F(ClothManagerTest, PlayersWithoutAModelOrOfAnUnknownCharacterGetNoParts) {
    models(1);
    start({.type = 1, .players = 2});
    g_pTennis->pPlayer_[0]->slChara = 15;
    manager().init();
    ASSERT_EQ(manager().clothCount, 2);
    for (const auto& cloth : manager().cloths) {
        for (const auto& p : cloth->parts) EXPECT_EQ(p, nullptr);
        // Enabled so that exec does not pass them over merely for being disabled; stepping must
        // cope with null parts.
        cloth->setEnable(true);
    }
    manager().exec();
    manager().exec();
}

// The centres in the model's space: inverse base x node world x centre,
// x and z negated for a left-hander; the root is the base's translation.
TEST_F(ClothManagerTest, SphereCentresInTheModelsSpace) {
    models(2);
    start({.type = 1, .players = 2});
    manager().init();
    // Turned and moved, so that leaving out the inverse base, or using only its translation, would
    // show in the result.
    const _sMatrix34 base = clothtest::turned(0.5f, {10, 0, 40});
    for (int slot = 0; slot < 2; ++slot) {
        g_trees[slot]->mtxBase = base;
        // Each node's world matrix is the base times a local one that differs by node. The inverse
        // base cancels the first factor, so the expected centre is the local matrix applied to the
        // sphere's own centre, and a sphere on the wrong node gives a wrong position.
        for (uint32_t id = 0; id < g_trees[slot]->ulNodeNumber; ++id)
            *g_trees[slot]->getNodeWorldMatrix(id) = base * clothtest::turned(0.1f * id, {1.0f * id, 2, 0});
    }
    // Set after init, so the handedness has to be read while stepping and not stored when the
    // cloth is built.
    g_pTennis->pPlayer_[1]->bLefty = 1;
    manager().exec();
    for (int slot = 0; slot < 2; ++slot) {
        SCOPED_TRACE(slot);
        const hCloth& cloth = *manager().cloths[slot];
        ASSERT_GT(cloth.sphereTotal, 0);
        for (const auto& s : cloth.spheres) {
            _sVector3d expected = clothtest::apply(clothtest::turned(0.1f * s.node, {1.0f * s.node, 2, 0}), s.centre);
            if (slot == 1) expected = {-expected.x, expected.y, -expected.z};
            EXPECT_NEAR(s.modelCentre.x, expected.x, 1e-4f);
            EXPECT_NEAR(s.modelCentre.y, expected.y, 1e-4f);
            EXPECT_NEAR(s.modelCentre.z, expected.z, 1e-4f);
        }
    }
    g_pTennis->pPlayer_[1]->bLefty = 0;
}

// The player cloth gets the base's translation and 1 + the swing power: a
// manager's cloth runs as a cloth stepped by hand with those values.
TEST_F(ClothManagerTest, TheGainIsOnePlusTheSwingPower) {
    for (float power : {0.0f, 0.5f, 1.0f}) {
        SCOPED_TRACE(power);
        models(1);
        start({.type = 1, .players = 2});
        player& p = *g_pTennis->pPlayer_[0];
        p.fPower = power;
        // Ends any cloths left from before, so that init builds new ones on this round's tree.
        manager().finish();
        manager().init();
        hCloth& cloth = *manager().cloths[0];
        // Shares the tree, targets, character parameters and batches with the manager's cloth,
        // which leaves root and gain as the values under test.
        hCloth byHand(g_trees[0], manager().targets.data(), manager().targetCount, player_param[p.slChara].param, 7,
                      cloth.spheres.data(), cloth.sphereTotal, &Batches::get, &batches_);
        cloth.setEnable(true);
        byHand.setEnable(true);
        for (int step = 0; step < 20; ++step) {
            // The root speeds up: x runs 0, 0.05, 0.2, 0.45 and reaches 18.05 at the last step, so
            // the cloth is driven by a changing movement.
            const float x = 0.05f * step * step;
            g_trees[0]->mtxBase = clothtest::turned(0.0f, {x, 0, 0});
            manager().exec();
            // The manager's exec has just placed its spheres for this step, and the cloth run by
            // hand does not place its own. Copying must therefore come after the manager's exec
            // and before the step by hand.
            byHand.spheres = cloth.spheres;
            // A power of 0.5 gives a gain of 1.5, and no power gives exactly 1.
            byHand.exec({x, 0, 0}, 1.0f + power);
        }
        // Compared exactly, since both cloths do the same arithmetic on the same input; x is the
        // axis along which the root moves.
        for (int i = 0; i < 9; ++i) EXPECT_EQ(cloth.parts[2]->offset[i].x, byHand.parts[2]->offset[i].x) << i;
        // Ends the cloths before the next round gives slot 0 a new tree.
        manager().finish();
    }
}

}  // namespace
