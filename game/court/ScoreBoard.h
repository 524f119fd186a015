// A stadium board: a dynamic batch of the stage model made of quads
// textured from one glyph sheet (512 texels wide, cells of 44 x 60, 11 to a
// row). The board is recognised by the glyph columns its texture
// coordinates start on, its vertices are ordered by position on the board,
// and each update rewrites the coordinates of its character cells.
//
// The batch comes from the stage file: a character without a glyph shows a
// blank, cells past the vertices are skipped, and a batch without a facing
// triangle is no board.
#pragma once

#include <memory>
#include <string>

namespace KScene {
class Batch;
}

class ScoreBoard {
public:
    enum Kind { SCORE = 0, TIMER = 1, SPEED = 2, NONE = 3 };
    static constexpr float UU = 44.0f;
    static constexpr float VU = 60.0f;
    // Glyph codes of the characters 30 to 90; -1: none.
    static const int code_table_[61];

    explicit ScoreBoard(KScene::Batch* batch);
    ~ScoreBoard();
    ScoreBoard(const ScoreBoard&) = delete;
    ScoreBoard& operator=(const ScoreBoard&) = delete;

    // One character into the cell whose left edge is at sorted position
    // index and whose right edge is step positions later.
    void setChar(char* vertices, int index, int character, int step, int textureHeight);
    void setSpeed(int speed);
    void setTimer(int minutes, int seconds);
    void setScore(int serverFlag, const std::string& name0, const std::string& name1, const std::string& name2,
                  const std::string& name3, const std::string& pointsA, const std::string& pointsB, char gamesA,
                  char gamesB);

    int getKind() const { return kind_; }
    int getTexCoordOffset() const { return texCoordOffset_; }
    // The vertex at sorted position i, or -1.
    int getVertexOrder(int i) const { return order_ && i >= 0 && i < vertexNumber_ ? order_[i] : -1; }

private:
    bool classify(int offset);
    bool buildOrder();
    // The write buffer with the source vertices copied in; null when the
    // batch gives none.
    char* begin();
    void end();

    int kind_ = NONE;
    KScene::Batch* batch_ = nullptr;
    const unsigned char* source_ = nullptr;
    int vertexNumber_ = 0;
    int stride_ = 0;
    int texCoordOffset_ = 0;
    std::unique_ptr<int[]> order_;
};
