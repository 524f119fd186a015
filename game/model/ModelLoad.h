// Model files (players' bodies, wear, rackets, wear textures, officials,
// costume previews) loaded in the background while a screen runs, one step
// a frame on the game thread.
//
// modelLoadMng: the registry by file name through which loaders share one
// file image and one scene database. Both reference counts count the users
// beyond the first: 0 means one user is left.
//
// modelLoadCommon: one loader of one file, private (exec) or shared
// (loadBin, then makeSDB), with the operations that graft parts of its
// database into another scene object. Owners derive from it and bind the
// database to their objects in the attach hooks.
//
// texture_model_load: a loader whose database's textures replace those of
// one shape of another model (the colour variants of wear and pants).
#pragma once

#include <map>
#include <string>

class _sModelNode;
class _sNode;
class _sTree;

namespace _sSerial {
class _sBone;
class _sSceneDatabase;
class _sSkeleton;
}  // namespace _sSerial

namespace KScene {
class LoadItem;
class SceneDatabase;
class SceneObj;
class TexList;
}  // namespace KScene

// Node names of the wear models by wear model type 0 to 4.
extern const char* const l_astrName[5];

class modelLoadMng {
public:
    struct Buff {
        KScene::LoadItem* pLoadItem = nullptr;
        std::string name;
        void* pData = nullptr;
        long slSize = 0;
        KScene::SceneDatabase* pSDB = nullptr;
        long slRefBin = 0;
        long slRefSDB = 0;
        bool bTextureDeleted = false;
        bool bVertexDeleted = false;
        bool bSDBReady = false;
        // Loaders still waiting for the load item: it stays while one does.
        long slWaiting = 0;
    };
    using Map = std::map<std::string, Buff*>;

    static void init();
    // Drops the map with the entry records still in it; their loads and
    // databases stay with their loaders, which release them before.
    static void terminate();

    static Buff* getBuff(const std::string& name);
    static Buff* createBuff(const std::string& name);
    static void registLoad(const std::string& name, KScene::LoadItem* item);
    static void registBin(const std::string& name, void* data, long size);
    static void registSDB(const std::string& name, KScene::SceneDatabase* db);
    static void registSDBInit(const std::string& name);
    // Only when database, data and load item are all given back.
    static void release(const std::string& name);
    static void releaseLoad(const std::string& name);
    static void releaseSDB(const std::string& name);

    static bool isRegist(const std::string& name);
    static bool isRegistBin(const std::string& name);
    static bool isRegistSDB(const std::string& name);
    static bool isInitSDB(const std::string& name);
    static KScene::LoadItem* getFile(const std::string& name);
    static void* getLoadData(const std::string& name);
    static long getFileSize(const std::string& name);
    static KScene::SceneDatabase* getSDB(const std::string& name);
    static long getRefBin(const std::string& name);
    static void incRefBin(const std::string& name);
    static void decRefBin(const std::string& name);
    static long getRefSDB(const std::string& name);
    static void incRefSDB(const std::string& name);
    static void decRefSDB(const std::string& name);
    // Each at most once per database.
    static void deleteTextureFile(const std::string& name);
    static void deleteVertexArray(const std::string& name);

    static Map* pMapBuff_;
    static Buff* pLastRef_;
};

class modelLoadCommon {
public:
    enum Mode { MODE_NONE = -1, MODE_SHARED = 0, MODE_PRIVATE = 1 };
    static constexpr int kSTEP_DONE = 4;

    modelLoadCommon();
    // Releases only the name: owners call finish before.
    virtual ~modelLoadCommon();
    modelLoadCommon(const modelLoadCommon&) = delete;
    modelLoadCommon& operator=(const modelLoadCommon&) = delete;

    // Once per database, before its texture files or vertex arrays go.
    virtual void attachPreDelete() {}
    // Each time this loader gets the database.
    virtual void attach() {}
    // When the database was made ready by another loader.
    virtual void attachNoLoad() {}
    // At the start of finish.
    virtual void finishChild() {}

    void init();
    void init(const std::string& name);
    // One step of the private load; true when done.
    bool exec();
    // One step of the shared file load; true when the image is there.
    bool loadBin();
    // One step of getting the shared database; true when ready and attached.
    bool makeSDB(bool deleteTexture, bool deleteVertex);
    void deleteSDBData(bool deleteTexture, bool deleteVertex);
    void releaseSDB();
    void releaseBin();
    void finish(bool releaseImage);

    _sSerial::_sSceneDatabase* getSceneDatabaseQv() const;
    _sSerial::_sBone* getBoneByName(const char* name) const;
    static long findShapeNumber(_sModelNode* node, const char* name, long start);
    long getSkeletonNumberByName(const char* name) const;

    // Grafts into tree 0 of the scene object; a node or bone that is not
    // there skips the graft.
    void replaceSubTree(KScene::SceneObj* object, const char* nodeName, const char* boneName);
    // Appends the bone's children under the node, only while it has none.
    void replaceSubTreeChild(KScene::SceneObj* object, const char* nodeName, const char* boneName);
    // The wear part of wear model type index (0 to 4) and its shadow part.
    void replaceWear(KScene::SceneObj* object, long index, bool sp);

    void debugPutSkeletonTree(KScene::SceneDatabase*) {}
    void debugPutTree(_sTree*) {}

    int getStep() const { return slStep_; }
    int getMode() const { return slMode_; }
    bool isFinished() const { return bFinished_; }
    const std::string& getName() const { return name_; }
    KScene::LoadItem* getLoadItem() const { return pLoadItem_; }
    void* getData() const { return pData_; }
    long getSize() const { return slSize_; }
    KScene::SceneDatabase* getSceneDatabase() const { return pSDB_; }

protected:
    // A database that will never come: its file is named once on standard error.
    void reportUnusable() const;

    int slStep_ = 0;
    int slMode_ = MODE_NONE;
    KScene::LoadItem* pLoadItem_ = nullptr;
    std::string name_;
    bool bFinished_ = true;
    long slSize_ = 0;
    void* pData_ = nullptr;
    KScene::SceneDatabase* pSDB_ = nullptr;

private:
    // Gives the shared database back: one reference less, or the last user
    // destroys the entry's database.
    void dropSharedDatabase();
    // Leaves the loaders waiting for the shared load item.
    void stopWaiting();
    // getBoneByName, with the skeleton that holds the bone.
    _sSerial::_sBone* findBone(const char* name, _sSerial::_sSkeleton** owner) const;
    // This loader made the database itself for a name the registry does not
    // hold, so no entry can give it back.
    bool bOwnSDB_ = false;
    // Counted among the entry's waiting loaders.
    bool bWaiting_ = false;
};

class texture_model_load : public modelLoadCommon {
public:
    texture_model_load() = default;
    // Gives back a texture list still held, then finish(false).
    ~texture_model_load() override;
    void finishChild() override {}

    // The first shape of the wear node of model type index whose name
    // contains name draws this loader's textures.
    void changeTexture(long index, const char* name, bool sp);
    // Every such shape its own textures again; the list goes.
    void restoreTexture();
    void releaseTexture();

    KScene::TexList* pTexList = nullptr;
    // Written by the owner before changeTexture.
    _sTree* pTree = nullptr;
    _sNode* pNode = nullptr;
    std::string strTexName;
};
