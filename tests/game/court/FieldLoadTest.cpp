// The stage loader on the root object over a resource tree the test writes:
// which files load for singles, doubles and the entrance, the hand-over to
// the court once everything has arrived, and the release at any point; the
// match's loader and update over the same court.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "game/core/Tennis.h"
#include "game/core/Vs.h"
#include "game/court/Field.h"
#include "game/court/FieldLoad.h"
#include "game/court/Camera.h"
#include "game/court/StageLight.h"
#include "game/match/Game.h"
#include "game/match/Replay.h"
#include "sceneframe/Loader.h"
#include "sceneframe/Scene.h"
#include "sceneframe/SceneObj.h"
#include "src/scene/Model.h"
#include "src/scene/SceneManager.h"
#include "src/scene/Tree.h"
#include "tests/support/PacketQueue.h"
#include "tests/game/court/StageFixture.h"
#include "tests/support/HeadlessTennis.h"

namespace {

// Runs the court's loader against real files in a temporary directory. SetUp starts the game and
// writes stages 3 and 6 there; a test then calls start(), polls with loaded(), and checks what has
// moved from the loader to the court. finish() releases both sides and ends a test that wants to
// load again.
class StageLoad : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scenetest::startDatabaseFrames(2));
        ASSERT_TRUE(game.start());
        court = g_pTennis->pField_;
        load = g_pTennis->pFieldLoad_;
        ASSERT_NE(load, nullptr);
        // Saved before the switch below so that TearDown can put it back; the working directory
        // belongs to the whole process and would otherwise leak into later tests.
        cwd = std::filesystem::current_path();
        std::filesystem::create_directories(dir.path() + "/" + fieldload::root_path_);
        // The loader's paths are relative, so the temporary directory has to be the working
        // directory before the first init().
        std::filesystem::current_path(dir.path());
        for (int s : {3, 6}) writeStage(s);
    }
    void TearDown() override {
        game.stop();
        // Leaves the temporary directory while it still exists; dir is destroyed after TearDown
        // has returned.
        std::filesystem::current_path(cwd);
        scenetest::databaseFrame();
        scenetest::databaseFrame();
        scenetest::stopDatabaseFrames();
    }
    // A failed ASSERT here returns from put() alone: the test is marked as failed, but the caller
    // goes on with its next line.
    void put(const char* name, const scenefixture::Bytes& bytes) {
        ASSERT_FALSE(dir.write(std::string(fieldload::root_path_) + name, bytes).empty());
    }
    // The bytes stop at the last character with no terminating zero, so the text parsers get their
    // input by length.
    void put(const char* name, const std::string& text) { put(name, scenefixture::Bytes(text.begin(), text.end())); }
    // Singles stage: 2 skeletons, doubles: 3; the entrance: 4.
    void writeStage(int s) {
        // Slots of a stage's row: 0 and 1 are the singles and doubles stage models, 2 the camera
        // text, 3 the scene text, 4 and 5 the singles and doubles collision models, 6 and 7 the
        // entrance's model and scene. The last two may be null.
        const char* const* f = field::file_set_[s];
        put(f[0], stagefixture::model({"stand", "A_GAME_NORTH"}));
        put(f[1], stagefixture::model({"stand", "A_GAME_NORTH", "B_GAME_SOUTH"}));
        // Two lines give two camera entries, which the entrance test reads back as a count of 2.
        put(f[2], std::string("1,2,3\n4,5,6\n"));
        // The glare scale is 3 here and 5 in the entrance's file, so a test can tell which of the
        // two scenes the court is using.
        put(f[3], std::string("GLARE_SCALE:3\nBLUR:1\n"));
        // The collision models differ by name, "singles" or "doubles", so getName() shows which
        // file was picked.
        put(f[4], stagefixture::model({"wall"}, {}, "singles"));
        put(f[5], stagefixture::model({"wall"}, {}, "doubles"));
        if (f[6] != nullptr) put(f[6], stagefixture::model({"e1", "e2", "e3", "e4"}));
        if (f[7] != nullptr) put(f[7], std::string("GLARE_SCALE:5\n"));
    }
    // Each poll runs one database frame before exec(), because the loads advance in those frames
    // and exec() just checks for their arrival and hands over.
    bool loaded() {
        return testsupport::waitUntil([&] {
            scenetest::databaseFrame();
            return load->exec();
        });
    }
    // Stage, player count and entrance flag are set before init(), which chooses the files from
    // them: 2 players take the singles files, 4 the doubles. init() also uses up the entrance
    // request by clearing the flag, so each load has to ask for the entrance again.
    void start(int stage, bool entrance, long players) {
        court->stage = stage;
        g_pTennis->slPlayerNum_ = players;
        load->bEntrance_ = entrance;
        load->init();
        EXPECT_FALSE(load->bEntrance_);
        EXPECT_FALSE(load->bDone_);
    }

    testsupport::HeadlessTennis game;
    filetest::TempDir dir;
    std::filesystem::path cwd;
    // Both pointers are borrowed from g_pTennis, which SetUp's game.start() brings up; the fixture
    // never deletes them.
    field* court = nullptr;
    fieldload* load = nullptr;
};

TEST_F(StageLoad, EntranceStageLoadsSixFilesAndShowsTheEntrance) {
    start(6, true, 2);
    // No database frame has run since init(), so these pointers show what was requested, not what
    // has arrived.
    EXPECT_NE(load->pStageDb_, nullptr);
    EXPECT_NE(load->pCollisionDb_, nullptr);
    EXPECT_NE(load->pCameraFile_, nullptr);
    EXPECT_NE(load->pSceneFile_, nullptr);
    EXPECT_NE(load->pEntranceDb_, nullptr);
    EXPECT_NE(load->pEntranceSceneFile_, nullptr);
    ASSERT_TRUE(loaded());
    EXPECT_TRUE(load->bDone_);
    EXPECT_EQ(court->stageObjects_.size(), 2u);
    EXPECT_EQ(court->entranceObjects_.size(), 4u);
    // The court shares the loader's databases instead of getting its own, so the loader keeps
    // these two until finish(), unlike the items checked further down.
    EXPECT_EQ(court->pStageDb_, load->pStageDb_);
    EXPECT_EQ(court->pEntranceDb_, load->pEntranceDb_);
    EXPECT_TRUE(court->bDrawEntrance_);
    ASSERT_NE(court->pCurrentScene_, nullptr);
    EXPECT_EQ(court->pCurrentScene_, court->pEntranceScene_);
    EXPECT_EQ(court->pCurrentScene_->glareScale, 5.0f);
    EXPECT_EQ(court->pGameScene_->glareScale, 3.0f);
    EXPECT_EQ(court->cameraData_.count, 2);
    // The items and the collision model are gone once handed over.
    EXPECT_EQ(load->pCollisionDb_, nullptr);
    EXPECT_EQ(load->pCameraFile_, nullptr);
    EXPECT_EQ(load->pSceneFile_, nullptr);
    EXPECT_EQ(load->pEntranceSceneFile_, nullptr);
    EXPECT_EQ(court->drawList(), court->entranceObjects_);

    // A second exec builds nothing again.
    const std::vector<KScene::SceneObj*> objects = court->stageObjects_;
    const field::SceneData* scene = court->pGameScene_;
    // Compares object and scene pointers, not just counts, so a rebuild with the same number of
    // objects would also be noticed.
    EXPECT_TRUE(load->exec());
    EXPECT_EQ(court->stageObjects_, objects);
    EXPECT_EQ(court->pGameScene_, scene);

    load->finish();
    EXPECT_TRUE(court->stageObjects_.empty());
    EXPECT_TRUE(court->entranceObjects_.empty());
    EXPECT_EQ(court->pGameScene_, nullptr);
    EXPECT_EQ(load->pStageDb_, nullptr);
    EXPECT_EQ(load->pEntranceDb_, nullptr);
}

// An entrance needs both the request and a stage that has one: stage 3 is asked for it and loads
// none, stage 6 has the files but is not asked.
TEST_F(StageLoad, SinglesAndDoublesFilesWithoutEntrance) {
    struct Case {
        int stage;
        bool entrance;
        long players;
        size_t objects;
    };
    const Case cases[] = {{3, true, 2, 2}, {3, false, 4, 3}, {6, false, 4, 3}};
    for (const Case& c : cases) {
        start(c.stage, c.entrance, c.players);
        EXPECT_EQ(load->pEntranceDb_, nullptr);
        EXPECT_EQ(load->pEntranceSceneFile_, nullptr);
        // Waits on the collision model without calling exec(), since the exec() that completes the
        // load also drops this model and its name could no longer be read.
        ASSERT_TRUE(testsupport::waitUntil([&] {
            scenetest::databaseFrame();
            return load->pCollisionDb_->isInitialized();
        }));
        EXPECT_STREQ(load->pCollisionDb_->getName(), c.players == 4 ? "doubles" : "singles");
        ASSERT_TRUE(loaded()) << c.stage;
        EXPECT_EQ(court->stageObjects_.size(), c.objects) << c.stage;
        EXPECT_TRUE(court->entranceObjects_.empty());
        EXPECT_FALSE(court->bDrawEntrance_);
        EXPECT_EQ(court->pCurrentScene_, court->pGameScene_);
        load->finish();
    }
}

TEST_F(StageLoad, FinishRightAfterInit) {
    start(6, true, 2);
    const std::string camera = "9,9,9\n";
    // Nothing has been handed over yet, so one camera line is planted by hand; otherwise the zero
    // count after finish() would prove nothing.
    court->setCameraData(camera.data(), int(camera.size()));
    load->finish();
    EXPECT_EQ(load->pStageDb_, nullptr);
    EXPECT_EQ(load->pCollisionDb_, nullptr);
    EXPECT_EQ(load->pEntranceDb_, nullptr);
    EXPECT_EQ(load->pCameraFile_, nullptr);
    EXPECT_EQ(load->pSceneFile_, nullptr);
    EXPECT_EQ(load->pEntranceSceneFile_, nullptr);
    EXPECT_EQ(court->cameraData_.count, 0);
    // Gives requests that were still pending at finish() some frames to run out; exec() must still
    // report that nothing is loaded.
    for (int i = 0; i < 5; ++i) scenetest::databaseFrame();
    EXPECT_FALSE(load->exec());
}

TEST_F(StageLoad, StageOutsideTheTablesStartsNothing) {
    // One index below the tables and one above. exec() stays false although nothing is pending, so
    // "nothing started" is not mistaken for "finished", and finish() has to cope with an empty
    // loader.
    for (int stage : {-1, 8}) {
        start(stage, true, 2);
        EXPECT_EQ(load->pStageDb_, nullptr);
        EXPECT_EQ(load->pCameraFile_, nullptr);
        for (int i = 0; i < 3; ++i) scenetest::databaseFrame();
        EXPECT_FALSE(load->exec());
        load->finish();
    }
}

TEST_F(StageLoad, MissingModelNeverCompletes) {
    // Slot 4 is the singles collision model, the one that 2 players need. The relative path works
    // because SetUp changed the working directory.
    std::filesystem::remove(std::string(fieldload::root_path_) + field::file_set_[3][4]);
    start(3, false, 2);
    for (int i = 0; i < 30; ++i) {
        scenetest::databaseFrame();
        ASSERT_FALSE(load->exec());
    }
    // The stage model itself exists, yet the court got nothing: the hand-over waits until every
    // file is there.
    EXPECT_TRUE(court->stageObjects_.empty());
    load->finish();
}

// ---- the match's loader and update over the court ----

class MatchOnCourt : public StageLoad {
protected:
    gameload& matchLoad() { return *g_pTennis->pGameLoad_; }
    ::game& update() { return *g_pTennis->pGame_; }
    // The match's load of the stage for the game type, a frame at a time;
    // the court's objects appear on the frame the stage's bit is set.
    bool loadMatch(int stage, long type) {
        // Sets the game type and not the player count: in these tests type 0 ends up with the
        // singles files and type 2 with the doubles.
        court->stage = stage;
        g_pTennis->slGameType_ = type;
        matchLoad().init();
        return testsupport::waitUntil([&] {
            scenetest::databaseFrame();
            const bool done = matchLoad().exec();
            // Checked on every frame, so a done bit set before the objects exist, or objects
            // appearing before the bit, fails on the frame where it happens.
            EXPECT_EQ((matchLoad().getDone() & gameload::kDONE_FIELD) != 0, !court->stageObjects_.empty());
            return done;
        });
    }
    // The engine model of a stage object, and whether the last draw phase
    // queued it (asked once).
    static _sModel* modelOf(KScene::SceneObj* o) {
        // Uses the first model of the first tree, and returns null when there is no tree or its
        // table is empty.
        const _sTree* tree = o != nullptr ? o->getTree(0) : nullptr;
        if (tree == nullptr || tree->modelTable.empty()) return nullptr;
        return tree->modelTable.begin()->second->getModel();
    }
    std::vector<int> queued() {
        std::vector<int> out;
        for (size_t i = 0; i < court->stageObjects_.size(); ++i) {
            _sModel* m = modelOf(court->stageObjects_[i]);
            if (m == nullptr || (m->ulModelFlags & _sModel::kFLAG_QUEUED) == 0) continue;
            // Cleared after reading, so that the next frame's result holds just what that frame
            // queued. The result lists positions in stageObjects_, such as {0, 2}.
            m->ulModelFlags &= ~_sModel::kFLAG_QUEUED;
            out.push_back(static_cast<int>(i));
        }
        return out;
    }
    // One frame of the match and the root's draw phase.
    std::vector<int> frame() {
        update().exec();
        g_pTennis->draw();
        const std::vector<int> out = queued();
        // Starts at 1 and so leaves scene manager 0 alone; the queued flags have already been read
        // by then.
        for (int n = 1; n < tennis::kSceneManagers; ++n) testsupport::clearPackets(*g_pTennis->pSceneManager_[n]);
        return out;
    }
};

TEST_F(MatchOnCourt, TheMatchLoadsTheStageForSinglesAndDoubles) {
    // The second round loads the same stage after the match's finish(), so it also checks that the
    // release leaves the loader usable.
    for (const long type : {0L, 2L}) {
        SCOPED_TRACE("game type " + std::to_string(type));
        ASSERT_TRUE(loadMatch(3, type));
        EXPECT_EQ(gameload::kDONE_ALL, matchLoad().getDone());
        EXPECT_EQ(court->stageObjects_.size(), type == 2 ? 3u : 2u);
        EXPECT_EQ(court->pStageDb_, load->pStageDb_);
        EXPECT_FALSE(court->bDrawEntrance_);
        // Done: a further step builds nothing.
        const std::vector<KScene::SceneObj*> objects = court->stageObjects_;
        const field::SceneData* scene = court->pGameScene_;
        EXPECT_TRUE(matchLoad().exec());
        EXPECT_EQ(court->stageObjects_, objects);
        EXPECT_EQ(court->pGameScene_, scene);
        matchLoad().finish();
        EXPECT_TRUE(court->stageObjects_.empty());
        EXPECT_EQ(court->pGameScene_, nullptr);
        EXPECT_EQ(load->pStageDb_, nullptr);
        EXPECT_EQ(load->pCollisionDb_, nullptr);
    }
}

TEST_F(MatchOnCourt, NoStageNeverCompletesAndIsReleased) {
    court->stage = -1;
    matchLoad().init();
    for (int i = 0; i < 20; ++i) {
        scenetest::databaseFrame();
        ASSERT_FALSE(matchLoad().exec());
    }
    EXPECT_EQ(matchLoad().getDone() & gameload::kDONE_FIELD, 0);
    matchLoad().finish();
    EXPECT_EQ(load->pStageDb_, nullptr);
    EXPECT_TRUE(court->stageObjects_.empty());
}

TEST_F(MatchOnCourt, AnErrorDuringTheLoadEmptiesCourtAndLoader) {
    // With 1, the error comes after a single exec() and database frame, in the middle of the load.
    // The 1000 is an upper limit: the loop ends as soon as exec() returns true, so the error then
    // meets a completed load.
    for (const int frames : {1, 1000}) {
        court->stage = 3;
        matchLoad().init();
        for (int i = 0; i < frames && !matchLoad().exec(); ++i) scenetest::databaseFrame();
        // No finish() follows: setError() alone has to empty the court and the loader, and the
        // next round's init() starts from there.
        g_pTennis->setError(tennis::kERROR_NO_JVS);
        EXPECT_TRUE(court->stageObjects_.empty()) << frames;
        EXPECT_EQ(court->pGameScene_, nullptr);
        EXPECT_EQ(load->pStageDb_, nullptr);
        EXPECT_EQ(load->pCollisionDb_, nullptr);
        EXPECT_EQ(load->pCameraFile_, nullptr);
        EXPECT_EQ(load->pSceneFile_, nullptr);
    }
}

// A second load without the first's end releases the first (it would
// leak, and the court would keep the first stage's objects beside the
// second's).
TEST_F(MatchOnCourt, ALoadOverAnUnfinishedLoadReleasesItFirst) {
    ASSERT_TRUE(loadMatch(3, 0));
    ASSERT_EQ(court->stageObjects_.size(), 2u);
    // Again before it completes, then once more to the end.
    court->stage = 6;
    // init() must empty the court at once, before any database frame. The single frame below then
    // leaves this load under way when loadMatch() starts the third one.
    matchLoad().init();
    EXPECT_TRUE(court->stageObjects_.empty());
    scenetest::databaseFrame();
    ASSERT_TRUE(loadMatch(3, 2));
    EXPECT_EQ(court->stageObjects_.size(), 3u);
    EXPECT_EQ(court->pStageDb_, load->pStageDb_);
    matchLoad().finish();
    EXPECT_TRUE(court->stageObjects_.empty());
}

TEST_F(MatchOnCourt, TheMatchSetsFiveMainLights) {
    // Starts once below and once above five, so init() has to set the size exactly, neither adding
    // to the list nor just growing it.
    for (const size_t before : {2u, 7u}) {
        stagelight::mainLights()->resize(before);
        update().init();
        EXPECT_EQ(stagelight::mainLights()->size(), 5u) << before;
    }
}

// Every frame draws the court, by the camera's direction, whether the match
// plays, is frozen by a versus request or replays slowly.
TEST_F(MatchOnCourt, EveryFrameQueuesTheStageByTheCameraDirection) {
    // Replaces the singles model before the load. The usual one has no south skeleton, so a view
    // to the south could not be told apart; here object 0 is expected in both views, 1 to the
    // north and 2 to the south.
    put(field::file_set_[3][0], stagefixture::model({"stand", "A_GAME_NORTH", "B_GAME_SOUTH"}, {}, "stage", true));
    ASSERT_TRUE(loadMatch(3, 0));
    ASSERT_EQ(court->stageObjects_.size(), 3u);
    for (KScene::SceneObj* o : court->stageObjects_) ASSERT_NE(modelOf(o), nullptr);
    update().init();
    update().restart(true);
    replay& r = *g_pTennis->pReplay_;
    r.alloc_mem();
    // Records 16 frames so that the slow replay case has something to play back.
    for (int f = 0; f < 16; ++f) r.rec();

    camera& director = *g_pTennis->pCamera_;
    vs& sides = *g_pTennis->pVs_;
    struct Case {
        const char* what;
        float dz;
        bool frozen;
        bool slow;
        std::vector<int> drawn;
    };
    const Case cases[] = {
        {"play, looking north", -5.0f, false, false, {0, 1}},
        {"play, looking south", 5.0f, false, false, {0, 2}},
        {"frozen by a versus request", -5.0f, true, false, {0, 1}},
        {"slow replay", 5.0f, false, true, {0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The in-play camera behind the south baseline looks north; reversed,
        // behind the north one, south.
        const bool south = c.dz > 0.0f;
        director.ulPlayFlags = south ? camera::kPLAY_REVERSED : 0;
        director.vecPos = {0.0f, 79.0f, south ? -251.0f : 251.0f};
        // North is towards negative z. With dz = -5 the camera stands at z 251 and aims at 246;
        // reversed, with dz = 5, it stands at -251 and aims at -246.
        director.vecTar = director.vecPos + _sSerial::_sVector3d{0.0f, -0.3f, c.dz};
        // Resets the versus state for each case, so the requests of the frozen case do not carry
        // over into the slow replay.
        sides.init();
        if (c.frozen) {
            sides.reqStart_game(0);
            sides.reqStart_game(1);
        }
        if (c.slow) {
            r.start();
            r.startSlow();
            r.exec();
            ASSERT_TRUE(r.isSlow());
        }
        EXPECT_EQ(frame(), c.drawn);
        // Ends the replay so that the hidden-court check below runs in normal play.
        if (c.slow) r.restore();
    }
    // The same camera queued objects 0 and 2 a frame ago, so an empty result comes from the flag
    // and not from the view.
    court->bHidden_ = true;
    EXPECT_TRUE(frame().empty());
    court->bHidden_ = false;
    matchLoad().finish();
}

}  // namespace
