// The players' cloth at the top: `clothload` reads the cloth-target file at
// start-up and hands it to the manager; `hClothManager` owns the targets
// for the whole run and, during a match, one player cloth per player on
// court. Each frame it places every player's collision spheres on the
// player's bones and steps the player cloths; it forwards the players' and
// screens' on/off and restart requests.
#pragma once

#include <memory>
#include <vector>

#include "game/cloth/Cloth.h"
#include "game/cloth/ClothTarget.h"

namespace KScene {
class SceneDatabase;
}
class _sTree;
class player;
namespace _sSerial {
class _sSceneDatabase;
}

// The player in a slot (0 to 3), or null.
player* clothPlayerAt(int slot);
// The players on court, 0 to 4.
int clothPlayersOnCourt();

class clothload {
public:
    static constexpr const char* kFILE = "./resource/model/cloth/clothTargetALL.qfo";

    clothload() = default;
    ~clothload();
    clothload(const clothload&) = delete;
    clothload& operator=(const clothload&) = delete;

    void init();
    // True once the targets were handed to the manager.
    bool exec();
    void finish();

    KScene::SceneDatabase* database = nullptr;
    bool isDone = false;
};

class hClothManager {
public:
    explicit hClothManager(bool enable);
    ~hClothManager();
    hClothManager(const hClothManager&) = delete;
    hClothManager& operator=(const hClothManager&) = delete;

    void createTarget(const KScene::SceneDatabase* database);
    // The same from the file's scene database.
    void createTarget(const _sSerial::_sSceneDatabase* database);
    void init();
    void exec();
    void finish();
    // slot < 0: every slot.
    void setEnable(bool enable, int slot);
    void reset(int slot);

    // The tree of a player's model: tree 0 of its scene object.
    static _sTree* modelTree(const player& p);

    std::vector<hClothTarget*> targets;
    int targetCount = 0;
    std::vector<std::unique_ptr<hCloth>> cloths;
    int clothCount = 0;
    bool isEnable;
    // How the player cloths find their models and batches; the tests hand
    // their own.
    _sTree* (*treeOf)(const player& p) = &hClothManager::modelTree;
    ClothBatchSource batchSource = clothDynamicBatch;
    void* batchContext = nullptr;
};
