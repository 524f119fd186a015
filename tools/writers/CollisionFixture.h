// Collision models built in code: one scene database with one geometry of
// positions (layout P) and one display list of strip indices, the way a
// stage's collision file holds them. The database owns both.
//
//     _sSerial::_sSceneDatabase* db = collisionfixture::build(positions, indices);
//     field.createCollisionTriangleList(db->getDisplayList(0));
//     db->unlink();
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/object/ClassObject.h"
#include "src/serial/DisplayList.h"
#include "src/serial/Geometry.h"
#include "src/serial/SceneDatabase.h"
#include "src/serial/VertexArrays.h"

namespace collisionfixture {

inline _sSerial::_sSceneDatabase* build(const std::vector<_sSerial::_sVector3d>& positions,
                                        const std::vector<uint16_t>& indices) {
    using namespace _sSerial;
    auto* db = pelorin::createObject<_sSceneDatabase>();
    auto* geometry = pelorin::createObject<_sGeometry>();
    auto* array = pelorin::createObject<_sVertexArrayP>();
    auto* list = pelorin::createObject<_sDisplayList>();
    if (db == nullptr || geometry == nullptr || array == nullptr || list == nullptr) return nullptr;
    db->name.set("collision");
    db->version = 0x04112904;
    db->platform = 1;
    geometry->name.set("collision");
    list->name.set("collision");

    array->setVertexNumber(static_cast<uint32_t>(positions.size()));
    auto* v = static_cast<_sVertexP*>(array->getBuffer());
    for (size_t i = 0; i < positions.size() && v != nullptr; ++i)
        v[i].position = {positions[i].x, positions[i].y, positions[i].z};
    geometry->setVertexArray(array);
    array->unlink();
    geometry->vertexDesc = 0;
    geometry->vertexNumber = static_cast<uint32_t>(positions.size());
    geometry->strideSize = 12;
    geometry->vertexSize = geometry->vertexNumber * 12;

    list->geometry = geometry;
    list->index.setArraySize(static_cast<int32_t>(indices.size()));
    for (size_t i = 0; i < indices.size(); ++i) list->index.data[i] = indices[i];
    list->polygonNumber = indices.size() >= 2 ? static_cast<uint32_t>(indices.size() - 2) : 0;

    db->geometry.setArraySize(1);
    db->geometry.data[0] = geometry;
    db->displayList.setArraySize(1);
    db->displayList.data[0] = list;
    return db;
}

// Strip indices for separate triangles (a, b, c): each joined to the next
// by two repeated indices, which the strip reading skips; every triangle
// lands on an even strip position, so its winding is kept.
inline std::vector<uint16_t> stripOf(const std::vector<uint16_t>& triangles) {
    std::vector<uint16_t> out;
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
        if (!out.empty()) {
            out.push_back(out.back());
            out.push_back(triangles[t]);
            if (out.size() % 2 == 1) out.push_back(triangles[t]);
        }
        out.insert(out.end(), {triangles[t], triangles[t + 1], triangles[t + 2]});
    }
    return out;
}

}  // namespace collisionfixture
