// Fuzz target: scene files, read as the scene library's handlers read them.
// The first byte steers: bit 0 reads through "qfz" (the LZW wrapper) instead
// of "qfo", bit 1 turns the checksum check on (after making the checksum
// match, so that mutated bodies get past it; unknown classes' records are
// then skipped), bit 2 turns the library check on. The rest is the file.
// Whatever the bytes, a load fails or yields objects the library can use: a
// root that is a scene database or some other scene object, tables whose
// lookups, counts and clones work, and which write and read back.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/object/ChunkProcessorBinary.h"
#include "runtime/object/ClassObject.h"
#include "runtime/object/Serializer.h"
#include "runtime/object/System.h"
#include "src/serial/SceneDatabase.h"
#include "tools/writers/MeshWriter.h"
#include "tools/writers/SceneFixture.h"

namespace {

using scenefixture::Bytes;
using namespace _sSerial;

void require(bool ok) {
    if (!ok) std::abort();
}

uint32_t word(const Bytes& b, size_t at, bool big) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(b[at + static_cast<size_t>(i)]) << (big ? 24 - 8 * i : 8 * i);
    return v;
}

void matchChecksum(Bytes& file) {
    if (file.size() < 16 || (file[0] != 'P' && file[0] != 'X')) return;
    const bool big = file[0] == 'X';
    const uint32_t crc = pelorin::calc_crc(file.data() + 16, static_cast<uint32_t>(file.size() - 16));
    for (int i = 0; i < 4; ++i) file[12 + static_cast<size_t>(i)] = static_cast<uint8_t>(crc >> (big ? 24 - 8 * i : 8 * i));
    require(word(file, 12, big) == crc);
}

template <class T>
void checkTable(const pelorin::ObjectVector<T, true>& table, T* (_sSceneDatabase::*byName)(const char*) const,
                const _sSceneDatabase* db) {
    for (int32_t i = 0; i < table.count; ++i) {
        T* element = table.data[i];
        if (element == nullptr) continue;
        require(element->getClassObject()->isSubClassOf(T::__pClassObject));
        T* found = (db->*byName)(element->name.getText());
        require(found != nullptr && std::strcmp(found->name.getText(), element->name.getText()) == 0);
    }
}

void exercise(_sSceneDatabase* db) {
    checkTable(db->shapeHeader, &_sSceneDatabase::getShapeHeaderByName, db);
    checkTable(db->state, &_sSceneDatabase::getStateByName, db);
    checkTable(db->geometry, &_sSceneDatabase::getGeometryByName, db);
    checkTable(db->displayList, &_sSceneDatabase::getDisplayListByName, db);
    checkTable(db->texture, &_sSceneDatabase::getTextureByName, db);
    checkTable(db->skeleton, &_sSceneDatabase::getSkeletonByName, db);
    checkTable(db->textureImage, &_sSceneDatabase::getTextureImageByName, db);
    for (int32_t i = 0; i < db->getShapeHeaderNumber(); ++i) {
        _sShapeHeader* header = db->getShapeHeader(i);
        if (header == nullptr) continue;
        require(header->initialize());
        require(header->getOpaqueShapeNumber() + header->getTranslucentShapeNumber() == header->shape.count);
    }
    for (int32_t i = 0; i < db->getSkeletonNumber(); ++i) {
        const _sSkeleton* skeleton = db->getSkeleton(i);
        if (skeleton == nullptr) continue;
        for (int32_t b = 0; b < skeleton->bone.count; ++b) {
            const _sBone* bone = skeleton->bone.data[b];
            if (bone == nullptr || bone->name.getText()[0] == '\0') continue;
            require(db->getBoneByName(bone->name.getText()) != nullptr);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = (pelorin::System::initializeSystem(0), true);
    (void)started;
    if (size == 0 || size > (1u << 24)) return 0;
    const uint8_t control = data[0];
    Bytes file(data + 1, data + size);
    if (control & 2) matchChecksum(file);
    pelorin::ChunkProcessorBinary::_verifyCRC = (control & 2) != 0;
    pelorin::ChunkProcessorBinary::_verifyClass = (control & 4) != 0;
    const char* kind = (control & 1) ? "qfz" : "qfo";

    pelorin::Serializer serializer;
    pelorin::Object* root = scenefixture::readScene(serializer, file, kind);
    if (root != nullptr) {
        if (auto* db = pelorin::dynamicCast<_sSceneDatabase>(root)) {
            exercise(db);
            // A copy of what loaded lives and ends on its own.
            pelorin::Object* copy = pelorin::ClassObject::clone(db, true);
            require(copy != nullptr);
            exercise(static_cast<_sSceneDatabase*>(copy));
            copy->unlink();
        }
        // Whatever loaded writes and reads back.
        const Bytes again = scenefixture::writeScene(root, "qfo");
        require(!again.empty());
        pelorin::Serializer second;
        pelorin::Object* back = scenefixture::readScene(second, again, "qfo");
        require(back != nullptr && back->getClassObject() == root->getClassObject());
        back->unlink();
        root->unlink();
    }
    pelorin::ChunkProcessorBinary::_verifyCRC = false;
    pelorin::ChunkProcessorBinary::_verifyClass = false;
    return 0;
}

extern "C" void courtsideFuzzSeeds(std::vector<std::string>* seeds) {
    static const bool started = (pelorin::System::initializeSystem(0), true);
    (void)started;
    scenefixture::SceneOptions plain;
    scenefixture::SceneOptions bare;
    bare.textured = false;
    bare.skeleton = false;
    bare.parameters = false;
    scenefixture::SceneOptions cube;
    cube.cubeMap = true;
    cube.translucent = false;
    for (const scenefixture::SceneOptions& options : {plain, bare, cube}) {
        _sSceneDatabase* db = scenefixture::buildScene(options);
        for (const char* kind : {"qfo", "pqb", "qfz"}) {
            const Bytes file = scenefixture::writeScene(db, kind);
            const bool compressed = std::strcmp(kind, "qfz") == 0;
            for (uint8_t flags : {0, 2, 6}) {
                std::string seed(1, static_cast<char>(flags | (compressed ? 1 : 0)));
                seed.append(file.begin(), file.end());
                seeds->push_back(seed);
            }
        }
        db->unlink();
    }
    // A coloured model as the project's own tree writes them: two bones,
    // one carrying two colours.
    meshwriter::Model model{"seed", {}, 0x04112905};
    meshwriter::Skeleton& s = model.skeletons.emplace_back();
    s.bones.push_back({"root", -1, {0, 1, 0}, {}});
    s.bones.push_back({"arm", 0, {1, 0, 0}, {}});
    meshwriter::box(s.bones[1].mesh, 0xFFD82020u, {0, 0, 0}, {1, 1, 1});
    meshwriter::quad(s.bones[1].mesh, 0xFF2040E0u, {0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0});
    const Bytes file = meshwriter::write(model);
    seeds->push_back(std::string(1, '\0') + std::string(file.begin(), file.end()));
}
