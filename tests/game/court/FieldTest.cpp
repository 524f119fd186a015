// The court on the root object with the renderer hub: stage objects and
// their part kinds, the culling by the camera's direction, the main lights
// and the 2D light, the environment textures, the scene data applied to the
// light and the glare, the wall bits, and the stage's release. The tables
// alone need no root.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ball/Ball.h"
#include "game/ball/BallWorld.h"
#include "game/core/MtrLoop.h"
#include "game/core/Tennis.h"
#include "game/court/Field.h"
#include "game/court/Camera.h"
#include "game/court/StageLight.h"
#include "game/screen/attract/AdvLoop.h"
#include "sceneframe/Scene.h"
#include "sceneframe/SceneObj.h"
#include "sceneframe/Batch.h"
#include "sceneframe/Texture.h"
#include "src/scene/Camera.h"
#include "src/serial/Geometry.h"
#include "src/serial/VertexArrays.h"
#include "tools/writers/CollisionFixture.h"
#include "tests/game/court/StageFixture.h"
#include "tests/support/HeadlessTennis.h"

namespace {

using V = _sSerial::_sVector3d;

// Only stage is set before the getters are called, so a plain field is enough. Stages 0, 4, 6 and
// 7 have entries of their own, while -1, 8 and 1000 share one fallback, so an index on either side
// of the table must not be used to read it. The court range is the same for all the cases.
TEST(FieldTables, StagesOutsideTheTablesAnswerDefaults) {
    struct Case {
        int stage;
        V bound;
        int surface;
    };
    const Case cases[] = {
        {0, {0.88f, -0.85f, 0.88f}, 1},   {4, {0.845f, -0.83f, 0.845f}, 0}, {6, {0.88f, -0.82f, 0.88f}, 1},
        {7, {0.88f, -0.85f, 0.88f}, 3},   {-1, {1.0f, -0.7f, 1.0f}, 2},     {8, {1.0f, -0.7f, 1.0f}, 2},
        {1000, {1.0f, -0.7f, 1.0f}, 2},
    };
    field court;
    EXPECT_EQ(court.stage, -1);
    for (const Case& c : cases) {
        court.stage = c.stage;
        EXPECT_EQ(court.getBound_per(), c.bound) << c.stage;
        EXPECT_EQ(court.getSurface_type(), c.surface) << c.stage;
        EXPECT_EQ(court.getCourt_range_x(), 85.0f) << c.stage;
        EXPECT_EQ(court.getCourt_range_z(), 170.0f) << c.stage;
    }
    EXPECT_STREQ(field::file_set_[6][6], "S_Eng1FP_B_passage_JX_KJ.qfo");
    // A slot of the table can be null, so code that walks a stage's files has to test each name
    // before using it.
    EXPECT_EQ(field::file_set_[5][6], nullptr);
}

// The kind comes from a case-sensitive fragment found anywhere in the name. GAME_NORTH beats
// GAME_SOUTH whichever stands first, and it must also beat GAME_NO, which every GAME_NORTH name
// contains: tested in the wrong order, "stand_GAME_NORTH_a" would give 3 instead of 2.
TEST(FieldTables, PartKindsFromSkeletonNames) {
    const struct {
        const char* name;
        int kind;
    } cases[] = {
        {"stand_GAME_NORTH_a", 2}, {"GAME_SOUTH", 1},      {"x_GAME_NO_y", 3}, {"GAME_SOUTH_GAME_NORTH", 2},
        {"GAME_NORTH_GAME_SOUTH", 2}, {"game_north", 0}, {"roof", 0},         {"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(field::partKind(c.name), c.kind) << c.name;
}

// Runs a started game whose root provides the court, and keeps the databases the tests load until
// the end. TearDown undoes SetUp in reverse: databases first, then the game, the batch and texture
// managers, and last the database frames.
class Court : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scenetest::startDatabaseFrames(2));
        KScene::Texture::initializeManager();
        KScene::Batch::initializeManager();
        ASSERT_TRUE(game.start());
        // Borrowed from the root object, so it must not be used after game.stop().
        court = g_pTennis->pField_;
        ASSERT_NE(court, nullptr);
    }
    void TearDown() override {
        for (KScene::SceneDatabase*& db : dbs) KScene::SceneDatabase::destroy(db);
        game.stop();
        KScene::Batch::terminateManager();
        KScene::Texture::terminateManager();
        scenetest::databaseFrame();
        scenetest::databaseFrame();
        scenetest::stopDatabaseFrames();
    }
    // Writes a model with the given skeleton and texture names and loads it back. The number of
    // databases so far goes into the file name (stage0.qfo, stage1.qfo), so a second call does not
    // overwrite the first file. The result is recorded even when loading failed, so callers check
    // it for null.
    KScene::SceneDatabase* stage(const std::vector<std::string>& skeletons, const std::vector<std::string>& textures = {}) {
        const std::string path = dir.write("stage" + std::to_string(dbs.size()) + ".qfo",
                                           stagefixture::model(skeletons, textures));
        KScene::SceneDatabase* db = stagefixture::load(path);
        dbs.push_back(db);
        return db;
    }
    // Refers to the shared light list itself, not a copy: what a test writes here is what the
    // court's methods find, and a resize changes the list for both.
    static std::vector<KScene::MainLight>& mains() { return *stagelight::mainLights(); }
    // The eye stands at z 0, so the sign of dz alone gives the view direction along z: -5 looks
    // north, 5 looks south and 0 looks neither way.
    void look(int mode, float dz) {
        g_pTennis->pCamera_->slMode = mode;
        _sCamera* c = g_pTennis->pCamera_->getCamera();
        c->vEye = {0, 10, 0};
        c->vTarget = {0, 0, dz};
    }
    // Turns the draw list into indices of stageObjects_, in drawing order. An object that is not
    // one of the stage's is dropped without notice, so checks on the entrance have to use
    // drawList() directly.
    std::vector<int> drawn() const {
        std::vector<int> out;
        for (KScene::SceneObj* o : court->drawList())
            for (size_t i = 0; i < court->stageObjects_.size(); ++i)
                if (court->stageObjects_[i] == o) out.push_back(int(i));
        return out;
    }

    testsupport::HeadlessTennis game;
    filetest::TempDir dir;
    std::vector<KScene::SceneDatabase*> dbs;
    field* court = nullptr;
};

TEST_F(Court, PartsCulledByTheCameraDirection) {
    KScene::SceneDatabase* db = stage({"A_GAME_NORTH", "B_GAME_SOUTH", "C_GAME_NO", "D_roof", "E_GAME_SOUTH_GAME_NORTH"});
    ASSERT_NE(db, nullptr);
    court->createTree(db);
    ASSERT_EQ(court->stageObjects_.size(), 5u);
    // Kinds stand at the same index as their objects. The last name holds both fragments and
    // counts as north.
    EXPECT_EQ(court->partKinds_, (std::vector<uint8_t>{2, 1, 3, 0, 2}));
    struct Case {
        int mode;
        float dz;
        std::vector<int> drawn;
    };
    // Modes 1 and 2 cull, 0 and 5 draw everything. Index 2, the GAME_NO part, is missing from all
    // the culled cases whichever way the camera looks, and index 3, the plain roof, is in every
    // one.
    const Case cases[] = {
        {1, -5.0f, {0, 3, 4}},  // looks north: no south parts
        {2, 5.0f, {1, 3}},      // looks south: no north parts
        {1, 0.0f, {1, 3}},      // d.z = 0 is not north
        {5, -5.0f, {0, 1, 2, 3, 4}},
        {0, 5.0f, {0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        look(c.mode, c.dz);
        EXPECT_EQ(drawn(), c.drawn) << c.mode << " " << c.dz;
    }
    // The attract's how-to-play scene leaves out the north parts.
    look(0, 5.0f);
    g_pTennis->pLoopManager_->setMode(1);
    g_pTennis->pLoopManager_->exec();
    ASSERT_TRUE(g_pTennis->pLoopManager_->checkMode(1));
    static_cast<usrAdvLoop*>(g_pTennis->pLoop_[1])->slAdvdemo_ = 2;
    // The camera is in mode 0, which alone would draw all five. The attract scene takes out kind
    // 2, indices 0 and 4, and keeps the GAME_NO part.
    EXPECT_EQ(drawn(), (std::vector<int>{1, 2, 3}));
    // Hidden: nothing; the entrance (none here) instead of the stage.
    court->bHidden_ = true;
    EXPECT_TRUE(drawn().empty());
    court->bHidden_ = false;
    court->setEnableDrawEntrance(true);
    // Asked of drawList() itself, as drawn() would also be empty if entrance objects were listed.
    EXPECT_TRUE(court->drawList().empty());
    // Nothing is compared here: drawing with an empty list just has to return.
    court->draw();
}

// A stage quad whose glyph columns make a speed board: a board of the
// court while its batch is dynamic, none otherwise.
TEST_F(Court, BoardsFromTheStageModelsDynamicBatches) {
    for (bool dynamic : {true, false}) {
        scenefixture::SceneOptions options;
        options.version = 0x04112905;
        options.translucent = false;
        _sSerial::_sSceneDatabase* built = scenefixture::buildScene(options);
        ASSERT_NE(built, nullptr);
        _sSerial::_sGeometry* geometry = built->geometry.data[0];
        if (dynamic) geometry->flag |= _sSerial::_sGeometry::kFLAG_DYNAMIC;
        auto* v = static_cast<_sSerial::_sVertexPNT*>(geometry->getVertexArray()->getBuffer());
        // Even vertices get 2 * 44 / 512 = 0.171875 and odd ones 3 * 44 / 512 = 0.2578125, so the
        // quad spans exactly one column, from edge 2 to edge 3. Both rounds use these coordinates,
        // which leaves the dynamic flag as the only difference.
        for (int i = 0; i < 4; ++i) v[i].texCoord0.x = float((i & 1) ? 3 : 2) * 44.0f / 512.0f;
        const std::string path = dir.write(dynamic ? "dynamic.qfo" : "static.qfo", scenefixture::writeScene(built, "qfo"));
        // The bytes are on disk by now, and the court works on the database loaded from the file.
        built->unlink();
        KScene::SceneDatabase* db = stagefixture::load(path);
        ASSERT_NE(db, nullptr);
        dbs.push_back(db);
        // The renderer's bone records, which the engine's bring-up on GL makes.
        KScene::Scene::instance_->addDatabase(db->database());
        court->createTree(db);
        ASSERT_EQ(court->stageObjects_.size(), 1u);
        EXPECT_EQ(court->speedBoards_.size(), dynamic ? 1u : 0u) << dynamic;
        EXPECT_TRUE(court->scoreBoards_.empty());
        EXPECT_TRUE(court->timerBoards_.empty());
        // Also called in the round without boards, where there is nothing to update.
        court->setSpeed(50);
        court->terminateScene();
        EXPECT_TRUE(court->speedBoards_.empty());
    }
}

// init() brings the list to five from either side and keeps the entries that fit: from 2 it
// appends default lights, from 7 it cuts the last two. Values set earlier in the first five
// survive.
TEST_F(Court, FiveMainLightsPerMatch) {
    mains().resize(2);
    mains()[1].colour[0] = 0.25f;
    court->init();
    ASSERT_EQ(mains().size(), 5u);
    EXPECT_EQ(mains()[1].colour[0], 0.25f);
    EXPECT_EQ(mains()[4].colour[0], KScene::MainLight().colour[0]);
    mains().resize(7);
    mains()[4].ambient[2] = 0.5f;
    court->init();
    ASSERT_EQ(mains().size(), 5u);
    EXPECT_EQ(mains()[4].ambient[2], 0.5f);
}

// The direction is normalised: (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8). A null texture
// with size 0 means "leave the present one", while direction and colours are replaced on every
// call.
TEST_F(Court, TwoDLightKeepsATextureNotGiven) {
    const scenefixture::Bytes dds = scenefixture::makeDds(4, 4);
    court->set2DLight({0, 3, 4}, {1, 0.5f, 0.25f}, {0.1f, 0.2f, 0.3f}, dds.data(), int(dds.size()), dds.data(),
                      int(dds.size()));
    KScene::MainLight& l = mains()[0];
    EXPECT_FLOAT_EQ(l.direction[1], 0.6f);
    EXPECT_FLOAT_EQ(l.direction[2], 0.8f);
    EXPECT_EQ(l.colour[1], 0.5f);
    EXPECT_EQ(l.ambient[2], 0.3f);
    ASSERT_NE(court->pDiffuse2D_, nullptr);
    ASSERT_NE(court->pSpecular2D_, nullptr);
    EXPECT_EQ(l.diffuseEnvironment, court->pDiffuse2D_);
    EXPECT_EQ(l.specularEnvironment, court->pSpecular2D_);
    KScene::Texture* specular = court->pSpecular2D_;
    court->set2DLight({1, 0, 0}, {1, 1, 1}, {0, 0, 0}, dds.data(), int(dds.size()), nullptr, 0);
    EXPECT_EQ(court->pSpecular2D_, specular);
    EXPECT_EQ(mains()[0].specularEnvironment, specular);
    // Compared with the court's present pointer, since the diffuse texture was given again and may
    // be a new object.
    EXPECT_EQ(mains()[0].diffuseEnvironment, court->pDiffuse2D_);
    EXPECT_EQ(mains()[0].direction[0], 1.0f);
}

// The fragment picks both the light and the slot: M_S_S is light 1 specular, M_P_S and M_P_D are
// light 2 specular and diffuse, M_G_S is light 3 specular. It may stand inside the name, as in
// "env_M_S_S_a". Textures 0 and 4 both match M_S_S, and slots without a match stay null.
TEST_F(Court, EnvironmentTexturesByNameFragment) {
    KScene::SceneDatabase* db = stage({"roof"}, {"env_M_S_S_a", "M_P_S_b", "M_P_D_c", "M_G_S_d", "M_S_S_later", "other"});
    ASSERT_NE(db, nullptr);
    court->setEnvmap(db);
    EXPECT_EQ(mains()[1].specularEngineTexture, db->getTexture(4));  // the later one wins
    EXPECT_EQ(mains()[2].specularEngineTexture, db->getTexture(1));
    EXPECT_EQ(mains()[2].diffuseEngineTexture, db->getTexture(2));
    EXPECT_EQ(mains()[3].specularEngineTexture, db->getTexture(3));
    EXPECT_EQ(mains()[1].diffuseEngineTexture, nullptr);
    EXPECT_EQ(mains()[0].specularEngineTexture, nullptr);
}

TEST_F(Court, SceneDataOnTheLightAndTheGlare) {
    const std::string text =
        "VECTOR:0,0,2\nBEGIN:0\nCOLOR:9,9,9\nEND\nBEGIN:3\nCOLOR:1,0,0\nAMBIENT:0,1,0\nEND\n"
        "SUB_POS:1,0,0\nSUB_POS:2,0,0\nSUB_POS:3,0,0\nSUB_COLOR:0.5,0.5,0.5\nSUB_INTENSITY:60\n"
        "GLARE_SCALE:2\nGLARE_BIAS:0.5\n";
    struct Case {
        int stage;
        long players;
        long shadowLights;
        std::vector<V> subs;
    };
    // Four players on stages 5 and 7 get one light at (0, 150, 0), even with four shadow lights
    // set. Otherwise the SUB_POS entries are taken in order up to the shadow light count, so a
    // count of 4 with three entries gives three.
    const Case cases[] = {
        {7, 4, 1, {{0, 150, 0}}},
        {5, 4, 4, {{0, 150, 0}}},
        {3, 4, 1, {{1, 0, 0}}},
        {7, 2, 1, {{1, 0, 0}}},
        {7, 2, 4, {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}},
    };
    // A static of the class, which outlives this test's game, so it is put back after the loop.
    const long savedLights = tennis::slPlaner_shadow_;
    for (const Case& c : cases) {
        court->terminateScene();
        court->stage = c.stage;
        g_pTennis->slPlayerNum_ = c.players;
        tennis::slPlaner_shadow_ = c.shadowLights;
        // Fresh lights each round, so a value left by the round before cannot satisfy the checks.
        mains().assign(5, KScene::MainLight());
        court->createSceneData(text.data(), int(text.size()));
        court->setEnableDrawEntrance(false);
        const stagelight::SubLights subs = stagelight::subLights();
        EXPECT_EQ(subs.positions, c.subs) << c.stage << " " << c.players;
        EXPECT_EQ(subs.intensity, 60.0f);
        EXPECT_EQ(subs.colour, (V{0.5f, 0.5f, 0.5f}));
        EXPECT_EQ(mains()[3].colour[0], 1.0f);
        EXPECT_EQ(mains()[3].ambient[1], 1.0f);
        // VECTOR:0,0,2 arrives normalised, and it reaches a light that has no BEGIN block of its
        // own.
        EXPECT_EQ(mains()[4].direction[2], 1.0f);
        // The 2D light's entry and light 0's values stay.
        EXPECT_EQ(mains()[0].colour[0], KScene::MainLight().colour[0]);
        EXPECT_EQ(mains()[0].direction[2], KScene::MainLight().direction[2]);
    }
    tennis::slPlaner_shadow_ = savedLights;
    // A reference into the pending frame values: the checks below see each later write, and
    // assigning to it sets the values themselves.
    KScene::GlareParam& glare = KScene::Scene::instance_->pendingFrameValues().glare;
    court->setGlare(true);
    EXPECT_EQ(glare.scale, 2.0f);
    EXPECT_EQ(glare.bias, 0.5f);
    court->setGlare(false);
    EXPECT_EQ(glare.scale, 0.0f);
    EXPECT_EQ(glare.bias, 0.0f);
    // The scene's own switch differs from the court's: off, it zeroes the scale but still writes
    // the bias from the data, where the court zeroes both.
    court->pCurrentScene_->setGlare(false);
    EXPECT_EQ(glare.scale, 0.0f);
    EXPECT_EQ(glare.bias, 0.5f);
    // Without scene data setGlare(true) writes nothing.
    court->terminateScene();
    glare = KScene::GlareParam(7, 7);
    court->setGlare(true);
    EXPECT_EQ(glare.scale, 7.0f);
}

// Four players on a wide screen go without the self shadow (the attract
// introduction keeps it); fewer than three players get four shadow lights.
TEST_F(Court, SceneParametersByPlayersScreenAndTheAttractIntroduction) {
    // Three players are treated like four: one shadow light, and no self shadow on a wide screen.
    // Of the attract scenes, 4 keeps the self shadow and 1 does not.
    const struct {
        long players;
        bool wide;
        long scene;  // attract scene, -1 outside the attract mode
        bool selfShadow;
        long lights;
    } cases[] = {
        {2, true, -1, true, 4},  {1, true, -1, true, 4},  {4, false, -1, true, 1}, {4, true, -1, false, 1},
        {3, true, -1, false, 1}, {4, true, 4, true, 1},   {4, true, 1, false, 1},
    };
    const bool savedWide = tennis::bWide_;
    const long savedLights = tennis::slPlaner_shadow_;
    uint32_t& feature = KScene::Scene::instance_->feature;
    auto* attract = dynamic_cast<usrAdvLoop*>(g_pTennis->pLoop_[1]);
    ASSERT_NE(attract, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.players) + " " + std::to_string(c.wide) + " " + std::to_string(c.scene));
        g_pTennis->pLoopManager_->setMode(c.scene < 0 ? 2 : 1);  // 2: the menu
        g_pTennis->pLoopManager_->exec();
        // Outside the attract mode the scene is still set to 4, the one that would keep the self
        // shadow. The case of four players on a wide screen thus shows that the scene counts only
        // while the attract mode runs.
        attract->slAdvdemo_ = c.scene < 0 ? 4 : c.scene;
        g_pTennis->slPlayerNum_ = c.players;
        tennis::bWide_ = c.wide;
        // The self shadow bit starts opposite to the expected result, so setScene_param() has to
        // change it in every case. The glare bit starts clear in some cases and set in others, and
        // must come out as it went in.
        feature = c.selfShadow ? 0 : KScene::Scene::FEATURE_SELF_SHADOW | KScene::Scene::FEATURE_GLARE;
        g_pTennis->setScene_param();
        EXPECT_EQ((feature & KScene::Scene::FEATURE_SELF_SHADOW) != 0, c.selfShadow);
        EXPECT_EQ(feature & KScene::Scene::FEATURE_GLARE, c.selfShadow ? 0u : uint32_t{KScene::Scene::FEATURE_GLARE});
        EXPECT_EQ(tennis::slPlaner_shadow_, c.lights);
    }
    tennis::bWide_ = savedWide;
    tennis::slPlaner_shadow_ = savedLights;
}

TEST_F(Court, WallBits) {
    court->stage = 2;
    struct Case {
        V a, b;
        float ball;
        uint32_t bits;
    };
    // Touching a limit is enough: z -170 sets 0x2 and x 85 sets 0x4. 0x8 needs a longer overshoot:
    // z 171 and x 95 lack it, z 176 and x -96 have it. The side bit depends on the height of the
    // path, set at 7.8 and clear at 7.9.
    const Case cases[] = {
        {{0, 1, 169}, {0, 1, 171}, 10, 0x2},
        {{0, 1, 169}, {0, 1, 171}, 30, 0x0},
        {{0, 1, 0}, {0, 1, 176}, 10, 0x2 | 0x8},
        {{0, 1, 0}, {0, 1, 176}, 30, 0x8},
        {{0, 1, -169}, {0, 1, -170}, 24.8f, 0x2},
        {{84, 7.8f, 0}, {85, 7.8f, 0}, 30, 0x4},
        {{84, 7.9f, 0}, {85, 7.9f, 0}, 30, 0x0},
        {{-84, 1, 0}, {-96, 1, 0}, 30, 0x4 | 0x8},
        {{0, 1, 0}, {95, 1, 0}, 30, 0x4},
        {{0, 1, 0}, {0, 1, 0}, 10, 0x0},
    };
    for (const Case& c : cases) {
        // The end bit goes by the first ball's height, not by that of a or b: the same path at y 1
        // gives 0x2 with the ball at 10 and nothing with it at 30.
        g_pTennis->pFirstBall_->vPos_.y = c.ball;
        EXPECT_EQ(court->checkWall(c.a, c.b), c.bits) << c.a.x << "," << c.a.z << " " << c.b.x << "," << c.b.z;
    }
}

TEST_F(Court, TerminateSceneTwice) {
    KScene::SceneDatabase* db = stage({"A_GAME_NORTH", "roof"}, {"M_S_S_a"});
    ASSERT_NE(db, nullptr);
    court->createTree(db);
    court->createEntranceTree(db);
    const std::string camera = "1,2,3\n";
    court->setCameraData(camera.data(), int(camera.size()));
    court->createSceneData("BLUR:1\n", 7);
    court->createEntranceSceneData("BLUR:2\n", 7);
    court->setEnableDrawEntrance(true);
    // Checked before bHidden_ is set, since a hidden court lists nothing.
    ASSERT_EQ(court->drawList().size(), 2u);
    court->bHidden_ = true;
    // Values unlike the defaults, so the reset of both effects can be seen below.
    KScene::Scene::instance_->pendingFrameValues().dof = KScene::DofParam(1, 2, 3);
    KScene::Scene::instance_->pendingFrameValues().glare = KScene::GlareParam(1, 2);
    ASSERT_EQ(court->entranceObjects_.size(), 2u);
    ASSERT_EQ(court->cameraData_.count, 1);
    // The second round releases a court that is already empty and must leave the same state.
    for (int round = 0; round < 2; ++round) {
        court->terminateScene();
        EXPECT_TRUE(court->stageObjects_.empty());
        EXPECT_TRUE(court->entranceObjects_.empty());
        EXPECT_TRUE(court->partKinds_.empty());
        EXPECT_EQ(court->pStageDb_, nullptr);
        EXPECT_EQ(court->pGameScene_, nullptr);
        EXPECT_EQ(court->pCurrentScene_, nullptr);
        EXPECT_EQ(court->cameraData_.count, 0);
        EXPECT_FALSE(court->bDrawEntrance_);
        EXPECT_FALSE(court->bHidden_);
        EXPECT_EQ(mains()[1].specularEngineTexture, nullptr);
        EXPECT_EQ(KScene::Scene::instance_->pendingFrameValues().glare.scale, 0.0f);
        EXPECT_EQ(KScene::Scene::instance_->pendingFrameValues().dof.value[0], KScene::DofParam().value[0]);
        EXPECT_TRUE(court->getTriangles().empty());
        EXPECT_TRUE(court->drawList().empty());
    }
}

// The balls read the court through the root's world: the stage's bounce
// factors, its collision and the grid bounds as the stadium area.
TEST_F(Court, BallsReadTheCourt) {
    // The world looks the court up when asked, so a change of stage shows in the next call without
    // any registration.
    ballWorld& world = ballWorld::get();
    court->stage = 4;
    EXPECT_EQ(world.getBound_per(), (V{0.845f, -0.83f, 0.845f}));
    court->stage = -1;
    EXPECT_EQ(world.getBound_per(), (V{1.0f, -0.7f, 1.0f}));
    float low = 0, x = 0, z = 0;
    V point, normal;
    // Without collision triangles there is no area and nothing to hit, and both calls report it by
    // returning false.
    EXPECT_FALSE(world.getStadium(low, x, z));
    EXPECT_FALSE(world.intersect({0, 1, -5}, {0, 1, 5}, point, normal));
    // A wall across z = 0 from x -10 to 10, y 0 to 10.
    _sSerial::_sSceneDatabase* db = collisionfixture::build({{-10, 0, 0}, {-10, 10, 0}, {10, 0, 0}, {10, 10, 0}}, {0, 1, 2, 3});
    ASSERT_NE(db, nullptr);
    court->createCollisionTriangleList(db->getDisplayList(0));
    // Released before the queries, so the court's triangle list has to hold by itself.
    db->unlink();
    // The area comes from the bounds of the triangles: lowest y 0, x reaching 10, and z 0 because
    // the wall is flat.
    ASSERT_TRUE(world.getStadium(low, x, z));
    EXPECT_EQ(low, 0.0f);
    EXPECT_EQ(x, 10.0f);
    EXPECT_EQ(z, 0.0f);
    ASSERT_TRUE(world.intersect({0, 1, -5}, {0, 1, 5}, point, normal));
    EXPECT_NEAR(point.z, 0.0f, 1e-5f);
    EXPECT_NEAR(point.y, 1.0f, 1e-5f);
    // Only a component along z is required; which side the normal points to is left open.
    EXPECT_NE(normal.z, 0.0f);
    court->terminateScene();
    EXPECT_FALSE(world.getStadium(low, x, z));
}

}  // namespace
