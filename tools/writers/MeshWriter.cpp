/*
 * Builds simple coloured triangle meshes, hangs them on bones and turns the model into a scene
 * database or its serialised bytes. The shape helpers append unindexed triangles to one piece per
 * colour. The build step lets the skeleton writer create bones and shape headers, then gives each
 * header one shape per usable piece, with its geometry and display list. Its meshes are collected
 * in the same order as the shape headers, and that shared index is what joins the two halves.
 * States are shared by colour across the whole model.
 */
#include "tools/writers/MeshWriter.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "runtime/object/ClassObject.h"
#include "src/serial/Bone.h"
#include "src/serial/DisplayList.h"
#include "src/serial/Geometry.h"
#include "src/serial/PrimitiveList.h"
#include "src/serial/Shape.h"
#include "src/serial/ShapeHeader.h"
#include "src/serial/Skeleton.h"
#include "src/serial/State.h"
#include "src/serial/VertexArrays.h"
#include "tools/writers/SkeletonFixture.h"

namespace meshwriter {

using namespace _sSerial;

namespace {

// The order of a and b sets the sign: x cross y gives +z, y cross x gives -z.
_sVector3d cross(const _sVector3d& a, const _sVector3d& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// A zero vector yields straight up instead of a division by zero, so a collapsed quad still gets a
// usable normal.
_sVector3d unit(const _sVector3d& v) {
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return l > 0.0f ? _sVector3d{v.x / l, v.y / l, v.z / l} : _sVector3d{0.0f, 1.0f, 0.0f};
}

// Finds the piece with exactly this colour, alpha included, or appends an empty one. Callers
// finish with the reference before they ask for another piece.
Piece& pieceOf(Mesh& mesh, uint32_t argb) {
    for (Piece& p : mesh)
        if (p.argb == argb) return p;
    return mesh.emplace_back(Piece{argb, {}});
}

using scenefixture::named;

// Fills a table whose elements each carry their creation reference.
template <class Table, class T>
void fill(Table& table, const std::vector<T*>& items) {
    // The slots must exist before they are assigned. The pointers go in without a further link, so
    // the table takes over the creation reference and callers do not unlink the items.
    table.setArraySize(static_cast<int32_t>(items.size()));
    for (size_t i = 0; i < items.size(); ++i) table.data[i] = items[i];
}

}  // namespace

// Corners run round the edge, counter-clockwise seen from the front. For a (0,0,0), b (1,0,0), c
// (1,1,0) the normal is (0,0,1). It is computed from a, b and c alone, so d should lie in their
// plane.
void quad(Mesh& mesh, uint32_t argb, _sVector3d a, _sVector3d b, _sVector3d c, _sVector3d d, bool twoSided) {
    const _sVector3d n = unit(cross({b.x - a.x, b.y - a.y, b.z - a.z}, {c.x - a.x, c.y - a.y, c.z - a.z}));
    Piece& p = pieceOf(mesh, argb);
    for (const _sVector3d& v : {a, b, c, a, c, d}) p.triangles.push_back({v, n});
    if (twoSided) {
        const _sVector3d m{-n.x, -n.y, -n.z};
        // The back uses the reverse winding and the negated normal, which brings the quad to 12
        // vertices.
        for (const _sVector3d& v : {a, c, b, a, d, c}) p.triangles.push_back({v, m});
    }
}

void box(Mesh& mesh, uint32_t argb, _sVector3d lo, _sVector3d hi) {
    // Sorting each axis lets lo and hi be any two opposite corners; the windings below point
    // outwards only for sorted values.
    const float x0 = std::min(lo.x, hi.x), x1 = std::max(lo.x, hi.x);
    const float y0 = std::min(lo.y, hi.y), y1 = std::max(lo.y, hi.y);
    const float z0 = std::min(lo.z, hi.z), z1 = std::max(lo.z, hi.z);
    quad(mesh, argb, {x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0});  // top
    quad(mesh, argb, {x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1});  // bottom
    quad(mesh, argb, {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1});  // +z
    quad(mesh, argb, {x1, y0, z0}, {x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0});  // -z
    quad(mesh, argb, {x1, y0, z1}, {x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1});  // +x
    quad(mesh, argb, {x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0});  // -x
}

// Rows i run from the top pole to the bottom one, columns j round the y axis. Too small counts are
// raised to 3 slices and 2 stacks. The result has slices x stacks x 6 vertices, so 8 by 4 gives
// 192.
void sphere(Mesh& mesh, uint32_t argb, _sVector3d c, float radius, int slices, int stacks) {
    slices = std::max(slices, 3);
    stacks = std::max(stacks, 2);
    const float pi = 3.14159265358979f;
    auto at = [&](int i, int j) {
        const float theta = pi * static_cast<float>(i) / static_cast<float>(stacks);
        const float phi = 2.0f * pi * static_cast<float>(j) / static_cast<float>(slices);
        const _sVector3d n{std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
        // The direction from the centre doubles as the normal, so neighbouring faces shade
        // smoothly.
        return Vertex{{c.x + n.x * radius, c.y + n.y * radius, c.z + n.z * radius}, n};
    };
    Piece& p = pieceOf(mesh, argb);
    for (int i = 0; i < stacks; ++i)
        for (int j = 0; j < slices; ++j) {
            const Vertex a = at(i, j), b = at(i + 1, j), e = at(i, j + 1), f = at(i + 1, j + 1);
            // This order winds both triangles outwards. In the first and last rows one of the two
            // collapses at the pole and is still stored, which keeps the vertex count regular.
            for (const Vertex& v : {a, e, b, e, f, b}) p.triangles.push_back(v);
        }
}

// The caller owns the returned database and releases it with unlink. Null means that the skeleton
// writer failed; pieces that cannot be made are left out without failing the build.
_sSceneDatabase* build(const Model& model) {
    // The bones and their links come from the skeleton writer; each bone
    // with a mesh gets a shape header of its own.
    skeletonfixture::Scene scene;
    scene.name = model.name;
    std::vector<const Mesh*> meshes;
    for (const Skeleton& s : model.skeletons) {
        skeletonfixture::Skeleton& out = scene.skeletons.emplace_back();
        out.name = s.name;
        for (const Bone& b : s.bones) {
            // Stays -1 for a bone without a mesh, which then takes no entry in scene.shapes.
            int32_t shape = -1;
            if (!b.mesh.empty()) {
                shape = static_cast<int32_t>(scene.shapes.size());
                // Starts inside out, so the first vertex replaces both corners.
                _sVector3d lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
                for (const Piece& p : b.mesh)
                    for (const Vertex& v : p.triangles) {
                        lo = {std::min(lo.x, v.position.x), std::min(lo.y, v.position.y), std::min(lo.z, v.position.z)};
                        hi = {std::max(hi.x, v.position.x), std::max(hi.y, v.position.y), std::max(hi.z, v.position.z)};
                    }
                const _sVector3d centre{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
                const _sVector3d half{(hi.x - lo.x) / 2, (hi.y - lo.y) / 2, (hi.z - lo.z) / 2};
                // Half the box's diagonal, so the sphere reaches the corners: a box from (0,0,0)
                // to (2,2,2) gives centre (1,1,1) and radius 1.732.
                const float radius = std::sqrt(half.x * half.x + half.y * half.y + half.z * half.z);
                // This push and the next must stay paired: meshes[h] is later matched with shape
                // header h.
                scene.shapes.push_back({s.name + "|" + b.name, false, {centre.x, centre.y, centre.z, radius}});
                meshes.push_back(&b.mesh);
            }
            out.bones.push_back({b.name, b.parent, -1, shape, skeletonfixture::move(b.offset.x, b.offset.y, b.offset.z)});
        }
    }
    _sSceneDatabase* db = skeletonfixture::build(scene);
    if (db == nullptr) return nullptr;
    db->version = model.version;

    // Rest translations, as an animation of the bone would set them.
    int32_t s = 0;
    for (const Skeleton& spec : model.skeletons) {
        // The index advances even when the entry is null, keeping the table in step with
        // model.skeletons. Bones are matched by position in the same way.
        _sSkeleton* skeleton = db->skeleton.data[s++];
        for (int32_t i = 0; skeleton != nullptr && i < skeleton->bone.count; ++i)
            if (_sBone* bone = skeleton->bone.data[i]) bone->translation = spec.bones[static_cast<size_t>(i)].offset;
    }

    std::map<uint32_t, _sState*> byColour;
    std::vector<_sState*> states;
    std::vector<_sGeometry*> geometries;
    std::vector<_sDisplayList*> lists;
    for (size_t h = 0; h < meshes.size(); ++h) {
        _sShapeHeader* header = db->shapeHeader.data[h];
        if (header == nullptr) continue;
        const std::string base = header->name.getPtr(0);
        std::vector<_sShape*> shapes;
        for (const Piece& piece : *meshes[h]) {
            // Indices are 16 bits wide, which limits a piece to 65535 vertices, or 21845
            // triangles.
            if (piece.triangles.empty() || piece.triangles.size() > 0xFFFF) continue;
            // A reference into the map, so assigning state also stores it for later pieces of this
            // colour. If creation fails the entry stays null and the next such piece tries again.
            _sState*& state = byColour[piece.argb];
            if (state == nullptr) {
                char name[16];
                std::snprintf(name, sizeof name, "c%08X", piece.argb);
                state = scenefixture::buildState(name, 0);
                if (state == nullptr) continue;
                state->lightingModel = 1;
                state->diffuse.argb = piece.argb;
                state->ambient.argb = piece.argb;
                state->opacity = 255;
                state->cullMode = 2;
                states.push_back(state);
            }
            // Numbered by shapes made so far, so skipped pieces leave no gap: the names end in #0,
            // #1 and so on.
            const std::string name = base + "#" + std::to_string(shapes.size());
            auto* geometry = named<_sGeometry>(name);
            auto* array = pelorin::createObject<_sVertexArrayPN>();
            auto* list = named<_sDisplayList>(name);
            auto* run = named<_sPrimitiveList>("triangles");
            auto* shape = named<_sShape>(name);
            if (geometry == nullptr || array == nullptr || list == nullptr || run == nullptr || shape == nullptr) {
                // A piece is made whole or not at all: the objects that were created are released,
                // and the state stays for other pieces.
                for (pelorin::Object* o : std::initializer_list<pelorin::Object*>{geometry, array, list, run, shape})
                    if (o != nullptr) o->unlink();
                continue;
            }
            const auto n = static_cast<uint32_t>(piece.triangles.size());
            // The vertex count comes first because the buffer fetched next is filled with n
            // entries.
            array->setVertexNumber(n);
            auto* v = static_cast<_sVertexPN*>(array->getBuffer());
            for (uint32_t i = 0; i < n && v != nullptr; ++i) {
                const Vertex& in = piece.triangles[i];
                v[i].position = {in.position.x, in.position.y, in.position.z};
                v[i].normal = {in.normal.x, in.normal.y, in.normal.z};
            }
            geometry->setVertexArray(array);
            // Gives up the creation reference once the geometry has the array. The geometry, list
            // and shape keep theirs for the tables filled below.
            array->unlink();
            geometry->vertexDesc = 0x3;
            geometry->vertexNumber = n;
            // Three floats of position and three of normal make 24 bytes; a box of 36 vertices
            // takes 864.
            geometry->strideSize = 24;
            geometry->vertexSize = n * 24;
            list->geometry = geometry;
            list->index.setArraySize(static_cast<int32_t>(n));
            // Triangles share no vertices, so the indices simply count up from 0.
            for (uint32_t i = 0; i < n; ++i) list->index.data[i] = static_cast<uint16_t>(i);
            list->polygonNumber = n / 3;
            run->primitiveType = 3;
            run->primitiveNumber = n / 3;
            run->indexStart = 0;
            // A single run covers the whole index list: 36 indices are 12 triangles. It is held by
            // its display list alone and enters no table of the database.
            run->indexNumber = n;
            list->primitiveList.setArraySize(1);
            list->primitiveList.data[0] = run;
            shape->state = state;
            shape->displayList = list;
            shapes.push_back(shape);
            geometries.push_back(geometry);
            lists.push_back(list);
        }
        const _sVector4d& sphere = header->BSphere;
        // The box is the cube around the bounding sphere, not the tighter box measured above.
        // BBoxSize holds full edges, so a radius of 1.732 gives 3.464.
        header->BBoxCenter = {sphere.x, sphere.y, sphere.z};
        header->BBoxSize = {2 * sphere.w, 2 * sphere.w, 2 * sphere.w};
        fill(header->shape, shapes);
    }
    // Done last because each table is sized once, from the complete list.
    fill(db->state, states);
    fill(db->geometry, geometries);
    fill(db->displayList, lists);
    return db;
}

// Returns empty bytes when the build fails. The database is needed only until it is serialised, so
// it is released before returning.
Bytes write(const Model& model) {
    _sSceneDatabase* db = build(model);
    if (db == nullptr) return {};
    Bytes out = scenefixture::writeScene(db, "qfo", model.name.c_str());
    db->unlink();
    return out;
}

}  // namespace meshwriter
