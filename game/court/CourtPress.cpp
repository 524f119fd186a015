/*
 * Builds, selects and draws the press photographers as scene objects, one for each skeleton in a
 * loaded press model. makeTree creates the stage's photographers and, if its model is loaded, the
 * ending press; draw then picks a subset each time through getDrawList. Photographers and their
 * ends sit in parallel arrays with one index and one count, so they must be made and freed
 * together, as finish does.
 */
#include "game/court/CourtPress.h"

#include <cstring>

#include "game/core/Tennis.h"
#include "game/court/Camera.h"
#include "game/court/CourtOfficialLoad.h"
#include "game/player/MotScript.h"
#include "sceneframe/SceneDatabase.h"
#include "sceneframe/SceneObj.h"
#include "src/scene/Node.h"

namespace {

constexpr int kGAME_PASS = 5;
constexpr int kLIGHT_ID = 2;

KScene::SceneDatabase* pressDatabase(bool ending) {
    const courtOfficialLoad* load = g_pTennis != nullptr ? g_pTennis->pOfficialLoad_ : nullptr;
    return load != nullptr ? load->getPressDatabase(ending) : nullptr;
}

// Uses g_pTennis unchecked: callers reach it only with a database from pressDatabase, which is
// null when g_pTennis is. The caller owns the object and gives it back through SceneObj::destroy.
KScene::SceneObj* makeObject(KScene::SceneDatabase* db, int skeleton) {
    return new KScene::SceneObj(g_pTennis->pSceneManager_[kGAME_PASS], db, skeleton, false);
}

const mot_script* script() { return g_pTennis != nullptr ? g_pTennis->pMotScript_ : nullptr; }

}  // namespace

// Only the last two characters count, and case matters: "A_N" gives -1, "A_n" gives 0, as does a
// null or shorter name.
int32_t courtPress::endOfName(const char* name) {
    const size_t n = name != nullptr ? std::strlen(name) : 0;
    if (n < 2) return 0;
    if (std::strcmp(name + n - 2, "_N") == 0) return -1;
    if (std::strcmp(name + n - 2, "_S") == 0) return 1;
    return 0;
}

void courtPress::initPerMatch() {
    makeTree();
    for (int32_t i = 0; i < photographerCount; ++i) photographers[i]->update(-1.0f);
}

void courtPress::makeTree() {
    // Frees what an earlier call made, since the arrays and counts below are overwritten.
    finish();
    if (KScene::SceneDatabase* db = pressDatabase(true)) {
        endingPressCount = db->getSkeletonNumber();
        endingPress = new KScene::SceneObj*[endingPressCount > 0 ? endingPressCount : 1]();
        for (int32_t i = 0; i < endingPressCount; ++i) {
            endingPress[i] = makeObject(db, i);
            endingPress[i]->update(-1.0f);
            endingPress[i]->setLightId(kLIGHT_ID);
        }
        showEndingPress = 0;
    }
    KScene::SceneDatabase* db = pressDatabase(false);
    photographerCount = db != nullptr ? db->getSkeletonNumber() : 0;
    photographers = new KScene::SceneObj*[photographerCount > 0 ? photographerCount : 1]();
    photographerEnd = new int32_t[photographerCount > 0 ? photographerCount : 1]();
    for (int32_t i = 0; i < photographerCount; ++i) {
        KScene::SceneObj* o = makeObject(db, i);
        photographers[i] = o;
        o->disableWorldTransform();
        o->setLightId(kLIGHT_ID);
        const _sNode* root = o->getRootNode();
        // Stored once here, so drawing needs no name comparison.
        photographerEnd[i] = endOfName(root != nullptr ? root->getName() : nullptr);
    }
}

void courtPress::finish() {
    // The ending press goes too, whether or not the stage's press was made.
    for (int32_t i = 0; endingPress != nullptr && i < endingPressCount; ++i) KScene::SceneObj::destroy(endingPress[i]);
    delete[] endingPress;
    endingPress = nullptr;
    endingPressCount = 0;
    for (int32_t i = 0; photographers != nullptr && i < photographerCount; ++i)
        KScene::SceneObj::destroy(photographers[i]);
    delete[] photographers;
    photographers = nullptr;
    delete[] photographerEnd;
    photographerEnd = nullptr;
    photographerCount = 0;
}

void courtPress::updateShowEndingPress() {
    const mot_script* s = script();
    uint8_t on = 0;
    // Without a value from the script the last switch setting stays in force.
    if (s != nullptr && s->getLastEventValue(tnsScriptData::kPRESS, on)) showEndingPress = on;
}

long courtPress::getDrawList(KScene::SceneObj** out) const {
    long n = 0;
    const mot_script* s = script();
    if (s != nullptr && s->isSelected()) {
        // A scripted scene shows only the ending press, when switched on.
        for (int32_t i = 0; showEndingPress != 0 && i < endingPressCount; ++i) out[n++] = endingPress[i];
        return n;
    }
    const camera* c = g_pTennis != nullptr ? g_pTennis->pCamera_ : nullptr;
    const bool inPlay = c != nullptr && (c->slMode == camera::kMODE_GAME || c->slMode == camera::kMODE_GAME2);
    // The in-play camera would look through the photographers at its end.
    const int32_t hidden = inPlay && c->pCamera != nullptr ? (c->pCamera->vEye.z >= 0.0f ? 1 : -1) : 2;
    for (int32_t i = 0; i < photographerCount; ++i)
        if (photographerEnd[i] != hidden) out[n++] = photographers[i];
    return n;
}

void courtPress::draw() {
    // Has to come before getDrawList, so that a switch from the script takes effect in this draw.
    updateShowEndingPress();
    KScene::SceneObj* list[64];
    // getDrawList does no bounds check, so the buffer must hold both groups: up to 64 objects fit
    // on the stack, 65 or more get a heap array that is freed below.
    KScene::SceneObj** out = photographerCount + endingPressCount <= 64
                                 ? list
                                 : new KScene::SceneObj*[photographerCount + endingPressCount];
    const long n = getDrawList(out);
    for (long i = 0; i < n; ++i) out[i]->addScene();
    if (out != list) delete[] out;
}
