// Scene databases of skeletons built in code, for the tests of the node
// trees and of what drives them: named skeletons (one or several a
// database), bones with names, parents, local and bind matrices, blend
// indices and shapes (plain or skinned, with their bounding spheres).
//
//     skeletonfixture::Scene scene;
//     scene.shapes = {{"body", true, {0, 0, 0, 1}}};
//     scene.skeletons = {{"skeleton", 2, {{"root", -1, 0, 0}, {"arm", 0, 1}}}};
//     pelorin::Serializer serializer;
//     _sSerial::_sSceneDatabase* db = skeletonfixture::load(scene, serializer);
//
// The bone links (parent, first child, next sibling) follow the parent
// indices that name an earlier bone, children in bone order; other parent
// indices are stored as given and link nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "src/serial/Math.h"
#include "src/serial/SceneDatabase.h"
#include "tools/writers/SceneFixture.h"

namespace pelorin {
class Serializer;
}

namespace skeletonfixture {

using Bytes = scenefixture::Bytes;

struct Shape {
    std::string name = {};
    // Flag 0x1: the bone carrying it gets a skinned model.
    bool skinned = false;
    // Centre and radius in model space.
    _sSerial::_sVector4d sphere{0.0f, 0.0f, 0.0f, 1.0f};
};

struct Bone {
    std::string name = {};
    int32_t parent = -1;
    int32_t blend = -1;
    // Index into Scene::shapes, -1 for none.
    int32_t shape = -1;
    _sSerial::_sMatrix34 local = _sSerial::_sMatrix34::unit;
    // The inverse bind pose (mtxDefault).
    _sSerial::_sMatrix34 bind = _sSerial::_sMatrix34::unit;
};

struct Skeleton {
    std::string name = "skeleton";
    uint32_t blendBoneNumber = 0;
    std::vector<Bone> bones = {};
};

struct Scene {
    std::string name = "skeletons";
    std::vector<Shape> shapes = {};
    std::vector<Skeleton> skeletons = {};
};

// A translation.
_sSerial::_sMatrix34 move(float x, float y, float z);
// A rotation about z by the angle (radians), then a translation.
_sSerial::_sMatrix34 turn(float angle, float x, float y, float z);

// A skinned body of n bones: bone i > 0 hangs under bone (i - 1) / 2 (a
// binary tree), turned a little and moved one unit along y; every bone is a
// blend bone (index i, bind = inverse of its rest world matrix); bone 0
// carries the skinned shape "skin".
Scene skinnedBody(int n);

// The database with one reference for the caller; null when the scene
// library's classes are not registered.
_sSerial::_sSceneDatabase* build(const Scene& scene);

// The database as a file of the given kind gives it back: built, written and
// read through the serializer (which keeps its objects' database). The root
// with one reference for the caller, or null.
_sSerial::_sSceneDatabase* load(const Scene& scene, pelorin::Serializer& serializer, const char* kind = "qfo");

}  // namespace skeletonfixture
