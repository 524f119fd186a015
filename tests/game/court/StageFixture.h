// Stage files written in the test: stage, collision and entrance models as
// scene databases of named skeletons (one bone each) and named textures, at
// a version the engine brings up without GL, and the loading of one through
// the database manager.
#pragma once

#include <string>
#include <vector>

#include "sceneframe/SceneDatabase.h"
#include "src/serial/SceneDatabase.h"
#include "tests/runtime/file/FileFixture.h"
#include "tests/sceneframe/DatabaseFrames.h"
#include "tools/writers/SceneFixture.h"
#include "tools/writers/SkeletonFixture.h"
#include "tests/support/Wait.h"

namespace stagefixture {

// With shapes, each skeleton's bone carries a shape of its own, so that its
// scene object has a model to queue.
inline scenefixture::Bytes model(const std::vector<std::string>& skeletons,
                                 const std::vector<std::string>& textures = {}, const char* name = "stage",
                                 bool shapes = false) {
    skeletonfixture::Scene scene;
    scene.name = name;
    for (const std::string& name : skeletons) {
        skeletonfixture::Skeleton s;
        s.name = name;
        int32_t shape = -1;
        if (shapes) {
            shape = static_cast<int32_t>(scene.shapes.size());
            scene.shapes.push_back({name + "_shape", false, {0.0f, 0.0f, 0.0f, 1.0f}});
        }
        s.bones = {{name + "_root", -1, -1, shape}};
        scene.skeletons.push_back(s);
    }
    _sSerial::_sSceneDatabase* db = skeletonfixture::build(scene);
    if (db == nullptr) return {};
    db->version = 0x04112905;
    db->texture.setArraySize(static_cast<int32_t>(textures.size()));
    for (size_t i = 0; i < textures.size(); ++i) db->texture.data[i] = scenefixture::buildTexture(textures[i].c_str(), 0);
    scenefixture::Bytes file = scenefixture::writeScene(db, "qfo");
    db->unlink();
    return file;
}

// The database of a file, initialised; null when it did not come up.
inline KScene::SceneDatabase* load(const std::string& path) {
    KScene::SceneDatabase* db = KScene::SceneDatabase::create(path.c_str(), true, false);
    const bool up = testsupport::waitUntil([&] {
        scenetest::databaseFrame();
        return db->isInitialized();
    });
    if (!up) KScene::SceneDatabase::destroy(db);
    return db;
}

}  // namespace stagefixture
