// Shared by the cloth tests: costume batches as the tests' small batches,
// skinning matrices, and the cloth targets' databases kept for a test.
#pragma once

#include <cmath>
#include <memory>
#include <vector>

#include "game/cloth/MkCloth.h"
#include "sceneframe/Mat3.h"
#include "src/serial/Math.h"
#include "src/serial/SceneDatabase.h"
#include "src/serial/ShapeHeader.h"
#include "tests/sceneframe/FakeBatch.h"
#include "tools/writers/ClothFixture.h"

class _sModel;

namespace clothtest {

// The batches of a costume model, handed out to the player cloth by shape
// number.
struct Batches {
    std::vector<std::unique_ptr<scenetest::FakeBatch>> list;
    static KScene::DynamicVertices* get(_sModel*, int i, void* context) {
        auto* self = static_cast<Batches*>(context);
        return i >= 0 && i < static_cast<int>(self->list.size()) ? self->list[static_cast<size_t>(i)].get() : nullptr;
    }
};

inline scenetest::FakeBatch fakeBatch(const clothfixture::CostumeBatch& costume) {
    const clothfixture::Bytes records = clothfixture::costumeRecords(costume);
    return scenetest::FakeBatch(std::vector<char>(records.begin(), records.end()),
                                static_cast<int>(costume.vertices.size()),
                                static_cast<int>(clothfixture::costumeStride(costume.normals)),
                                clothfixture::costumeDesc(costume.normals));
}

// The skinning record of a 3x4 matrix: its columns as rows.
inline KScene::Mat3 skin(const _sSerial::_sMatrix34& m) {
    KScene::Mat3 s;
    for (int r = 0; r < 4; ++r) s.row[r] = KScene::Vec3{m.m[0][r], m.m[1][r], m.m[2][r], 0.0f};
    return s;
}

// A rotation by angle about z, then a move.
inline _sSerial::_sMatrix34 turned(float angle, const _sSerial::_sVector3d& move = {}) {
    const float c = std::cos(angle), s = std::sin(angle);
    return _sSerial::_sMatrix34{{{c, -s, 0.0f, move.x}, {s, c, 0.0f, move.y}, {0.0f, 0.0f, 1.0f, move.z}}};
}

inline _sSerial::_sVector3d apply(const _sSerial::_sMatrix34& m, const _sSerial::_sVector3d& p) {
    return {m.m[0][0] * p.x + m.m[0][1] * p.y + m.m[0][2] * p.z + m.m[0][3],
            m.m[1][0] * p.x + m.m[1][1] * p.y + m.m[1][2] * p.z + m.m[1][3],
            m.m[2][0] * p.x + m.m[2][1] * p.y + m.m[2][2] * p.z + m.m[2][3]};
}

// The older family's part description over every shape header of a
// cloth-target database, one part each, in order.
struct PartsOf {
    explicit PartsOf(const _sSerial::_sSceneDatabase* db) {
        for (int32_t h = 0; db != nullptr && h < db->shapeHeader.count; ++h) {
            _sSerial::_sShapeHeader* header = db->shapeHeader.data[h];
            headers.push_back(header);
            rows.emplace_back();
            for (int32_t s = 0; s < header->shape.count; ++s)
                rows.back().push_back(clothShapeVertexData(header->shape.data[s]));
            shapeNum.push_back(static_cast<unsigned int>(rows.back().size()));
        }
        for (auto& row : rows) rowPointers.push_back(row.data());
        info.vbAddress = rowPointers.data();
        info.partNum = static_cast<unsigned int>(headers.size());
        info.shapeNum = shapeNum.data();
        info.shapeHeader = headers.data();
    }
    PartsOf(const PartsOf&) = delete;
    PartsOf& operator=(const PartsOf&) = delete;
    std::vector<std::vector<const void*>> rows;
    std::vector<const void**> rowPointers;
    std::vector<unsigned int> shapeNum;
    std::vector<_sSerial::_sShapeHeader*> headers;
    VBInfo info;
};

}  // namespace clothtest
