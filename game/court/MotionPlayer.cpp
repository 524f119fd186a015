/*
 * Plays a figure's animations through a small stack of buffers, oldest at the bottom, each
 * blending over those below it. set starts or pushes an animation, and update advances frames,
 * drops hidden buffers, poses the tree and then moves the figure. Horizontal travel is taken out
 * of the root node and added to vPos instead, turned by fRotation, so the figure walks by its
 * animation. The remaining methods measure animations or convert node matrices between local and
 * world space.
 */
#include "game/court/MotionPlayer.h"

#include <algorithm>
#include <cmath>

#include "anim/AnimDatabase.h"
#include "anim/Animation.h"
#include "anim/Animator.h"
#include "anim/SceneProperty.h"
#include "game/core/Tennis.h"
#include "game/match/Replay.h"
#include "sceneframe/SceneObj.h"
#include "src/scene/Node.h"
#include "src/scene/Tree.h"

using _sSerial::_sMatrix34;
using _sSerial::_sVector3d;

namespace {

constexpr float kPI = 3.1415927f;

// Null means normal speed, so callers scale only while a slow replay sequence runs.
const replay* slowReplay() {
    const replay* r = g_pTennis != nullptr ? g_pTennis->pReplay_ : nullptr;
    return r != nullptr && r->isSlow_seq() ? r : nullptr;
}

_sSceneNode* sceneNode(_sNode* n) {
    return n != nullptr && n->isType(_sNode::kTYPE_SCENE_NODE) ? static_cast<_sSceneNode*>(n) : nullptr;
}

_sVector3d translation(const _sMatrix34& m) { return {m.m[0][3], m.m[1][3], m.m[2][3]}; }

}  // namespace

// Pointers are dropped before clear sees them, so nothing is stopped during construction.
ma_motion::ma_motion() { clearAll(true); }

_sVector3d ma_motion::getRootTranslation(vrl::Animation* a, float frame) {
    _sVector3d v{};
    if (a == nullptr) return v;
    if (vrl::TransformAnimator* t = a->getAnimator(kROOT_NODE, 0)) t->calcTranslation(v, frame, a->_bMirror, nullptr);
    return v;
}

vrl::Animation* ma_motion::animation(long index) const {
    if (apAnimation == nullptr || index < 0 || index >= slAnimationNum) return nullptr;
    return apAnimation[index];
}

void ma_motion::set(long index, float frame, float speed, bool loop, float blend, float endRotation) {
    vrl::Animation* anim = animation(index);
    if (anim == nullptr) return;
    // A blend outside 0 to 1 cuts straight to the new animation and empties the stack. Inside, it
    // is the weight gained per update, so 0.05 takes about twenty updates to fade in.
    if (blend <= 0.0f || blend >= 1.0f) {
        clearAll(false);
        if (pSceneObj != nullptr) pSceneObj->stopAnimation();
        slPlayNum = 1;
    } else {
        // A full stack: the newest is replaced.
        if (slPlayNum >= kBUFFERS) slPlayNum = kBUFFERS - 1;
        ++slPlayNum;
    }
    if (const replay* r = slowReplay()) speed *= r->getSlow_speed();
    AnimBuff& b = animBuff[slPlayNum - 1];
    b.slIndex = index;
    b.fFrame = frame;
    b.fSpeed = speed;
    b.bLoop = loop;
    b.fBlendSpeed = blend;
    b.fEndRotation = endRotation;
    b.pAnimation = anim;
    // Frames count from 0, so an animation of 30 frames ends at 29.
    b.fLastFrame = static_cast<float>(anim->_frameNumber) - 1.0f;
    b.fBlend = 0.0f;
    b.bLooped = false;
    b.fMoveFrame = frame;
    // Travel is measured from the starting frame, so an animation begun midway does not jump by
    // the distance it covered before.
    b.vMoveBase = getRootTranslation(anim, frame);
    anim->stop();
    // It runs as a loop even when the record is not looped: updateFrame sets the frame on each
    // step and holds the last one itself.
    anim->start(vrl::Animation::kLOOP, frame);
    anim->_speed = b.fSpeed;
}

void ma_motion::update(bool paused) {
    if (slPlayNum <= 0) return;
    if (!paused) {
        updateFrame();
        checkBlend();
    }
    // The pose is rebuilt even when paused, so changes to position or heading still show. The move
    // comes last, so this pose uses the position before the step's travel.
    setBlend();
    calcMatrix();
    if (!paused) execMove();
}

void ma_motion::stop() {
    if (pSceneObj != nullptr) pSceneObj->stopAnimation();
}

void ma_motion::clear(AnimBuff* b) {
    if (b == nullptr) return;
    if (b->pAnimation != nullptr) b->pAnimation->stop();
    *b = AnimBuff{};
    b->slIndex = -1;
}

void ma_motion::clearAll(bool dropAnimations) {
    for (AnimBuff& b : animBuff) {
        if (dropAnimations) b.pAnimation = nullptr;
        clear(&b);
    }
    slPlayNum = 0;
}

void ma_motion::play(AnimBuff* b) {
    if (b == nullptr || b->pAnimation == nullptr) return;
    b->pAnimation->stop();
    b->pAnimation->start(vrl::Animation::kLOOP, b->fFrame);
    b->pAnimation->_speed = b->fSpeed;
}

void ma_motion::rehash() {
    stop();
    // Restarts every active buffer from its stored frame and speed, lowest first.
    for (long i = 0; i < slPlayNum; ++i) play(&animBuff[i]);
}

void ma_motion::setSlowForReplay() {
    const replay* r = slowReplay();
    if (r == nullptr) return;
    const float k = r->getSlow_speed();
    for (long i = 0; i < slPlayNum; ++i) {
        AnimBuff& b = animBuff[i];
        // The factor multiplies what is stored, so this is for one call per slow sequence: two
        // calls at 0.5 would leave a quarter of the speed.
        b.fSpeed *= k;
        b.fBlendSpeed *= k;
        if (b.pAnimation != nullptr) b.pAnimation->_speed = b.fSpeed;
    }
}

void ma_motion::setTree(_sTree* tree) {
    pTree = tree;
    pRootNode = tree != nullptr ? sceneNode(tree->getNodeByName(kROOT_NODE)) : nullptr;
}

void ma_motion::addRotation(float a) {
    fRotation += a;
    // One wrap suffices while the angle starts within half a turn and the step is at most a full
    // one: 3.0 + 0.5 becomes about -2.78.
    if (std::fabs(fRotation) > kPI) fRotation += fRotation > 0.0f ? -2.0f * kPI : 2.0f * kPI;
}

void ma_motion::clearTranslateElements() {
    if (pRootNode == nullptr) return;
    _sMatrix34 m = pRootNode->mtxL;
    // execMove carries x and z in vPos, so leaving them in the node would count the travel twice.
    // The height stays, as vPos does not receive it.
    m.m[0][3] = 0.0f;
    m.m[2][3] = 0.0f;
    pRootNode->setLocalMatrix(&m);
}

void ma_motion::updateFrame() {
    // Collects the end turns of this update's buffers, for execMove to apply once.
    fAfterRotation = 0.0f;
    for (long i = 0; i < slPlayNum; ++i) updateFrame(&animBuff[i]);
}

void ma_motion::updateFrame(AnimBuff* b) {
    b->fBlend = std::min(b->fBlend + b->fBlendSpeed, 1.0f);
    b->fFrame += b->fSpeed;
    b->bLooped = false;
    if (b->fFrame >= b->fLastFrame - kEND_TOLERANCE) {
        b->bLooped = true;
        fAfterRotation += b->fEndRotation;
        if (b->bLoop) {
            // With a last frame of 29, frame 29.5 wraps to 0.5. A frame just under 29 but within
            // the tolerance would go negative, so it is held at 0.
            b->fFrame = std::max(b->fFrame - b->fLastFrame, 0.0f);
        } else {
            // The turn comes once.
            b->fFrame = b->fLastFrame;
            b->fEndRotation = 0.0f;
        }
    }
    if (b->pAnimation == nullptr) return;
    if (b->pAnimation->_state != vrl::Animation::kPLAY) play(b);
    b->pAnimation->setCurrentFrame(b->fFrame);
}

void ma_motion::checkBlend() {
    // Searches from the newest down: a buffer at full weight hides all those below it. With three
    // buffers and the middle one at 1, the two upper ones move to places 0 and 1.
    for (long i = slPlayNum - 1; i >= 1; --i) {
        if (animBuff[i].fBlend < 1.0f) continue;
        if (pSceneObj != nullptr) pSceneObj->stopAnimation();
        const long old = slPlayNum;
        for (long j = i; j < old; ++j) animBuff[j - i] = animBuff[j];
        slPlayNum = old - i;
        // The moved records' old places hold nothing now: their animations
        // play on in the lower places, so nothing is stopped.
        for (long j = slPlayNum; j < old; ++j) {
            animBuff[j] = AnimBuff{};
            animBuff[j].slIndex = -1;
        }
        // Stopping the scene object affected the surviving animations too, so they resume from
        // their stored frames.
        for (long j = 0; j < slPlayNum; ++j) play(&animBuff[j]);
        return;
    }
}

void ma_motion::setBlend() {
    if (slPlayNum <= 1 || pSceneObj == nullptr) return;
    // The lowest buffer counts in full whatever its own fBlend says, and the others are laid over
    // it in order.
    pSceneObj->addAnimBlend(animBuff[0].pAnimation, 1.0f, animBuff[0].fFrame, 0);
    for (long i = 1; i < slPlayNum; ++i)
        pSceneObj->addAnimBlend(animBuff[i].pAnimation, animBuff[i].fBlend, animBuff[i].fFrame, 0);
}

void ma_motion::calcMatrix() {
    if (pSceneObj != nullptr) pSceneObj->updateLocalMatrix(-1.0f);
    // Must follow the local matrix update, which writes the root's travel, and come before the
    // tree is composed from it.
    clearTranslateElements();
    if (pTree != nullptr) {
        const float c = std::cos(fRotation), s = std::sin(fRotation);
        pTree->mtxBase = _sMatrix34{{{c, 0.0f, s, vPos.x}, {0.0f, 1.0f, 0.0f, vPos.y}, {-s, 0.0f, c, vPos.z}}};
    }
    // The callback takes the place of updateTree, so it is responsible for bringing the world
    // matrices up to date.
    if (pIKCallback != nullptr)
        pIKCallback(pIKContext);
    else if (pSceneObj != nullptr)
        pSceneObj->updateTree();
}

_sVector3d ma_motion::getMoveElements(AnimBuff* b) {
    _sVector3d d{};
    // A frame lower than the last one means the loop wrapped. At one unit a frame with a last
    // frame of 29, going from 28 to 1 counts 1 up to the end and 1 from the start, 2 in all.
    if (b->fFrame < b->fMoveFrame) {
        d = d + getRootTranslation(b->pAnimation, b->fLastFrame) - b->vMoveBase;
        b->vMoveBase = getRootTranslation(b->pAnimation, 0.0f);
    }
    const _sVector3d c = getRootTranslation(b->pAnimation, b->fFrame);
    d.x += c.x - b->vMoveBase.x;
    d.z += c.z - b->vMoveBase.z;
    d.y = 0.0f;
    b->vMoveBase = c;
    b->fMoveFrame = b->fFrame;
    return d;
}

void ma_motion::execMove() {
    _sVector3d d = getMoveElements(&animBuff[0]);
    for (long i = 1; i < slPlayNum; ++i) {
        AnimBuff& b = animBuff[i];
        // Each buffer is asked once per update even at a small weight, because asking moves its
        // base on. Steps of 4 below and 2 above at weight 0.25 give 3 + 0.5 = 3.5.
        d = d * (1.0f - b.fBlend) + getMoveElements(&b) * b.fBlend;
    }
    const float c = std::cos(fRotation), s = std::sin(fRotation);
    // Turns the step by the heading, as the base matrix does: at a quarter turn, 2 units along
    // local z move the figure 2 along x.
    vPos = vPos + _sVector3d{c * d.x + s * d.z, d.y, -s * d.x + c * d.z};
    // The end turn is added after the travel, which was made under the old heading.
    fRotation += fAfterRotation;
}

_sVector3d ma_motion::getTranslate(long index, float a, float b) const {
    vrl::Animation* anim = animation(index);
    if (anim == nullptr) return {};
    const float last = static_cast<float>(anim->_frameNumber) - 1.0f;
    return getRootTranslation(anim, std::min(b, last)) - getRootTranslation(anim, std::min(a, last));
}

_sVector3d ma_motion::getTotalTranslate(long index) const {
    vrl::Animation* anim = animation(index);
    if (anim == nullptr) return {};
    return getTranslate(index, 0.0f, static_cast<float>(anim->_frameNumber) - 1.0f);
}

const char* ma_motion::getName(long index) const {
    vrl::Animation* anim = animation(index);
    if (anim == nullptr || anim->_pAnimDatabase == nullptr || anim->_pAnimDatabase->_pSceneProperty == nullptr)
        return nullptr;
    return anim->_pAnimDatabase->_pSceneProperty->getAnimationName();
}

_sVector3d ma_motion::getPartsPosition(long index, float frame, _sSceneNode* node) {
    vrl::Animation* anim = animation(index);
    if (anim == nullptr || pSceneObj == nullptr || node == nullptr) return {};
    // This poses the real tree and stops what was playing. rehash restarts the buffers, and the
    // next calcMatrix restores the base matrix.
    pSceneObj->stopAnimation();
    anim->start(vrl::Animation::kONCE, frame);
    pSceneObj->updateLocalMatrix(-1.0f);
    clearTranslateElements();
    if (pTree != nullptr) pTree->mtxBase = _sMatrix34::unit;
    pSceneObj->updateTree();
    const _sVector3d t = getTranslate(index, 0.0f, frame);
    const _sVector3d p = translation(node->mtxW);
    // The root's x and z were zeroed for the pose, so the travel since frame 0 is added back. The
    // height is already in the pose.
    return {p.x + t.x, p.y, p.z + t.z};
}

_sVector3d ma_motion::getPartsPos(_sSceneNode* node, const _sVector3d* point) {
    if (node == nullptr) return {};
    if (point == nullptr) return translation(node->mtxW);
    _sMatrix34 m = node->mtxL;
    // Built from the parent's world matrix and the node's local one, so a local change counts
    // before the node's own world matrix is refreshed.
    if (_sSceneNode* parent = sceneNode(node->pParent)) m = parent->mtxW * node->mtxL;
    const _sVector3d& p = *point;
    return {m.m[0][0] * p.x + m.m[0][1] * p.y + m.m[0][2] * p.z + m.m[0][3],
            m.m[1][0] * p.x + m.m[1][1] * p.y + m.m[1][2] * p.z + m.m[1][3],
            m.m[2][0] * p.x + m.m[2][1] * p.y + m.m[2][2] * p.z + m.m[2][3]};
}

void ma_motion::getLocalRotation(_sVector3d v, float& a, float& b) {
    // Turning the y axis by b about z and then by a about x points it along v: (0, 0, 1) gives a
    // quarter turn for a and 0 for b. A zero vector gives 0 for both.
    a = v.y == 0.0f && v.z == 0.0f ? 0.0f : std::atan2(v.z, v.y);
    const float len = std::sqrt(v.y * v.y + v.z * v.z);
    b = v.x == 0.0f && len == 0.0f ? 0.0f : std::atan2(-v.x, len);
}

void ma_motion::calcLocalMatrix(_sSceneNode* n) {
    _sSceneNode* parent = n != nullptr ? sceneNode(n->pParent) : nullptr;
    if (parent == nullptr) return;
    // Makes the local matrix agree with a world matrix set directly. The parent's world matrix
    // must be current and invertible.
    const _sMatrix34 local = parent->mtxW.getInverse() * n->mtxW;
    n->setLocalMatrix(&local);
}

void ma_motion::calcWorldMatrix(_sSceneNode* n) {
    _sSceneNode* parent = n != nullptr ? sceneNode(n->pParent) : nullptr;
    if (parent == nullptr) return;
    n->mtxW.setMul(parent->mtxW, n->mtxL);
}

void ma_motion::updateWorldMatrix(_sSceneNode* n) {
    // Iterative over the siblings, recursive over the children: a long
    // sibling list never deepens the stack.
    for (; n != nullptr; n = sceneNode(n->getSibling())) {
        // The node comes before its children, whose world matrices build on it. Later siblings of
        // the node passed in are updated as well.
        calcWorldMatrix(n);
        updateWorldMatrix(sceneNode(n->getChild()));
    }
}
