// The ball's life cycle, model, matrices and motion player.
#include "game/ball/Ball.h"

#include <cmath>
#include <cstring>

#include "game/ball/BallLoad.h"
#include "game/ball/BallWorld.h"
#include "sceneframe/SceneDatabase.h"
#include "sceneframe/SceneObj.h"

using _sSerial::_sMatrix34;
using _sSerial::_sVector3d;

// Sets a ball up and tears it down, turns its position and spin into matrices for the ball and
// shadow models, and drives its motion player. setRotate accumulates the roll in mSpin_; setMatrix
// joins it with vPos_, or takes a matrix handed in by set_world_matrix, and passes the result to
// the scene objects that draw then adds to the scene. The physics settings and shadow figures are
// static, so setting up one ball resets them for all. Starting, stopping and updating a motion do
// nothing until initMotionPerLoad has made the player, from the table given to setMotionDatabase.
tnsBallSetting ball::setting_;
float ball::shadow_[6];
const char* const ball::kMODEL_NAMES[4] = {"G_ball_game01", "G_ball_game02", "G_ball_shadow01", "G_ball_game01_tail"};

namespace {

constexpr float kTwoPi = 6.283185307f;

// Objects are found with a stride of three per ball: skeleton 2 of ball 1 is object 5. Null while
// there is no loader, so callers test the result.
KScene::SceneObj* slotObject(long skeleton, long number) {
    ballload* load = ballWorld::get().getBallLoad();
    return load != nullptr ? load->getSceneObj(skeleton + 3 * number) : nullptr;
}

_sMatrix34 rotX(float a) {
    const float c = std::cos(a), s = std::sin(a);
    return {{{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, c, -s, 0.0f}, {0.0f, s, c, 0.0f}}};
}
_sMatrix34 rotY(float a) {
    const float c = std::cos(a), s = std::sin(a);
    return {{{c, 0.0f, s, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {-s, 0.0f, c, 0.0f}}};
}
_sMatrix34 rotZ(float a) {
    const float c = std::cos(a), s = std::sin(a);
    return {{{c, -s, 0.0f, 0.0f}, {s, c, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}}};
}

}  // namespace

ball::ball() {
    initMotion();
    init_base();
    ucActive_ = 0;
    slNo_ = 0;
    for (long& m : slModel_) m = 0;
    ucBlur_ = 0;
    setting_.f[3] = 1.0f;
    setting_.f[4] = -0.7f;
    setting_.f[5] = 1.0f;
}

// A copied ball starts with a null motion player, so destroying the copy never deletes the
// original's.
ball::~ball() { finish(); }

void ball::init(long number) {
    init_base();
    slNo_ = number;
    set_model_no();
    set_model_game();
    const _sVector3d b = ballWorld::get().getBound_per();
    setting_.f[3] = b.x;
    setting_.f[4] = b.y;
    setting_.f[5] = b.z;
    setGrav(0.0f);
    slFrame_ = 0;
    ucBlur_ = 0;
}

// resetPos also clears the spin, slice, launch and flight count.
void ball::init_base() {
    stopMotion();
    resetPos();
    setting_.f[0] = 37.0f;
    setting_.f[1] = 0.99f;
    setting_.f[2] = 0.35f;
    slModel_mode_ = 0;
    const float shadow[6] = {2.0f, 40.0f, 0.8f, 30.0f, 0.2f, 0.8f};
    std::memcpy(shadow_, shadow, sizeof shadow_);
    mSpin_ = _sMatrix34::unit;
    ucBlur_ = 0;
}

void ball::finish() {
    ucActive_ = 0;
    finishMotion();
}

// The first skeleton with a matching name wins. A name that isn't found, or a missing database,
// leaves the slot's earlier index in place.
void ball::set_model_no() {
    ballload* load = ballWorld::get().getBallLoad();
    const KScene::SceneDatabase* db = load != nullptr ? load->getDatabase() : nullptr;
    if (db == nullptr) return;
    const int n = db->getSkeletonNumber();
    for (int k = 0; k < 4; ++k) {
        for (int j = 0; j < n; ++j) {
            const char* name = db->getSkeletonName(j);
            if (name != nullptr && std::strcmp(name, kMODEL_NAMES[k]) == 0) {
                slModel_[k] = j;
                break;
            }
        }
    }
}

void ball::set_world_matrix(const _sMatrix34& m) {
    mWorld_ = m;
    ulState_ |= kST_MATRIX;
}

void ball::setRotate(_sVector3d v) {
    ballWorld& world = ballWorld::get();
    const bool slow = world.isSlow_seq();
    const float slowSpeed = slow ? world.getSlow_speed() : 1.0f;
    if (slow) v = v * slowSpeed;

    const float r = getBallRollScalor(v);
    // Positive and negative roll have different rates; at exactly zero the distance travelled
    // drives the turn below instead.
    const float t = r > 0.0f ? r * 0.05235988f : r * 0.13962634f;
    const _sVector3d d = vPos_ - getBall_pos_old();
    float ax = 0.0f, az = 0.0f;
    // A ball that hasn't moved has no rolling direction, and L would be a zero divisor.
    if (!(d == _sVector3d::zero)) {
        const float L = d.getLength();
        const float C = setting_.f[2] * 6.283184f;
        // k counts turns: with radius 0.35, r at 0 and a move of 10, C is about 2.2 and k about
        // 0.287, or 1.8 radians after kTwoPi.
        const float k = (r == 0.0f ? 0.7f * L * 0.09025f / C : 0.0f) + t;
        ax = d.x * k / L;
        az = d.z * k / L;
    }
    // The signs make the top of the ball turn towards the travel: moving to +x turns it negatively
    // about z, moving to +z positively about x.
    float A = -ax * kTwoPi;
    float B = az * kTwoPi;
    float S = fSpin_rate_ * 0.024543693f * 20.0f * 2.0f;
    if (slow) {
        A *= slowSpeed;
        B *= slowSpeed;
        S *= slowSpeed;
    }
    const _sMatrix34 R = rotY(S) * rotX(B) * rotZ(A);
    const _sMatrix34 previous = mSpin_;
    mSpin_.setMul(R, previous);
    mSpin_.m[0][3] = mSpin_.m[1][3] = mSpin_.m[2][3] = 0.0f;
}

// With init_base's figures, height 0 gives scale 1 and alpha 0.8, height 10 gives 1.5 and about
// 0.73, and from height 30 up alpha stays at 0.2 while the scale keeps growing.
void ball::calcShadow(float y, float& scale, float& alpha) {
    scale = 1.0f + y / shadow_[1] * shadow_[0];
    const float f = 1.0f - y / shadow_[3] * shadow_[2];
    alpha = f < shadow_[4] ? shadow_[4] : (f > shadow_[5] ? shadow_[5] : f);
}

void ball::setMatrix() {
    _sMatrix34 M;
    if (ulState_ & kST_MATRIX) {
        M = mWorld_;
        // A handed-in matrix serves one call only; vPos_ follows it, so the ball stays there once
        // the spin matrix takes over again.
        ulState_ &= ~kST_MATRIX;
        vPos_ = {M.m[0][3], M.m[1][3], M.m[2][3]};
    } else {
        M = mSpin_;
        M.m[0][3] = vPos_.x;
        M.m[1][3] = vPos_.y;
        M.m[2][3] = vPos_.z;
    }
    float s, alpha;
    calcShadow(vPos_.y, s, alpha);
    const _sMatrix34 shadow{{{s, 0.0f, 0.0f, vPos_.x}, {0.0f, s, 0.0f, 0.2f}, {0.0f, 0.0f, s, vPos_.z}}};

    if (slModel_mode_ == 0) {
        if (KScene::SceneObj* o = slotObject(slModel_[0], slNo_)) {
            o->setWorldMatrix(&M);
            o->update(-1.0f);
        }
        if (KScene::SceneObj* o = slotObject(slModel_[2], slNo_)) {
            o->setWorldMatrix(&shadow);
            o->enableForcedAlpha(true);
            o->setTransparency(alpha);
            o->update(-1.0f);
        }
    } else {
        for (long slot : {1L, 0L})
            if (KScene::SceneObj* o = slotObject(slModel_[slot], slNo_)) {
                o->setWorldMatrix(&M);
                o->update(-1.0f);
            }
    }
}

void ball::draw() {
    if (slModel_mode_ == 0) {
        for (long slot : {0L, 2L})
            if (KScene::SceneObj* o = slotObject(slModel_[slot], slNo_)) o->addScene();
    } else if (KScene::SceneObj* o = slotObject(slModel_[1], slNo_)) {
        o->addScene();
    }
    ucBlur_ = slModel_mode_ == 0 ? 1 : 0;
}

void ball::initMotion() {
    ppMotionDatabase_ = nullptr;
    slMotionDatabaseNum_ = 0;
    pMotion_ = nullptr;
    slMotion_owner_ = -1;
}

void ball::initMotionPerLoad() {
    if (pMotion_ == nullptr) {
        pMotion_ = new sa_motion(ppMotionDatabase_, kMOTION_BUFFERS, slMotionDatabaseNum_);
    } else {
        // A later load may bring the file's databases anew.
        pMotion_->ppDatabase = ppMotionDatabase_;
        pMotion_->slDatabaseNum = ppMotionDatabase_ != nullptr ? slMotionDatabaseNum_ : 0;
    }
}

// The assignment leaves this ball's own player alone. The source's live motion is then saved into
// motionBackup_, for rehashMotion to restore later.
void ball::copyState(const ball& from) {
    *this = from;
    if (from.pMotion_ != nullptr) from.pMotion_->backup(motionBackup_);
}

void ball::finishMotion() {
    delete pMotion_;
    pMotion_ = nullptr;
}

void ball::startMotion(long owner, long index, float frame, float speed, bool loop, float blend) {
    if (pMotion_ == nullptr) return;
    // Blending applies only when the same owner starts the next motion; a new owner starts with no
    // blend.
    const float b = owner == slMotion_owner_ ? blend : 0.0f;
    slMotion_owner_ = owner;
    pMotion_->set(index, frame, speed, loop, b, false);
    ulState_ &= ~kST_LOCUS;
}

void ball::stopMotion() {
    if (pMotion_ == nullptr) return;
    pMotion_->clearAll();
    ulState_ &= ~kST_MATRIX;
    slMotion_owner_ = -1;
}

void ball::updateMotion() {
    if (pMotion_ == nullptr) return;
    if (pMotion_->getPlayNum() > 0) pMotion_->update();
    // Saved even when nothing plays, so the backup also records that the motion has ended.
    pMotion_->backup(motionBackup_);
}

bool ball::isMotionPlaying() const { return pMotion_ != nullptr && pMotion_->getPlayNum() > 0; }

void ball::rehashMotion() {
    if (pMotion_ != nullptr) pMotion_->restore(motionBackup_);
}
