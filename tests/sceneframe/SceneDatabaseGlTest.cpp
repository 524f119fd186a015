// A scene database's dynamic index buffer uploaded into its display list's
// GL index buffer, on a real GL context on the X display.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "runtime/thread/ThreadPool.h"
#include "sceneframe/Scene.h"
#include "sceneframe/SceneDatabase.h"
#include "src/system/System.h"
#include "tests/src/serial/SceneLoadSupport.h"
#include "tests/support/Display.h"
#include "tests/support/GlContext.h"
#include "tools/writers/SceneFixture.h"
#include "tests/support/Wait.h"

// Last: X11 defines macros that clash with gtest.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

namespace {

using KScene::SceneDatabase;

// Brings up a GL context, the scene system, a one-thread pool and the database manager in that
// order, and takes them down in reverse, so GL resources are released while the context still
// exists.
class SceneDatabaseGl : public ::testing::Test {
protected:
    void SetUp() override {
        COURTSIDE_REQUIRE_DISPLAY();
        gl = std::make_unique<testsupport::GlContext>(64, 64);
        ASSERT_TRUE(gl->ok());
        loadtest::startScene();
        _sSystem::pThreadPool = new quorin::ThreadPool();
        ASSERT_TRUE(_sSystem::pThreadPool->initialize(1));
        KScene::Scene::initialize(nullptr);
        SceneDatabase::initializeManager();
    }
    void TearDown() override {
        // TearDown also runs when SetUp stopped at the display check; the context is then still
        // null and nothing else was started.
        if (gl == nullptr) return;
        SceneDatabase::terminateManager();
        KScene::Scene::terminate();
        _sSystem::pThreadPool->terminate();
        delete _sSystem::pThreadPool;
        _sSystem::pThreadPool = nullptr;
        _sSerial::_sSceneDatabase::checkKill();
        _sScene::terminate();
        gl.reset();
    }

    // Reads the buffer back from GL itself, so it shows what was really uploaded and not the
    // engine's copy in memory. The size comes in bytes, two per index: 12 bytes give six indices.
    // The binding is set back to 0 afterwards.
    static std::vector<uint16_t> indicesOf(uint32_t buffer) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
        GLint size = 0;
        glGetBufferParameteriv(GL_ELEMENT_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
        std::vector<uint16_t> out(static_cast<size_t>(size) / 2);
        if (size > 0) glGetBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, size, out.data());
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        return out;
    }

    // Copies without checking the size of the destination, so the caller must pass no more indices
    // than the buffer holds; the scene here has six.
    static void write(void* half, std::vector<uint16_t> indices) {
        std::memcpy(half, indices.data(), indices.size() * 2);
    }

    std::unique_ptr<testsupport::GlContext> gl;
};

// Follows index data through its three steps: written and unlocked, flipped by executeInDrawPhase,
// then uploaded by preRender. Checking the GL buffer after each step shows that an upload without
// the flip changes nothing.
TEST_F(SceneDatabaseGl, TheHalfWrittenBeforeTheFlipIsUploadedBeforeTheRender) {
    scenefixture::SceneOptions options;
    options.version = 0x04112905;
    _sSerial::_sSceneDatabase* scene = scenefixture::buildScene(options);
    scenefixture::Bytes file = scenefixture::writeScene(scene, "qfo");
    scene->unlink();
    SceneDatabase* db = SceneDatabase::create(file.data(), unsigned(file.size()), true, true);
    // The database isn't ready when create() returns; the manager has to be run repeatedly until
    // the load has finished and database() is set.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        SceneDatabase::executeManager();
        return db->database() != nullptr;
    }));
    _sSerial::_sDisplayList* list = db->getDisplayList(0);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->initialize());  // its GL index buffer, as the engine makes it
    const uint32_t buffer = list->getIndexBufferObjectID();
    ASSERT_NE(buffer, 0u);
    EXPECT_EQ(indicesOf(buffer), (std::vector<uint16_t>{0, 1, 2, 2, 1, 3}));

    // The new indices exchange 0 and 3, so they can't be mistaken for the original order.
    write(db->lockIndexBuffer(), {3, 1, 2, 2, 1, 0});
    db->unlockIndexBuffer();
    KScene::Scene::preRender();  // not flipped yet: nothing goes up
    EXPECT_EQ(indicesOf(buffer), (std::vector<uint16_t>{0, 1, 2, 2, 1, 3}));
    KScene::Scene::executeInDrawPhase();
    KScene::Scene::preRender();
    EXPECT_EQ(indicesOf(buffer), (std::vector<uint16_t>{3, 1, 2, 2, 1, 0}));

    // Two unlocks before one flip: the earlier half goes up again.
    write(db->lockIndexBuffer(), {1, 1, 1, 2, 2, 2});
    db->unlockIndexBuffer();
    // The second unlock, with no lock or write between, turns back to the half uploaded before.
    // The flip then picks that one, which is why the expected indices are the earlier ones and not
    // 1, 1, 1, 2, 2, 2.
    db->unlockIndexBuffer();
    KScene::Scene::executeInDrawPhase();
    KScene::Scene::preRender();
    EXPECT_EQ(indicesOf(buffer), (std::vector<uint16_t>{3, 1, 2, 2, 1, 0}));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    SceneDatabase::destroy(db);
    SceneDatabase::executeManager();
    SceneDatabase::executeManager();
}

}  // namespace
