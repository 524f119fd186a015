// playerload: the base models' preload and the per-game pieces.
#include "game/player/PlayerLoad.h"

#include "game/core/Tennis.h"
#include "game/model/GearModel.h"
#include "game/player/MotionLoad.h"
#include "game/player/Player.h"
#include "sceneframe/SceneDatabase.h"
#include "sceneframe/SceneObj.h"

namespace {

// Null stands for a bad slot as well as for players not yet created; the callers treat both as an
// empty slot.
player* playerAt(long slot) {
    if (g_pTennis == nullptr || g_pTennis->pPlayer_ == nullptr || slot < 0 || slot > 3) return nullptr;
    return g_pTennis->pPlayer_[slot];
}

motionload* motions() { return g_pTennis != nullptr ? g_pTennis->pMotionLoad_ : nullptr; }

}  // namespace

// The piece loaders are created once and reused by every game; finish ends their loads but leaves
// the objects in place until the destructor.
playerload::playerload() : aSlot(new Slot[kSLOTS]) {
    for (long i = 0; i < kSLOTS; ++i) {
        Slot& s = aSlot[i];
        s.pBase = new modelLoadCommon();
        s.pBody = new modelLoadCommon();
        s.pRacket = new modelLoadCommon();
        s.pWear = new texture_model_load();
        s.pPants = new texture_model_load();
    }
}

playerload::~playerload() {
    // Has to come before the deletes, because finish calls into every slot's pieces.
    finish();
    for (long i = 0; i < kSLOTS; ++i) {
        Slot& s = aSlot[i];
        delete s.pPants;
        delete s.pWear;
        delete s.pRacket;
        delete s.pBody;
        delete s.pBase;
    }
    delete[] aSlot;
    aSlot = nullptr;
    releaseBin();
    for (modelLoadCommon& b : aCharaBase) b.finish(true);
}

bool playerload::isSleeveless(const player& p) {
    return p.card_data.wear.model == 0 && (p.card_data.wear.colour == 9 || p.card_data.wear.colour == 10);
}

// Called repeatedly until it returns true, working on one character at a time. It shares slIndex
// and bStarted with the per-game load, so the two must not run interleaved.
bool playerload::execLoadBin() {
    if (slIndex < 0 || slIndex >= kCHARAS) return true;
    if (bStarted == 0) {
        const std::string name = player_model::getName(slIndex, slModelType, false);
        if (name.empty()) {
            // A character without a model costs one frame.
            if (++slIndex >= kCHARAS) {
                slIndex = 0;
                return true;
            }
            return false;
        }
        aCharaBase[slIndex].init(name);
        // Keeps later calls from starting the same character again while loadBin still reports
        // false.
        bStarted = 1;
    }
    if (!aCharaBase[slIndex].loadBin()) return false;
    bStarted = 0;
    if (++slIndex >= kCHARAS) {
        // Back to 0, since an index past the last character would make the next preload return
        // true at once.
        slIndex = 0;
        return true;
    }
    return false;
}

void playerload::releaseBin() {
    for (modelLoadCommon& b : aCharaBase) b.releaseBin();
    slIndex = 0;
}

void playerload::init() {
    // A load still under way is ended first: its pieces' loads and databases
    // are given back rather than lost.
    if (slStep >= 0 && slStep < 4) finish();
    slStep = 0;
    ulMade = 0;
    slIndex = 0;
    slModelType = 0;
    bStarted = 0;
}

// Takes one player after another through the steps: start the pieces, build their databases, load
// the motions, move on. It is polled until it returns true; a false result only means there is
// more to do.
bool playerload::exec() {
    if (slIndex > 3) return true;
    const player* p = playerAt(slIndex);
    if (p == nullptr || p->bEntry == 0) {
        // An empty slot costs one call. If the last slot is empty, the load has to end here, since
        // step 3 is never reached for it.
        if (++slIndex > 3) {
            deleteWorkData();
            slStep = 4;
            return true;
        }
        return false;
    }
    Slot& s = aSlot[slIndex];
    const long chara = p->slChara;
    switch (slStep) {
    case 0: {
        const bool sleeveless = isSleeveless(*p);
        const long type = player_model::getWearModelType(chara, &p->card_data);
        // The base model's bytes were preloaded at start-up.
        s.pBase->init(player_model::getName(chara, 0, false));
        s.pBody->init(player_model::getName(chara, type, sleeveless));
        // The result is not needed here: step 1 asks each of these pieces again until it is
        // loaded.
        s.pBody->loadBin();
        s.pRacket->init(change_racket::getName(&p->card_data.racket));
        s.pRacket->loadBin();
        s.pWear->init(change_wear::getName(chara, &p->card_data.wear));
        s.pWear->loadBin();
        s.pPants->init(change_pants::getName(chara, &p->card_data.wear));
        s.pPants->loadBin();
        slStep = 1;
        [[fallthrough]];
    }
    case 1: {
        modelLoadCommon* pieces[5] = {s.pBase, s.pBody, s.pRacket, s.pWear, s.pPants};
        for (int i = 0; i < 5; ++i) {
            // The array order matches the bits of ulMade: the racket at index 2 sets 1 << 2 = 0x4,
            // and all five together make 0x1F, which is kALL.
            const uint32_t bit = 1u << i;
            if (ulMade & bit) continue;
            // The base piece skips this test because its bytes are not loaded in step 0. A piece
            // that is not ready does not hold up the others.
            if (i != 0 && !pieces[i]->loadBin()) continue;
            // A piece whose file is missing or broken never gets a database
            // (its loader names the file once): the player goes on without
            // it rather than the match never starting.
            const KScene::SceneDatabase* db = pieces[i]->getSceneDatabase();
            if (pieces[i]->makeSDB(true, false) || (db != nullptr && db->isFailed())) ulMade |= bit;
        }
        if (ulMade == kALL) slStep = 2;
        return false;
    }
    case 2:
        // bStarted now marks the motion loader as begun, so init runs once for each player and not
        // on every poll.
        if (bStarted == 0) {
            if (motionload* m = motions()) m->init();
            bStarted = 1;
        }
        // Without a motion loader the step counts as done.
        if (motionload* m = motions(); m == nullptr || m->exec(slIndex)) {
            slStep = 3;
            // Must be cleared, or the next player's motions would be polled without an init.
            bStarted = 0;
        }
        return false;
    case 3:
        if (slIndex < 3) {
            ++slIndex;
            slStep = 0;
            // Without this the next player's pieces would all count as made and be skipped.
            ulMade = 0;
            return false;
        }
        slIndex = 4;
        slStep = 4;
        // Waits for the last player because it clears the work data of all four slots at once.
        deleteWorkData();
        return true;
    default:
        return true;
    }
}

void playerload::finish() {
    // The motions are ended before the model pieces, the reverse of the order in which exec loads
    // them.
    if (motionload* m = motions()) m->finish();
    if (aSlot != nullptr)
        for (long i = 0; i < kSLOTS; ++i) {
            Slot& s = aSlot[i];
            s.pPants->finish(true);
            s.pWear->finish(true);
            s.pRacket->finish(true);
            s.pBody->finish(true);
            s.pBase->finish(false);
        }
    slIndex = 0;
    slModelType = 0;
    // Marks the load as ended, so a following init does not run finish a second time.
    slStep = 4;
}

void playerload::attachAllModel(long slot, KScene::SceneObj* scene) {
    const player* p = playerAt(slot);
    if (scene == nullptr || p == nullptr) return;
    Slot& s = aSlot[slot & 3];
    const bool sleeveless = isSleeveless(*p);
    // Worked out from the same card data as in step 0 of exec, so the type and the sleeve state
    // fit the body that was loaded, as long as the card has not changed since.
    const long type = player_model::getWearModelType(p->slChara, &p->card_data);
    s.pBase->replaceSubTree(scene, "hair_base", "hair_all");
    s.pBase->replaceSubTree(scene, "face_base", "face_all");
    s.pBody->replaceWear(scene, type, sleeveless);
    s.pRacket->replaceSubTreeChild(scene, "racket_model", "racket_model");
    // The texture loaders get no scene in changeTexture, so their tree is set first. They run
    // after replaceWear, when the worn body is already in the scene.
    s.pWear->pTree = scene->getTree(0);
    s.pWear->changeTexture(type, "base_wear", sleeveless);
    s.pPants->pTree = scene->getTree(0);
    s.pPants->changeTexture(type, "base_pants", sleeveless);
}

// Undoes the attachment in reverse order, and for wear and pants gives back the texture before its
// database. The slot is wrapped to 0 to 3, so 5 would address slot 1.
void playerload::detachAllModel(long slot) {
    Slot& s = aSlot[slot & 3];
    s.pPants->releaseTexture();
    s.pPants->releaseSDB();
    s.pWear->releaseTexture();
    s.pWear->releaseSDB();
    s.pRacket->releaseSDB();
    s.pBody->releaseSDB();
    s.pBase->releaseSDB();
}

// Goes through all four slots, entered or not, and leaves the loader objects themselves for the
// next game.
void playerload::deleteWorkData() {
    for (long i = 0; i < kSLOTS; ++i) {
        Slot& s = aSlot[i];
        s.pPants->deleteSDBData(false, true);
        s.pWear->deleteSDBData(false, true);
        s.pRacket->deleteSDBData(false, true);
        s.pBody->deleteSDBData(false, true);
        s.pBase->deleteSDBData(false, true);
        // The base model's bytes stay for the next game.
        s.pPants->releaseBin();
        s.pWear->releaseBin();
        s.pRacket->releaseBin();
        s.pBody->releaseBin();
    }
}
