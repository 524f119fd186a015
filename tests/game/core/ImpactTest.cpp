// The impact effects on the headless root, over the effect manager without a
// renderer (handles keep their placement, step and play for the test): the
// kinds by power and bounce type, the rings, the resources by surface, the
// ball marks' and footprints' fades and list limits with their quads, the
// batch's capacity and hand-over, and when the ball tail is drawn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ball/Ball.h"
#include "game/ball/BallWorld.h"
#include "game/core/Impact.h"
#include "game/core/Tennis.h"
#include "game/court/Field.h"
#include "game/match/Game.h"
#include "game/effect/StartupFileList.h"
#include "sceneframe/VkManager.h"
#include "src/scene/SceneManager.h"
#include "tests/game/effect/EffectManagerOn.h"
#include "tests/support/HeadlessTennis.h"
#include "tests/support/PacketQueue.h"

namespace {

using _sSerial::_sMatrix34;

// Builds a placement with the scale on the diagonal and the translation in the fourth column.
// at(2, 3, 1.2f) puts the local corner (-1, 0, -1) at x = 2 - 1.2 = 0.8 and z = 3 - 1.2 = 1.8,
// with y always 0.01.
_sMatrix34 at(float x, float z, float scale = 1.0f) {
    _sMatrix34 m = _sMatrix34::unit;
    m.m[0][0] = m.m[1][1] = m.m[2][2] = scale;
    m.m[0][3] = x;
    m.m[1][3] = 0.01f;
    m.m[2][3] = z;
    return m;
}

// Compares the upper three rows exactly and leaves the fourth row of the 4x4 unchecked. Exact
// float equality holds only as long as the placement reaches the handle without arithmetic on it.
bool samePlace(const _sSerial::_sMatrix44& placed, const _sMatrix34& m) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            if (placed.m[r][c] != m.m[r][c]) return false;
    return true;
}

class Impact : public ::testing::Test {
protected:
    // The stage has to be set before init(), because init() picks the bounce resource from the
    // stage at that moment. A test that changes the stage must call init() again.
    void SetUp() override {
        ASSERT_TRUE(game.start());
        efx = g_pTennis->pGameEfx_;
        ASSERT_NE(efx, nullptr);
        g_pTennis->pField_->stage = 1;
        efx->init();
    }
    void TearDown() override { game.stop(); }

    _sSceneManager& pass5() { return *g_pTennis->pSceneManager_[5]; }
    // Counts packets by their callback's function pointer, so packets that other parts queue in
    // the same pass do not disturb the counts.
    int queued(_sScene::CallbackProc proc) {
        int n = 0;
        for (const auto& c : testsupport::queuedCallbacks(pass5())) n += c.proc == proc ? 1 : 0;
        return n;
    }

    // Declared before the game so that it is constructed first and destroyed last; the game never
    // exists without it.
    effecttest::EffectManagerOn effects;
    testsupport::HeadlessTennis game;
    // Borrowed from g_pTennis, so it may be used only between game.start() and game.stop().
    vk_gameefx* efx = nullptr;
};

TEST_F(Impact, ShotsServicesAndBouncesPlayTheirKindsHandleAtThePlace) {
    ASSERT_EQ(vk_gameefx::efx_num_max_, 6);
    // Both thresholds belong to the stronger kind: 0.29 gives kind 0, 0.3 and 0.69 give kind 1,
    // 0.7 gives kind 2, and a service follows the same steps. Bounce types 0, 1 and 2 give kinds
    // 3, 4 and 5, and the unknown type 9 falls back to kind 4.
    struct Case {
        const char* what;
        int call;  // 0 shot, 1 service, 2 bounce
        // The power for a shot or a service, the bounce type for a bounce; the bounce call casts
        // it back to an integer.
        float value;
        int kind;
    } cases[] = {{"weak shot", 0, 0.29f, 0}, {"shot at 0.3", 0, 0.3f, 1}, {"shot below 0.7", 0, 0.69f, 1},
                 {"shot at 0.7", 0, 0.7f, 2}, {"service at 0.3", 1, 0.3f, 1}, {"service at 0.7", 1, 0.7f, 2},
                 {"bounce 0", 2, 0, 3},       {"bounce 1", 2, 1, 4},         {"bounce 2", 2, 2, 5},
                 {"bounce 9", 2, 9, 4}};
    float x = 1.0f;
    for (const Case& c : cases) {
        // Every case gets its own place. Several cases share a kind and so a handle, and a
        // placement left over from an earlier case would otherwise pass for the new one.
        const _sMatrix34 m = at(x, -x);
        x += 1.0f;
        if (c.call == 0) efx->setShotImpact(c.value, m, 0.5f);
        if (c.call == 1) efx->setServiceImpact(c.value, m, 0.5f);
        if (c.call == 2) efx->setHardBound(static_cast<unsigned long>(c.value), m, 0.5f);
        const int i = efx->getRingStart(c.kind);
        KScene::VkHandle* h = efx->getHandle(i);
        ASSERT_NE(h, nullptr) << c.what;
        EXPECT_TRUE(h->running) << c.what;
        EXPECT_EQ(h->step, 0.5f) << c.what;
        EXPECT_TRUE(samePlace(h->pendingPlacement(), m)) << c.what;
        EXPECT_EQ(efx->getAge(i), 1) << c.what;
    }
    // The impact kinds draw on the first resource, the bounces on the second.
    for (int kind = 0; kind < 6; ++kind)
        EXPECT_EQ(efx->getHandle(efx->getRingStart(kind))->resource(), efx->getResource(kind < 3 ? 0 : 1));
}

TEST_F(Impact, AKindOutsideTheSixDoesNothing) {
    // Goes through setEfx directly, as the shot, service and bounce calls are seen to pick only
    // kinds 0 to 5. The values are the one below the range, the first one past it and one far
    // beyond.
    for (long kind : {-1L, 6L, 100L}) efx->setEfx(kind, at(1, 1), 1.0f);
    for (int i = 0; i < vk_gameefx::efx_num_max_; ++i) {
        EXPECT_EQ(efx->getAge(i), 0);
        EXPECT_FALSE(efx->getHandle(i)->running);
    }
}

TEST_F(Impact, ASecondImpactOfTheSameSizeRestartsTheOneHandleAtTheNewPlace) {
    efx->setShotImpact(0.5f, at(1, 2), 1.0f);
    KScene::VkHandle* first = efx->getHandle(efx->getRingStart(1));
    efx->exec();
    efx->exec();
    // Starting the effect sets the age to 1 and each exec() adds one, so two of them give 3.
    EXPECT_EQ(efx->getAge(efx->getRingStart(1)), 3);
    // 0.5 and 0.6 both lie between the thresholds 0.3 and 0.7, so the second shot lands on kind 1
    // again.
    efx->setShotImpact(0.6f, at(5, 6), 1.0f);
    EXPECT_EQ(efx->getHandle(efx->getRingStart(1)), first);
    // The ring of this kind has one place, so the next index stays at 0 and the running handle is
    // taken over; its age starts again from 1.
    EXPECT_EQ(efx->getRingNext(1), 0);
    EXPECT_TRUE(samePlace(first->pendingPlacement(), at(5, 6)));
    EXPECT_EQ(efx->getAge(efx->getRingStart(1)), 1);
}

TEST_F(Impact, TheCourtsSurfaceChoosesTheBounceEffectAndTheMarkAtlas) {
    // Stages -1 and 9 have no entry of their own and take the same pair and atlas as stages 2 and
    // 7.
    const struct {
        int stage;
        int pair;
        int atlas;
    } cases[] = {{1, 142, 1}, {4, 142, 1}, {0, 140, 2}, {6, 140, 2}, {2, 138, 0}, {7, 138, 0}, {-1, 138, 0}, {9, 138, 0}};
    for (const auto& c : cases) {
        g_pTennis->pField_->stage = c.stage;
        // Running init() again on the same object must replace the bounce resource for the new
        // stage, while the impact resource stays the same for every stage.
        efx->init();
        ASSERT_NE(efx->getResource(1), nullptr);
        EXPECT_EQ(efx->getResource(1)->name(), g_startup_file_list[c.pair]) << "stage " << c.stage;
        EXPECT_EQ(efx->getResource(0)->name(), g_startup_file_list[136]);
        EXPECT_EQ(vk_gameefx::markTextureEntry(vk_gameefx::surfaceType()), c.atlas) << "stage " << c.stage;
    }
}

TEST_F(Impact, BallMarksFadeFromTheAlphaTheyHadAndKeepFewerThanFifty) {
    // A bounce mark reaches the list through the ball's world.
    ballWorld::get().addBoundMark(at(2, 3, 1.2f), 100.7f);
    // One exec() writes the mark's quad and then fades it. The byte in the vertex is therefore
    // 100, cut down from 100.7, while the list already holds the faded value.
    efx->exec();
    ASSERT_EQ(efx->getBoard().getCount(), 1);
    const _sPolyVertexPCT* q = efx->getBoard().getWriteBuffer();
    EXPECT_EQ(q[0].a, 100) << "drawn with the alpha before the fade";
    EXPECT_EQ(q[0].r, 255);
    // Corners (-1, 0, -1), (-1, 0, 1), (1, 0, -1) of the placed square, with
    // the ball mark's cell (0.25, 0) to (0, 0.5).
    EXPECT_FLOAT_EQ(q[0].x, 2 - 1.2f);
    // The corner is scaled first and then moved: 3 - 1.2 = 1.8 here, 3 + 1.2 = 4.2 for the second
    // vertex, and x = 2 + 1.2 = 3.2 for the third.
    EXPECT_FLOAT_EQ(q[0].z, 3 - 1.2f);
    EXPECT_FLOAT_EQ(q[1].z, 3 + 1.2f);
    EXPECT_FLOAT_EQ(q[2].x, 2 + 1.2f);
    EXPECT_FLOAT_EQ(q[0].u, 0.25f);
    EXPECT_FLOAT_EQ(q[1].u, 0.0f);
    EXPECT_FLOAT_EQ(q[2].v, 0.5f);
    // One frame takes 0.02 off: 100.7 - 0.02 = 100.68.
    EXPECT_FLOAT_EQ(efx->getBallMarks().front().alpha, 100.68f);

    efx->clearBallMarks();
    efx->addBallMark(at(0, 0), 0.01f);
    efx->exec();
    EXPECT_EQ(efx->getBoard().getCount(), 0) << "below 0.02: gone before it is drawn";
    EXPECT_TRUE(efx->getBallMarks().empty());

    // The x of each mark is its number, so the ends of the list tell which one was dropped. Alpha
    // 200 is far too high to fade out in one frame, so only the limit can remove a mark: number 0
    // goes and 1 to 49 stay.
    for (int i = 0; i < 50; ++i) efx->addBallMark(at(static_cast<float>(i), 0), 200.0f);
    efx->exec();
    EXPECT_EQ(efx->getBallMarks().size(), 49u);
    EXPECT_EQ(efx->getBoard().getCount(), 49);
    EXPECT_EQ(efx->getBallMarks().front().placement.m[0][3], 49.0f) << "the newest stays";
    EXPECT_EQ(efx->getBallMarks().back().placement.m[0][3], 1.0f) << "the oldest went";
}

TEST_F(Impact, FootprintsFadeInHoldFadeOutAndUseTheirAtlasCell) {
    tag_tex_fp_efx_data fp;
    fp.cell = 5;
    // Footprint alphas are fractions that become bytes when drawn, unlike the ball marks' alphas,
    // which are already on the scale up to 255.
    fp.alphaStart = 0.2f;
    fp.alphaEnd = 0.8f;
    fp.fadeIn = 4;
    fp.fadeOutStart = 10;
    fp.total = 20;
    efx->addFootPrint(fp);
    // The alpha byte drawn at each frame; the last frame is never drawn.
    std::vector<int> alphas;
    for (int frame = 0; frame < 20; ++frame) {
        efx->exec();
        const int n = efx->getBoard().getCount();
        // -1 stands for a frame in which the batch does not hold exactly one quad.
        alphas.push_back(n == 1 ? efx->getBoard().getWriteBuffer()[0].a : -1);
        if (frame == 0) {
            const _sPolyVertexPCT* q = efx->getBoard().getWriteBuffer();
            EXPECT_FLOAT_EQ(q[0].u, 0.5f);
            EXPECT_FLOAT_EQ(q[1].u, 0.75f);
            EXPECT_FLOAT_EQ(q[0].v, 0.5f);
            EXPECT_FLOAT_EQ(q[2].v, 1.0f);
        }
    }
    // The bytes are cut down, not rounded. Frame 0 gives 0.2 x 255 = 51, and frame 2 is halfway
    // through the fade in, 0.5 x 255 = 127.5, so 127. From frame 4 the alpha holds at 0.8, which
    // is 204. Frame 15 is halfway from 10 to 20, so 0.4 gives 102, and frame 18 has 0.16 left,
    // 40.8, so 40.
    EXPECT_EQ(alphas[0], 51);
    EXPECT_EQ(alphas[2], 127);
    EXPECT_EQ(alphas[4], 204);
    EXPECT_EQ(alphas[9], 204);
    EXPECT_EQ(alphas[15], 102);
    EXPECT_EQ(alphas[18], 40);
    EXPECT_EQ(alphas[19], -1);
    EXPECT_TRUE(efx->getFootPrints().empty());

    // A long total keeps the footprints from expiring here, so only the list limit removes them.
    // The cell serves as a number: of 0 to 54 the first six go and 6 to 54 stay.
    fp.total = 100;
    for (uint32_t i = 0; i < 55; ++i) {
        fp.cell = i;
        efx->addFootPrint(fp);
    }
    efx->exec();
    EXPECT_EQ(efx->getFootPrints().size(), 49u);
    EXPECT_EQ(efx->getBoard().getCount(), 49);
    EXPECT_EQ(efx->getFootPrints().front().cell, 54u) << "the newest stays";
    EXPECT_EQ(efx->getFootPrints().back().cell, 6u) << "the oldest went";
}

TEST_F(Impact, ABatchTakesNoMoreQuadsThanItHoldsAndHandsOverItsBuffer) {
    BoardEffect batch(2);
    for (int i = 0; i < 5; ++i) batch.add(at(static_cast<float>(i), 0), 0xFFFFFFFFu, 0, 1, 0, 1);
    EXPECT_EQ(batch.getCount(), 2);
    // Taken before the hand-over, because addToScene() swaps the two buffers and getWriteBuffer()
    // returns the other one afterwards.
    const _sPolyVertexPCT* written = batch.getWriteBuffer();
    batch.addToScene(&pass5());
    EXPECT_EQ(batch.getDrawCount(), 2);
    EXPECT_EQ(batch.getDrawBuffer(), written) << "the filled buffer is drawn, the other filled next";
    EXPECT_NE(batch.getWriteBuffer(), written);
    EXPECT_EQ(queued(&BoardEffect::drawCallback), 1);

    // Marks for the update's batch: 50 of each list leave 98 quads.
    for (int i = 0; i < 60; ++i) efx->addBallMark(at(0, 0), 255.0f);
    tag_tex_fp_efx_data fp;
    fp.total = 100;
    fp.fadeOutStart = 100;
    for (int i = 0; i < 60; ++i) efx->addFootPrint(fp);
    efx->exec();
    EXPECT_LE(efx->getBoard().getCount(), efx->getBoard().getCapacity());
}

TEST_F(Impact, TheTailNeedsTwoPointsAndABlurredBall) {
    ball* first = g_pTennis->pFirstBall_;
    ASSERT_NE(first, nullptr);
    testsupport::clearPackets(pass5());
    first->ucBlur_ = 1;
    // exec() records the ball's position as a tail point and draw() builds the strip from the
    // points, so a single exec() leaves too few for a strip.
    first->vPos_ = {0, 1, 0};
    efx->exec();
    efx->draw();
    EXPECT_EQ(queued(&StripEffect::drawCallback), 0) << "one point";
    EXPECT_EQ(efx->getStrip().getVertexCount(), 0);

    first->vPos_ = {0, 1, 2};
    efx->exec();
    // Cleared after exec(), so the second point is already recorded and the missing blur alone
    // keeps draw() from queueing the strip.
    first->ucBlur_ = 0;
    testsupport::clearPackets(pass5());
    efx->draw();
    EXPECT_EQ(queued(&StripEffect::drawCallback), 0) << "the ball is not blurred";

    first->ucBlur_ = 1;
    // The view runs along x and the tail along z, so the strip widens along y: 0.6 to each side,
    // 1.2 between the paired vertices. Two points give four vertices.
    g_pTennis->pCameraA_->vEye = {10, 1, 1};
    g_pTennis->pCameraA_->vTarget = {0, 1, 1};
    efx->draw();
    ASSERT_EQ(queued(&StripEffect::drawCallback), 1);
    ASSERT_EQ(efx->getStrip().getVertexCount(), 4);
    const _sPolyVertexPCT* v = efx->getStrip().getVertices();
    // Newest first, opaque; the oldest clear; the sides 0.6 across the view.
    EXPECT_EQ(v[0].a, 255);
    EXPECT_EQ(v[3].a, 0);
    EXPECT_FLOAT_EQ(v[0].z, 2.0f);
    EXPECT_NEAR(v[0].y - v[1].y, 1.2f, 1e-5f);
    EXPECT_FLOAT_EQ(v[1].v, 1.0f);
    testsupport::clearPackets(pass5());
}

TEST_F(Impact, TheErrorScreenEmptiesTheMarksAndTheTail) {
    efx->addBallMark(at(0, 0), 200.0f);
    g_pTennis->pFirstBall_->vPos_ = {0, 1, 0};
    efx->exec();
    efx->exec();
    // One mark after two updates is still one quad, since each exec() fills the batch afresh
    // instead of adding to it.
    ASSERT_EQ(efx->getBoard().getCount(), 1);
    // The error empties the batch and the tail at once, without waiting for another exec() or
    // draw().
    g_pTennis->setError(tennis::kERROR_NO_JVS);
    EXPECT_EQ(efx->getBoard().getCount(), 0);
    EXPECT_EQ(efx->getStrip().getPointCount(), 0);
}

// The effects in the match update's frames: a footprint's quad reaches the
// court pass through the root's draw, the loader's end empties the batch
// and the tail, and the match's end destroys the handles.
TEST_F(Impact, TheMatchUpdateDrivesTheMarksTailAndHandles) {
    g_pTennis->slGameType_ = 0;
    ::game& g = *g_pTennis->pGame_;
    g.setting();
    g.init();
    g.restart(true);
    tag_tex_fp_efx_data fp;
    fp.total = 100;
    // No fade in, equal alphas and a late fade out keep the footprint fully opaque for the few
    // frames of this test.
    fp.fadeIn = 0;
    fp.alphaStart = fp.alphaEnd = 1.0f;
    fp.fadeOutStart = 100;
    efx->addFootPrint(fp);
    g_pTennis->pFirstBall_->vPos_ = {1, 2, 3};
    g.exec();
    // The ball moves between the two updates so that the tail gets points at two different places.
    g_pTennis->pFirstBall_->vPos_ = {1, 2, 5};
    g.exec();
    EXPECT_EQ(efx->getFootPrints().front().frame, 2u);
    ASSERT_EQ(efx->getBoard().getCount(), 1);
    // Emptied first, so that the count afterwards shows only what the root's own draw queues.
    testsupport::clearPackets(pass5());
    g_pTennis->draw();
    EXPECT_EQ(queued(&BoardEffect::drawCallback), 1);
    EXPECT_EQ(efx->getBoard().getDrawCount(), 1);
    testsupport::clearPackets(pass5());

    EXPECT_GE(efx->getStrip().getPointCount(), 2);
    g_pTennis->pGameLoad_->finish();
    EXPECT_EQ(efx->getBoard().getCount(), 0);
    EXPECT_EQ(efx->getStrip().getPointCount(), 0);

    // The handles must exist before the match ends, or the null checks after finish() would prove
    // nothing.
    for (int i = 0; i < vk_gameefx::efx_num_max_; ++i) ASSERT_NE(efx->getHandle(i), nullptr) << i;
    g.finish();
    for (int i = 0; i < vk_gameefx::efx_num_max_; ++i) EXPECT_EQ(efx->getHandle(i), nullptr) << i;
    EXPECT_EQ(efx->getResource(0), nullptr);
    EXPECT_EQ(efx->getResource(1), nullptr);
}

}  // namespace
