/*
 * Loads a dressed character piece by piece, builds one animated scene object from the pieces and
 * keeps it moving as a menu preview. set comes first, since it makes the loaders; the colour and
 * animation choices follow, then initLoad, and execLoad is called until it returns true. From then
 * on exec poses the tree and corrects racket, sleeves and wrists, and draw adds the object to the
 * scene. The stages share pSceneObj and its tree pTree, built in stage 2. The manager runs a row
 * of models and loads them one after another.
 */
#include "game/screen/menu/CostumeModel.h"

#include <cmath>

#include "anim/Animation.h"
#include "anim/Animator.h"
#include "anim/SceneElementProperty.h"
#include "game/core/Tennis.h"
#include "game/court/MotionPlayer.h"
#include "game/model/ModelLoad.h"
#include "game/player/MotionLoad.h"
#include "game/player/PlayerIKMath.h"
#include "sceneframe/Morphing.h"
#include "sceneframe/SceneDatabase.h"
#include "sceneframe/SceneObj.h"
#include "src/scene/Node.h"
#include "src/scene/Tree.h"
#include "src/system/Interface.h"

using _sSerial::_sMatrix34;
using _sSerial::_sQuaternion;
using _sSerial::_sVector3d;
using namespace ikmath;

// apNode is filled in this order and read through the kNODE_ constants, so the two orders must
// agree.
const char* const costume_model::l_astrNodeName[kNODES] = {
    "bobobone", "racket_model", "Hand_R", "Hand_L", "ArmRoll_R", "ArmRoll_L", "ForeArmRoll_R", "ForeArmRoll_L"};

namespace {

// The game's main view, where the players' models are made.
constexpr int kGAME_PASS = 5;
// Room for animations beyond the motion list.
constexpr int kANIMATION_ROOM = 512;
constexpr int kLIGHT_VIEWER = 2;
constexpr int kLIGHT_MENU = 0;
constexpr float kPI = 3.1415927f;
// setRollSleeve rebuilds the whole local matrix of an upper-arm roll bone, so the bone's offset
// has to be supplied from here.
const _sVector3d kARM_ROLL_PLACE{1.5f, 0.0f, 0.0f};

motionload* motions() { return g_pTennis != nullptr ? g_pTennis->pMotionLoad_ : nullptr; }

// n mod count in 0..count - 1; count must be positive.
long wrap(long n, long count) { return ((n % count) + count) % count; }

// The fourth column is the translation, here zero. A quarter turn gives c = 0 and s = 1, so the y
// axis lands on z.
_sMatrix34 rotationX(float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return _sMatrix34{{{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, c, -s, 0.0f}, {0.0f, s, c, 0.0f}}};
}

// The piece's loader finished: its database is built, or will never be (a
// missing or broken file), so the preview goes on without it.
bool pieceDone(modelLoadCommon& loader, bool deleteVertex) {
    if (loader.makeSDB(true, deleteVertex)) return true;
    const KScene::SceneDatabase* db = loader.getSceneDatabase();
    return db != nullptr && db->isFailed();
}

}  // namespace

// The list has its full length from the start, so startAnimations can read entry 0 even when
// setAnimationDirect was never called.
costume_model::costume_model() : vAnimInfo(kANIM_INFO, animInfo{0, 0.0f, 0.0f, 0}) {}

costume_model::~costume_model() { finish(); }

// A non-null pBaseLoad marks an earlier set, which is torn down first. Wear and pants get one
// loader per colour slot, and the colour buffer starts zeroed. The load stage is left as it is, so
// initLoad must follow.
void costume_model::set(long chara, unsigned char wear, unsigned char colorNum) {
    if (pBaseLoad != nullptr) finish();
    slChara = static_cast<int32_t>(chara);
    ucWear = wear;
    ucColorNum = colorNum;
    ucColor = 0;
    bSpBody = 0;
    pBaseLoad = new modelLoadCommon();
    pBodyLoad = new modelLoadCommon();
    pRacketLoad = new modelLoadCommon();
    pWearLoad = new texture_model_load[colorNum];
    pPantsLoad = new texture_model_load[colorNum];
    pucColorBuffer = new uint8_t[colorNum]();
    slModelType = player_model::getModelType(chara, wear, 0);
}

// Stages 4 and 5 name their texture files from this buffer, so a colour has to be in place before
// they run. A later change alters only what getColor reports.
void costume_model::setColorBuffer(long slot, unsigned char color) {
    if (pucColorBuffer == nullptr || slot < 0 || slot >= ucColorNum) return;
    pucColorBuffer[slot] = color;
}

// slAnimNum is both the length of the list and the place of the next entry: at 0, the call fills
// entry 0, which becomes animation 1. Stage 2 attaches the motions, so later additions come too
// late for it. A full list ignores the call.
void costume_model::setAnimationDirect(long entry, float start, float speed, long morph) {
    if (slAnimNum < 0 || slAnimNum >= static_cast<int32_t>(vAnimInfo.size())) return;
    bDirect = 1;
    vAnimInfo[static_cast<std::size_t>(slAnimNum)] =
        animInfo{static_cast<int32_t>(entry), start, speed, static_cast<int32_t>(morph)};
    ++slAnimNum;
}

void costume_model::initLoad() {
    slLoadState = 0;
    bStageStarted = 0;
    slColorSlot = 0;
}

// The first call for a piece only starts it, so each piece takes at least two calls. bStageStarted
// has to be cleared before the next piece, or that one would never be initialised.
bool costume_model::loadStep(modelLoadCommon& loader, const std::string& name, bool deleteVertex) {
    if (bStageStarted == 0) {
        loader.init(name);
        bStageStarted = 1;
        return false;
    }
    if (!loader.loadBin()) return false;
    return pieceDone(loader, deleteVertex);
}

// Does one step of the current stage per call. The call that ends the last stage still returns
// false; true comes from the next one, which finds kREADY. An unknown stage, such as the -1 left
// by releaseAll, does nothing.
bool costume_model::execLoad() {
    if (pBaseLoad == nullptr) return slLoadState == kREADY;
    bool ended = false;
    switch (slLoadState) {
    case 0:
        // The base model's bytes are the start-up preload's: only its
        // database is made here.
        if (bStageStarted == 0) {
            pBaseLoad->init(player_model::getName(slChara, 0, false));
            bStageStarted = 1;
        } else {
            ended = pBaseLoad->makeSDB(true, false);
        }
        break;
    case 1:
        ended = loadStep(*pBodyLoad, player_model::getName(slChara, slModelType, bSpBody != 0), false);
        break;
    // A break here leaves the stage unchanged, so the test is repeated on the next call. Later
    // stages rely on the scene object and tree made here.
    case 2:
        // Without a base database or a scene pass there is nothing to
        // build on yet.
        if (pBaseLoad->getSceneDatabase() == nullptr || !pBaseLoad->getSceneDatabase()->isInitialized() ||
            g_pTennis == nullptr || g_pTennis->pSceneManager_ == nullptr)
            break;
        buildSceneObj();
        ended = true;
        break;
    case 3:
        ended = loadStep(*pRacketLoad, change_racket::getName(&racket), false);
        break;
    case 4:
    case 5: {
        // With no colour slots the stage ends at once, before the empty loader array is indexed.
        if (slColorSlot >= ucColorNum) {
            slColorSlot = 0;
            ended = true;
            break;
        }
        texture_model_load& l = (slLoadState == 4 ? pWearLoad : pPantsLoad)[slColorSlot];
        const CARD_DATA::gear gear{ucWear, pucColorBuffer[slColorSlot]};
        const std::string name =
            slLoadState == 4 ? change_wear::getName(slChara, &gear) : change_pants::getName(slChara, &gear);
        // Given once per slot, before loadStep starts the loader.
        if (bStageStarted == 0) l.pTree = pTree;
        if (loadStep(l, name, true)) {
            // The slots of one stage load in turn: with three, slots 0, 1 and 2 each start afresh,
            // and the third raises the counter to 3, which ends the stage and resets it to 0 for
            // the pants.
            bStageStarted = 0;
            if (++slColorSlot >= ucColorNum) {
                slColorSlot = 0;
                ended = true;
            }
        }
        break;
    }
    case 6:
        assemble();
        ended = true;
        break;
    case 7:
        startAnimations();
        ended = true;
        break;
    case kREADY:
        return true;
    default:
        return false;
    }
    if (ended) {
        ++slLoadState;
        bStageStarted = 0;
    }
    return false;
}

// Needs the base database and the scene passes, which execLoad checks first. Nodes that are not
// found stay null, and the per-frame steps skip them.
void costume_model::buildSceneObj() {
    motionload* m = motions();
    ppAnimDB = m != nullptr ? m->getAnimDB(motionload::kPLAYER) : nullptr;
    const long skeleton = pBaseLoad->getSkeletonNumberByName("Reference");
    // The room beyond slAnimNum also takes the morph animations, which startAnimations numbers
    // after the body motions.
    pSceneObj = new KScene::SceneObj(g_pTennis->pSceneManager_[kGAME_PASS], pBaseLoad->getSceneDatabase(),
                                     static_cast<int>(skeleton), false, slAnimNum + kANIMATION_ROOM, -1, -1);
    pTree = pSceneObj->getTree(0);
    for (int i = 0; i < kNODES; ++i)
        apNode[i] = pTree != nullptr ? dynamic_cast<_sSceneNode*>(pTree->getNodeByName(l_astrNodeName[i])) : nullptr;
    // These follow the order of the kBIND_ constants. The local matrices are copied before any
    // motion moves them, since setRollWrist measures the hand against this rest pose.
    const int bound[kBINDS] = {kNODE_HAND_R, kNODE_HAND_L, kNODE_FOREARM_ROLL_R, kNODE_FOREARM_ROLL_L};
    for (int i = 0; i < kBINDS; ++i) amBind[i] = apNode[bound[i]] != nullptr ? apNode[bound[i]]->mtxL : _sMatrix34::unit;
    // Motion k of the list is animation k + 1; an entry outside the
    // motion file leaves its animation empty.
    for (int32_t k = 0; k < slAnimNum && ppAnimDB != nullptr; ++k) {
        // In direct mode the list chooses the motion: a first entry of 40 makes motion 40
        // animation 1. Otherwise animation 1 is motion 0, animation 2 is motion 1, and so on.
        const long entry = bDirect ? vAnimInfo[static_cast<std::size_t>(k)].slMotion : k;
        if (entry < 0 || entry >= kBODY_MOTIONS || ppAnimDB[entry] == nullptr) continue;
        pSceneObj->addResource(ppAnimDB[entry], k + 1, true, bMirror != 0);
    }
    // The number may have been chosen before the length of the list was known.
    if (slAnimNo >= slAnimNum) slAnimNo = 0;
    pSceneObj->stopAnimation();
}

// Swaps the loaded body, hair, face and racket into the base tree, then puts on the textures of
// the chosen slot. With no colour slots no texture is changed.
void costume_model::assemble() {
    const bool sp = bSpBody != 0;
    pBodyLoad->replaceWear(pSceneObj, slModelType, sp);
    pBaseLoad->replaceSubTree(pSceneObj, "hair_base", "hair_all");
    pBaseLoad->replaceSubTree(pSceneObj, "face_base", "face_all");
    pRacketLoad->replaceSubTreeChild(pSceneObj, "racket_model", "racket_model");
    if (ucColor < ucColorNum) {
        pWearLoad[ucColor].changeTexture(slModelType, "base_wear", sp);
        pPantsLoad[ucColor].changeTexture(slModelType, "base_pants", sp);
    }
    // Slot 0's shadow-map group: the previews stand where player 0 would.
    pSceneObj->setShadowmapGroupId(0);
    player_model::initBS(pTree, ppBSWork, pBSCount);
    pSceneObj->setLightId(slViewerMode != 0 ? kLIGHT_VIEWER : kLIGHT_MENU);
    pSceneObj->setEnableDeformable(false);
}

// Attaches the morphs, then starts morph and body from the first list entry in direct mode, or
// from frame 0 otherwise.
void costume_model::startAnimations() {
    const animInfo& first = vAnimInfo[0];
    if (bMorph) {
        motionload* m = motions();
        ppAnimDB = m != nullptr ? m->getAnimDB(motionload::kMORPH) : nullptr;
        slMorphNum = static_cast<int32_t>(kMORPHS);
        std::vector<KScene::Morphing*> targets;
        pSceneObj->getMorphingArray(targets);
        // The entries start zeroed, so a morph absent from the file keeps null pointers, which the
        // later code tests for.
        pMorph = new morphInfo[kMORPHS]();
        for (long j = 0; j < kMORPHS && ppAnimDB != nullptr; ++j) {
            if (ppAnimDB[j] == nullptr) continue;
            // Morph numbers follow the body's: with 3 motions these are animations 1 to 3, and
            // morph 0 becomes animation 4.
            const int id = pSceneObj->addResource(ppAnimDB[j], static_cast<int>(slAnimNum + 1 + j), false, false);
            vrl::Animation* a = pSceneObj->getAnimation(id);
            pMorph[j].pAnim = a;
            if (a != nullptr && KScene::MorphAnimSet::hasMorphAnimation(a))
                pMorph[j].pMorphAnimSet = new KScene::MorphAnimSet(targets.data(), static_cast<int>(targets.size()), a);
        }
        if (slMorphNo >= slMorphNum) slMorphNo = 0;
        // A morph number outside the morph file plays no morph.
        if (bDirect) slMorphNo = first.slMorph >= 0 && first.slMorph < kMORPHS ? first.slMorph : -1;
        startMorph(bDirect ? first.fStart : 0.0f);
    }
    if (bDirect) fSpeed = first.fSpeed;
    // A start frame past the motion's last frame starts it at 0.
    startBody(bDirect ? first.fStart : 0.0f);
}

// slAnimNo counts from 0 and the scene object's animations from 1. A motion left empty in stage 2
// gives no animation, and nothing is started.
void costume_model::startBody(float frame) {
    pAnim = pSceneObj != nullptr ? pSceneObj->getAnimation(slAnimNo + 1) : nullptr;
    if (pAnim == nullptr) return;
    // With 60 frames the last is 59, so 59 is kept and 60 becomes 0.
    if (frame > static_cast<float>(pAnim->_frameNumber) - 1.0f) frame = 0.0f;
    pAnim->start(vrl::Animation::kLOOP, frame);
    pAnim->_speed = fSpeed;
}

void costume_model::startMorph(float frame) {
    if (morphInfo* m = currentMorph(); m != nullptr && m->pAnim != nullptr) {
        m->pAnim->start(vrl::Animation::kLOOP, frame);
        m->pAnim->_speed = fSpeed;
    }
}

// Null stands for no morph, as with the -1 set for a number outside the morph file, so callers
// must test the result.
costume_model::morphInfo* costume_model::currentMorph() const {
    return pMorph != nullptr && slMorphNo >= 0 && slMorphNo < slMorphNum && slMorphNo < kMORPHS ? &pMorph[slMorphNo]
                                                                                               : nullptr;
}

// The order matters: the motion writes the local matrices, the world matrices follow from them,
// and the racket correction reads the hand's world matrix. The racket and roll changes must be in
// place before updateTree.
void costume_model::exec() {
    if (!isReady() || pSceneObj == nullptr || pTree == nullptr) return;
    // At the end of a pass the viewer replays the same motion, while the menu moves on to the next
    // in the list.
    if (pAnim != nullptr && pAnim->_bLooped) {
        if (slViewerMode != 0)
            pAnim->setCurrentFrame(0.0f);
        else
            setAnimNext();
    }
    // While paused, bStep lets a single update through. The racket matrix is saved only after an
    // update, when it holds the motion's own value.
    if (!bPause || bStep) {
        pSceneObj->updateLocalMatrix(-1.0f);
        saveRacketMatrix();
        bStep = 0;
    }
    if (bRootLock)
        if (_sSceneNode* root = apNode[kNODE_ROOT]) {
            // Clearing x and z keeps the figure on its spot, while the height still follows the
            // motion.
            _sMatrix34 l = root->mtxL;
            l.m[0][3] = 0.0f;
            l.m[2][3] = 0.0f;
            root->setLocalMatrix(&l);
        }
    pTree->mtxBase = yaw(fAngle, vPos);
    pTree->updateWorldMatrix();
    calcRacketMatrix();
    setRollSleeve();
    setRollWrist();
    pSceneObj->updateTree();
    // calcRacketMatrix starts from the local matrix, so without this a paused, mirrored model
    // would turn its racket again on each frame.
    restoreRacketMatrix();
    if (bMorph)
        if (morphInfo* m = currentMorph(); m != nullptr && m->pMorphAnimSet != nullptr) m->pMorphAnimSet->exec();
    player_model::setBSPos(pTree, ppBSWork, pBSCount);
}

void costume_model::draw() {
    if (isReady() && pSceneObj != nullptr) pSceneObj->addScene();
}

// Slots wrap both ways: with four, 4 becomes 0 and -1 becomes 3. Before the model is ready only
// the number is kept, and assemble applies it.
void costume_model::setColor(long slot) {
    if (ucColorNum == 0) return;
    const auto next = static_cast<uint8_t>(wrap(slot, ucColorNum));
    if (!isReady() || pWearLoad == nullptr) {
        ucColor = next;
        return;
    }
    // The old slot's loaders undo their own change, so this must come before ucColor moves on.
    pWearLoad[ucColor].restoreTexture();
    pPantsLoad[ucColor].restoreTexture();
    ucColor = next;
    const bool sp = bSpBody != 0;
    pWearLoad[ucColor].changeTexture(slModelType, "base_wear", sp);
    pPantsLoad[ucColor].changeTexture(slModelType, "base_pants", sp);
}

// Gives the colour stored in the slot, not the slot number; 0 also stands for no slot.
unsigned char costume_model::getColor() const {
    return pucColorBuffer != nullptr && ucColor < ucColorNum ? pucColorBuffer[ucColor] : 0;
}

// Also called by exec when a motion has looped. A list of one wraps to itself and starts again.
void costume_model::setAnimNext() {
    if (pSceneObj == nullptr || slAnimNum <= 0) return;
    if (pAnim != nullptr) pAnim->stop();
    slAnimNo = static_cast<int32_t>(wrap(slAnimNo + 1, slAnimNum));
    startBody(0.0f);
}

// From motion 0 of 5, wrap turns -1 into 4, the last one.
void costume_model::setAnimPrev() {
    if (pSceneObj == nullptr || slAnimNum <= 0) return;
    if (pAnim != nullptr) pAnim->stop();
    slAnimNo = static_cast<int32_t>(wrap(slAnimNo - 1, slAnimNum));
    startBody(0.0f);
}

// The old morph is stopped first, because currentMorph looks it up by slMorphNo. From -1, no
// morph, this goes to morph 0.
void costume_model::setMorphNext() {
    if (!bMorph || pMorph == nullptr || slMorphNum <= 0) return;
    if (morphInfo* m = currentMorph(); m != nullptr && m->pAnim != nullptr) m->pAnim->stop();
    slMorphNo = static_cast<int32_t>(wrap(slMorphNo + 1, slMorphNum));
    startMorph(0.0f);
}

void costume_model::setMorphPrev() {
    if (!bMorph || pMorph == nullptr || slMorphNum <= 0) return;
    if (morphInfo* m = currentMorph(); m != nullptr && m->pAnim != nullptr) m->pAnim->stop();
    slMorphNo = static_cast<int32_t>(wrap(slMorphNo - 1, slMorphNum));
    startMorph(0.0f);
}

// The running body motion changes at once; fSpeed also serves the animations started later.
void costume_model::setAnimationSpeed(float speed) {
    fSpeed = speed;
    if (pAnim != nullptr) pAnim->_speed = speed;
}

void costume_model::saveRacketMatrix() {
    if (_sSceneNode* r = apNode[kNODE_RACKET]) mRacket = r->mtxL;
}

void costume_model::restoreRacketMatrix() {
    if (_sSceneNode* r = apNode[kNODE_RACKET]) r->setLocalMatrix(&mRacket);
}

// Only a mirrored model needs this, since it holds the racket in the left hand. The hand's world
// matrix must already be up to date.
void costume_model::calcRacketMatrix() {
    _sSceneNode* racketNode = apNode[kNODE_RACKET];
    _sSceneNode* hand = apNode[kNODE_HAND_L];
    if (!bMirror || racketNode == nullptr || hand == nullptr) return;
    // A half turn about the local y axis, then one about z: flipped into
    // the left hand.
    _sMatrix34 l = racketNode->mtxL;
    // The first half turn negates columns 0 and 2, the second columns 0 and 1, so in sum y and z
    // are reversed and x is unchanged.
    turnColumns(l, 0, 2, -kPI);
    turnColumns(l, 0, 1, kPI);
    racketNode->mtxW = hand->mtxW * l;
    // The world matrix was set directly, so the local one is derived again to agree with it.
    ma_motion::calcLocalMatrix(racketNode);
}

// Takes the part of the arm's turn that lies about its x axis and gives the roll bone half of it,
// reversed unless mirrored. For 60 degrees about x, w is 0.866 and x is 0.5, so half is 30
// degrees, twist 60 and roll -30, or +30 mirrored. A turn about y alone gives 0.
void costume_model::setRollSleeve() {
    for (int k = 0; k < 2; ++k) {
        _sSceneNode* target = apNode[k == 0 ? kNODE_ARM_ROLL_R : kNODE_ARM_ROLL_L];
        if (target == nullptr) continue;
        // In a mirrored model the right roll bone reads the left arm's animator and the left bone
        // the right one's.
        const bool right = (k == 0) != (bMirror != 0);
        // Without the arm's animator the arm has no twist.
        _sQuaternion q = _sQuaternion::unit;
        if (vrl::TransformAnimator* t = pAnim != nullptr ? pAnim->getAnimator(right ? "Arm_R" : "Arm_L", 0) : nullptr)
            t->_pSceneNodeProperty->calcQuaternion(q, pAnim->_currentFrame, false);
        // q and -q are the same turn. A w of at least 0 picks the shorter one, with a half angle
        // of at most 90 degrees.
        if (q.w < 0.0f) q = _sQuaternion{-q.x, -q.y, -q.z, -q.w};
        const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
        if (length > 0.0f) q = _sQuaternion{q.x / length, q.y / length, q.z / length, q.w / length};
        // Rounding can push w just past 1, where acos has no value.
        const float half = std::acos(clampUnit(q.w));
        const float s = std::sin(half);
        // No turn at all: the axis is undefined and the twist 0.
        const float twist = s != 0.0f ? 2.0f * half * (q.x / s) : 0.0f;
        const float roll = twist * (bMirror ? 0.5f : -0.5f);
        const _sMatrix34 m = translation(kARM_ROLL_PLACE) * rotationX(roll);
        target->setLocalMatrix(&m);
    }
}

// Moves the forearm roll bone's rest axes by the hand's change from its own rest pose, then
// squares them up again. With rest axes along x, y and z and the hand turned 30 degrees about x,
// d2 is (0, 0.5, 0.134) and h is (0, 0.5, 1.134), which rolls the forearm by about -23.8 degrees.
void costume_model::setRollWrist() {
    const bool wristOff = _sInterface::checkStsOn(_sInterface::PORT_1, kWRIST_OFF_BUTTON);
    for (int k = 0; k < 2; ++k) {
        _sSceneNode* hand = apNode[k == 0 ? kNODE_HAND_R : kNODE_HAND_L];
        _sSceneNode* roll = apNode[k == 0 ? kNODE_FOREARM_ROLL_R : kNODE_FOREARM_ROLL_L];
        if (hand == nullptr || roll == nullptr) continue;
        const _sMatrix34& b = amBind[k == 0 ? kBIND_HAND_R : kBIND_HAND_L];
        const _sMatrix34& f = amBind[k == 0 ? kBIND_FOREARM_ROLL_R : kBIND_FOREARM_ROLL_L];
        const _sMatrix34& c = hand->mtxL;
        // The x axis takes only a sixteenth of the hand's change and z the whole, so the bone
        // mainly rolls about its length.
        _sVector3d d0 = (column(b, 0) - column(c, 0)) * 0.0625f;
        const _sVector3d d1 = column(b, 1) - column(c, 1);
        _sVector3d d2 = column(b, 2) - column(c, 2);
        // Negative means that the hand's y axis has a larger y part than at rest; both differences
        // are then reversed.
        if (d1.y < 0.0f) {
            d0 = -d0;
            d2 = -d2;
        }
        // While the button is held the bone returns to its rest axes.
        if (wristOff) d0 = d2 = _sVector3d::zero;
        const _sVector3d x = unit(column(f, 0) + d0);
        const _sVector3d h = column(f, 2) + d2;
        // h need not be square to x, so y is taken across both and z is then rebuilt from x and y.
        const _sVector3d y = unit(h.cross(x));
        const _sVector3d z = unit(x.cross(y));
        // A degenerate frame leaves the bone as it is.
        if (x.getLengthSq() == 0.0f || y.getLengthSq() == 0.0f) continue;
        // Starting from the current matrix keeps the bone's position; only the three axes are
        // replaced.
        _sMatrix34 m = roll->mtxL;
        setColumn(m, 0, x);
        setColumn(m, 1, y);
        setColumn(m, 2, z);
        roll->setLocalMatrix(&m);
    }
}

// Undoes stages 2 to 7 and does nothing if the scene object was never built. The morph sets go
// first, since they were made from the object's animations and targets; the worn textures and
// blend work are also given up before the object.
void costume_model::releaseAll() {
    if (pSceneObj == nullptr) return;
    pSceneObj->stopAnimation();
    if (pMorph != nullptr) {
        for (long j = 0; j < kMORPHS; ++j) delete pMorph[j].pMorphAnimSet;
        delete[] pMorph;
        pMorph = nullptr;
    }
    player_model::finishBS(pTree, ppBSWork, pBSCount);
    // Only the slot being worn has its textures on the model.
    if (ucColor < ucColorNum) {
        pWearLoad[ucColor].releaseTexture();
        pPantsLoad[ucColor].releaseTexture();
    }
    for (long k = 0; k < ucColorNum; ++k) {
        pWearLoad[k].finish(true);
        pPantsLoad[k].finish(true);
    }
    KScene::SceneObj::destroy(pSceneObj);
    pBodyLoad->finish(true);
    pRacketLoad->finish(true);
    // The base model's bytes stay the start-up preload's.
    pBaseLoad->finish(false);
    pTree = nullptr;
    pAnim = nullptr;
    ppAnimDB = nullptr;
    for (_sSceneNode*& n : apNode) n = nullptr;
    // No stage has this number, so execLoad stays idle until initLoad.
    slLoadState = -1;
}

void costume_model::deleteLoaders() {
    // A load stopped half way still holds files and databases.
    if (pBaseLoad != nullptr) pBaseLoad->finish(false);
    if (pBodyLoad != nullptr) pBodyLoad->finish(true);
    if (pRacketLoad != nullptr) pRacketLoad->finish(true);
    // Wear and pants are allocated together in set, so one null test covers both arrays.
    for (long k = 0; k < ucColorNum && pWearLoad != nullptr; ++k) {
        pWearLoad[k].finish(true);
        pPantsLoad[k].finish(true);
    }
    delete pBaseLoad;
    delete pBodyLoad;
    delete pRacketLoad;
    delete[] pWearLoad;
    delete[] pPantsLoad;
    delete[] pucColorBuffer;
    pBaseLoad = pBodyLoad = pRacketLoad = nullptr;
    pWearLoad = pPantsLoad = nullptr;
    pucColorBuffer = nullptr;
}

// releaseAll still calls the loaders to take the textures off, so they are deleted last.
void costume_model::finish() {
    releaseAll();
    deleteLoaders();
}

// ---- the manager ----

void costume_model_manager::init(unsigned char count) {
    // Lets init be called again with another count.
    finish();
    pModel = new costume_model[count];
    ucNum = count;
    // Starts each model an eighth of a turn, 45 degrees, to the negative side.
    for (long i = 0; i < ucNum; ++i) pModel[i].fAngle = -0.7853982f;
}

// Works on the first used model that is not ready and leaves the rest waiting. A model with a
// negative slChara is an unused place. True means that nothing was left to load on entry, so an
// empty row gives true at once.
bool costume_model_manager::execLoad() {
    for (long i = 0; i < ucNum; ++i) {
        costume_model& m = pModel[i];
        if (m.slChara < 0 || m.isReady()) continue;
        m.execLoad();
        return false;
    }
    return true;
}

// A model starts turning as soon as it is ready, even while later ones still load.
void costume_model_manager::exec() {
    for (long i = 0; i < ucNum; ++i) {
        costume_model& m = pModel[i];
        if (m.slChara < 0 || !m.isReady()) continue;
        // A whole turn in 1200 frames.
        m.fAngle += 0.0052359877f;
        m.exec();
    }
}

void costume_model_manager::draw() {
    for (long i = 0; i < ucNum; ++i)
        if (pModel[i].slChara >= 0 && pModel[i].isReady()) pModel[i].draw();
}

void costume_model_manager::finish() {
    // Each model's destructor calls finish, so this also frees scene objects and loaders.
    delete[] pModel;
    pModel = nullptr;
    ucNum = 0;
}
