// Dynamic batches on a real GL context: their own vertex buffer, made by the
// batch manager, and the double buffering of the game's writes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "runtime/object/ClassObject.h"
#include "sceneframe/Batch.h"
#include "sceneframe/Deformable.h"
#include "sceneframe/Morphing.h"
#include "sceneframe/Scene.h"
#include "sceneframe/ShaderMain.h"
#include "sceneframe/Shape.h"
#include "src/serial/DisplayList.h"
#include "src/serial/Geometry.h"
#include "src/serial/SceneDatabase.h"
#include "src/serial/ShapeHeader.h"
#include "src/serial/Shape.h"
#include "src/serial/VertexArray.h"
#include "tests/src/serial/SceneLoadSupport.h"
#include "tests/support/Display.h"
#include "tests/support/GlContext.h"
#include "tools/writers/SceneFixture.h"
// Last: X11 defines macros that clash with gtest.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

namespace {

using KScene::Batch;

class BatchGl : public ::testing::Test {
protected:
    void SetUp() override {
        COURTSIDE_REQUIRE_DISPLAY();
        gl = std::make_unique<testsupport::GlContext>(64, 64);
        ASSERT_TRUE(gl->ok());
        loadtest::startScene();
        KScene::Scene::initialize(nullptr);
        Batch::initializeManager();
        db = scenefixture::buildScene();
        ASSERT_NE(db, nullptr);
        KScene::Scene::instance_->addDatabase(db);
        engineShape = db->shapeHeader.data[0]->shape.data[0];
        geometry = engineShape->displayList->geometry;
        geometry->flag |= _sSerial::_sGeometry::kFLAG_DYNAMIC;
        shape.init(engineShape, 0, KScene::Scene::instance_, false, nullptr);
        ASSERT_TRUE(shape.isDynamic());
    }
    void TearDown() override {
        if (gl == nullptr) return;
        Batch::terminateManager();
        KScene::Scene::instance_->removeDatabase(db);
        KScene::Scene::terminate();
        db->unlink();
        _sScene::terminate();
        gl.reset();
    }
    static std::vector<uint8_t> bufferOf(const Batch& batch) {
        glBindBuffer(GL_ARRAY_BUFFER, batch.getGeometry()->getVertexBufferName());
        GLint size = 0;
        glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
        std::vector<uint8_t> out(static_cast<size_t>(size));
        if (size > 0) glGetBufferSubData(GL_ARRAY_BUFFER, 0, size, out.data());
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        return out;
    }

    std::unique_ptr<testsupport::GlContext> gl;
    _sSerial::_sSceneDatabase* db = nullptr;
    _sSerial::_sShape* engineShape = nullptr;
    _sSerial::_sGeometry* geometry = nullptr;
    KScene::Shape shape;
};

TEST_F(BatchGl, DrawableAfterTheNextManagerRunWithBuffersOfItsOwn) {
    auto* batch = new Batch();
    batch->init(shape, nullptr);
    EXPECT_FALSE(batch->isReady());
    EXPECT_EQ(batch->displayList(), engineShape->displayList);
    Batch::executeManager();
    ASSERT_TRUE(batch->isReady());
    EXPECT_NE(batch->displayList(), engineShape->displayList);
    EXPECT_NE(batch->getGeometry(), geometry);
    EXPECT_EQ(batch->getVertexNumber(), 4);
    EXPECT_EQ(batch->getStrideSize(), 32);
    EXPECT_EQ(batch->getVertexDesc(), geometry->vertexDesc);
    EXPECT_NE(batch->getGeometry()->getVertexBufferName(), 0u);
    EXPECT_NE(batch->getGeometry()->getVertexBufferName(), geometry->getVertexBufferName());
    std::vector<uint8_t> initial(shape.vertexCopy(), shape.vertexCopy() + 4 * 32);
    EXPECT_EQ(bufferOf(*batch), initial);

    // The game writes, the draw phase flips, the render uploads.
    auto* target = reinterpret_cast<uint8_t*>(batch->lock());
    ASSERT_NE(target, nullptr);
    std::memset(target, 0x5a, 4 * 32);
    batch->unlock();
    KScene::Scene::executeInDrawPhase();
    EXPECT_TRUE(batch->isDirty(batch->current()));
    batch->updateDynamic();
    EXPECT_EQ(bufferOf(*batch), std::vector<uint8_t>(4 * 32, 0x5a));
    EXPECT_FALSE(batch->isDirty(batch->current()));

    // Back to the shape's vertices.
    batch->resetDynamicGeometry();
    KScene::Scene::executeInDrawPhase();
    batch->updateDynamic();
    EXPECT_EQ(bufferOf(*batch), initial);
    Batch::destroy(batch);
}

// The hub builds the main shader from the data root's sources: the shape's
// pass gets a compiled instance of its keys, which the batch draws with.
TEST_F(BatchGl, TheShapesMainPassIsACompiledInstanceTheBatchShares) {
    KScene::MainShaderInstance* main = shape.slot(KScene::Shape::MAIN);
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->isValid());
    EXPECT_EQ(shape.slot(KScene::Shape::DEPTH), nullptr);
    auto* batch = new Batch();
    batch->init(shape, nullptr);
    EXPECT_EQ(batch->slot(KScene::Shape::MAIN), main);
    Batch::destroy(batch);
}

// Sequences of lock, unlock and flip on a drawable batch: which buffer the
// main thread draws and which ones wait for upload.
TEST_F(BatchGl, DoubleBufferingTable) {
    struct Case {
        const char* steps;  // l lock+write, u unlock, f draw-phase flip
        int current;
        bool dirty0, dirty1;
        bool flipped;
        uint8_t drawn;  // first byte of the current buffer
    } cases[] = {
        {"", 0, false, false, true, 0},
        {"lu", 0, false, true, false, 0},
        {"luf", 1, false, true, true, 1},
        {"lufluf", 0, true, false, true, 2},
        // Written but not unlocked: never flipped.
        {"lf", 0, false, false, true, 0},
        // Two unlocks in one frame flip twice and leave the earlier buffer.
        {"luluf", 0, false, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        auto* batch = new Batch();
        batch->init(shape, nullptr);
        Batch::executeManager();
        ASSERT_TRUE(batch->isReady());
        const uint8_t base = batch->buffer(0)[0];
        uint8_t written = 0;
        for (const char* s = c.steps; *s != '\0'; ++s) {
            if (*s == 'l') reinterpret_cast<uint8_t*>(batch->lock())[0] = ++written;
            if (*s == 'u') batch->unlock();
            if (*s == 'f') KScene::Scene::executeInDrawPhase();
        }
        EXPECT_EQ(batch->current(), c.current);
        EXPECT_EQ(batch->buffer(batch->current())[0], c.drawn == 0 ? base : c.drawn);
        EXPECT_EQ(batch->isDirty(0), c.dirty0);
        EXPECT_EQ(batch->isDirty(1), c.dirty1);
        EXPECT_EQ(batch->isFlipped(), c.flipped);
        Batch::destroy(batch);
        Batch::executeManager();
        Batch::executeManager();
        if (KScene::Scene::bufferIndex() != 0) KScene::Scene::executeInDrawPhase();
    }
}

// A hair shape gets the hair set-up and its batch an instance of it over the
// model's world matrix; a display list with blend geometries gives each of
// its batches morph targets, which the model and the batch hand out.
TEST_F(BatchGl, HairShapesAndBlendGeometriesGetTheirSimulations) {
    KScene::Shape hair;
    hair.init(engineShape, 0x800, KScene::Scene::instance_, false, nullptr);
    ASSERT_NE(hair.deformable(), nullptr);
    _sSerial::_sMatrix34 world = _sSerial::_sMatrix34::unit;
    auto* batch = new Batch();
    batch->init(hair, &world);
    EXPECT_NE(batch->deformable(), nullptr);
    EXPECT_EQ(batch->morphing(), nullptr);
    Batch::destroy(batch);

    // Without the hair feature the shape gets none.
    KScene::Scene::instance_->feature &= ~KScene::Scene::FEATURE_HAIR;
    KScene::Shape bald;
    bald.init(engineShape, 0x800, KScene::Scene::instance_, false, nullptr);
    EXPECT_EQ(bald.deformable(), nullptr);

    // One target: the quad's own vertices moved up.
    auto* target = pelorin::createObject<_sSerial::_sGeometry>();
    ASSERT_NE(target, nullptr);
    target->fullName.set("|quad|smile");
    target->setVertexArray(static_cast<_sSerial::_sVertexArray*>(pelorin::ClassObject::clone(geometry->vertexArray, true)));
    target->vertexArray->unlink();
    target->vertexDesc = geometry->vertexDesc;
    target->vertexNumber = geometry->vertexNumber;
    target->strideSize = geometry->strideSize;
    _sSerial::_sDisplayList* list = engineShape->displayList;
    list->blendGeometry.setArraySize(1);
    list->blendGeometry.setByIndex(0, target);
    KScene::Shape morphed;
    morphed.init(engineShape, 0, KScene::Scene::instance_, false, nullptr);
    batch = new Batch();
    batch->init(morphed, &world);
    ASSERT_NE(batch->morphing(), nullptr);
    EXPECT_EQ(batch->morphing()->getTargetNumber(), 1);
    EXPECT_STREQ(batch->morphing()->getTargetName(0), "|quad|smile");
    Batch::destroy(batch);
    Batch::executeManager();
    Batch::executeManager();
    list->blendGeometry.setArraySize(0);
    target->unlink();
}

}  // namespace
