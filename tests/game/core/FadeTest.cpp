// Fades and screen stills through the scene renderer's pending blend weights
// (live, captured) and its capture requests: frame by frame on their own, and
// on the headless game root, whose update runs the fade and whose draw phase
// hands the weights to the render and leaves out the effect draw under a
// still; the error and shutdown paths stop it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "game/core/Fade.h"
#include "game/core/MtrLoop.h"
#include "game/core/Tennis.h"
#include "game/screen/PendingScreens.h"
#include "game/screen/attract/AdvLoop.h"
#include "sceneframe/Scene.h"
#include "sceneframe/VkManager.h"
#include "src/scene/SceneManager.h"
#include "tests/game/effect/EffectManagerOn.h"
#include "tests/support/HeadlessTennis.h"
#include "tests/support/ScopedEnv.h"

namespace {

using KScene::Scene;
using Weights = std::pair<float, float>;

constexpr float kTolerance = 1e-6f;

// The renderer without GL or shader sources, for one test.
struct Renderer {
    Renderer() { Scene::initialize(nullptr); }
    ~Renderer() { Scene::terminate(); }
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;
    testsupport::ScopedEnv noShaders{"KIV_DIR", nullptr};
};

Weights pending() {
    const Scene::FrameValues& v = Scene::instance_->pendingFrameValues();
    return {v.afterimageA, v.afterimageB};
}

void setPending(Weights w) {
    Scene::instance_->pendingFrameValues().afterimageA = w.first;
    Scene::instance_->pendingFrameValues().afterimageB = w.second;
}

bool anyCapture() {
    for (int i = 0; i < 4; ++i)
        if (Scene::instance_->captureRequest(i)) return true;
    return false;
}

// The request of the complete frame made in this draw phase.
bool completeFrameRequested() { return Scene::instance_->captureRequest(Scene::bufferIndex() + 2); }

#define EXPECT_WEIGHTS(actual, live, captured)                       \
    do {                                                             \
        const Weights w_ = (actual);                                 \
        EXPECT_NEAR(w_.first, (live), kTolerance);                   \
        EXPECT_NEAR(w_.second, (captured), kTolerance);              \
    } while (0)

class FadeWeights : public ::testing::Test {
protected:
    Renderer renderer_;
    fade fade_;
};

// setFade(n) captures in its first frame and leaves the weights alone; fade
// frame k of n shows sin((pi/2)(k - 1)/n), frame n the live picture alone.
TEST_F(FadeWeights, FrameByFrameForFadesOf0To5Frames) {
    const Weights kBefore{0.25f, 0.5f};
    for (long n : {0L, 1L, 2L, 3L, 5L}) {
        SCOPED_TRACE(n);
        Scene::terminate();
        Scene::initialize(nullptr);
        setPending(kBefore);
        fade_.init();
        fade_.setFade(n);
        EXPECT_TRUE(fade_.isFade());
        EXPECT_FALSE(anyCapture());

        fade_.exec();
        EXPECT_TRUE(completeFrameRequested());
        EXPECT_FALSE(Scene::instance_->captureRequest(Scene::bufferIndex()));
        EXPECT_WEIGHTS(pending(), kBefore.first, kBefore.second);
        EXPECT_TRUE(fade_.isFade());

        for (long k = 1; k <= n; ++k) {
            SCOPED_TRACE(k);
            fade_.exec();
            if (k < n) {
                const double s = std::sin(std::acos(0.0) * static_cast<double>(k - 1) / static_cast<double>(n));
                EXPECT_WEIGHTS(pending(), static_cast<float>(s), static_cast<float>(1.0 - s));
                EXPECT_TRUE(fade_.isFade());
            } else {
                EXPECT_WEIGHTS(pending(), 1.0f, 0.0f);
                EXPECT_FALSE(fade_.isFade());
            }
        }
        if (n == 0) {
            // The capture frame's successor clears the fade and writes nothing.
            fade_.exec();
            EXPECT_WEIGHTS(pending(), kBefore.first, kBefore.second);
            EXPECT_FALSE(fade_.isFade());
        }
        // Later frames write nothing.
        setPending(kBefore);
        fade_.exec();
        fade_.exec();
        EXPECT_WEIGHTS(pending(), kBefore.first, kBefore.second);
        EXPECT_EQ(fade_.getLength(), 0);
    }
}

TEST_F(FadeWeights, AStillShowsTheCapturedPictureUntilStopped) {
    fade_.init();
    fade_.setCapture_screen();
    EXPECT_TRUE(fade_.isCapture_screen());
    EXPECT_TRUE(fade_.isFade());
    for (int i = 0; i < 200; ++i) {
        fade_.exec();
        EXPECT_WEIGHTS(pending(), 0.0f, 1.0f);
    }
    // The caller captures; the still itself asks for no capture.
    EXPECT_FALSE(anyCapture());
    EXPECT_EQ(fade_.getLeft(), 100000);
    EXPECT_TRUE(fade_.isCapture_screen());

    fade_.stopCapture_screen();
    EXPECT_WEIGHTS(pending(), 1.0f, 0.0f);
    EXPECT_FALSE(fade_.isCapture_screen());
    EXPECT_FALSE(fade_.isFade());
    setPending({0.5f, 0.5f});
    fade_.exec();
    EXPECT_WEIGHTS(pending(), 0.5f, 0.5f);
}

TEST_F(FadeWeights, StoppingAStillOutsideStillModeLeavesARunningFadeAlone) {
    fade_.init();
    fade_.setFade(4);
    fade_.exec();   // capture
    fade_.exec();   // fade frame 1
    fade_.exec();   // fade frame 2
    const Weights during = pending();
    fade_.stopCapture_screen();
    EXPECT_TRUE(fade_.isFade());
    EXPECT_EQ(fade_.getLeft(), 2);
    EXPECT_WEIGHTS(pending(), during.first, during.second);
    fade_.exec();
    const double s = std::sin(std::acos(0.0) * 2.0 / 4.0);
    EXPECT_WEIGHTS(pending(), static_cast<float>(s), static_cast<float>(1.0 - s));
    fade_.exec();
    EXPECT_WEIGHTS(pending(), 1.0f, 0.0f);
    EXPECT_FALSE(fade_.isFade());
}

TEST_F(FadeWeights, StopFadeRestoresTheLivePictureAtOnce) {
    fade_.init();
    fade_.setFade(10);
    fade_.exec();
    fade_.exec();
    EXPECT_WEIGHTS(pending(), 0.0f, 1.0f);
    fade_.stopFade();
    EXPECT_WEIGHTS(pending(), 1.0f, 0.0f);
    EXPECT_FALSE(fade_.isFade());
    EXPECT_EQ(fade_.getLength(), 0);
    EXPECT_EQ(fade_.getLeft(), 0);
}

// Without the renderer nothing is written and nothing breaks.
TEST(FadeWithoutRenderer, RunsWithoutTheSceneRenderer) {
    ASSERT_EQ(Scene::instance_, nullptr);
    fade f;
    f.init();
    f.setFade(2);
    for (int i = 0; i < 4; ++i) f.exec();
    EXPECT_FALSE(f.isFade());
    f.setCapture_screen();
    f.execCapture();
    f.exec();
    f.stopCapture_screen();
    f.stopFade();
    EXPECT_FALSE(f.isCapture_screen());
}

// ---- on the game root ----

class FadeOnRoot : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(game_.start());
        renderer_ = std::make_unique<Renderer>();
    }
    void TearDown() override {
        renderer_.reset();
        game_.stop();
    }
    fade& rootFade() { return *g_pTennis->pFade_; }
    usrAdvLoop& attract() { return *dynamic_cast<usrAdvLoop*>(g_pTennis->pLoop_[1]); }
    // What the render of the frame just handed over reads.
    Weights current() const {
        const Scene::FrameValues& v = Scene::instance_->currentFrameValues();
        return {v.afterimageA, v.afterimageB};
    }
    // The capture asked for in the last draw phase (the index has flipped
    // since): after the post effect, or of the complete frame.
    bool requested(bool complete) const {
        return Scene::instance_->captureRequest(1 - Scene::bufferIndex() + (complete ? 2 : 0));
    }

    testsupport::HeadlessTennis game_;
    std::unique_ptr<Renderer> renderer_;
};

// The ranking scene of the attract mode is captured after the post effect;
// anything else as the complete frame.
TEST_F(FadeOnRoot, ExecCaptureChoosesTheCaptureByModeAndAttractScene) {
    const struct {
        bool attractMode;
        long scene;
        bool complete;
    } kCases[] = {
        {false, 3, true},
        {true, 3, false},
        {true, 1, true},
        {true, 4, true},
        {true, 0, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.attractMode) + " " + std::to_string(c.scene));
        if (c.attractMode) {
            while (!g_pTennis->pLoopManager_->checkMode(1)) ASSERT_TRUE(game_.frame());
        }
        ASSERT_EQ(g_pTennis->pLoopManager_->checkMode(1), c.attractMode);
        attract().slAdvdemo_ = c.scene;
        rootFade().execCapture();
        const int index = Scene::bufferIndex();
        EXPECT_EQ(Scene::instance_->captureRequest(index + 2), c.complete);
        EXPECT_EQ(Scene::instance_->captureRequest(index), !c.complete);
    }
}

// The update runs the fade; each draw phase hands its weights to the render.
TEST_F(FadeOnRoot, TheFrameRunsTheFadeAndHandsItsWeightsOver) {
    game_.frames(2);
    rootFade().setFade(3);
    ASSERT_TRUE(game_.frame());
    EXPECT_TRUE(requested(true));
    EXPECT_WEIGHTS(current(), 1.0f, 0.0f);
    const double third = std::sin(std::acos(0.0) / 3.0);
    const Weights expected[] = {{0.0f, 1.0f}, {static_cast<float>(third), static_cast<float>(1.0 - third)}, {1.0f, 0.0f}};
    for (const Weights& e : expected) {
        ASSERT_TRUE(game_.frame());
        EXPECT_WEIGHTS(current(), e.first, e.second);
    }
    EXPECT_FALSE(rootFade().isFade());
}

// The error screen and the shutdown restore the live picture.
TEST_F(FadeOnRoot, TheErrorAndTheShutdownStopAStill) {
    game_.frames(2);
    rootFade().setCapture_screen();
    ASSERT_TRUE(game_.frame());
    EXPECT_WEIGHTS(current(), 0.0f, 1.0f);
    g_pTennis->setError(tennis::kERROR_JVS_SPEC);
    EXPECT_FALSE(rootFade().isCapture_screen());
    EXPECT_WEIGHTS(pending(), 1.0f, 0.0f);
    ASSERT_TRUE(game_.frame());
    EXPECT_WEIGHTS(current(), 1.0f, 0.0f);

    rootFade().setCapture_screen();
    rootFade().exec();
    EXPECT_WEIGHTS(pending(), 0.0f, 1.0f);
    ASSERT_EQ(game_.control("tap test"), nullptr);
    for (int i = 0; i < 10 && !g_pTennis->isPreTerminate(); ++i) ASSERT_TRUE(game_.frame());
    ASSERT_TRUE(g_pTennis->isPreTerminate());
    EXPECT_FALSE(rootFade().isCapture_screen());
    EXPECT_WEIGHTS(current(), 1.0f, 0.0f);
}

// The draw phase runs the effect manager's draw except while a screen still
// is shown, on the error screen and during the shutdown. A pass of its own
// in the effect manager tells whether the draw ran: the draw begins its
// packet list.
TEST_F(FadeOnRoot, TheEffectDrawWaitsWhileAStillShows) {
    effecttest::EffectManagerOn effects;
    _sSceneManager probe;
    effects.manager()->addSceneManager(&probe, nullptr, false);
    g_pTennis->pVkManager_ = effects.manager();
    auto drawn = [&] {
        const bool began = probe.isBeginPacketList();
        probe.initializePacketList();
        return began;
    };
    game_.frames(2);
    drawn();
    const struct {
        const char* step;
        std::function<void()> before;
        bool drawn;
    } kSteps[] = {
        {"live", [] {}, true},
        {"still", [this] { rootFade().setCapture_screen(); }, false},
        {"still kept", [] {}, false},
        {"still stopped", [this] { rootFade().stopCapture_screen(); }, true},
        {"fade", [this] { rootFade().setFade(3); }, true},
        {"fade under a still", [this] { rootFade().setCapture_screen(); }, false},
        {"error screen", [] { g_pTennis->setError(tennis::kERROR_JVS_SPEC); }, false},
    };
    for (const auto& k : kSteps) {
        k.before();
        ASSERT_TRUE(game_.frame()) << k.step;
        EXPECT_EQ(drawn(), k.drawn) << k.step;
    }
    ASSERT_EQ(game_.control("tap test"), nullptr);
    for (int i = 0; i < 10 && !g_pTennis->isPreTerminate(); ++i) ASSERT_TRUE(game_.frame());
    ASSERT_TRUE(g_pTennis->isPreTerminate());
    drawn();
    ASSERT_TRUE(game_.frame());
    EXPECT_FALSE(drawn()) << "shutdown";
    g_pTennis->pVkManager_ = nullptr;
}

}  // namespace
