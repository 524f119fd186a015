/*
 * Plays motions from a small stack in which buffer 0 is the oldest and later buffers blend in over
 * it. set starts a motion, either alone or on top of the stack, and update steps the running
 * buffers once and drops those a finished blend has covered. The translation and matrix queries
 * only read, so they answer for the frame the last update left. Running buffers stay packed from
 * place 0 up to slPlayNum - 1, and the loops rely on that.
 */
#include "game/ball/SingleMotion.h"

#include "anim/AnimDatabase.h"
#include "game/ball/BallWorld.h"

using _sSerial::_sMatrix34;
using _sSerial::_sQuaternion;
using _sSerial::_sVector3d;

// The database array is borrowed and must outlive the player; only the buffers are owned.
// slBuffMax has to stay declared before pAnimBuff, since its value sizes the allocation.
sa_motion::sa_motion(vrl::AnimDatabase* const* databases, long buffers, long count)
    : ppDatabase(databases),
      slBuffMax(buffers < 1 ? 1 : buffers),
      pAnimBuff(new AnimBuff[slBuffMax]),
      slDatabaseNum(databases != nullptr && count > 0 ? count : 0) {}

sa_motion::~sa_motion() { delete[] pAnimBuff; }

vrl::AnimDatabase* sa_motion::database(long index) const {
    if (index < 0 || index >= slDatabaseNum) return nullptr;
    return ppDatabase[index];
}

const vrl::SceneNodeProperty* sa_motion::node(long index, long n) const {
    const vrl::AnimDatabase* d = database(index);
    if (d == nullptr || n < 0 || n >= d->_sceneNodePropertyVector.count) return nullptr;
    return d->_sceneNodePropertyVector.data[n];
}

void sa_motion::set(long index, float frame, float speed, bool loop, float blend, bool keepFrame) {
    const vrl::AnimDatabase* d = database(index);
    if (d == nullptr) return;
    if (keepFrame)
        for (long i = 0; i < slPlayNum; ++i)
            if (pAnimBuff[i].slIndex == index) frame = pAnimBuff[i].fFrame;
    AnimBuff* rec;
    // Without a blend the new motion replaces everything. With one, it starts at weight 0 and
    // gains blend per update, so 0.1 takes about ten updates.
    if (blend <= 0.0f) {
        clearAll();
        rec = &pAnimBuff[0];
        slPlayNum = 1;
    } else if (slPlayNum + 1 < slBuffMax) {
        rec = &pAnimBuff[slPlayNum++];
    } else {
        // Full: the oldest keeps its place, the next oldest goes.
        slPlayNum = slPlayNum > 0 ? slPlayNum - 1 : 0;
        // With slBuffMax 4 and three buffers running, buffer 1 is dropped, buffer 2 moves into its
        // place and the new motion becomes buffer 2.
        for (long i = 2; i <= slPlayNum; ++i) pAnimBuff[i - 1] = pAnimBuff[i];
        rec = &pAnimBuff[slPlayNum++];
    }
    ballWorld& world = ballWorld::get();
    if (world.isSlow_seq()) speed *= world.getSlow_speed();
    const int32_t frames = d->_pSceneProperty != nullptr ? d->_pSceneProperty->_frameNumber : 0;
    *rec = AnimBuff{static_cast<int32_t>(index), frame, speed, loop ? 1 : 0, 0.0f, blend,
                    static_cast<float>(frames - 1)};
}

void sa_motion::updateFrame(AnimBuff& b) {
    b.fFrame += b.fSpeed;
    b.fBlend += b.fBlendSpeed;
    // A loop keeps its overshoot: with a last frame of 29, a step from 28.5 to 29.5 goes on at
    // 0.5. Other motions hold their last frame.
    if (b.fFrame > b.fLastFrame) b.fFrame = b.bLoop ? b.fFrame - b.fLastFrame : b.fLastFrame;
}

void sa_motion::dropBelow(long from) {
    // Copying upward from the lowest place is sound because each target lies below its source.
    for (long i = from; i < slPlayNum; ++i) pAnimBuff[i - from] = pAnimBuff[i];
    for (long i = slPlayNum - from; i < slPlayNum; ++i) clear(&pAnimBuff[i]);
    slPlayNum -= from;
}

void sa_motion::update() {
    // Goes from newest to oldest, so the first full blend found is the topmost one. The buffers
    // above it have already been stepped, and those below are dropped unstepped.
    for (long i = slPlayNum - 1; i >= 0; --i) {
        updateFrame(pAnimBuff[i]);
        if (i > 0 && pAnimBuff[i].fBlend >= 1.0f) {
            // Fully blended in: the older buffers are no longer seen.
            dropBelow(i);
            return;
        }
    }
}

void sa_motion::getTranslate(_sVector3d& out, long index, long n, float frame) const {
    const vrl::SceneNodeProperty* p = node(index, n);
    out = {};
    if (p != nullptr) p->calcTranslation(out, frame, false);
}

void sa_motion::calcTranslate(_sVector3d& out, long n) const {
    out = {};
    if (pAnimBuff[0].slIndex < 0) return;
    getTranslate(out, pAnimBuff[0].slIndex, n, pAnimBuff[0].fFrame);
    for (long i = 1; i < slPlayNum; ++i) {
        const AnimBuff& b = pAnimBuff[i];
        _sVector3d t;
        getTranslate(t, b.slIndex, n, b.fFrame);
        // Each buffer covers the result so far by its weight: 10 under a 20 at weight 0.25 gives
        // 12.5. Buffer 0's own weight is not used.
        out = out * (1.0f - b.fBlend) + t * b.fBlend;
    }
}

void sa_motion::calcMatrix(_sMatrix34& out, long n, bool mirror) const {
    getMatrix(out, pAnimBuff[0].slIndex, n, pAnimBuff[0].fFrame, mirror);
}

void sa_motion::getMatrix(_sMatrix34& out, long index, long n, float frame, bool mirror) const {
    const vrl::SceneNodeProperty* p = node(index, n);
    if (p == nullptr) {
        out = _sMatrix34::unit;
        return;
    }
    _sVector3d t, s;
    _sQuaternion q;
    p->calcTranslation(t, frame, mirror);
    p->calcQuaternion(q, frame, mirror);
    p->calcScale(s, frame);
    calcMatrix(out, t, q, s);
}

// Scales first, then rotates, then moves: each scale factor multiplies a column of the rotation.
// The formula expects q to have unit length.
void sa_motion::calcMatrix(_sMatrix34& out, const _sVector3d& t, const _sQuaternion& q, const _sVector3d& s) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    const float r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
                           {2 * (x * y + w * z), 1 - 2 * (z * z + x * x), 2 * (y * z - w * x)},
                           {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}};
    const float sc[3] = {s.x, s.y, s.z};
    const float tr[3] = {t.x, t.y, t.z};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) out.m[i][j] = r[i][j] * sc[j];
        out.m[i][3] = tr[i];
    }
}

void sa_motion::clearAll() {
    for (long i = 0; i < slBuffMax; ++i) clear(&pAnimBuff[i]);
    slPlayNum = 0;
}

void sa_motion::del(AnimBuff* b) {
    const long at = b - pAnimBuff;
    if (at < 0 || at >= slPlayNum) return;
    for (long i = at + 1; i < slPlayNum; ++i) pAnimBuff[i - 1] = pAnimBuff[i];
    clear(&pAnimBuff[slPlayNum - 1]);
    --slPlayNum;
}

void sa_motion::backup(AnimBuff* out) const {
    for (long i = 0; i < slBuffMax; ++i) out[i] = pAnimBuff[i];
}

// Expects slBuffMax records, as backup writes them. slPlayNum is not part of the records, so it is
// counted again from the ones in use.
void sa_motion::restore(const AnimBuff* in) {
    clearAll();
    for (long i = 0; i < slBuffMax; ++i) {
        pAnimBuff[i] = in[i];
        if (in[i].slIndex >= 0) ++slPlayNum;
    }
}

void sa_motion::setSlowForReplay() {
    ballWorld& world = ballWorld::get();
    if (!world.isSlow_seq()) return;
    const float k = world.getSlow_speed();
    // Scales the stored speeds in place, so a second call slows the same buffers again.
    for (long i = 0; i < slBuffMax; ++i)
        if (pAnimBuff[i].slIndex >= 0) {
            pAnimBuff[i].fSpeed *= k;
            pAnimBuff[i].fBlendSpeed *= k;
        }
}
