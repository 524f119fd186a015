/*
 * Turns plain scene descriptions into live scene databases. build makes the shape headers first,
 * then makeSkeleton fills in the bones and points them at those headers by index, so the headers
 * have to exist before the skeletons. load goes one step further: it sends a built database
 * through a file in memory and returns what the serializer reads back.
 */
#include "tools/writers/SkeletonFixture.h"

#include <cmath>

#include "runtime/object/ClassObject.h"
#include "src/serial/Bone.h"
#include "src/serial/ShapeHeader.h"
#include "src/serial/Skeleton.h"

namespace skeletonfixture {

using namespace _sSerial;

using scenefixture::named;

namespace {

// Null when the skeleton object cannot be created; build stores that null in its list as it is.
_sSkeleton* makeSkeleton(const Skeleton& spec, const std::vector<_sShapeHeader*>& headers) {
    auto* skeleton = named<_sSkeleton>(spec.name);
    if (skeleton == nullptr) return nullptr;
    skeleton->blendBoneNumber = spec.blendBoneNumber;
    const auto n = static_cast<int32_t>(spec.bones.size());
    skeleton->createBone(static_cast<uint32_t>(n));
    for (int32_t i = 0; i < skeleton->bone.count; ++i) {
        _sBone* bone = skeleton->bone.data[i];
        const Bone& b = spec.bones[static_cast<size_t>(i)];
        if (bone == nullptr) continue;
        bone->name.set(b.name.c_str());
        bone->parentIndex = b.parent;
        bone->blendIndex = b.blend;
        bone->mtxLocal = b.local;
        bone->mtxDefault = b.bind;
        bone->shapeHeaderIndex = b.shape;
        // The index above is stored even when it fits no header; only the pointer falls back to
        // null.
        bone->shapeHeader = b.shape >= 0 && static_cast<size_t>(b.shape) < headers.size()
                                ? headers[static_cast<size_t>(b.shape)]
                                : nullptr;
        // A parent must come earlier in the list. That rules out cycles and self-links, and means
        // the parent's name is already set when it is copied below.
        if (b.parent < 0 || b.parent >= i) continue;
        _sBone* parent = skeleton->bone.data[b.parent];
        if (parent == nullptr) continue;
        bone->parent = parent;
        bone->parentName.set(parent->name.getPtr(0));
        if (parent->child == nullptr) {
            parent->child = bone;
        } else {
            // Appending at the tail keeps children in bone order: with bones 1 and 2 both under 0,
            // bone 0's child is 1 and bone 1's sibling is 2.
            _sBone* last = parent->child;
            while (last->sibling != nullptr) last = last->sibling;
            last->sibling = bone;
        }
    }
    return skeleton;
}

}  // namespace

_sMatrix34 move(float x, float y, float z) { return turn(0.0f, x, y, z); }

_sMatrix34 turn(float angle, float x, float y, float z) {
    const float c = std::cos(angle), s = std::sin(angle);
    // Three rows of four, the translation in the last column.
    return _sMatrix34{{{c, -s, 0.0f, x}, {s, c, 0.0f, y}, {0.0f, 0.0f, 1.0f, z}}};
}

Scene skinnedBody(int n) {
    Scene scene;
    scene.name = "body";
    scene.shapes.push_back({"skin", true, {0.0f, 1.0f, 0.0f, 2.0f}});
    Skeleton skeleton;
    skeleton.name = "body";
    skeleton.blendBoneNumber = static_cast<uint32_t>(n);
    std::vector<_sMatrix34> rest;
    for (int i = 0; i < n; ++i) {
        Bone bone;
        bone.name = "bone" + std::to_string(i);
        // Bones 1 and 2 hang under 0, bones 5 and 6 under 2.
        bone.parent = i == 0 ? -1 : (i - 1) / 2;
        bone.blend = i;
        bone.shape = i == 0 ? 0 : -1;
        bone.local = i == 0 ? move(0.0f, 0.0f, 0.0f) : turn(0.1f * static_cast<float>(i % 5), 0.0f, 1.0f, 0.0f);
        // The parent's index is always smaller than i, so its rest matrix is already in the list.
        rest.push_back(i == 0 ? bone.local : rest[static_cast<size_t>(bone.parent)] * bone.local);
        bone.bind = rest.back().getInverse();
        skeleton.bones.push_back(bone);
    }
    scene.skeletons.push_back(skeleton);
    return scene;
}

_sSceneDatabase* build(const Scene& scene) {
    auto* db = named<_sSceneDatabase>(scene.name);
    if (db == nullptr) return nullptr;
    db->version = 0x04112904;
    db->platform = 1;
    std::vector<_sShapeHeader*> headers;
    db->shapeHeader.setArraySize(static_cast<int32_t>(scene.shapes.size()));
    for (size_t i = 0; i < scene.shapes.size(); ++i) {
        auto* header = named<_sShapeHeader>(scene.shapes[i].name);
        if (header != nullptr) {
            header->flag = scene.shapes[i].skinned ? _sShapeHeader::kFLAG_VERTEX_BLEND : 0;
            header->BSphere = scene.shapes[i].sphere;
        }
        // The creation reference passes to the list.
        db->shapeHeader.data[i] = header;
        // Null headers are pushed too, so that positions here still match the shape indices of the
        // bones.
        headers.push_back(header);
    }
    db->skeleton.setArraySize(static_cast<int32_t>(scene.skeletons.size()));
    for (size_t i = 0; i < scene.skeletons.size(); ++i) db->skeleton.data[i] = makeSkeleton(scene.skeletons[i], headers);
    return db;
}

_sSceneDatabase* load(const Scene& scene, pelorin::Serializer& serializer, const char* kind) {
    _sSceneDatabase* built = build(scene);
    if (built == nullptr) return nullptr;
    const Bytes file = scenefixture::writeScene(built, kind, scene.name.c_str());
    // The file's bytes are all that is needed from here on, so the built database is released
    // before reading.
    built->unlink();
    pelorin::Object* root = scenefixture::readScene(serializer, file, kind);
    auto* db = pelorin::dynamicCast<_sSceneDatabase>(root);
    // A root of another class is not handed out, so its reference is given back here.
    if (db == nullptr && root != nullptr) root->unlink();
    return db;
}

}  // namespace skeletonfixture
