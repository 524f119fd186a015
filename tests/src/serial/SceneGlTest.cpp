// Scene databases on a real GL context (label gl): what the elements upload
// is read back from GL, and what a database releases is gone from GL.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "src/scene/GL/ShaderManager.h"
#include "src/serial/SceneDatabase.h"
#include "runtime/object/ObjectArrayField.h"
#include "src/serial/VertexArrays.h"
#include "src/scene/Scene.h"
#include "tests/src/serial/SceneLoadSupport.h"
#include "tests/support/Capture.h"
#include "tests/support/Display.h"
#include "tests/support/GlContext.h"
#include "tools/writers/SceneFixture.h"
#include "tests/support/ScopedEnv.h"

// Last: X11 defines macros (None, Bool, Status) that clash with gtest.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

using namespace _sSerial;
using loadtest::Bytes;

namespace {

// A GL context current on a window that is never mapped; single-sampled.
class SceneGl : public ::testing::Test {
protected:
    // The context has to be current before the scene system starts. If the test stops before the
    // context is made, gl stays null, and TearDown goes by that.
    void SetUp() override {
        COURTSIDE_REQUIRE_DISPLAY();
        gl = std::make_unique<testsupport::GlContext>(64, 64);
        ASSERT_TRUE(gl->ok());
        loadtest::startScene();
    }

    void TearDown() override {
        // With no context there is nothing to shut down. Otherwise the scene system ends first,
        // while the context it used still exists.
        if (gl == nullptr) return;
        _sScene::terminate();
        gl.reset();
    }

    // The size is asked from GL instead of being passed in, so comparing the result with the
    // expected bytes also catches a buffer of the wrong length. The target is left unbound
    // afterwards.
    static Bytes bufferBytes(GLenum target, uint32_t name) {
        glBindBuffer(target, name);
        GLint size = 0;
        glGetBufferParameteriv(target, GL_BUFFER_SIZE, &size);
        Bytes out(static_cast<size_t>(size));
        if (size > 0) glGetBufferSubData(target, 0, size, out.data());
        glBindBuffer(target, 0);
        return out;
    }

    // Reads level 0 with four bytes per texel, so format has to be a four-channel one, and w and h
    // have to be the real size of the level: GL writes the whole level into the vector whatever
    // its length. target is what gets bound and face what gets read; they differ only for cube
    // maps, where each face is read on its own.
    static Bytes texels(GLenum target, uint32_t name, GLenum face, GLenum format, int w, int h) {
        glBindTexture(target, name);
        Bytes out(static_cast<size_t>(w * h * 4));
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(face, 0, format, GL_UNSIGNED_BYTE, out.data());
        return out;
    }

    static GLint texParameter(GLenum target, uint32_t name, GLenum parameter) {
        glBindTexture(target, name);
        GLint value = 0;
        glGetTexParameteriv(target, parameter, &value);
        return value;
    }

    // Sends a scene through a qfo file in memory. The caller's reference to scene is used up here,
    // so the pointer must not be touched afterwards. The file bytes end with this call, while the
    // database returned goes on being used.
    static _sSceneDatabase* load(_sSceneDatabase* scene) {
        const Bytes file = scenefixture::writeScene(scene, "qfo");
        scene->unlink();
        return _sSceneDatabase::createFromMemory(file.data(), static_cast<uint32_t>(file.size()), 0, 0);
    }

    // Loading returns a database even when its version is refused or an element fails to
    // initialise, so a pointer that is not null says nothing about success; this flag does.
    static bool initialised(const _sSceneDatabase* db) {
        return (db->getFlags() & _sSceneDatabase::kFLAG_INITIALIZED) != 0;
    }

    std::unique_ptr<testsupport::GlContext> gl;
};

TEST_F(SceneGl, EveryVertexLayoutUploadsItsRecordsByteForByte) {
    int layouts = 0;
// Checks one layout from upload to release. The fill steps by 7, which is odd, so values repeat
// only after 256 bytes and shifted or swapped records show up; with size 32 the bytes run 32, 39,
// 46 and so on. The array is unlinked as soon as the geometry has it, and the geometry keeps it
// alive until deleteVertexArray. Dropping the array must leave the GL buffer in place, terminate
// must delete buffer and copy, and a second terminate must do no harm.
#define SCENE_GL_LAYOUT(X, n, c, t, w, size)                                                       \
    {                                                                                              \
        SCOPED_TRACE(#X);                                                                          \
        auto* array = pelorin::createObject<_sVertexArray##X>();                                   \
        array->setVertexNumber(3);                                                                 \
        auto* bytes = static_cast<uint8_t*>(array->getBuffer());                                   \
        for (int i = 0; i < 3 * size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + size);          \
        auto* geometry = pelorin::createObject<_sGeometry>();                                      \
        geometry->setVertexArray(array);                                                           \
        array->unlink();                                                                           \
        geometry->vertexNumber = 3;                                                                \
        geometry->strideSize = size;                                                               \
        geometry->vertexSize = 3 * size;                                                           \
        EXPECT_TRUE(geometry->initialize());                                                       \
        const uint32_t name = geometry->getVertexBufferName();                                     \
        ASSERT_NE(name, 0u);                                                                       \
        EXPECT_EQ(bufferBytes(GL_ARRAY_BUFFER, name), Bytes(bytes, bytes + 3 * size));             \
        ASSERT_NE(geometry->getVertexCopy(), nullptr);                                             \
        EXPECT_EQ(std::memcmp(geometry->getVertexCopy(), bytes, 3 * size), 0);                     \
        geometry->deleteVertexArray();                                                             \
        EXPECT_EQ(geometry->getVertexBufferName(), name);                                          \
        geometry->terminate();                                                                     \
        EXPECT_EQ(geometry->getVertexBufferName(), 0u);                                            \
        EXPECT_EQ(geometry->getVertexCopy(), nullptr);                                             \
        EXPECT_FALSE(glIsBuffer(name));                                                            \
        geometry->terminate();                                                                     \
        geometry->unlink();                                                                        \
        ++layouts;                                                                                 \
    }
    // The list of formats expands the block above once for each layout, and the counter makes sure
    // that none dropped out of the list.
    SSERIAL_VERTEX_FORMATS(SCENE_GL_LAYOUT)
#undef SCENE_GL_LAYOUT
    EXPECT_EQ(layouts, 48);
}

TEST_F(SceneGl, AGeometryRefusesAVertexBlockItsArrayDoesNotHold) {
    // Two limits are tried around 4 records of 32 bytes. The block may not exceed the array, so
    // 132 fails against 128, and the records may not exceed the block, so 5 * 32 = 160 fails
    // against 128. Flag 0x04 asks for no GL buffer, which makes a missing array acceptable.
    struct Case {
        const char* what;
        bool array;
        uint32_t vertexNumber, strideSize, vertexSize;
        uint8_t flag;
        bool ok;
    } cases[] = {
        {"exact", true, 4, 32, 128, 0, true},
        {"no array", false, 4, 32, 128, 0, false},
        {"block beyond the records", true, 4, 32, 132, 0, false},
        {"records beyond the block", true, 5, 32, 128, 0, false},
        {"no array, no buffer wanted", false, 4, 32, 128, 0x04, true},
        {"empty block", true, 0, 32, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* geometry = pelorin::createObject<_sGeometry>();
        if (c.array) {
            auto* array = pelorin::createObject<_sVertexArrayPNT>();
            // The array holds four records in every case that has one, whatever the geometry
            // claims, so the two can disagree.
            array->setVertexNumber(4);
            geometry->setVertexArray(array);
            array->unlink();
        }
        geometry->vertexNumber = c.vertexNumber;
        geometry->strideSize = c.strideSize;
        geometry->vertexSize = c.vertexSize;
        geometry->flag = c.flag;
        EXPECT_EQ(geometry->initialize(), c.ok);
        // A buffer exists exactly when initialize succeeded and flag 0x04 is clear. The empty
        // block therefore still gets a buffer name, though it has no bytes.
        EXPECT_EQ(geometry->getVertexBufferName() != 0, c.ok && !(c.flag & 0x04));
        geometry->terminate();
        geometry->unlink();
    }

    // From the caller's bytes: storage only, no copy.
    auto* geometry = pelorin::createObject<_sGeometry>();
    // A null pointer reserves 4 * 32 = 128 bytes of storage without filling them. With no source
    // bytes there is no copy to keep either.
    EXPECT_TRUE(geometry->initialize(nullptr, 4, 32, 0x23));
    EXPECT_EQ(geometry->vertexSize, 128u);
    EXPECT_EQ(geometry->getVertexCopy(), nullptr);
    EXPECT_EQ(bufferBytes(GL_ARRAY_BUFFER, geometry->getVertexBufferName()).size(), 128u);
    EXPECT_FALSE(geometry->initialize(nullptr, 4, 32, 0x23));  // has a buffer already
    geometry->terminate();
    geometry->unlink();
}

// Builds small display lists over a shared geometry that has a vertex count but no vertex data,
// which is enough for checking indices. The fixture releases every list it handed out, so tests
// may drop the pointers, and it does so before the geometry and the GL context go.
class DisplayLists : public SceneGl {
protected:
    // Makes a list with a single run over the given indices. Nothing is checked or uploaded here,
    // so invalid ranges can be built too; the verdict comes from initialize. An empty index vector
    // gives a list that can only draw through a reference to another.
    _sDisplayList* list(std::vector<uint16_t> indices, uint32_t runStart, uint32_t runCount) {
        auto* l = pelorin::createObject<_sDisplayList>();
        l->geometry = geometry;
        l->index.setArraySize(static_cast<int32_t>(indices.size()));
        for (size_t i = 0; i < indices.size(); ++i) l->index.data[i] = indices[i];
        auto* run = pelorin::createObject<_sPrimitiveList>();
        run->primitiveType = 3;
        run->indexStart = runStart;
        run->indexNumber = runCount;
        l->primitiveList.setArraySize(1);
        l->primitiveList.data[0] = run;
        // Recorded before it is returned, so the list is released even when an assertion ends the
        // test early.
        lists.push_back(l);
        return l;
    }
    void SetUp() override {
        SceneGl::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be asked for here before objects are made for a test that will not run.
        if (IsSkipped() || HasFatalFailure()) return;
        geometry = pelorin::createObject<_sGeometry>();
        geometry->vertexNumber = 4;
    }
    void TearDown() override {
        // The lists delete their index buffers in terminate and therefore need the context, which
        // the base TearDown destroys. The geometry they point at goes after them.
        for (_sDisplayList* l : lists) {
            l->terminate();
            l->unlink();
        }
        if (geometry != nullptr) geometry->unlink();
        SceneGl::TearDown();
    }
    _sGeometry* geometry = nullptr;
    std::vector<_sDisplayList*> lists;
};

TEST_F(DisplayLists, IndicesUploadAndReferencesShareTheLastListsBuffer) {
    _sDisplayList* a = list({0, 1, 2, 2, 1, 3}, 0, 6);
    ASSERT_TRUE(a->initialize());
    const uint32_t name = a->getIndexBufferObjectID();
    ASSERT_NE(name, 0u);
    const uint16_t expected[] = {0, 1, 2, 2, 1, 3};
    const Bytes bytes = bufferBytes(GL_ELEMENT_ARRAY_BUFFER, name);
    ASSERT_EQ(bytes.size(), sizeof(expected));
    EXPECT_EQ(std::memcmp(bytes.data(), expected, sizeof(expected)), 0);
    EXPECT_EQ(a->getIndexCount(), 6u);

    // The run covers indices 3 to 5, which exist only in the list referred to: 3 + 3 = 6 just fits
    // its six indices.
    _sDisplayList* b = list({}, 3, 3);
    b->displayListRef = a;
    _sDisplayList* c = list({}, 0, 6);
    c->displayListRef = b;
    EXPECT_TRUE(b->initialize());
    EXPECT_TRUE(c->initialize());
    // c refers to b, which has no indices of its own, so the search goes on to a, and all three
    // draw from one buffer.
    EXPECT_EQ(c->getIndexBufferObjectID(), name);
    EXPECT_EQ(c->getIndexOwner(), a);
    c->terminate();  // owns nothing: a keeps its buffer
    EXPECT_TRUE(glIsBuffer(name));
    a->terminate();
    EXPECT_FALSE(glIsBuffer(name));
    // The number of indices outlives the GL buffer: terminate deletes the buffer and leaves the
    // count.
    EXPECT_EQ(a->getIndexCount(), 6u);
}

TEST_F(DisplayLists, RunsAndIndicesOutsideTheirBuffersAndCyclesFail) {
    // The run would end at 1 + 3 = 4 with only three indices. In the next case the indices fit,
    // but four vertices allow only 0 to 3.
    EXPECT_FALSE(list({0, 1, 2}, 1, 3)->initialize());     // run past the indices
    EXPECT_FALSE(list({0, 1, 4}, 0, 3)->initialize());     // vertex 4 of 4
    EXPECT_FALSE(list({}, 0, 0)->initialize());            // nothing to draw with
    EXPECT_TRUE(list({0, 1, 2}, 0, 0)->initialize());      // an empty run is fine
    _sDisplayList* owner = list({0, 1, 2}, 0, 3);
    _sDisplayList* far = list({}, 2, 2);                   // past the owner's indices
    far->displayListRef = owner;
    EXPECT_FALSE(far->initialize());

    _sDisplayList* self = list({0}, 0, 1);
    self->displayListRef = self;
    // Three lists refer to each other in a ring. Each has an index and a run that would pass on
    // their own, so only the cycle can make them fail. Having indices of its own does not save a
    // list whose references lead nowhere.
    _sDisplayList* d = list({0}, 0, 1);
    _sDisplayList* e = list({0}, 0, 1);
    _sDisplayList* f = list({0}, 0, 1);
    d->displayListRef = e;
    e->displayListRef = f;
    f->displayListRef = d;
    for (_sDisplayList* l : {self, d, e, f}) {
        EXPECT_FALSE(l->initialize());
        EXPECT_EQ(l->getIndexBufferObjectID(), 0u);
        // The search for the owner must also come to an end on a cycle, and gives null.
        EXPECT_EQ(l->getIndexOwner(), nullptr);
    }
    // Holds for every list made in this test, initialised or not: an index count other than 0 goes
    // together with a buffer. A failed list must not report indices it cannot draw.
    for (_sDisplayList* l : lists) EXPECT_EQ(l->getIndexCount() != 0, l->getIndexBufferObjectID() != 0);
}

TEST_F(SceneGl, ASceneUploadsEverythingAndKillReleasesIt) {
    _sSceneDatabase* db = load(scenefixture::buildScene());
    ASSERT_NE(db, nullptr);
    ASSERT_TRUE(initialised(db));
    EXPECT_EQ(_sSceneDatabase::get(1), db);

    _sGeometry* geometry = db->getGeometry(0);
    const auto* records = static_cast<const uint8_t*>(geometry->getVertexArray()->getBuffer());
    // The GL names are saved in locals because the elements that hold them are gone after destroy,
    // and GL is asked about the names then.
    const uint32_t vertexBuffer = geometry->getVertexBufferName();
    EXPECT_EQ(bufferBytes(GL_ARRAY_BUFFER, vertexBuffer), Bytes(records, records + geometry->vertexSize));
    const uint32_t indexBuffer = db->getDisplayList(0)->getIndexBufferObjectID();
    // Six indices of two bytes each make 12 bytes.
    EXPECT_EQ(bufferBytes(GL_ELEMENT_ARRAY_BUFFER, indexBuffer).size(), 12u);

    _sTextureImage* image = db->getTextureImage(0);
    _sTexture* texture = db->getTexture(0);
    EXPECT_FALSE(image->isCubemap());
    EXPECT_EQ(image->getTextureTarget(), static_cast<uint32_t>(GL_TEXTURE_2D));
    // The texture makes no GL object of its own but takes over the name of its image.
    EXPECT_EQ(texture->getTextureName(), image->getTextureName());
    EXPECT_EQ(texture->getTextureFlags(), 0);
    const uint32_t name = image->getTextureName();
    const Bytes dds = scenefixture::makeDds(4, 4);
    // The texels start behind the 4-byte magic and the 124-byte header, hence 128, and fill the
    // last 4 * 4 * 4 = 64 bytes. Reading them as BGRA gives the order in which the file stores
    // them.
    EXPECT_EQ(texels(GL_TEXTURE_2D, name, GL_TEXTURE_2D, GL_BGRA, 4, 4), Bytes(dds.begin() + 128, dds.end()));
    EXPECT_EQ(texParameter(GL_TEXTURE_2D, name, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(texParameter(GL_TEXTURE_2D, name, GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(texParameter(GL_TEXTURE_2D, name, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(texParameter(GL_TEXTURE_2D, name, GL_TEXTURE_MAG_FILTER), GL_LINEAR);

    // The bytes may go once the texture exists.
    db->deleteTextureFile();
    EXPECT_EQ(image->getTexFile(), nullptr);
    EXPECT_TRUE(glIsTexture(name));
    // The file bytes are already gone here, so this succeeds only because the existing texture is
    // kept and nothing is decoded again.
    EXPECT_TRUE(image->initialize());  // once only

    db->destroy();
    EXPECT_EQ(_sSceneDatabase::get(1), nullptr);
    EXPECT_FALSE(glIsBuffer(vertexBuffer));
    EXPECT_FALSE(glIsBuffer(indexBuffer));
    EXPECT_FALSE(glIsTexture(name));
}

// States take the shader of their name, else of their descriptor, else the
// manager's replacement; the manager is the real one with its default set.
TEST_F(SceneGl, ShadersAreAttachedByNameThenDescriptorThenReplacement) {
    // The directory has to be set before the manager initialises, since that is when it loads its
    // shaders.
    testsupport::ScopedEnv root("KIV_DIR", COURTSIDE_KIV_DIR);
    _sShaderManager manager;
    ASSERT_TRUE(manager.initialize());
    _sShaderManager bare;  // no shaders at all
    // A name made of two quote characters counts as no name, just like the empty one, and leads on
    // to the descriptor. A name that no shader has does the same instead of failing.
    struct Case {
        const char* name;
        uint32_t desc;
        _sShaderManager* manager;
        const char* attached;  // null: none
    } cases[] = {
        {"s_C_T", 0x000402, &manager, "s_C_T"},  // the name wins over the descriptor
        {"missing", 0x000402, &manager, "s_C"},
        {"", 0x010102, &manager, "s_L_T"},
        {"\"\"", 0x21020A, &manager, "s_L_T_W2"},
        {"\"\"", 0x010412, &manager, "s"},          // replacement: no coloured shader with weights
        {"missing", 0x01011A, &manager, "s_L_T_W4"},  // replacement: lit, textured, weights
        {"missing", 0x030002, &bare, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "'" << c.name << "' " << c.desc);
        // The states look for shaders through this global pointer, so it is switched before
        // attachShader runs.
        _sScene::pShaderManager = c.manager;
        _sSceneDatabase* db = loadtest::emptyScene();
        loadtest::setStates(db, {loadtest::makeState("s", c.name, c.desc)});
        // Attaching succeeds even with the bare manager, where the state ends up without a shader;
        // the return value does not tell whether one was found.
        EXPECT_TRUE(db->attachShader());
        _sShader* shader = db->getState(0)->getShader();
        if (c.attached == nullptr) {
            EXPECT_EQ(shader, nullptr);
        } else {
            ASSERT_NE(shader, nullptr);
            EXPECT_STREQ(shader->getName(), c.attached);
        }
        db->unlink();
    }
    // The managers are locals of this test, so the global pointer is cleared before they are
    // terminated and go out of scope.
    _sScene::pShaderManager = nullptr;
    manager.terminate();
    bare.terminate();
}

TEST_F(SceneGl, AFileThatFailsItsChecksMakesNoGlObject) {
    // The fixture's own version is 0x04112904, so the first case is just one above it and the
    // second the largest possible value. The third has the right version and fails by its platform
    // alone.
    struct Case {
        uint32_t version, platform;
    } cases[] = {{0x04112905, 1}, {0xFFFFFFFF, 1}, {0x04112904, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.version << " platform " << c.platform);
        scenefixture::SceneOptions options;
        options.version = c.version;
        options.platform = c.platform;
        _sSceneDatabase* db = load(scenefixture::buildScene(options));
        // The refused database is still returned with its elements filled in, which is why each of
        // them can be asked for its GL name below. All the names must be 0.
        ASSERT_NE(db, nullptr);
        EXPECT_FALSE(initialised(db));
        EXPECT_EQ(db->getTextureImage(0)->getTextureName(), 0u);
        EXPECT_EQ(db->getTexture(0)->getTextureName(), 0u);
        EXPECT_EQ(db->getGeometry(0)->getVertexBufferName(), 0u);
        EXPECT_EQ(db->getDisplayList(0)->getIndexBufferObjectID(), 0u);
        db->destroy();
    }
}

TEST_F(SceneGl, ACubeMapImageMakesACubeMapTexture) {
    scenefixture::SceneOptions options;
    options.cubeMap = true;
    _sSceneDatabase* scene = scenefixture::buildScene(options);
    // These settings differ from what a cube map ends up with, so the checks below prove that they
    // are replaced: wrapping 0 and 1 both become 2, and anisoNumber 0 becomes 1.
    scene->getTexture(0)->wrapU = 0;
    scene->getTexture(0)->wrapV = 1;
    scene->getTexture(0)->anisoNumber = 0;
    _sSceneDatabase* db = load(scene);
    ASSERT_NE(db, nullptr);
    ASSERT_TRUE(initialised(db));
    _sTextureImage* image = db->getTextureImage(0);
    _sTexture* texture = db->getTexture(0);
    EXPECT_TRUE(image->isCubemap());
    EXPECT_EQ(image->getTextureTarget(), static_cast<uint32_t>(GL_TEXTURE_CUBE_MAP));
    EXPECT_EQ(texture->getTextureFlags(), _sTexture::kFLAG_CUBEMAP);
    EXPECT_EQ(texture->wrapU, 2);
    EXPECT_EQ(texture->wrapV, 2);
    EXPECT_EQ(texture->anisoNumber, 1);
    EXPECT_EQ(texture->getTextureTarget(), static_cast<uint32_t>(GL_TEXTURE_CUBE_MAP));
    const Bytes dds = scenefixture::makeDds(4, 4, true);
    for (int face = 0; face < 6; ++face) {
        SCOPED_TRACE(face);
        // The six faces follow the 128-byte header one after another, each 4 * 4 * 4 = 64 bytes
        // long; face 2, for instance, starts at 128 + 2 * 64 = 256.
        const auto from = dds.begin() + 128 + face * 64;
        // GL numbers the face targets consecutively from positive X in the order in which a DDS
        // file stores them, so one counter serves both.
        EXPECT_EQ(texels(GL_TEXTURE_CUBE_MAP, image->getTextureName(), GL_TEXTURE_CUBE_MAP_POSITIVE_X + face,
                         GL_BGRA, 4, 4),
                  Bytes(from, from + 64));
    }
}

TEST_F(SceneGl, BrokenElementsFailTheLoadAndReleaseWhatTheyMade) {
    // The damage is done to the scene before it is written, so the broken values travel through
    // the file. geometryMade tells how far initialisation came: images are made first, then
    // textures, geometries and display lists, and the first failure stops it. A texture without an
    // image thus leaves no vertex buffer, while a bad display list fails with the vertex buffer
    // already made.
    struct Case {
        const char* what;
        void (*damage)(_sSceneDatabase*);
        bool geometryMade;
    } cases[] = {
        {"vertex block beyond the array", [](_sSceneDatabase* s) { s->getGeometry(0)->vertexSize += 32; }, false},
        {"no vertex array", [](_sSceneDatabase* s) { s->getGeometry(0)->deleteVertexArray(); }, false},
        {"run beyond the indices",
         [](_sSceneDatabase* s) { s->getDisplayList(0)->primitiveList.data[0]->indexNumber = 7; }, true},
        {"index beyond the vertices", [](_sSceneDatabase* s) { s->getDisplayList(0)->index.data[5] = 4; }, true},
        {"list referring to itself",
         [](_sSceneDatabase* s) { s->getDisplayList(0)->displayListRef = s->getDisplayList(0); }, true},
        {"texture without image", [](_sSceneDatabase* s) { s->getTexture(0)->textureImage = nullptr; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        _sSceneDatabase* scene = scenefixture::buildScene();
        c.damage(scene);
        _sSceneDatabase* db = load(scene);
        ASSERT_NE(db, nullptr);
        EXPECT_FALSE(initialised(db));
        const uint32_t vertexBuffer = db->getGeometry(0)->getVertexBufferName();
        EXPECT_EQ(vertexBuffer != 0, c.geometryMade);
        EXPECT_EQ(db->getDisplayList(0)->getIndexBufferObjectID(), 0u);
        const uint32_t texture = db->getTextureImage(0)->getTextureName();
        EXPECT_NE(texture, 0u);  // images come first
        // Initialisation did not finish, yet destroy must still delete whatever had been created
        // by then.
        db->destroy();
        if (vertexBuffer != 0) {
            EXPECT_FALSE(glIsBuffer(vertexBuffer));
        }
        EXPECT_FALSE(glIsTexture(texture));
    }
}

TEST_F(SceneGl, DamagedEmbeddedImagesGiveEmptyTexturesWithoutReadingPastThem) {
    const Bytes good = scenefixture::makeDds(4, 4);
    std::vector<Bytes> images;
    // 140 bytes leave 140 - 128 = 12 bytes of texels where 64 are needed.
    images.push_back(Bytes(good.begin(), good.begin() + 140));  // texels cut short
    Bytes levels = good;
    levels[8] |= 0x2;  // mipmap count flag (0x20000)
    // The flags are a little-endian number starting at byte 8, so the bit 0x2 in byte 10 is worth
    // 0x20000.
    levels[10] |= 0x2;
    // Levels of 4x4, 2x2 and 1x1 would take 64 + 16 + 4 = 84 bytes, and only 64 follow the header.
    levels[28] = 3;  // three levels, one in the bytes
    images.push_back(levels);
    Bytes wide = good;
    // Byte 17 is the second byte of the width, so 0x10 adds 4096 to it. A single row then needs
    // more than 16000 bytes.
    wide[17] = 0x10;  // 4096 wide
    images.push_back(wide);
    // The magic is right but the header breaks off inside its first field. The next image is long
    // enough for a magic and has the wrong one.
    images.push_back(Bytes{'D', 'D', 'S', ' ', 124, 0});
    images.push_back(Bytes{'n', 'o', 't', ' ', 'd', 'd', 's', '!'});
    for (const Bytes& bytes : images) {
        auto* image = pelorin::createObject<_sTextureImage>();
        ASSERT_TRUE(image->readFileFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size())));
        // Bytes that cannot be decoded are no failure: a texture object is made but gets no
        // texels, which shows as a width of 0. Only an image with no bytes at all fails, as the
        // last case shows.
        EXPECT_TRUE(image->initialize());
        EXPECT_EQ(image->getTextureTarget(), static_cast<uint32_t>(GL_TEXTURE_2D));
        glBindTexture(GL_TEXTURE_2D, image->getTextureName());
        // Starts at -1 so that the 0 expected below must have come from GL.
        GLint width = -1;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        EXPECT_EQ(width, 0);
        const uint32_t name = image->getTextureName();
        image->unlink();  // destruction deletes the texture
        EXPECT_FALSE(glIsTexture(name));
    }
    auto* empty = pelorin::createObject<_sTextureImage>();
    EXPECT_FALSE(empty->initialize());
    EXPECT_EQ(empty->getTextureName(), 0u);
    empty->unlink();
}

TEST_F(SceneGl, RenderTexturesTakeTheirSettingsAndLockedTexelsUpload) {
    auto* texture = pelorin::createObject<_sTexture>();
    // Values other than those a render texture uses, so the checks below show that they are
    // overwritten.
    texture->wrapU = 0;
    texture->lodBias = 2.0f;
    texture->textureID = 9;
    texture->initializeRenderTexture(256, 128, 1, 0x04);
    EXPECT_EQ(texture->width, 256);
    EXPECT_EQ(texture->height, 128);
    EXPECT_EQ(texture->format, 1);
    EXPECT_EQ(texture->getTextureFlags(), 0x04);
    EXPECT_EQ(texture->minFilter, 1);
    EXPECT_EQ(texture->magFilter, 1);
    EXPECT_EQ(texture->mipFilter, 3);
    EXPECT_EQ(texture->useMipmap, 0);
    EXPECT_EQ(texture->wrapU, 2);
    EXPECT_EQ(texture->wrapV, 2);
    EXPECT_EQ(texture->anisoNumber, 1);
    EXPECT_EQ(texture->lodBias, 0.0f);
    EXPECT_EQ(texture->textureID, 0);
    EXPECT_EQ(texture->textureType, 0);
    // Only the settings are filled in so far; the GL texture is made separately and handed over
    // with setTextureName.
    EXPECT_EQ(texture->getTextureName(), 0u);

    // Lockable: the renderer's creation path, then the program's writes.
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    texture->setTextureName(name, GL_TEXTURE_2D);
    texture->width = 2;
    texture->height = 2;
    texture->format = 1;
    // Locking has nothing to hand out until a lock buffer has been set.
    EXPECT_EQ(texture->lockImage(nullptr, 0), nullptr);
    uint8_t buffer[16];
    // Gives 3, 19, 35 up to 243: sixteen different values that fit a byte, so a texel or channel
    // out of place is noticed.
    for (int i = 0; i < 16; ++i) buffer[i] = static_cast<uint8_t>(i * 16 + 3);
    texture->setLockBuffer(buffer);
    EXPECT_EQ(texture->lockImage(nullptr, 5), buffer);
    // Writes to the lock buffer reach GL only here: unlocking level 0 uploads the buffer.
    texture->unlockImage(0);
    EXPECT_EQ(texels(GL_TEXTURE_2D, name, GL_TEXTURE_2D, GL_RGBA, 2, 2), Bytes(buffer, buffer + 16));
    // Changes the buffer after the upload. If unlocking level 1 uploaded it as well, the first
    // byte read back would be 0xEE and not 3.
    buffer[0] = 0xEE;
    texture->unlockImage(1);  // other levels are left alone
    EXPECT_EQ(texels(GL_TEXTURE_2D, name, GL_TEXTURE_2D, GL_RGBA, 2, 2)[0], 3);

    // The state list is the texture's; the GL texture is not.
    const GLuint list = glGenLists(1);
    texture->setStateListName(list);
    texture->terminate();
    EXPECT_EQ(texture->getStateListName(), 0u);
    EXPECT_FALSE(glIsList(list));
    EXPECT_TRUE(glIsTexture(name));
    // The list name is already 0, so a second terminate has nothing left to delete.
    texture->terminate();
    // The texture never owned the GL object, so the test that generated it deletes it.
    glDeleteTextures(1, &name);
    texture->unlink();
}

TEST_F(SceneGl, BlendGeometriesAreTracedAndDoNotHinderTheLoad) {
    _sSceneDatabase* scene = scenefixture::buildScene();
    _sDisplayList* list = scene->getDisplayList(0);
    _sGeometry* geometry = scene->getGeometry(0);
    // Through the field record: two lines around each store.
    const auto* field = static_cast<const pelorin::ObjectArrayFieldAbstract*>(
        _sDisplayList::__pClassObject->getFieldByName("blendGeometry"));
    ASSERT_NE(field, nullptr);
    // The field record works on any object of its class, so the list is passed to each call. Going
    // through the record is what produces the trace.
    field->setArraySize(list, 3);
    char address[32];
    std::snprintf(address, sizeof(address), "%p", static_cast<void*>(list));
    std::string expected;
    testsupport::StdoutCapture capture;
    for (int i = 0; i < 3; ++i) {
        field->setByIndex(list, i, geometry);
        for (const char* mark : {"<<", ">>"})
            expected += std::string(mark) + " blendGeometryField::setByIndex(" + address + ") index=" +
                        std::to_string(i) + "\n";
    }
    // Each store gives a "<<" line and a ">>" line with the same text, so three stores make six
    // lines in the order of the indices.
    EXPECT_EQ(capture.stop(), expected);

    // A file with blend geometries loads and initialises; its trace comes
    // in pairs around each element.
    const Bytes file = scenefixture::writeScene(scene, "qfo");
    scene->unlink();
    testsupport::StdoutCapture loading;
    _sSceneDatabase* db = _sSceneDatabase::createFromMemory(file.data(), static_cast<uint32_t>(file.size()), 0, 0);
    // Stopped before the checks so that their messages stay out of the captured text.
    const std::string out = loading.stop();
    ASSERT_NE(db, nullptr);
    EXPECT_TRUE(initialised(db));
    ASSERT_EQ(db->getDisplayList(0)->blendGeometry.count, 3);
    EXPECT_EQ(db->getDisplayList(0)->blendGeometry.data[2], db->getGeometry(0));
    std::snprintf(address, sizeof(address), "%p", static_cast<void*>(db->getDisplayList(0)));
    const std::string pair0 = std::string("<< blendGeometryField::setByIndex(") + address + ") index=0\n>> " +
                              "blendGeometryField::setByIndex(" + address + ") index=0\n";
    // rfind with position 0 can match only at the very start, so this asks whether the output
    // begins with the first pair. The lines after it are left open and printed if the check fails.
    EXPECT_EQ(out.rfind(pair0, 0), 0u) << out;
}

}  // namespace
