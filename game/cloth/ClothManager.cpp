/*
 * Loads the cloth targets and runs one hCloth for each player on court. clothload polls a scene
 * database until it is ready and hands it to createTarget, which has to happen before
 * hClothManager::init for the new cloths to find any targets. init then joins targets, character
 * parameters and collision spheres into cloths, and exec moves the spheres with the bones each
 * frame before stepping them. cloths and clothCount change together in init and finish, and a
 * cloth's index is its player's slot.
 */
#include "game/cloth/ClothManager.h"

#include <cstring>

#include "game/cloth/ClothColli.h"
#include "game/cloth/ClothParam.h"
#include "game/core/MtrLoop.h"
#include "game/core/Tennis.h"
#include "game/player/Player.h"
#include "game/screen/attract/AdvLoop.h"
#include "sceneframe/SceneDatabase.h"
#include "sceneframe/SceneObj.h"
#include "src/scene/Node.h"
#include "src/scene/Tree.h"
#include "src/serial/SceneDatabase.h"

using _sSerial::_sMatrix34;
using _sSerial::_sVector3d;

namespace {

constexpr int kBones = 7;
constexpr long kAttractMode = 1;
constexpr long kIntroLoading = 10;
constexpr long kIntro = 11;

}  // namespace

player* clothPlayerAt(int slot) {
    if (g_pTennis == nullptr || g_pTennis->pPlayer_ == nullptr || slot < 0 || slot > 3) return nullptr;
    return g_pTennis->pPlayer_[slot];
}

// Clamps the stored count to the four slots clothPlayerAt accepts: -1 gives 0 and 6 gives 4.
int clothPlayersOnCourt() {
    if (g_pTennis == nullptr) return 0;
    const long n = g_pTennis->slPlayerNum_;
    return n < 0 ? 0 : n > 4 ? 4 : static_cast<int>(n);
}

namespace {

// The attract cycle's player introduction and its loading run the full
// cloth whatever the player count.
bool introducingPlayer() {
    if (g_pTennis == nullptr || g_pTennis->pLoopManager_ == nullptr) return false;
    if (!g_pTennis->pLoopManager_->checkMode(kAttractMode)) return false;
    // The cast gives null when slot 1 holds some other loop or none, and the answer is then false.
    const auto* attract = dynamic_cast<const usrAdvLoop*>(g_pTennis->pLoop_[1]);
    return attract != nullptr && (attract->checkMode(kIntroLoading) || attract->checkMode(kIntro));
}

}  // namespace

clothload::~clothload() { finish(); }

void clothload::init() {
    finish();
    database = KScene::SceneDatabase::create(kFILE, true, false);
    isDone = false;
}

bool clothload::exec() {
    // Called repeatedly until it returns true. The targets are created once per init, on the first
    // call that finds the database initialized.
    if (!isDone && database != nullptr && database->isInitialized()) {
        database->deleteTextureFile();
        if (g_pTennis != nullptr && g_pTennis->pClothManager_ != nullptr)
            g_pTennis->pClothManager_->createTarget(database);
        isDone = true;
    }
    return isDone;
}

void clothload::finish() {
    if (database != nullptr) KScene::SceneDatabase::destroy(database);
    // Clearing the pointer lets finish run again, as from init or the destructor, without
    // destroying the database twice.
    database = nullptr;
}

// This flag gates the whole manager. The setEnable method leaves it alone and switches single
// cloths instead.
hClothManager::hClothManager(bool enable) : isEnable(enable) {}

hClothManager::~hClothManager() {
    // The cloths go before the targets they were built from. The targets are deleted here because
    // finish leaves them for the next init.
    finish();
    for (hClothTarget* t : targets) delete t;
}

_sTree* hClothManager::modelTree(const player& p) {
    return p.pSceneObj != nullptr && p.pSceneObj->getTreeNumber() > 0 ? p.pSceneObj->getTree(0) : nullptr;
}

void hClothManager::createTarget(const KScene::SceneDatabase* database) {
    createTarget(database != nullptr ? database->database() : static_cast<const _sSerial::_sSceneDatabase*>(nullptr));
}

void hClothManager::createTarget(const _sSerial::_sSceneDatabase* database) {
    if (!isEnable) return;
    // The manager owns the raw target pointers, so the old ones are deleted before the list is
    // refilled. A null database leaves an empty list.
    for (hClothTarget* t : targets) delete t;
    targets.clear();
    if (database != nullptr) {
        const auto& headers = database->shapeHeader;
        for (int32_t i = 0; i < headers.count; ++i) targets.push_back(new hClothTarget(headers.data[i]));
    }
    targetCount = static_cast<int>(targets.size());
}

void hClothManager::init() {
    // Existing cloths are kept: building new ones takes a finish first.
    if (!isEnable || !cloths.empty()) return;
    clothCount = clothPlayersOnCourt();
    // With four players and no introduction running, mask 2 gives each cloth part 2 alone.
    // Otherwise 7 selects all five parts.
    const int mask = clothCount != 4 || introducingPlayer() ? 7 : 2;
    for (int c = 0; c < clothCount; ++c) {
        const player* p = clothPlayerAt(c);
        _sTree* tree = p != nullptr ? treeOf(*p) : nullptr;
        const int ch = p != nullptr ? p->slChara : -1;
        // An unknown character, or no model, gets a cloth without parts.
        if (tree == nullptr || ch < 0 || ch >= kClothCharacterNum) {
            // The empty cloth holds the place, so cloths[c] still belongs to slot c for the
            // players after it.
            cloths.push_back(std::make_unique<hCloth>(nullptr, nullptr, 0, nullptr, 0, nullptr, 0, batchSource,
                                                      batchContext));
            continue;
        }
        int boneNode[kBones];
        // -1 marks a bone not found. If two nodes share a name, the later one wins.
        for (int& b : boneNode) b = -1;
        for (uint32_t i = 0; i < tree->ulNodeNumber; ++i) {
            const _sNode* node = tree->getNode(i);
            if (node == nullptr) continue;
            const char* name = node->getName();
            if (name == nullptr || name[0] == '\0') continue;
            for (int b = 0; b < kBones; ++b)
                if (std::strcmp(name, clothColliBoneName[b]) == 0) boneNode[b] = static_cast<int>(i);
        }
        // A bone no node carries drops its spheres.
        const CLOTH_COLLI_SET& set = colli_total[ch];
        std::vector<hClothPart::Col> cols;
        for (int32_t r = 0; r < set.num; ++r) {
            const CLOTH_COLLI& record = set.colli[r];
            if (record.bone < 0 || record.bone >= kBones || boneNode[record.bone] < 0) continue;
            hClothPart::Col col;
            // Stores the node index in place of the bone number, so exec can fetch the matrix
            // without another name search.
            col.set({record.centre.x, record.centre.y, record.centre.z}, record.part, boneNode[record.bone],
                    record.radius2);
            cols.push_back(col);
        }
        // cols is local to this pass, which works because hCloth copies the spheres into its own
        // vector.
        cloths.push_back(std::make_unique<hCloth>(tree, targets.data(), targetCount, player_param[ch].param, mask,
                                                  cols.data(), static_cast<int>(cols.size()), batchSource,
                                                  batchContext));
    }
}

void hClothManager::exec() {
    if (!isEnable) return;
    for (int c = 0; c < clothCount; ++c) {
        const player* p = clothPlayerAt(c);
        hCloth& cloth = *cloths[static_cast<size_t>(c)];
        _sTree* tree = p != nullptr ? treeOf(*p) : nullptr;
        if (p == nullptr || tree == nullptr) {
            cloth.exec(_sVector3d::zero, 1.0f);
            continue;
        }
        // Scales the root acceleration: an fPower of 0.5 makes the cloth react 1.5 times as
        // strongly.
        const float gain = 1.0f + p->fPower;
        const _sMatrix34 inverse = tree->mtxBase.getInverse();
        for (hClothPart::Col& col : cloth.spheres) {
            const _sMatrix34* world = tree->getNodeWorldMatrix(static_cast<uint32_t>(col.node));
            if (world == nullptr) continue;
            // The world matrix takes the centre from bone to world space, and the inverse base
            // takes it on into model space. This has to precede cloth.exec, which hands the
            // spheres to the parts.
            col.modelCentre = clothApply(inverse * *world, col.centre);
            // Negating x and z together is a half turn about the y axis: (0.3, 1, 0.2) becomes
            // (-0.3, 1, -0.2).
            if (p->bLefty != 0) {
                col.modelCentre.x = -col.modelCentre.x;
                col.modelCentre.z = -col.modelCentre.z;
            }
        }
        const _sVector3d root{tree->mtxBase.m[0][3], tree->mtxBase.m[1][3], tree->mtxBase.m[2][3]};
        cloth.exec(root, gain);
    }
}

void hClothManager::finish() {
    if (!isEnable) return;
    cloths.clear();
    clothCount = 0;
}

void hClothManager::setEnable(bool enable, int slot) {
    // A negative slot means every cloth, and a slot past the last cloth is ignored.
    if (!isEnable || slot >= clothCount) return;
    for (int c = 0; c < clothCount; ++c)
        if (slot < 0 || slot == c) cloths[static_cast<size_t>(c)]->setEnable(enable);
}

void hClothManager::reset(int slot) {
    if (!isEnable || slot >= clothCount) return;
    // Only leaves a request. The cloth resets in its next exec while it is on, with the root
    // position of that frame.
    for (int c = 0; c < clothCount; ++c)
        if (slot < 0 || slot == c) cloths[static_cast<size_t>(c)]->resetRequest = true;
}
