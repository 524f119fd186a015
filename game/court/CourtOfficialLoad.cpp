/*
 * Loads the officials' motion sets and the stage's models in steps: a caller polls execLoadMotion
 * or exec until it returns true. Both share step, the item in work, and loading, which tells
 * whether that item has been started, so the two loads must not overlap and each needs its init
 * call first. Motion sets are bound into the manager held by g_pTennis; models are handed out by
 * getters that return null until the database is initialized.
 */
#include "game/court/CourtOfficialLoad.h"

#include "game/core/MtrLoop.h"
#include "game/core/Tennis.h"
#include "game/court/Field.h"
#include "game/court/OfficialTables.h"
#include "game/court/CourtOfficialManager.h"
#include "game/match/Match.h"
#include "sceneframe/SceneDatabase.h"

namespace {

constexpr long kARCADE = 3;

courtOfficialManager* manager() { return g_pTennis != nullptr ? g_pTennis->pOfficialManager_ : nullptr; }

long currentStage() {
    return g_pTennis != nullptr && g_pTennis->pField_ != nullptr ? g_pTennis->pField_->stage : -1;
}

}  // namespace

void umpire_motion_load::attach() {
    if (courtOfficialManager* m = manager()) m->umpireAnims = getAnimDB();
}

void bp_motion_load::attach() {
    if (courtOfficialManager* m = manager()) m->ballPersonAnims = getAnimDB();
}

courtOfficialLoad::~courtOfficialLoad() {
    finish();
    // The manager must not keep the sets that go now.
    if (courtOfficialManager* m = manager()) {
        // Only a pointer that still names this loader's own set is cleared; one bound to another
        // set stays.
        if (m->umpireAnims == umpireMotion.getAnimDB()) m->umpireAnims = nullptr;
        if (m->ballPersonAnims == ballPersonMotion.getAnimDB()) m->ballPersonAnims = nullptr;
    }
    umpireMotion.releaseBin();
    ballPersonMotion.releaseBin();
}

bool courtOfficialLoad::stepMotion(motionLoadCommon& set, const char* file,
                                   const motionLoadCommon::MotionBinInfo* table, long count) {
    // The first call only starts the read and returns false; later calls poll it. Clearing loading
    // at the end lets the next item start.
    if (!loading) {
        set.initLoadBin(file, table, count);
        loading = true;
        return false;
    }
    if (!set.execLoadBin()) return false;
    loading = false;
    return true;
}

// The call that completes the last set still returns false; true comes with the next call.
bool courtOfficialLoad::execLoadMotion() {
    switch (step) {
        case 0:
            if (stepMotion(umpireMotion, umpire::l_strMotionFile, umpire::l_aMotionBinInfo, umpire::kCOUNT)) step = 1;
            return false;
        case 1:
            if (stepMotion(ballPersonMotion, ballperson::l_strMotionFile, ballperson::l_aMotionBinInfo,
                           ballperson::kCOUNT))
                step = 2;
            return false;
        default:
            return true;
    }
}

// A file whose database never comes would hold the match's load for ever:
// its step ends without the model, and the officials that need it skip it.
bool courtOfficialLoad::stepModel(modelLoadCommon& model, const char* file) {
    if (!loading) {
        // A load of the last match still held goes first.
        model.finish(false);
        model.init(file);
        loading = true;
        return false;
    }
    const KScene::SceneDatabase* db = model.getSceneDatabase();
    // A failed database ends the step too, so a true result does not prove that the model is
    // usable.
    if (!model.exec() && (db == nullptr || !db->isFailed())) return false;
    loading = false;
    return true;
}

// Rounds 4 and 5 give entry 0, round 6 gives entry 1; -1 makes exec skip the load.
long courtOfficialLoad::pressEndEntry(bool arcade, long gameKind, long round) {
    if (!arcade || gameKind != 0 || round < 4 || round > 6) return -1;
    return round == 6 ? 1 : 0;
}

// Game kind 2 has its own range of rounds: in round 3 it gives entry 1 here but -1 in
// pressEndEntry, so a match can load a trophy without an ending press.
long courtOfficialLoad::trophyEntry(bool arcade, long gameKind, long round) {
    if (!arcade) return -1;
    if (gameKind == 0 && round >= 4 && round <= 6) return 0;
    if (gameKind == 2 && round >= 2 && round <= 4) return 1;
    return -1;
}

bool courtOfficialLoad::exec() {
    // The stage indexes the model tables in steps 0 to 2, so a value outside 0 to 7 has to move
    // step past them before the switch.
    const long s = currentStage();
    // Without a stage there is no model to name.
    if (step <= 2 && (s < 0 || s > 7)) step = 3;
    const bool arcade = g_pTennis != nullptr && g_pTennis->pLoopManager_ != nullptr &&
                        g_pTennis->pLoopManager_->checkMode(kARCADE);
    const long kind = g_pTennis != nullptr ? g_pTennis->getGameType() : 0;
    const long round = g_pTennis != nullptr && g_pTennis->pMatch_ != nullptr ? g_pTennis->pMatch_->getRound() : 0;
    switch (step) {
        case 0:
            if (stepModel(umpireModel, umpire::l_astrModelFile[s])) {
                umpireMotion.attach();
                step = 1;
            }
            return false;
        case 1:
            if (stepModel(ballPersonModel, ballperson::l_astrModelFile[s])) {
                ballPersonMotion.attach();
                step = 2;
            }
            return false;
        case 2:
            if (stepModel(pressModel, press::l_astrModelFile[s])) step = 3;
            return false;
        case 3: {
            const long e = pressEndEntry(arcade, kind, round);
            // A negative entry short-circuits the test, so the table is not indexed with -1.
            if (e < 0 || stepModel(pressEndModel, press::l_astrEndModelFile[e])) step = 4;
            return false;
        }
        case 4: {
            const long e = trophyEntry(arcade, kind, round);
            if (e < 0 || stepModel(trophyModel, trophy::l_astrModelFile[e])) step = 5;
            return false;
        }
        default:
            return true;
    }
}

void courtOfficialLoad::finish() {
    umpireModel.finish(false);
    ballPersonModel.finish(false);
    pressModel.finish(false);
    pressEndModel.finish(false);
    trophyModel.finish(false);
    umpireMotion.finish();
    ballPersonMotion.finish();
    // For execLoadMotion 2 means done, but exec would start at the press model from here, so init
    // must come before the next match's load.
    step = 2;
    loading = false;
}

namespace {

// Steps also end on a failed file, so callers get null here instead of an uninitialized database.
KScene::SceneDatabase* usable(const modelLoadCommon* m) {
    KScene::SceneDatabase* db = m != nullptr ? m->getSceneDatabase() : nullptr;
    return db != nullptr && db->isInitialized() ? db : nullptr;
}

}  // namespace

KScene::SceneDatabase* courtOfficialLoad::getSceneDatabase(long which) const {
    return usable(which == 0 ? &umpireModel : which == 1 ? &ballPersonModel : nullptr);
}

KScene::SceneDatabase* courtOfficialLoad::getPressDatabase(bool ending) const {
    return usable(ending ? &pressEndModel : &pressModel);
}

KScene::SceneDatabase* courtOfficialLoad::getTrophyDatabase() const { return usable(&trophyModel); }
