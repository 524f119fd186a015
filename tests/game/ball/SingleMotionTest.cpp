// The single-node motion player: the buffer stack, blending, frames, node
// translations and matrices, snapshots and the replay's slow motion.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/ball/SingleMotion.h"
#include "tests/game/ball/BallWorldRecorder.h"
#include "tests/game/ball/MotionDatabases.h"

using _sSerial::_sMatrix34;
using _sSerial::_sVector3d;

namespace {

// Entries 0..3 of 40 frames, entry 4 null.
class SingleMotion : public ::testing::Test {
protected:
    // Five entries in all, so index 4 is inside the table but null, while 5 is already outside it.
    balltest::MotionDatabases files{{40, 40, 40, 40, 0}};
    // Motions ask the installed world about slow motion, so it has to be there even for tests that
    // never name it.
    balltest::BallWorldRecorder world;

    sa_motion make(long buffers) { return sa_motion(files.table(), buffers, files.count()); }
};

TEST_F(SingleMotion, TheNewestFullyBlendedDropsTheOlderInThatUpdate) {
    sa_motion m(files.table(), 8, files.count());
    // The arguments are motion index, start frame, speed, loop, blend speed and keep-frame. A
    // blend speed of 0.5 needs two updates to reach full weight.
    for (long i = 0; i < 3; ++i) m.set(i, 0.0f, 1.0f, false, 0.5f, false);
    ASSERT_EQ(3, m.getPlayNum());
    m.update();
    // At weight 0.5 the newest still mixes with the older ones, so none may be dropped yet.
    EXPECT_EQ(3, m.getPlayNum());
    EXPECT_FLOAT_EQ(0.5f, m.buffer(2).fBlend);
    m.update();
    ASSERT_EQ(1, m.getPlayNum());
    // The survivor moves down to buffer 0 and keeps its progress: two updates at speed 1 from
    // frame 0 give frame 2.
    EXPECT_EQ(2, m.buffer(0).slIndex);
    EXPECT_FLOAT_EQ(1.0f, m.buffer(0).fBlend);
    EXPECT_FLOAT_EQ(2.0f, m.buffer(0).fFrame);
    // An index of -1 marks a free buffer.
    EXPECT_EQ(-1, m.buffer(1).slIndex);
    EXPECT_EQ(-1, m.buffer(2).slIndex);
}

// The expected lists leave one buffer of the capacity unused. With capacity 4 the stack reaches 0,
// 1, 2, and starting 3 removes buffer 1, leaving 0, 2, 3. With capacity 3 it goes 0, 1, then 0, 2,
// then 0, 3. With capacity 2 there is room for one motion, so each start replaces the last.
TEST_F(SingleMotion, AFullStackLosesBufferOneAndKeepsTheOldest) {
    struct Case {
        long capacity;
        std::vector<long> expected;
    };
    // Starts 0 (cut), then 1, 2, 3 blended.
    for (const Case& c : {Case{2, {3}}, Case{3, {0, 3}}, Case{4, {0, 2, 3}}, Case{8, {0, 1, 2, 3}}}) {
        sa_motion m(files.table(), c.capacity, files.count());
        m.set(0, 0.0f, 1.0f, false, 0.0f, false);
        for (long i = 1; i < 4; ++i) m.set(i, 0.0f, 1.0f, false, 0.25f, false);
        ASSERT_EQ(static_cast<long>(c.expected.size()), m.getPlayNum()) << c.capacity;
        for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ(c.expected[i], m.buffer(i).slIndex) << c.capacity;
    }
}

TEST_F(SingleMotion, ACutStartClearsTheStack) {
    sa_motion m(files.table(), 8, files.count());
    m.set(0, 0.0f, 1.0f, false, 0.5f, false);
    m.set(1, 0.0f, 1.0f, false, 0.5f, false);
    // A blend speed of 0 is what makes this a cut: both running motions go at once, without
    // waiting for an update.
    m.set(2, 7.0f, 2.0f, true, 0.0f, false);
    ASSERT_EQ(1, m.getPlayNum());
    const sa_motion::AnimBuff& b = m.buffer(0);
    EXPECT_EQ(2, b.slIndex);
    EXPECT_EQ(7.0f, b.fFrame);
    EXPECT_EQ(2.0f, b.fSpeed);
    EXPECT_EQ(1, b.bLoop);
    EXPECT_EQ(0.0f, b.fBlend);
    // Frames count from 0, so a clip of 40 frames ends at 39.
    EXPECT_EQ(39.0f, b.fLastFrame);
    EXPECT_EQ(-1, m.buffer(1).slIndex);
}

TEST_F(SingleMotion, FramesWrapWhenLoopingAndStopAtTheLastOtherwise) {
    sa_motion loop(files.table(), 2, files.count());
    loop.set(0, 38.5f, 1.0f, true, 0.0f, false);
    loop.update();
    // 38.5 + 1 is 39.5, and wrapping takes off the last frame, 39, not the frame count of 40,
    // which leaves 0.5.
    EXPECT_FLOAT_EQ(0.5f, loop.buffer(0).fFrame);
    sa_motion once(files.table(), 2, files.count());
    once.set(0, 38.5f, 1.0f, false, 0.0f, false);
    once.update();
    EXPECT_EQ(39.0f, once.buffer(0).fFrame);
    // A second update shows that a finished motion holds its last frame and stays in the stack.
    once.update();
    EXPECT_EQ(39.0f, once.buffer(0).fFrame);
}

TEST_F(SingleMotion, KeepFrameContinuesTheRunningMotion) {
    sa_motion m(files.table(), 8, files.count());
    m.set(1, 12.0f, 1.0f, false, 0.0f, false);
    m.set(2, 0.0f, 1.0f, false, 0.5f, false);
    // Motion 1 already runs in buffer 0 at frame 12, so the new buffer takes 12 in place of the
    // frame 0 passed here.
    m.set(1, 0.0f, 1.0f, false, 0.5f, true);
    EXPECT_EQ(12.0f, m.buffer(2).fFrame);
    // Not running: the given frame stands.
    m.set(3, 4.0f, 1.0f, false, 0.5f, true);
    EXPECT_EQ(4.0f, m.buffer(3).fFrame);
}

TEST_F(SingleMotion, TranslationsReadCurvesAndStaticAxes) {
    sa_motion m(files.table(), 8, files.count());
    _sVector3d t;
    // Motion 2's x curve starts at 200 and gains one a frame, hence 210 at frame 10.
    m.getTranslate(t, 2, 0, 10.0f);
    // x from its curve, y without a curve keeps 5, z from a flat curve.
    EXPECT_FLOAT_EQ(210.0f, t.x);
    EXPECT_FLOAT_EQ(5.0f, t.y);
    EXPECT_FLOAT_EQ(2.0f, t.z);
    // An unanimated node answers its static translation.
    m.getTranslate(t, 2, 1, 10.0f);
    EXPECT_EQ(1.0f, t.x);
    EXPECT_EQ(3.0f, t.z);

    // t still holds the static translation from above, so the zero proves that an empty stack
    // writes its output.
    m.calcTranslate(t, 0);
    EXPECT_EQ(0.0f, t.x);  // nothing running
    m.set(0, 10.0f, 1.0f, false, 0.0f, false);
    m.set(1, 20.0f, 1.0f, false, 0.25f, false);
    m.update();
    // Buffer 0 at 11 (x 11), buffer 1 at 21 (x 121) with weight 0.25.
    m.calcTranslate(t, 0);
    // 8.25 + 30.25 gives 38.5; the weight is the 0.25 blend speed after a single update.
    EXPECT_FLOAT_EQ(11.0f * 0.75f + 121.0f * 0.25f, t.x);
    EXPECT_FLOAT_EQ(5.0f, t.y);
}

TEST_F(SingleMotion, MatricesComeFromBufferZeroAlone) {
    sa_motion m(files.table(), 8, files.count());
    m.set(1, 5.0f, 1.0f, false, 0.0f, false);
    // Were this buffer blended in, its x of 330 would pull the result away from 105.
    m.set(3, 30.0f, 1.0f, false, 0.9f, false);
    _sMatrix34 got, want;
    m.calcMatrix(got, 0, false);
    m.getMatrix(want, 1, 0, 5.0f, false);
    // Column 3 holds the translation: 100 for motion 1 plus frame 5.
    EXPECT_FLOAT_EQ(105.0f, got.m[0][3]);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(want.m[r][c], got.m[r][c]);

    // A quarter turn about z with x doubled: x goes to y twice as long.
    m.getMatrix(got, 1, 1, 0.0f, false);
    EXPECT_NEAR(0.0f, got.m[0][0], 1e-6f);
    EXPECT_NEAR(2.0f, got.m[1][0], 1e-6f);
    // The y axis turns onto negative x and keeps length 1, since only x is scaled.
    EXPECT_NEAR(-1.0f, got.m[0][1], 1e-6f);
    EXPECT_NEAR(1.0f, got.m[2][2], 1e-6f);
    EXPECT_EQ(2.0f, got.m[1][3]);
    // Mirrored: translation z reverses.
    m.getMatrix(got, 1, 1, 0.0f, true);
    EXPECT_EQ(-3.0f, got.m[2][3]);
}

TEST_F(SingleMotion, MissingMotionsAndNodesGiveZeroAndUnit) {
    sa_motion m(files.table(), 8, files.count());
    struct Case {
        long index, node;
    };
    // In order: the null entry, an index just past the table, a negative index, a node past the
    // two that exist, and a negative node.
    for (const Case& c : {Case{4, 0}, Case{5, 0}, Case{-1, 0}, Case{1, 2}, Case{1, -1}}) {
        // Starting from 9s makes an output that was left unwritten fail the check.
        _sVector3d t{9.0f, 9.0f, 9.0f};
        m.getTranslate(t, c.index, c.node, 3.0f);
        EXPECT_EQ(0.0f, t.x + t.y + t.z) << c.index << " " << c.node;
        _sMatrix34 x;
        m.getMatrix(x, c.index, c.node, 3.0f, false);
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 4; ++k) EXPECT_EQ(_sMatrix34::unit.m[r][k], x.m[r][k]);
    }
    // Such motions start nothing.
    m.set(4, 0.0f, 1.0f, false, 0.0f, false);
    m.set(99, 0.0f, 1.0f, false, 0.0f, false);
    EXPECT_EQ(0, m.getPlayNum());
    // The count claims 42 motions but there is no table, so the table must be checked as well as
    // the index.
    sa_motion none(nullptr, 2, 42);
    none.set(0, 0.0f, 1.0f, false, 0.0f, false);
    EXPECT_EQ(0, none.getPlayNum());
}

TEST_F(SingleMotion, SnapshotsRoundTripAndCountRecordsInUse) {
    sa_motion m(files.table(), 8, files.count());
    m.set(0, 3.0f, 1.0f, true, 0.0f, false);
    m.set(1, 4.0f, 0.5f, false, 0.2f, false);
    m.update();
    // One record for each buffer of the capacity, not just for the running ones.
    sa_motion::AnimBuff snap[8];
    m.backup(snap);
    sa_motion other(files.table(), 8, files.count());
    // The target already plays something else, so restore has to replace its state, not add to it.
    other.set(2, 0.0f, 1.0f, false, 0.0f, false);
    other.restore(snap);
    EXPECT_EQ(m.getPlayNum(), other.getPlayNum());
    for (long i = 0; i < 8; ++i)
        EXPECT_EQ(0, std::memcmp(&m.buffer(i), &other.buffer(i), sizeof(sa_motion::AnimBuff))) << i;

    sa_motion::AnimBuff gaps[8];
    gaps[0].slIndex = 0;
    gaps[2].slIndex = 3;
    other.restore(gaps);
    // Records 0 and 2 are in use with a free one between them; the count is 2, so it neither stops
    // at the gap nor includes it.
    EXPECT_EQ(2, other.getPlayNum());
}

TEST_F(SingleMotion, DelMovesTheLaterBuffersDown) {
    sa_motion m(files.table(), 8, files.count());
    m.set(0, 0.0f, 1.0f, false, 0.0f, false);
    for (long i = 1; i < 4; ++i) m.set(i, 0.0f, 1.0f, false, 0.1f, false);
    // del takes the buffer's address, so the pointer refers to a different motion once the later
    // ones have moved down.
    m.del(m.getAnimBuff(1));
    ASSERT_EQ(3, m.getPlayNum());
    EXPECT_EQ(0, m.buffer(0).slIndex);
    EXPECT_EQ(2, m.buffer(1).slIndex);
    EXPECT_EQ(3, m.buffer(2).slIndex);
    EXPECT_EQ(-1, m.buffer(3).slIndex);
    // Not a running buffer: nothing happens.
    m.del(m.getAnimBuff(5));
    EXPECT_EQ(3, m.getPlayNum());
    m.clearAll();
    EXPECT_EQ(0, m.getPlayNum());
    EXPECT_EQ(-1, m.buffer(0).slIndex);
}

TEST_F(SingleMotion, TheSlowReplayScalesSpeeds) {
    sa_motion m(files.table(), 8, files.count());
    m.set(0, 0.0f, 1.0f, false, 0.0f, false);
    m.set(1, 0.0f, 2.0f, false, 0.5f, false);
    m.setSlowForReplay();  // not slow: nothing
    EXPECT_EQ(2.0f, m.buffer(1).fSpeed);
    // From here the world reports a slow sequence, as any speed above 0 counts as one.
    world.slow = 0.5f;
    m.setSlowForReplay();
    EXPECT_EQ(0.5f, m.buffer(0).fSpeed);
    EXPECT_EQ(1.0f, m.buffer(1).fSpeed);
    // Running motions have their blend speed scaled too, 0.5 to 0.25, so a blend under way
    // stretches along with the motion.
    EXPECT_EQ(0.25f, m.buffer(1).fBlendSpeed);
    // A start during the slow sequence plays slowed; its blend speed not.
    m.set(2, 0.0f, 2.0f, false, 0.5f, false);
    EXPECT_EQ(1.0f, m.buffer(2).fSpeed);
    EXPECT_EQ(0.5f, m.buffer(2).fBlendSpeed);
}

}  // namespace
