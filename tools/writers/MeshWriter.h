// Plain coloured models built in code: skeletons whose bones each carry
// their own rigid mesh of flat-coloured triangles (one lit, opaque state per
// colour), written as scene database files. The programmer's art of the
// project's own resource tree: courts, players, rackets, balls.
//
//     meshwriter::Model model{"court"};
//     meshwriter::Skeleton& s = model.skeletons.emplace_back();
//     s.name = "court";
//     meshwriter::Bone& ground = s.bones.emplace_back();
//     ground.name = "ground";
//     meshwriter::box(ground.mesh, 0xFF3070C0u, {-90, -1, -180}, {90, 0, 180});
//     meshwriter::Bytes file = meshwriter::write(model);
//
// Building needs the scene library's classes registered (the object system
// running).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "src/serial/Math.h"
#include "src/serial/SceneDatabase.h"
#include "tools/writers/SceneFixture.h"

namespace meshwriter {

using Bytes = scenefixture::Bytes;
using _sSerial::_sVector3d;

struct Vertex {
    _sVector3d position{};
    _sVector3d normal{};
};

// Triangles of one colour (0xAARRGGBB), three vertices each.
struct Piece {
    uint32_t argb = 0xFFFFFFFFu;
    std::vector<Vertex> triangles = {};
};
using Mesh = std::vector<Piece>;

// An axis-aligned box, faces outward.
void box(Mesh& mesh, uint32_t argb, _sVector3d min, _sVector3d max);
// A flat quad a b c d (in order round its edge), facing by the winding
// (a, b, c); both sides when twoSided.
void quad(Mesh& mesh, uint32_t argb, _sVector3d a, _sVector3d b, _sVector3d c, _sVector3d d, bool twoSided = false);
// A sphere of the radius about the centre.
void sphere(Mesh& mesh, uint32_t argb, _sVector3d centre, float radius, int slices = 12, int stacks = 6);

struct Bone {
    std::string name = {};
    // An earlier bone of the skeleton, -1 for the root (the first bone:
    // scene objects take only the first root's hierarchy).
    int32_t parent = -1;
    // The rest translation in the parent's space (no rotation).
    _sVector3d offset{};
    // In the bone's space; empty: the bone carries no shape.
    Mesh mesh = {};
};

struct Skeleton {
    std::string name = "skeleton";
    std::vector<Bone> bones = {};
};

struct Model {
    std::string name = "model";
    std::vector<Skeleton> skeletons = {};
    // 0x04112904 is brought up on GL; 0x04112905 and later need no context.
    uint32_t version = 0x04112904;
};

// The database with one reference for the caller; null when the scene
// library's classes are not registered.
_sSerial::_sSceneDatabase* build(const Model& model);
// The model as a "qfo" file; empty when writing fails.
Bytes write(const Model& model);

}  // namespace meshwriter
