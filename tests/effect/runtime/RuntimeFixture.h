// Helpers of the effect runtime tests: the object system and the scene
// database table started and everything the runtime leaves behind put back,
// and the resource chunks an effect resource block carries, written with the
// project's own writers: scene databases (with shapes, or texture-only), an
// animation database, a text table and a camera resource.
#pragma once

#include <cstdint>
#include <vector>

#include "anim/AnimDatabase.h"
#include "effect/draw/DalventTextTable.h"
#include "effect/draw/VelkoraCameraResource.h"
#include "effect/runtime/vkk_text_tables.h"
#include "effect/runtime/vkk_data_instance.h"
#include "runtime/object/ClassObject.h"
#include "src/scene/Scene.h"
#include "tests/src/serial/SceneLoadSupport.h"
#include "tests/src/serial/SerialTestSupport.h"
#include "tools/writers/AnimFixture.h"
#include "tools/writers/EffectBuilder.h"
#include "tools/writers/SceneFixture.h"

namespace runtimefixture {

using Bytes = std::vector<uint8_t>;

// A fresh scene database table (each test runs in its own process).
inline void start() {
    serialtest::startObjectSystem();
    _sScene::initialize();
}

// Puts back what attaching and drawing resources leave in the process.
inline void stop() {
    HyEnv::TerminateHyEnv();
    HyContainer::DeleteAll();
    delete HyEnv::g_pSceneDatabaseMap;
    HyEnv::g_pSceneDatabaseMap = nullptr;
    vrl::AnimDatabase::terminate();
    _sScene::terminate();
}

// The fixture scene as a chunk. Its version is one past what the engine
// initialises, so that attaching it makes no GL object: the database is
// still entered in the table.
inline Bytes sceneChunk(bool shapes, const char* name = "fixture") {
    scenefixture::SceneOptions options;
    options.shapes = shapes;
    options.version = 0x04112905;
    _sSerial::_sSceneDatabase* db = scenefixture::buildScene(options);
    Bytes file = scenefixture::writeScene(db, "qfo", name);
    db->unlink();
    return file;
}

inline Bytes motionChunk(int32_t frames = 40) {
    animfixture::Database spec;
    spec.frameNumber = frames;
    vrl::AnimDatabase* db = animfixture::build(spec);
    Bytes file = animfixture::write(db);
    db->unlink();
    return file;
}

inline Bytes objectChunk(pelorin::Object* root, const char* name) {
    Bytes file = scenefixture::writeScene(root, "qfo", name);
    root->unlink();
    return file;
}

inline Bytes textTableChunk(const char* tableName, const char* databaseName = "texts") {
    auto* table = pelorin::createObject<DalventTextTable>();
    table->_strName.set(tableName);
    return objectChunk(table, databaseName);
}

// A camera resource on the given pass, named by its database's name.
inline Bytes cameraChunk(const char* name, uint8_t pass, float eyeZ = 10.0f) {
    auto* camera = pelorin::createObject<VelkoraCameraResource>();
    camera->_cameraID = pass;
    camera->_position = {0.0f, 0.0f, eyeZ};
    camera->_target = {0.0f, 0.0f, 0.0f};
    camera->_upVector = {0.0f, 1.0f, 0.0f};
    return objectChunk(camera, name);
}

// A resource block of these chunks and virtual ids.
inline effectbuilder::Block resourceBlock(const std::vector<std::pair<Bytes, int32_t>>& chunks) {
    effectbuilder::Resources r;
    for (const auto& [bytes, id] : chunks) {
        effectbuilder::Resource entry;
        if (!bytes.empty()) entry.chunk = bytes;
        entry.virtualId = id;
        r.entries.push_back(entry);
    }
    return effectbuilder::build(r);
}

}  // namespace runtimefixture
