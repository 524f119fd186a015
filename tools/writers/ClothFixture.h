// Cloth data built in code for the cloth tests: the cloth-target file (a
// scene database with one shape header per target) and costume models
// whose batches the targets match.
//
//     clothfixture::TargetMesh sleeve = clothfixture::gridMesh("clothTarget_Arm_L_M1_N_Shape", 4, 8);
//     _sSerial::_sSceneDatabase* db = clothfixture::buildTargets({sleeve});
//     hClothTarget target(db->getShapeHeader(0));
//     db->unlink();
//
// Target records are a position and a colour word (layout PC, 16 bytes, or
// PCT, 24); a pinned vertex has the colour bytes 0, 0, 255, 255 and a free
// one 255, 255, 255, 255. A quad a-b-c-d (corners in turn) is the triangle
// pair a-b-c, a-c-d.
//
// Costume batches are records of the two-blend-word layouts: PNTW4 (40
// bytes, with normals) or PTW4 (28 bytes, without): position, normal,
// texture coordinate 0, then two blend words. Blend word w holds influence
// 2w's index in byte 1 and weight in byte 2, influence 2w + 1's index in
// byte 3 and weight in byte 0.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "src/serial/Math.h"
#include "src/serial/SceneDatabase.h"
#include "tools/writers/SceneFixture.h"

namespace clothfixture {

using Bytes = scenefixture::Bytes;

struct TargetMesh {
    std::string name;
    std::vector<_sSerial::_sVector3d> positions;
    std::vector<bool> pinned;
    // When given, each vertex's colour bytes in place of the pinned ones.
    std::vector<std::array<uint8_t, 4>> colours;
    // A triangle list.
    std::vector<uint16_t> indices;
    // 16 (PC) or 24 (PCT).
    uint32_t stride = 16;
    // The indices go into a second display list, which the shape's list
    // refers to for its indices.
    bool referencedIndices = false;
};

void addQuad(TargetMesh& mesh, uint16_t a, uint16_t b, uint16_t c, uint16_t d);
// columns x rows vertices, spacing apart, in the x-y plane from the origin
// down -y (vertex r * columns + c at (c, -r, 0) x spacing); the top row is
// pinned when asked; quads row by row.
TargetMesh gridMesh(const std::string& name, int columns, int rows, float spacing = 1.0f, bool pinTopRow = true);

// One scene database ("clothTargetALL"), one shape header per mesh in order,
// its one shape over its own display list and geometry. One reference for
// the caller.
_sSerial::_sSceneDatabase* buildTargets(const std::vector<TargetMesh>& meshes);
// The same as the file "clothTargetALL.qfo".
Bytes writeTargets(const std::vector<TargetMesh>& meshes);

struct CostumeVertex {
    _sSerial::_sVector3d position;
    _sSerial::_sVector3d normal{0.0f, 0.0f, 1.0f};
    std::array<uint8_t, 4> index{0, 0, 0, 0};
    std::array<uint8_t, 4> weight{255, 0, 0, 0};
};

struct CostumeBatch {
    std::string name;
    bool normals = true;
    std::vector<CostumeVertex> vertices;
    // A triangle list.
    std::vector<uint16_t> indices;
};

uint32_t costumeStride(bool normals);
// The geometry's description bits: position, normal when asked, texture
// coordinate 0, both blend words.
uint32_t costumeDesc(bool normals);
Bytes costumeRecords(const CostumeBatch& batch);
// The vertices at the given positions, each on one blend matrix.
CostumeBatch costumeAt(const std::string& name, const std::vector<_sSerial::_sVector3d>& positions,
                       bool normals = true, uint8_t blendIndex = 0);

// A costume model ("costume"): skeleton "skeleton" with root bone
// "bobobone" (blend index 0) and the children "UpLeg_L", "UpLeg_R",
// "spine", "Spine1", "Arm_L", "Arm_R" (blend indices 1 to 6) and "costume"
// (no blend index), which carries the skinned shape header "costume": one
// shape a batch, in order, each over dynamic geometry. The palette has
// blendBones matrices. One reference for the caller.
_sSerial::_sSceneDatabase* buildCostume(const std::vector<CostumeBatch>& batches, uint32_t blendBones = 7);

}  // namespace clothfixture
