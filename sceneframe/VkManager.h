// The effect bridge. KScene::VkManager owns the effect system and every live
// handle; KScene::VkResource is one loaded effect (a private copy of its data
// block and the resource block it needs), attached on the main thread by the
// effect-resource manager; KScene::VkHandle plays one trunk of a resource.
// A handle may be made and steered before its resource is attached: until
// then it records each steering call and replays them, in call order, when
// it becomes ready.
//
// Every effect block travels with its size: the resource block's size comes
// from whoever loaded it, and nothing reads a block beyond what it came with.
#pragma once

#include <atomic>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "effect/core/iz_chunk.h"
#include "sceneframe/Deferred.h"
#include "src/serial/Math.h"

class KivVelkoraSystem;
class VkkDataInst;
class VkkTrunk;
class _sSceneManager;
class _sFontManager;
namespace _sFontDef {
struct Variant;
}

namespace KScene {

class VkHandle;

// ---- test hook ----
// One thing the game asked of an effect, by the effect's name: the effect
// itself once its data is attached (found: it holds a trunk and its resource
// block was read), a branch by id (start, finish, model, texture, momentum
// list; found: a branch record has the id) or a text slot by its table's
// name (found: the effect's resources hold the table). Told when the call
// reaches the trunk, so a handle that never becomes ready tells nothing.
struct VkAsk {
    enum Kind { kEFFECT, kBRANCH, kMOMENTUM_LIST, kTEXT_SLOT };
    Kind kind;
    const char* effect;
    int number;        // branch id; kMOMENTUM_LIST: the list id (branch in `branch`)
    int branch;
    const char* text;  // kTEXT_SLOT: the table's name
    bool found;
};
using VkAskObserver = void (*)(const VkAsk& ask);
void setVkAskObserver(VkAskObserver observer);

class VkResource : public Deferred<VkResource> {
public:
    VkResource(void* data, int size, void* resource, unsigned resourceSize, bool registerFlag, const char* name);
    ~VkResource();
    VkResource(const VkResource&) = delete;
    VkResource& operator=(const VkResource&) = delete;

    static void destroy(VkResource*& p);
    // Main thread, from the effect-resource manager.
    void attachResource();
    static bool createWork(VkResource* p);

    bool isAttached() const { return attached_.load(std::memory_order_acquire); }
    VkkDataInst* dataInstance() const { return dataInst_; }
    const std::string& name() const { return name_; }
    const void* dataKey() const { return key_; }

private:
    friend class VkManager;
    std::multimap<const void*, VkResource*>::iterator entry_;
    bool indexed_ = false;
    VkkDataInst* dataInst_ = nullptr;
    IzChunk resource_;
    // Written last by the attachment, after the registration lock is left.
    std::atomic<bool> attached_{false};
    unsigned char* copy_ = nullptr;
    uint32_t dataSize_ = 0;
    bool register_ = false;
    std::string name_;
    const void* key_ = nullptr;
};

class VkHandle : public Deferred<VkHandle> {
public:
    struct Command {
        int kind;
        int arguments[3];
        std::string text;
        _sFontDef::Variant* variant;
    };
    enum CommandKind {
        kSetFrame = 0,
        kSetTextData = 1,
        kChangeCurrentTexture = 2,
        kChangeCurrentModel = 3,
        kFinishBranch = 4,
        kStartBranch = 5,
        kSetCurrentMomentumId = 6,
    };

    VkHandle(VkResource* resource, int trunk, bool ownsResource);
    ~VkHandle();
    VkHandle(const VkHandle&) = delete;
    VkHandle& operator=(const VkHandle&) = delete;

    static void destroy(VkHandle*& p);

    void initialize();
    void exec();
    void draw();
    void play();
    // True once the trunk has ended, or when it could not start (its
    // effect's data failed to load); false while not ready.
    bool isEnd();
    void setFrame(float frame);
    void setMatrix(const _sSerial::_sMatrix44& m);
    void setMatrix(const _sSerial::_sMatrix34& m);
    void setCurrentMomentumId(int branch, int leaf, int list);
    void startBranch(int branch);
    void finishBranch(int branch);
    void changeCurrentModel(int branch, int leaf, int model);
    void changeCurrentTexture(int branch, int leaf, int texture);
    void setTextData(const char* table, _sFontDef::Variant* variant, int value);

    bool isReady() const { return ready_; }
    bool isStarted() const { return started_; }
    bool ownsResource() const { return owns_; }
    VkResource* resource() const { return resource_; }
    VkkTrunk* trunk() const { return trunk_; }
    const std::vector<Command>& commands() const { return commands_; }
    const _sSerial::_sMatrix44& pendingPlacement() const { return placement_; }
    const std::string& name() const { return name_; }

    float step = 1.0f;
    bool running = false;
    bool visible = false;

private:
    friend class VkManager;
    // Runs the trunk call, or queues it while not ready.
    void queue(int kind, int a, int b, int c, const char* text = nullptr, _sFontDef::Variant* variant = nullptr);
    void apply(const Command& c);

    std::list<VkHandle*>::iterator entry_;
    bool listed_ = false;
    VkkTrunk* trunk_ = nullptr;
    VkResource* resource_ = nullptr;
    int trunkNumber_ = 0;
    bool started_ = false;
    bool ready_ = false;
    bool owns_ = false;
    std::vector<Command> commands_;
    _sSerial::_sMatrix44 placement_ = _sSerial::_sMatrix44::unit;
    std::string name_;
};

class VkManager {
public:
    static void initialize(_sSceneManager* sceneManager, _sFontManager* fontManager);
    static void terminate();

    void addSceneManager(_sSceneManager* sceneManager, _sFontManager* fontManager, bool isDefault);
    void removeSceneManager(int number);
    VkResource* createResource(void* data, int size, void* resource, unsigned resourceSize, bool registerFlag,
                               const char* name);
    VkHandle* createHandle(VkResource* resource, int trunk);
    VkHandle* createHandle(void* data, int size, void* resource, unsigned resourceSize, int trunk, bool registerFlag,
                           const char* name);
    void destroyResource(VkResource*& p);
    void destroyHandle(VkHandle*& p);
    // Game thread, draw phase: exec first, then draw.
    void exec();
    void draw();

    // Set by the effect-resource manager after each attachment.
    void requestAttachCamera() { reattachCamera_.store(true, std::memory_order_release); }
    bool isAttachCameraRequested() const { return reattachCamera_.load(std::memory_order_acquire); }
    int cameraNumber = 0;

    const std::multimap<const void*, VkResource*>& resources() const { return resources_; }
    const std::list<VkHandle*>& handles() const { return handles_; }
    KivVelkoraSystem* system() const { return system_; }

    static std::atomic<VkManager*> instance_;

private:
    VkManager(_sSceneManager* sceneManager, _sFontManager* fontManager);
    ~VkManager();

    std::multimap<const void*, VkResource*> resources_;
    std::list<VkHandle*> handles_;
    std::atomic<bool> reattachCamera_{false};
    KivVelkoraSystem* system_ = nullptr;
};

}  // namespace KScene
