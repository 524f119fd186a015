/*
 * Builds small scene databases in memory and moves them to and from file bytes. The builders
 * create the parts, hand each creation reference to a table of the database or of the part's
 * owner, and tie the parts together by pointer and by table index, which have to agree.
 * buildShadowScene extends the result of buildSphere, while buildScene assembles a quad from
 * optional parts. A caller gets a database holding one reference, which it drops when done.
 * writeScene and readScene run a serializer over a memory stream.
 */
#include "tools/writers/SceneFixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <type_traits>
#include <vector>

#include "runtime/object/ClassObject.h"
#include "runtime/object/MemoryStream.h"
#include "runtime/object/Serializer.h"
#include "src/serial/VertexArrays.h"
#include "tools/DdsWriter.h"

namespace scenefixture {

using namespace _sSerial;

namespace {

// Whether every part was made; if not, the ones that were are released.
template <size_t N>
bool allMade(pelorin::Object* (&parts)[N]) {
    // Lets a builder create its parts first and test them once, before they are tied together.
    // After false the surviving parts have been released, so the caller must not touch them.
    if (std::none_of(std::begin(parts), std::end(parts), [](pelorin::Object* o) { return o == nullptr; })) return true;
    for (pelorin::Object* o : parts)
        if (o != nullptr) o->unlink();
    return false;
}

template <class T>
T* make(const char* name) {
    return named<T>(name);
}

// Stores the new element (with its creation reference) in the next slot.
template <class T>
void put(pelorin::ObjectVector<T, true>& table, int32_t& next, T* element) {
    // The table must already have room for the slot. The pointer is stored without a link, so the
    // creation reference passes to the table and the caller must not unlink it.
    table.data[next++] = element;
}

_sGeometry* makeQuadGeometry() {
    auto* geometry = make<_sGeometry>("quad");
    auto* array = pelorin::createObject<_sVertexArrayPNT>();
    if (geometry == nullptr || array == nullptr) {
        if (geometry != nullptr) geometry->unlink();
        if (array != nullptr) array->unlink();
        return nullptr;
    }
    array->setVertexNumber(4);
    auto* v = static_cast<_sVertexPNT*>(array->getBuffer());
    for (int i = 0; i < 4 && v != nullptr; ++i) {
        // Bit 0 of i picks right and bit 1 picks bottom: vertex 0 is (-1, 1), 1 is (1, 1), 2 is
        // (-1, -1) and 3 is (1, -1). Texture v runs down, so vertex 3 has (1, 1).
        const float x = (i & 1) ? 1.0f : -1.0f;
        const float y = (i & 2) ? -1.0f : 1.0f;
        v[i].position = {x, y, 0.0f};
        v[i].normal = {0.0f, 0.0f, 1.0f};
        v[i].texCoord0 = {(i & 1) ? 1.0f : 0.0f, (i & 2) ? 1.0f : 0.0f};
    }
    geometry->setVertexArray(array);
    // Dropped only after the geometry has taken the array; before that it is the only reference,
    // and dropping it would free the array.
    array->unlink();
    geometry->vertexDesc = 0x23;
    geometry->vertexNumber = 4;
    // Position, normal and texture coordinate make 3 + 3 + 2 floats, 32 bytes a vertex and 128 for
    // the four. These fields are filled by hand and must match the array type.
    geometry->strideSize = 32;
    geometry->vertexSize = 4 * 32;
    return geometry;
}

_sDisplayList* makeQuadList(_sGeometry* geometry) {
    auto* list = make<_sDisplayList>("quad");
    if (list == nullptr) return nullptr;
    list->geometry = geometry;
    // The triangles share the edge 1-2 and run clockwise seen from +z, the side the normals face.
    // The floor and sphere indices keep the same sense.
    static const uint16_t kIndices[] = {0, 1, 2, 2, 1, 3};
    list->index.setArraySize(6);
    for (int32_t i = 0; i < list->index.count; ++i) list->index.data[i] = kIndices[i];
    list->polygonNumber = 2;
    list->primitiveList.setArraySize(1);
    if (auto* run = make<_sPrimitiveList>("triangles")) {
        run->primitiveType = 3;
        run->primitiveNumber = 2;
        run->indexStart = 0;
        run->indexNumber = 6;
        list->primitiveList.data[0] = run;
    }
    return list;
}

}  // namespace

// Appends one parameter. The old entries are copied out, the list grows by one and they are copied
// back, so with one entry present the new one lands at index 1. Names are not compared: adding a
// name twice gives two entries.
void addParameter(pelorin::Vector<_sParameter>& list, const char* name, const _sVariant& value) {
    // The list is rebuilt whole on every resize.
    pelorin::Vector<_sParameter> old(list);
    list.setArraySize(old.count + 1);
    for (int32_t i = 0; i < old.count; ++i) list.data[i] = old.data[i];
    list.data[old.count].setName(name);
    list.data[old.count].setValue(value);
}

// Returns a state with its creation reference for the caller to place. Only fill type 2 gets blend
// settings, with the opacity of 128 equal to the 0x80 alpha of its diffuse colour; for other types
// those fields keep what creation gave them.
_sState* buildState(const char* name, uint8_t fillType) {
    auto* state = make<_sState>(name);
    if (state == nullptr) return nullptr;
    state->fillType = fillType;
    state->shaderDesc = 2;
    if (fillType == 2) {
        state->blendMode = 0;
        state->blendSrc = 4;
        state->blendDst = 5;
        state->opacity = 128;
        state->diffuse.argb = 0x80FF4020u;
    }
    return state;
}

_sTexture* buildTexture(const char* name, uint8_t textureType, uint8_t uvSetIndex) {
    auto* texture = make<_sTexture>(name);
    if (texture == nullptr) return nullptr;
    texture->textureType = textureType;
    texture->uvSetIndex = uvSetIndex;
    return texture;
}

// Makes a one-texel checkerboard: x ^ y is odd at (1, 0), which is white, and even at (0, 0) and
// (1, 1), which take the other colour. A cube map repeats the pattern for six faces in a row, so 4
// by 4 gives 96 texels instead of 16.
Bytes makeDds(uint32_t width, uint32_t height, bool cubeMap) {
    std::vector<uint32_t> texels;
    const int faces = cubeMap ? 6 : 1;
    for (int f = 0; f < faces; ++f)
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x) texels.push_back(((x ^ y) & 1) ? 0xFFFFFFFFu : 0xFF2040C0u);
    return ddswriter::write(width, height, texels, cubeMap);
}

// Builds the quad scene in dependency order: texture, states, geometry, display list, shapes, then
// the skeleton that points at them. With shapes off it stops after the texture tables.
_sSerial::_sSceneDatabase* buildScene(const SceneOptions& options) {
    auto* db = make<_sSceneDatabase>("fixture");
    if (db == nullptr) return nullptr;
    db->version = options.version;
    db->platform = options.platform;

    _sTextureImage* image = nullptr;
    _sTexture* texture = nullptr;
    if (options.textured) {
        image = make<_sTextureImage>("checker");
        const Bytes dds = makeDds(4, 4, options.cubeMap);
        if (image != nullptr) {
            image->readFileFromMemory(dds.data(), static_cast<uint32_t>(dds.size()));
            image->setFileName("checker.dds");
        }
        texture = make<_sTexture>("checker");
        if (texture != nullptr) {
            texture->width = 4;
            texture->height = 4;
            texture->format = 1;
            texture->mipFilter = 3;
            texture->fileName.set("checker.dds");
            texture->textureImage = image;
        }
        db->textureImage.setArraySize(1);
        db->textureImage.data[0] = image;
        db->texture.setArraySize(1);
        db->texture.data[0] = texture;
    }
    if (!options.shapes) return db;

    _sState* opaque = buildState("opaque", 0);
    // From here on glass itself is tested, not the option, so the table sizes also fit when its
    // creation fails.
    _sState* glass = options.translucent ? buildState("glass", 2) : nullptr;
    if (opaque != nullptr && texture != nullptr) {
        opaque->texture.setArraySize(1);
        opaque->texture.setByIndex(0, texture);
    }
    if (options.parameters) {
        if (opaque != nullptr) {
            addParameter(opaque->userParameter, "roughness", _sVariant(0.5f));
            addParameter(opaque->userParameter, "Glare", _sVariant(int32_t{1}));
        }
        if (glass != nullptr) addParameter(glass->userParameter, "tint", _sVariant(_sVector4d{1.0f, 0.5f, 0.0f, 1.0f}));
    }
    db->state.setArraySize(glass != nullptr ? 2 : 1);
    int32_t next = 0;
    put(db->state, next, opaque);
    if (glass != nullptr) put(db->state, next, glass);

    _sGeometry* geometry = makeQuadGeometry();
    db->geometry.setArraySize(1);
    db->geometry.data[0] = geometry;
    _sDisplayList* list = makeQuadList(geometry);
    db->displayList.setArraySize(1);
    db->displayList.data[0] = list;

    auto* header = make<_sShapeHeader>("quad");
    if (header != nullptr) {
        // The corners lie sqrt(2), about 1.41, from the centre, so a radius of 1.5 encloses them.
        // The box size is the full extent, not the half.
        header->BSphere = {0.0f, 0.0f, 0.0f, 1.5f};
        header->BBoxCenter = {0.0f, 0.0f, 0.0f};
        header->BBoxSize = {2.0f, 2.0f, 0.0f};
        header->shape.setArraySize(glass != nullptr ? 2 : 1);
        int32_t s = 0;
        if (auto* shape = make<_sShape>("quad_opaque")) {
            shape->state = opaque;
            shape->displayList = list;
            put(header->shape, s, shape);
        }
        if (glass != nullptr) {
            if (auto* shape = make<_sShape>("quad_glass")) {
                shape->state = glass;
                shape->displayList = list;
                put(header->shape, s, shape);
            }
        }
    }
    db->shapeHeader.setArraySize(1);
    db->shapeHeader.data[0] = header;

    if (options.skeleton) {
        auto* skeleton = make<_sSkeleton>("skeleton");
        auto* root = make<_sBone>("root");
        auto* arm = make<_sBone>("arm");
        if (arm != nullptr) arm->fullName.set("|root|arm");
        if (skeleton != nullptr && root != nullptr && arm != nullptr) {
            skeleton->blendBoneNumber = 2;
            root->parentIndex = -1;
            root->blendIndex = 0;
            root->shapeHeader = header;
            // The index is the header's slot in db->shapeHeader and has to agree with the pointer;
            // -1, as on the arm, goes with no shape.
            root->shapeHeaderIndex = 0;
            root->child = arm;
            arm->parentName.set("root");
            arm->parentIndex = 0;
            arm->blendIndex = 1;
            arm->shapeHeaderIndex = -1;
            arm->parent = root;
            // The rest offset is kept twice, in the last column of the matrix and in translation,
            // and both must say the same.
            arm->mtxLocal.m[1][3] = 1.0f;
            arm->translation = {0.0f, 1.0f, 0.0f};
            if (options.parameters) addParameter(root->userParameter, "ReceiveSelfShadow", _sVariant(int32_t{1}));
        }
        if (skeleton != nullptr) {
            // The bones' creation references move into the skeleton's table. Without a skeleton
            // they have no owner, so they are released instead.
            skeleton->bone.setArraySize(2);
            skeleton->bone.data[0] = root;
            skeleton->bone.data[1] = arm;
        } else {
            if (root != nullptr) root->unlink();
            if (arm != nullptr) arm->unlink();
        }
        db->skeleton.setArraySize(1);
        db->skeleton.data[0] = skeleton;
    }
    return db;
}

// Builds a sphere about the origin under a single bone, or under two skeletons when costume is
// set. Slices and stacks are raised to at least 3 and 2, the fewest that enclose a volume.
_sSerial::_sSceneDatabase* buildSphere(const SphereOptions& options) {
    const int slices = std::max(options.slices, 3);
    const int stacks = std::max(options.stacks, 2);
    // One extra column repeats the first angle to close the seam: 12 slices and 6 stacks give 13
    // columns, 7 rows and 91 vertices.
    const int columns = slices + 1;
    const int vertices = (stacks + 1) * columns;
    auto* db = make<_sSceneDatabase>("sphere");
    auto* geometry = make<_sGeometry>("sphere");
    auto* array = pelorin::createObject<_sVertexArrayPN>();
    auto* list = make<_sDisplayList>("sphere");
    auto* run = make<_sPrimitiveList>("triangles");
    auto* state = buildState("sphere", 0);
    auto* header = make<_sShapeHeader>("sphere");
    auto* shape = make<_sShape>("sphere");
    auto* skeleton = make<_sSkeleton>("skeleton");
    auto* bone = make<_sBone>("sphere");
    pelorin::Object* parts[] = {db, geometry, array, list, run, state, header, shape, skeleton, bone};
    if (!allMade(parts)) {
        return nullptr;
    }
    if (options.glare != 0.0f) addParameter(state->userParameter, "Glare", _sVariant(options.glare));
    array->setVertexNumber(static_cast<uint32_t>(vertices));
    auto* v = static_cast<_sVertexPN*>(array->getBuffer());
    const float pi = 3.14159265358979f;
    for (int i = 0; i <= stacks; ++i) {
        // theta runs from the top pole (y = 1) to the bottom one, so the first and last rows hold
        // one point many times over. n has unit length and serves as the normal and, scaled by the
        // radius, as the position.
        const float theta = pi * static_cast<float>(i) / static_cast<float>(stacks);
        for (int j = 0; j <= slices; ++j) {
            const float phi = 2.0f * pi * static_cast<float>(j) / static_cast<float>(slices);
            const _sVector3d n{std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
            v[i * columns + j].position = {n.x * options.radius, n.y * options.radius, n.z * options.radius};
            v[i * columns + j].normal = {n.x, n.y, n.z};
        }
    }
    geometry->setVertexArray(array);
    array->unlink();
    geometry->vertexDesc = 0x3;
    geometry->vertexNumber = static_cast<uint32_t>(vertices);
    geometry->strideSize = 24;
    geometry->vertexSize = static_cast<uint32_t>(vertices) * 24;

    list->geometry = geometry;
    list->index.setArraySize(stacks * slices * 6);
    int32_t k = 0;
    for (int i = 0; i < stacks; ++i) {
        for (int j = 0; j < slices; ++j) {
            // b is the vertex one row below a: with 13 columns cell (0, 0) gives 0, 13, 1 and 1,
            // 13, 14. Indices are 16-bit, so the vertex count must stay within 65536. The pole
            // rows also hold triangles of no area, which the counts include.
            const auto a = static_cast<uint16_t>(i * columns + j), b = static_cast<uint16_t>(a + columns);
            for (uint16_t index : {a, b, static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + 1), b,
                                   static_cast<uint16_t>(b + 1)})
                list->index.data[k++] = index;
        }
    }
    list->polygonNumber = static_cast<uint32_t>(stacks * slices * 2);
    run->primitiveType = 3;
    run->primitiveNumber = list->polygonNumber;
    run->indexStart = 0;
    run->indexNumber = static_cast<uint32_t>(k);
    list->primitiveList.setArraySize(1);
    list->primitiveList.data[0] = run;

    state->lightingModel = options.lightingModel;
    state->diffuse.argb = options.diffuse;
    state->opacity = 255;
    state->cullMode = 2;
    db->state.setArraySize(1);
    db->state.data[0] = state;
    db->geometry.setArraySize(1);
    db->geometry.data[0] = geometry;
    db->displayList.setArraySize(1);
    db->displayList.data[0] = list;

    header->BSphere = {0.0f, 0.0f, 0.0f, options.radius};
    header->BBoxCenter = {0.0f, 0.0f, 0.0f};
    header->BBoxSize = {2 * options.radius, 2 * options.radius, 2 * options.radius};
    shape->state = state;
    shape->displayList = list;
    header->shape.setArraySize(1);
    header->shape.data[0] = shape;
    db->shapeHeader.setArraySize(1);
    db->shapeHeader.data[0] = header;

    bone->parentIndex = -1;
    bone->blendIndex = -1;
    bone->shapeHeader = header;
    bone->shapeHeaderIndex = 0;
    if (!options.costume) {
        skeleton->bone.setArraySize(1);
        skeleton->bone.data[0] = bone;
        db->skeleton.setArraySize(1);
        db->skeleton.data[0] = skeleton;
    } else {
        auto* base = make<_sBone>("base");
        auto* costume = make<_sSkeleton>("costume");
        auto* part = make<_sBone>("costume");
        base->parentIndex = -1;
        base->blendIndex = -1;
        base->shapeHeaderIndex = -1;
        // The sphere bone moves under a new shapeless base, so its parent index goes from -1 to 0,
        // the slot base takes below. The second skeleton holds one bone that uses the same shape
        // header.
        base->child = bone;
        bone->parent = base;
        bone->parentIndex = 0;
        bone->parentName.set("base");
        bone->fullName.set("|base|sphere");
        skeleton->bone.setArraySize(2);
        skeleton->bone.data[0] = base;
        skeleton->bone.data[1] = bone;
        part->parentIndex = -1;
        part->blendIndex = -1;
        part->shapeHeader = header;
        part->shapeHeaderIndex = 0;
        costume->bone.setArraySize(1);
        costume->bone.data[0] = part;
        db->skeleton.setArraySize(2);
        db->skeleton.data[0] = skeleton;
        db->skeleton.data[1] = costume;
    }
    db->version = 0x04112904;
    db->platform = 1;
    return db;
}

// Extends the default sphere scene with a floor at y = 0 and a second bone that reuses the
// sphere's shape, then sets all three under a new root. The sphere is taken from the first bone of
// the first skeleton.
_sSerial::_sSceneDatabase* buildShadowScene(const ShadowSceneOptions& options) {
    _sSceneDatabase* db = buildSphere();
    if (db == nullptr) return nullptr;
    auto* geometry = make<_sGeometry>("floor");
    auto* array = pelorin::createObject<_sVertexArrayPN>();
    auto* list = make<_sDisplayList>("floor");
    auto* run = make<_sPrimitiveList>("triangles");
    auto* state = buildState("floor", 0);
    auto* header = make<_sShapeHeader>("floor");
    auto* shape = make<_sShape>("floor");
    auto* base = make<_sBone>("base");
    auto* caster = make<_sBone>("caster");
    auto* floor = make<_sBone>("floor");
    pelorin::Object* parts[] = {geometry, array, list, run, state, header, shape, base, caster, floor};
    if (!allMade(parts)) {
        db->unlink();
        return nullptr;
    }
    const float h = options.floorHalf;
    array->setVertexNumber(4);
    auto* v = static_cast<_sVertexPN*>(array->getBuffer());
    const float corners[4][2] = {{-h, -h}, {h, -h}, {-h, h}, {h, h}};
    for (int i = 0; i < 4; ++i) {
        v[i].position = {corners[i][0], 0.0f, corners[i][1]};
        v[i].normal = {0.0f, 1.0f, 0.0f};
    }
    geometry->setVertexArray(array);
    array->unlink();
    geometry->vertexDesc = 0x3;
    geometry->vertexNumber = 4;
    geometry->strideSize = 24;
    geometry->vertexSize = 4 * 24;
    list->geometry = geometry;
    list->index.setArraySize(6);
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    for (int i = 0; i < 6; ++i) list->index.data[i] = indices[i];
    list->polygonNumber = 2;
    run->primitiveType = 3;
    run->primitiveNumber = 2;
    run->indexStart = 0;
    run->indexNumber = 6;
    list->primitiveList.setArraySize(1);
    list->primitiveList.data[0] = run;
    state->lightingModel = 1;
    state->diffuse.argb = options.floorDiffuse;
    state->opacity = 255;
    state->cullMode = 2;
    header->BSphere = {0.0f, 0.0f, 0.0f, h * 1.5f};
    header->BBoxCenter = {0.0f, 0.0f, 0.0f};
    header->BBoxSize = {2 * h, 0.0f, 2 * h};
    shape->state = state;
    shape->displayList = list;
    header->shape.setArraySize(1);
    header->shape.data[0] = shape;

    // The arrays own a reference on each element: a resize releases them,
    // so the kept ones are held across it; the new item's own goes in.
    auto append = [](auto& array, auto* item) {
        const int32_t n = array.count;
        std::vector<std::remove_reference_t<decltype(array.data[0])>> keep(array.data, array.data + n);
        // The link makes up for the release in the resize: a kept element with one reference goes
        // to two and back to one, and is then stored without another link.
        for (auto* k : keep) k->link();
        array.setArraySize(n + 1);
        for (int32_t i = 0; i < n; ++i) array.data[i] = keep[static_cast<size_t>(i)];
        array.data[n] = item;
    };
    append(db->state, state);
    append(db->geometry, geometry);
    append(db->displayList, list);
    // The floor's header lands behind the sphere's, at slot 1, which shapeHeaderIndex on the floor
    // bone relies on.
    append(db->shapeHeader, header);

    _sSkeleton* skeleton = db->skeleton.data[0];
    _sBone* sphere = skeleton->bone.data[0];
    _sShapeHeader* sphereHeader = sphere->shapeHeader;
    base->parentIndex = -1;
    base->blendIndex = -1;
    base->shapeHeaderIndex = -1;
    base->child = sphere;
    _sBone* children[3] = {sphere, caster, floor};
    const char* names[3] = {"|base|sphere", "|base|caster", "|base|floor"};
    for (int i = 0; i < 3; ++i) {
        _sBone* b = children[i];
        b->parent = base;
        b->parentIndex = 0;
        b->blendIndex = -1;
        b->parentName.set("base");
        b->fullName.set(names[i]);
        b->sibling = i < 2 ? children[i + 1] : nullptr;
    }
    for (_sBone* b : {sphere, caster}) {
        b->shapeHeader = sphereHeader;
        b->shapeHeaderIndex = 0;
        b->mtxLocal.m[1][3] = options.height;
        b->translation = {0.0f, options.height, 0.0f};
    }
    floor->shapeHeader = header;
    floor->shapeHeaderIndex = 1;
    // The two model flags go on the caster alone and the two receive flags on the floor alone; the
    // sphere bone gets none.
    addParameter(caster->userParameter, "SelfShadowModel", _sVariant(int32_t{1}));
    addParameter(caster->userParameter, "PlanarShadowModel", _sVariant(int32_t{1}));
    addParameter(floor->userParameter, "ReceiveSelfShadow", _sVariant(int32_t{1}));
    addParameter(floor->userParameter, "ReceivePlanarShadow", _sVariant(int32_t{1}));
    // The resize releases the sphere bone's reference: held across it.
    sphere->link();
    skeleton->bone.setArraySize(4);
    // base has to take slot 0, because its children's parentIndex was set to 0.
    skeleton->bone.data[0] = base;
    skeleton->bone.data[1] = sphere;
    skeleton->bone.data[2] = caster;
    skeleton->bone.data[3] = floor;
    return db;
}

// Serializes root into memory and returns the bytes; the extension picks the handler, so "qfo"
// becomes the path "fixture.qfo". A missing handler or chain, a failed serialize, a write error or
// an empty buffer gives empty bytes.
Bytes writeScene(pelorin::Object* root, const char* extension, const char* name) {
    if (pelorin::Serializer::getHandlerByExtension(extension) == nullptr) return {};
    const std::string path = std::string("fixture.") + extension;
    pelorin::Serializer serializer;
    auto* memory = new pelorin::MemoryStream();
    if (memory == nullptr) return {};
    memory->initializeWriteBuffer(0);
    // A compressed kind comes wrapped in its adapter, which then owns the
    // memory stream; a plain kind is written to it directly. Either way the
    // chain is the one stream to delete.
    pelorin::Stream* chain = serializer.createStreamChain(path.c_str(), true, memory);
    if (chain == nullptr) return {};
    const bool ok = serializer.serialize(root, path.c_str(), name, chain);
    // Flushed before memory is read, so that output held back in the chain reaches the buffer.
    chain->flush();
    Bytes out;
    const auto& buffer = memory->getWriteBuffer();
    if (ok && !chain->hasWriteError() && buffer.getSize() > 0)
        out.assign(buffer.getPtr(0), buffer.getPtr(0) + buffer.getSize());
    // Deleted only now: memory goes with the chain, so its buffer has to be copied out first.
    delete chain;
    return out;
}

// Reads file bytes back into an object, or gives null when the extension has no handler or no
// chain can be made. An empty file reaches the stream as a null pointer of size 0.
pelorin::Object* readScene(pelorin::Serializer& serializer, const Bytes& file, const char* extension) {
    if (pelorin::Serializer::getHandlerByExtension(extension) == nullptr) return nullptr;
    const std::string path = std::string("fixture.") + extension;
    auto* memory = new pelorin::MemoryStream();
    if (memory == nullptr) return nullptr;
    memory->initializeReadBuffer(file.empty() ? nullptr : file.data(), static_cast<uint32_t>(file.size()));
    pelorin::Stream* chain = serializer.createStreamChain(path.c_str(), false, memory);
    if (chain == nullptr) return nullptr;
    pelorin::Object* root = serializer.deserialize(path.c_str(), chain);
    delete chain;
    return root;
}

}  // namespace scenefixture
