/*
 * Builds scene databases for the cloth tests: target meshes with one shape header each, and
 * skinned costume models with a small skeleton. Vertex data is first packed into byte records,
 * which geometryOf copies into a vertex array of the matching stride; listOf makes the triangle
 * list, and a shape joins the two. append then hands the finished objects to the database, so the
 * caller releases only the database. A mesh or batch whose objects cannot be made is dropped and
 * the rest are still built.
 */
#include "tools/writers/ClothFixture.h"

#include <cstring>
#include <type_traits>

#include "runtime/object/ClassObject.h"
#include "src/serial/Bone.h"
#include "src/serial/DisplayList.h"
#include "src/serial/Geometry.h"
#include "src/serial/PrimitiveList.h"
#include "src/serial/ShapeHeader.h"
#include "src/serial/Skeleton.h"
#include "src/serial/State.h"
#include "src/serial/VertexArrays.h"

namespace clothfixture {

using namespace _sSerial;

namespace {

template <class T>
T* make(const std::string& name) {
    return scenefixture::named<T>(name);
}

// An array of the layout whose records are stride bytes, filled with them.
_sVertexArray* arrayOf(uint32_t stride, const Bytes& records) {
    _sVertexArray* array = nullptr;
    // The stride alone selects the layout. Any other value yields null, on which geometryOf gives
    // up and the mesh or batch is left out.
    switch (stride) {
        case 16: array = pelorin::createObject<_sVertexArrayPC>(); break;
        case 24: array = pelorin::createObject<_sVertexArrayPCT>(); break;
        case 28: array = pelorin::createObject<_sVertexArrayPTW4>(); break;
        case 40: array = pelorin::createObject<_sVertexArrayPNTW4>(); break;
        default: return nullptr;
    }
    if (array == nullptr) return nullptr;
    // The buffer is sized in whole records but filled with records.size() bytes, so that size has
    // to be a multiple of stride.
    array->setVertexNumber(static_cast<uint32_t>(records.size() / stride));
    if (!records.empty() && array->getBuffer() != nullptr) std::memcpy(array->getBuffer(), records.data(), records.size());
    return array;
}

_sGeometry* geometryOf(const std::string& name, uint32_t stride, uint32_t desc, const Bytes& records, bool dynamic) {
    auto* geometry = make<_sGeometry>(name);
    _sVertexArray* array = arrayOf(stride, records);
    if (geometry == nullptr || array == nullptr) {
        if (geometry != nullptr) geometry->unlink();
        if (array != nullptr) array->unlink();
        return nullptr;
    }
    geometry->setVertexArray(array);
    // setVertexArray comes first so that the geometry holds the array before the creation
    // reference is dropped; in the other order the array could be gone.
    array->unlink();
    geometry->vertexDesc = desc;
    geometry->strideSize = stride;
    geometry->vertexNumber = static_cast<uint32_t>(records.size() / stride);
    geometry->vertexSize = geometry->vertexNumber * stride;
    geometry->flag = dynamic ? _sGeometry::kFLAG_DYNAMIC : 0;
    return geometry;
}

// A display list of the indices drawn as one run of triangles.
_sDisplayList* listOf(const std::string& name, const std::vector<uint16_t>& indices, bool withIndices) {
    auto* list = make<_sDisplayList>(name);
    auto* run = make<_sPrimitiveList>("triangles");
    if (list == nullptr || run == nullptr) {
        if (list != nullptr) list->unlink();
        if (run != nullptr) run->unlink();
        return nullptr;
    }
    // Without indices the counts below still describe the full run; the indices are then reached
    // through displayListRef, which buildTargets sets.
    if (withIndices) {
        list->index.setArraySize(static_cast<int32_t>(indices.size()));
        for (size_t i = 0; i < indices.size(); ++i) list->index.data[i] = indices[i];
    }
    list->polygonNumber = static_cast<uint32_t>(indices.size() / 3);
    run->primitiveType = 3;
    run->primitiveNumber = list->polygonNumber;
    run->indexStart = 0;
    run->indexNumber = static_cast<uint32_t>(indices.size());
    list->primitiveList.setArraySize(1);
    list->primitiveList.data[0] = run;
    return list;
}

// The arrays own a reference on each element and a resize releases them:
// the kept ones are held across it; the new item's own reference goes in.
template <class Vector, class T>
void append(Vector& array, T* item) {
    const int32_t n = array.count;
    std::vector<T*> keep(array.data, array.data + n);
    // An element held once by the array goes to two references here and back to one when the
    // resize lets go of it; that remaining one belongs to the array again once the pointer is
    // stored below.
    for (T* k : keep) k->link();
    array.setArraySize(n + 1);
    for (int32_t i = 0; i < n; ++i) array.data[i] = keep[static_cast<size_t>(i)];
    array.data[n] = item;
}

void putFloats(Bytes& out, size_t at, std::initializer_list<float> values) {
    std::memcpy(out.data() + at, values.begin(), values.size() * sizeof(float));
}

}  // namespace

// Both triangles start at a and follow the corners in the same turn, so they face the same way: 0,
// 1, 5, 4 appends 0 1 5 and 0 5 4.
void addQuad(TargetMesh& mesh, uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
    mesh.indices.insert(mesh.indices.end(), {a, b, c, a, c, d});
}

TargetMesh gridMesh(const std::string& name, int columns, int rows, float spacing, bool pinTopRow) {
    TargetMesh mesh;
    mesh.name = name;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            mesh.positions.push_back({static_cast<float>(c) * spacing, -static_cast<float>(r) * spacing, 0.0f});
            mesh.pinned.push_back(pinTopRow && r == 0);
        }
    }
    // A grid with one row or one column has vertices but no quads. 4 columns by 8 rows give 32
    // vertices and 21 quads, thus 126 indices.
    for (int r = 0; r + 1 < rows; ++r) {
        for (int c = 0; c + 1 < columns; ++c) {
            // Indices are 16-bit, so columns * rows may not exceed 65536. In a grid 4 wide the
            // first quad is 0, 1, 5, 4, clockwise seen from +z.
            const auto at = [columns](int row, int column) { return static_cast<uint16_t>(row * columns + column); };
            addQuad(mesh, at(r, c), at(r, c + 1), at(r + 1, c + 1), at(r + 1, c));
        }
    }
    return mesh;
}

_sSceneDatabase* buildTargets(const std::vector<TargetMesh>& meshes) {
    auto* db = make<_sSceneDatabase>("clothTargetALL");
    if (db == nullptr) return nullptr;
    db->version = 0x04112904;
    db->platform = 1;
    // One state serves all the shapes. If it cannot be made, the meshes are still built, with a
    // null state.
    _sState* state = scenefixture::buildState("cloth", 0);
    if (state != nullptr) append(db->state, state);
    for (const TargetMesh& mesh : meshes) {
        // Zero filling matters for stride 24, where the last 8 bytes of a record are not written
        // below. The stride must be at least 16, because position and colour are written before
        // arrayOf checks it.
        Bytes records(mesh.positions.size() * mesh.stride, 0);
        for (size_t i = 0; i < mesh.positions.size(); ++i) {
            const _sVector3d& p = mesh.positions[i];
            putFloats(records, i * mesh.stride, {p.x, p.y, p.z});
            // A pinned list shorter than positions leaves the remaining vertices free, and a short
            // colours list falls back to the pinned colouring for the vertices it does not reach.
            const bool pinned = i < mesh.pinned.size() && mesh.pinned[i];
            std::array<uint8_t, 4> colour{uint8_t(pinned ? 0 : 255), uint8_t(pinned ? 0 : 255), 255, 255};
            if (i < mesh.colours.size()) colour = mesh.colours[i];
            std::memcpy(records.data() + i * mesh.stride + 12, colour.data(), 4);
        }
        _sGeometry* geometry = geometryOf(mesh.name, mesh.stride, mesh.stride == 16 ? 0x9 : 0x29, records, false);
        _sDisplayList* list = listOf(mesh.name, mesh.indices, !mesh.referencedIndices);
        auto* header = make<_sShapeHeader>(mesh.name);
        auto* shape = make<_sShape>(mesh.name);
        if (geometry == nullptr || list == nullptr || header == nullptr || shape == nullptr) {
            // Later meshes move up a place when one is skipped, so a shape header's index matches
            // its mesh only if the meshes before it were built.
            for (pelorin::Object* o : std::initializer_list<pelorin::Object*>{geometry, list, header, shape})
                if (o != nullptr) o->unlink();
            continue;
        }
        list->geometry = geometry;
        if (mesh.referencedIndices) {
            if (_sDisplayList* source = listOf(mesh.name + "_indices", mesh.indices, true)) {
                source->geometry = geometry;
                list->displayListRef = source;
                // The index source goes in ahead of the list that refers to it, so such a mesh
                // takes two display list slots and display list numbers no longer follow mesh
                // numbers.
                append(db->displayList, source);
            }
        }
        shape->state = state;
        shape->displayList = list;
        header->shape.setArraySize(1);
        header->shape.data[0] = shape;
        append(db->geometry, geometry);
        append(db->displayList, list);
        append(db->shapeHeader, header);
    }
    return db;
}

Bytes writeTargets(const std::vector<TargetMesh>& meshes) {
    _sSceneDatabase* db = buildTargets(meshes);
    if (db == nullptr) return {};
    Bytes file = scenefixture::writeScene(db, "qfo", "clothTargetALL");
    db->unlink();
    return file;
}

// 12 position bytes, 8 of texture coordinate and 8 of blend words make 28; a normal adds 12.
uint32_t costumeStride(bool normals) { return normals ? 40 : 28; }

uint32_t costumeDesc(bool normals) { return normals ? 0x1E23 : 0x1E21; }

Bytes costumeRecords(const CostumeBatch& batch) {
    const uint32_t stride = costumeStride(batch.normals);
    Bytes out(batch.vertices.size() * stride, 0);
    for (size_t i = 0; i < batch.vertices.size(); ++i) {
        const CostumeVertex& v = batch.vertices[i];
        const size_t at = i * stride;
        putFloats(out, at, {v.position.x, v.position.y, v.position.z});
        if (batch.normals) putFloats(out, at + 12, {v.normal.x, v.normal.y, v.normal.z});
        // The blend words are the last 8 bytes of both layouts, at offset 32 with normals and 20
        // without. The texture coordinate before them stays zero.
        uint8_t* blend = out.data() + at + stride - 8;
        for (int w = 0; w < 2; ++w) {
            // Indices 1, 2 with weights 200, 55 come out as the bytes 55, 1, 200, 2 in the first
            // word.
            blend[4 * w + 1] = v.index[2 * w];
            blend[4 * w + 2] = v.weight[2 * w];
            blend[4 * w + 3] = v.index[2 * w + 1];
            blend[4 * w + 0] = v.weight[2 * w + 1];
        }
    }
    return out;
}

CostumeBatch costumeAt(const std::string& name, const std::vector<_sVector3d>& positions, bool normals,
                       uint8_t blendIndex) {
    CostumeBatch batch;
    batch.name = name;
    batch.normals = normals;
    for (const _sVector3d& p : positions) {
        CostumeVertex v;
        v.position = p;
        v.index = {blendIndex, blendIndex, blendIndex, blendIndex};
        batch.vertices.push_back(v);
    }
    // Positions are taken three at a time; of seven, the last becomes a vertex that no triangle
    // uses.
    for (size_t i = 0; i + 2 < positions.size(); i += 3)
        batch.indices.insert(batch.indices.end(), {uint16_t(i), uint16_t(i + 1), uint16_t(i + 2)});
    return batch;
}

_sSceneDatabase* buildCostume(const std::vector<CostumeBatch>& batches, uint32_t blendBones) {
    auto* db = make<_sSceneDatabase>("costume");
    auto* header = make<_sShapeHeader>("costume");
    auto* skeleton = make<_sSkeleton>("skeleton");
    _sState* state = scenefixture::buildState("costume", 0);
    if (db == nullptr || header == nullptr || skeleton == nullptr || state == nullptr) {
        for (pelorin::Object* o : std::initializer_list<pelorin::Object*>{db, header, skeleton, state})
            if (o != nullptr) o->unlink();
        return nullptr;
    }
    db->version = 0x04112904;
    db->platform = 1;
    append(db->state, state);
    header->flag = _sShapeHeader::kFLAG_VERTEX_BLEND;
    header->BSphere = {0.0f, 0.0f, 0.0f, 10.0f};
    header->shape.setArraySize(static_cast<int32_t>(batches.size()));
    int32_t made = 0;
    for (const CostumeBatch& batch : batches) {
        _sGeometry* geometry = geometryOf(batch.name, costumeStride(batch.normals), costumeDesc(batch.normals),
                                          costumeRecords(batch), true);
        _sDisplayList* list = listOf(batch.name, batch.indices, true);
        auto* shape = make<_sShape>(batch.name);
        if (geometry == nullptr || list == nullptr || shape == nullptr) {
            for (pelorin::Object* o : std::initializer_list<pelorin::Object*>{geometry, list, shape})
                if (o != nullptr) o->unlink();
            continue;
        }
        list->geometry = geometry;
        shape->state = state;
        shape->displayList = list;
        // made advances only on success, so the shapes sit together from slot 0 and a failed batch
        // leaves its unfilled slot at the end.
        header->shape.data[made++] = shape;
        append(db->geometry, geometry);
        append(db->displayList, list);
    }
    append(db->shapeHeader, header);

    const char* names[] = {"bobobone", "UpLeg_L", "UpLeg_R", "spine", "Spine1", "Arm_L", "Arm_R", "costume"};
    constexpr int32_t kBones = 8;
    skeleton->blendBoneNumber = blendBones;
    skeleton->bone.setArraySize(kBones);
    _sBone* root = nullptr;
    _sBone* previous = nullptr;
    for (int32_t i = 0; i < kBones; ++i) {
        auto* bone = make<_sBone>(names[i]);
        if (bone == nullptr) continue;
        skeleton->bone.data[i] = bone;
        bone->shapeHeaderIndex = -1;
        if (i == 0) {
            root = bone;
            bone->parentIndex = -1;
            bone->blendIndex = 0;
            continue;
        }
        bone->fullName.set((std::string("|bobobone|") + names[i]).c_str());
        bone->parentName.set("bobobone");
        bone->parentIndex = 0;
        bone->parent = root;
        // Bones 1 to 6 get their own number as blend index and the last one, costume, gets -1;
        // with the root that makes seven matrices, the default of blendBones.
        bone->blendIndex = i < kBones - 1 ? i : -1;
        // The root points to its first child and the others hang on as siblings: bobobone to
        // UpLeg_L, then UpLeg_R and on to costume. A bone that could not be made is left out of
        // the chain.
        if (previous == nullptr && root != nullptr)
            root->child = bone;
        else if (previous != nullptr)
            previous->sibling = bone;
        previous = bone;
        if (i == kBones - 1) {
            bone->shapeHeader = header;
            bone->shapeHeaderIndex = 0;
        }
    }
    append(db->skeleton, skeleton);
    return db;
}

}  // namespace clothfixture
