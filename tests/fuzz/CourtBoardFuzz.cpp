// Fuzz target: a stage model's dynamic batch as the court's boards read it:
// any vertex layout, count, coordinates and strip, then one update of each
// kind. Whatever the bytes, the board stays within the batch's vertices.
#include <cstdint>
#include <string>
#include <vector>

#include "game/court/ScoreBoard.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/game/court/BoardFixture.h"
#include "tests/src/serial/SerialTestSupport.h"

namespace {

using fuzz::require;

class Reader : public fuzz::ByteReader {
public:
    using ByteReader::ByteReader;
    std::string text(size_t n) {
        std::string s;
        for (size_t i = 0; i < n; ++i) s.push_back(static_cast<char>(u8()));
        return s;
    }
    // count bytes: what is left, then the glyph-sheet coordinates of a
    // speed board repeated (so that many inputs classify).
    boardfixture::Bytes fill(size_t count) {
        boardfixture::Bytes out;
        while (out.size() < count && at_ < n_) out.push_back(d_[at_++]);
        static const float kColumns[2] = {2.0f * 44.0f / 512.0f, 3.0f * 44.0f / 512.0f};
        for (size_t k = 0; out.size() < count; ++k) {
            const auto* b = reinterpret_cast<const uint8_t*>(&kColumns[(k / 4) % 2]);
            out.push_back(b[k % 4]);
        }
        return out;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    serialtest::startObjectSystem();
    static bool manager = (KScene::Batch::initializeManager(), true);
    (void)manager;
    Reader in(data, size);
    const uint32_t desc = uint32_t(in.u8()) << 1;
    const uint32_t stride = in.u8() % 80;
    const uint32_t count = in.u16() % 400;
    std::vector<uint16_t> indices(in.u8());
    for (uint16_t& i : indices) i = in.u16() % (count + 4);
    const uint32_t runStart = in.u8() % 8, runCount = in.u16();
    const int speed = int16_t(in.u16()), minutes = int8_t(in.u8()), seconds = int8_t(in.u8());
    const std::string name = in.text(in.u8() % 24), points = in.text(in.u8() % 3);
    const char games = static_cast<char>(in.u8());
    const boardfixture::Bytes vertices = in.fill(size_t(count) * stride);

    boardfixture::SyntheticBatch batch(desc, stride, vertices, indices, runStart, runCount);
    ScoreBoard board(batch.batch());
    require(board.getKind() >= ScoreBoard::SCORE && board.getKind() <= ScoreBoard::NONE);
    if (board.getKind() != ScoreBoard::NONE) {
        for (uint32_t i = 0; i < count; ++i) require(board.getVertexOrder(int(i)) >= 0 && uint32_t(board.getVertexOrder(int(i))) < count);
        require(board.getTexCoordOffset() + 8 <= int(stride));
    }
    board.setSpeed(speed);
    board.setTimer(minutes, seconds);
    board.setScore(games & 1, name, name, points, name, points, points, games, char(games + 1));
    return 0;
}

extern "C" void courtsideFuzzSeeds(std::vector<std::string>* seeds) {
    // A speed board of three cells, each a strip of four.
    const boardfixture::Board b = boardfixture::boardVertices(boardfixture::speedLayout());
    std::string s;
    s.push_back(0x10);  // desc 0x20
    s.push_back(char(b.stride));
    s.push_back(char(b.vertices.size() / b.stride));
    s.push_back(0);
    s.push_back(char(b.indices.size()));
    for (uint16_t i : b.indices) {
        s.push_back(char(i & 0xFF));
        s.push_back(char(i >> 8));
    }
    s += {0, char(b.indices.size()), 0, 105, 0, 3, 5, 4, 'A', 'B', 'C', 'D', 2, '1', '5', '7'};
    s.append(reinterpret_cast<const char*>(b.vertices.data()), b.vertices.size());
    seeds->push_back(s);
}
