// Fuzz target: a cloth-target shape of any index array (indices past the
// records included), positions (lattice places, ties, raw bits), colours
// and stride, through the older family's topology builder and a cloth model
// built on it, readied and stepped under a palette and a sphere. Whatever
// the bytes, the builder names only its own vertices, its link lists are
// sorted and unique, and the model reads and writes inside its arrays.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "game/cloth/ClothModel.h"
#include "game/cloth/MkCloth.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/game/cloth/ClothTestSupport.h"
#include "tests/src/serial/SerialTestSupport.h"

namespace {

using fuzz::require;
using Link = mkCloth::Link;

// Each link must run from a lower to a higher vertex below n, which rules out a vertex linked to
// itself. Strictly rising order then rules out duplicates: (0,1), (0,2) passes, while (0,1) twice
// fails.
bool sortedUnique(const std::vector<Link>& links, unsigned int n) {
    for (size_t i = 0; i < links.size(); ++i) {
        if (links[i].first < 0 || links[i].first >= links[i].second || links[i].second >= static_cast<int>(n))
            return false;
        if (i > 0 && !(links[i - 1] < links[i])) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    serialtest::startObjectSystem();
    fuzz::ByteReader in(data, size);
    const uint8_t flags = in.u8();
    const bool raw = (flags & 1) != 0;

    clothfixture::TargetMesh mesh;
    mesh.name = "fuzz";
    mesh.stride = (flags & 2) != 0 ? 24 : 16;
    const int records = in.u8() % 40;
    for (int v = 0; v < records; ++v) {
        float xyz[3];
        // The remainder keeps a coordinate to whole numbers from -3 to 3, so many records fall on
        // the same place.
        for (float& f : xyz) f = raw ? in.rawFloat() : float(int8_t(in.u8()) % 4);
        mesh.positions.push_back({xyz[0], xyz[1], xyz[2]});
        mesh.pinned.push_back(false);
        const uint8_t c = in.u8();
        // The low three bits force single channels to 0 or 255, so extreme colours turn up often.
        // For c = 5 the colour is 0, 5, 255, 5.
        mesh.colours.push_back({uint8_t(c & 1 ? 0 : c), uint8_t(c & 2 ? 0 : c), uint8_t(c & 4 ? 255 : c), c});
    }
    const int indices = in.u8() % 120;
    for (int i = 0; i < indices; ++i)
        mesh.indices.push_back((flags & 4) != 0 ? in.u16() : static_cast<uint16_t>(in.u8() % (records + 1)));

    _sSerial::_sSceneDatabase* db = clothfixture::buildTargets({mesh});
    require(db != nullptr);
    {
        // The inner scope ends the parts, the builder and the model before the database under them
        // is unlinked.
        clothtest::PartsOf parts(db);
        // With their flags set, part and shape range from -2 to 2, so negative numbers are tried
        // as well.
        const long part = (flags & 8) != 0 ? long(int8_t(in.u8()) % 3) : 0;
        const long shape = (flags & 16) != 0 ? long(int8_t(in.u8()) % 3) : 0;

        const mkCloth builder(parts.info, part, shape);
        const unsigned int n = builder.vertexNum;
        require(n <= static_cast<unsigned int>(indices));
        require(builder.vertexPos.size() == n && builder.fixation.size() == n);
        require(builder.polygonIndexNum == 3 * builder.polygonNum);
        // Six indices make two triangles and a remainder is dropped: 13 indices give 4 polygons. A
        // builder with no vertices is exempt.
        require(builder.polygonNum == 2 * (indices / 6) || n == 0);
        for (int t : builder.polygonIndex) require(t >= 0 && t < static_cast<int>(n));
        require(sortedUnique(builder.structLink, n) && sortedUnique(builder.shearLink, n) &&
                sortedUnique(builder.bendLink, n));

        clothModel model;
        model.init(parts.info, part, shape, 0.001f, 0.1f, 0.005f);
        // The model is made from the same part and shape as the builder, so its vertex and link
        // counts must agree with the builder's.
        require(model.vertexNum == static_cast<int>(n));
        require(model.linkNum ==
                static_cast<int>(builder.structLink.size() + builder.shearLink.size() + builder.bendLink.size()));
        // The palette has 0 to 3 matrices, while the bone indices below go up to 5, so a vertex
        // may name a matrix that is not there.
        std::vector<_sSerial::_sMatrix34> palette(in.u8() % 4, _sSerial::_sMatrix34::unit);
        for (auto& m : palette) m.m[0][3] = raw ? in.rawFloat() : float(int8_t(in.u8())) * 0.1f;
        model.attachVBMatrix(palette.size(), palette.empty() ? nullptr : palette.data());
        for (int v = 0; v < model.vertexNum; ++v) {
            model.setMaxInfluence(v, in.u8() % 6);
            model.setIndex(v, in.u8() % 6, in.u8() % 6, in.u8() % 6, in.u8() % 6);
            model.setWeight(v, 1.0f, 0.5f, 0.25f, 0.0f);
        }
        CLOTH_PARAM p{0.5f, 1.0f, 0.3f, 0.02f, 0.9f, 0.0f, 1.0f, 0.1f};
        // Optional, so the model is also readied and stepped with the values its init left in
        // place.
        if ((flags & 32) != 0) model.setupParameter(p);
        model.ready();
        // Twelve bytes hold exactly three floats, so a longer write would overrun the array.
        char out[12];
        for (int step = 0; step < 4; ++step) {
            model.exec(_sSerial::_sVector3d{0.1f, 0.0f, -0.1f});
            model.detectSphereColli(raw ? in.rawFloat() : 1.0f, _sSerial::_sVector3d{0.5f, 0.0f, 0.0f});
            // Runs from -1 to vertexNum inclusive, so the writers are also asked for the vertex
            // just before the first and the one just after the last.
            for (int v = -1; v <= model.vertexNum; ++v) {
                model.writePosition(out, v);
                model.writeNormal(out, v);
            }
        }
    }
    db->unlink();
    return 0;
}
