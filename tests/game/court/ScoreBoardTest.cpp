// Stadium boards on synthetic dynamic batches: classification by glyph
// columns, the order of the cells by board position, the three layouts and
// what a cell shows after each update.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "game/court/Field.h"
#include "game/court/ScoreBoard.h"
#include "tests/game/court/BoardFixture.h"
#include "tests/src/serial/SerialTestSupport.h"

namespace {

using boardfixture::Board;
using boardfixture::Layout;
using boardfixture::SyntheticBatch;

constexpr int kBLANK = 10;
constexpr int kSERVE = 42;

class Boards : public ::testing::Test {
protected:
    void SetUp() override {
        serialtest::startObjectSystem();
        KScene::Batch::initializeManager();
    }
    void TearDown() override {
        batch.reset();
        KScene::Batch::terminateManager();
    }
    // A board's batch over the layout's vertices, desc saying where the
    // glyph coordinates lie.
    ScoreBoard& make(const Layout& layout, uint32_t desc = 0x20) {
        board = boardfixture::boardVertices(layout);
        batch = std::make_unique<SyntheticBatch>(desc, board.stride, board.vertices, board.indices, 0,
                                                 uint32_t(board.indices.size()));
        score = std::make_unique<ScoreBoard>(batch->batch());
        return *score;
    }
    float uvAt(const uint8_t* vertices, int vertex, int k) const {
        float f;
        std::memcpy(&f, vertices + size_t(vertex) * board.stride + score->getTexCoordOffset() + 4 * k, 4);
        return f;
    }
    // The glyph code a cell shows, read from its four corners (which must agree).
    int glyph(int index, int step, int h) const {
        const uint8_t* v = batch->written();
        const int lt = score->getVertexOrder(index), lb = score->getVertexOrder(index + 1);
        const int rt = score->getVertexOrder(index + step), rb = score->getVertexOrder(index + step + 1);
        const float cellU = 44.0f / 512.0f, cellV = 60.0f / float(h);
        const int column = int(std::lround(uvAt(v, lt, 0) / cellU)), row = int(std::lround(uvAt(v, lt, 1) / cellV));
        EXPECT_FLOAT_EQ(uvAt(v, lb, 0), column * cellU);
        EXPECT_FLOAT_EQ(uvAt(v, lb, 1), (row + 1) * cellV);
        EXPECT_FLOAT_EQ(uvAt(v, rt, 0), (column + 1) * cellU);
        EXPECT_FLOAT_EQ(uvAt(v, rt, 1), row * cellV);
        EXPECT_FLOAT_EQ(uvAt(v, rb, 0), (column + 1) * cellU);
        EXPECT_FLOAT_EQ(uvAt(v, rb, 1), (row + 1) * cellV);
        return row * 11 + column;
    }
    std::vector<int> three() const { return {glyph(0, 2, 64), glyph(4, 2, 64), glyph(8, 2, 64)}; }
    int name(int r, int j) const { return glyph(8 + 2 * r + 16 * j, 8, 256); }

    Board board;
    std::unique_ptr<SyntheticBatch> batch;
    std::unique_ptr<ScoreBoard> score;
};

TEST_F(Boards, CodeTable) {
    struct Case {
        int character, code;
    };
    const Case cases[] = {{'0', 0}, {'9', 9}, {' ', 10}, {'A', 11}, {'Z', 36}, {'.', 37}, {'(', 38},
                          {')', 39}, {'-', 40}, {'*', 41}, {30, 42},  {31, -1},  {'+', -1}, {':', -1},
                          {'@', -1}, {'/', -1}};
    for (const Case& c : cases) EXPECT_EQ(ScoreBoard::code_table_[c.character - 30], c.code) << c.character;
    EXPECT_EQ(ScoreBoard::UU, 44.0f);
    EXPECT_EQ(ScoreBoard::VU, 60.0f);
}

TEST_F(Boards, KindFromTheGlyphColumnsOfEitherSet) {
    struct Case {
        const char* what;
        int left, right;
        int kind;
    };
    const Case cases[] = {
        {"columns 0 and 1", 0, 1, ScoreBoard::SCORE}, {"columns 1 and 2", 1, 2, ScoreBoard::TIMER},
        {"columns 2 and 3", 2, 3, ScoreBoard::SPEED}, {"one column", 1, 1, ScoreBoard::NONE},
        {"columns 0 and 2", 0, 2, ScoreBoard::NONE},  {"column 4", 3, 4, ScoreBoard::NONE},
        {"a negative column", -1, 0, ScoreBoard::NONE},
    };
    for (const Case& c : cases) {
        Layout l = boardfixture::speedLayout();
        l.leftColumn = c.left;
        l.rightColumn = c.right;
        EXPECT_EQ(make(l).getKind(), c.kind) << c.what;
        if (c.kind != ScoreBoard::NONE) {
            EXPECT_EQ(score->getTexCoordOffset(), 12) << c.what;
        }
    }
    // Three columns on one board.
    Layout mixed = boardfixture::speedLayout();
    board = boardfixture::boardVertices(mixed);
    const float u = 1.0f * 44.0f / 512.0f;
    std::memcpy(&board.vertices[12], &u, 4);
    batch = std::make_unique<SyntheticBatch>(0x20, board.stride, board.vertices, board.indices, 0,
                                             uint32_t(board.indices.size()));
    EXPECT_EQ(ScoreBoard(batch->batch()).getKind(), ScoreBoard::NONE);
    // A coordinate a hair under a column edge counts as that column.
    for (float nudge : {-1e-6f, 0.0f}) {
        board = boardfixture::boardVertices(boardfixture::timerLayout());
        for (size_t v = 0; v < board.vertices.size() / board.stride; ++v) {
            float f;
            std::memcpy(&f, &board.vertices[v * board.stride + 12], 4);
            f += nudge;
            std::memcpy(&board.vertices[v * board.stride + 12], &f, 4);
        }
        batch = std::make_unique<SyntheticBatch>(0x20, board.stride, board.vertices, board.indices, 0,
                                                 uint32_t(board.indices.size()));
        EXPECT_EQ(ScoreBoard(batch->batch()).getKind(), ScoreBoard::TIMER) << nudge;
    }
    // NaN coordinates are no board.
    board = boardfixture::boardVertices(boardfixture::timerLayout());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::memcpy(&board.vertices[12], &nan, 4);
    batch = std::make_unique<SyntheticBatch>(0x20, board.stride, board.vertices, board.indices, 0,
                                             uint32_t(board.indices.size()));
    EXPECT_EQ(ScoreBoard(batch->batch()).getKind(), ScoreBoard::NONE);
    EXPECT_EQ(ScoreBoard(nullptr).getKind(), ScoreBoard::NONE);
}

TEST_F(Boards, CoordinateOffsetFromTheVertexDescription) {
    struct Case {
        uint32_t desc;
        uint32_t before;
        int offset;
    };
    // Normal 12, tangent 16, colour 4 bytes before the coordinates.
    const Case cases[] = {{0x20, 0, 12}, {0x22, 12, 24}, {0x26, 28, 40}, {0x2A, 16, 28}, {0x2E, 32, 44}, {0x28, 4, 16}};
    for (const Case& c : cases) {
        Layout l = boardfixture::timerLayout();
        l.before = c.before;
        EXPECT_EQ(make(l, c.desc).getKind(), ScoreBoard::TIMER) << c.desc;
        EXPECT_EQ(score->getTexCoordOffset(), c.offset) << c.desc;
    }
    // The second set decides when the first fits no board.
    Layout second = boardfixture::speedLayout();
    second.before = 8;  // the first set holds the filler bytes: no column
    ASSERT_EQ(make(second, 0x60).getKind(), ScoreBoard::SPEED);
    EXPECT_EQ(score->getTexCoordOffset(), 20);
    score->setSpeed(105);
    EXPECT_EQ(three(), (std::vector<int>{1, 0, 5}));
    // Without the second-set bit the same batch is no board.
    EXPECT_EQ(make(second, 0x20).getKind(), ScoreBoard::NONE);
    // Coordinates that would lie past the vertex are no board.
    Layout tight = boardfixture::timerLayout();
    EXPECT_EQ(make(tight, 0x22).getKind(), ScoreBoard::NONE);
}

TEST_F(Boards, SpeedAndTimer) {
    struct Case {
        bool timer;
        int a, b;
        std::vector<int> shown;
    };
    const Case cases[] = {
        {false, 7, 0, {kBLANK, kBLANK, 7}}, {false, 105, 0, {1, 0, 5}},  {false, 40, 0, {kBLANK, 4, 0}},
        {false, 0, 0, {kBLANK, kBLANK, 0}}, {false, 999, 0, {9, 9, 9}}, {false, 1234, 0, {kBLANK, 3, 4}},
        {true, 3, 5, {3, 0, 5}},           {true, 0, 59, {0, 5, 9}},   {true, 12, 0, {kBLANK, 0, 0}},
    };
    for (const Case& c : cases) {
        ScoreBoard& b = make(c.timer ? boardfixture::timerLayout() : boardfixture::speedLayout());
        ASSERT_EQ(b.getKind(), c.timer ? ScoreBoard::TIMER : ScoreBoard::SPEED);
        if (c.timer)
            b.setTimer(c.a, c.b);
        else
            b.setSpeed(c.a);
        EXPECT_EQ(three(), c.shown) << c.a << " " << c.b;
    }
}

TEST_F(Boards, CellsInBoardOrderWhicheverWayTheBoardFaces) {
    // Facing +z, -z and a slant: the cells are found left to right as seen from the front.
    const std::pair<float, float> facings[] = {{1.0f, 0.0f}, {-1.0f, 0.0f}, {0.6f, -0.8f}};
    for (auto [x, z] : facings) {
        Layout l = boardfixture::speedLayout();
        l.rightX = x;
        l.rightZ = z;
        ASSERT_EQ(make(l).getKind(), ScoreBoard::SPEED);
        for (int i = 0; i < 12; ++i) EXPECT_EQ(score->getVertexOrder(i), i) << x << "," << z;
        score->setSpeed(123);
        EXPECT_EQ(three(), (std::vector<int>{1, 2, 3}));
    }
    // A strip opening with a repeated index: the first facing triangle sits
    // at an odd position, wound the other way, and still faces the front.
    board = boardfixture::boardVertices(boardfixture::speedLayout());
    std::vector<uint16_t> strip = {1, 1, 0, 2, 3, 3, 4, 4, 5, 6, 7};
    batch = std::make_unique<SyntheticBatch>(0x20, board.stride, board.vertices, strip, 0, uint32_t(strip.size()));
    score = std::make_unique<ScoreBoard>(batch->batch());
    ASSERT_EQ(score->getKind(), ScoreBoard::SPEED);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(score->getVertexOrder(i), i);
}

TEST_F(Boards, NoFacingTriangleNoBoard) {
    board = boardfixture::boardVertices(boardfixture::speedLayout());
    struct Case {
        const char* what;
        std::vector<uint16_t> strip;
        uint32_t start, count;
    };
    const Case cases[] = {
        {"repeated indices only", {0, 0, 1, 1, 2, 2}, 0, 6},
        {"indices past the vertices", {0, 12, 1, 40, 2}, 0, 5},
        {"a run past the indices", {0, 1, 2, 3}, 8, 4},
        {"an empty run", {0, 1, 2, 3}, 0, 0},
        {"no indices", {}, 0, 4},
    };
    for (const Case& c : cases) {
        batch = std::make_unique<SyntheticBatch>(0x20, board.stride, board.vertices, c.strip, c.start, c.count);
        ScoreBoard b(batch->batch());
        EXPECT_EQ(b.getKind(), ScoreBoard::NONE) << c.what;
        EXPECT_EQ(b.getVertexOrder(0), -1) << c.what;
    }
    // An index past the vertices is passed over for the next triangle.
    batch = std::make_unique<SyntheticBatch>(0x20, board.stride, board.vertices, std::vector<uint16_t>{99, 0, 1, 2, 3},
                                             0, 5);
    EXPECT_EQ(ScoreBoard(batch->batch()).getKind(), ScoreBoard::SPEED);
}

TEST_F(Boards, Score) {
    ScoreBoard& b = make(boardfixture::scoreLayout());
    ASSERT_EQ(b.getKind(), ScoreBoard::SCORE);
    b.setScore(0, "ABCDEFGHIJKLMNOPQRSTU", "VANTRELL", "", "X", "15", " A", '3', '6');
    EXPECT_EQ(glyph(0, 4, 256), kSERVE);
    EXPECT_EQ(glyph(2, 4, 256), kBLANK);
    for (int j = 0; j < 18; ++j) EXPECT_EQ(name(0, j), 11 + j) << j;  // cut at 18
    const std::string vantrell = "VANTRELL";
    for (int j = 0; j < 18; ++j) EXPECT_EQ(name(1, j), j < 8 ? 11 + (vantrell[j] - 'A') : kBLANK) << j;
    for (int j = 0; j < 18; ++j) EXPECT_EQ(name(2, j), kBLANK) << j;
    EXPECT_EQ(name(3, 0), 11 + ('X' - 'A'));
    EXPECT_EQ(glyph(296, 4, 256), 1);
    EXPECT_EQ(glyph(304, 4, 256), 5);
    EXPECT_EQ(glyph(298, 4, 256), kBLANK);
    EXPECT_EQ(glyph(306, 4, 256), 11);
    EXPECT_EQ(glyph(312, 4, 256), 3);
    EXPECT_EQ(glyph(314, 4, 256), 6);

    // The next update starts from the source vertices: a name of 10
    // characters leaves columns 10 to 17 blank, the marker moves down, and
    // characters without a glyph show a blank.
    b.setScore(1, "0123456789", "", "", "", "4", "", '+', char(200));
    EXPECT_EQ(glyph(0, 4, 256), kBLANK);
    EXPECT_EQ(glyph(2, 4, 256), kSERVE);
    for (int j = 0; j < 18; ++j) EXPECT_EQ(name(0, j), j < 10 ? j : kBLANK) << j;
    EXPECT_EQ(glyph(296, 4, 256), 4);
    EXPECT_EQ(glyph(304, 4, 256), kBLANK);
    EXPECT_EQ(glyph(312, 4, 256), kBLANK);
    EXPECT_EQ(glyph(314, 4, 256), kBLANK);
}

TEST_F(Boards, EachUpdateCopiesTheSourceVerticesFirst) {
    Layout l = boardfixture::speedLayout();
    l.after = 4;
    ScoreBoard& b = make(l, 0x20 | 0x200);
    ASSERT_EQ(b.getKind(), ScoreBoard::SPEED);
    // Scribble over the buffer the board will be handed.
    auto* target = reinterpret_cast<uint8_t*>(batch->batch()->lock());
    ASSERT_NE(target, nullptr);
    std::memset(target, 0x7F, board.vertices.size());
    b.setSpeed(88);
    ASSERT_TRUE(batch->batch()->isDirty(1 - batch->batch()->current()));
    const uint8_t* v = batch->written();
    for (size_t i = 0; i < board.vertices.size(); ++i) {
        const size_t inVertex = i % board.stride;
        if (inVertex >= 12 && inVertex < 20) continue;  // the glyph coordinates
        ASSERT_EQ(v[i], board.vertices[i]) << i;
    }
    EXPECT_EQ(three(), (std::vector<int>{kBLANK, 8, 8}));
}

TEST_F(Boards, BatchTooSmallForItsLayout) {
    // A score board with its name columns only partly there: the cells that
    // exist are written, the others skipped.
    Layout l;
    l.rows = {2, 4, 4};  // serve marker and two name columns: 40 vertices
    ScoreBoard& b = make(l);
    ASSERT_EQ(b.getKind(), ScoreBoard::SCORE);
    b.setScore(1, "AB", "CD", "EF", "GH", "40", "30", '1', '2');
    EXPECT_EQ(glyph(2, 4, 256), kSERVE);
    EXPECT_EQ(name(0, 0), 11);
    EXPECT_EQ(name(3, 1), 11 + ('H' - 'A'));
    // A cell whose right edge would pass the end: skipped, nothing written.
    char probe[64 * 20] = {};
    b.setChar(probe, 36, '1', 4, 256);
    b.setChar(probe, -1, '1', 4, 256);
    for (char c : probe) ASSERT_EQ(c, 0);
    // setChar writes into the caller's vertices.
    std::vector<char> vertices(board.vertices.begin(), board.vertices.end());
    b.setChar(vertices.data(), 0, '7', 4, 256);
    float u;
    std::memcpy(&u, vertices.data() + size_t(b.getVertexOrder(4)) * board.stride + 12, 4);
    EXPECT_FLOAT_EQ(u, 8 * 44.0f / 512.0f);
}

// The court forwards to its boards by kind; on stage 5 the speed shown is
// the speed / 1.6, truncated.
TEST_F(Boards, CourtSpeedOnStageFive) {
    struct Case {
        int stage, speed;
        std::vector<int> shown;
    };
    const Case cases[] = {
        {5, 160, {1, 0, 0}}, {5, 199, {1, 2, 4}}, {3, 199, {1, 9, 9}}, {-1, 160, {1, 6, 0}},
    };
    for (const Case& c : cases) {
        ScoreBoard& b = make(boardfixture::speedLayout());
        ASSERT_EQ(b.getKind(), ScoreBoard::SPEED);
        field court;
        court.stage = c.stage;
        court.speedBoards_.push_back(&b);
        court.setTimer(1, 2);  // no timer board: nothing
        court.setSpeed(c.speed);
        court.speedBoards_.clear();  // the fixture owns the board
        EXPECT_EQ(three(), c.shown) << c.stage << " " << c.speed;
    }
}

}  // namespace
