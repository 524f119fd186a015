// The pose: the root bone "bobobone" blended by the player itself (with a
// detour through a preset orientation where two motions face far apart),
// the root's horizontal travel taken out (the court position carries it),
// the skeleton placed at the player's position and display yaw, and the
// bone positions that the movement, AI and footprint code read.
#include <cmath>

#include "anim/Animation.h"
#include "anim/Animator.h"
#include "game/model/GearModel.h"
#include "game/player/Player.h"
#include "sceneframe/SceneObj.h"
#include "src/scene/Tree.h"

using _sSerial::_sMatrix34;
using _sSerial::_sQuaternion;
using _sSerial::_sVector3d;

namespace {

// The display yaw follows the facing by half a degree a frame.
constexpr float kDISP_TURN = 0.008726646f;
// Beyond this dot product the root blend interpolates linearly.
constexpr float kSLERP_LINEAR = 0.9998f;
// Up to this dot product with the running root, a motion blending in
// detours through a preset orientation.
constexpr float kVIA_LIMIT = 0.707f;

enum Node : long {
    kNODE_TOES_L = 4,
    kNODE_TOES_R = 9,
    kNODE_HEAD = 15,
    kNODE_EYE_L = 16,
    kNODE_EYE_R = 17,
};

float dot(const _sQuaternion& a, const _sQuaternion& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
_sQuaternion neg(const _sQuaternion& q) { return {-q.x, -q.y, -q.z, -q.w}; }
_sQuaternion scaled(const _sQuaternion& q, float k) { return {q.x * k, q.y * k, q.z * k, q.w * k}; }
_sQuaternion sum(const _sQuaternion& a, const _sQuaternion& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
// A zero quaternion stays as it is.
_sQuaternion normalised(const _sQuaternion& q) {
    const float len = std::sqrt(dot(q, q));
    return len > 0.0f ? scaled(q, 1.0f / len) : q;
}
// acos of a dot product; outside -1..1 counts as 1.
float arc(float c) { return c < -1.0f || c > 1.0f ? 0.0f : std::acos(c); }

_sVector3d worldPosition(const _sSceneNode* n) {
    return n != nullptr ? _sVector3d{n->mtxW.m[0][3], n->mtxW.m[1][3], n->mtxW.m[2][3]} : _sVector3d{};
}

}  // namespace

_sQuaternion player::slerpWaist(const _sQuaternion& a, const _sQuaternion& b, float u) {
    const float c = dot(a, b);
    if (c <= -kSLERP_LINEAR || c >= kSLERP_LINEAR) {
        const _sQuaternion l = sum(a, scaled(sum(b, neg(a)), u));
        // Opposite ends meet at zero half way: keep the start there.
        return dot(l, l) > 0.0f ? normalised(l) : a;
    }
    const float h = std::acos(c);
    const float sh = std::sin(h);
    return normalised(sum(scaled(a, std::sin((1.0f - u) * h) / sh), scaled(b, std::sin(u * h) / sh)));
}

void player::getQuaternion(tnsAnimBuffer* buf) {
    vrl::TransformAnimator* root = rootBinding(buf->pAnimation);
    if (root == nullptr) return;
    const bool mirror = bLefty != 0;
    _sQuaternion q;
    root->_pSceneNodeProperty->calcQuaternion(q, buf->fFrame, mirror);
    // The half turn about y that the library gives a mirrored root.
    if (mirror && root->_pSceneNode->getParent() == nullptr) q = {-q.z, q.w, q.x, -q.y};
    if (q.w < 0.0f) q = neg(q);
    q = normalised(q);
    if (!buf->bWaistFirst) {
        // Stay on last frame's side of the sphere.
        if (buf->bWaistFlip) q = neg(q);
        if (dot(q, buf->qWaist) < 0.0f) {
            q = neg(q);
            buf->bWaistFlip ^= 1;
        }
    }
    buf->qWaist = q;
}

void player::calcFutureQuaternion(_sQuaternion& q, tnsAnimBuffer* buf, long frames) {
    vrl::TransformAnimator* root = rootBinding(buf->pAnimation);
    if (root == nullptr) {
        q = buf->qWaist;
        return;
    }
    float t = buf->fFrame + static_cast<float>(frames) * buf->fSpeed;
    const float last = getTotalFrame(buf);
    if (t > last) t -= last;
    const bool mirror = bLefty != 0;
    root->_pSceneNodeProperty->calcQuaternion(q, t, mirror);
    if (mirror && root->_pSceneNode->getParent() == nullptr) q = {-q.z, q.w, q.x, -q.y};
    if (q.w < 0.0f) q = neg(q);
    q = normalised(q);
    if (dot(q, buf->qWaist) < 0.0f) q = neg(q);
}

void player::calcWaistBlend() {
    static const _sQuaternion aQuat_[9] = {
        {-0.41766f, -0.536453f, 0.425954f, 0.596944f},  {-0.540546f, -0.755199f, 0.155734f, 0.336498f},
        {-0.272103f, -0.296067f, 0.492345f, 0.771946f}, {-0.604747f, -0.794105f, 0.011231f, 0.059601f},
        {-0.139682f, -0.036356f, 0.592038f, 0.79288f},  {0.572666f, 0.797111f, 0.12169f, 0.147849f},
        {0.002901f, 0.197763f, 0.607672f, 0.769166f},   {0.597871f, 0.699342f, 0.203678f, 0.334643f},
        {0.254873f, 0.411803f, 0.587342f, 0.64845f},
    };
    if (slAnimTop < 0) return;
    tnsAnimBuffer& first = animBuffer[0];
    if (slAnimTop == 0) {
        // One motion drives the root by itself.
        first.bWaistFirst = 1;
        first.bWaistFlip = 0;
        return;
    }
    vrl::TransformAnimator* root0 = rootBinding(first.pAnimation);
    if (root0 == nullptr) return;
    _sVector3d t, s{1.0f, 1.0f, 1.0f};
    root0->calcTranslation(t, first.fFrame, false, nullptr);
    root0->_pSceneNodeProperty->calcScale(s, first.fFrame);
    getQuaternion(&first);
    _sQuaternion q = first.qWaist;
    first.bWaistFirst = 0;
    for (long i = 1; i <= slAnimTop; ++i) {
        tnsAnimBuffer& b = animBuffer[i];
        vrl::TransformAnimator* root = rootBinding(b.pAnimation);
        if (root == nullptr) continue;
        const float w = b.fBlend;
        root->calcTranslation(t, b.fFrame, w, false, nullptr);
        root->_pSceneNodeProperty->calcScale(s, b.fFrame);
        getQuaternion(&b);
        if (b.bWaistFirst) {
            // Where the motion will face half way through its blend; no
            // look-ahead without a blend speed.
            const long n = b.fBlendSpeed > 0.0f ? static_cast<long>((1.0f / b.fBlendSpeed) * 0.5f) : 0;
            _sQuaternion f;
            calcFutureQuaternion(f, &b, n);
            float d = dot(q, f);
            if (d < 0.0f) {
                b.bWaistFlip ^= 1;
                f = neg(f);
                b.qWaist = neg(b.qWaist);
                d = -d;
            }
            if (d > kVIA_LIMIT) {
                b.bWaistVia = 0;
            } else {
                // Far apart: through the preset nearest the half-way turn,
                // not the shortest path, which may turn the body over.
                const _sQuaternion m = slerpWaist(q, b.qWaist, 0.5f);
                float best = -1.0f;
                _sQuaternion e = aQuat_[0];
                for (const _sQuaternion& a : aQuat_) {
                    for (const _sQuaternion c : {a, neg(a)}) {
                        const float dd = dot(c, m);
                        if (dd > best) {
                            best = dd;
                            e = c;
                        }
                    }
                }
                b.qWaistVia = slerpWaist(m, e, 0.5f);
                b.bWaistVia = 1;
            }
        }
        if (!b.bWaistVia) {
            q = slerpWaist(q, b.qWaist, w);
        } else {
            const _sQuaternion& v = b.qWaistVia;
            const float a1 = arc(dot(q, v));
            const float a2 = arc(dot(v, b.qWaist));
            const float k = a1 + a2 != 0.0f ? a1 / (a1 + a2) : 0.0f;
            if (k <= w) {
                q = k == 1.0f ? b.qWaist : slerpWaist(v, b.qWaist, (w - k) / (1.0f - k));
            } else {
                q = k == 0.0f ? v : slerpWaist(q, v, w / k);
            }
        }
        b.bWaistFirst = 0;
    }
    root0->update(t, q, s, bLefty != 0);
}

void player::clearWaistNodeTranslation() {
    if (pRootNode == nullptr) return;
    _sMatrix34 m = pRootNode->mtxL;
    m.m[0][3] = 0.0f;
    m.m[2][3] = 0.0f;
    pRootNode->setLocalMatrix(&m);
}

void player::updateDisplayAngle() {
    const float goal = vRot.y;
    if (fAngle_disp == goal) return;
    // The plain difference: no wrap at plus or minus pi.
    const float d = goal - fAngle_disp;
    if (std::fabs(d) <= kDISP_TURN)
        fAngle_disp = goal;
    else
        fAngle_disp += d > 0.0f ? kDISP_TURN : -kDISP_TURN;
}

void player::assignMotionMatrix() {
    if (pSceneObj == nullptr || pTree == nullptr) return;
    pSceneObj->updateLocalMatrix(-1.0f);
    saveRacketMatrix();
    if (apNode[kNODE_HEAD] != nullptr) mHeadLocalSave = apNode[kNODE_HEAD]->mtxL;
    calcWaistBlend();
    clearWaistNodeTranslation();
    if (pRootNode != nullptr) fAngle_motion = std::atan2(-pRootNode->mtxW.m[0][1], -pRootNode->mtxW.m[2][1]);
    updateDisplayAngle();
    _sMatrix34 base = yawMatrix(fAngle_disp);
    base.m[0][3] = vPos.x;
    base.m[1][3] = vPos.y;
    base.m[2][3] = vPos.z;
    pTree->mtxBase = base;
    pTree->updateWorldMatrix();
    if (bLefty) calcRacketMatrix();
    execIK();
    execBindRHand();
    pTree->updateWorldMatrix();
    calcFacePosition();
    calcHeadIK();
    execEye();
    setRollSleeve();
    setRollWrist();
    pSceneObj->updateTree();
    updateBoneTranslation();
    for (bool left : {false, true})
        if (const _sSceneNode* toe = apNode[aaslNodeID_[left ? 1 : 0][kIK_TOES]]) setFootMatrix(toe->mtxW, left);
    player_model::setBSPos(pTree, ppBSWork, pBSCount);
    restoreRacketMatrix();
    if (apNode[kNODE_HEAD] != nullptr) apNode[kNODE_HEAD]->setLocalMatrix(&mHeadLocalSave);
}

void player::updateBoneTranslation() {
    if (pRootNode != nullptr) {
        const _sMatrix34& w = pRootNode->mtxW;
        vRootPos = worldPosition(pRootNode);
        vBodyDir = {-w.m[0][1], -w.m[1][1], -w.m[2][1]};
        vBodyDirXZ = {vBodyDir.x, 0.0f, vBodyDir.z};
        const float len2 = vBodyDirXZ.x * vBodyDirXZ.x + vBodyDirXZ.z * vBodyDirXZ.z;
        if (len2 > 0.0f) vBodyDirXZ = vBodyDirXZ * (1.0f / std::sqrt(len2));
        fBodyAngle = std::atan2(vBodyDirXZ.x, vBodyDirXZ.z);
    }
    vToePosL = worldPosition(apNode[kNODE_TOES_L]);
    vToePosR = worldPosition(apNode[kNODE_TOES_R]);
    calcFacePosition();
}

void player::calcFacePosition() {
    if (apNode[kNODE_EYE_R] == nullptr) {
        vFacePos = {};
        return;
    }
    vFacePos = (worldPosition(apNode[kNODE_EYE_R]) + worldPosition(apNode[kNODE_EYE_L])) * 0.5f;
}

void player::updateBonePosition() {
    if (pSceneObj == nullptr || pTree == nullptr) return;
    pSceneObj->updateLocalMatrix(-1.0f);
    saveRacketMatrix();
    clearWaistNodeTranslation();
    // No display lag here.
    _sMatrix34 base = yawMatrix(vRot.y);
    base.m[0][3] = vPos.x;
    base.m[1][3] = vPos.y;
    base.m[2][3] = vPos.z;
    pTree->mtxBase = base;
    pTree->updateWorldMatrix();
    if (bLefty) calcRacketMatrix();
    updateBoneTranslation();
    restoreRacketMatrix();
}
