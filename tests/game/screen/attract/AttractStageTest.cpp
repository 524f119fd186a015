// The attract load screens on stage files the test writes: each waits for
// the match's load of its stage and hands over to its scene 50 loaded
// frames later; a coin in the middle of a load ends it, and the next load
// still comes through; ending a loaded match twice is harmless.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "game/core/Tennis.h"
#include "game/court/Field.h"
#include "game/court/FieldLoad.h"
#include "game/match/Game.h"
#include "game/screen/attract/AdvLoop.h"
#include "game/screen/attract/AdvLoadLoops.h"
#include "game/screen/attract/AdvMatchLoops.h"
#include "game/screen/attract/AdvSceneLoops.h"
#include "tests/game/court/StageFixture.h"
#include "tests/support/HeadlessTennis.h"
#include "tests/support/ScreenHarness.h"

namespace {

class AttractOnStage : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scenetest::startDatabaseFrames(2));
        ASSERT_TRUE(game_.start());
        cwd_ = std::filesystem::current_path();
        std::filesystem::create_directories(dir_.path() + "/" + fieldload::root_path_);
        std::filesystem::current_path(dir_.path());
        for (int s = 0; s < field::kSTAGES; ++s) writeStage(s);
        adv_ = usrAdvLoop::root();
        ASSERT_NE(nullptr, adv_);
        savedFactory_ = usrAdvLoop::childFactory_;
        usrAdvLoop::childFactory_ = make;
        g_pTennis->pLoopManager_->setMode(1);
        game_.frames(1);
        ASSERT_NE(nullptr, adv_->getManager());
    }
    void TearDown() override {
        usrAdvLoop::childFactory_ = savedFactory_;
        game_.stop();
        std::filesystem::current_path(cwd_);
        scenetest::databaseFrame();
        scenetest::databaseFrame();
        scenetest::stopDatabaseFrames();
    }
    static mtrLoop* make(long id) {
        switch (id) {
            case 4: return new usrAdvDemoplayLoadLoop();
            case 6: return new usrAdvHowtoplayLoadLoop();
            case 8: return new usrAdvRankingLoadLoop();
            case 10: return new usrAdvPlayerintroLoadLoop();
            case 11: return new usrAdvPlayerintroLoop();
            // The scenes themselves are tested on their own.
            default: return new testsupport::FakeScreen(id, nullptr);
        }
    }
    void put(const char* name, const scenefixture::Bytes& bytes) {
        ASSERT_FALSE(dir_.write(std::string(fieldload::root_path_) + name, bytes).empty());
    }
    void put(const char* name, const std::string& text) { put(name, scenefixture::Bytes(text.begin(), text.end())); }
    void writeStage(int s) {
        const char* const* f = field::file_set_[s];
        put(f[0], stagefixture::model({"stand", "A_GAME_NORTH"}));
        put(f[1], stagefixture::model({"stand", "A_GAME_NORTH", "B_GAME_SOUTH"}));
        put(f[2], std::string("1,2,3\n4,5,6\n"));
        put(f[3], std::string("GLARE_SCALE:3\n"));
        put(f[4], stagefixture::model({"wall"}, {}, "singles"));
        put(f[5], stagefixture::model({"wall"}, {}, "doubles"));
        if (f[6] != nullptr) put(f[6], stagefixture::model({"e1"}));
        if (f[7] != nullptr) put(f[7], std::string("GLARE_SCALE:5\n"));
    }
    mtrLoopManager& manager() { return *adv_->getManager(); }
    long active() const {
        const mtrLoopManager* m = adv_->getManager();
        return m != nullptr && m->active() != nullptr ? m->active()->getMode() : -1;
    }
    void frame() {
        scenetest::databaseFrame();
        game_.frame();
    }
    // Enters the load, then frames (at most limit) until another child runs;
    // the frames in which the load ran with its match loaded.
    long load(long id, long scene, int limit = 3000) {
        adv_->slAdvdemo_ = scene;
        manager().setMode(id);
        frame();
        long loaded = 0;
        for (int n = 0; n < limit && active() == id; ++n) {
            frame();
            if (active() == id && g_pTennis->pGameLoad_->getDone() == gameload::kDONE_ALL) ++loaded;
        }
        return loaded;
    }

    testsupport::HeadlessTennis game_;
    filetest::TempDir dir_;
    std::filesystem::path cwd_;
    usrAdvLoop* adv_ = nullptr;
    usrAdvLoop::ChildFactory savedFactory_ = nullptr;
};

TEST_F(AttractOnStage, EachLoadWaitsForItsStageThenHandsOverFiftyLoadedFramesLater) {
    struct Case {
        long id;
        long scene;
        long next;
    };
    for (const Case c : {Case{4, 1, 5}, Case{8, 3, 9}, Case{6, 2, 7}, Case{10, 4, 11}}) {
        SCOPED_TRACE(c.id);
        testsupport::SwitchTrace trace;
        const long loaded = load(c.id, c.scene);
        EXPECT_EQ(c.next, active());
        // 51 loaded frames, the last asking for the scene.
        EXPECT_EQ(51, loaded);
        EXPECT_FALSE(g_pTennis->pField_->stageObjects_.empty());
        EXPECT_GE(g_pTennis->pField_->stage, 0);
        EXPECT_LE(g_pTennis->pField_->stage, 6);
        // The scene's end ends the match; again, as a scene never entered may.
        for (int n = 0; n < 2; ++n) {
            g_pTennis->pGame_->finish();
            g_pTennis->pGameLoad_->finish();
        }
        EXPECT_TRUE(g_pTennis->pField_->stageObjects_.empty());
        adv_->getChild(11)->finish();
        manager().setMode(0);
        frame();
    }
}

TEST_F(AttractOnStage, ACoinInTheMiddleOfALoadEndsItAndTheNextLoadComesThrough) {
    adv_->slAdvdemo_ = 1;
    manager().setMode(4);
    frame();
    ASSERT_NE(gameload::kDONE_ALL, g_pTennis->pGameLoad_->getDone());
    ASSERT_STREQ(nullptr, game_.control("coin 1"));
    for (int n = 0; n < 5 && active() == 4; ++n) frame();
    EXPECT_EQ(2, active());
    for (int n = 0; n < 200; ++n) frame();
    EXPECT_EQ(51, load(4, 1));
    EXPECT_EQ(5, active());
}

}  // namespace
