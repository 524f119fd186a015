// Dynamic batches built in code for the board tests: vertex bytes, a strip
// of indices in one run, and a renderer shape over them, without a GL
// context. The batch manager must be running (KScene::Batch::
// initializeManager) so that the batch's GL copy is only queued; the batch
// is deleted before the manager ends.
//
// boardVertices lays out quads the way the stadium boards hold them: one
// quad a character cell, columns of cells from left to right, rows from the
// top, each vertex a position and the glyph coordinates the test chooses.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "runtime/object/ClassObject.h"
#include "sceneframe/Batch.h"
#include "sceneframe/Shape.h"
#include "src/serial/DisplayList.h"
#include "src/serial/Geometry.h"
#include "src/serial/PrimitiveList.h"
#include "src/serial/SceneDatabase.h"
#include "src/serial/Shape.h"
#include "src/serial/VertexArrays.h"

namespace boardfixture {

using Bytes = std::vector<uint8_t>;

class SyntheticBatch {
public:
    // vertices: vertexNumber records of stride bytes; the run covers
    // indices [runStart, runStart + runCount).
    SyntheticBatch(uint32_t desc, uint32_t stride, const Bytes& vertices, const std::vector<uint16_t>& indices,
                   uint32_t runStart, uint32_t runCount) {
        using namespace _sSerial;
        db_ = pelorin::createObject<_sSceneDatabase>();
        auto* geometry = pelorin::createObject<_sGeometry>();
        auto* array = pelorin::createObject<_sVertexArrayP>();
        auto* list = pelorin::createObject<_sDisplayList>();
        auto* run = pelorin::createObject<_sPrimitiveList>();
        engineShape_ = pelorin::createObject<_sShape>();
        // Raw bytes in an array of 12-byte records, rounded up.
        array->setVertexNumber(static_cast<uint32_t>((vertices.size() + 11) / 12));
        if (!vertices.empty()) std::memcpy(array->getBuffer(), vertices.data(), vertices.size());
        geometry->setVertexArray(array);
        array->unlink();
        geometry->vertexDesc = desc;
        geometry->strideSize = stride;
        geometry->vertexNumber = stride > 0 ? static_cast<uint32_t>(vertices.size() / stride) : 0;
        geometry->vertexSize = geometry->vertexNumber * stride;
        geometry->flag = _sGeometry::kFLAG_DYNAMIC;
        list->geometry = geometry;
        list->index.setArraySize(static_cast<int32_t>(indices.size()));
        for (size_t i = 0; i < indices.size(); ++i) list->index.data[i] = indices[i];
        run->primitiveType = 4;
        run->indexStart = runStart;
        run->indexNumber = runCount;
        list->primitiveList.setArraySize(1);
        list->primitiveList.data[0] = run;
        db_->geometry.setArraySize(1);
        db_->geometry.data[0] = geometry;
        db_->displayList.setArraySize(1);
        db_->displayList.data[0] = list;
        engineShape_->displayList = list;
        shape_.init(engineShape_, 0, nullptr, false, nullptr);
        batch_ = std::make_unique<KScene::Batch>();
        batch_->init(shape_, nullptr);
    }
    ~SyntheticBatch() {
        batch_.reset();
        engineShape_->unlink();
        db_->unlink();
    }
    SyntheticBatch(const SyntheticBatch&) = delete;
    SyntheticBatch& operator=(const SyntheticBatch&) = delete;

    KScene::Batch* batch() const { return batch_.get(); }
    // The buffer the last unlock handed over.
    const uint8_t* written() const { return batch_->buffer(1 - batch_->current()); }

private:
    _sSerial::_sSceneDatabase* db_ = nullptr;
    _sSerial::_sShape* engineShape_ = nullptr;
    KScene::Shape shape_;
    std::unique_ptr<KScene::Batch> batch_;
};

struct Layout {
    // Cells per column, left to right.
    std::vector<int> rows;
    // Vertex record: position (12 bytes), then `before` bytes, then the
    // glyph coordinate pair, then `after` bytes.
    uint32_t before = 0;
    uint32_t after = 0;
    // Glyph columns of the left and right edges.
    int leftColumn = 0;
    int rightColumn = 1;
    // The board's right-hand direction in the x-z plane (it faces right x up).
    float rightX = 1.0f, rightZ = 0.0f;
};

struct Board {
    uint32_t stride = 0;
    Bytes vertices;
    // Each cell a strip of LT, LB, RT, RB joined by repeated indices.
    std::vector<uint16_t> indices;
};

inline Board boardVertices(const Layout& layout) {
    Board board;
    board.stride = 12 + layout.before + 8 + layout.after;
    auto put = [&](float x, float y, float u) {
        const size_t at = board.vertices.size();
        board.vertices.resize(at + board.stride, 0xA5);
        const float p[3] = {x * layout.rightX, y, x * layout.rightZ};
        std::memcpy(&board.vertices[at], p, sizeof p);
        const float uv[2] = {u, 0.5f};
        std::memcpy(&board.vertices[at + 12 + layout.before], uv, sizeof uv);
    };
    const float left = float(layout.leftColumn) * 44.0f / 512.0f, right = float(layout.rightColumn) * 44.0f / 512.0f;
    uint16_t next = 0;
    for (size_t c = 0; c < layout.rows.size(); ++c) {
        for (int r = 0; r < layout.rows[c]; ++r) {
            const float x = float(c) * 10.0f, y = -float(r) * 10.0f;
            put(x, y, left);
            put(x, y - 8.0f, left);
            put(x + 8.0f, y, right);
            put(x + 8.0f, y - 8.0f, right);
            if (!board.indices.empty()) {
                board.indices.push_back(board.indices.back());
                board.indices.push_back(next);
            }
            for (uint16_t k = 0; k < 4; ++k) board.indices.push_back(uint16_t(next + k));
            next = uint16_t(next + 4);
        }
    }
    return board;
}

// The three board layouts.
inline Layout speedLayout() { return {{1, 1, 1}, 0, 0, 2, 3}; }
inline Layout timerLayout() { return {{1, 1, 1}, 0, 0, 1, 2}; }
inline Layout scoreLayout() {
    Layout l;
    l.rows = {2};
    for (int j = 0; j < 18; ++j) l.rows.push_back(4);
    l.rows.insert(l.rows.end(), {2, 2, 2});
    return l;
}

}  // namespace boardfixture
