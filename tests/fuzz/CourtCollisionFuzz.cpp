// Fuzz target: a stage's collision model as the court reads it (positions,
// possibly non-finite, and strip indices, possibly past the vertices), then
// segment and sphere queries from the same bytes. Whatever the model, the
// grid lists only its own triangles, a reported hit is a real one, and every
// query ends.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "game/court/FieldCollision.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tools/writers/CollisionFixture.h"
#include "tests/src/serial/SerialTestSupport.h"

namespace {

using _sSerial::_sVector3d;
using fuzz::require;

class Reader : public fuzz::ByteReader {
public:
    using ByteReader::ByteReader;
    // Raw bits (NaN, infinities, huge) or a small coordinate.
    float coord(bool raw) {
        if (raw) return rawFloat();
        return float(int8_t(u8())) * 0.5f;
    }
    _sVector3d vec(bool raw) {
        const float x = coord(raw), y = coord(raw);
        return {x, y, coord(raw)};
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    serialtest::startObjectSystem();
    Reader in(data, size);
    const uint8_t flags = in.u8();
    std::vector<_sVector3d> positions(in.u8());
    for (_sVector3d& p : positions) p = in.vec((flags & 1) != 0);
    std::vector<uint16_t> indices(in.u8() * 2);
    for (uint16_t& i : indices) i = (flags & 2) != 0 ? in.u16() : static_cast<uint16_t>(in.u8() % (positions.size() + 2));

    _sSerial::_sSceneDatabase* db = collisionfixture::build(positions, indices);
    if (db == nullptr) return 0;
    fieldCollision field;
    field.createCollisionTriangleList(db->getDisplayList(0));
    const auto& triangles = field.getTriangles();
    require(triangles.size() + 2 <= indices.size() || triangles.empty());
    for (int ix = 0; ix < 16; ++ix)
        for (int iz = 0; iz < 16; ++iz)
            for (const Triangle* t : field.getCell(ix, iz)) require(t >= triangles.data() && t < triangles.data() + triangles.size());

    for (int q = 0; q < 8 && in.more(); ++q) {
        const bool raw = (in.u8() & 7) == 0;
        const _sVector3d a = in.vec(raw), b = in.vec(raw);
        const bool any = field.intersect(a, b);
        ColInfo hit;
        require(field.intersect(&hit, a, b) == any);
        if (any) {
            bool real = false;
            for (const Triangle& t : triangles) real = real || fieldCollision::testIntersectionLineSegment(t, a, b - a);
            require(real);
        }
        const float r = raw ? in.coord(true) : float(in.u8()) * 0.25f;
        std::vector<ColInfo> hits;
        const bool near = field.intersect(a, r);
        require(field.intersect(hits, a, r) == near);
        require(hits.size() <= triangles.size());
    }
    field.terminateCollision();
    db->unlink();
    return 0;
}

extern "C" void courtsideFuzzSeeds(std::vector<std::string>* seeds) {
    // Four corners of a wall, a strip over them, and segments through it.
    std::string s = {0, 4, 0, 0, 0, 20, 0, 0, 0, 0, 0, 20, 0, 20, 0, 20, 2, 0, 1, 2, 3};
    s += {1, -20, 4, 8, 40, 4, 8, 10, 1, 4, 4, 4, 4, 4, 4, 30};
    seeds->push_back(s);
    // Raw positions and indices.
    std::string r = {3, 3};
    r += std::string(36, '\x41');
    r += {3, 0, 0, 1, 0, 2, 0, 3, 0, 0, 0, 0, 0};
    r += std::string(40, '\x42');
    seeds->push_back(r);
}
