/*
 * Shows text on a board by rewriting the texture coordinates of its quads, so that each quad picks
 * one glyph from a font texture. The constructor finds the texture coordinates in the batch's
 * vertices, tells the kind of board from the texture columns they use, and sorts the vertices into
 * reading order as seen from the front. Each setter then locks the batch, copies the source
 * vertices in, writes its cells through setChar and unlocks. Cell numbers in the setters are
 * positions in that sorted order, not vertex numbers. The batch and its vertex array are kept by
 * pointer and must outlive the board.
 */
#include "game/court/ScoreBoard.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "sceneframe/Batch.h"
#include "src/serial/DisplayList.h"
#include "src/serial/Math.h"
#include "src/serial/PrimitiveList.h"

using _sSerial::_sVector3d;

namespace {

enum : uint32_t { DESC_NORMAL = 0x2, DESC_TANGENT = 0x4, DESC_COLOUR = 0x8, DESC_UV1 = 0x40 };

constexpr float kCELL_U = 44.0f / 512.0f;  // 0.0859375
constexpr char kBLANK = ' ';
// The first entry of code_table_, which lets setChar draw the serve marker like any other
// character.
constexpr char kSERVE = 30;

float floatAt(const unsigned char* p) {
    float f;
    std::memcpy(&f, p, sizeof f);
    return f;
}

_sVector3d positionAt(const unsigned char* vertices, int stride, int i) {
    const unsigned char* p = vertices + size_t(i) * size_t(stride);
    return {floatAt(p), floatAt(p + 4), floatAt(p + 8)};
}

// NaN after every number, so that the order stays strict on any input.
int compare(float a, float b) {
    const bool na = std::isnan(a), nb = std::isnan(b);
    if (na || nb) return na == nb ? 0 : (na ? 1 : -1);
    return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

// clang-format off
const int ScoreBoard::code_table_[61] = {
    42, -1, 10, -1, -1, -1, -1, -1, -1, -1,  // 30: serve marker, 32: blank
    38, 39, 41, -1, -1, 40, 37, -1,          // 40 "(" ")" "*", 45 "-" "."
     0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  // 48 "0" to "9"
    -1, -1, -1, -1, -1, -1, -1,              // 58 to 64
    11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23,  // "A" to "M"
    24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36,  // "N" to "Z"
};
// clang-format on

ScoreBoard::ScoreBoard(KScene::Batch* batch) : batch_(batch) {
    if (batch == nullptr) return;
    source_ = reinterpret_cast<const unsigned char*>(batch->getVertexArray());
    const uint32_t n = batch->getVertexNumber(), stride = batch->getStrideSize();
    // Keeps the vertex count and stride within int, and drops a batch with no vertices before
    // anything is read from it.
    if (source_ == nullptr || n == 0 || n > INT_MAX / 2 || stride > 4096) return;
    vertexNumber_ = static_cast<int>(n);
    stride_ = static_cast<int>(stride);

    const uint32_t desc = batch->getVertexDesc();
    // Byte offset of the first texture coordinate pair, after the 12-byte position. With a normal
    // and a colour it is 24 + 4 = 28, and a second set would start at 36.
    int offset = 12;
    if (desc & DESC_NORMAL) offset = 24;
    if (desc & DESC_TANGENT) offset += 16;
    if (desc & DESC_COLOUR) offset += 4;
    const int sets = (desc & DESC_UV1) ? 2 : 1;
    bool found = false;
    for (int s = 0; s < sets && !found; ++s) found = classify(offset + 8 * s);
    // Without an order the layout is unusable, so the kind is withdrawn. order_ stays empty and
    // setChar then writes nothing.
    if (found && !buildOrder()) kind_ = NONE;
}

ScoreBoard::~ScoreBoard() = default;

bool ScoreBoard::classify(int offset) {
    // The offset is at least 12, so passing this also means the stride covers the position that
    // buildOrder reads.
    if (offset + 8 > stride_) return false;
    bool seen[4] = {};
    for (int i = 0; i < vertexNumber_; ++i) {
        const float u = floatAt(source_ + size_t(i) * size_t(stride_) + size_t(offset));
        // The small bias keeps a u lying on a column edge from rounding down into the column
        // before it.
        const float column = std::floor(u * 512.0f / UU + 0.0001f);
        // Written as a negated range so that a NaN fails too. One vertex outside columns 0 to 3
        // rejects the whole set.
        if (!(column >= 0.0f && column <= 3.0f)) return false;
        seen[static_cast<int>(column)] = true;
    }
    // One bit per column seen. A board must use exactly two neighbouring columns: 1 and 2 give 2 +
    // 4 = 0x6, the timer.
    const int pair = seen[0] + seen[1] * 2 + seen[2] * 4 + seen[3] * 8;
    switch (pair) {
        case 0x3: kind_ = SCORE; break;
        case 0x6: kind_ = TIMER; break;
        case 0xC: kind_ = SPEED; break;
        default: return false;
    }
    texCoordOffset_ = offset;
    return true;
}

bool ScoreBoard::buildOrder() {
    // The facing: the first triangle of three different indices in the
    // first run of the batch's indices, read as a strip.
    const _sSerial::_sDisplayList* list = batch_->displayList();
    const _sSerial::_sDisplayList* owner = list != nullptr ? list->getIndexOwner() : nullptr;
    // A null list also leaves owner null, so the first test returns before list is dereferenced.
    if (owner == nullptr || list->primitiveList.count < 1 || list->primitiveList.data[0] == nullptr) return false;
    const _sSerial::_sPrimitiveList* run = list->primitiveList.data[0];
    const uint64_t available = owner->index.count > 0 ? uint64_t(owner->index.count) : 0;
    const uint64_t first = std::min<uint64_t>(run->indexStart, available);
    // Summed in 64 bits so that start plus count cannot wrap, then clipped to the indices that
    // exist.
    const uint64_t last = std::min<uint64_t>(uint64_t(run->indexStart) + run->indexNumber, available);
    const uint16_t* idx = owner->index.data;
    bool facing = false;
    _sVector3d a, n;
    for (uint64_t k = first; k + 2 < last && !facing; ++k) {
        const int i0 = idx[k], i1 = idx[k + 1], i2 = idx[k + 2];
        if (i0 == i1 || i1 == i2 || i0 == i2) continue;
        if (i0 >= vertexNumber_ || i1 >= vertexNumber_ || i2 >= vertexNumber_) continue;
        a = positionAt(source_, stride_, i0);
        n = (positionAt(source_, stride_, i1) - a).cross(positionAt(source_, stride_, i2) - a);
        n = n * (1.0f / n.getLength());
        // Every second triangle of a strip has reversed winding, so its normal is flipped to give
        // the same facing as the even ones.
        if ((k - first) & 1) n = -n;
        facing = true;
    }
    if (!facing) return false;

    _sSerial::_sMatrix34 view;
    // The eye sits on the board and looks against its normal, so view x and y run across and up
    // the board whichever way it faces in the model.
    view.setLookAt(a, a - n, {0.0f, 1.0f, 0.0f});
    struct Entry {
        float x, y;
        int index;
    };
    std::vector<Entry> entries(static_cast<size_t>(vertexNumber_));
    for (int i = 0; i < vertexNumber_; ++i) {
        const _sVector3d p = positionAt(source_, stride_, i);
        const auto& m = view.m;
        entries[i] = {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
                      m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3], i};
    }
    // Left to right, each column top to bottom.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& l, const Entry& r) {
        const int cx = compare(l.x, r.x);
        if (cx != 0) return cx < 0;
        return compare(r.y, l.y) < 0;
    });
    order_.reset(new int[entries.size()]);
    for (size_t i = 0; i < entries.size(); ++i) order_[i] = entries[i].index;
    return true;
}

void ScoreBoard::setChar(char* vertices, int index, int character, int step, int textureHeight) {
    if (vertices == nullptr || !order_ || index < 0 || step < 0) return;
    // index + step + 1 is the highest of the four corners, so this one test covers them all. The
    // 64-bit sum cannot overflow.
    if (int64_t(index) + step + 1 >= vertexNumber_) return;
    // Characters outside 30 to 90, lower case among them, and those marked -1 in the table are
    // drawn as blank.
    int code = character >= 30 && character <= 90 ? code_table_[character - 30] : -1;
    if (code < 0) code = code_table_[kBLANK - 30];
    // The font has 11 glyphs to a row. "K" has code 21, so it lies in column 10 of row 1, and u
    // runs from 440/512 to 484/512.
    const float left = float(code % 11) * kCELL_U, right = float(code % 11 + 1) * kCELL_U;
    const float top = float(code / 11) * VU / float(textureHeight), bottom = float(code / 11 + 1) * VU / float(textureHeight);
    // Consecutive positions are the top and bottom of one edge, and step leads to the cell's right
    // edge. Step is thus the number of vertices in a column: 2 for one row of cells, 4 for two, 8
    // for four.
    const int at[4] = {index, index + 1, index + step, index + step + 1};
    const float uv[4][2] = {{left, top}, {left, bottom}, {right, top}, {right, bottom}};
    for (int k = 0; k < 4; ++k)
        std::memcpy(vertices + size_t(order_[at[k]]) * size_t(stride_) + size_t(texCoordOffset_), uv[k], sizeof uv[k]);
}

char* ScoreBoard::begin() {
    if (batch_ == nullptr || source_ == nullptr) return nullptr;
    auto* buffer = static_cast<char*>(batch_->lock());
    // Starts from the source vertices on each update, so a cell the setter leaves out returns to
    // its source glyph. A null result means there is nothing to unlock, and the setters return
    // without calling end.
    if (buffer != nullptr) std::memcpy(buffer, source_, size_t(vertexNumber_) * size_t(stride_));
    return buffer;
}

void ScoreBoard::end() { batch_->unlock(); }

void ScoreBoard::setSpeed(int speed) {
    char* v = begin();
    if (v == nullptr) return;
    const int hundreds = speed / 100, tens = (speed % 100) / 10, units = speed % 10;
    // Leading zeros are blanked but inner ones kept: 87 shows as blank, 8, 7, while 105 keeps its
    // 0. From 1000 the hundreds pass "9", and 1000 itself gives ":", which draws blank.
    const bool noHundreds = !(hundreds > 0);
    setChar(v, 0, noHundreds ? kBLANK : '0' + hundreds, 2, 64);
    setChar(v, 4, tens == 0 && noHundreds ? kBLANK : '0' + tens, 2, 64);
    setChar(v, 8, '0' + units, 2, 64);
    end();
}

void ScoreBoard::setTimer(int minutes, int seconds) {
    char* v = begin();
    if (v == nullptr) return;
    // Minutes have a single cell, so 10 would give ":" and draw blank.
    setChar(v, 0, '0' + minutes, 2, 64);
    setChar(v, 4, '0' + seconds / 10, 2, 64);
    setChar(v, 8, '0' + seconds % 10, 2, 64);
    end();
}

void ScoreBoard::setScore(int serverFlag, const std::string& name0, const std::string& name1,
                          const std::string& name2, const std::string& name3, const std::string& pointsA,
                          const std::string& pointsB, char gamesA, char gamesB) {
    char* v = begin();
    if (v == nullptr) return;
    setChar(v, 0, serverFlag == 0 ? kSERVE : kBLANK, 4, 256);
    setChar(v, 2, serverFlag == 0 ? kBLANK : kSERVE, 4, 256);
    const std::string* names[4] = {&name0, &name1, &name2, &name3};
    for (int r = 0; r < 4; ++r)
        for (int j = 0; j < 18; ++j)
            setChar(v, 8 + 2 * r + 16 * j, size_t(j) < names[r]->size() ? (*names[r])[j] : kBLANK, 8, 256);
    auto charOf = [](const std::string& s, size_t i) { return i < s.size() ? s[i] : kBLANK; };
    // The names end at 8 + 16 * 18 = 296. From here the cells stand in two rows, A at the top and
    // B two vertices further on, with 8 vertices to the next character.
    setChar(v, 296, charOf(pointsA, 0), 4, 256);
    setChar(v, 304, charOf(pointsA, 1), 4, 256);
    setChar(v, 298, charOf(pointsB, 0), 4, 256);
    setChar(v, 306, charOf(pointsB, 1), 4, 256);
    // Games are passed as characters, not numbers: "6" shows a six, while the value 6 draws blank.
    setChar(v, 312, gamesA, 4, 256);
    setChar(v, 314, gamesB, 4, 256);
    end();
}
