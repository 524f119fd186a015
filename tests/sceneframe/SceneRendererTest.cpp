// The renderer hub without GL: its records, feature switches, shader
// sources, bone records from skeletons, and the per-frame hand-over.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "runtime/object/ClassObject.h"
#include "sceneframe/Batch.h"
#include "sceneframe/Bone.h"
#include "sceneframe/Light.h"
#include "sceneframe/Material.h"
#include "sceneframe/Shape.h"
#include "sceneframe/Scene.h"
#include "src/serial/Bone.h"
#include "src/serial/DisplayList.h"
#include "src/serial/Geometry.h"
#include "src/serial/Shape.h"
#include "src/serial/State.h"
#include "src/serial/VertexArray.h"
#include "src/serial/SceneDatabase.h"
#include "src/serial/ShapeHeader.h"
#include "src/serial/Skeleton.h"
#include "src/serial/Texture.h"
#include "tests/runtime/file/FileFixture.h"
#include "tests/src/serial/SerialTestSupport.h"
#include "tools/writers/SceneFixture.h"
#include "tests/support/ScopedEnv.h"

namespace {

using KScene::Bone;
using KScene::RenderConfig;
using KScene::Scene;
using _sSerial::_sBone;
using _sSerial::_sVariant;

// The renderer for one test, made and deleted as the framework does.
struct Renderer {
    // A null config makes the hub start from its default RenderConfig. The constructor sets the
    // one static instance, so a test keeps a single Renderer alive at a time, and declares it
    // before its Skeleton so that the skeleton is destroyed first.
    explicit Renderer(const RenderConfig* config = nullptr) { Scene::initialize(config); }
    ~Renderer() { Scene::terminate(); }
    // Copying is barred because a copy's destructor would terminate the shared renderer while the
    // original was still using it.
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;
    // Both operators go through the static instance, as the wrapper stores nothing itself. Tests
    // write &*r where Shape::init wants a plain pointer to the hub.
    Scene& operator*() const { return *Scene::instance_; }
    Scene* operator->() const { return Scene::instance_; }
};

// The other fields keep their RenderConfig defaults, so a table row differs from the default
// renderer in its option word alone.
RenderConfig withOption(uint32_t option) {
    RenderConfig config;
    config.option = option;
    return config;
}

// A database with one skeleton whose bones the test links and decorates.
class Skeleton {
public:
    // Builds the database by hand: one shape header, shared by all the bones, and one skeleton.
    // The object system has to be started before the first createObject. The bones are left
    // unlinked, so a test shapes its own tree with link().
    explicit Skeleton(int bones) {
        serialtest::startObjectSystem();
        db = pelorin::createObject<_sSerial::_sSceneDatabase>();
        header = pelorin::createObject<_sSerial::_sShapeHeader>();
        // Four distinct values, so that the InheritanceAndValues test can tell that a bone
        // record's sphere came from this header in the right order.
        header->BSphere = {1.0f, 2.0f, 3.0f, 4.0f};
        db->shapeHeader.setArraySize(1);
        db->shapeHeader.data[0] = header;
        auto* skeleton = pelorin::createObject<_sSerial::_sSkeleton>();
        skeleton->bone.setArraySize(bones);
        for (int i = 0; i < bones; ++i) {
            skeleton->bone.data[i] = pelorin::createObject<_sBone>();
            // A bone gets a record when it has a shape header; a test that wants a bone without
            // one sets this pointer back to null.
            skeleton->bone.data[i]->shapeHeader = header;
        }
        db->skeleton.setArraySize(1);
        db->skeleton.data[0] = skeleton;
    }
    // Releases the database made in the constructor. A test that registered it with the renderer
    // withdraws it first.
    ~Skeleton() { db->unlink(); }
    Skeleton(const Skeleton&) = delete;
    Skeleton& operator=(const Skeleton&) = delete;

    _sBone* bone(int i) const { return db->skeleton.data[0]->bone.data[i]; }
    // Child c of parent p, after the earlier children.
    void link(int p, int c) const {
        // The slot points at the link to be filled, so the first child and later siblings need no
        // separate cases. After link(0, 1), link(0, 3) finds bone 0's child taken, steps to bone
        // 1's sibling and writes bone 3 there. The sibling chain must end in null or the loop
        // would not stop.
        _sBone** slot = &bone(p)->child;
        while (*slot != nullptr) slot = &(*slot)->sibling;
        *slot = bone(c);
        bone(c)->parent = bone(p);
    }
    // The type of the literal picks the overload and so the kind of variant stored: 1 makes an
    // integer parameter and 0.5f a float one. A double such as 0.5 would be ambiguous and not
    // compile.
    void param(int i, const char* name, int32_t v) const {
        scenefixture::addParameter(bone(i)->userParameter, name, _sVariant(v));
    }
    void param(int i, const char* name, float v) const {
        scenefixture::addParameter(bone(i)->userParameter, name, _sVariant(v));
    }

    _sSerial::_sSceneDatabase* db;
    _sSerial::_sShapeHeader* header;
};

TEST(SceneRecords, DefaultsAndSetters) {
    KScene::GlareParam glare;
    EXPECT_EQ(glare.scale, 0.0f);
    EXPECT_EQ(glare.bias, 0.0f);
    KScene::GlareParam set(2.0f, 3.0f);
    EXPECT_EQ(set.scale, 2.0f);
    EXPECT_EQ(set.bias, 3.0f);

    KScene::DofParam dof;
    EXPECT_EQ(std::vector<float>(dof.value, dof.value + 4), (std::vector<float>{1000, 0, 0, 0}));
    KScene::DofParam near(10.0f, 4.0f, 2.0f);
    // The third value is the negated quotient of the second and third arguments, here -(4 / 2) =
    // -2, and the divisor itself is kept as the fourth.
    EXPECT_EQ(std::vector<float>(near.value, near.value + 4), (std::vector<float>{10, 4, -2, 2}));
    // A zero divisor stores 0, never an infinity or a NaN.
    near.set(10.0f, 4.0f, 0.0f);
    EXPECT_EQ(near.value[2], 0.0f);
    // Negative zero compares equal to zero, so the check above would let -0 pass; the sign bit has
    // to be looked at separately.
    EXPECT_FALSE(std::signbit(near.value[2]));

    KScene::MainLight light;
    EXPECT_EQ(std::vector<float>(light.direction, light.direction + 3), (std::vector<float>{1, 1, 1}));
    EXPECT_EQ(std::vector<float>(light.colour, light.colour + 3), (std::vector<float>{1, 1, 1}));
    EXPECT_EQ(std::vector<float>(light.ambient, light.ambient + 3), (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(light.diffuseEngineTexture, nullptr);
    EXPECT_EQ(light.specularEnvironment, nullptr);
}

TEST(SceneRenderer, LifeCycleAndFrameValueDefaults) {
    // The instance is process-wide, so this also relies on the tests run before in the same
    // process having terminated theirs.
    EXPECT_EQ(Scene::instance_, nullptr);
    {
        Renderer r;
        ASSERT_NE(Scene::instance_, nullptr);
        // Starting the renderer installs the two database hooks and terminating it sets them back
        // to null, which the checks after the inner scope confirm.
        EXPECT_NE(_sSerial::_sSceneDatabase::_fpPostCreate, nullptr);
        EXPECT_NE(_sSerial::_sSceneDatabase::_fpPreDestroy, nullptr);
        // A braced list in a range-for needs elements of one type; as_const turns the pending
        // record's pointer into the same pointer-to-const as the current one's.
        for (const Scene::FrameValues* v : {&r->currentFrameValues(), &std::as_const(r->pendingFrameValues())}) {
            EXPECT_EQ(v->glare.scale, 0.0f);
            EXPECT_EQ(v->dof.value[0], 1000.0f);
            EXPECT_EQ(v->afterimageA, 1.0f);
            EXPECT_EQ(v->afterimageB, 0.0f);
            EXPECT_EQ(v->noise, 0.0f);
        }
        EXPECT_EQ(r->sceneManagerIdForPostEffect(), 1);
        EXPECT_EQ(r->getShadowmapSampleNumber(), 1);
        ASSERT_EQ(r->light().mainLights.size(), 1u);
        ASSERT_EQ(r->light().pendingMainLights.size(), 1u);
    }
    EXPECT_EQ(Scene::instance_, nullptr);
    EXPECT_EQ(_sSerial::_sSceneDatabase::_fpPostCreate, nullptr);
    EXPECT_EQ(_sSerial::_sSceneDatabase::_fpPreDestroy, nullptr);
    Scene::terminate();  // none: no effect
}

TEST(SceneRenderer, FeatureWordFromOptions) {
    {
        // No configuration: the default one (no colour conversion, no
        // noise, the rest on).
        Renderer r;
        EXPECT_EQ(r->feature, 0x997u);
        EXPECT_EQ(r->config().option, RenderConfig().option);
    }
    // Option bits switch features off. Against the default 0x997, option 0x10 clears feature 0x1,
    // 0x40 clears 0x2, 0x1000 clears 0x80 and 0x20 clears 0x84, which is its own 0x4 plus that
    // same 0x80. The default option 0x18000 holds two such bits: leaving out 0x8000 adds feature
    // 0x1000, and leaving out 0x10000 adds 0x2000.
    struct Case {
        uint32_t option;
        uint32_t feature;
    } cases[] = {
        {0x18000, 0x997},
        {0x0, 0x3997},
        {0x18000 | 0x10, 0x996},
        {0x18000 | 0x40, 0x995},
        // Self shadow off takes the hardware shadow map with it.
        {0x18000 | 0x20, 0x913},
        {0x18000 | 0x1000, 0x917},
        {0x18000 | 0x100, 0x987},
        {0x18000 | 0x2000, 0x897},
        {0x18000 | 0x4000, 0x197},
        {0x10000, 0x1997},
        {0x8000, 0x2997},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        RenderConfig config = withOption(c.option);
        // The feature word is worked out when the renderer starts, so each row needs a new one;
        // the previous row's is terminated at the end of its loop pass.
        Renderer r(&config);
        EXPECT_EQ(r->feature, c.feature);
        const bool conversion = (c.feature & Scene::FEATURE_COLOR_CONVERSION) != 0;
        // With the feature off the matrix has zeros on its diagonal rather than an identity, so it
        // is usable only when the feature bit is set.
        EXPECT_EQ(r->colourConversion().m[0][0], conversion ? 1.0f : 0.0f);
        EXPECT_EQ(r->colourConversion().m[1][1], conversion ? 1.0f : 0.0f);
    }
}

TEST(SceneRenderer, LoadFile) {
    filetest::TempDir dir;
    const std::string path = dir.write("source.fx", {'a', 'b', 'c'});
    // A value that no load could give, so the check below proves that loadFile wrote the size.
    int size = -5;
    char* data = Scene::loadFile(size, path.c_str());
    ASSERT_NE(data, nullptr);
    // The size counts two zero bytes appended to the file's own: 3 + 2 = 5. The buffer belongs to
    // the caller, who frees it with delete[].
    EXPECT_EQ(size, 5);
    // Both strings are built with an explicit length, as the zero bytes at the end would otherwise
    // be left out of the comparison.
    EXPECT_EQ(std::string(data, 5), std::string("abc\0\0", 5));
    delete[] data;

    const std::string empty = dir.write("empty.fx", {});
    data = Scene::loadFile(size, empty.c_str());
    ASSERT_NE(data, nullptr);
    // An empty file is a success and still gives the two closing zeros, which sets it apart from a
    // missing file's null.
    EXPECT_EQ(size, 2);
    delete[] data;

    // The marker value shows that a failed load leaves the caller's size as it was.
    size = 77;
    EXPECT_EQ(Scene::loadFile(size, (dir.path() + "/missing.fx").c_str()), nullptr);
    EXPECT_EQ(size, 77);
    EXPECT_EQ(Scene::loadFile(size, dir.path().c_str()), nullptr);  // a folder is no source
    EXPECT_EQ(size, 77);
}

// The folder: "shader" under the working directory first, else KIV_DIR's.
TEST(SceneRenderer, ShaderSources) {
    static const char* const kNames[] = {"main_v.fx",      "main_p.fx",      "no_transform_v.fx",
                                         "convolution_p.fx", "synthesis_v.fx", "synthesis_p.fx"};
    filetest::TempDir local, kiv;
    // Both shader folders exist from the start, so the outcomes below depend on the files in them
    // and not on the folders.
    ASSERT_EQ(::mkdir((local.path() + "/shader").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((kiv.path() + "/shader").c_str(), 0700), 0);
    for (const char* name : kNames) kiv.write(std::string("shader/") + name, {'x'});
    char here[4096];
    // The working directory belongs to the whole process, so it is saved here and put back at the
    // end, before the temporary folders go out of scope.
    ASSERT_NE(::getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(::chdir(local.path().c_str()), 0);
    {
        testsupport::ScopedEnv env("KIV_DIR", nullptr);
        Renderer r;
        // The local "shader" folder is there but empty, and is not chosen: a folder counts once
        // main_p.fx is found in it.
        EXPECT_TRUE(r->shaderFolder().empty());
        EXPECT_FALSE(r->shaderSourcesRead());
    }
    {
        testsupport::ScopedEnv env("KIV_DIR", kiv.path().c_str());
        Renderer r;
        EXPECT_EQ(r->shaderFolder(), kiv.path() + "/shader");
        EXPECT_TRUE(r->shaderSourcesRead());
    }
    // A local main_p.fx wins even though the other local sources are
    // missing: the renderer runs on without sources.
    local.write("shader/main_p.fx", {'x'});
    {
        testsupport::ScopedEnv env("KIV_DIR", kiv.path().c_str());
        Renderer r;
        // The folder is kept as the relative path, so it holds good only while the working
        // directory stays the same.
        EXPECT_EQ(r->shaderFolder(), "shader");
        EXPECT_FALSE(r->shaderSourcesRead());
    }
    for (const char* name : kNames) local.write(std::string("shader/") + name, {'x'});
    {
        // No environment override is needed here, because the local folder is tried first whatever
        // KIV_DIR holds.
        Renderer r;
        EXPECT_TRUE(r->shaderSourcesRead());
    }
    ASSERT_EQ(::chdir(here), 0);
}

// One bone's parameters against the features: the flags of its record.
TEST(SceneBones, FlagTable) {
    // One row sets one parameter on a lone bone. The three caster parameters give 0x200 plus a bit
    // of their own, such as 0x201 for SelfShadowModel; switching the feature off removes that bit
    // but leaves 0x200. A value of 0 sets nothing, 2 counts like 1, names are case-sensitive, and
    // HairModel keeps its flag even under option 0x4000.
    struct Case {
        const char* name;
        int32_t value;
        uint32_t option;
        unsigned flags;
    } cases[] = {
        {"ReceiveSelfShadow", 1, 0x18000, 0x40},
        {"ReceiveSelfShadow", 1, 0x18000 | 0x20, 0x0},
        {"ReceiveSelfShadow", 0, 0x18000, 0x0},
        {"SelfShadowModel", 1, 0x18000, 0x201},
        {"SelfShadowModel", 1, 0x18000 | 0x20, 0x200},
        {"SelfShadowModel", 0, 0x18000, 0x0},
        {"ReceivePlanarShadow", 2, 0x18000, 0x20},
        {"ReceivePlanarShadow", 1, 0x18000 | 0x100, 0x0},
        {"PlanarShadowModel", 1, 0x18000, 0x204},
        {"PlanarShadowModel", 1, 0x18000 | 0x100, 0x200},
        {"DofModel", 1, 0x18000, 0x208},
        {"DofModel", 1, 0x18000 | 0x40, 0x200},
        {"BackgroundModel", 1, 0x18000, 0x400},
        {"HairModel", 1, 0x18000, 0x800},
        {"HairModel", 1, 0x18000 | 0x4000, 0x800},
        {"hairmodel", 1, 0x18000, 0x0},
        {"Glare", 1, 0x18000, 0x0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " option " + std::to_string(c.option));
        RenderConfig config = withOption(c.option);
        Renderer r(&config);
        Skeleton s(1);
        s.param(0, c.name, c.value);
        // The bones' parameters are read here, so they have to be added to the skeleton before
        // this call.
        r->addDatabase(s.db);
        Bone* bone = r->getBone(s.bone(0));
        ASSERT_NE(bone, nullptr);
        EXPECT_EQ(bone->flags(), c.flags);
        // Being a silhouette is bit 0x200 alone, so it stays true for a caster whose feature is
        // off.
        EXPECT_EQ(bone->isSilhouette(), (c.flags & 0x200) != 0);
        r->removeDatabase(s.db);
    }
}

// root(Background, bias, hair) -> a (no shape header; SelfShadowModel)
// -> b; root -> c. Flags flow down through a bone without a record; bias
// and hair values stay with their bone.
TEST(SceneBones, InheritanceAndValues) {
    Renderer r;
    Skeleton s(4);
    s.link(0, 1);
    s.link(1, 2);
    s.link(0, 3);
    s.bone(1)->shapeHeader = nullptr;
    s.param(0, "BackgroundModel", 1);
    s.param(0, "ShadowMapBias", 0.5f);
    s.param(0, "ShadowMapBias", 0.25f);  // the later one counts
    s.param(0, "HairStretch", 1.0f);
    s.param(0, "HairInterpolation", 0.5f);
    s.param(1, "SelfShadowModel", 1);
    s.param(3, "HairGravity", -1.0f);
    r->addDatabase(s.db);
    // Three records for four bones, as bone 1 has lost its shape header.
    EXPECT_EQ(r->boneCount(), 3u);
    EXPECT_EQ(r->getBone(s.bone(1)), nullptr);
    Bone* root = r->getBone(s.bone(0));
    Bone* b = r->getBone(s.bone(2));
    Bone* c = r->getBone(s.bone(3));
    ASSERT_TRUE(root != nullptr && b != nullptr && c != nullptr);
    EXPECT_EQ(root->flags(), 0x400u);
    // 0x400 comes from the root's BackgroundModel and 0x201 from SelfShadowModel on bone 1, though
    // bone 1 has no record to hold it.
    EXPECT_EQ(b->flags(), 0x601u);
    // Bone 3 is a sibling of bone 1, so it takes the root's flag and nothing of bone 1's.
    EXPECT_EQ(c->flags(), 0x400u);
    EXPECT_EQ(root->shadowMapBias(), 0.25f);
    EXPECT_EQ(root->deformableParam().stretch, 1.0f);
    EXPECT_EQ(root->deformableParam().interpolation, 0.5f);
    // The default, not the root's 0.25. The stretch and bend values below are defaults too:
    // setting one hair value on a bone leaves its others alone.
    EXPECT_EQ(b->shadowMapBias(), 0.9999f);
    EXPECT_EQ(b->deformableParam().stretch, 0.04f);
    EXPECT_EQ(c->deformableParam().gravity, -1.0f);
    EXPECT_EQ(c->deformableParam().bend, 0.07f);
    EXPECT_EQ(std::vector<float>(root->boundingSphere(), root->boundingSphere() + 4),
              (std::vector<float>{1, 2, 3, 4}));

    // Registered again: the records already there stay.
    r->addDatabase(s.db);
    // The same pointer, not just equal contents, so pointers to records that callers hold survive
    // a second registration.
    EXPECT_EQ(r->getBone(s.bone(0)), root);
    // The game switches the self shadow off before loading: later skeletons
    // register without it.
    r->feature &= ~Scene::FEATURE_SELF_SHADOW;
    Skeleton later(1);
    later.param(0, "SelfShadowModel", 1);
    r->addDatabase(later.db);
    // The feature word is consulted at registration, so the caster keeps 0x200 but lacks 0x1, as
    // in the flag table's row with option 0x20.
    EXPECT_EQ(r->getBone(later.bone(0))->flags(), 0x200u);

    r->removeDatabase(s.db);
    // Removal takes away the three records of this database and leaves the later one's.
    EXPECT_EQ(r->boneCount(), 1u);
    r->removeDatabase(later.db);
    EXPECT_EQ(r->boneCount(), 0u);
}

// Links from a file may loop; the walk visits each bone once.
TEST(SceneBones, LoopingLinksEnd) {
    Renderer r;
    Skeleton s(3);
    s.link(0, 1);
    s.link(1, 2);
    // Bone 2 now leads back to the root through its child link and to itself through its sibling
    // link, so a walk that followed links without marking bones would not return.
    s.bone(2)->child = s.bone(0);
    s.bone(2)->sibling = s.bone(2);
    r->addDatabase(s.db);
    EXPECT_EQ(r->boneCount(), 3u);
    // Withdrawal has to end on the looping links as well, so it runs before they are cut.
    r->removeDatabase(s.db);
    // The links are restored to a plain chain before the destructor unlinks the database.
    s.bone(2)->child = nullptr;
    s.bone(2)->sibling = nullptr;
}

// The engine's hook registers and withdraws a database's bones.
TEST(SceneBones, DatabaseHooks) {
    Renderer r;
    Skeleton s(2);
    s.link(0, 1);
    // Calls the hook through the engine's static pointer, which is null unless a renderer exists;
    // r therefore has to be alive for both calls.
    _sSerial::_sSceneDatabase::_fpPostCreate(s.db);
    EXPECT_EQ(r->boneCount(), 2u);
    _sSerial::_sSceneDatabase::_fpPreDestroy(s.db);
    EXPECT_EQ(r->boneCount(), 0u);
}

TEST(SceneHandOver, FrameValuesReachTheNextRender) {
    Renderer r;
    // The update phase writes the pending record while rendering reads the current one. The flip
    // in executeInDrawPhase is what turns these writes into current values.
    r->pendingFrameValues().glare = {0.5f, 0.25f};
    r->pendingFrameValues().dof.set(1.0f, 2.0f, 4.0f);
    r->pendingFrameValues().afterimageA = 0.5f;
    r->pendingFrameValues().noise = 0.75f;
    r->light().pendingMainLights[0].colour[0] = 0.5f;
    // Changed in the update phase: this frame's render does not see it.
    EXPECT_EQ(r->currentFrameValues().glare.scale, 0.0f);
    EXPECT_EQ(r->light().mainLights[0].colour[0], 1.0f);
    Scene::executeInDrawPhase();
    EXPECT_EQ(r->currentFrameValues().glare.scale, 0.5f);
    EXPECT_EQ(r->currentFrameValues().glare.bias, 0.25f);
    // From dof.set(1, 2, 4): -(2 / 4) = -0.5.
    EXPECT_EQ(r->currentFrameValues().dof.value[2], -0.5f);
    EXPECT_EQ(r->currentFrameValues().afterimageA, 0.5f);
    EXPECT_EQ(r->currentFrameValues().noise, 0.75f);
    EXPECT_EQ(r->light().mainLights[0].colour[0], 0.5f);
    Scene::executeInDrawPhase();  // back to index 0 for the next test
}

TEST(SceneHandOver, CaptureRequests) {
    Renderer r;
    // The buffer index outlives a renderer, so the slots are addressed relative to it. Slot i
    // holds a plain frame request and slot i + 2 the complete-frame request of the same buffer;
    // asking for one withdraws the other.
    const int i = Scene::bufferIndex();
    r->captureFrame();
    EXPECT_TRUE(r->captureRequest(i));
    r->captureCompleteFrame();
    EXPECT_FALSE(r->captureRequest(i));
    EXPECT_TRUE(r->captureRequest(i + 2));
    r->captureFrame();
    EXPECT_TRUE(r->captureRequest(i));
    EXPECT_FALSE(r->captureRequest(i + 2));
    r->captureCompleteFrame();
    r->saveCompleteFrameToFile("frame.bmp");
    EXPECT_EQ(r->captureFileName(), "frame.bmp");
    // The render after the flip takes the complete-frame request.
    Scene::executeInDrawPhase();
    // Rendering works on the buffer filled before the flip, so postRender clears the request in
    // slot i + 2 although the current index has moved on. The file name is cleared with it.
    Scene::postRender();
    EXPECT_FALSE(r->captureRequest(i + 2));
    EXPECT_TRUE(r->captureFileName().empty());
    // A second flip brings the shared buffer index back to where the test found it.
    Scene::executeInDrawPhase();
}

TEST(SceneShaders, GamePairs) {
    const std::vector<unsigned> vs = {
        0x0,     0x1,     0x100,   0x101,   0x20,    0x20003, 0x22b05, 0x28,    0x28401, 0x28461, 0x28c00, 0x2a4e05,
        0x2a4e65, 0x38,   0x40000, 0x40008, 0x40018, 0xa4405, 0xa441d, 0xa4465, 0xa447d, 0xa4c05, 0xa4c65, 0xa4e05,
        0xa4e0d, 0xa4e1d, 0xa4e65, 0xa4e6d, 0xa4e7d, 0xa8401, 0xa8461, 0xa8c01, 0xa8c19, 0xa8c61, 0xa8c79, 0xa8e01,
        0xa8e61, 0xa9c00, 0xa9c60, 0xb1201, 0xb1203, 0xb1281, 0xb1283, 0xb9e01, 0xb9e61};
    std::vector<unsigned> ps(70);
    // Distinct values, so a pair shows exactly which pixel entry it was made from.
    for (unsigned i = 0; i < 70; ++i) ps[i] = 0x1000 + i;
    ASSERT_EQ(vs.size(), 45u);
    auto pairs = Scene::shaderPairs(vs.data(), 45, ps.data(), 70);
    ASSERT_EQ(pairs.size(), 70u);
    for (unsigned i = 0; i < 45; ++i) EXPECT_EQ(pairs[i], std::make_pair(vs[i], ps[i]));
    // The shorter list is padded with its last entry: from index 45 on, the pixel keys are paired
    // with vs[44], which is 0xb9e61.
    for (unsigned i = 45; i < 70; ++i) EXPECT_EQ(pairs[i], std::make_pair(0xb9e61u, ps[i]));
    // The other way round, and nothing to pair.
    pairs = Scene::shaderPairs(ps.data(), 3, vs.data(), 2);
    // Three against two: the third pair repeats vs[1], so padding works for either list.
    EXPECT_EQ(pairs, (std::vector<std::pair<unsigned, unsigned>>{{ps[0], vs[0]}, {ps[1], vs[1]}, {ps[2], vs[1]}}));
    // An empty list has no last entry to repeat, so there are no pairs; a negative count is
    // treated the same way.
    EXPECT_TRUE(Scene::shaderPairs(vs.data(), 0, ps.data(), 5).empty());
    EXPECT_TRUE(Scene::shaderPairs(vs.data(), 5, ps.data(), -1).empty());
}

TEST(SceneFrameBuffers, Records) {
    // The first flag asks for depth and the second for stencil, hence 24 and 0 bits. This form
    // makes a target of its own and leaves the texture pointers null.
    auto param = Scene::frameBufferParam(640, 480, true, 7, false, 4);
    EXPECT_EQ(param.ulWidth, 640u);
    EXPECT_EQ(param.ulHeight, 480u);
    EXPECT_EQ(param.ulSampleCount, 4u);
    EXPECT_EQ(param.ulReserved, 0u);
    EXPECT_EQ(param.format, 7u);
    EXPECT_EQ(param.ucDepthBits, 24);
    EXPECT_EQ(param.ucStencilBits, 0);
    EXPECT_FALSE(param.bDirectTextureRendering);
    EXPECT_EQ(param.pColorTexture, nullptr);

    serialtest::startObjectSystem();
    auto* colour = pelorin::createObject<_sSerial::_sTexture>();
    auto* depth = pelorin::createObject<_sSerial::_sTexture>();
    colour->width = 256;
    colour->height = 128;
    colour->format = 3;
    // This form takes size and format from the colour texture and renders straight into it. A
    // depth texture brings 24 depth bits, and the flag brings 8 stencil bits.
    param = Scene::frameBufferParam(colour, depth, true);
    EXPECT_EQ(param.ulWidth, 256u);
    EXPECT_EQ(param.ulHeight, 128u);
    EXPECT_EQ(param.format, 3u);
    EXPECT_EQ(param.ulSampleCount, 0u);
    EXPECT_EQ(param.ucDepthBits, 24);
    EXPECT_EQ(param.ucStencilBits, 8);
    EXPECT_TRUE(param.bDirectTextureRendering);
    EXPECT_EQ(param.pColorTexture, colour);
    EXPECT_EQ(param.pDepthTexture, depth);
    // Without a depth texture the record has no depth bits.
    EXPECT_EQ(Scene::frameBufferParam(colour, nullptr, false).ucDepthBits, 0);
    // The record holds plain pointers to both textures, so they are released after its last use.
    colour->unlink();
    depth->unlink();
}

// The fixture scene's opaque shape under changed layouts, flags and
// states: the keys each pass slot is asked for. The material's own keys come
// from the render state: constant lighting alone gives none; a normal map
// gives vertex 0x2004, pixel 0x410000; a normal map with an environment cube
// map and a glare value gives vertex 0x84604, pixel 0x423808.
TEST(SceneShapes, KeyTable) {
    enum Look { PLAIN, NORMAL_MAP, NORMAL_ENV_GLARE };
    // Blend bits in desc count only when blend is true, and the highest wins: 0x400 gives vertex
    // bit 0x8, 0x800 gives 0x10 and 0x1000 gives 0x18. So the colour row is 0x20000 | 0x100 | 0x60
    // | 0x18 = 0x20178, with 0x100 for colour and 0x60 for self shadow. Rows with material keys
    // add them in: 0x84604 | 0x20001 = 0xA4605.
    struct Case {
        const char* what;
        uint32_t desc;
        bool blend;
        uint8_t fill;
        unsigned flags;
        uint32_t option;
        Look look;
        bool dynamic, morph;
        // main, second, depth, planar: {vs, ps}, {0, 0} when absent
        unsigned keys[4][2];
        // Slots that a row leaves out of keys are zero-initialised, which the loop below reads as
        // absent.
        bool alpha, keyFlag;
    } cases[] = {
        {"opaque", 0x23, false, 0, 0, 0x18000, PLAIN, false, false, {{0x20001, 0x400}}, true, false},
        {"no glare", 0x22, false, 0, 0, 0x18010, PLAIN, false, false, {{0x20001, 0x0}}, false, false},
        {"no normals", 0x20, false, 2, 0, 0x18000, NORMAL_ENV_GLARE, false, false, {{0x1, 0x800}, {0x1, 0xC00}}, false, false},
        {"key flag, second pass", 0x23, false, 2, 0, 0x18000, NORMAL_ENV_GLARE, false, false, {{0xA4605, 0x423808}, {0x1, 0xC00}}, false, true},
        {"blend 3, colour, self shadow", 0x1000 | 0x800 | 0x8 | 0x2, true, 1, 0x40, 0x18000, PLAIN, false, false, {{0x20178, 0x20000080}}, false, false},
        {"blend 2", 0x800 | 0x400 | 0x2, true, 1, 0, 0x18000, PLAIN, false, false, {{0x20010, 0}}, false, false},
        {"blend 1", 0x400 | 0x2, true, 1, 0, 0x18000, PLAIN, false, false, {{0x20008, 0}}, false, false},
        {"not blended", 0x1000 | 0x2, false, 1, 0, 0x18000, PLAIN, false, false, {{0x20000, 0}}, false, false},
        {"planar receiver, two uv sets", 0x62, false, 0, 0x20, 0x18000, PLAIN, false, false, {{0x20083, 0x600}}, true, false},
        {"silhouette caster", 0x22, false, 0, 0x205, 0x18000, PLAIN, false, false, {{}, {}, {0x20021, 0x40}, {0x60001, 0x1000000}}, false, false},
        {"silhouette alone", 0x22, false, 0, 0x200, 0x18000, PLAIN, false, false, {}, false, false},
        {"dof silhouette", 0x22, false, 0, 0x208, 0x18000, PLAIN, false, false, {{}, {}, {0x20021, 0x40}}, false, false},
        {"morph with normal map", 0x22, false, 0, 0, 0x18000, NORMAL_MAP, false, true, {{0x222005, 0x410400}}, true, false},
        {"hair, dynamic", 0x2A, false, 0, 0x800, 0x18000, PLAIN, true, false, {{0x20001, 0x400}}, true, false},
        {"hair, static", 0x2A, false, 0, 0x800, 0x18000, PLAIN, false, false, {{0x20101, 0x20000400}}, true, false},
    };
    serialtest::startObjectSystem();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RenderConfig config = withOption(c.option);
        Renderer r(&config);
        _sSerial::_sSceneDatabase* db = scenefixture::buildScene();
        ASSERT_NE(db, nullptr);
        _sSerial::_sShape* engineShape = db->shapeHeader.data[0]->shape.data[0];
        _sSerial::_sState* state = engineShape->state;
        state->lightingModel = 2;
        // Drops the fixture's own parameters, so the material's keys come from the row's look
        // alone.
        state->userParameter.setArraySize(0);
        // The state does not hold its textures.
        _sSerial::_sTexture* normalMap = c.look != PLAIN ? scenefixture::buildTexture("normal", 2) : nullptr;
        state->texture.setArraySize(normalMap != nullptr ? 1 : 0);
        if (normalMap != nullptr) state->texture.setByIndex(0, normalMap);
        if (c.look == NORMAL_ENV_GLARE) {
            scenefixture::addParameter(state->userParameter, "EnvCubeMap", _sSerial::_sVariant(int32_t{1}));
            scenefixture::addParameter(state->userParameter, "Glare", _sSerial::_sVariant(0.5f));
        }
        // Registering makes the material from the state, so textures and parameters are set above.
        // The fill type, layout and geometry flags changed below are meant for the separate shape
        // that init builds.
        r->addDatabase(db);
        state->fillType = c.fill;
        _sSerial::_sGeometry* geometry = engineShape->displayList->geometry;
        geometry->vertexDesc = c.desc;
        if (c.dynamic) geometry->flag |= _sSerial::_sGeometry::kFLAG_DYNAMIC;
        if (c.morph) {
            engineShape->displayList->blendGeometry.setArraySize(1);
            // The geometry serves as its own morph target; having one is enough to make the shape
            // dynamic without the geometry's flag.
            engineShape->displayList->blendGeometry.data[0] = geometry;
        }
        KScene::Material* material = r->getMaterial(state);
        ASSERT_NE(material, nullptr);

        KScene::Shape shape;
        // The flags and the blend switch are passed by hand instead of coming from a bone record
        // and a shape header, so a row can combine them freely.
        shape.init(engineShape, c.flags, &*r, c.blend, nullptr);
        const int slots[4] = {KScene::Shape::MAIN, KScene::Shape::SECOND, KScene::Shape::DEPTH,
                              KScene::Shape::PLANAR_SHADOW};
        for (int i = 0; i < 4; ++i) {
            unsigned vs, ps;
            const bool wanted = c.keys[i][0] != 0 || c.keys[i][1] != 0;
            EXPECT_EQ(shape.slotKeys(slots[i], vs, ps), wanted) << "slot " << slots[i];
            // The keys are checked for absent slots too: slotKeys must set both to 0 even when it
            // returns false, as vs and ps start uninitialised.
            EXPECT_EQ(vs, c.keys[i][0]) << "slot " << slots[i];
            EXPECT_EQ(ps, c.keys[i][1]) << "slot " << slots[i];
        }
        unsigned vs, ps;
        EXPECT_FALSE(shape.slotKeys(KScene::Shape::PROJECTION_SHADOW, vs, ps));
        EXPECT_EQ(shape.alphaWriting(), c.alpha);
        EXPECT_EQ(shape.keyFlag(), c.keyFlag);
        EXPECT_EQ(shape.secondPass(), c.keys[1][1] != 0);
        EXPECT_EQ(shape.notTranslucent(), c.fill != 2);
        EXPECT_EQ(shape.material(), material);
        EXPECT_EQ(shape.isDynamic(), c.dynamic || c.morph);
        if (shape.isDynamic()) {
            ASSERT_NE(shape.vertexCopy(), nullptr);
            // Four vertices of 32 bytes: a dynamic shape starts with a copy equal to the engine's
            // array.
            EXPECT_EQ(std::memcmp(shape.vertexCopy(), geometry->getVertexArray()->getBuffer(), 4 * 32), 0);
        } else {
            EXPECT_EQ(shape.vertexCopy(), nullptr);
        }
        // The database is withdrawn while its states still exist, and unlinked after that. The
        // normal map goes last, because the state may point at it until then.
        r->removeDatabase(db);
        EXPECT_EQ(r->materialCount(), 0u);
        db->unlink();
        if (normalMap != nullptr) normalMap->unlink();
    }
}

// A dynamic geometry whose vertex array holds fewer records than it claims
// stays static: nothing is copied from past the array.
TEST(SceneShapes, ShortVertexArrayStaysStatic) {
    serialtest::startObjectSystem();
    Renderer r;
    _sSerial::_sSceneDatabase* db = scenefixture::buildScene();
    _sSerial::_sShape* engineShape = db->shapeHeader.data[0]->shape.data[0];
    engineShape->displayList->geometry->flag |= _sSerial::_sGeometry::kFLAG_DYNAMIC;
    // The fixture's array holds four vertices, far fewer than this count.
    engineShape->displayList->geometry->vertexNumber = 1000;
    KScene::Shape shape;
    shape.init(engineShape, 0, &*r, false, nullptr);
    EXPECT_FALSE(shape.isDynamic());
    EXPECT_EQ(shape.vertexCopy(), nullptr);
    db->unlink();
}

// A bone record holds one shape per engine shape, with the header's blend
// flag and the bone's flags.
TEST(SceneBones, ShapesFromTheHeader) {
    serialtest::startObjectSystem();
    Renderer r;
    _sSerial::_sSceneDatabase* db = scenefixture::buildScene();
    // The header flag and the geometry's 0x400 are both needed: together they add 0x8 to the
    // vertex key. With the bone's 0x40 giving 0x60, the expected key comes to 0x28469.
    db->shapeHeader.data[0]->flag |= _sSerial::_sShapeHeader::kFLAG_VERTEX_BLEND;
    db->geometry.data[0]->vertexDesc |= 0x400;
    r->addDatabase(db);
    EXPECT_EQ(r->materialCount(), 2u);
    _sSerial::_sBone* root = db->skeleton.data[0]->bone.data[0];
    Bone* bone = r->getBone(root);
    ASSERT_NE(bone, nullptr);
    EXPECT_EQ(bone->flags(), 0x40u);  // the fixture's "ReceiveSelfShadow" 1
    ASSERT_EQ(bone->shapeCount(), 2);
    // The index equal to the count is already out of range and gives null.
    EXPECT_EQ(bone->getShape(2), nullptr);
    unsigned vs, ps;
    ASSERT_TRUE(bone->getShape(0)->slotKeys(KScene::Shape::MAIN, vs, ps));
    // The Lambert material's own 0x8400 with the layout, blend and shadow bits.
    EXPECT_EQ(vs, 0x8400u | 0x20001 | 0x8 | 0x60);
    ASSERT_NE(bone->getShape(0)->material(), nullptr);
    EXPECT_EQ(bone->getShape(0)->material()->getVertexKey(), 0x8400u);
    EXPECT_FALSE(bone->getShape(1)->notTranslucent());
    r->removeDatabase(db);
    EXPECT_EQ(r->boneCount(), 0u);
    EXPECT_EQ(r->materialCount(), 0u);
    db->unlink();
}

// A dynamic batch waits in the manager's queue for its own buffers: until
// then it is not drawn and its flips leave the buffer the main thread draws.
TEST(SceneBatches, StaticAndNotYetReady) {
    serialtest::startObjectSystem();
    Renderer r;
    _sSerial::_sSceneDatabase* db = scenefixture::buildScene();
    r->addDatabase(db);
    _sSerial::_sShape* engineShape = db->shapeHeader.data[0]->shape.data[0];
    KScene::Shape still;
    still.init(engineShape, 0, &*r, false, nullptr);
    KScene::Batch staticBatch;
    staticBatch.init(still, nullptr);
    EXPECT_TRUE(staticBatch.isReady());
    // A static batch has no buffer to write. lock answers null, and unlock requests no flip, so
    // the batch still counts as flipped.
    EXPECT_EQ(staticBatch.lock(), nullptr);
    staticBatch.unlock();
    EXPECT_TRUE(staticBatch.isFlipped());
    EXPECT_EQ(staticBatch.displayList(), engineShape->displayList);
    EXPECT_EQ(staticBatch.getVertexNumber(), 4);
    EXPECT_EQ(staticBatch.material(), r->getMaterial(engineShape->state));

    // Set after the first shape was built, which therefore stays static; the next init sees the
    // flag and makes a dynamic one from the same engine shape.
    engineShape->displayList->geometry->flag |= _sSerial::_sGeometry::kFLAG_DYNAMIC;
    KScene::Shape moving;
    moving.init(engineShape, 0, &*r, false, nullptr);
    // The manager has to exist before a dynamic batch is initialised, as the batch enters its
    // queue there.
    KScene::Batch::initializeManager();
    {
        KScene::Batch batch;
        batch.init(moving, nullptr);
        EXPECT_FALSE(batch.isReady());
        ASSERT_NE(batch.lock(), nullptr);
        // Locking again before an unlock gives the same half, buffer 1, while buffer 0 is the one
        // being drawn.
        EXPECT_EQ(reinterpret_cast<const uint8_t*>(batch.lock()), batch.buffer(1));
        batch.unlock();
        EXPECT_FALSE(batch.isFlipped());
        EXPECT_TRUE(batch.isDirty(1));
        Scene::executeInDrawPhase();
        // The flip request is used up, yet the current buffer stays 0 because the batch is not
        // ready; the written half remains to be taken up later.
        EXPECT_TRUE(batch.isFlipped());
        EXPECT_EQ(batch.current(), 0);
        // Unlocked again, then gone before the draw phase and the manager
        // run: both queues let go of it.
        batch.unlock();
    }
    Scene::executeInDrawPhase();
    KScene::Batch::terminateManager();
    r->removeDatabase(db);
    db->unlink();
}

TEST(SceneBatches, Aabb) {
    // With no points there is no minimum or maximum, so the box is set to zeros.
    KScene::Aabb empty({});
    EXPECT_EQ(std::vector<float>(empty.centre, empty.centre + 3), (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(std::vector<float>(empty.halfExtent, empty.halfExtent + 3), (std::vector<float>{0, 0, 0}));
    KScene::Aabb one({{1.0f, -2.0f, 3.0f}});
    EXPECT_EQ(std::vector<float>(one.centre, one.centre + 3), (std::vector<float>{1, -2, 3}));
    EXPECT_EQ(std::vector<float>(one.halfExtent, one.halfExtent + 3), (std::vector<float>{0, 0, 0}));
    // The minimum is (-1, -2, 2) and the maximum (3, 6, 4), each axis taken from different points.
    // The centre is half their sum, (1, 2, 3), and the half extent half their difference, (2, 4,
    // 1).
    KScene::Aabb box({{-1.0f, 0.0f, 4.0f}, {3.0f, -2.0f, 2.0f}, {0.0f, 6.0f, 3.0f}});
    EXPECT_EQ(std::vector<float>(box.centre, box.centre + 3), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(std::vector<float>(box.halfExtent, box.halfExtent + 3), (std::vector<float>{2, 4, 1}));
}

}  // namespace
