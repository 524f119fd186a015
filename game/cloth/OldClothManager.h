// clothManager: the older per-player cloth system, an alternative to
// hClothManager that nothing in the game creates. It takes each costume's
// cloth parts from the costume part tables, builds one `cloth` per player
// on court from the matched cloth-target shapes, keeps a state per cloth
// (0 stopped, 1 running, 2 held at rest), picks parameter sets by the
// number of costume parts, and tests every running cloth against the
// player's collision spheres turned by the player's facing.
//
// A player whose character or costume is out of range, or who has no model
// tree, gets no cloth; a collision record whose bone names no node of the
// tree is skipped.
#pragma once

#include <memory>
#include <vector>

#include "game/cloth/ClothColli.h"
#include "game/cloth/ClothManager.h"
#include "game/cloth/OldCloth.h"

namespace _sSerial {
class _sSceneDatabase;
}

class clothManager {
public:
    static const float fBoost_[17];
    // A node index no node has: the record is skipped.
    static constexpr unsigned long kNoNode = ~0UL;

    explicit clothManager(bool enable) : isEnable(enable) {}
    ~clothManager() { finish(); }
    clothManager(const clothManager&) = delete;
    clothManager& operator=(const clothManager&) = delete;

    // From the game's cloth-target loader.
    void init();
    void init(const _sSerial::_sSceneDatabase* database);
    void exec();
    void draw();
    void ready();
    void ready(unsigned long slot);
    void continue_ready();
    void stop_cloth();
    void move_cloth();
    void enableExec(unsigned long slot);
    void disableExec(unsigned long slot);
    void finish();

    void setupColliInfo(unsigned long slot);
    void setup_param();
    void detectCollision(unsigned long slot);
    // A sphere centre in the cloth's frame: the point on the bone's world
    // matrix, less the tree's base translation, turned by the facing.
    static _sSerial::_sVector3d sphereCentre(const _sSerial::_sMatrix34& world, const _sSerial::_sVector3d& centre,
                                             const _sSerial::_sMatrix34& base, float facing, bool lefty);
    // The collision set for a cloth of n models and character k, or null.
    static const CLOTH_COLLI_SET* colliSet(unsigned int n, int k);

    int clothNum = 0;
    std::unique_ptr<cloth[]> clothArray;
    std::vector<int> execState;
    std::vector<int> requestState;
    std::vector<uint8_t> hasUpLegM3;
    bool isInit = false;
    std::vector<uint8_t> restoreRequest;
    std::vector<std::vector<unsigned long>> colliNodeIndex;
    unsigned int restoreCount = 0;
    bool isEnable;

    // How the player's model, batches and costume are found; the tests hand
    // their own.
    _sTree* (*treeOf)(const player& p) = &hClothManager::modelTree;
    ClothBatchSource batchSource = clothDynamicBatch;
    void* batchContext = nullptr;
    int (*costumeOf)(const player& p) = &clothManager::wornCostume;
    static int wornCostume(const player& p);

private:
    struct ShapeTable {
        VBInfo info;
        std::vector<std::string> names;
        std::vector<std::vector<const void*>> rows;
        std::vector<unsigned int> shapeNum;
        std::vector<_sSerial::_sShapeHeader*> headers;
        std::vector<const void**> rowPointers;
    };
    void storeCalcSDB(ShapeTable& table, const _sSerial::_sSceneDatabase* database) const;
    void initCalcParts(unsigned long slot, int costume, int character, ShapeTable& part, const ShapeTable& table);
    // The player's character and costume when both are in range.
    bool costumeOfSlot(unsigned long slot, int& costume, int& character) const;
    bool hasCloth(unsigned long slot) const;
};
