// Fuzz target: a cloth-target shape as the cloth-target file may hold it
// (any name, index array, run, stride, vertex count and vertex bytes, the
// indices in the list itself or in one it refers to), built into a target
// and matched against a batch of any stride and bytes. Whatever the bytes,
// the target names only its own vertices, its link lists are sorted and
// unique, and `match` pairs only vertices that exist, as a test of every
// target vertex would when the positions are numbers.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "game/cloth/ClothTarget.h"
#include "runtime/object/ClassObject.h"
#include "src/serial/DisplayList.h"
#include "src/serial/Geometry.h"
#include "src/serial/PrimitiveList.h"
#include "src/serial/SceneDatabase.h"
#include "src/serial/ShapeHeader.h"
#include "src/serial/VertexArrays.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/sceneframe/FakeBatch.h"
#include "tests/src/serial/SerialTestSupport.h"

namespace {

using fuzz::require;
using Link = hClothTarget::Link;

class Reader : public fuzz::ByteReader {
public:
    using ByteReader::ByteReader;
    // A small coordinate on a coarse lattice (ties and near misses), or raw
    // bits (NaN, infinities).
    float coord(bool raw) {
        if (raw) return rawFloat();
        return float(int8_t(u8())) * 0.025f;
    }
};

void putFloat(std::vector<char>& bytes, size_t at, float f) {
    if (at + 4 <= bytes.size()) std::memcpy(bytes.data() + at, &f, 4);
}

bool sortedUnique(const std::vector<Link>& links, int n) {
    for (size_t i = 0; i < links.size(); ++i) {
        if (links[i].first >= links[i].second || links[i].second >= n) return false;
        if (i > 0 && !(links[i - 1] < links[i])) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    serialtest::startObjectSystem();
    Reader in(data, size);
    const uint8_t flags = in.u8();
    const bool raw = (flags & 1) != 0;

    std::string name;
    for (int n = in.u8() % 40; n > 0; --n) name += static_cast<char>(in.u8());
    // Every tenth name or so a real one, so that the part tokens are reached.
    if ((flags & 0x30) == 0x30) name = "clothTarget_UpLeg_L_" + name;

    const uint32_t stride = in.u8() % 40;
    const uint32_t records = in.u8() % 48;
    const uint32_t claimed = (flags & 2) != 0 ? in.u8() : records;
    std::vector<char> vertices(size_t(records) * std::max<uint32_t>(stride, 16), 0);
    for (uint32_t v = 0; v < records; ++v) {
        const size_t at = size_t(v) * std::max<uint32_t>(stride, 16);
        for (int k = 0; k < 3; ++k) putFloat(vertices, at + 4 * k, in.coord(raw));
        const uint8_t pin = in.u8();
        const uint8_t colour[4] = {uint8_t(pin & 1 ? 0 : pin), 0, uint8_t(pin & 2 ? 255 : pin), pin};
        std::memcpy(vertices.data() + at + 12, colour, 4);
    }
    std::vector<uint16_t> indices(in.u8());
    for (uint16_t& i : indices) i = (flags & 4) != 0 ? in.u16() : static_cast<uint16_t>(in.u8() % (records + 1));
    const uint32_t runStart = (flags & 8) != 0 ? in.u8() % 8 : 0;
    const uint32_t runCount = (flags & 8) != 0 ? in.u8() : static_cast<uint32_t>(indices.size());
    const bool referenced = (flags & 0x40) != 0;

    auto* db = pelorin::createObject<_sSerial::_sSceneDatabase>();
    auto* geometry = pelorin::createObject<_sSerial::_sGeometry>();
    auto* array = pelorin::createObject<_sSerial::_sVertexArrayPC>();
    auto* list = pelorin::createObject<_sSerial::_sDisplayList>();
    auto* source = pelorin::createObject<_sSerial::_sDisplayList>();
    auto* run = pelorin::createObject<_sSerial::_sPrimitiveList>();
    auto* header = pelorin::createObject<_sSerial::_sShapeHeader>();
    auto* shape = pelorin::createObject<_sSerial::_sShape>();
    require(db && geometry && array && list && source && run && header && shape);
    // Raw bytes in 16-byte records, rounded up; the geometry's stride and
    // count say what they like.
    array->setVertexNumber(static_cast<uint32_t>((vertices.size() + 15) / 16));
    if (!vertices.empty()) std::memcpy(array->getBuffer(), vertices.data(), vertices.size());
    geometry->setVertexArray(array);
    array->unlink();
    geometry->strideSize = stride;
    geometry->vertexNumber = claimed;
    geometry->vertexSize = claimed * stride;
    _sSerial::_sDisplayList* holder = referenced ? source : list;
    holder->index.setArraySize(static_cast<int32_t>(indices.size()));
    for (size_t i = 0; i < indices.size(); ++i) holder->index.data[i] = indices[i];
    if (referenced) list->displayListRef = source;
    run->indexStart = runStart;
    run->indexNumber = runCount;
    list->primitiveList.setArraySize(1);
    list->primitiveList.data[0] = run;
    list->geometry = (flags & 0x80) != 0 && in.u8() == 0 ? nullptr : geometry;
    source->geometry = geometry;
    shape->displayList = list;
    header->name.set(name.c_str());
    header->shape.setArraySize(1);
    header->shape.data[0] = shape;
    db->geometry.setArraySize(1);
    db->geometry.data[0] = geometry;
    db->displayList.setArraySize(2);
    db->displayList.data[0] = list;
    db->displayList.data[1] = source;
    db->shapeHeader.setArraySize(1);
    db->shapeHeader.data[0] = header;

    const hClothTarget target(header);
    const int n = target.vertexNum;
    require(target.part >= 0 && target.part <= 5);
    require(n >= 0 && n <= static_cast<int>(records));
    require(target.bindPos.size() == size_t(n) && target.fixed.size() == size_t(n));
    require(target.fixedDistSq.size() == size_t(n) && target.sortedVertices.size() == size_t(n));
    require(target.quadNum == target.triangleNum / 2);
    for (uint16_t t : target.triangles) require(t < n);
    require(sortedUnique(target.structLinks, n) && sortedUnique(target.shearLinks, n) &&
            sortedUnique(target.bendLinks, n));
    require(target.structRest.size() == target.structLinks.size());
    require(target.shearRest.size() == target.shearLinks.size());
    require(target.bendRest.size() == target.bendLinks.size());

    // A batch of any stride; some of its vertices at the target's places.
    const int batchStride = in.u8() % 48;
    const int batchCount = in.u8() % 64;
    std::vector<char> batchBytes(size_t(batchCount) * std::max(batchStride, 12) + 12, 0);
    for (int j = 0; j < batchCount; ++j) {
        const size_t at = size_t(j) * std::max(batchStride, 12);
        const uint8_t pick = in.u8();
        for (int k = 0; k < 3; ++k) {
            float f = in.coord(raw);
            if (n > 0 && (pick & 1) != 0) {
                const auto& p = target.bindPos[pick % n];
                f = (k == 0 ? p.x : k == 1 ? p.y : p.z) + float(int8_t(in.u8()) % 3) * 0.025f;
            }
            putFloat(batchBytes, at + 4 * k, f);
        }
    }
    scenetest::FakeBatch batch(batchBytes, batchCount, batchStride, 0x1E23);
    std::vector<Link> out;
    const bool all = target.match(out, &batch);
    for (const Link& l : out) require(l.first < n && l.second < batchCount);
    if (n == 0 || batchStride < 12) require(!all && out.empty());

    // Brute force, when every target position is a number.
    const bool numbers = std::all_of(target.bindPos.begin(), target.bindPos.end(), [](const hClothTarget::Vec4& p) {
        return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
    });
    if (numbers && n > 0 && batchStride >= 12) {
        std::vector<Link> expected;
        std::vector<bool> paired(size_t(n), false);
        for (int j = 0; j < batchCount; ++j) {
            float p[3];
            std::memcpy(p, batchBytes.data() + size_t(j) * batchStride, sizeof p);
            for (int i = 0; i < n; ++i) {
                const auto& v = target.bindPos[i];
                if (std::fabs(p[0] - v.x) < 0.05f && std::fabs(p[1] - v.y) < 0.05f && std::fabs(p[2] - v.z) < 0.05f) {
                    expected.emplace_back(uint16_t(i), uint16_t(j));
                    paired[i] = true;
                }
            }
        }
        std::sort(out.begin(), out.end());
        std::sort(expected.begin(), expected.end());
        require(out == expected);
        require(all == std::all_of(paired.begin(), paired.end(), [](bool b) { return b; }));
    }
    db->unlink();
    return 0;
}

extern "C" void courtsideFuzzSeeds(std::vector<std::string>* seeds) {
    // A square of two triangles with a pinned top edge, a 16-byte stride,
    // and a batch at its corners.
    std::string s = {0x30, 5, 'S', 'p', 'i', 'n', 'e', 16, 4};
    const int8_t corners[4][3] = {{0, 0, 0}, {40, 0, 0}, {40, -40, 0}, {0, -40, 0}};
    for (int v = 0; v < 4; ++v) {
        for (int k = 0; k < 3; ++k) s += static_cast<char>(corners[v][k]);
        s += static_cast<char>(v < 2 ? 3 : 4);
    }
    s += {6, 0, 1, 2, 0, 2, 3};
    s += {40, 6};
    for (int j = 0; j < 6; ++j) s += {static_cast<char>(2 * j + 1), 0, 0, 0};
    seeds->push_back(s);
    // Raw positions, indices past the vertices, a run past its array.
    std::string r = {0x0F, 3, 'a', 'b', 'c', 20, 8, 9};
    r += std::string(80, '\x41');
    r += {12, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    r += std::string(60, '\x7F');
    seeds->push_back(r);
    // Indices in a referenced list, a 24-byte stride.
    std::string f = {0x40, 0, 24, 9};
    for (int v = 0; v < 9; ++v) f += {static_cast<char>(v % 3 * 10), static_cast<char>(-(v / 3) * 10), 0, 3};
    f += {24, 0, 1, 4, 0, 4, 3, 1, 2, 5, 1, 5, 4, 3, 4, 7, 3, 7, 6, 4, 5, 8, 4, 8, 7};
    f += {28, 9};
    seeds->push_back(f);
}
