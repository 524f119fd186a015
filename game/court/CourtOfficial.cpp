/*
 * Gives the people around the court their bodies, places and behaviour during a point. attach
 * creates the right kind and its identity, and initMotion later adds the model and motion player.
 * Each frame exec steps the mode machine, then the kind's own action, its signal and the motion,
 * so a mode change can affect the motion of the same frame. The modes follow the first ball's
 * state and the manager's point event, and the motion step writes each official's position back to
 * the manager. Without a model the modes still run, but nothing is animated or drawn.
 */
#include "game/court/CourtOfficial.h"

#include <cmath>
#include <cstring>

#include "game/ball/Ball.h"
#include "game/core/Tennis.h"
#include "game/court/BallPerson.h"
#include "game/court/Camera.h"
#include "game/court/ChairUmpire.h"
#include "game/court/CourtOfficialLoad.h"
#include "game/court/Field.h"
#include "game/court/LineUmpire.h"
#include "game/court/MotionPlayer.h"
#include "game/court/NetUmpire.h"
#include "game/court/CourtOfficialManager.h"
#include "sceneframe/SceneDatabase.h"
#include "sceneframe/SceneObj.h"
#include "src/scene/Node.h"
#include "src/scene/Tree.h"

using _sSerial::_sMatrix34;
using _sSerial::_sVector3d;

// The point in the right hand's own space where a carried ball is held.
const _sVector3d courtOfficial::kHAND_POINT{0.86f, 0.52f, 0.11f};

// The replay copies every official as a plain courtOfficial.
static_assert(sizeof(chairUmpire) == sizeof(courtOfficial) && sizeof(netUmpire) == sizeof(courtOfficial) &&
              sizeof(lineUmpireBack) == sizeof(courtOfficial) && sizeof(lineUmpireSide) == sizeof(courtOfficial) &&
              sizeof(ballPersonBack) == sizeof(courtOfficial) && sizeof(ballPersonSide) == sizeof(courtOfficial));

namespace {

constexpr int kGAME_PASS = 5;
constexpr int kLIGHT_ID = 2;
// Behind the baseline at the camera's end an official blocks the view.
constexpr float kBEHIND_BASELINE = 128.85f;
constexpr float kHIDDEN_BELOW = -1.0f;

courtOfficialManager* manager() { return g_pTennis != nullptr ? g_pTennis->pOfficialManager_ : nullptr; }
ball* ballInPlay() { return g_pTennis != nullptr ? g_pTennis->pFirstBall_ : nullptr; }

// Gives null for a missing name or a node of another type, so callers must check before use.
_sSceneNode* sceneNode(_sTree* tree, const char* name) {
    _sNode* n = tree != nullptr ? tree->getNodeByName(name) : nullptr;
    return n != nullptr && n->isType(_sNode::kTYPE_SCENE_NODE) ? static_cast<_sSceneNode*>(n) : nullptr;
}

_sVector3d translation(const _sMatrix34& m) { return {m.m[0][3], m.m[1][3], m.m[2][3]}; }

}  // namespace

// ---- life ----

courtOfficial::~courtOfficial() { finishMotion(); }

void courtOfficial::attach(courtOfficial*& slot, long kind, long id, long number) {
    // Emptying the slot first means an unknown kind leaves it null.
    detach(slot);
    switch (kind) {
        case kCHAIR: slot = new chairUmpire(); break;
        case kNET: slot = new netUmpire(); break;
        case kLINE_BACK: slot = new lineUmpireBack(); break;
        case kLINE_SIDE: slot = new lineUmpireSide(); break;
        case kBALL_BACK: slot = new ballPersonBack(); break;
        case kBALL_SIDE: slot = new ballPersonSide(); break;
        default: return;
    }
    // Copying transfers only courtOfficialState, so this flag never reaches a copy, and a copy's
    // destructor leaves the shared model alone.
    slot->owner_ = true;
    slot->kind = static_cast<int32_t>(kind);
    slot->id = static_cast<int32_t>(id);
    slot->number = static_cast<int32_t>(number);
    // Runs last because init calls the virtual initDetail, which may need the identity set above.
    slot->init();
}

void courtOfficial::detach(courtOfficial*& slot) {
    delete slot;
    slot = nullptr;
}

void courtOfficial::init() {
    random.init_genrand(0);
    // No mode has this value, so execMode runs no step until initPerPoint sets one.
    mode = -1;
    initDetail();
}

// The letter is the character right after the name's second underscore: "a_b_N_PLoff" fits letter
// N with shadow on. The first fit wins, and a result of 0 can mean either the first name or no
// fit.
long courtOfficial::chooseSkeleton(const char* const* names, long count, char letter, bool shadow) {
    for (long i = 0; i < count; ++i) {
        const char* name = names[i];
        if (name == nullptr) continue;
        if (letter != 0) {
            const char* first = std::strchr(name, '_');
            const char* second = first != nullptr ? std::strchr(first + 1, '_') : nullptr;
            if (second == nullptr || second[1] != letter) continue;
        }
        // Both sides must agree: the variant is required with shadow on and refused with it off.
        if ((std::strstr(name, "PLoff") != nullptr) == shadow) return i;
    }
    return 0;
}

void courtOfficial::initMotion() {
    const long n = getAnimNum();
    // The default place decides the model variant, so kind, endSide and lateralSide must be set
    // before this call.
    const bool shadow = isShadowPosition(false, false);
    const bool umpires = kind <= kLINE_SIDE;
    courtOfficialLoad* load = g_pTennis != nullptr ? g_pTennis->pOfficialLoad_ : nullptr;
    // A database that is found also proves g_pTennis is set, which the next check relies on.
    KScene::SceneDatabase* db = load != nullptr ? load->getSceneDatabase(umpires ? 0 : 1) : nullptr;
    // No model: the official stays without a body and skips what needs it.
    if (db == nullptr || motion != nullptr || g_pTennis->pSceneManager_ == nullptr) return;

    const long count = db->getSkeletonNumber();
    const char** names = new const char*[count > 0 ? count : 1];
    for (long i = 0; i < count; ++i) names[i] = db->getSkeletonName(static_cast<int>(i));
    const char letter = !umpires ? 0 : id == 0 ? 'M' : id == 1 ? 'N' : 'L';
    const long skeleton = chooseSkeleton(names, count, letter, shadow);
    delete[] names;

    KScene::SceneObj* obj = new KScene::SceneObj(g_pTennis->pSceneManager_[kGAME_PASS], db,
                                                 static_cast<int>(skeleton), false, static_cast<int>(n));
    motion = new ma_motion();
    motion->pSceneObj = obj;
    motion->setTree(obj->getTree(0));
    // The trailing parentheses zero the array, so entries without an animation stay null.
    motion->apAnimation = new vrl::Animation*[n]();
    motion->slAnimationNum = n;

    _sTree* tree = motion->pTree;
    rootNode = sceneNode(tree, "bobobone");
    handNode = sceneNode(tree, "Hand_R");
    neckNode = sceneNode(tree, "Neck");
    spineNode = sceneNode(tree, "Spine1");
    ballNode = sceneNode(tree, "ball_BB");
    obj->setLightId(kLIGHT_ID);

    courtOfficialManager* m = manager();
    vrl::AnimDatabase** set = m == nullptr ? nullptr : umpires ? m->umpireAnims : m->ballPersonAnims;
    for (long i = 0; set != nullptr && i < n; ++i) {
        if (set[i] == nullptr) continue;
        const int res = obj->addResource(set[i], static_cast<int>(i + 1), true, false);
        // Stored under i even when earlier entries were skipped, so motion entry numbers still
        // match their animations.
        motion->apAnimation[i] = obj->getAnimation(res);
    }
    motion->setIKCallback(this, &courtOfficial::callbackMotionIK);
    initIKPerPoint();
    motion->stop();
}

void courtOfficial::finishMotion() {
    // Copies stop here, and so does a second call, which makes finish() followed by the destructor
    // harmless.
    if (!owner_ || motion == nullptr) return;
    delete[] motion->apAnimation;
    KScene::SceneObj::destroy(motion->pSceneObj);
    delete motion;
    motion = nullptr;
    // These pointed into the model's tree, which is gone now.
    rootNode = handNode = neckNode = spineNode = ballNode = nullptr;
}

// ---- per point and per frame ----

void courtOfficial::initPerPoint() {
    // Set directly, not through changeMode, so no term or init step runs.
    mode = kBEFORE_SERVE;
    modeFrame = 0;
    modeTimer = 0;
    timer = 0;
    call = 0;
    signalHold = 0;
    signalDelay = 0;
    carryBall = false;
    if (motion != nullptr) motion->clearAll(false);
    initIKPerPoint();
    nextAction = -1;
    action = -1;
}

void courtOfficial::exec() {
    execMode();
    execPersonal();
    execSignal();
    execMotion();
}

void courtOfficial::execMotion() {
    if (motion == nullptr) return;
    motion->update(false);
    execMove();
    // Comes after the motion update and the move, so the ball takes the hand's place of this
    // frame.
    if (carryBall && handNode != nullptr)
        if (ball* b = ballInPlay()) b->vPos_ = ma_motion::getPartsPos(handNode, &kHAND_POINT);
    courtOfficialManager* m = manager();
    if (m != nullptr && rootNode != nullptr && number >= 0 && number < courtOfficialManager::kOFFICIALS)
        m->positions[number] = translation(rootNode->mtxW);
}

// In the two game camera modes, with the eye at z 150, an official at z 130 is hidden, while those
// at 120 and -130 are drawn. In other modes only the height counts.
bool courtOfficial::isHiddenAt(const _sVector3d& root, long cameraMode, float eyeZ) {
    if (cameraMode == camera::kMODE_GAME || cameraMode == camera::kMODE_GAME2) {
        const bool sameEnd = (root.z < 0.0f) == (eyeZ < 0.0f);
        if (sameEnd && std::fabs(root.z) > kBEHIND_BASELINE) return true;
    }
    return !(root.y > kHIDDEN_BELOW);
}

void courtOfficial::draw() {
    if (motion == nullptr || motion->pSceneObj == nullptr) return;
    const camera* c = g_pTennis != nullptr ? g_pTennis->pCamera_ : nullptr;
    if (!isHiddenAt(motion->vPos, c != nullptr ? c->slMode : -1, c != nullptr ? c->vecPos.z : 0.0f))
        motion->pSceneObj->addScene();
}

void courtOfficial::setPositions() {
    call = 0;
    signalHold = 0;
    signalDelay = 0;
    setPosition();
    if (motion != nullptr) motion->update(true);
    courtOfficialManager* m = manager();
    // Publishes the new place at once instead of waiting for the next execMotion.
    if (m != nullptr && rootNode != nullptr && number >= 0 && number < courtOfficialManager::kOFFICIALS)
        m->positions[number] = translation(rootNode->mtxW);
}

_sVector3d courtOfficial::getPos() const { return motion != nullptr ? motion->vPos : _sVector3d{}; }

// ---- the mode machine ----

void courtOfficial::execMode() {
    switch (mode) {
        case kBEFORE_SERVE: execBeforeServe(); break;
        case kSTART_SERVE: execStartServe(); break;
        case kSERVE: execServe(); break;
        case kFAULT: execFault(); break;
        case kRALLY: execRally(); break;
        case kPOINT: execPoint(); break;
        case kAFTER_POINT: execAfterPoint(); break;
        default: break;
    }
    // Changes nest: changeMode runs the new mode's first step, which counts to 1, and the outer
    // call then counts to 2.
    ++modeFrame;
}

void courtOfficial::runInit(long m) {
    switch (m) {
        case kBEFORE_SERVE: initBeforeServe(); break;
        case kSTART_SERVE: initStartServe(); break;
        case kSERVE: initServe(); break;
        case kFAULT: initFault(); break;
        case kRALLY: initRally(); break;
        case kPOINT: initPoint(); break;
        case kAFTER_POINT: initAfterPoint(); break;
        default: break;
    }
}

void courtOfficial::runTerm(long m) {
    switch (m) {
        case kBEFORE_SERVE: termBeforeServe(); break;
        case kSTART_SERVE: termStartServe(); break;
        case kSERVE: termServe(); break;
        case kFAULT: termFault(); break;
        case kRALLY: termRally(); break;
        case kPOINT: termPoint(); break;
        case kAFTER_POINT: termAfterPoint(); break;
        default: break;
    }
}

void courtOfficial::changeMode(long next) {
    runTerm(mode);
    mode = static_cast<int32_t>(next);
    modeFrame = 0;
    // Cleared before runInit, because initPoint puts its random wait in modeTimer.
    modeTimer = 0;
    runInit(mode);
    // The new mode takes its first step in the same frame, so several changes can follow at once,
    // such as a fault with no signal pending going straight on to the point.
    execMode();
}

void courtOfficial::execBeforeServe() {
    // modeFrame starts at 0 and grows after each step, so the change comes on the 22nd step.
    if (modeFrame > 20) changeMode(kSTART_SERVE);
}

void courtOfficial::execStartServe() {
    const ball* b = ballInPlay();
    if (b != nullptr && (b->ulState_ & ball::kST_SHOT_20) != 0) changeMode(kSERVE);
}

void courtOfficial::execServe() {
    // Judged before the bounce test, because that test reads call to choose between fault and
    // rally.
    execJudgeServe();
    const ball* b = ballInPlay();
    if (b == nullptr || (b->ulState_ & ball::kST_SHOT_20) == 0) return;
    if (b->fCursor_ > static_cast<float>(b->slBound_frame_[0])) changeMode(call >= 2 ? kFAULT : kRALLY);
}

void courtOfficial::execFault() {
    // Waits until the signal's delay and hold have both run out.
    if (signalDelay == 0 && signalHold == 0) changeMode(kPOINT);
}

void courtOfficial::execRally() {
    execJudge();
    const courtOfficialManager* m = manager();
    if (m != nullptr && !m->noPointEvent) changeMode(kPOINT);
}

void courtOfficial::execPoint() {
    // initPoint draws 0 to 59. A draw of 5 passes on the fifth step; 0 and 1 both pass on the
    // first.
    if (--modeTimer > 0) return;
    setStatusPoint();
    changeMode(kAFTER_POINT);
    headMode = 0;
}

// ---- default places ----

long courtOfficial::getDefaultIndex(bool alternative) const {
    // The records are laid out by kind: 0 chair, 1 net, then the back line, 8 to 11 the side
    // lines, 12 to 15 and 16 to 19 the ball persons. With lateral sides -1 to 1, the back line
    // fills 2 to 4 at one end and 5 to 7 at the other.
    switch (kind) {
        case kCHAIR: return 0;
        case kNET: return 1;
        case kLINE_BACK: return lateralSide + (endSide > 0 ? 6 : 3);
        case kLINE_SIDE: return 8 + 2 * (endSide > 0) + (alternative ? 1 : 0);
        // Lateral side adds 1 and end side adds 2, so both positive gives 15.
        case kBALL_BACK: return 12 + (lateralSide > 0) + 2 * (endSide > 0);
        case kBALL_SIDE: return 16 + (lateralSide > 0) + 2 * (endSide > 0);
        default: return 0;
    }
}

// The same layout for a side and end given by the caller; side lines get their first record, never
// the alternative.
long courtOfficial::getDefaultIndex(long lateral, long end) const {
    const bool far = end >= 1;
    switch (kind) {
        case kCHAIR: return 0;
        case kNET: return 1;
        case kLINE_BACK: return lateral + (far ? 6 : 3);
        case kLINE_SIDE: return 8 + 2 * far;
        case kBALL_BACK: return 12 + (lateral > 0) + 2 * far;
        case kBALL_SIDE: return 16 + (lateral > 0) + 2 * far;
        default: return 0;
    }
}

namespace {
const OfficialPosData& defaultRecord(long index, bool ending) {
    // Static, so the returned reference stays valid when there is no manager.
    static const OfficialPosData zero{};
    const courtOfficialManager* m = manager();
    return m != nullptr ? m->getPositionData(index, ending) : zero;
}
}  // namespace

_sVector3d courtOfficial::getDefaultPosition(bool alternative, bool ending) const {
    return defaultRecord(getDefaultIndex(alternative), ending).pos;
}

float courtOfficial::getDefaultRotation(bool alternative, bool ending) const {
    return defaultRecord(getDefaultIndex(alternative), ending).angle;
}

bool courtOfficial::isShadowPosition(bool alternative, bool ending) const {
    return defaultRecord(getDefaultIndex(alternative), ending).shadow;
}
