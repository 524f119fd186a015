// Model loaders stepped frame by frame over the file loader, the worker
// pool and the scene-database manager: private loads, files and databases
// shared through the registry, their reference counts and releases. The
// fixture scenes are one version past what the engine brings up on GL, so no
// GL context is needed.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "emu/kit/Kit.h"
#include "game/model/GearModel.h"
#include "game/model/ModelLoad.h"
#include "runtime/thread/ThreadPool.h"
#include "sceneframe/Loader.h"
#include "sceneframe/Model.h"
#include "sceneframe/Scene.h"
#include "sceneframe/SceneDatabase.h"
#include "sceneframe/SceneObj.h"
#include "sceneframe/TexList.h"
#include "src/scene/Node.h"
#include "src/scene/Tree.h"
#include "src/serial/Bone.h"
#include "src/serial/Skeleton.h"
#include "src/system/System.h"
#include "tests/runtime/file/FileFixture.h"
#include "tests/src/serial/SceneLoadSupport.h"
#include "tools/writers/SceneFixture.h"
#include "tools/writers/SkeletonFixture.h"
#include "tests/support/RandomBytes.h"
#include "tests/sceneframe/DatabaseFrames.h"
#include "tests/sceneframe/ModelTestAccess.h"
#include "tests/support/Wait.h"

namespace {

using KScene::SceneDatabase;
using Bytes = scenefixture::Bytes;

// A loader that counts its hooks.
class Probe : public modelLoadCommon {
public:
    void attachPreDelete() override { ++preDeletes; }
    void attach() override { ++attaches; }
    void attachNoLoad() override { ++noLoads; }
    void finishChild() override { ++children; }
    int preDeletes = 0, attaches = 0, noLoads = 0, children = 0;
};

int tableCount() {
    int n = 0;
    for (uint32_t id = 0; id < _sSerial::_sSceneDatabase::kTABLE_SIZE; ++id) n += _sSerial::_sSceneDatabase::get(id) != nullptr;
    return n;
}

class ModelLoad : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scenetest::startDatabaseFrames(2));
        modelLoadMng::init();
        scenefixture::SceneOptions options;
        options.version = 0x04112905;
        _sSerial::_sSceneDatabase* db = scenefixture::buildScene(options);
        path = dir.write("P_M_test.qfo", scenefixture::writeScene(db, "qfo"));
        db->unlink();
    }
    void TearDown() override {
        modelLoadMng::terminate();
        scenetest::stopDatabaseFrames();
    }
    static void frame() { scenetest::databaseFrame(); }
    // Runs step on every loader once a frame until all answered true in
    // one frame; the frames it took, or -1.
    template <class Step>
    static int framesUntil(std::vector<Probe*> loaders, Step step) {
        int frames = 0;
        bool all = false;
        const bool ended = testsupport::waitUntil([&] {
            all = true;
            for (Probe* p : loaders) all = step(*p) && all;
            ++frames;
            if (!all) frame();
            return all;
        });
        return ended ? frames : -1;
    }
    // Two manager runs delete what was destroyed; the engine then drops it.
    static void settle() {
        frame();
        frame();
        _sSerial::_sSceneDatabase::checkKill();
    }
    static bool bin(Probe& p) { return p.loadBin(); }
    static bool sdb(Probe& p) { return p.makeSDB(true, false); }

    filetest::TempDir dir;
    std::string path;
};

TEST_F(ModelLoad, RegistryBasics) {
    EXPECT_FALSE(modelLoadMng::isRegist("a"));
    modelLoadMng::registBin("a", &path, 5);  // unregistered: nothing
    EXPECT_EQ(modelLoadMng::getLoadData("a"), nullptr);
    modelLoadMng::registLoad("a", nullptr);
    ASSERT_TRUE(modelLoadMng::isRegist("a"));
    modelLoadMng::Buff* a = modelLoadMng::getBuff("a");
    EXPECT_EQ(modelLoadMng::pLastRef_, a);
    EXPECT_EQ(a->slRefBin, 0);
    EXPECT_FALSE(a->bSDBReady);
    modelLoadMng::registBin("a", &path, 5);
    EXPECT_TRUE(modelLoadMng::isRegistBin("a"));
    EXPECT_EQ(modelLoadMng::getFileSize("a"), 5);
    modelLoadMng::incRefBin("a");
    modelLoadMng::releaseLoad("a");  // a second user still holds the image
    EXPECT_TRUE(modelLoadMng::isRegistBin("a"));
    modelLoadMng::decRefBin("a");
    EXPECT_EQ(modelLoadMng::getBuff("b"), nullptr);
    EXPECT_EQ(modelLoadMng::pLastRef_, nullptr);
    modelLoadMng::releaseLoad("a");
    EXPECT_FALSE(modelLoadMng::isRegist("a"));
    EXPECT_EQ(modelLoadMng::pLastRef_, nullptr);
    // A second registration of a name keeps the first entry.
    modelLoadMng::registLoad("c", nullptr);
    modelLoadMng::Buff* c = modelLoadMng::getBuff("c");
    modelLoadMng::registLoad("c", nullptr);
    EXPECT_EQ(modelLoadMng::getBuff("c"), c);
    modelLoadMng::release("c");
    EXPECT_FALSE(modelLoadMng::isRegist("c"));
}

TEST_F(ModelLoad, PrivateLoad) {
    Probe p;
    EXPECT_TRUE(p.isFinished());
    EXPECT_EQ(p.getMode(), modelLoadCommon::MODE_NONE);
    p.init(path);
    EXPECT_FALSE(p.isFinished());
    const int before = tableCount();
    ASSERT_GE(framesUntil({&p}, [](Probe& q) { return q.exec(); }), 3);
    EXPECT_EQ(p.getMode(), modelLoadCommon::MODE_PRIVATE);
    EXPECT_EQ(p.preDeletes, 1);
    EXPECT_EQ(p.attaches, 1);
    EXPECT_EQ(p.getLoadItem(), nullptr);
    EXPECT_EQ(p.getData(), nullptr);
    ASSERT_NE(p.getSceneDatabaseQv(), nullptr);
    EXPECT_FALSE(modelLoadMng::isRegist(path));  // nothing shared
    EXPECT_TRUE(p.exec());
    EXPECT_EQ(tableCount(), before + 1);
    EXPECT_STREQ(p.getBoneByName("arm")->name.getText(), "arm");
    EXPECT_EQ(p.getBoneByName("leg"), nullptr);
    EXPECT_EQ(p.getSkeletonNumberByName("skeleton"), 0);
    EXPECT_EQ(p.getSkeletonNumberByName("other"), -1);
    p.finish(true);
    EXPECT_EQ(p.children, 1);
    EXPECT_TRUE(p.isFinished());
    EXPECT_EQ(p.getName(), "");
    settle();
    EXPECT_EQ(tableCount(), before);
    p.finish(true);  // finished: nothing
    EXPECT_EQ(p.children, 1);
}

TEST_F(ModelLoad, TwoLoadersInOneFrameShareOneLoad) {
    Probe a, b;
    a.init(path);
    b.init(path);
    EXPECT_FALSE(a.loadBin());
    EXPECT_FALSE(b.loadBin());
    KScene::LoadItem* item = modelLoadMng::getFile(path);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(a.getLoadItem(), item);
    EXPECT_EQ(b.getLoadItem(), item);
    // Both answer true in the same frame; one published, one counted.
    ASSERT_GT(framesUntil({&a, &b}, bin), 0);
    EXPECT_TRUE(modelLoadMng::isRegistBin(path));
    EXPECT_EQ(modelLoadMng::getRefBin(path), 1);
    EXPECT_EQ(a.getData(), b.getData());

    // A late loader: no new load, false once, then true.
    Probe c;
    c.init(path);
    EXPECT_FALSE(c.loadBin());
    EXPECT_EQ(c.getLoadItem(), item);
    EXPECT_TRUE(c.loadBin());
    EXPECT_EQ(modelLoadMng::getRefBin(path), 2);

    for (Probe* p : {&a, &b, &c}) p->releaseBin();
    EXPECT_FALSE(modelLoadMng::isRegist(path));
    for (Probe* p : {&a, &b, &c}) p->finish(false);
}

TEST_F(ModelLoad, ThreeLoadersShareOneDatabase) {
    Probe a, b, c;
    for (Probe* p : {&a, &b, &c}) p->init(path);
    ASSERT_GT(framesUntil({&a, &b, &c}, bin), 0);
    const int before = tableCount();
    ASSERT_GT(framesUntil({&a, &b, &c}, sdb), 0);
    EXPECT_EQ(tableCount(), before + 1);  // one database made and initialised
    SceneDatabase* shared = modelLoadMng::getSDB(path);
    ASSERT_NE(shared, nullptr);
    for (Probe* p : {&a, &b, &c}) EXPECT_EQ(p->getSceneDatabase(), shared);
    EXPECT_EQ(a.preDeletes + b.preDeletes + c.preDeletes, 1);
    EXPECT_EQ(a.attaches + b.attaches + c.attaches, 3);
    EXPECT_TRUE(modelLoadMng::isInitSDB(path));
    EXPECT_TRUE(modelLoadMng::getBuff(path)->bTextureDeleted);
    EXPECT_FALSE(modelLoadMng::getBuff(path)->bVertexDeleted);
    EXPECT_EQ(modelLoadMng::getRefSDB(path), 2);
    for (Probe* p : {&a, &b, &c}) p->deleteSDBData(false, true);
    EXPECT_TRUE(modelLoadMng::getBuff(path)->bVertexDeleted);

    // A loader that comes once the database is ready takes it as it is.
    Probe d;
    d.init(path);
    ASSERT_GT(framesUntil({&d}, bin), 0);
    EXPECT_TRUE(d.makeSDB(true, false));
    EXPECT_EQ(d.noLoads, 1);
    EXPECT_EQ(d.preDeletes, 0);
    EXPECT_EQ(modelLoadMng::getRefSDB(path), 3);
    d.finish(true);
    EXPECT_EQ(modelLoadMng::getRefSDB(path), 2);

    a.releaseSDB();
    b.releaseSDB();
    EXPECT_EQ(modelLoadMng::getSDB(path), shared);
    EXPECT_EQ(modelLoadMng::getRefSDB(path), 0);
    c.releaseSDB();  // the third release destroys it
    EXPECT_FALSE(modelLoadMng::isRegistSDB(path));
    EXPECT_FALSE(modelLoadMng::isInitSDB(path));
    EXPECT_TRUE(modelLoadMng::isRegist(path));  // the image is still held
    settle();
    EXPECT_EQ(tableCount(), before);
    for (Probe* p : {&a, &b}) p->releaseBin();
    EXPECT_TRUE(modelLoadMng::isRegist(path));
    c.releaseBin();
    EXPECT_FALSE(modelLoadMng::isRegist(path));
    for (Probe* p : {&a, &b, &c}) p->finish(true);
    EXPECT_EQ(a.children + b.children + c.children, 3);
}

TEST_F(ModelLoad, FinishInAnyOrderDestroysTheDatabaseOnce) {
    // Two loaders finish before their shared database was ever ready, and
    // two after: each database goes exactly once.
    for (bool ready : {false, true}) {
        Probe a, b;
        a.init(path);
        b.init(path);
        ASSERT_GT(framesUntil({&a, &b}, bin), 0);
        const int before = tableCount();
        if (ready) {
            ASSERT_GT(framesUntil({&a, &b}, sdb), 0);
        } else {
            EXPECT_FALSE(a.makeSDB(true, false));
            EXPECT_FALSE(b.makeSDB(true, false));
        }
        a.finish(true);
        b.finish(true);
        EXPECT_FALSE(modelLoadMng::isRegist(path)) << ready;
        settle();
        EXPECT_EQ(tableCount(), before) << ready;
    }
}

// The bytes given back while the database stays (the players' loaders do
// so after building): a later loader's new load of the file joins the entry,
// and the last user of the bytes gives that load back.
TEST_F(ModelLoad, ALoadOfBytesGivenBackJoinsTheEntryKeptForItsDatabase) {
    Probe a;
    a.init(path);
    ASSERT_GT(framesUntil({&a}, bin), 0);
    ASSERT_GT(framesUntil({&a}, sdb), 0);
    a.releaseBin();
    ASSERT_TRUE(modelLoadMng::isRegistSDB(path));
    EXPECT_EQ(modelLoadMng::getFile(path), nullptr);
    EXPECT_FALSE(modelLoadMng::isRegistBin(path));
    Probe b;
    b.init(path);
    ASSERT_GT(framesUntil({&b}, bin), 0);
    ASSERT_NE(b.getLoadItem(), nullptr);
    EXPECT_EQ(modelLoadMng::getFile(path), b.getLoadItem());
    EXPECT_TRUE(modelLoadMng::isRegistBin(path));
    EXPECT_TRUE(b.makeSDB(true, false));
    b.finish(true);
    EXPECT_EQ(modelLoadMng::getFile(path), nullptr);
    EXPECT_FALSE(modelLoadMng::isRegistBin(path));
    a.finish(true);
    EXPECT_FALSE(modelLoadMng::isRegist(path));
    settle();
}

TEST_F(ModelLoad, ALoaderLeavingBeforeTheLoadEndsLeavesItToTheOthers) {
    Probe a, b;
    a.init(path);
    b.init(path);
    EXPECT_FALSE(a.loadBin());
    EXPECT_FALSE(b.loadBin());
    a.finish(true);  // gone before the file is in
    EXPECT_TRUE(modelLoadMng::isRegist(path));
    ASSERT_GT(framesUntil({&b}, bin), 0);
    EXPECT_TRUE(modelLoadMng::isRegistBin(path));
    EXPECT_EQ(modelLoadMng::getRefBin(path), 0);
    ASSERT_GT(framesUntil({&b}, sdb), 0);
    b.releaseSDB();
    b.releaseBin();
    EXPECT_FALSE(modelLoadMng::isRegist(path));
    b.finish(true);
}

TEST_F(ModelLoad, EmptyNamesAndLoadersWithoutADatabase) {
    Probe p;
    p.finish(true);  // never named
    EXPECT_EQ(p.children, 0);
    p.init(std::string());
    EXPECT_TRUE(p.loadBin());
    EXPECT_TRUE(p.makeSDB(true, true));
    p.finish(true);
    EXPECT_EQ(p.children, 0);
    EXPECT_EQ(p.getSkeletonNumberByName("skeleton"), 0);
    EXPECT_EQ(p.getBoneByName("root"), nullptr);
    EXPECT_EQ(p.getSceneDatabaseQv(), nullptr);
    p.releaseSDB();
    p.releaseBin();
    // A database asked for a name the registry does not hold is the
    // loader's own, and goes with it.
    p.init(path);
    EXPECT_FALSE(p.makeSDB(true, false));
    ASSERT_NE(p.getSceneDatabase(), nullptr);
    p.finish(true);
    EXPECT_EQ(p.getSceneDatabase(), nullptr);
    settle();
}

// A model file that is no scene database (zeros, random bytes, a file cut
// short) never completes its load, private or shared, and is named once on
// standard error however many frames wait for it.
TEST_F(ModelLoad, ADamagedModelStaysOpenAndIsNamedOnce) {
    std::ifstream in(path, std::ios::binary);
    const Bytes good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(good.size(), 64u);
    const Bytes random = testsupport::randomBytes(good.size(), 3);
    const struct {
        const char* name;
        Bytes bytes;
        bool shared;
    } cases[] = {
        {"zeros.qfo", Bytes(good.size(), 0), false},
        {"random.qfo", random, true},
        {"cut.qfo", Bytes(good.begin(), good.begin() + good.size() / 2), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir.write(c.name, c.bytes);
        Probe p;
        p.init(file);
        testing::internal::CaptureStderr();
        auto step = [&] { return c.shared ? p.loadBin() && p.makeSDB(true, false) : p.exec(); };
        const bool failed = testsupport::waitUntil([&] {
            EXPECT_FALSE(step());
            frame();
            return p.getSceneDatabase() != nullptr && p.getSceneDatabase()->isFailed();
        });
        for (int i = 0; i < 10; ++i) {
            EXPECT_FALSE(step());
            frame();
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "test_model_load: cannot load \"" + file + "\": not a scene database (damaged or truncated)\n");
        ASSERT_TRUE(failed);
        EXPECT_EQ(p.attaches, 0);
        p.finish(true);
        settle();
    }
}

TEST_F(ModelLoad, ShapeNumbersByName) {
    _sSerial::_sSceneDatabase* db = scenefixture::buildScene();
    ASSERT_NE(db, nullptr);
    _sSerial::_sSkeleton* skeleton = db->skeleton.data[0];
    _sSerial::_sBone* root = skeleton->bone.data[0];
    auto* node = new _sModelNode(0, root, 0);
    node->createModel(db, skeleton, root);
    struct Case {
        const char* name;
        long start, found;
    };
    const Case cases[] = {{"glass", 0, 1}, {"quad", 0, 0}, {"quad", 1, 1}, {"quad", 2, -1}, {"opaque", 1, -1},
                          {"none", 0, -1}, {"quad", -3, 0}};
    for (const Case& c : cases) EXPECT_EQ(modelLoadCommon::findShapeNumber(node, c.name, c.start), c.found) << c.name;
    EXPECT_EQ(modelLoadCommon::findShapeNumber(nullptr, "quad", 0), -1);
    delete node;
    db->unlink();
}

TEST_F(ModelLoad, WearNodeNames) {
    const char* names[] = {"base", "wear_M1", "wear_M2", "wear_M3", "wear_M4"};
    for (int i = 0; i < 5; ++i) EXPECT_STREQ(l_astrName[i], names[i]);
}

}  // namespace

namespace {

// A skeleton scene as a file the engine brings up without GL.
std::string writeSkeletons(filetest::TempDir& dir, const char* file, const skeletonfixture::Scene& scene) {
    _sSerial::_sSceneDatabase* db = skeletonfixture::build(scene);
    db->version = 0x04112905;
    const std::string path = dir.write(file, scenefixture::writeScene(db, "qfo"));
    db->unlink();
    return path;
}

skeletonfixture::Skeleton bones(const char* name, std::vector<std::pair<const char*, int>> list) {
    skeletonfixture::Skeleton s;
    s.name = name;
    for (auto& [bone, parent] : list) s.bones.push_back({bone, parent});
    return s;
}

class Grafts : public ModelLoad {
protected:
    void SetUp() override {
        ModelLoad::SetUp();
        skeletonfixture::Scene body, gear;
        body.skeletons = {bones("body", {{"root", -1}, {"wear_M2", 0}, {"wear_M2SP", 0}, {"wear_M2_shadow", 0},
                                         {"wear_M3", 0}, {"hair_base", 0}, {"hair_old", 5}, {"racket_base", 0},
                                         {"grip_base", 0}, {"grip_old", 8}})};
        gear.skeletons = {bones("gear", {{"gear_root", -1}, {"wear_M2SP", 0}, {"wear_M2SP_part", 1}, {"wear_M2_shadow", 0},
                                         {"wear_M3", 0}, {"wear_M3_shadow", 0}, {"hair_all", 0}, {"hair_1", 6},
                                         {"racket", 0}, {"racket_model", 8}, {"racket_grip", 8}})};
        bodyDb = SceneDatabase::create(writeSkeletons(dir, "body.qfo", body).c_str(), true, false);
        ASSERT_TRUE(testsupport::waitUntil([&] {
            frame();
            return bodyDb->isInitialized();
        }));
        object = new KScene::SceneObj(nullptr, bodyDb, 0);
        ASSERT_NE(tree(), nullptr);
        loader.init(writeSkeletons(dir, "gear.qfo", gear));
        ASSERT_GT(framesUntil({&loader}, [](Probe& p) { return p.exec(); }), 0);
    }
    void TearDown() override {
        KScene::SceneObj::destroy(object);
        loader.finish(true);
        SceneDatabase::destroy(bodyDb);
        ModelLoad::TearDown();
    }
    _sTree* tree() const { return object->getTree(0); }
    _sNode* node(const char* name) const { return tree()->getNodeByName(name); }
    _sSerial::_sBone* boneOf(const char* name) const {
        _sNode* n = node(name);
        return n != nullptr && n->isType(_sNode::kTYPE_SCENE_NODE) ? static_cast<_sSceneNode*>(n)->pBone : nullptr;
    }
    std::vector<std::string> children(const char* name) const {
        std::vector<std::string> out;
        for (_sNode* c = node(name) != nullptr ? node(name)->getChild() : nullptr; c != nullptr; c = c->getSibling())
            out.push_back(c->getName());
        return out;
    }

    SceneDatabase* bodyDb = nullptr;
    KScene::SceneObj* object = nullptr;
    Probe loader;
};

TEST_F(Grafts, SubTreeReplacedByBoneName) {
    loader.replaceSubTree(object, "hair_base", "hair_all");
    EXPECT_EQ(node("hair_base"), nullptr);
    EXPECT_EQ(node("hair_old"), nullptr);
    EXPECT_EQ(boneOf("hair_all"), loader.getBoneByName("hair_all"));
    EXPECT_EQ(children("hair_all"), std::vector<std::string>{"hair_1"});
    // A missing node or bone skips the graft.
    const uint32_t nodes = tree()->ulNodeNumber;
    loader.replaceSubTree(object, "no_node", "hair_all");
    loader.replaceSubTree(object, "racket_base", "no_bone");
    EXPECT_EQ(tree()->ulNodeNumber, nodes);
    EXPECT_NE(node("racket_base"), nullptr);
}

TEST_F(Grafts, ChildrenAppendedOnlyUnderAChildlessNode) {
    loader.replaceSubTreeChild(object, "racket_base", "racket");
    EXPECT_EQ(children("racket_base"), (std::vector<std::string>{"racket_model", "racket_grip"}));
    loader.replaceSubTreeChild(object, "racket_base", "racket");
    EXPECT_EQ(children("racket_base"), (std::vector<std::string>{"racket_model", "racket_grip"}));
    loader.replaceSubTreeChild(object, "grip_base", "racket");
    EXPECT_EQ(children("grip_base"), std::vector<std::string>{"grip_old"});
}

TEST_F(Grafts, WearWithItsShadowFallbacks) {
    // sp: "wear_M2SP"; no "wear_M2SP_shadow" nor "wear_M2_shadowSP": "wear_M2_shadow".
    loader.replaceWear(object, 2, true);
    EXPECT_EQ(boneOf("wear_M2SP"), loader.getBoneByName("wear_M2SP"));
    EXPECT_EQ(children("wear_M2SP"), std::vector<std::string>{"wear_M2SP_part"});
    EXPECT_EQ(boneOf("wear_M2_shadow"), loader.getBoneByName("wear_M2_shadow"));
    _sSerial::_sBone* ownWear = boneOf("wear_M2");
    EXPECT_NE(ownWear, nullptr);
    EXPECT_NE(ownWear, loader.getBoneByName("wear_M2SP"));
    // Without sp a missing shadow node ends it after the main graft.
    loader.replaceWear(object, 3, false);
    EXPECT_EQ(boneOf("wear_M3"), loader.getBoneByName("wear_M3"));
    EXPECT_EQ(node("wear_M3_shadow"), nullptr);
    // No "wear_M1" node, or a type outside 0 to 4: nothing.
    const uint32_t nodes = tree()->ulNodeNumber;
    loader.replaceWear(object, 1, false);
    loader.replaceWear(object, 5, true);
    loader.replaceWear(object, -1, false);
    EXPECT_EQ(tree()->ulNodeNumber, nodes);
}

TEST_F(Grafts, SphereWorkPerModelNode) {
    // The tree has no model nodes: empty tables that go again.
    player_model::BSWork** works = nullptr;
    long* counts = nullptr;
    player_model::initBS(tree(), works, counts);
    ASSERT_NE(counts, nullptr);
    player_model::setBSPos(tree(), works, counts);
    player_model::finishBS(tree(), works, counts);
    EXPECT_EQ(works, nullptr);
    EXPECT_EQ(counts, nullptr);
}

}  // namespace

namespace {

// The wear node's shapes draw a texture loader's textures and get their own back.
class TextureSwap : public ModelLoad {
protected:
    void SetUp() override {
        ModelLoad::SetUp();
        scenefixture::SceneOptions options;
        options.version = 0x04112905;
        _sSerial::_sSceneDatabase* body = scenefixture::buildScene(options);
        body->skeleton.data[0]->bone.data[0]->name.set("wear_M2");  // the bone with the "quad" shapes
        body->skeleton.data[0]->bone.data[1]->name.set("Arm_L");    // one unit up from it
        const std::string bodyPath = dir.write("body.qfo", scenefixture::writeScene(body, "qfo"));
        body->unlink();
        bodyDb = SceneDatabase::create(bodyPath.c_str(), true, false);
        ASSERT_TRUE(testsupport::waitUntil([&] {
            frame();
            return bodyDb->isInitialized();
        }));
        object = new KScene::SceneObj(nullptr, bodyDb, 0);
        wear = object->getTree(0)->getNodeByName("wear_M2");
        ASSERT_NE(wear, nullptr);
        ASSERT_TRUE(wear->isType(_sNode::kTYPE_MODEL_NODE));
        companion = KScene::Model::getFromQv(static_cast<_sModelNode*>(wear)->getModel());
        ASSERT_NE(companion, nullptr);
        // The engine brings this version up without GL, so without the
        // renderer's bone records: one batch a shape stands in for them.
        KScene::ModelTestAccess::setOpaque(*companion, {true, true});
        tex.init(path);
        ASSERT_TRUE(testsupport::waitUntil([&] {
            if (tex.exec()) return true;
            frame();
            return false;
        }));
        tex.pTree = object->getTree(0);
    }
    void TearDown() override {
        KScene::SceneObj::destroy(object);
        tex.finish(true);
        SceneDatabase::destroy(bodyDb);
        settle();
        ModelLoad::TearDown();
    }

    SceneDatabase* bodyDb = nullptr;
    KScene::SceneObj* object = nullptr;
    _sNode* wear = nullptr;
    KScene::Model* companion = nullptr;
    texture_model_load tex;
};

TEST_F(TextureSwap, ChangeRestoreAndRelease) {
    tex.changeTexture(2, "glass", false);
    ASSERT_NE(tex.pTexList, nullptr);
    EXPECT_EQ(tex.pNode, wear);
    EXPECT_EQ(tex.strTexName, "glass");
    EXPECT_EQ(companion->textureList(0), nullptr);
    EXPECT_EQ(companion->textureList(1), tex.pTexList);
    tex.restoreTexture();
    EXPECT_EQ(tex.pTexList, nullptr);
    EXPECT_EQ(companion->textureList(1), nullptr);
    tex.releaseTexture();  // nothing left to release
    EXPECT_EQ(tex.pTexList, nullptr);

    // A new list; the first matching shape takes it, and every matching
    // shape gets its own textures back.
    tex.changeTexture(2, "quad", false);
    KScene::TexList* second = tex.pTexList;
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(companion->textureList(0), second);
    EXPECT_EQ(companion->textureList(1), nullptr);
    companion->addTextureList(1, second);
    tex.restoreTexture();
    EXPECT_EQ(companion->textureList(0), nullptr);
    EXPECT_EQ(companion->textureList(1), nullptr);

    // sp names "wear_M2SP", which this model lacks: the list is made, no shape takes it.
    tex.changeTexture(2, "glass", true);
    EXPECT_EQ(tex.pNode, nullptr);
    EXPECT_EQ(companion->textureList(1), nullptr);
    tex.releaseTexture();
    EXPECT_EQ(tex.pTexList, nullptr);
    // Without a tree nothing happens.
    tex.pTree = nullptr;
    tex.changeTexture(2, "glass", false);
    EXPECT_EQ(tex.pTexList, nullptr);
}

}  // namespace

namespace {

TEST_F(TextureSwap, SpheresFollowTheirBones) {
    // "wear_M2" takes the "wear_" row: six spheres, of which only "Arm_L"
    // (offset 1.4 along x, radius 2) has its bone in this tree.
    player_model::BSWork** works = nullptr;
    long* counts = nullptr;
    player_model::initBS(object->getTree(0), works, counts);
    ASSERT_NE(counts, nullptr);
    ASSERT_EQ(counts[0], 6);
    ASSERT_EQ(companion->spheres.size(), 6u);
    EXPECT_EQ(companion->spheres[2].radius, 2.0f);
    EXPECT_EQ(works[0][2].node, object->getTree(0)->getNodeByName("Arm_L"));
    EXPECT_EQ(works[0][0].node, nullptr);
    companion->spheres[0].local = {7, 8, 9};
    player_model::setBSPos(object->getTree(0), works, counts);
    EXPECT_NEAR(companion->spheres[2].local.x, 1.4f, 1e-6f);
    EXPECT_NEAR(companion->spheres[2].local.y, 1.0f, 1e-6f);
    EXPECT_NEAR(companion->spheres[2].local.z, 0.0f, 1e-6f);
    EXPECT_EQ(companion->spheres[0].local, (_sSerial::_sVector3d{7, 8, 9}));  // no bone: kept
    player_model::finishBS(object->getTree(0), works, counts);
    EXPECT_EQ(works, nullptr);
    EXPECT_EQ(counts, nullptr);
}

}  // namespace
