// Fuzz target: costume batches of any stride, vertex count, format bit,
// positions and blend words, a palette of any size and values and a few
// spheres, through the player cloth's construction and ten steps with the
// switches between them. Whatever the bytes, nothing is read or written
// outside a batch, and every position and normal the cloth writes is a
// number.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/cloth/Cloth.h"
#include "game/cloth/ClothParam.h"
#include "game/cloth/ClothTarget.h"
#include "src/scene/SceneManager.h"
#include "src/scene/Tree.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/game/cloth/ClothTestSupport.h"
#include "tests/src/serial/SerialTestSupport.h"

namespace {

using fuzz::require;
using _sSerial::_sVector3d;

class Reader : public fuzz::ByteReader {
public:
    using ByteReader::ByteReader;
    // A place on the targets' unit lattice (so batches match), or raw bits.
    float coord(bool raw) { return raw ? rawFloat() : float(int8_t(u8()) % 4); }
};

// The targets of every part: 3 x 3 grids at the lattice's places, pinned
// along their top rows; built once.
struct Targets {
    Targets() {
        serialtest::startObjectSystem();
        const char* names[5] = {"clothTarget_Arm_L_M1_N_Shape", "clothTarget_Arm_R_M1_N_Shape",
                                "clothTarget_Spine_M1_N_Shape", "clothTarget_UpLeg_L_M1_N_Shape",
                                "clothTarget_UpLeg_R_M1_N_Shape"};
        std::vector<clothfixture::TargetMesh> meshes;
        for (const char* name : names) meshes.push_back(clothfixture::gridMesh(name, 3, 3));
        db = clothfixture::buildTargets(meshes);
        for (int k = 0; k < 5; ++k) {
            owned.push_back(std::make_unique<hClothTarget>(db->shapeHeader.data[k]));
            list.push_back(owned.back().get());
        }
    }
    _sSerial::_sSceneDatabase* db = nullptr;
    std::vector<std::unique_ptr<hClothTarget>> owned;
    std::vector<hClothTarget*> list;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Targets targets;
    Reader in(data, size);
    const uint8_t flags = in.u8();
    // Raw bits in the palette and spheres; in the batches' positions too.
    const bool raw = (flags & 1) != 0;
    const bool rawPlaces = (flags & 4) != 0;

    // The batches, each at the lattice or raw, with any blend words.
    clothtest::Batches batches;
    std::vector<std::vector<bool>> clothWritten;
    for (int b = in.u8() % 5; b > 0; --b) {
        const bool normals = (in.u8() & 1) != 0;
        const int stride = in.u8() % 48;
        const int records = in.u8() % 24;
        std::vector<char> bytes(size_t(records) * size_t(stride), 0);
        for (int v = 0; v < records; ++v) {
            char* record = bytes.data() + size_t(v) * size_t(stride);
            for (int k = 0; k < 3 && 4 * k + 4 <= stride; ++k) {
                const float f = in.coord(rawPlaces) * (k == 1 ? -1.0f : 1.0f) * (k == 2 ? 0.0f : 1.0f);
                std::memcpy(record + 4 * k, &f, 4);
            }
            for (int k = std::max(0, stride - 8); k < stride; ++k) record[k] = static_cast<char>(in.u8());
        }
        batches.list.push_back(std::make_unique<scenetest::FakeBatch>(std::move(bytes), records, stride,
                                                                      normals ? 0x1E23u : 0x1E21u));
    }

    // A model of one shape a batch, with a palette of any size.
    const uint32_t blendBones = (flags & 2) != 0 ? 250u + in.u8() % 10 : 1u + in.u8() % 8;
    const std::vector<clothfixture::CostumeBatch> shapes(std::max<size_t>(batches.list.size(), 1),
                                                         clothfixture::costumeAt("b", {{0, 0, 0}}, true));
    _sSerial::_sSceneDatabase* costume = clothfixture::buildCostume(shapes, blendBones);
    require(costume != nullptr);
    _sSceneManager scene;
    auto tree = std::make_unique<_sTree>();
    tree->initialize(&scene, costume);
    for (uint32_t i = 0; i < tree->ulVertexBlendMtxNumber && i < 8; ++i)
        for (auto& row : tree->pVertexBlendMtx[i].m)
            for (float& f : row) f = raw ? in.rawFloat() : float(int8_t(in.u8())) / 64.0f;

    std::vector<hClothPart::Col> spheres(in.u8() % 6);
    for (auto& s : spheres) {
        const int part = int(in.u8() % 7) - 1;
        const float radius2 = raw ? in.rawFloat() : float(in.u8()) / 16.0f;
        s.set({}, part, 0, radius2);
        s.modelCentre = {in.coord(raw), -in.coord(raw), 0};
    }

    const CLOTH_PARAM* params = player_param[in.u8() % 15].param;
    const int mask = in.u8() % 8;
    hCloth cloth(tree.get(), targets.list.data(), 5, params, mask,
                 spheres.data(), static_cast<int>(spheres.size()), &clothtest::Batches::get, &batches);
    require(cloth.batchNum <= static_cast<int>(batches.list.size()));
    cloth.setEnable(true);
    for (int step = 0; step < 10; ++step) {
        const uint8_t op = in.u8();
        if (op % 7 == 1) cloth.setEnable(false);
        if (op % 7 == 2) cloth.setEnable(true);
        if (op % 7 == 3) cloth.resetRequest = true;
        cloth.exec({in.coord(raw), 0, in.coord(raw)}, 1.0f + float(op % 3) / 2.0f);
        for (int k = 0; k < 5; ++k) {
            const hClothPart* part = cloth.parts[k].get();
            if (part == nullptr) continue;
            for (const auto* links : {&part->normalLinks, &part->plainLinks})
                for (const auto& link : *links) require(link.first < part->vertexNum);
        }
        // Every value the cloth wrote is a number.
        if (!cloth.isEnable) continue;
        size_t listed = 0;
        for (size_t b = 0; b < cloth.batches.size(); ++b) {
            const auto* fake = static_cast<const scenetest::FakeBatch*>(cloth.batches[b]);
            const bool normals = (fake->getVertexDesc() & 0x2) != 0;
            for (int p = 0; p < cloth.batchPartNum[b]; ++p) {
                const hClothPart& part = *cloth.parts[cloth.batchParts[listed + size_t(p)]];
                for (const auto& [c, v] : normals ? part.normalLinks : part.plainLinks) {
                    require(v < fake->getVertexNumber());
                    for (int f = 0; f < (normals ? 6 : 3); ++f) require(std::isfinite(fake->floatAt(v, f)));
                }
            }
            listed += size_t(cloth.batchPartNum[b]);
        }
    }
    tree.reset();
    costume->unlink();
    return 0;
}

extern "C" void courtsideFuzzSeeds(std::vector<std::string>* seeds) {
    // Two batches (with and without normals) at the body grid's places,
    // every vertex wholly on matrix 0; one identity matrix; one sphere of
    // part 2 in the grid's middle; character 0, mask 2; ten plain steps.
    std::string s = {0x00, 2};
    for (int normals : {1, 0}) {
        s += {static_cast<char>(normals), static_cast<char>(normals ? 40 : 28), 9};
        for (int v = 0; v < 9; ++v) {
            s += {static_cast<char>(v % 3), static_cast<char>(v / 3), 0};
            s += {0, 0, static_cast<char>(255), 0, 0, 0, 0, 0};
        }
    }
    s += {0, 64, 0, 0, 0, 0, 64, 0, 0, 0, 0, 64, 0};
    s += {1, 3, 16, 1, 1};
    s += {0, 2};
    seeds->push_back(s);
    // The same with raw palette and sphere bits (the palette short of
    // bytes: zero).
    s[0] = 0x01;
    seeds->push_back(s);
}
