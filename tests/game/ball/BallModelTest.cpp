// The ball loader on a ball file built in the test, read through the file
// loader and the scene-database manager with the engine's worker pool; then
// the balls' models, matrices, shadows, display and motion player over it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/ball/Ball.h"
#include "game/ball/BallLoad.h"
#include "game/ball/BallManager.h"
#include "sceneframe/SceneDatabase.h"
#include "tests/game/ball/BallWorldRecorder.h"
#include "tests/runtime/file/FileFixture.h"
#include "tests/sceneframe/DatabaseFrames.h"
#include "tests/support/SkeletonFixture.h"
#include "tests/support/Wait.h"

using _sSerial::_sVector3d;

namespace {

using balltest::BallWorldRecorder;

// A ball file whose skeletons carry these names, in this order.
scenefixture::Bytes ballFile(const std::vector<std::string>& names) {
    skeletonfixture::Scene scene;
    scene.name = "G_ball_all_QE";
    for (const std::string& n : names) scene.skeletons.push_back({n, 0, {{"root"}}});
    _sSerial::_sSceneDatabase* db = skeletonfixture::build(scene);
    if (db == nullptr) return {};
    // Past the version the engine brings up on GL: no context needed.
    db->version = 0x04112905;
    scenefixture::Bytes file = scenefixture::writeScene(db, "qfo", "G_ball_all_QE");
    db->unlink();
    return file;
}

class BallModels : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scenetest::startDatabaseFrames(2));
        cwd_ = std::filesystem::current_path();
        std::filesystem::create_directories(dir.path() + "/resource/model/ball");
        std::filesystem::current_path(dir.path());
        world.manager5 = reinterpret_cast<_sSceneManager*>(&managerTag_);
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
        KScene::SceneDatabase::executeManager();
        KScene::SceneDatabase::executeManager();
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
    ballSceneObj* object(long skeleton) const { return load.getSceneObj(skeleton); }

    filetest::TempDir dir;
    std::filesystem::path cwd_;
    int managerTag_ = 0;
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
    for (long i = 0; i < 5; ++i) {
        ASSERT_NE(object(i), nullptr);
        EXPECT_EQ(object(i)->skeleton, i);
        EXPECT_EQ(object(i)->lightId, 2);
        EXPECT_EQ(object(i)->manager, world.manager5);
        EXPECT_EQ(object(i)->database, load.getDatabase());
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
        const ballSceneObj* shadow = object(2);
        EXPECT_TRUE(shadow->forcedAlpha);
        EXPECT_FLOAT_EQ(shadow->transparency, c.alpha);
        EXPECT_FLOAT_EQ(shadow->world.m[0][0], c.scale);
        EXPECT_FLOAT_EQ(shadow->world.m[2][2], c.scale);
        EXPECT_EQ((_sVector3d{shadow->world.m[0][3], shadow->world.m[1][3], shadow->world.m[2][3]}),
                  (_sVector3d{3.0f, 0.2f, -7.0f}));
        const ballSceneObj* body = object(0);
        EXPECT_EQ((_sVector3d{body->world.m[0][3], body->world.m[1][3], body->world.m[2][3]}), b.vPos_);
    }
    // A given matrix wins once and moves the ball.
    _sSerial::_sMatrix34 held = _sSerial::_sMatrix34::unit;
    held.m[0][3] = 9.0f;
    held.m[1][3] = 12.0f;
    b.set_world_matrix(held);
    b.setMatrix();
    EXPECT_EQ(object(0)->world, held);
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
    }
    EXPECT_EQ(b.slFrame_, 1);
    EXPECT_EQ(b.getBallInfo(), &b.locus_[1]);
    EXPECT_EQ(manager.getFrame(), 1);
    for (long i = 0; i < 4; ++i) EXPECT_EQ(object(i)->added, 0);
    manager.resetPos();
    EXPECT_TRUE(manager.isDisp());

    manager.draw();
    EXPECT_EQ(object(0)->added, 1);
    EXPECT_EQ(object(2)->added, 1);
    EXPECT_EQ(object(1)->added, 0);
    EXPECT_TRUE(b.isBlur());
    manager.set_model_game_shadow();
    manager.draw();
    EXPECT_EQ(object(1)->added, 1);
    EXPECT_EQ(object(0)->added, 1);
    EXPECT_FALSE(b.isBlur());
    EXPECT_EQ(object(3)->added, 0);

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
    EXPECT_EQ(object(0)->added, 1);
    EXPECT_EQ(object(0)->world.m[0][3], 1.0f);
}

TEST_F(BallModels, MotionsBlendOnlyForTheSameOwner) {
    ball& b = balls[0];
    b.startMotion(1, 2, 0.0f, 1.0f, false, 10.0f);
    EXPECT_FALSE(b.isMotionPlaying());
    b.initMotionPerLoad();
    const sa_motion* player = b.pMotion_;
    b.initMotionPerLoad();
    EXPECT_EQ(b.pMotion_, player);

    b.calcLocus({0.0f, 10.0f, -100.0f}, {0.0f, 50.0f, 150.0f}, true);
    ASSERT_NE(b.ulState_ & ball::kST_LOCUS, 0u);
    b.startMotion(1, 2, 0.0f, 1.0f, false, 10.0f);
    EXPECT_EQ(b.ulState_ & ball::kST_LOCUS, 0u);
    EXPECT_EQ(player->buffer(0).blend, 0.0f);
    b.startMotion(1, 3, 0.0f, 1.0f, false, 10.0f);
    EXPECT_EQ(player->buffer(0).blend, 10.0f);
    EXPECT_EQ(player->getUsed(), 2);
    b.startMotion(2, 4, 0.0f, 1.0f, false, 10.0f);
    EXPECT_EQ(player->buffer(0).blend, 0.0f);
    EXPECT_EQ(player->getUsed(), 1);
    EXPECT_EQ(b.slMotion_owner_, 2);

    b.updateMotion();
    EXPECT_EQ(b.motionBackup_[0].frame, 1.0f);
    // Moved on without a backup, then restored from the last one.
    b.pMotion_->update();
    EXPECT_EQ(player->buffer(0).frame, 2.0f);
    b.rehashMotion();
    EXPECT_EQ(player->buffer(0).frame, 1.0f);
    b.stopMotion();
    EXPECT_FALSE(b.isMotionPlaying());
    EXPECT_EQ(b.slMotion_owner_, -1);
}

}  // namespace
