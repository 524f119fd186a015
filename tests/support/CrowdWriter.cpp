/*
 * Builds scene databases object by object and serialises them to bytes, and formats
 * billboard-group records as hexadecimal text. A block is put together from the bottom up:
 * textures, the geometry, the display list indexing it, the states and shapes that share that
 * list, then a skeleton whose root bone points at the shape header. Each database ends in written,
 * which serialises and then releases it, so callers hold only bytes. A database that cannot be
 * created gives empty bytes.
 */
#include "tests/support/CrowdWriter.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "src/serial/VertexArrays.h"

namespace crowdwriter {

using namespace _sSerial;

namespace {

// A 4 x 4 image and n textures over it, stored in the database.
void addTextures(_sSceneDatabase* db, int n, const char* prefix) {
    auto* image = scenefixture::named<_sTextureImage>("image");
    const Bytes dds = scenefixture::makeDds(4, 4);
    if (image != nullptr) {
        image->readFileFromMemory(dds.data(), static_cast<uint32_t>(dds.size()));
        image->setFileName("image.dds");
    }
    db->textureImage.setArraySize(1);
    db->textureImage.data[0] = image;
    db->texture.setArraySize(n);
    for (int i = 0; i < n; ++i) {
        auto* t = scenefixture::named<_sTexture>(prefix + std::to_string(i));
        // A failed texture leaves its slot unfilled instead of moving later ones down, because
        // block pairs texture s with state s.
        if (t == nullptr) continue;
        t->width = 4;
        t->height = 4;
        t->format = 1;
        t->mipFilter = 3;
        t->fileName.set("image.dds");
        t->textureImage = image;
        db->texture.data[i] = t;
    }
}

// Takes over db: it is released once serialised, so the caller must not use it afterwards. Null
// gives empty bytes, which lets stand pass buildScene's result straight in.
Bytes written(_sSceneDatabase* db, const char* name) {
    if (db == nullptr) return {};
    Bytes out = scenefixture::writeScene(db, "qfo", name);
    db->unlink();
    return out;
}

}  // namespace

Bytes block(const BlockOptions& options) {
    auto* db = scenefixture::named<_sSceneDatabase>("crowd");
    if (db == nullptr) return {};
    db->version = 0x04112904;
    db->platform = 1;
    const int states = options.states;
    // Must run before the state loop, which reads db->texture.data[s]; three states get crowd0 to
    // crowd2.
    addTextures(db, states, "crowd");

    const int vertices = 4 * options.quads;
    auto* geometry = scenefixture::named<_sGeometry>("crowd");
    auto* array = pelorin::createObject<_sVertexArrayPNT>();
    if (geometry != nullptr && array != nullptr) {
        array->setVertexNumber(static_cast<uint32_t>(vertices));
        auto* v = static_cast<_sVertexPNT*>(array->getBuffer());
        for (int i = 0; i < vertices && v != nullptr; ++i) {
            // Corners round the quad: top left, top right, bottom right,
            // bottom left.
            const int c = i % 4;
            // Each quad is 2 wide, centred at quadStep times its number: with a step of 4, quad 2
            // runs from 7 to 9. A step of 0 puts all quads in one place.
            const float a = (c == 1 || c == 2 ? 1.0f : -1.0f) + options.quadStep * static_cast<float>(i / 4);
            const float y = c < 2 ? 1.0f : -1.0f;
            if (options.facingX) {
                v[i].position = {0.0f, y, a};
                v[i].normal = {1.0f, 0.0f, 0.0f};
            } else {
                v[i].position = {a, y, 0.0f};
                v[i].normal = {0.0f, 0.0f, 1.0f};
            }
            v[i].texCoord0 = {c == 1 || c == 2 ? 1.0f : 0.0f, c < 2 ? 0.0f : 1.0f};
        }
        geometry->setVertexArray(array);
        geometry->vertexDesc = 0x23;
        geometry->vertexNumber = static_cast<uint32_t>(vertices);
        // Eight floats a vertex (position 3, normal 3, texture coordinates 2) make 32 bytes, so 8
        // quads, or 32 vertices, take 1024.
        geometry->strideSize = 32;
        geometry->vertexSize = static_cast<uint32_t>(vertices) * 32;
    }
    // Done outside the block above so that the array is also released when the geometry could not
    // be made.
    if (array != nullptr) array->unlink();
    db->geometry.setArraySize(1);
    db->geometry.data[0] = geometry;

    auto* list = scenefixture::named<_sDisplayList>("crowd");
    const int listed = options.listQuads > 0 ? options.listQuads : options.quads;
    if (list != nullptr) {
        list->geometry = geometry;
        list->index.setArraySize(6 * listed);
        static const uint16_t kQUAD[6] = {0, 1, 2, 0, 2, 3};
        // Two triangles a quad, sharing corners 0 and 2: quad 2 gets 8, 9, 10, 8, 10, 11. Indices
        // stay inside the geometry as long as listQuads is not above quads, and fit 16 bits up to
        // 16384 quads.
        for (int k = 0; k < listed; ++k)
            for (int i = 0; i < 6; ++i) list->index.data[6 * k + i] = static_cast<uint16_t>(4 * k + kQUAD[i]);
        list->polygonNumber = static_cast<uint32_t>(2 * listed);
        list->primitiveList.setArraySize(1);
        if (auto* run = scenefixture::named<_sPrimitiveList>("triangles")) {
            run->primitiveType = 3;
            run->primitiveNumber = static_cast<uint32_t>(2 * listed);
            run->indexStart = 0;
            run->indexNumber = static_cast<uint32_t>(6 * listed);
            list->primitiveList.data[0] = run;
        }
    }
    db->displayList.setArraySize(1);
    db->displayList.data[0] = list;

    db->state.setArraySize(states);
    auto* header = scenefixture::named<_sShapeHeader>("crowd");
    if (header != nullptr) {
        // Constant bounds, not recomputed from the options: six quads 4 apart already reach 21
        // along their axis.
        header->BSphere = {0.0f, 0.0f, 0.0f, 100.0f};
        header->BBoxSize = {2.0f, 2.0f, 2.0f};
        header->shape.setArraySize(states);
    }
    for (int s = 0; s < states; ++s) {
        _sState* state = scenefixture::buildState(("crowd" + std::to_string(s)).c_str(), 0);
        // Both faces: a group facing away is dropped by its indices alone.
        if (state != nullptr) state->cullMode = 2;
        // With firstUntextured, texture 0 is still in the database but state 0 does not refer to
        // it.
        if (state != nullptr && !(s == 0 && options.firstUntextured)) {
            state->texture.setArraySize(1);
            state->texture.setByIndex(0, db->texture.data[s]);
        }
        db->state.data[s] = state;
        if (header == nullptr) continue;
        if (auto* shape = scenefixture::named<_sShape>("crowd" + std::to_string(s))) {
            shape->state = state;
            // One list serves all shapes, so a change to its indices shows in every state.
            shape->displayList = list;
            header->shape.data[s] = shape;
        }
    }
    db->shapeHeader.setArraySize(1);
    db->shapeHeader.data[0] = header;

    auto* skeleton = scenefixture::named<_sSkeleton>("crowd");
    auto* root = scenefixture::named<_sBone>("root");
    if (skeleton != nullptr && root != nullptr) {
        skeleton->blendBoneNumber = 1;
        root->parentIndex = -1;
        root->blendIndex = 0;
        root->shapeHeader = header;
        root->shapeHeaderIndex = 0;
        skeleton->bone.setArraySize(1);
        skeleton->bone.data[0] = root;
    } else if (root != nullptr) {
        // Without a skeleton nothing would hold the root bone, so it is released here.
        root->unlink();
    }
    db->skeleton.setArraySize(1);
    db->skeleton.data[0] = skeleton;
    return written(db, "crowd");
}

Bytes animation(int count) {
    auto* db = scenefixture::named<_sSceneDatabase>("audienceAnim");
    if (db == nullptr) return {};
    db->version = 0x04112904;
    db->platform = 1;
    addTextures(db, count, "frame");
    return written(db, "audienceAnim");
}

Bytes stand() { return written(scenefixture::buildScene(), "stand"); }

std::string appendix(const std::vector<Record>& records, long count) {
    char field[16];
    // A count of 0 or more is written as given, even when it differs from the number of records
    // that follow.
    std::snprintf(field, sizeof field, "%08X\n",
                  static_cast<unsigned>(count < 0 ? static_cast<long>(records.size()) : count));
    std::string out = field;
    for (const Record& r : records) {
        uint32_t x = 0, z = 0;
        // Copies the float's bits, not its value: 1.0f is printed as 3F800000.
        std::memcpy(&x, &r.facingX, 4);
        std::memcpy(&z, &r.facingZ, 4);
        // The text has first0 in the high half: 12 and 16 give 000C0010. CrowdBillboardScript.cpp
        // fills firstVertex01 the other way round, with the first variant in the low half.
        const uint32_t words[7] = {r.vertices,
                                   static_cast<uint32_t>(r.first0) << 16 | r.first1,
                                   static_cast<uint32_t>(r.first2) << 16,
                                   x,
                                   0,
                                   z,
                                   0};
        for (uint32_t w : words) {
            std::snprintf(field, sizeof field, "%08X", static_cast<unsigned>(w));
            out += field;
        }
        out += '\n';
    }
    return out;
}

}  // namespace crowdwriter
