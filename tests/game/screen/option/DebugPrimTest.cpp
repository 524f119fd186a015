// The debug drawing primitives on the headless root: what each shape
// stores and where the buffers cut it, read back from the packets the flush
// queues on the root's scene pass 5.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "game/core/Tennis.h"
#include "game/screen/DebugPrim.h"
#include "src/scene/Primitive.h"
#include "src/scene/SceneManager.h"
#include "tests/support/HeadlessTennis.h"
#include "tests/support/PacketQueue.h"

namespace {

using V3 = _sSerial::_sVector3d;
using C8 = _sSerial::_sColor8;
using M34 = _sSerial::_sMatrix34;
using testsupport::QueuedPrimitive;

constexpr float kTWO_PI = 6.2831855f;
// The two constants are compared with the type field of the packets read back: open or closed line
// runs are expected as 2, filled quadrilaterals as 4.
constexpr uint32_t kLINE_STRIP = 2;
constexpr uint32_t kTRIANGLE_STRIP = 4;

::testing::AssertionResult near(const V3& want, const V3& got, float tolerance = 1e-4f) {
    // The three comparisons are written so that a NaN coordinate fails: NaN <= tolerance is false,
    // so a vertex that is not a number can never pass as near.
    if (std::fabs(want.x - got.x) <= tolerance && std::fabs(want.y - got.y) <= tolerance &&
        std::fabs(want.z - got.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "want (" << want.x << ", " << want.y << ", " << want.z << ") got ("
                                         << got.x << ", " << got.y << ", " << got.z << ")";
}

// Shapes go into the static buffers of debug_prim, so a test can look at them in two ways:
// strips() reads the buffers in place and leaves them alone, while flush() returns the queued
// packets and empties the buffers. Where a test needs strips() for a shape, it has to call it
// before the next flush().
class DebugPrim : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(game_.start());
        pass_ = g_pTennis->pSceneManager_[5];
        ASSERT_NE(pass_, nullptr);
        // Whatever was stored while the root started is dropped here, so the exact counts in the
        // tests start from zero.
        flush();
    }
    // One test stops the game itself to look at the state afterwards, so stop() runs a second time
    // here after that test.
    void TearDown() override { game_.stop(); }

    // The draw phase's flush alone, on an empty pass.
    std::vector<QueuedPrimitive> flush() {
        // Packets left on the pass by an earlier flush would otherwise be returned again and upset
        // the exact counts. The list is then begun before draw() queues into it.
        testsupport::clearPackets(*pass_);
        pass_->beginPacketList();
        debug_prim::draw();
        return testsupport::queuedPrimitives(*pass_);
    }
    // The vertices of the strips stored so far, strip by strip.
    static std::vector<std::vector<V3>> strips() {
        // The vertices of all strips lie back to back in avtxLineBuff_, and asLineVtxNum_ holds
        // just their lengths, so a start is the sum of the lengths before it. With lengths 2 and 3
        // the strips are the vertices 0 to 1 and 2 to 4.
        std::vector<std::vector<V3>> out;
        int32_t first = 0;
        for (int32_t i = 0; i < debug_prim::sLineNum_; ++i) {
            out.emplace_back(debug_prim::avtxLineBuff_ + first, debug_prim::avtxLineBuff_ + first + debug_prim::asLineVtxNum_[i]);
            first += debug_prim::asLineVtxNum_[i];
        }
        return out;
    }
    // One strip of count vertices (1 to 1023).
    static void oneStrip(int count) {
        // line_to opens a new strip with one vertex and to_line appends to the strip opened last,
        // so count vertices take one line_to and count - 1 calls of to_line. A failed ASSERT
        // leaves this helper but not the test that called it.
        ASSERT_EQ(debug_prim::line_to(V3::zero, C8::white), 1);
        for (int i = 1; i < count; ++i) ASSERT_EQ(debug_prim::to_line(V3{static_cast<float>(i), 0, 0}), 1);
    }

    testsupport::HeadlessTennis game_;
    // Taken from the root's pass list once the game has started; the fixture does not delete it.
    _sSceneManager* pass_ = nullptr;
};

// The sizes are those the running root has set up. Both must read 0 after stop(), which shows that
// the end of the root gives the work buffer back.
TEST_F(DebugPrim, TheRootMakesTheWorkBufferAndItsEndFreesIt) {
    EXPECT_EQ(_sPrimitive::getVertexMaxSize(), 1048576u);
    EXPECT_EQ(_sPrimitive::getAttributeMaxNumber(), 256u);
    game_.stop();
    EXPECT_EQ(_sPrimitive::getVertexMaxSize(), 0u);
    EXPECT_EQ(_sPrimitive::getAttributeMaxNumber(), 0u);
}

// Strips of a single vertex reach the strip limit at 511 vertices, far from the vertex limit of
// 1023, so the refusals below come from the strip count alone.
TEST_F(DebugPrim, AFrameHoldsFiveHundredElevenStrips) {
    for (int i = 0; i < 511; ++i) ASSERT_EQ(debug_prim::line_to(V3{0, static_cast<float>(i), 0}, C8::red), 1) << i;
    EXPECT_EQ(debug_prim::line(V3::zero, V3::one, C8::red), 0);
    EXPECT_EQ(debug_prim::line_to(V3::one, C8::red), 0);
    // A full strip table refuses to_line as well, although a strip is open and there is room for
    // vertices.
    EXPECT_EQ(debug_prim::to_line(V3::one), 0);
    // A circle reports 1 even when nothing of it was stored, which the unchanged counts below
    // show. mark, in contrast, passes the refusal on as 0.
    EXPECT_EQ(debug_prim::circle(V3::zero, 1.0f, C8::red, 16), 1);
    EXPECT_EQ(debug_prim::sLineNum_, 511);
    EXPECT_EQ(debug_prim::sLineVtxNum_, 511);
    EXPECT_EQ(debug_prim::mark(V3::zero, 1.0f, C8::red), 0);
    EXPECT_EQ(debug_prim::sLineVtxNum_, 511);
}

// The circle's first vertex opens strip 511, and from then on to_line is refused because the table
// is full. The vertex kept is the one at angle 0: centre (1, 2, 3) plus radius 2 along x gives (3,
// 2, 3).
TEST_F(DebugPrim, ACircleThatStartsTheLastStripKeepsOnlyItsFirstVertex) {
    for (int i = 0; i < 510; ++i) ASSERT_EQ(debug_prim::line_to(V3::zero, C8::red), 1);
    EXPECT_EQ(debug_prim::circle(V3{1, 2, 3}, 2.0f, C8::green, 16), 1);
    ASSERT_EQ(debug_prim::sLineNum_, 511);
    EXPECT_EQ(debug_prim::asLineVtxNum_[510], 1);
    EXPECT_TRUE(near(V3{3, 2, 3}, debug_prim::avtxLineBuff_[510]));
}

TEST_F(DebugPrim, VertexLimits) {
    struct Case {
        int stored;
        long line;      // line()
        long lineTo;    // line_to() after it
        int32_t total;  // vertices afterwards
    };
    // A segment needs fewer than 1022 stored, a single vertex fewer than 1023.
    const Case cases[] = {{1020, 1, 1, 1023}, {1021, 1, 0, 1023}, {1022, 0, 1, 1023}, {1023, 0, 0, 1023}};
    for (const Case& c : cases) {
        // Empties the buffers of the previous case, so that stored is the true count when line()
        // is called.
        flush();
        oneStrip(c.stored);
        EXPECT_EQ(debug_prim::line(V3::zero, V3::one, C8::blue), c.line) << c.stored;
        EXPECT_EQ(debug_prim::line_to(V3::one, C8::blue), c.lineTo) << c.stored;
        EXPECT_EQ(debug_prim::sLineVtxNum_, c.total) << c.stored;
        // Each case has ended at 1023 vertices, so here it is the vertex limit that refuses
        // to_line, not the strip limit.
        EXPECT_EQ(debug_prim::to_line(V3::one), 0) << c.stored;
    }
}

// to_line has nothing to extend until a strip exists. line() leaves its strip open, so the next
// to_line makes it three vertices long, and a flush ends that: the strip of the last frame cannot
// be continued.
TEST_F(DebugPrim, ToLineNeedsAStripOfTheFrame) {
    EXPECT_EQ(debug_prim::to_line(V3::one), 0);
    ASSERT_EQ(debug_prim::line(V3::zero, V3::one, C8::red), 1);
    EXPECT_EQ(debug_prim::to_line(V3{2, 2, 2}), 1);
    EXPECT_EQ(debug_prim::asLineVtxNum_[0], 3);
    flush();
    EXPECT_EQ(debug_prim::to_line(V3::one), 0);
}

TEST_F(DebugPrim, AMarkThatDoesNotFitKeepsItsFirstSegments) {
    // 1019 vertices leave room for two of the mark's three segments: 1019 to 1021, then 1021 to
    // 1023. The third is refused and mark returns 0, but the first two stay stored. The size 2 is
    // the full length, so the segments reach 1 to either side of 5.
    oneStrip(1019);
    EXPECT_EQ(debug_prim::mark(V3{5, 5, 5}, 2.0f, C8::red), 0);
    const auto s = strips();
    ASSERT_EQ(s.size(), 3u);
    EXPECT_TRUE(near(V3{4, 5, 5}, s[1][0]));
    EXPECT_TRUE(near(V3{6, 5, 5}, s[1][1]));
    EXPECT_TRUE(near(V3{5, 4, 5}, s[2][0]));
    EXPECT_TRUE(near(V3{5, 6, 5}, s[2][1]));
}

// Vertex k of each circle kind, and the segment counts at their edges.
TEST_F(DebugPrim, CirclesTurnAboutTheirAxis) {
    const V3 c{1, 2, 3};
    const float r = 2.0f;
    struct Kind {
        const char* name;
        long (*draw)(const V3&, float, const C8&, long);
        V3 (*vertex)(float r, float a);
    };
    // The expected offsets fix the plane, the starting point and the sense of turning. A quarter
    // turn takes circle from +x to -z, circleX from +y to +z and circleZ from +x to +y.
    const Kind kinds[] = {
        {"circle", debug_prim::circle, [](float r, float a) { return V3{r * std::cos(a), 0, -r * std::sin(a)}; }},
        {"circleX", debug_prim::circleX, [](float r, float a) { return V3{0, r * std::cos(a), r * std::sin(a)}; }},
        {"circleZ", debug_prim::circleZ, [](float r, float a) { return V3{r * std::cos(a), r * std::sin(a), 0}; }},
    };
    for (const Kind& k : kinds) {
        flush();
        EXPECT_EQ(k.draw(c, r, C8::green, 16), 1) << k.name;
        const auto s = strips();
        ASSERT_EQ(s.size(), 1u) << k.name;
        ASSERT_EQ(s[0].size(), 17u) << k.name;
        for (int i = 0; i <= 16; ++i) EXPECT_TRUE(near(c + k.vertex(r, kTWO_PI / 16 * i), s[0][i])) << k.name << " " << i;
        EXPECT_TRUE(near(s[0][0], s[0][16])) << k.name << ": the loop closes";
        // With no segments to draw the call still returns 1 and leaves a strip holding its
        // starting vertex alone.
        for (long n : {0L, -3L}) {
            flush();
            EXPECT_EQ(k.draw(c, r, C8::green, n), 1) << k.name << " n " << n;
            ASSERT_EQ(debug_prim::sLineNum_, 1);
            EXPECT_EQ(debug_prim::sLineVtxNum_, 1) << k.name << " n " << n;
        }
    }
}

TEST_F(DebugPrim, ACircleRotIsTheYCirclePlacedByItsMatrix) {
    // A quarter turn about X (y to z) moved by (10, 0, 0).
    M34 m = M34::unit;
    // Rows times column vector, with the shift in column 3: x' = x + 10, y' = -z, z' = y. For k =
    // 2 the Y circle's point (0, 0, -3) becomes (10, 3, 0), and the centre (1, 1, 1) is added
    // after the matrix, giving (11, 4, 1).
    m.m[1][1] = 0.0f;
    m.m[1][2] = -1.0f;
    m.m[2][1] = 1.0f;
    m.m[2][2] = 0.0f;
    m.m[0][3] = 10.0f;
    const V3 c{1, 1, 1};
    EXPECT_EQ(debug_prim::circleRot(c, m, 3.0f, C8::red, 8), 1);
    const auto s = strips();
    ASSERT_EQ(s.size(), 1u);
    ASSERT_EQ(s[0].size(), 9u);
    for (int k = 0; k <= 8; ++k) {
        const float a = kTWO_PI / 8 * k;
        // RotY turns (3, 0, 0) to (3 cos, 0, -3 sin); the matrix takes z to -y.
        EXPECT_TRUE(near(c + V3{10.0f + 3.0f * std::cos(a), 3.0f * std::sin(a), 0.0f}, s[0][k])) << k;
    }
}

TEST_F(DebugPrim, AHugeSegmentCountStopsWhenTheBuffersAreFull) {
    // The loop over the segments has to end once a vertex is refused; running through all
    // 1000000000 steps would stall the frame. The result is 1 although the circle is cut off.
    EXPECT_EQ(debug_prim::circle(V3::zero, 1.0f, C8::red, 1000000000L), 1);
    EXPECT_EQ(debug_prim::sLineVtxNum_, 1023);
    // Called on a buffer that is already full, the ellipse also returns 1.
    EXPECT_EQ(debug_prim::ellipseXZ(V3::zero, 2.0f, 1.0f, C8::red, 1000000000L), 1);
    flush();
    EXPECT_EQ(debug_prim::ellipseXY(V3::zero, 2.0f, 1.0f, C8::red, 1000000000L), 1);
    EXPECT_EQ(debug_prim::sLineVtxNum_, 1023);
    EXPECT_EQ(debug_prim::sLineNum_, 1);
}

// The vertices of an ellipse lie on it at equal angles around its centre,
// in each plane; the loop closes on vertex 0.
TEST_F(DebugPrim, EllipseVerticesLieAtEqualAngles) {
    const V3 c{1, 2, 3};
    const float a = 4.0f, b = 2.0f;
    struct Plane {
        const char* name;
        long (*draw)(const V3&, float, float, const C8&, long);
        // The point at plane coordinates (u, v).
        V3 (*at)(float u, float v);
    };
    const Plane planes[] = {
        {"XZ", debug_prim::ellipseXZ, [](float u, float v) { return V3{u, 0, v}; }},
        {"XY", debug_prim::ellipseXY, [](float u, float v) { return V3{u, v, 0}; }},
        {"YZ", debug_prim::ellipseYZ, [](float u, float v) { return V3{0, u, v}; }},
    };
    // The counts include some that put a vertex exactly on the second semi-axis, such as 4 and 8,
    // and some that do not, such as 3 and 6.
    for (const Plane& p : planes)
        for (long n : {3L, 4L, 6L, 8L, 12L, 16L, 24L, 32L}) {
            flush();
            EXPECT_EQ(p.draw(c, a, b, C8::green, n), 1);
            const auto s = strips();
            ASSERT_EQ(s.size(), 1u);
            ASSERT_EQ(s[0].size(), static_cast<size_t>(n + 1)) << p.name << " n " << n;
            for (long k = 0; k <= n; ++k) {
                const float angle = kTWO_PI / static_cast<float>(n) * static_cast<float>(k);
                // The crossing of the ray at that angle with the ellipse.
                const float du = std::cos(angle), dv = std::sin(angle);
                // Putting (t du, t dv) into u²/a² + v²/b² = 1 and solving for t gives this. At 45
                // degrees with a = 4 and b = 2, t is about 2.53 and the point about (1.79, 1.79).
                // The usual form (a cos, b sin) would give (2.83, 1.41), which is on the ellipse
                // but at another angle from the centre.
                const float t = 1.0f / std::sqrt(du * du / (a * a) + dv * dv / (b * b));
                EXPECT_TRUE(near(c + p.at(t * du, t * dv), s[0][k], 1e-3f)) << p.name << " n " << n << " vertex " << k;
            }
        }
}

TEST_F(DebugPrim, EllipseVerticesWithoutACrossingAreLeftOut) {
    // Both semi-axes 0: no line crosses; only vertex 0, the centre.
    EXPECT_EQ(debug_prim::ellipseXZ(V3{1, 1, 1}, 0.0f, 0.0f, C8::red, 8), 1);
    EXPECT_EQ(debug_prim::sLineVtxNum_, 1);
    EXPECT_TRUE(near(V3{1, 1, 1}, debug_prim::avtxLineBuff_[0]));
    // A flat ellipse too wide for single precision: most crossings are not
    // numbers, and none of those is stored.
    flush();
    EXPECT_EQ(debug_prim::ellipseXY(V3::zero, 1e30f, 0.0f, C8::red, 8), 1);
    // A complete loop of 8 segments would store 9 vertices, so fewer than 9 means that some were
    // left out.
    EXPECT_LT(debug_prim::sLineVtxNum_, 9);
    for (int32_t i = 0; i < debug_prim::sLineVtxNum_; ++i) {
        EXPECT_TRUE(std::isfinite(debug_prim::avtxLineBuff_[i].x)) << i;
        EXPECT_TRUE(std::isfinite(debug_prim::avtxLineBuff_[i].y)) << i;
    }
}

TEST_F(DebugPrim, AxioliteDrawsThreeEllipses) {
    // With 4 segments vertex 1 is a quarter turn on, so vertices 0 and 1 give both semi-axes of an
    // ellipse. The three different radii would reveal a swapped pair.
    EXPECT_EQ(debug_prim::axiolite(V3::zero, 1.0f, 2.0f, 3.0f, C8::red, 4), 1);
    const auto s = strips();
    ASSERT_EQ(s.size(), 3u);
    // XZ (rx, rz), XY (rx, ry), YZ (ry, rz): a quarter turn reaches the
    // second semi-axis.
    EXPECT_TRUE(near(V3{0, 0, 3}, s[0][1]));
    EXPECT_TRUE(near(V3{0, 2, 0}, s[1][1]));
    EXPECT_TRUE(near(V3{0, 0, 3}, s[2][1]));
    EXPECT_TRUE(near(V3{0, 2, 0}, s[2][0]));
}

TEST_F(DebugPrim, ASphereIsDrawnInBlueWhateverItsColour) {
    // Red is passed on purpose, so that the blue found in the packets cannot come from the
    // argument.
    EXPECT_EQ(debug_prim::sphere(V3{1, 2, 3}, 5.0f, C8::red), 1);
    const std::vector<QueuedPrimitive> q = flush();
    // Three mark segments, the Y circle, the Z circle.
    ASSERT_EQ(q.size(), 5u);
    for (const QueuedPrimitive& p : q) EXPECT_EQ(p.colour, C8::blue.argb);
    EXPECT_EQ(q[3].positions.size(), 17u);
    // Vertex 4 of 16 is a quarter turn: the Y circle has gone from +x to -z there, and the Z
    // circle below to +y.
    EXPECT_TRUE(near(V3{1, 2, 3 - 5}, q[3].positions[4]));
    EXPECT_TRUE(near(V3{1, 2 + 5, 3}, q[4].positions[4]));
}

TEST_F(DebugPrim, ABoxIsTurnedAQuarterTurnAboutY) {
    M34 m = M34::unit;
    m.m[0][3] = 10.0f;
    // The vector holds half extents: 1, 2 and 3 along the local axes. The quarter turn is made
    // before the matrix is applied, so the shift of 10 along x stays as it is and the box is
    // centred on x = 10.
    EXPECT_EQ(debug_prim::box(m, V3{1, 2, 3}, C8::red), 1);
    const std::vector<QueuedPrimitive> q = flush();
    // A mark of three segments comes first, then the twelve edges, which is why the loop below
    // starts at 3.
    ASSERT_EQ(q.size(), 3u + 12u);
    for (const QueuedPrimitive& p : q) EXPECT_EQ(p.colour, C8::blue.argb);
    // x' = z, z' = -x: the box is 6 wide along x and 2 deep along z.
    for (size_t i = 3; i < q.size(); ++i) {
        ASSERT_EQ(q[i].positions.size(), 2u);
        for (const V3& p : q[i].positions) {
            EXPECT_NEAR(std::fabs(p.x - 10.0f), 3.0f, 1e-4f);
            EXPECT_NEAR(std::fabs(p.y), 2.0f, 1e-4f);
            EXPECT_NEAR(std::fabs(p.z), 1.0f, 1e-4f);
        }
        // Each edge runs along one axis.
        const V3 d = q[i].positions[1] - q[i].positions[0];
        // Counts the coordinates in which the two ends differ. A diagonal between two corners
        // would pass the distance checks above but give 2 or 3 here.
        const int axes = (std::fabs(d.x) > 1e-3f) + (std::fabs(d.y) > 1e-3f) + (std::fabs(d.z) > 1e-3f);
        EXPECT_EQ(axes, 1) << i;
    }
}

TEST_F(DebugPrim, ACylinderStandsOnItsLocalYAxis) {
    // Local Y along world X, at (0, 5, 0).
    M34 m = M34::unit;
    // Column 1 becomes (1, 0, 0), so local +y points along world +x. Column 0 becomes (0, -1, 0),
    // which keeps the axes at right angles, and column 3 moves the middle to (0, 5, 0).
    m.m[0][0] = 0.0f;
    m.m[0][1] = 1.0f;
    m.m[1][0] = -1.0f;
    m.m[1][1] = 0.0f;
    m.m[1][3] = 5.0f;
    EXPECT_EQ(debug_prim::cylinder(m, 2.0f, 3.0f, C8::green), 1);
    const std::vector<QueuedPrimitive> q = flush();
    // Three mark segments, two end circles and four sides, in that order; the indices below rely
    // on it. The height 3 is measured from the middle, so the ends are 6 apart.
    ASSERT_EQ(q.size(), 3u + 2u + 4u);
    for (const QueuedPrimitive& p : q) EXPECT_EQ(p.colour, C8::blue.argb);
    // The end circles lie in the planes x = 3 and x = -3, radius 2 around
    // the axis.
    for (int e = 0; e < 2; ++e) {
        ASSERT_EQ(q[3 + e].positions.size(), 17u);
        for (const V3& p : q[3 + e].positions) {
            EXPECT_NEAR(p.x, e == 0 ? 3.0f : -3.0f, 1e-4f);
            // The axis runs along x through y = 5, z = 0, so the distance from it is taken in y
            // and z alone.
            EXPECT_NEAR(std::hypot(p.y - 5.0f, p.z), 2.0f, 1e-4f);
        }
    }
    // Four sides from x = -3 to x = 3.
    for (int i = 5; i < 9; ++i) {
        ASSERT_EQ(q[i].positions.size(), 2u);
        EXPECT_NEAR(q[i].positions[0].x, -3.0f, 1e-4f);
        EXPECT_NEAR(q[i].positions[1].x, 3.0f, 1e-4f);
        EXPECT_NEAR(std::hypot(q[i].positions[0].y - 5.0f, q[i].positions[0].z), 2.0f, 1e-4f);
    }
}

TEST_F(DebugPrim, AFrameHoldsOneHundredTwentySevenQuadrilateralsOfEachKind) {
    for (int i = 0; i < 127; ++i) {
        const float x = static_cast<float>(i);
        // The two kinds are stored in turn but have separate buffers and limits: 127 of one do not
        // use up room for the other.
        ASSERT_EQ(debug_prim::poly(V3{x, 0, 0}, V3{x, 1, 0}, V3{x + 1, 0, 0}, V3{x + 1, 1, 0}, C8::red), 1);
        ASSERT_EQ(debug_prim::poly2d(V3{x, 0, 0}, V3{x + 1, 1, 0.5f}, C8::green), 1);
    }
    EXPECT_EQ(debug_prim::poly(V3::zero, V3::zero, V3::zero, V3::zero, C8::red), 0);
    EXPECT_EQ(debug_prim::poly2d(V3::zero, V3::one, C8::green), 0);
    const std::vector<QueuedPrimitive> q = flush();
    ASSERT_EQ(q.size(), 254u);
    for (int i = 0; i < 127; ++i) {
        EXPECT_EQ(q[i].type, kTRIANGLE_STRIP);
        EXPECT_EQ(q[i].transformKind, 0u);
        EXPECT_EQ(q[i].colour, C8::red.argb);
        ASSERT_EQ(q[i].positions.size(), 4u);
        EXPECT_TRUE(near(V3{static_cast<float>(i), 1, 0}, q[i].positions[1]));
        // The flush queues all world quadrilaterals before the screen rectangles, whatever order
        // they were stored in, so rectangle i follows at 127 + i. transformKind tells them apart:
        // 0 for world, 1 for screen.
        const QueuedPrimitive& s = q[127 + i];
        EXPECT_EQ(s.type, kTRIANGLE_STRIP);
        EXPECT_EQ(s.transformKind, 1u);
        EXPECT_EQ(s.colour, C8::green.argb);
        ASSERT_EQ(s.positions.size(), 4u);
        const float x = static_cast<float>(i);
        // (p.x, p.y), (p.x, q.y), (q.x, p.y), (q.x, q.y), all at p.z.
        EXPECT_TRUE(near(V3{x, 0, 0}, s.positions[0]));
        EXPECT_TRUE(near(V3{x, 1, 0}, s.positions[1]));
        EXPECT_TRUE(near(V3{x + 1, 0, 0}, s.positions[2]));
        EXPECT_TRUE(near(V3{x + 1, 1, 0}, s.positions[3]));
    }
}

TEST_F(DebugPrim, TheFlushQueuesEveryShapeOnceAndEmptiesTheBuffers) {
    debug_prim::line(V3{0, 0, -5}, V3{1, 0, -5}, C8::red);
    // line_to opens a second strip instead of extending the red one, and the two to_line calls
    // join it in green. Four packets result: strips of 2 and 3 vertices, the quadrilateral and the
    // rectangle.
    debug_prim::line_to(V3{0, 1, -5}, C8::green);
    debug_prim::to_line(V3{0, 2, -5});
    debug_prim::to_line(V3{0, 3, -5});
    debug_prim::poly(V3::zero, V3::unitPX, V3::unitPY, V3::one, C8::blue);
    debug_prim::poly2d(V3::zero, V3{10, 10, 0}, C8::yellow);
    const std::vector<QueuedPrimitive> q = flush();
    ASSERT_EQ(q.size(), 4u);
    EXPECT_EQ(q[0].type, kLINE_STRIP);
    EXPECT_EQ(q[0].transformKind, 0u);
    EXPECT_EQ(q[0].vertexFlags, 1u);
    EXPECT_EQ(q[0].colour, C8::red.argb);
    EXPECT_EQ(q[0].positions.size(), 2u);
    EXPECT_EQ(q[1].colour, C8::green.argb);
    ASSERT_EQ(q[1].positions.size(), 3u);
    EXPECT_TRUE(near(V3{0, 3, -5}, q[1].positions[2]));
    EXPECT_EQ(q[2].type, kTRIANGLE_STRIP);
    EXPECT_EQ(q[2].transformKind, 0u);
    EXPECT_EQ(q[3].transformKind, 1u);
    EXPECT_EQ(q[3].colour, C8::yellow.argb);
    EXPECT_EQ(debug_prim::sLineNum_, 0);
    EXPECT_EQ(debug_prim::sLineVtxNum_, 0);
    EXPECT_EQ(debug_prim::sPolyNum_, 0);
    EXPECT_EQ(debug_prim::sPolyNum2d_, 0);
    // The primitives' current state is back to its rest.
    EXPECT_EQ(_sPrimitive::pSceneManagerCurrent, nullptr);
    EXPECT_EQ(_sPrimitive::uColorCurrent, 0xFFFFFFFFu);
    // A second flush finds nothing, so a shape has to be stored again in each frame in which it
    // should show.
    EXPECT_TRUE(flush().empty());
}

// Through the root's frame: shapes of the update phase are queued on pass 5
// in the draw phase and no other pass.
TEST_F(DebugPrim, TheRootsDrawPhaseFlushesOnPassFive) {
    // Packets from the start and from the flush in SetUp could still be queued, and the checks
    // that the other passes stay empty need a clean start.
    for (int n = 1; n < tennis::kSceneManagers; ++n) testsupport::clearPackets(*g_pTennis->pSceneManager_[n]);
    debug_prim::line(V3{0, 0, -5}, V3{1, 0, -5}, C8::red);
    // Here the root's own frame calls the flush, not the fixture's helper, so the test covers the
    // choice of pass as well.
    ASSERT_TRUE(game_.frame());
    const std::vector<QueuedPrimitive> q = testsupport::queuedPrimitives(*pass_);
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].colour, C8::red.argb);
    for (int n = 1; n < tennis::kSceneManagers; ++n)
        if (n != 5) {
            EXPECT_TRUE(testsupport::queuedPrimitives(*g_pTennis->pSceneManager_[n]).empty()) << n;
        }
    EXPECT_EQ(debug_prim::sLineNum_, 0);
}

}  // namespace
