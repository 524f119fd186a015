// Small scene databases built in code, and their files, for the tests of the
// scene library and of the code that loads and draws scene databases.
//
//     _sSerial::_sSceneDatabase* db = scenefixture::buildScene();
//     scenefixture::Bytes file = scenefixture::writeScene(db, "qfo");
//     db->unlink();
//
// The default scene ("fixture", version 0x04112904, platform 1):
//  - texture image "checker" (a 4 x 4 DDS file, A8R8G8B8, from makeDds) and
//    texture "checker" over it (wrap 0, filters 1, no mipmaps);
//  - states "opaque" (fill type 0, the texture, shader descriptor 2) and
//    "glass" (fill type 2, blending, no texture);
//  - geometry "quad": 4 vertices of layout PNT (description 0x23, 32-byte
//    records, position, normal, texture coordinate 0) in a
//    _sVertexArrayPNT;
//  - display list "quad": indices 0 1 2 2 1 3, one triangle run;
//  - shape header "quad" with the shapes "quad_opaque" and "quad_glass"
//    (states opaque then glass, both over the display list);
//  - skeleton "skeleton" (2 blend bones) with the bones "root" (the shape
//    header hangs on it) and "arm" (child of root, translated by 0, 1, 0);
//  - user parameters: "roughness" 0.5 and "Glare" 1 on the opaque state,
//    "tint" colour (1, 0.5, 0, 1) on the glass state, "ReceiveSelfShadow" 1
//    on the root bone.
// Full names are the names with a leading "|" ("|root|arm" for the arm).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/object/ClassObject.h"
#include "runtime/object/Object.h"
#include "src/serial/Parameter.h"
#include "src/serial/SceneDatabase.h"

namespace pelorin {
class Serializer;
}

namespace _sSerial {
class _sState;
class _sTexture;
}  // namespace _sSerial

namespace scenefixture {

using Bytes = std::vector<uint8_t>;

struct SceneOptions {
    // The texture image, the texture and the opaque state's texture link.
    bool textured = true;
    // Off: a texture-only scene (texture image and texture as above, no
    // states, geometry, display list, shape header or skeleton).
    bool shapes = true;
    // The glass state and the second shape.
    bool translucent = true;
    bool skeleton = true;
    bool parameters = true;
    // The texture image as a cube map (six 4 x 4 faces).
    bool cubeMap = false;
    uint32_t version = 0x04112904;
    uint32_t platform = 1;
};

// A lit sphere ("sphere", version 0x04112904): geometry of layout PN
// (description 0x3, 24-byte records) with (stacks + 1) x (slices + 1)
// vertices on a sphere of the radius about the origin, a triangle list of
// stacks x slices x 2 triangles, one opaque state "sphere" (lighting model
// as given, the diffuse colour, opacity 255, no culling), shape header
// "sphere" with its bounding sphere and one bone "sphere" of skeleton
// "skeleton" carrying it.
struct SphereOptions {
    int slices = 32;
    int stacks = 16;
    float radius = 1.0f;
    uint8_t lightingModel = 1;
    // 0xAARRGGBB.
    uint32_t diffuse = 0xFFCC3333u;
    // The bone "sphere" hangs under a root bone "base" (no shape), and a
    // second skeleton "costume" holds one bone "costume" over the same
    // shape header: a sub-tree to graft in its place.
    bool costume = false;
    // Non-zero: the state's "Glare" parameter, the glare its pixels write.
    float glare = 0.0f;
};
_sSerial::_sSceneDatabase* buildSphere(const SphereOptions& options = {});

// The sphere of buildSphere (default options) over a floor, for shadow
// pictures: skeleton "skeleton" with a root bone "base" (no shape) and its
// children "sphere" (the sphere, raised by height), "caster" (the same
// shape at the same place, with "SelfShadowModel" 1 and "PlanarShadowModel"
// 1) and "floor": a square of half side floorHalf in the plane y = 0
// (layout PN, normal up), its own state "floor" (lighting model 1, diffuse
// floorDiffuse), with "ReceiveSelfShadow" 1 and "ReceivePlanarShadow" 1.
struct ShadowSceneOptions {
    float height = 1.5f;
    float floorHalf = 4.0f;
    uint32_t floorDiffuse = 0xFFB0B0B0u;
};
_sSerial::_sSceneDatabase* buildShadowScene(const ShadowSceneOptions& options = {});

// A new object of the scene library named `name`, full name "|name"; one
// reference for the caller, null when its class is not registered.
template <class T>
T* named(const std::string& name) {
    T* object = pelorin::createObject<T>();
    if (object == nullptr) return nullptr;
    object->name.set(name.c_str());
    object->fullName.set(("|" + name).c_str());
    return object;
}

// The scene with one reference for the caller; null when the scene library's
// classes are not registered (the object system is not running).
_sSerial::_sSceneDatabase* buildScene(const SceneOptions& options = {});

// A render state as the default scene makes them: shader descriptor 2; fill
// type 2 adds blending (mode 0, factors 4 and 5), opacity 128 and the
// diffuse colour 0x80FF4020. One reference for the caller.
_sSerial::_sState* buildState(const char* name, uint8_t fillType);
// A texture without an image, of a shader stage kind and a UV set.
_sSerial::_sTexture* buildTexture(const char* name, uint8_t textureType, uint8_t uvSetIndex = 0);
// Appends a user parameter to a state's or a bone's list.
void addParameter(pelorin::Vector<_sSerial::_sParameter>& list, const char* name, const _sSerial::_sVariant& value);

// A DDS file of width x height A8R8G8B8 texels in a checker of two colours
// (six faces for a cube map), without mipmaps.
Bytes makeDds(uint32_t width, uint32_t height, bool cubeMap = false);

// The object tree under root as a file of the given kind: "qfo" (the
// writer's byte order, little-endian), "pql" (little-endian), "pqb"
// (big-endian), "qfz" (LZW-compressed). Empty when writing fails.
Bytes writeScene(pelorin::Object* root, const char* extension, const char* name = "fixture");

// Reads a file of the given kind from memory through the serializer, as the
// handler of that extension reads it: the root with one reference for the
// caller, or null. The serializer keeps the objects' database.
pelorin::Object* readScene(pelorin::Serializer& serializer, const Bytes& file, const char* extension);

}  // namespace scenefixture
