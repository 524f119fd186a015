// The older cloth manager on the headless root: cloths by costume part
// lists, the states and their switches, the shared restore counter, the
// parameter and collision-set choices, and the spheres' bones and turn.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/cloth/ClothParam.h"
#include "game/cloth/ClothParts.h"
#include "game/cloth/OldClothManager.h"
#include "game/core/Tennis.h"
#include "game/player/Player.h"
#include "src/scene/Node.h"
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

// At file scope because the hook the manager calls gets only the player and could not reach the
// fixture. TearDown clears the entries, as they point to trees the fixture owns.
_sTree* g_trees[4] = {};

// A player is found by address among the four slots on court, and one that is not there has no
// tree.
_sTree* treeOfSlot(const player& p) {
    for (int i = 0; i < 4; ++i)
        if (g_pTennis->pPlayer_[i] == &p) return g_trees[i];
    return nullptr;
}

// The two indices into the part tables: costume picks the table and character the list in it.
struct Wearing {
    int costume;
    int character;
};

class OldClothManagerTest : public MatchTest {
protected:
    void SetUp() override {
        MatchTest::SetUp();
        serialtest::startObjectSystem();
    }
    void TearDown() override {
        // The manager lets go of its cloths before the trees and databases they were built over
        // disappear.
        manager_.finish();
        for (_sTree*& t : g_trees) t = nullptr;
        trees_.clear();
        for (auto* db : dbs_) db->unlink();
        if (targetsDb_ != nullptr) targetsDb_->unlink();
        MatchTest::TearDown();
    }

    // Players on court wearing these; the cloth-target file holds every
    // part the costumes name (singles and doubles lists), each a grid at
    // its own place, and every player's model one batch per target there.
    void wear(const std::vector<Wearing>& players) {
        // Four players start match type 3, for which the manager takes the doubles lists; fewer
        // start type 1.
        start({.type = players.size() == 4 ? 3 : 1, .players = static_cast<long>(players.size())});
        std::vector<std::string> names;
        std::set<std::string> seen;
        for (const Wearing& w : players)
            for (const CLOTH_PARTS* table : {Player_Parts[w.costume], Player_Parts_DOUBLES[w.costume]}) {
                const CLOTH_PARTS& list = table[w.character];
                for (int32_t j = 0; j < list.num; ++j)
                    if (list.names[j] != nullptr && seen.insert(list.names[j]).second) names.push_back(list.names[j]);
            }
        std::vector<clothfixture::TargetMesh> meshes;
        std::vector<clothfixture::CostumeBatch> costume;
        for (size_t i = 0; i < names.size(); ++i) {
            clothfixture::TargetMesh mesh = clothfixture::gridMesh(names[i], 3, 3);
            for (auto& at : mesh.positions) at.x += 10.0f * static_cast<float>(i);
            costume.push_back(clothfixture::costumeAt(names[i], mesh.positions, true));
            meshes.push_back(mesh);
        }
        targetsDb_ = clothfixture::buildTargets(meshes);
        for (size_t i = 0; i < players.size(); ++i) {
            pl(static_cast<long>(i)).slChara = players[i].character;
            pl(static_cast<long>(i)).card_data.wear.model = static_cast<uint8_t>(players[i].costume);
            _sSerial::_sSceneDatabase* db = clothfixture::buildCostume(costume);
            dbs_.push_back(db);
            trees_.push_back(std::make_unique<_sTree>());
            trees_.back()->initialize(&scene_, db);
            trees_.back()->updateWorldMatrix();
            g_trees[i] = trees_.back().get();
        }
        // There is one batch list for all players, because Batches::get ignores the model it is
        // asked about. Unlock counts on a batch therefore add up over every player who uses it.
        batches_.list.clear();
        for (const auto& c : costume)
            batches_.list.push_back(std::make_unique<scenetest::FakeBatch>(clothtest::fakeBatch(c)));
        // The manager looks up trees and batches through these hooks, so they must be set before
        // init().
        manager_.treeOf = &treeOfSlot;
        manager_.batchSource = &clothtest::Batches::get;
        manager_.batchContext = &batches_;
    }
    void init() { manager_.init(targetsDb_); }
    // The indices are not checked: the slot must be below clothNum and the array must still be
    // there, which it is not after finish().
    const clothModel& model(int slot, int m) { return manager_.clothArray[static_cast<size_t>(slot)].modelArray[static_cast<size_t>(m)]; }

    clothManager manager_{true};
    _sSerial::_sSceneDatabase* targetsDb_ = nullptr;
    std::vector<_sSerial::_sSceneDatabase*> dbs_;
    std::vector<std::unique_ptr<_sTree>> trees_;
    clothtest::Batches batches_;
    _sSceneManager scene_;
};

TEST_F(OldClothManagerTest, ADisabledManagerDoesNothing) {
    wear({{0, 0}, {4, 1}});
    // Built with false, the manager refuses all its calls. It gets a real target database and tree
    // lookup, so the flag is what keeps it from building.
    clothManager off(false);
    off.treeOf = &treeOfSlot;
    off.init(targetsDb_);
    off.ready();
    off.enableExec(0);
    off.exec();
    off.draw();
    off.continue_ready();
    off.finish();
    EXPECT_FALSE(off.isInit);
    EXPECT_EQ(off.clothNum, 0);
    EXPECT_EQ(off.clothArray, nullptr);
}

TEST_F(OldClothManagerTest, InitBuildsOnceUntilFinish) {
    wear({{0, 0}, {4, 1}});
    init();
    ASSERT_TRUE(manager_.isInit);
    ASSERT_EQ(manager_.clothNum, 2);
    // The address of the array shows whether a second init() built anew: it must stay the same
    // until finish() releases it.
    const cloth* first = manager_.clothArray.get();
    EXPECT_EQ(manager_.clothArray[0].getCalcNum(), 5u);
    EXPECT_EQ(manager_.execState, (std::vector<int>{1, 1}));
    EXPECT_EQ(manager_.requestState, (std::vector<int>{1, 1}));
    // Costume 0 of character 0 wears third-build legs; costume 4 of
    // character 1 does not.
    EXPECT_EQ(manager_.hasUpLegM3, (std::vector<uint8_t>{1, 0}));
    init();
    EXPECT_EQ(manager_.clothArray.get(), first);
    manager_.finish();
    EXPECT_FALSE(manager_.isInit);
    // The count outlives the array, so clothNum above zero does not mean there are cloths to
    // index.
    EXPECT_EQ(manager_.clothNum, 2);
    EXPECT_EQ(manager_.clothArray, nullptr);
    init();
    EXPECT_NE(manager_.clothArray, nullptr);
}

TEST_F(OldClothManagerTest, ACostumeWithoutClothStaysStopped) {
    // Character 12 (edit) wears no cloth.
    wear({{0, 12}, {0, 0}});
    init();
    EXPECT_EQ(manager_.execState[0], 0);
    EXPECT_EQ(manager_.clothArray[0].getCalcNum(), 0u);
    EXPECT_FALSE(manager_.restoreRequest[0]);
    // Batch 0 tells whether anything was written: switching the empty slot on and off leaves its
    // count alone, while switching slot 1 off below restores the batch at once and adds one.
    const int before = batches_.list[0]->unlocks;
    manager_.enableExec(0);
    EXPECT_EQ(manager_.execState[0], 0);
    manager_.disableExec(0);
    EXPECT_EQ(manager_.execState[0], 0);
    EXPECT_EQ(batches_.list[0]->unlocks, before);
    manager_.disableExec(1);
    EXPECT_EQ(manager_.execState[1], 0);
    EXPECT_EQ(manager_.requestState[1], 0);
    EXPECT_EQ(batches_.list[0]->unlocks, before + 1);
    // Slots past the players are refused.
    manager_.enableExec(2);
    manager_.disableExec(7);
}

TEST_F(OldClothManagerTest, ACharacterOrCostumeOutOfRangeGivesNoCloth) {
    wear({{0, 0}, {0, 1}});
    // Changed after wear(), which would otherwise use these numbers to index the part tables
    // itself.
    pl(0).card_data.wear.model = 11;
    pl(1).slChara = 15;
    init();
    EXPECT_EQ(manager_.execState, (std::vector<int>{0, 0}));
    // These calls must get through slots that have no models, no parameters and no spheres.
    manager_.ready();
    manager_.exec();
    manager_.setup_param();
}

TEST_F(OldClothManagerTest, FourPlayersWearTheDoublesListsAndTheBodySet) {
    wear({{0, 0}, {1, 1}, {0, 3}, {2, 4}});
    init();
    ASSERT_EQ(manager_.clothNum, 4);
    manager_.ready();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(manager_.clothArray[static_cast<size_t>(i)].getCalcNum(), 1u);
        // With one model the cloth is a body alone, so model 0 takes parameter row 2 and not row
        // 0.
        const CLOTH_PARAM& body = player_param[pl(i).slChara].param[2];
        EXPECT_EQ(model(i, 0).keepRate, body.keepRate);
        EXPECT_EQ(model(i, 0).timeStep, body.timeStep);
        EXPECT_EQ(manager_.colliNodeIndex[static_cast<size_t>(i)].size(),
                  static_cast<size_t>(doubles_colli_total[pl(i).slChara].num));
    }
}

TEST_F(OldClothManagerTest, ParametersFollowThePartCountAndTheThirdBuildLegs) {
    wear({{0, 0}, {4, 1}});
    init();
    manager_.ready();
    const CLOTH_PARAM* P0 = player_param[0].param;
    const CLOTH_PARAM* P1 = player_param[1].param;
    for (int m = 0; m < 5; ++m) {
        SCOPED_TRACE(m);
        // With five models, model m takes row m. Only slot 0 wears third-build legs, so 0.2 comes
        // off its models 3 and 4, and slot 1 keeps its table values throughout.
        EXPECT_FLOAT_EQ(model(0, m).keepRate, P0[m].keepRate - (m >= 3 ? 0.2f : 0.0f));
        EXPECT_FLOAT_EQ(model(1, m).keepRate, P1[m].keepRate);
        EXPECT_EQ(model(1, m).springRate[0], P1[m].springRate);
    }
}

TEST_F(OldClothManagerTest, CharacterTwoWearsTheNextLargerSphereSetAndItsOwnParameters) {
    // Costume 1 of character 2: sleeves and body (three models); costume 0:
    // the body alone (one model).
    wear({{1, 2}, {0, 2}});
    init();
    ASSERT_EQ(manager_.clothArray[0].getCalcNum(), 3u);
    ASSERT_EQ(manager_.clothArray[1].getCalcNum(), 1u);
    // For other characters three models mean the sleeveless set and one model the doubles set.
    // Character 2 gets the next larger one in both cases: the full set for three and the
    // sleeveless set for one.
    EXPECT_EQ(manager_.colliNodeIndex[0].size(), static_cast<size_t>(colli_total[2].num));
    EXPECT_EQ(manager_.colliNodeIndex[1].size(), static_cast<size_t>(sleeveless_colli_total[2].num));
    manager_.ready();
    const CLOTH_PARAM* P = player_param[2].param;
    for (int m = 0; m < 3; ++m) EXPECT_EQ(model(0, m).keepRate, P[m].keepRate) << m;
    EXPECT_EQ(model(1, 0).keepRate, P[2].keepRate);

    struct Case {
        unsigned int n;
        int character;
        const CLOTH_COLLI_SET* set;
    } cases[] = {
        {5, 0, &colli_total[0]},           {3, 0, &sleeveless_colli_total[0]}, {1, 0, &doubles_colli_total[0]},
        {3, 2, &colli_total[2]},           {1, 2, &sleeveless_colli_total[2]}, {5, 2, &colli_total[2]},
        {2, 0, nullptr},                   {4, 2, nullptr},                    {5, 15, nullptr},
    };
    for (const Case& c : cases) EXPECT_EQ(clothManager::colliSet(c.n, c.character), c.set) << c.n << " " << c.character;
}

TEST_F(OldClothManagerTest, StoppedClothsRestoreUntilTheSharedCounterPassesFive) {
    wear({{0, 0}, {4, 1}});
    init();
    manager_.ready();
    // The switch-off restores the batch once by itself. Each count in the loop is taken around
    // exec(), so that first restore is not among the six.
    manager_.disableExec(0);
    scenetest::FakeBatch& b = *batches_.list[0];
    std::vector<int> restored;
    for (int frame = 0; frame < 9; ++frame) {
        const int before = b.unlocks;
        manager_.exec();
        restored.push_back(b.unlocks - before);
    }
    // A stopped cloth restores, adds one to the shared counter and drops its request once the
    // counter is above five. Alone it restores six times and leaves the counter at 6.
    EXPECT_EQ(restored, (std::vector<int>{1, 1, 1, 1, 1, 1, 0, 0, 0}));
    EXPECT_EQ(manager_.restoreCount, 6u);
    // Two stopped cloths count together: the second passes five on the
    // third frame, the first on the fourth.
    manager_.disableExec(1);
    // After the two calls the counter runs from zero again and slot 0, which had finished,
    // restores once more. The counter reads 2, 4 and 6 after three frames, where slot 1 drops out;
    // slot 0 restores a last time on the fourth and makes it 7.
    manager_.ready();
    restored.clear();
    for (int frame = 0; frame < 5; ++frame) {
        const int before = b.unlocks;
        manager_.exec();
        restored.push_back(b.unlocks - before);
    }
    EXPECT_EQ(restored, (std::vector<int>{2, 2, 2, 1, 0}));
}

TEST_F(OldClothManagerTest, StatesMoveByRequestAndHeldClothsRestEachFrame) {
    wear({{0, 0}, {4, 1}});
    init();
    manager_.ready();
    manager_.stop_cloth();
    EXPECT_EQ(manager_.execState, (std::vector<int>{0, 0}));
    manager_.move_cloth();
    EXPECT_EQ(manager_.execState, (std::vector<int>{1, 1}));
    // State 2 is the held one, next to 0 for stopped and 1 for running.
    manager_.continue_ready();
    EXPECT_EQ(manager_.execState, (std::vector<int>{2, 2}));
    manager_.exec();
    // Held at rest: every model back on its skinned pose, nothing stepped.
    EXPECT_TRUE(model(0, 0).isFirst == false);
    manager_.disableExec(1);
    // ready() brings the held slot 0 back to running, while slot 1, switched off just before,
    // stays stopped with its restore raised.
    manager_.ready(1);
    EXPECT_EQ(manager_.execState, (std::vector<int>{1, 0}));
    EXPECT_TRUE(manager_.restoreRequest[1]);
    const int before = batches_.list[0]->unlocks;
    manager_.draw();
    EXPECT_GT(batches_.list[0]->unlocks, before);
}

TEST_F(OldClothManagerTest, ServePhaseFiveBoostsByTheCharactersConstant) {
    wear({{0, 0}, {0, 8}});
    init();
    manager_.ready();
    // Slot 0 keeps its serve phase and gets 1.5 from a power of 0.5. Slot 1, character 8 in phase
    // 5, ends at -20 instead.
    pl(0).fPower = 0.5f;
    pl(1).cServe_seq = 5;
    manager_.exec();
    EXPECT_EQ(manager_.clothArray[0].forceScale, 1.5f);
    EXPECT_EQ(manager_.clothArray[1].forceScale, -20.0f);
    EXPECT_EQ(clothManager::fBoost_[3], 65.0f);
    EXPECT_EQ(clothManager::fBoost_[16], 0.0f);
}

TEST_F(OldClothManagerTest, TheLaterNodeOfABoneNameCarriesItsSpheres) {
    wear({{0, 0}, {4, 1}});
    // Rename the costume's node to "Arm_L": it follows the bone of that
    // name in node order.
    for (auto* db : dbs_) {
        _sSerial::_sSkeleton& s = *db->skeleton.data[0];
        // The name is changed in the database, and the trees were initialised before that, so they
        // have to be built again to carry it.
        s.bone.data[7]->name.set("Arm_L");
    }
    for (size_t i = 0; i < trees_.size(); ++i) {
        trees_[i] = std::make_unique<_sTree>();
        trees_[i]->initialize(&scene_, dbs_[i]);
        // The old tree is destroyed by the assignment above, so the lookup table must be pointed
        // at the new one.
        g_trees[i] = trees_[i].get();
    }
    init();
    _sTree& tree = *g_trees[0];
    unsigned long last = clothManager::kNoNode, first = clothManager::kNoNode;
    for (uint32_t i = 0; i < tree.ulNodeNumber; ++i) {
        const _sNode* node = tree.getNode(i);
        if (node == nullptr || std::string(node->getName()) != "Arm_L") continue;
        if (first == clothManager::kNoNode) first = i;
        last = i;
    }
    // Checks that the name really occurs twice; with a single node the test could not tell the
    // first from the last.
    ASSERT_NE(first, last);
    const CLOTH_COLLI_SET& set = colli_total[0];
    int armL = 0;
    for (int32_t r = 0; r < set.num; ++r) {
        // Bone number 5 in the sphere rows stands for Arm_L, so just these rows must have followed
        // the renamed node.
        if (set.colli[r].bone != 5) continue;
        EXPECT_EQ(manager_.colliNodeIndex[0][static_cast<size_t>(r)], last) << r;
        ++armL;
    }
    // Without a row for that bone the loop would have checked nothing.
    EXPECT_GT(armL, 0);
}

TEST_F(OldClothManagerTest, SphereCentresTurnByTheFacing) {
    const _sMatrix34 world{{{1, 0, 0, 3}, {0, 1, 0, 1}, {0, 0, 1, 2}}};
    const _sMatrix34 base{{{1, 0, 0, 1}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
    const _sVector3d centre{1, 0.5f, 1};
    struct Case {
        float facing;
        bool lefty;
        _sVector3d expected;
    } cases[] = {
        {0.0f, false, {3, 1.5f, 3}},
        // A left-hander facing 0 is turned by pi: x and z negated.
        {0.0f, true, {-3, 1.5f, -3}},
        {1.5707964f, false, {-3, 1.5f, 3}},
        {1.5707964f, true, {3, 1.5f, -3}},
    };
    for (const Case& c : cases) {
        // World puts the centre at (4, 1.5, 3), and relative to the base at x = 1 that is (3, 1.5,
        // 3). A facing of pi/2 turns x and z from (3, 3) to (-3, 3), and the left-hander's extra
        // pi gives (3, -3). The height is not touched by the turn.
        const _sVector3d v = clothManager::sphereCentre(world, centre, base, c.facing, c.lefty);
        EXPECT_NEAR(v.x, c.expected.x, 1e-5f) << c.facing << c.lefty;
        EXPECT_NEAR(v.y, c.expected.y, 1e-5f);
        EXPECT_NEAR(v.z, c.expected.z, 1e-5f);
    }
}

TEST_F(OldClothManagerTest, RunningClothsStepAndCollideEachFrame) {
    wear({{0, 0}, {4, 1}});
    pl(1).bLefty = 1;
    init();
    manager_.ready();
    for (int frame = 0; frame < 30; ++frame) {
        // Slot 0's model moves on by 0.2 a frame while slot 1 stands still, so the run covers a
        // moving and a resting root, and a left-hander's spheres in slot 1.
        g_trees[0]->mtxBase.m[0][3] = 0.2f * static_cast<float>(frame);
        manager_.exec();
        manager_.draw();
    }
    for (int i = 0; i < 2; ++i)
        for (unsigned int m = 0; m < manager_.clothArray[static_cast<size_t>(i)].getCalcNum(); ++m) {
            const clothModel& cm = model(i, static_cast<int>(m));
            // Stops at the first vertex that is not a number or has run off to infinity, since one
            // such value spreads to its neighbours through the links.
            for (int v = 0; v < cm.vertexNum; ++v) ASSERT_TRUE(std::isfinite(cm.position[v].x)) << i << m << v;
        }
}

}  // namespace
