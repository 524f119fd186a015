// Fuzz target: scene-file data as the hair builder and the morph targets
// read it: arbitrary strips, vertex counts, layouts and colours for the
// hair mesh, and arbitrary target geometries, names and blend calls for a
// morphing. Whatever the bytes, a built mesh only names its own vertices,
// and running and writing either stays within the batch.
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "sceneframe/Deformable.h"
#include "sceneframe/Morphing.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/sceneframe/FakeBatch.h"

namespace {

using fuzz::require;

class Reader : public fuzz::ByteReader {
public:
    using ByteReader::ByteReader;
    // count bytes taken from the rest cyclically (zeros when there is none).
    std::vector<char> fill(size_t count) {
        std::vector<char> out(count, 0);
        if (n_ == 0 || count == 0) return out;
        size_t done = std::min(count, n_ - std::min(at_, n_));
        std::memcpy(out.data(), d_ + std::min(at_, n_), done);
        if (done == 0) {
            done = std::min(count, n_);
            std::memcpy(out.data(), d_, done);
        }
        // Doubling copies of what is there.
        while (done < count) {
            const size_t more = std::min(done, count - done);
            std::memcpy(out.data() + done, out.data(), more);
            done += more;
        }
        return out;
    }

};

void hair(Reader& in) {
    const uint8_t flags = in.u8();
    const uint32_t desc = flags & 0x6;
    const int stride = 12 + ((desc & 0x2) ? 12 : 0) + ((desc & 0x4) ? 16 : 0) + 4 + (flags >> 6) * 4 - 4 * ((flags >> 3) & 1);
    // Mostly small meshes; bit 5 asks for one past the 16-bit range.
    const int n = (flags & 0x20) != 0 ? 65536 + (in.u8() & 3) : in.u16() % 300;
    std::vector<uint16_t> index(in.u8());
    for (uint16_t& i : index) i = static_cast<uint16_t>(in.u16() % 320);
    KScene::ShapeStrips shape;
    const int runs = in.u8() % 6;
    for (int r = 0; r < runs; ++r) shape.runs.push_back({in.u8(), in.u8()});
    const std::vector<char> vertices = in.fill(static_cast<size_t>(n) * (stride > 0 ? stride : 0));
    shape.vertices = vertices.data();
    shape.vertexNumber = n;
    shape.stride = stride;
    shape.vertexDesc = desc;
    shape.index = index.data();
    shape.indexCount = static_cast<uint32_t>(index.size());

    auto d = KScene::Deformable::create(shape, nullptr);
    if (d == nullptr) return;
    const int f = d->freeNumber();
    for (int kind = 0; kind < 2; ++kind) {
        const auto& links = d->links(kind);
        require(d->restLengths(kind).size() == links.size());
        const size_t freeLinks = links.size() - static_cast<size_t>(d->pinnedLinkNumber(kind));
        for (size_t i = 0; i < links.size(); ++i) {
            require(links[i].first < f);
            require(i < freeLinks ? links[i].second < f : (links[i].second >= f && links[i].second < n));
        }
    }
    for (uint16_t t : d->triangles()) require(t < n);

    scenetest::FakeBatch batch(vertices, n, stride, desc);
    _sSerial::_sMatrix34 world = _sSerial::_sMatrix34::unit;
    KScene::DeformableInstance inst(d.get(), batch, &world);
    for (int frame = 0; frame < 3; ++frame) {
        world.m[1][3] = static_cast<float>(frame * 7);
        inst.setEnable(frame != 1);
        inst.exec();
    }
}

void morph(Reader& in) {
    const int n = in.u8() % 64;
    const int stride = 12 + (in.u8() % 5) * 4;
    const uint32_t desc = in.u8() & 0x2;
    std::vector<char> base = in.fill(static_cast<size_t>(n) * stride);
    scenetest::FakeBatch batch(base, n, stride, desc);
    const int count = in.u8() % 5;
    std::vector<std::vector<char>> bytes;
    std::vector<KScene::MorphTarget> targets;
    for (int t = 0; t < count; ++t) {
        KScene::MorphTarget target;
        target.vertexNumber = in.u8() % 70;
        target.stride = 12 + (in.u8() % 5) * 4;
        target.vertexDesc = in.u8() & 0x2;
        const int len = in.u8() % 12;
        for (int c = 0; c < len; ++c) target.fullName.push_back(static_cast<char>("_HAX_ab"[in.u8() % 7]));
        bytes.push_back(in.fill(static_cast<size_t>(target.vertexNumber) * target.stride));
        target.vertices = bytes.back().data();
        targets.push_back(target);
    }
    auto m = KScene::Morphing::create(batch, targets);
    if (m == nullptr) return;
    for (int step = 0; step < 4; ++step) {
        m->setBlendNumber(static_cast<int8_t>(in.u8()));
        m->setBlend(static_cast<int8_t>(in.u8()), static_cast<int8_t>(in.u8()), static_cast<int8_t>(in.u8()) / 16.0f);
        m->exec();
        require(m->getBlendNumber() >= 0 && m->getBlendNumber() <= m->getTargetNumber());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    Reader in(data + 1, size - 1);
    if ((data[0] & 1) == 0) {
        hair(in);
    } else {
        morph(in);
    }
    return 0;
}

extern "C" void courtsideFuzzSeeds(std::vector<std::string>* seeds) {
    // A strip of five over vertices with position and colour, two runs.
    std::string h = {0, 0, 5, 0, 5, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0, 2, 0, 5, 1, 3};
    h += std::string(40, '\x01') + std::string(40, '\0');
    seeds->push_back(h);
    // The same with normals.
    h[1] = 2;
    seeds->push_back(h);
    // Three vertices of 28 bytes with normals, two targets named with "__" and "HAX".
    std::string m = {1, 3, 4, 2, 2, 3, 4, 2, 5, 0, 1, 3, 4, 6, 3, 4, 2, 6, 2, 3, 4, 0, 2, 0, 1, 16, 2, 1, 0, 32};
    m += std::string(64, '\x3F');
    seeds->push_back(m);
}
