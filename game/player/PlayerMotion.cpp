// A player's motion set-up and life cycle: the scene object over the loaded
// model with its needed nodes, the animations bound per match (filtered by
// game kind and character, mirrored for a left-hander), the resets per
// match and point, the release with the model, and the hair switches.
#include <vector>

#include "anim/AnimDatabase.h"
#include "anim/Animation.h"
#include "game/core/Tennis.h"
#include "game/player/MotionLoad.h"
#include "game/player/MotScript.h"
#include "game/player/Player.h"
#include "game/player/PlayerLoad.h"
#include "game/player/PlayerManager.h"
#include "sceneframe/Morphing.h"
#include "sceneframe/SceneDatabase.h"
#include "sceneframe/SceneObj.h"
#include "src/scene/Node.h"
#include "src/scene/Tree.h"

// Builds a player's body in nested stages. initMotionPerLoad creates the scene object and looks up
// its nodes, initMotionPerMatch binds the animations and clears the motion state, and
// initMotionPerPoint empties the buffers but keeps the bindings. finishMotionPerLoad undoes the
// load stage in an order that frees users before the scene object. bAnimLocked ties these
// together: it lets the animations be bound once per loaded body.
const char* const player::l_strWaistBone = "bobobone";
// apNode is filled in this order, so a position here is the index used there and entries can't be
// moved freely.
const char* const player::l_astrNeedParts[kNEED_PARTS] = {
    "bobobone", "UpLeg_L",   "Leg_L",     "Foot_L",        "Toes_L",  "UpLegRoll_L", "UpLeg_R",   "Leg_R",
    "Foot_R",   "Toes_R",    "UpLegRoll_R", "spine",       "Spine1",  "Spine2",      "Neck",      "Head",
    "eye_L",    "eye_R",     "Shoulder_L", "Arm_L",        "ArmRoll_L", "ForeArm_L", "ForeArmRoll_L",
    "Hand_L",   "Shoulder_R", "Arm_R",     "ArmRoll_R",    "ForeArm_R", "ForeArmRoll_R", "Hand_R", "racket_model"};

namespace {

// The game's main view, where the players are drawn.
constexpr int kGAME_PASS = 5;
constexpr int kLIGHT_ID = 2;
constexpr long kPROP_BUFFERS = 2;

playerload* models() { return g_pTennis != nullptr ? g_pTennis->pPlayerLoad_ : nullptr; }
motionload* motions() { return g_pTennis != nullptr ? g_pTennis->pMotionLoad_ : nullptr; }

_sSceneNode* sceneNode(_sTree* tree, const char* name) {
    // A missing tree, an unknown name and a node of another type all give null.
    return tree != nullptr ? dynamic_cast<_sSceneNode*>(tree->getNodeByName(name)) : nullptr;
}

}  // namespace

void player::freeSceneObj(KScene::SceneObj* p) { KScene::SceneObj::destroy(p); }

void player::initMotionConstructor() {
    bAnimLocked = 0;
    bHairDeform = 1;
    slMoveMode = 1;
    slMorphIndex = -1;
    initHeadConstructor();
    initFootPrintConstructor();
}

void player::initMotionPerLoad() {
    playerload* load = models();
    // An existing body is kept, so a second call without finishMotionPerLoad does nothing.
    if (load == nullptr || pSceneObj != nullptr) return;
    modelLoadCommon* base = load->slot(slPlno).pBase;
    KScene::SceneDatabase* db = base != nullptr ? base->getSceneDatabase() : nullptr;
    // No model to build on: the player stays without a body.
    if (db == nullptr || !db->isInitialized() || g_pTennis->pSceneManager_ == nullptr) return;
    const long skeleton = base->getSkeletonNumberByName("Reference");
    pSceneObj.reset(new KScene::SceneObj(g_pTennis->pSceneManager_[kGAME_PASS], db, static_cast<int>(skeleton), false,
                                         kRESOURCES, -1, -1));
    // The tree has to be taken first, as the node lookups below search it.
    pTree = pSceneObj->getTree(0);
    pRootNode = sceneNode(pTree, l_strWaistBone);
    for (long i = 0; i < kNEED_PARTS; ++i) apNode[i] = sceneNode(pTree, l_astrNeedParts[i]);
    initEye();
    load->attachAllModel(slPlno, pSceneObj);
    pSceneObj->setShadowmapGroupId(slPlno);
    player_model::initBS(pTree, ppBSWork, pBSCount);
    pSceneObj->setLightId(kLIGHT_ID);
    // bHairDeform holds a switch made before the body existed, because the two hair methods store
    // it only while there is no scene object. It is applied here and then put back to 1, so an old
    // request doesn't carry over to the next body.
    if (bHairDeform)
        enableHairDeform();
    else
        disableHairDeform();
    bHairDeform = 1;
    motionload* m = motions();
    pPropMotion.reset(
        new sa_motion(m != nullptr ? m->getAnimDB(motionload::kTROPHY) : nullptr, kPROP_BUFFERS, mt_trophy::kCOUNT));
    // The rest pose as loaded: bone lengths and the hands' rest matrices.
    keepRestMatrices();
    initIK();
    // A new body has no animations bound, so attachAnimation is allowed again.
    bAnimLocked = 0;
}

void player::finishMotionPerLoad() {
    if (pSceneObj == nullptr) return;
    // Animations, work data and attached models are released while the scene object and its tree
    // still exist.
    detachAnimation();
    player_model::finishBS(pTree, ppBSWork, pBSCount);
    if (playerload* load = models()) load->detachAllModel(slPlno);
    pPropMotion.reset();
    pSceneObj.reset();
    // These pointers led into the scene object just released and would dangle if kept.
    pTree = nullptr;
    pRootNode = nullptr;
    for (_sSceneNode*& n : apNode) n = nullptr;
}

void player::initMotionPerMatch() {
    // Does nothing if this body is already bound. It comes before resetMorph, which needs the
    // morph buffers to find the neutral face.
    attachAnimation();
    vDriftCache = {};
    slDriftFrame = -1;
    pEmotion = nullptr;
    slMoveMode = 1;
    initAnimBuffer();
    resetIK();
    slMorphIndex = -1;
    resetMorph();
    initHead();
    resetEye();
    initFootPrintPerPoint();
}

// A point starts with no motion: the buffers are emptied and the next
// motion replaces all, whatever its blend.
void player::initMotionPerPoint() {
    // The neutral face isn't applied here; stopMorph leaves that to the next execMorph.
    stopMorph();
    initHead();
    resetEye();
    clearAnimBufferAll();
    initFootPrintPerPoint();
    resetIK();
    resetRacketFlip();
    slAnimTop = -1;
    // The frame counter starts again: a prediction of the last point must
    // not pass for one of this point's frames.
    slDriftFrame = -1;
}

// Body motions and faces share one numbering, faces following at kBODY_MOTIONS. Null comes back
// for an entry out of range, a missing body or a file that isn't loaded.
vrl::Animation* player::attachMotion(long entry, bool mirror) {
    if (pSceneObj == nullptr || entry < 0 || entry >= kANIMATIONS) return nullptr;
    motionload* m = motions();
    vrl::AnimDatabase** file = m != nullptr ? m->getAnimDB(entry < kBODY_MOTIONS ? motionload::kPLAYER
                                                                                  : motionload::kMORPH)
                                            : nullptr;
    // Each group's files count from 0, so entry kBODY_MOTIONS + 46 reads morph file 46. The
    // resource id is taken from the shared number plus one, which keeps the two groups apart.
    vrl::AnimDatabase* db = file != nullptr ? file[entry < kBODY_MOTIONS ? entry : entry - kBODY_MOTIONS] : nullptr;
    if (db == nullptr) return nullptr;
    const int id = pSceneObj->addResource(db, static_cast<int>(entry + 1), true, mirror);
    vrl::Animation* a = pSceneObj->getAnimation(id);
    if (apAnimation != nullptr) apAnimation[entry] = a;
    return a;
}

void player::attachAnimation() {
    if (bAnimLocked) return;
    // The empty parentheses set every pointer to null, which later tests read as not bound.
    apAnimation.reset(new vrl::Animation*[kANIMATIONS]());
    pMorphBuffer.reset(new tnsMorphBuffer[kMORPHS]());
    std::vector<KScene::Morphing*> morphings;
    if (pSceneObj != nullptr) pSceneObj->getMorphingArray(morphings);
    // One bit for the number of players: 2 for four, 1 otherwise. A row whose fourth value is 3
    // serves both.
    const int32_t kind = g_pTennis != nullptr && g_pTennis->slPlayerNum_ == 4 ? 2 : 1;
    // A character outside 0 to 31 gets no bit, since such a shift would be undefined; it then
    // matches only rows open to all.
    const uint32_t chara = slChara >= 0 && slChara < 32 ? 1u << slChara : 0;
    auto wanted = [&](const int32_t* row) {
        // A zero character mask admits everyone. Character 7 has bit 0x80, so a mask of 0x84
        // admits it and 0x04 doesn't.
        return (row[3] & kind) != 0 && (row[4] == 0 || (static_cast<uint32_t>(row[4]) & chara) != 0);
    };
    const mot_script* script = g_pTennis != nullptr ? g_pTennis->pMotScript_ : nullptr;
    if (script != nullptr && script->isSelected()) {
        attachScriptMotions(*script, chara);
    } else {
        // A left-hander's motion is mirrored unless the row's third value is nonzero. Faces on
        // this path are not mirrored.
        for (long i = 0; i < kBODY_MOTIONS; ++i)
            if (wanted(l_aMotDataPlayer[i])) attachMotion(i, bLefty && l_aMotDataPlayer[i][2] == 0);
        for (long j = 0; j < kMORPHS; ++j)
            if (wanted(l_aMotDataMorph[j])) attachMotion(kBODY_MOTIONS + j, false);
    }
    // Runs after either way of binding. Faces left unbound stay null here, and startMorph can bind
    // them on demand.
    for (long j = 0; j < kMORPHS; ++j) {
        vrl::Animation* a = apAnimation[kBODY_MOTIONS + j];
        if (a == nullptr) continue;
        tnsMorphBuffer& b = pMorphBuffer[j];
        b.pAnimation = a;
        if (KScene::MorphAnimSet::hasMorphAnimation(a))
            b.pMorphAnimSet = new KScene::MorphAnimSet(morphings.data(), static_cast<int>(morphings.size()), a);
        b.bApplied = 0;
    }
    bAnimLocked = 1;
}

// A scripted scene attaches only what its records for this player name. A
// range of alternatives attaches the character's own entries of it, so the
// event can take the first one attached.
void player::attachScriptMotions(const mot_script& script, uint32_t chara) {
    long cursor = -1;
    // The walk starts at -1 and goes on until no further record is found for this player.
    while (const tnsScriptData* r = script.getRelationData(slPlno, cursor)) {
        if (r->slFirst < 0) continue;
        // A last entry not above the first means a single motion. First 10 and last 12 covers 10,
        // 11 and 12.
        const bool range = r->slLast > r->slFirst;
        const long last = range ? r->slLast : r->slFirst;
        for (long i = r->slFirst; i <= last; ++i) {
            if (r->slType == tnsScriptData::kBODY && i < kBODY_MOTIONS) {
                const int32_t mask = l_aMotDataPlayer[i][4];
                // The character filter applies to ranges only; a motion named singly is attached
                // whatever its mask.
                if (range && mask != 0 && (static_cast<uint32_t>(mask) & chara) == 0) continue;
                // Several records may name the same motion, so one already bound is not added
                // twice.
                if (apAnimation[i] == nullptr) attachMotion(i, bLefty != 0);
            } else if (r->slType == tnsScriptData::kMORPH && i < kMORPHS) {
                const int32_t mask = l_aMotDataMorph[i][4];
                if (range && mask != 0 && (static_cast<uint32_t>(mask) & chara) == 0) continue;
                if (apAnimation[kBODY_MOTIONS + i] == nullptr) attachMotion(kBODY_MOTIONS + i, bLefty != 0);
            }
        }
    }
}

void player::detachAnimation() {
    if (!bAnimLocked) return;
    // The sets are held by plain pointers and must be deleted before the buffer array goes, or
    // they would leak.
    if (pMorphBuffer != nullptr)
        for (long j = 0; j < kMORPHS; ++j) {
            delete pMorphBuffer[j].pMorphAnimSet;
            pMorphBuffer[j].pMorphAnimSet = nullptr;
        }
    pMorphBuffer.reset();
    slMorphIndex = -1;
    bMorphReset = 1;
    // bAnimLocked stays set, so binding again waits until initMotionPerLoad has built a new body.
    apAnimation.reset();
}

void player::enableHairDeform() {
    if (pSceneObj != nullptr)
        pSceneObj->setEnableDeformable(!playerManager::isNomove_hair_player(slChara));
    else
        bHairDeform = 1;
}

void player::disableHairDeform() {
    if (pSceneObj != nullptr)
        pSceneObj->setEnableDeformable(false);
    else
        bHairDeform = 0;
}

void player::resetHairDeform() {
    if (pSceneObj != nullptr) pSceneObj->resetDeformable();
}

// For a left-hander the two hands change roles, so true looks up Hand_R. The result is null before
// the tree exists.
_sSceneNode* player::getLeftHandNode(bool lefty) const { return sceneNode(pTree, lefty ? "Hand_R" : "Hand_L"); }
