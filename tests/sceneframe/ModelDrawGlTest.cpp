// A model's normal pass on the engine's window through the counting GL
// interposer: each batch draws its display list with its own material's
// colour, and a batch whose shader variant failed to compile draws nothing.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "sceneframe/Batch.h"
#include "sceneframe/Bone.h"
#include "sceneframe/Model.h"
#include "sceneframe/Scene.h"
#include "sceneframe/ShaderMain.h"
#include "src/scene/Model.h"
#include "src/serial/DisplayList.h"
#include "src/serial/Geometry.h"
#include "src/serial/SceneDatabase.h"
#include "src/serial/ShapeHeader.h"
#include "tests/runtime/file/FileFixture.h"
#include "tests/src/scene/GlSpy.h"
#include "tests/src/serial/SerialTestSupport.h"
#include "tests/src/system/WindowFixture.h"
#include "tests/support/ScopedEnv.h"
#include "tools/writers/SceneFixture.h"

namespace {

using _sSerial::_sMatrix44;

size_t draws(const std::vector<std::string>& calls) {
    return static_cast<size_t>(std::count_if(calls.begin(), calls.end(), [](const std::string& c) {
        return c.rfind("glDrawRangeElements(", 0) == 0;
    }));
}

class ModelDrawGl : public windowtest::EngineWindowFixture {
protected:
    void SetUp() override {
        EngineWindowFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        serialtest::startObjectSystem();
        glspy::reset();
        startWindow(64, 64);
    }
    void TearDown() override {
        glspy::reset();
        if (db != nullptr) {
            model.reset();
            bone.reset();
            KScene::Scene::instance_->removeDatabase(db);
            KScene::Scene::terminate();
            db->displayList.data[0]->terminate();
            db->geometry.data[0]->terminate();
            db->unlink();
        }
        EngineWindowFixture::TearDown();
    }

    // The quad scene (an opaque and a glass shape over one display list) on
    // a hub whose shaders come from the folder.
    void build(const std::string& kiv) {
        env = std::make_unique<testsupport::ScopedEnv>("KIV_DIR", kiv.c_str());
        KScene::Scene::initialize(nullptr);
        scenefixture::SceneOptions options;
        options.textured = false;
        db = scenefixture::buildScene(options);
        ASSERT_NE(db, nullptr);
        ASSERT_TRUE(db->geometry.data[0]->initialize());
        ASSERT_TRUE(db->displayList.data[0]->initialize());
        KScene::Scene::instance_->addDatabase(db);
        engine.initialize(db->shapeHeader.data[0]);
        engine.entryWorldMatrix(&world);
        bone = std::make_unique<KScene::Bone>(db->shapeHeader.data[0], 0, KScene::Scene::instance_, 0.9999f, nullptr);
        model = std::make_unique<KScene::Model>(&engine, bone.get());
        model->executeInDrawPhase();
    }

    std::vector<std::string> drawNormal() {
        const float light[3] = {0, 0, 1}, eye[3] = {0, 0, 5};
        glspy::record(true);
        model->drawNormal(KScene::Scene::instance_->constants(), _sMatrix44::unit, light, eye, nullptr, nullptr, 0, 2);
        glspy::record(false);
        return glspy::take();
    }

    std::unique_ptr<testsupport::ScopedEnv> env;
    _sSerial::_sSceneDatabase* db = nullptr;
    _sModel engine;
    _sSerial::_sMatrix34 world = _sSerial::_sMatrix34::unit;
    std::unique_ptr<KScene::Bone> bone;
    std::unique_ptr<KScene::Model> model;
    filetest::TempDir dir;
};

TEST_F(ModelDrawGl, EachBatchDrawsWithItsOwnMaterialsColour) {
    build(COURTSIDE_KIV_DIR);
    ASSERT_TRUE(model->getBatch(0)->slot(0)->isValid());
    ASSERT_TRUE(model->getBatch(1)->slot(0)->isValid());
    const std::vector<std::string> calls = drawNormal();
    // Two batches, and the glare's alpha-only second pass of the glass.
    EXPECT_GE(draws(calls), 2u);
    // The glass drew last: its colour (0xFF4020 at opacity 128) times the
    // model's white, not times the opaque batch's colour before it.
    const _sSerial::_sVector4d& c = KScene::Scene::instance_->constants().diffuseColor;
    EXPECT_FLOAT_EQ(c.x, 1.0f);
    EXPECT_FLOAT_EQ(c.y, 64.0f / 255.0f);
    EXPECT_FLOAT_EQ(c.z, 32.0f / 255.0f);
    EXPECT_FLOAT_EQ(c.w, 128.0f / 255.0f);
    EXPECT_EQ(KScene::Scene::instance_->constants().matrixPallet, nullptr);
}

TEST_F(ModelDrawGl, ABatchWhoseVariantFailedDrawsNothing) {
    // The vertex source is sound; the pixel source compiles to nothing.
    const std::string folder = dir.path() + "/shader";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    {
        std::ifstream in(std::string(COURTSIDE_KIV_DIR) + "/shader/main_v.fx", std::ios::binary);
        std::ofstream(folder + "/main_v.fx", std::ios::binary) << in.rdbuf();
        std::ofstream(folder + "/main_p.fx") << "!!ARBfp1.0\nNOT AN INSTRUCTION;\nEND\n";
    }
    build(dir.path());
    const KScene::MainShaderInstance* main = model->getBatch(0)->slot(0);
    ASSERT_NE(main, nullptr);
    EXPECT_FALSE(main->isValid());
    EXPECT_EQ(draws(drawNormal()), 0u);
}

}  // namespace
