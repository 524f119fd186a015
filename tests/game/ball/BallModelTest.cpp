// The ball loader on a ball file built in the test, read through the file
// loader and the scene-database manager with the engine's worker pool, with
// the renderer hub (no GL, no shader sources); then the balls' scene
// objects, matrices, shadows, display and motion player over it. What a
// draw phase hands to the ball pass shows which objects were drawn.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/ball/Ball.h"
#include "game/ball/BallLoad.h"
#include "game/ball/BallManager.h"
#include "anim/SceneObject.h"
#include "sceneframe/Batch.h"
#include "sceneframe/Model.h"
#include "sceneframe/Scene.h"
#include "sceneframe/SceneDatabase.h"
#include "sceneframe/SceneObj.h"
#include "src/scene/Model.h"
#include "src/scene/Node.h"
#include "src/scene/SceneManager.h"
#include "src/scene/Tree.h"
#include "src/serial/ShapeHeader.h"
#include "tests/game/ball/BallWorldRecorder.h"
#include "tests/game/ball/MotionDatabases.h"
#include "tests/runtime/file/FileFixture.h"
#include "tests/sceneframe/DatabaseFrames.h"
#include "tests/support/ScopedEnv.h"
#include "tools/writers/SkeletonFixture.h"
#include "tests/support/Wait.h"

using _sSerial::_sVector3d;

namespace {

using balltest::BallWorldRecorder;

// A ball file whose skeletons carry these names, in this order, each a root
// bone with a shape of its own.
scenefixture::Bytes ballFile(const std::vector<std::string>& names) {
    skeletonfixture::Scene scene;
    scene.name = "G_ball_all_QE";
    for (const std::string& n : names) {
        const int32_t shape = static_cast<int32_t>(scene.shapes.size());
        scene.shapes.push_back({n + "_shape", false, {0.0f, 0.0f, 0.0f, 0.35f}});
        scene.skeletons.push_back({n, 0, {{"root", -1, -1, shape}}});
    }
    _sSerial::_sSceneDatabase* db = skeletonfixture::build(scene);
    if (db == nullptr) return {};
    // Past the version the engine brings up on GL: no context needed.
    db->version = 0x04112905;
    scenefixture::Bytes file = scenefixture::writeScene(db, "qfo", "G_ball_all_QE");
    db->unlink();
    return file;
}

const char* headerName(_sModel* m) {
    const _sSerial::_sShapeHeader* h = m != nullptr ? m->getShapeHeader() : nullptr;
    return h != nullptr ? h->name.getText() : "";
}

class BallModels : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scenetest::startDatabaseFrames(2));
        KScene::Batch::initializeManager();
        KScene::SceneObj::initializeManager();
        pass_.initialize(64);
        pass_.beginPacketList();
        cwd_ = std::filesystem::current_path();
        std::filesystem::create_directories(dir.path() + "/resource/model/ball");
        std::filesystem::current_path(dir.path());
        world.manager5 = &pass_;
        world.load = &load;
        balls = std::make_unique<ball[]>(ballManager::kBALLS);
        world.balls = balls.get();
    }
    void TearDown() override {
        manager.finish();
        world.balls = nullptr;
        balls.reset();
        load.finish();
        std::filesystem::current_path(cwd_);
        KScene::SceneObj::terminateManager();
        KScene::Batch::terminateManager();
        KScene::SceneDatabase::executeManager();
        KScene::SceneDatabase::executeManager();
        pass_.terminate();
        scenetest::stopDatabaseFrames();
    }

    void writeBallFile(const std::vector<std::string>& names) {
        ASSERT_FALSE(dir.write("resource/model/ball/G_ball_all_QE.qfo", ballFile(names)).empty());
    }
    // The loader's step with the file loader and the manager, as frames do.
    bool frame() {
        KScene::Loader::instance_->exec();
        KScene::SceneDatabase::executeManager();
        return load.exec();
    }
    void loadAll() {
        load.init();
        ASSERT_TRUE(testsupport::waitUntil([&] { return frame(); }));
        ASSERT_EQ(load.getStep(), 4);
    }
    // Ball 0 alone in play, set up as a match does.
    void match() {
        world.ballNum = 1;
        manager.setting();
        manager.init();
    }
    KScene::SceneObj* object(long skeleton) const { return load.getSceneObj(skeleton); }
    // The engine model of the skeleton's object.
    _sModel* model(long skeleton) const {
        const KScene::SceneObj* o = object(skeleton);
        const _sTree* tree = o != nullptr ? o->getTree(0) : nullptr;
        if (tree == nullptr || tree->modelTable.empty()) return nullptr;
        return tree->modelTable.begin()->second->getModel();
    }
    const _sSerial::_sMatrix34& worldOf(long skeleton) const { return object(skeleton)->getTree(0)->mtxBase; }
    // The draw phase; then which skeletons' objects it handed to the ball
    // pass, each asked once.
    void drawPhase() {
        pass_.beginPacketList();
        KScene::Scene::executeInDrawPhase();
    }
    bool drawn(long skeleton) {
        _sModel* m = model(skeleton);
        if (m == nullptr) return false;
        const bool queued = (m->ulModelFlags & _sModel::kFLAG_QUEUED) != 0;
        m->ulModelFlags &= ~_sModel::kFLAG_QUEUED;
        return queued;
    }

    filetest::TempDir dir;
    std::filesystem::path cwd_;
    // Without shader sources the hub builds no shader: nothing needs GL.
    testsupport::ScopedEnv noShaders_{"KIV_DIR", nullptr};
    _sSceneManager pass_;
    BallWorldRecorder world;
    ballload load;
    std::unique_ptr<ball[]> balls;
    ballManager manager;
};

TEST_F(BallModels, TheLoaderMakesOneObjectPerSkeletonInSceneManagerFiveWithLightSetTwo) {
    writeBallFile({"other", "G_ball_shadow01", "G_ball_game01", "G_ball_game02", "G_ball_game01_tail"});
    world.keepFileData = true;
    load.init();
    EXPECT_FALSE(frame());
    EXPECT_EQ(load.getStep(), 1);
    ASSERT_TRUE(testsupport::waitUntil([&] {
        frame();
        return load.getStep() == 2;
    }));
    // Kept file data holds the loader at step 2.
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(frame());
    EXPECT_EQ(load.getStep(), 2);
    world.keepFileData = false;
    EXPECT_FALSE(frame());
    EXPECT_FALSE(frame());
    EXPECT_TRUE(frame());
    EXPECT_TRUE(frame());
    ASSERT_EQ(load.getSceneObjNum(), 5);
    const char* const names[] = {"other", "G_ball_shadow01", "G_ball_game01", "G_ball_game02", "G_ball_game01_tail"};
    for (long i = 0; i < 5; ++i) {
        ASSERT_NE(object(i), nullptr);
        // One tree of the object's own skeleton, in the ball pass, lit by
        // light set 2.
        ASSERT_EQ(object(i)->getTreeNumber(), 1);
        ASSERT_EQ(object(i)->getModelNumber(), 1);
        EXPECT_STREQ(headerName(model(i)), (std::string(names[i]) + "_shape").c_str());
        EXPECT_EQ(object(i)->sceneObject()->_pSceneManager, world.manager5);
        EXPECT_EQ(object(i)->getModel(0)->lightId, 2);
    }
    EXPECT_EQ(object(5), nullptr);
    EXPECT_EQ(object(-1), nullptr);

    match();
    EXPECT_EQ(world.first, &balls[0]);
    EXPECT_EQ(balls[0].ucActive_, 1);
    EXPECT_EQ(balls[1].ucActive_, 0);
    EXPECT_EQ((std::vector<long>(balls[0].slModel_, balls[0].slModel_ + 4)), (std::vector<long>{2, 3, 1, 4}));
}

TEST_F(BallModels, ASlotWhoseNameIsMissingKeepsItsValue) {
    writeBallFile({"G_ball_shadow01", "G_ball_game01", "g_ball_game02", "G_ball_game01_tail"});
    loadAll();
    balls[0].slModel_[1] = 7;
    match();
    EXPECT_EQ((std::vector<long>(balls[0].slModel_, balls[0].slModel_ + 4)), (std::vector<long>{1, 7, 0, 3}));
    // Before loading nothing changes.
    ball fresh;
    world.load = nullptr;
    fresh.set_model_no();
    EXPECT_EQ((std::vector<long>(fresh.slModel_, fresh.slModel_ + 4)), (std::vector<long>{0, 0, 0, 0}));
}

TEST_F(BallModels, TheShadowGrowsAndFadesWithHeight) {
    struct Case {
        float y, scale, alpha;
    };
    const Case cases[] = {{0.0f, 1.0f, 0.8f}, {7.5f, 1.375f, 0.8f}, {18.75f, 1.9375f, 0.5f}, {30.0f, 2.5f, 0.2f},
                          {40.0f, 3.0f, 0.2f}};
    writeBallFile({"G_ball_game01", "G_ball_game02", "G_ball_shadow01"});
    loadAll();
    match();
    ball& b = balls[0];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        b.vPos_ = {3.0f, c.y, -7.0f};
        b.setMatrix();
        // The shadow's alpha is kept as a byte.
        EXPECT_TRUE(model(2)->isEnableForcedAlpha());
        EXPECT_NEAR(model(2)->getTransparency(), c.alpha, 1.0f / 255.0f);
        const _sSerial::_sMatrix34& shadow = worldOf(2);
        EXPECT_FLOAT_EQ(shadow.m[0][0], c.scale);
        EXPECT_FLOAT_EQ(shadow.m[2][2], c.scale);
        EXPECT_EQ((_sVector3d{shadow.m[0][3], shadow.m[1][3], shadow.m[2][3]}), (_sVector3d{3.0f, 0.2f, -7.0f}));
        const _sSerial::_sMatrix34& body = worldOf(0);
        EXPECT_EQ((_sVector3d{body.m[0][3], body.m[1][3], body.m[2][3]}), b.vPos_);
        EXPECT_FALSE(model(0)->isEnableForcedAlpha());
    }
    // A given matrix wins once and moves the ball.
    _sSerial::_sMatrix34 held = _sSerial::_sMatrix34::unit;
    held.m[0][3] = 9.0f;
    held.m[1][3] = 12.0f;
    b.set_world_matrix(held);
    b.setMatrix();
    EXPECT_EQ(worldOf(0), held);
    EXPECT_EQ(b.vPos_, (_sVector3d{9.0f, 12.0f, 0.0f}));
    EXPECT_EQ(b.ulState_ & ball::kST_MATRIX, 0u);
}

TEST_F(BallModels, DisplayOffFreezesAndHidesTheBallsAndModelModesPickTheObjects) {
    writeBallFile({"G_ball_game01", "G_ball_game02", "G_ball_shadow01", "G_ball_game01_tail"});
    loadAll();
    match();
    ball& b = balls[0];
    b.ulState_ &= ~ball::kST_SERVE;
    b.calcLocus({0.0f, 10.0f, -100.0f}, {0.0f, 50.0f, 150.0f}, true);
    manager.exec();
    EXPECT_EQ(b.slFrame_, 1);

    manager.setDisp(false);
    for (int i = 0; i < 3; ++i) {
        manager.exec();
        manager.draw();
        drawPhase();
    }
    EXPECT_EQ(b.slFrame_, 1);
    EXPECT_EQ(b.getBallInfo(), &b.locus_[1]);
    EXPECT_EQ(manager.getFrame(), 1);
    for (long i = 0; i < 4; ++i) EXPECT_FALSE(drawn(i)) << i;
    manager.resetPos();
    EXPECT_TRUE(manager.isDisp());

    // Model mode 0: the ball and its shadow.
    manager.draw();
    drawPhase();
    EXPECT_TRUE(drawn(0));
    EXPECT_FALSE(drawn(1));
    EXPECT_TRUE(drawn(2));
    EXPECT_TRUE(b.isBlur());
    // The game-and-shadow mode: the second ball model alone.
    manager.set_model_game_shadow();
    manager.draw();
    drawPhase();
    EXPECT_FALSE(drawn(0));
    EXPECT_TRUE(drawn(1));
    EXPECT_FALSE(drawn(2));
    EXPECT_FALSE(b.isBlur());
    EXPECT_FALSE(drawn(3));

    // The match hears the current entry's bits of every active ball.
    world.events.clear();
    manager.checkBallEvent();
    EXPECT_EQ(world.events, (std::vector<uint32_t>{b.getBallInfo()->flag}));
}

TEST_F(BallModels, ABallPastTheObjectArrayDrawsNothing) {
    writeBallFile({"G_ball_game01", "G_ball_game02", "G_ball_shadow01"});
    loadAll();
    world.ballNum = 2;
    manager.setting();
    manager.init();
    // Ball 1's slots lie past the three objects.
    balls[0].vPos_ = {1.0f, 1.0f, 1.0f};
    balls[1].vPos_ = {5.0f, 5.0f, 5.0f};
    manager.exec();
    manager.draw();
    drawPhase();
    EXPECT_TRUE(drawn(0));
    EXPECT_EQ(worldOf(0).m[0][3], 1.0f);
}

TEST_F(BallModels, MotionsBlendOnlyForTheSameOwner) {
    ball& b = balls[0];
    b.startMotion(1, 2, 0.0f, 1.0f, false, 10.0f);
    EXPECT_FALSE(b.isMotionPlaying());
    balltest::MotionDatabases files{{40, 40, 40, 40, 40}};
    b.setMotionDatabase(files.table(), files.count());
    b.initMotionPerLoad();
    const sa_motion* player = b.pMotion_;
    b.initMotionPerLoad();
    EXPECT_EQ(b.pMotion_, player);

    b.calcLocus({0.0f, 10.0f, -100.0f}, {0.0f, 50.0f, 150.0f}, true);
    ASSERT_NE(b.ulState_ & ball::kST_LOCUS, 0u);
    b.startMotion(1, 2, 0.0f, 1.0f, false, 10.0f);
    EXPECT_EQ(b.ulState_ & ball::kST_LOCUS, 0u);
    EXPECT_EQ(player->buffer(0).fBlendSpeed, 0.0f);
    b.startMotion(1, 3, 0.0f, 1.0f, false, 10.0f);
    EXPECT_EQ(player->buffer(1).fBlendSpeed, 10.0f);
    EXPECT_EQ(player->getPlayNum(), 2);
    b.startMotion(2, 4, 0.0f, 1.0f, false, 10.0f);
    EXPECT_EQ(player->buffer(0).fBlendSpeed, 0.0f);
    EXPECT_EQ(player->getPlayNum(), 1);
    EXPECT_EQ(b.slMotion_owner_, 2);

    b.updateMotion();
    EXPECT_EQ(b.motionBackup_[0].fFrame, 1.0f);
    // Moved on without a backup, then restored from the last one.
    b.pMotion_->update();
    EXPECT_EQ(player->buffer(0).fFrame, 2.0f);
    b.rehashMotion();
    EXPECT_EQ(player->buffer(0).fFrame, 1.0f);
    b.stopMotion();
    EXPECT_FALSE(b.isMotionPlaying());
    EXPECT_EQ(b.slMotion_owner_, -1);
}

}  // namespace
