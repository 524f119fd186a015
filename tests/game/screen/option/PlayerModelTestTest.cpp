// The player model viewer on the headless root over files the test writes:
// the packed motion files and base models through the players' loaders,
// the preview's pieces (bodies, rackets, wear and pants of every colour)
// as skeleton-only models under the model layer's names, and stage 2's
// court. Driven by player 1's switches (the menu, port 0) and player 2's
// (the camera, port 1); read from the overlay's lines and the preview.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/core/Tennis.h"
#include "game/court/Camera.h"
#include "game/court/Field.h"
#include "game/court/FieldLoad.h"
#include "game/model/GearModel.h"
#include "game/model/ModelLoad.h"
#include "game/screen/menu/CostumeModel.h"
#include "game/screen/option/OpMainLoop.h"
#include "game/screen/option/PlayerModelTestLoop.h"
#include "src/scene/Camera.h"
#include "tests/game/court/StageFixture.h"
#include "tests/game/player/PlayerFiles.h"
#include "tests/game/screen/option/OptionFixture.h"
#include "tests/support/PacketQueue.h"

namespace {

using _sSerial::_sColor8;
using _sSerial::_sVector3d;
using optiontest::onPage;
using optiontest::page;
using Viewer = usrPlayerModelTestLoop;

// The iterator pair stops before the string's terminating zero, so the file holds exactly the
// characters given.
void putText(const std::string& path, const std::string& text) {
    testsupport::putFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// A character's preview pieces for a wear kind: both bodies, every colour's
// wear and pants, and the rackets the tests pick.
void putCostume(long chara, uint8_t kind) {
    // One set of motion bytes stands in for bodies, rackets, wear and pants alike. The tests look
    // at which names get loaded and at the model's state, so the pieces need no content of their
    // own.
    const motionfile::Bytes model = motionfile::playerModel();
    const long type = player_model::getModelType(chara, kind, 0);
    // Both bodies are written because colour 9 of wear kind 0 switches to the second one. Without
    // that file the reload in the colour test could not become ready.
    for (bool sp : {false, true}) playerfiles::put(player_model::getName(chara, type, sp), model);
    for (uint8_t r : {0, 1, 2}) {
        const CARD_DATA::gear racket{0, r};
        playerfiles::put(change_racket::getName(&racket), model);
    }
    // The bound is the viewer's own colour count for the kind, 11 for kind 0, so a colour
    // reachable on the menu has its file here as long as the fixture calls this for that character
    // and kind.
    for (uint8_t c = 0; c < Viewer::colorCount(kind); ++c) {
        const CARD_DATA::gear g{kind, c};
        playerfiles::put(change_wear::getName(chara, &g), model);
        // An empty name means there are no separate pants for this wear, and then no file is
        // written for them.
        if (const std::string pants = change_pants::getName(chara, &g); !pants.empty()) playerfiles::put(pants, model);
    }
}

// Writes the six files named in the stage's row of the file set, in the order of that row: two
// models, two text files, then the models for singles and doubles. The index into the row decides
// which content a file gets, so a change to the row's order must be followed here.
void putStage(int s) {
    const std::string root = fieldload::root_path_;
    const char* const* f = field::file_set_[s];
    testsupport::putFile(root + f[0], stagefixture::model({"stand", "A_GAME_NORTH"}));
    testsupport::putFile(root + f[1], stagefixture::model({"stand", "A_GAME_NORTH", "B_GAME_SOUTH"}));
    putText(root + f[2], "1,2,3\n4,5,6\n");
    putText(root + f[3], "GLARE_SCALE:3\nBLUR:1\n");
    testsupport::putFile(root + f[4], stagefixture::model({"wall"}, {}, "singles"));
    testsupport::putFile(root + f[5], stagefixture::model({"wall"}, {}, "doubles"));
}

// Fixture that writes the files first and enters the option mode last. The pages are built on
// entering, so a test finds the viewer and its preview object already there, though nothing is
// loaded until the page is opened.
class ModelViewer : public testsupport::RootInFolder {
protected:
    ModelViewer() : RootInFolder("model-viewer") {}
    void SetUp() override {
        RootInFolder::SetUp();
        // A fatal assertion inside a called function returns from that function alone, so the
        // set-up has to ask for the failure itself before going on.
        if (HasFatalFailure()) return;
        // Characters 0 and 1 have base models through the players' loaders.
        playerfiles::load(2, {0, 1, 2, 3});
        if (HasFatalFailure()) return;
        // Characters 0 and 1 in wear kind 0 are the ones the tests load. A test that presses shot
        // 1 on another character or kind needs its files put here first.
        putCostume(0, 0);
        putCostume(1, 0);
        putStage(2);
        // A mode other than none, set before the page is constructed, lets the first test tell the
        // saved mode from the one the viewer switches to.
        g_pTennis->pCamera_->slMode = camera::kMODE_STATS;
        optiontest::enterOptionMode(game_);
    }
    void TearDown() override {
        // The player loader is finished while the game still exists, since the base class's
        // tear-down comes after it.
        g_pTennis->pPlayerLoad_->finish();
        RootInFolder::TearDown();
    }
    Viewer* viewer() const { return page<Viewer>(6); }
    // Dereferences without a check, so it may be used only while the option mode's page 6 exists.
    costume_model& model() const { return *viewer()->getModel(); }
    // Opens the viewer and waits for the court.
    void openViewer() {
        panel_.open(5);
        // The loader is polled before each frame and given at most 300 frames, so a court that
        // never loads fails the assertion below instead of hanging the test.
        for (int f = 0; f < 300 && !g_pTennis->pFieldLoad_->exec(); ++f) panel_.frame();
        ASSERT_TRUE(g_pTennis->pFieldLoad_->exec());
    }
    bool untilReady() {
        // Returns at once when the preview is ready already. After a press that reloads, readiness
        // has dropped by the end of the tap, so the same call then waits for the new pieces.
        for (int f = 0; f < 600 && !model().isReady(); ++f) panel_.frame();
        return model().isReady();
    }
    void toRow(int32_t row) {
        while (viewer()->getCursor() != row) panel_.tap("DOWN");
    }
    // Moves the cursor down to the row, wrapping if need be, then taps the direction n times. It
    // changes the item alone: loading or recolouring takes a press of shot 1 afterwards, while
    // motion and morph follow the step directly.
    void step(int32_t row, int n, const char* direction = "RIGHT") {
        toRow(row);
        for (int i = 0; i < n; ++i) panel_.tap(direction);
    }
    optiontest::Panel panel_{game_, [] { scenetest::databaseFrame(); }};
};

TEST_F(ModelViewer, ItsConstructionSetsUpTheCameraAndThePreview) {
    Viewer* v = viewer();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(g_pTennis->pCamera_->slMode, camera::kMODE_NONE);
    EXPECT_EQ(g_pTennis->pCamera_->slMode_save, camera::kMODE_STATS);
    EXPECT_EQ(v->getDistance(), 30.0f);
    EXPECT_EQ(v->getTarget(), (_sVector3d{0.0f, 10.0f, 0.0f}));
    const _sCamera* view = g_pTennis->pCamera_->getCamera();
    // The eye is the target moved 30 along z: (0, 10, 0) becomes (0, 10, 30) while the yaw is
    // zero.
    EXPECT_EQ(view->vEye, (_sVector3d{0.0f, 10.0f, 30.0f}));
    EXPECT_EQ(view->vUp, _sVector3d::unitPY);
    EXPECT_EQ(model().bMorph, 1);
    EXPECT_EQ(model().bMirror, 1);
    EXPECT_NE(model().slViewerMode, 0);
    // With 682 motions the last index is 681, the value the motion row wraps to.
    EXPECT_EQ(model().slAnimNum, 682);
    for (int32_t row = 0; row < Viewer::kROWS; ++row) EXPECT_EQ(v->getItem(row), 0);
}

// The court first ("INITIALIZE ... "), then the preview ("NOW LOADING ... "),
// then the menu with the model's motion and morph.
TEST_F(ModelViewer, ItLoadsTheCourtThenThePreviewAndShowsItsMenu) {
    // Opened directly and not through openViewer(), which would run the frames in which the
    // loading messages are on show.
    panel_.open(5);
    EXPECT_EQ(g_pTennis->pField_->stage, 2);
    bool initializing = false, loading = false;
    for (int f = 0; f < 600 && !model().isReady(); ++f) {
        panel_.frame();
        // Each message is shown for part of the loading, so it is looked for in every frame and
        // remembered once seen.
        initializing = initializing || game_.shows("40 15 7 INITIALIZE ... ");
        loading = loading || game_.shows("40 15 7 NOW LOADING ... ");
    }
    ASSERT_TRUE(model().isReady());
    EXPECT_TRUE(initializing);
    EXPECT_TRUE(loading);
    EXPECT_EQ(model().slChara, 0);
    EXPECT_EQ(model().ucColorNum, 11);
    EXPECT_EQ(model().racket.model, 0);
    EXPECT_EQ(model().racket.colour, 0);
    EXPECT_EQ(model().getColor(), 0);
    EXPECT_EQ(model().bSpBody, 0);
    panel_.frame();
    EXPECT_TRUE(game_.shows("5 21 2 PLAYER     #00 VANTRELL"));
    EXPECT_TRUE(game_.shows("5 22 7 UNI_TYPE   #00 ORG_D1"));
    // The colour is printed from one, so item 0 reads #01, while player and wear are printed from
    // zero. The third number of a line is its text colour: 2 for the row under the cursor, 7 for
    // the others.
    EXPECT_TRUE(game_.shows("5 23 7 UNI_COLOR  #01"));
    EXPECT_TRUE(game_.shows("5 24 7 RACKET     #VNL01 "));
    EXPECT_TRUE(game_.shows("5 27 7 EXIT       "));
    EXPECT_TRUE(game_.shows("1 21 2 >>"));
    bool motion = false, morph = false;
    for (const std::string& line : game_.lines()) {
        // Searching backwards from position 0 makes this a test of how the line begins. The
        // motion's name and the numbers around the slash are left open.
        motion = motion || (line.rfind("5 25 7 MOTION     #000 ", 0) == 0 && line.find(" / ") != std::string::npos);
        morph = morph || (line.rfind("5 26 7 MORPH      #000 ", 0) == 0 && line.find(" / ") != std::string::npos);
    }
    EXPECT_TRUE(motion);
    EXPECT_TRUE(morph);
}

// Colour items below 9 only recolour; crossing 9 loads the alternative body.
TEST_F(ModelViewer, TheColourRowRecoloursAndCrossingNineReloads) {
    openViewer();
    ASSERT_TRUE(untilReady());
    // The scene object's address tells the two cases apart: a recolour keeps the object, a reload
    // replaces the pieces.
    const KScene::SceneObj* first = model().pSceneObj;
    step(Viewer::kROW_UNI_COLOR, 3);
    panel_.tap("PUSH1");
    EXPECT_TRUE(model().isReady());
    EXPECT_EQ(model().getColor(), 3);
    step(Viewer::kROW_UNI_COLOR, 1);
    panel_.tap("PUSH1");
    EXPECT_TRUE(model().isReady()) << "3 to 4 only recolours";
    EXPECT_EQ(model().pSceneObj, first);
    EXPECT_EQ(model().getColor(), 4);
    // Four steps from 4 give 8, the last colour on the ordinary body, so the next step is the one
    // that crosses the border.
    step(Viewer::kROW_UNI_COLOR, 4);
    panel_.tap("PUSH1");
    EXPECT_EQ(model().pSceneObj, first);
    EXPECT_EQ(model().getColor(), 8);
    step(Viewer::kROW_UNI_COLOR, 1);
    EXPECT_TRUE(model().isReady()) << "a step alone loads nothing";
    panel_.tap("PUSH1");
    EXPECT_FALSE(model().isReady()) << "8 to 9 reloads";
    EXPECT_EQ(model().bSpBody, 1);
    ASSERT_TRUE(untilReady());
    EXPECT_EQ(model().pBodyLoad->getName(), player_model::getName(0, model().slModelType, true));
    EXPECT_EQ(model().getColor(), 9);
    // Wrap-around over the 11 colours of wear kind 0.
    step(Viewer::kROW_UNI_COLOR, 2);
    // Two steps from 9 pass 10 and come back to 0.
    EXPECT_EQ(viewer()->getItem(Viewer::kROW_UNI_COLOR), 0);
}

TEST_F(ModelViewer, APressWhileLoadingActsOnceLoaded) {
    openViewer();
    ASSERT_FALSE(model().isReady());
    step(Viewer::kROW_PLAYER, 1);
    EXPECT_EQ(viewer()->getItem(Viewer::kROW_PLAYER), 1);
    // The taps take frames of their own, so loading is checked again before the press. If it had
    // ended by now, the press would act at once and the test would prove nothing.
    ASSERT_FALSE(model().isReady());
    panel_.tap("PUSH1");
    ASSERT_FALSE(model().isReady()) << "the press must come while loading";
    EXPECT_TRUE(viewer()->isDecidePending());
    EXPECT_EQ(model().slChara, 0);
    // Ready with character 0, then at once reloaded with character 1.
    for (int f = 0; f < 600 && model().slChara == 0; ++f) panel_.frame();
    // The character number changes when the second load begins, before its pieces are there, which
    // is why readiness is waited for separately below.
    EXPECT_EQ(model().slChara, 1);
    EXPECT_FALSE(viewer()->isDecidePending());
    ASSERT_TRUE(untilReady());
    EXPECT_EQ(model().pBodyLoad->getName(), player_model::getName(1, model().slModelType, false));
}

TEST_F(ModelViewer, ACharacterWithoutBuiltWearDoesNotLoad) {
    openViewer();
    ASSERT_TRUE(untilReady());
    const KScene::SceneObj* first = model().pSceneObj;
    // 0 to 12 ("EDIT") the short way round, through 14 and 13.
    step(Viewer::kROW_PLAYER, 3, "LEFT");
    ASSERT_EQ(viewer()->getItem(Viewer::kROW_PLAYER), 12);
    // Guards the premise of the test: if character 12 had wear, the refusal below would have
    // another cause.
    ASSERT_FALSE(change_wear::isMaked(12));
    panel_.frame();
    EXPECT_TRUE(game_.shows("5 21 2 PLAYER     #12 EDIT"));
    panel_.tap("PUSH1");
    EXPECT_TRUE(model().isReady());
    EXPECT_EQ(model().slChara, 0);
    // The row shows character 12, yet the preview keeps character 0 and the same scene object, so
    // a refused press leaves the loaded model in place.
    EXPECT_EQ(model().pSceneObj, first);
}

// Changing the character clears wear and colour; changing the wear clears
// the colour, whose count follows the wear.
TEST_F(ModelViewer, ItemsWrapAndClearWhatDependsOnThem) {
    // The preview is not waited for, since these rows move while it loads. Shot 1 is not pressed
    // either, so characters, wear and rackets without files can be stepped onto.
    openViewer();
    step(Viewer::kROW_UNI_COLOR, 5);
    step(Viewer::kROW_UNI_TYPE, 1);
    EXPECT_EQ(viewer()->getItem(Viewer::kROW_UNI_COLOR), 0);
    step(Viewer::kROW_UNI_COLOR, 1, "LEFT");
    EXPECT_EQ(viewer()->getItem(Viewer::kROW_UNI_COLOR), 7) << "8 colours for wear kind 1";
    step(Viewer::kROW_PLAYER, 1, "LEFT");
    // One step left from 0 lands on 14, the last of 15 characters. The wear had been 1 and drops
    // to 0 with the change.
    EXPECT_EQ(viewer()->getItem(Viewer::kROW_PLAYER), 14);
    EXPECT_EQ(viewer()->getItem(Viewer::kROW_UNI_TYPE), 0);
    EXPECT_EQ(viewer()->getItem(Viewer::kROW_UNI_COLOR), 0);
    step(Viewer::kROW_RACKET, 1, "LEFT");
    EXPECT_EQ(viewer()->getItem(Viewer::kROW_RACKET), 38);
    panel_.frame();
    EXPECT_TRUE(game_.shows("5 24 2 RACKET     #SP13  "));
    // The cursor wraps over the seven rows.
    toRow(0);
    panel_.tap("UP");
    EXPECT_EQ(viewer()->getCursor(), Viewer::kROW_EXIT);
}

TEST_F(ModelViewer, TheMotionRowStepsThePreviewsMotions) {
    openViewer();
    // Before the preview is there the row does not move.
    ASSERT_FALSE(model().isReady());
    step(Viewer::kROW_MOTION, 1);
    ASSERT_FALSE(model().isReady());
    EXPECT_EQ(viewer()->getItem(Viewer::kROW_MOTION), 0);
    ASSERT_TRUE(untilReady());
    // Read from the viewer so that the steps below hold for any starting motion. Starting at 0,
    // one step gives 1 and two taps back go through 0 to 681.
    const int32_t before = viewer()->getItem(Viewer::kROW_MOTION);
    step(Viewer::kROW_MOTION, 1);
    EXPECT_EQ(viewer()->getItem(Viewer::kROW_MOTION), before + 1);
    EXPECT_EQ(model().slAnimNo, before + 1);
    for (int i = 0; i < before + 2; ++i) panel_.tap("LEFT");
    EXPECT_EQ(viewer()->getItem(Viewer::kROW_MOTION), 681);
    EXPECT_EQ(model().slAnimNo, 681);
    step(Viewer::kROW_MORPH, 1, "LEFT");
    EXPECT_EQ(viewer()->getItem(Viewer::kROW_MORPH), 94);
    EXPECT_EQ(model().slMorphNo, 94);
}

TEST_F(ModelViewer, PauseStepAndSpeed) {
    openViewer();
    ASSERT_TRUE(untilReady());
    panel_.tap("START");
    // Start switches between full and half speed, so a second tap restores 1.0.
    EXPECT_EQ(model().fSpeed, 0.5f);
    panel_.tap("START");
    EXPECT_EQ(model().fSpeed, 1.0f);
    panel_.tap("PUSH2");
    EXPECT_EQ(model().bPause, 1);
    // While paused, start steps a frame and leaves the speed.
    panel_.tap("START");
    EXPECT_EQ(model().fSpeed, 1.0f);
    EXPECT_EQ(model().bPause, 1);
    panel_.tap("PUSH2");
    EXPECT_EQ(model().bPause, 0);
}

// Port 1 turns the eye round the target, moves it away and lifts the
// target; while it does, the three axes are drawn from the target.
TEST_F(ModelViewer, PortOneOrbitsTheCameraAndDrawsTheAxes) {
    openViewer();
    _sSceneManager& pass = *g_pTennis->pSceneManager_[5];
    // Emptied before the frame, so that what is queued afterwards comes from that frame. With port
    // 1 idle it must be nothing.
    testsupport::clearPackets(pass);
    panel_.frame();
    EXPECT_TRUE(testsupport::queuedPrimitives(pass).empty());

    ASSERT_EQ(game_.control("press 2 RIGHT"), nullptr);
    // The press takes a few frames to reach the viewer. Clearing inside the loop leaves just the
    // primitives of the frame in which the yaw first moved, and so three axes and not a multiple.
    for (int i = 0; i < 8 && viewer()->getYaw() == 0.0f; ++i) {
        testsupport::clearPackets(pass);
        panel_.frame();
    }
    const std::vector<testsupport::QueuedPrimitive> axes = testsupport::queuedPrimitives(pass);
    ASSERT_EQ(axes.size(), 3u);
    const uint32_t colours[3] = {_sColor8::blue.argb, _sColor8::green.argb, _sColor8::red.argb};
    // Each end is the target (0, 10, 0) moved by 5 along one axis: x in blue, y in green, z in
    // red.
    const _sVector3d ends[3] = {{5, 10, 0}, {0, 15, 0}, {0, 10, 5}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(axes[i].colour, colours[i]);
        ASSERT_EQ(axes[i].positions.size(), 2u);
        EXPECT_EQ(axes[i].positions[0], (_sVector3d{0, 10, 0}));
        EXPECT_EQ(axes[i].positions[1], ends[i]);
    }
    const float yaw = viewer()->getYaw();
    // The step is 3 degrees in radians, and the next frame adds the same amount while the switch
    // is held.
    EXPECT_NEAR(yaw, 0.05235988f, 1e-6f);
    panel_.frame();
    EXPECT_NEAR(viewer()->getYaw(), yaw + 0.05235988f, 1e-6f);
    const _sCamera* view = g_pTennis->pCamera_->getCamera();
    // The eye runs on a circle of radius 30 round the target, with yaw 0 on the positive z axis.
    // The target itself stays put while turning.
    EXPECT_NEAR(view->vEye.x, 30.0f * std::sin(viewer()->getYaw()), 1e-3f);
    EXPECT_NEAR(view->vEye.z, 30.0f * std::cos(viewer()->getYaw()), 1e-3f);
    EXPECT_EQ(view->vTarget, (_sVector3d{0, 10, 0}));
    ASSERT_EQ(game_.control("release 2 RIGHT"), nullptr);
    panel_.frames(4);

    // Shot 1 held: down moves the eye away; shot 2 held: down lowers the
    // target.
    ASSERT_EQ(game_.control("press 2 PUSH1"), nullptr);
    ASSERT_EQ(game_.control("press 2 DOWN"), nullptr);
    for (int i = 0; i < 8 && viewer()->getDistance() == 30.0f; ++i) panel_.frame();
    // One frame with the switches held adds 0.2. The loop stops at the first change, so a single
    // step is measured.
    EXPECT_NEAR(viewer()->getDistance(), 30.2f, 1e-4f);
    ASSERT_EQ(game_.control("release 2 PUSH1"), nullptr);
    ASSERT_EQ(game_.control("press 2 PUSH2"), nullptr);
    for (int i = 0; i < 8 && viewer()->getTarget().y == 10.0f; ++i) panel_.frame();
    EXPECT_LT(viewer()->getTarget().y, 10.0f);
    ASSERT_EQ(game_.control("release 2 PUSH2"), nullptr);
    ASSERT_EQ(game_.control("release 2 DOWN"), nullptr);
}

TEST_F(ModelViewer, ExitReturnsToTheMenuAndReleasesEverything) {
    openViewer();
    ASSERT_TRUE(untilReady());
    // The cursor starts on the first row, so one tap up wraps to EXIT.
    panel_.tap("UP");
    ASSERT_EQ(viewer()->getCursor(), Viewer::kROW_EXIT);
    panel_.tap("PUSH1");
    ASSERT_TRUE(panel_.untilPage(0, 4));
    // Leaving puts the camera into the normal mode, not back into the statistics mode that was
    // saved at construction.
    EXPECT_EQ(g_pTennis->pCamera_->slMode, camera::kMODE_NORMAL);
    // The page object outlives the exit and can still be asked, while its preview and the court's
    // objects are gone.
    EXPECT_EQ(model().pSceneObj, nullptr);
    EXPECT_TRUE(g_pTennis->pField_->stageObjects_.empty());
    // The menu shows again.
    panel_.frame();
    EXPECT_TRUE(game_.shows("35 15 7 [OPTION]"));
}

}  // namespace
