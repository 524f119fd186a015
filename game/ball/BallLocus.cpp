// The ball's flight: the whole path computed at a hit, then stepped one
// entry a frame.
#include <cmath>
#include <numbers>

#include "game/ball/Ball.h"
#include "game/ball/BallWorld.h"
#include "game/player/PlayerTuning.h"

using _sSerial::_sMatrix34;
using _sSerial::_sVector3d;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kCourtZ = 118.85f;
constexpr float kCourtDoublesX = 54.85f;
constexpr float kServiceLine = 64.0f;
constexpr float kSinglesX = 41.15f;
constexpr float kNetBand = 1.5f;
// The angle bounce model's base factor (no tuning value holds it).
constexpr float kBound_k = 0.7f;

// A z of exactly 0 counts as the far (positive) side for the new point and
// the near side for the old one.
bool crossesNet(float oldZ, float newZ) { return (newZ >= 0.0f) != (oldZ > 0.0f); }

float horizontalLength(const _sVector3d& v) { return std::sqrt(v.x * v.x + v.z * v.z); }

// The depth index cell of a depth; false far outside the index.
bool zlineCell(float z, long& cell) {
    // Ten cells to a unit with z 0 at cell 2560, so -118.85 falls in cell 1371. The range test
    // guards the cast and turns away NaN; the cell may still lie outside the index.
    const double c = static_cast<double>(z) * 10.0 + 2560.0;
    if (!(c > -1.0e6 && c < 1.0e6)) return false;
    cell = static_cast<long>(c);
    return true;
}

}  // namespace

long ball::cursorIndex() const {
    if (!(fCursor_ >= 0.0f)) return 0;
    const long i = static_cast<long>(fCursor_);
    return i >= kLOCUS_MAX ? kLOCUS_MAX - 1 : i;
}

// The velocity is per frame and a unit is a tenth of a metre, so 2.77778 units a second make 1
// km/h. A length of 1 gives 21.6, cut to 21.
long ball::speedKmh(const _sVector3d& v) { return static_cast<long>(v.getLength() * 60.0f / 2.77778f); }

float ball::getBallRollScalor(const _sVector3d& v) const {
    const float h = horizontalLength(vSpin_);
    return vSpin_.dot(v) > 0.0f ? -h : h;
}

void ball::calcBallSpeed(_sVector3d& v) const {
    const float drag = ballWorld::get().getPlayerManager().fBall_scale * 0.99f;
    v.y -= fGrav_ / 60.0f;
    v.x *= drag;
    v.z *= drag;
}

// Takes the velocity in units a second. The index must be cleared first because calcLocus_main()
// fills only cells still at -1, and the shot vector and position must be set before it runs, since
// the net and bounce checks read them.
void ball::calcLocus(_sVector3d p, _sVector3d v, bool netCheck) {
    ballWorld& world = ballWorld::get();
    world.setSmash_height(p.y);
    if (world.isChallenge()) world.checkAngleshot(v);

    for (int16_t& cell : zline_) cell = -1;
    v = v * (1.0f / 60.0f);
    slNet_frame_ = -1;
    slBound_frame_[0] = slBound_frame_[1] = 0;
    // Bounces and net hits call setGrav() while the path is built, so the hit's own gravity is put
    // back at the end.
    const float gravity = fGrav_;
    vShot_vec_ = v;
    vShot_pos_ = p;

    // netState is 0 before a net contact, 1 after the band or the top, 2 after the mesh. remain
    // counts down to the end of the path; 0 means no countdown runs.
    long netState = 0, bound = 0, remain = 0;
    bool recalc = false;
    calcLocus_main(0, p, v, netCheck, vSpin_, fSpin_rate_, netState, bound, remain, recalc);

    registBallLocusInfoAll();
    ++slShot_num_;
    fCursor_ = 0.0f;
    ulState_ |= kST_LOCUS;
    vPos_ = locus_[0].pos;
    fGrav_ = gravity;
}

// Simulates gravity, drag, curve, net, ground and walls in that order, and stores in each entry
// the state at the end of its frame, so entry 0 is already one step past the hit. The reference
// arguments carry the contact state, which lets recalcLocus() resume in mid-flight.
void ball::calcLocus_main(long first, _sVector3d p, _sVector3d v, bool netCheck, _sVector3d spin, float spinRate,
                          long& netState, long& bound, long& remain, bool& recalc) {
    ballWorld& world = ballWorld::get();
    const tnsPlayerTuning& pm = world.getPlayerManager();
    const float F = world.getSpeedScale();
    const float drag = pm.fBall_scale * 0.99f;
    const float radius = setting_.f[2];
    const float c = pm.fGrav_div;
    const float curve = static_cast<float>(static_cast<int>(700.0f * F * F * F * c * c * c)) * kPi / 32768.0f;

    vSpin_ = spin;
    fSpin_rate_ = spinRate;
    slLocus_num_ = kLOCUS_MAX;
    if (first < 0) first = 0;

    for (long i = first; i < kLOCUS_MAX; ++i) {
        // The net and wall checks take the previous position from vPos_, and calcLocusNetCheck()
        // finds its entry through fCursor_, so both must be set before them. Writing the entry
        // here also clears the old flags.
        vPos_ = p;
        const _sVector3d pre = p;
        tnsBallLocus& e = locus_[i];
        e = tnsBallLocus{p, v, vSpin_, fSpin_rate_, 0};
        fCursor_ = static_cast<float>(i);

        v.y -= fGrav_ / 60.0f;
        v.x *= drag;
        v.z *= drag;

        // Sidespin turns the horizontal velocity about the vertical axis and keeps its length. A
        // slower ball turns more, hence the guard against zero, and the rate halves in about 34
        // frames.
        if (fSpin_rate_ != 0.0f) {
            const float len2 = v.getLengthSq();
            if (len2 > 0.0f) {
                const float t = fSpin_rate_ / len2 * curve;
                const float ct = std::cos(t), st = std::sin(t);
                const float x = v.x * ct + v.z * st;
                const float z = v.z * ct - v.x * st;
                v.x = x;
                v.z = z;
            }
            fSpin_rate_ *= 0.98f;
        }
        vSpin_ = vSpin_ * calcBallRollRegist(v);

        p = p + v;

        if (netState == 0 && slNet_frame_ < 0 && crossesNet(pre.z, p.z)) slNet_frame_ = i;

        if (netCheck) calcLocusNetCheck(&p, &v, &netState, bound);

        if (p.y < radius) {
            if (bound < 2) slBound_frame_[bound] = i;
            const float r = getBallRollScalor(v) / F;
            p.y = radius;
            if (pm.slLocus_mode == 0) {
                // Either sign of r raises the factor: 2 gives 1.06 and -2 gives 1.10. v.y is not
                // negated here, so a falling ball rises only if setting_.f[4] is negative.
                const float ky = r > 0.0f ? 1.0f + 0.03f * r : (r < 0.0f ? 1.0f - 0.05f * r : 1.0f);
                v.y *= setting_.f[4] * ky;
                v.x *= setting_.f[3];
                v.z *= setting_.f[5];
            } else {
                // Angle model: the outgoing angle from the incidence angle.
                const float deg = kPi / 180.0f;
                const float theta = std::atan2(-v.y, horizontalLength(v));
                const float cb = kBound_k;
                float a, b, k;
                if (r == 0.0f) {
                    a = 55.0f, b = 62.0f, k = cb + 0.1f;
                } else if (r > 0.0f) {
                    a = 55.0f, b = 59.0f, k = cb * (1.0f + 0.05f * r);
                } else if (theta < 45.0f * deg) {
                    a = 30.0f, b = 28.0f, k = (cb + 0.04f) * (1.0f - 0.1f * r);
                } else {
                    a = 55.0f, b = 65.0f, k = cb * (1.0f - 0.05f * r);
                }
                a *= deg;
                b *= deg;
                // Maps incidence to outgoing angle in two straight pieces that meet at (a, b) and
                // end at 90 degrees. With a = 55 and b = 62, 30 degrees gives about 33.8, and 70
                // gives 62 + 15 * 28 / 35 = 74.
                const float phi = theta <= a ? theta * b / a : b + (theta - a) * (kPi / 2.0f - b) / (kPi / 2.0f - a);
                // For a ball moving straight along z, turning by theta levels the fall and turning
                // on by phi lifts it. The sign follows v.z so that the ball keeps its direction.
                float turn = phi + theta;
                if (v.z > 0.0f) turn = -turn;
                const float ct = std::cos(turn), st = std::sin(turn);
                const float y = v.y * ct - v.z * st;
                const float z = v.y * st + v.z * ct;
                v.y = y * k;
                v.z = z;
                v.x *= k;
            }
            if (ulState_ & kST_LOB) {
                ulState_ &= ~kST_LOB;
                v.y *= 0.85f;
            }
            ballBoundRoll(v);
            ++bound;
            // The countdown also drops in this frame, so a second bounce at frame 200 ends the
            // path at frame 319; slLocus_num_ becomes 319 and leaves that last entry out.
            if (bound == 2) remain = 120;
            e.flag |= calcLocusBoundCheck(bound, netState, p, pre);
        }

        // Until the second bounce, each depth cell keeps the first frame that reaches it. The
        // cells run from p.z along the coming step: v.z = -2.5 marks 26 cells downwards. The cap
        // on count keeps a huge speed from overflowing the cast.
        if (bound < 2) {
            long cell;
            if (zlineCell(p.z, cell)) {
                const long step = v.z < 0.0f ? -1 : 1;
                const float span = std::fabs(v.z) * 10.0f;
                const long count = span < static_cast<float>(kZLINE_MAX) ? static_cast<long>(span) + 1 : kZLINE_MAX + 1;
                for (long k = 0; k < count; ++k) {
                    const long n = cell + k * step;
                    if (n >= 0 && n < kZLINE_MAX && zline_[n] == -1) zline_[n] = static_cast<int16_t>(i);
                }
            }
        }

        if (std::fabs(p.z) > kCourtZ || std::fabs(p.x) > kCourtDoublesX)
            checkWall(p, v, bound, i, remain, netState, netCheck, recalc);

        e.pos = p;
        e.vec = v;
        e.spin = vSpin_;
        e.spin_rate = fSpin_rate_;

        if (remain > 0 && --remain == 0) {
            slLocus_num_ = i;
            return;
        }
    }
}

void ball::judgeFault(uint32_t& bits) const {
    bits |= ballWorld::get().isFirst_fault() ? kEV_DOUBLE_FAULT : kEV_FAULT;
}

// n includes this contact, and only the first is judged in, out or fault. The place judged is pre,
// the position before the step.
uint32_t ball::calcLocusBoundCheck(long n, long netState, const _sVector3d& post, const _sVector3d& pre) {
    if (n >= 3) return kEV_BOUND;
    if (n == 2) return kEV_SECOND_BOUND | kEV_BOUND;
    if (n != 1) return 0;

    ballWorld& world = ballWorld::get();
    uint32_t bits = 0;
    if (ulState_ & kST_SERVE) {
        _sVector3d ref;
        if (world.isReplay()) {
            ref = world.getServer_pos();
        } else {
            ref = world.getPlayerPosition(world.getServer());
            world.setServer_pos(ref);
        }
        const float side = ref.x < 0.0f ? -1.0f : 1.0f;
        // The serve must land across the net and on the other half in x from the server, with 0.5
        // allowed past the centre: from x = 10 it may land below x = 0.5.
        const bool inBox = std::fabs(pre.z) <= kServiceLine && std::fabs(pre.x) <= kSinglesX &&
                           (pre.z < 0.0f) != (ref.z < 0.0f) && ((pre.x - 0.5f * side) < 0.0f) != (side < 0.0f);
        if (inBox && netState == 1) return kEV_LET;
        if (netState != 0 || !inBox) {
            judgeFault(bits);
            return bits;
        }
        world.calcService_ace_near_line(pre);
        if (world.isChallenge()) world.checkServe(ref, pre, post, kEV_SERVE_IN | kEV_BOUND);
        return kEV_SERVE_IN | kEV_BOUND;
    }
    if (std::fabs(pre.z) > kCourtZ || std::fabs(pre.x) > world.getCourtWidth()) {
        world.calcOut_near_line(pre);
        return kEV_OUT;
    }
    if ((pre.z < 0.0f) == (vShot_pos_.z < 0.0f)) return kEV_OWN_SIDE | kEV_BOUND;
    return kEV_BOUND;
}

// Tests the step from vPos_ to p and may rewrite p and v. After a mesh hit the ball is tested in
// each frame that finds it past the net; otherwise only the frame that crosses counts, and entry 0
// is skipped.
void ball::calcLocusNetCheck(_sVector3d* p, _sVector3d* v, long* netState, long bound) {
    ballWorld& world = ballWorld::get();
    const long i = cursorIndex();
    const _sVector3d pre = vPos_;
    const bool beyond = vShot_vec_.z < 0.0f ? p->z < 0.0f : p->z > 0.0f;
    if (*netState == 2) {
        if (!beyond) return;
    } else if (i == 0 || !crossesNet(pre.z, p->z)) {
        return;
    }
    const float h = world.getCourt_net_height(p->x);
    if (std::fabs(p->x) > world.getCourt_net_width() || p->y - setting_.f[2] > h) return;

    tnsBallLocus& e = locus_[i];
    e.flag |= kEV_NET;
    const long oldState = *netState;
    const _sVector3d oldV = *v;
    // The zones go by the ball's centre. With h = 10 and a radius of 0.3, height 8 meets the mesh,
    // 9 the band and 10.2 the top, while 10.4 has already returned as clear.
    if (p->y < h - kNetBand) {
        if (beyond) {
            *v = *v * 0.7f;
            v->z -= 0.1f * p->z;
            p->y = pre.y;
            p->z = p->z > 1.0f ? 1.0f : (p->z < -1.0f ? -1.0f : p->z);
            vSpin_ = _sVector3d::zero;
        }
        *netState = 2;
        e.flag |= kEV_NET_MESH;
    } else if (p->y < h) {
        *p = pre;
        v->z *= -0.5f;
        *netState = 1;
        e.flag |= kEV_NET_BAND;
    } else {
        v->x *= 0.2f;
        v->z *= 0.2f;
        v->y = 0.2f * v->getLength();
        *netState = 1;
        e.flag |= kEV_NET_CORD;
    }
    // Done only when the contact state changes, so repeated mesh frames skip it. A ball thrown
    // back gets spin against its new travel; one that keeps its direction loses its spin.
    if (*netState != oldState) {
        if (oldV.z * v->z < 0.0f)
            vSpin_ = vSpin_ + _sVector3d{-2.6f * v->x, 0.0f, -2.6f * v->z};
        else
            vSpin_ = _sVector3d::zero;
        fSpin_rate_ = 0.0f;
        setGrav(getBallRollScalor(*v));
        if ((ulState_ & kST_SERVE) && bound == 0) ulState_ |= kST_SERVE_NET;
    }
}

// Leaving the stadium box or meeting a wall counts as a bounce here; kind 0 means neither
// happened. Before the first bounce, walls are ignored once the ball is wider than kNO_WALL_X.
void ball::checkWall(_sVector3d& p, _sVector3d& v, long& bound, long frame, long& remain, long netState, bool netCheck,
                     bool& recalc) {
    ballWorld& world = ballWorld::get();
    const _sVector3d pre = vPos_;
    tnsBallLocus& e = locus_[frame < 0 ? 0 : (frame >= kLOCUS_MAX ? kLOCUS_MAX - 1 : frame)];
    int kind = 0;
    float low = 0.0f, maxX = 0.0f, maxZ = 0.0f;
    if (world.getStadium(low, maxX, maxZ)) {
        const float m = kWALL_OVER_BIAS;
        if (p.x < low - m || p.x > maxX + m || p.z < low - m || p.z > maxZ + m) kind = 8;
    }
    if (kind == 0) {
        if (bound == 0 && std::fabs(p.x) > kNO_WALL_X) return;
        if (std::fabs(p.x) > kCourtDoublesX || std::fabs(pre.z) > kCourtZ) {
            _sVector3d hit, normal;
            if (world.intersect(pre, p, hit, normal)) {
                const float a = std::atan2(-v.x, -v.z);
                const float n = std::atan2(normal.x, normal.z);
                // Reflects by turning the reversed velocity by twice its angle to the normal: at
                // 30 degrees with the normal at 0 it turns by -60 and leaves at -30. The wrap to
                // half a turn either way is needed by the tests on ad.
                float d = 2.0f * (n - a);
                d = std::remainder(d, 2.0f * kPi);
                const float rx = -v.x, rz = -v.z;
                const float cd = std::cos(d), sd = std::sin(d);
                const _sVector3d out{(rx * cd + rz * sd) * kWALL_HANE_K, v.y, (rz * cd - rx * sd) * kWALL_HANE_K};
                if (out.z * v.z < 0.0f) vShot_vec_ = v;
                v = out;
                p = hit + out * 0.1f;
                e.flag |= kEV_WALL_REFLECT;
                const float an = std::fabs(n), ad = std::fabs(d);
                if (an < kPi / 6.0f || an > 5.0f * kPi / 6.0f)
                    kind = 2;
                else if (ad > kPi / 3.0f && ad < 2.0f * kPi / 3.0f)
                    kind = 4;
                else
                    kind = 6;
            }
        }
    }
    if (kind == 0) return;

    e.flag |= kEV_WALL;
    if (kind == 2) e.flag |= kEV_BACK_WALL;
    if (bound < 2) slBound_frame_[bound] = frame;
    ++bound;
    // A wall met before the ground is an out, or a fault on a serve; after one ground bounce it
    // counts as the second.
    if (bound == 1) {
        if (ulState_ & kST_SERVE)
            judgeFault(e.flag);
        else
            e.flag |= kEV_OUT;
        remain = 120;
    } else if (bound == 2) {
        e.flag |= kEV_SECOND_BOUND;
        remain = 120;
    }
    vSpin_ = _sVector3d::zero;
    fSpin_rate_ = 0.0f;
    setGrav(getBallRollScalor(v));

    // Only the first reflection is saved as the point to resume from. recalcLocus() passes recalc
    // as true, so a rebuild leaves the saved values alone.
    if ((e.flag & kEV_WALL_REFLECT) && !recalc) {
        setRecalcLocus_param(frame, netCheck, vSpin_, fSpin_rate_, netState, bound, remain);
        recalc = true;
    }
}

// Keeps 80 per cent of the spin, adds roll against the travel and limits the total to 2.5 times
// the horizontal speed. From no spin, v.z = 2 adds -6, cut to -5. Clearing the rate ends the
// sideways curve at the bounce.
void ball::ballBoundRoll(const _sVector3d& v) {
    fSpin_rate_ = 0.0f;
    vSpin_ = vSpin_ * 0.8f + _sVector3d{-3.0f * v.x, 0.0f, -3.0f * v.z};
    const float limit = 2.5f * horizontalLength(v);
    const float len = vSpin_.getLength();
    if (len > limit && len > 0.0f) vSpin_ = vSpin_ * (limit / len);
    vSpin_.y = 0.001f;
    setGrav(getBallRollScalor(v));
}

void ball::setRecalcLocus_param(long frame, bool netCheck, const _sVector3d& spin, float spinRate, long netState,
                                long bound, long remain) {
    recalc_ = Recalc{frame, netCheck, spin, spinRate, netState, bound, remain};
}

void ball::recalcLocus() {
    const long frame = clampFrame(recalc_.frame);
    const tnsBallLocus& e = locus_[cursorIndex()];
    long netState = recalc_.netState, bound = recalc_.bound, remain = recalc_.remain;
    bool recalc = true;
    // The start state is passed by value, so overwriting the array from frame onwards cannot
    // disturb it.
    calcLocus_main(frame, e.pos, e.vec, recalc_.netCheck, recalc_.spin, recalc_.spinRate, netState, bound, remain,
                   recalc);
    registBallLocusInfoAll();
}

// Finds landmark frames from the heights. Slots 0 and 3 are the rise and fall through kMark before
// the first bounce, 4 is that bounce, 5 and 8 are the same crossings after it, and 9 is the second
// bounce or a wall met after crossing the net. Other slots stay at -1.
void ball::registBallLocusInfoAll() {
    long mark[kLANDMARKS];
    for (long& m : mark) m = -1;
    long apex[2] = {-1, -1};
    long netCross = -1;
    long bounces = 0;
    const long count = slLocus_num_ < kLOCUS_MAX ? slLocus_num_ : kLOCUS_MAX;
    const bool farStart = locus_[0].pos.z < 0.0f;
    constexpr float kMark = 15.0f;

    for (long i = 1; i < count; ++i) {
        const tnsBallLocus& e = locus_[i];
        if (netCross < 0) {
            if ((e.pos.z < 0.0f) != farStart) netCross = i;
        } else if (e.flag & kEV_WALL) {
            mark[9] = i;
            break;
        }
        if (i < 2) continue;
        const float before = locus_[i - 1].pos.y - locus_[i - 2].pos.y;
        const float now = e.pos.y - locus_[i - 1].pos.y;
        if (before < 0.0f && now > 0.0f) {
            mark[bounces == 0 ? 4 : 9] = i - 1;
            if (++bounces == 2) break;
        } else if (before > 0.0f && now < 0.0f) {
            if (apex[bounces] < 0) apex[bounces] = i - 1;
        } else {
            const float y0 = locus_[i - 1].pos.y, y1 = e.pos.y;
            if (y0 < kMark && y1 >= kMark) {
                long& m = mark[bounces == 0 ? 0 : 5];
                if (m < 0) m = i;
            } else if (y0 >= kMark && y1 < kMark) {
                long& m = mark[bounces == 0 ? 3 : 8];
                if (m < 0) m = i;
            }
        }
    }

    // The order matters: slot 0 reads slot 3 before that gets a substitute, slot 3 reads slot 4
    // before it becomes 0, and slots 5 and 8 need slot 9 settled. A flight that peaks below 15 at
    // frame 20 gets 20 in slots 0 and 3.
    if (mark[0] < 0) mark[0] = mark[3] >= 0 ? mark[3] : (apex[0] >= 0 ? apex[0] : netCross);
    if (mark[3] < 0) mark[3] = apex[0] >= 0 ? apex[0] : mark[4];
    if (mark[4] < 0) mark[4] = 0;
    if (mark[9] < 0) mark[9] = 1;
    if (mark[5] < 0) mark[5] = apex[1] >= 0 ? apex[1] : mark[9];
    if (mark[8] < 0) mark[8] = apex[1] >= 0 ? apex[1] : mark[9];
    for (int k = 0; k < kLANDMARKS; ++k) slLandmark_[k] = mark[k];
}

void ball::resetInfo() {
    ucImpact_ = 0;
    ucHitter_now_ = 0;
}

// Moves the cursor one entry, holding on the last, and copies the entry into the live state before
// the sounds, which play at vPos_. The matrix and frame count advance even without a path.
void ball::exec() {
    resetInfo();
    if (ulState_ & kST_LOCUS) {
        const long count = slLocus_num_ > 0 ? slLocus_num_ : 1;
        fCursor_ += 1.0f;
        if (static_cast<long>(fCursor_) >= count) fCursor_ = static_cast<float>(count - 1);
        const long i = cursorIndex();
        const tnsBallLocus& e = locus_[i];
        vPos_ = e.pos;
        vSpin_ = e.spin;
        fSpin_rate_ = e.spin_rate;

        ballWorld& world = ballWorld::get();
        const bool quiet = ucBound_ >= kCOLLI_STOP_BOUND;
        if ((e.flag & kEV_BOUND) && !quiet) playSe_bound(e);
        if ((e.flag & kEV_WALL) && (e.flag & kEV_BACK_WALL) && !quiet && !(ulState_ & kST_SE_WALL)) {
            ulState_ |= kST_SE_WALL;
            playSe_wall(locus_[i > 0 ? i - 1 : 0]);
        }
        // Several entries can carry a net flag and the cursor can rest on the last one, so these
        // state bits stop repeats.
        if ((e.flag & kEV_NET_MESH) && !(ulState_ & kST_SE_MESH)) {
            ulState_ |= kST_SE_MESH;
            world.playSe_3D(1, 21, vPos_);
        }
        bool netSe = false;
        if ((e.flag & kEV_NET_BAND) && !(ulState_ & kST_SE_BAND)) {
            ulState_ |= kST_SE_BAND;
            world.playSe_3D(1, 22, vPos_);
            netSe = true;
        }
        if ((e.flag & kEV_NET_CORD) && !(ulState_ & kST_SE_CORD)) {
            ulState_ |= kST_SE_CORD;
            world.playSe_3D(1, 23, vPos_);
            netSe = true;
        }
        if (netSe && (ulState_ & kST_SERVE) && !world.isNet_umpire()) world.playSe(8, 22);

        setRotate(e.vec);
    }
    setMatrix();
    ++slFrame_;
}

// The cue follows the speed after the bounce: 60 km/h gives cue 25 with isSe_ex() and cue 2
// without.
void ball::playSe_bound(const tnsBallLocus& e) {
    ballWorld& world = ballWorld::get();
    const long s = speedKmh(e.vec);
    long cue;
    if (world.isSe_ex())
        cue = 23 + (s < 30 ? 0 : s < 60 ? 1 : s < 90 ? 2 : 3);
    else
        cue = s < 25 ? 0 : s < 50 ? 1 : s < 75 ? 2 : s < 100 ? 3 : 4;
    world.playSe_3D(8, cue, vPos_);

    // The mark: on the ground, turned along the travel, half as long.
    const float a = std::atan2(e.vec.x, e.vec.z);
    const float ca = std::cos(a), sa = std::sin(a);
    _sMatrix34 m{{{ca, 0.0f, sa * 0.5f, vPos_.x}, {0.0f, 1.0f, 0.0f, 0.01f}, {-sa, 0.0f, ca * 0.5f, vPos_.z}}};
    if (s > 10) world.setHardBound(s < 50 ? 0 : (s < 100 ? 1 : 2), m, 1.0f);
    for (auto& row : m.m)
        for (int k = 0; k < 3; ++k) row[k] *= 1.2f;
    world.addBoundMark(m, static_cast<float>(s) / 50.0f * 76.5f);
}

void ball::playSe_wall(const tnsBallLocus& prev) {
    ballWorld& world = ballWorld::get();
    const float vol = prev.vec.getLength() / 6.0f;
    world.setSe_vol_buf(vol < 1.0f ? vol : 1.0f);
    world.playSe_3D(1, vPos_.y < 3.0f ? 30 : 24, vPos_);
}

void ball::resetPos() {
    vPos_ = {0.0f, 2.0f, 0.0f};
    for (tnsBallLocus& e : locus_) e = tnsBallLocus{vPos_, {}, {}, 0.0f, 0};
    for (int16_t& cell : zline_) cell = -1;
    fCursor_ = 0.0f;
    slLocus_num_ = 0;
    ucBound_ = 0;
    slBound_frame_[0] = slBound_frame_[1] = 0;
    slNet_frame_ = -1;
    fGrav_ = 9.8f;
    vSpin_ = {};
    fSpin_rate_ = 0.0f;
    fSlice_ = 0.0f;
    vShot_vec_ = {};
    vShot_pos_ = {};
    slShot_num_ = 0;
    // The last shot's attributes go with the point: a new point's return
    // answers the serve, not the smash that ended the last point or match.
    ulAttr_ = 0;
    ucImpact_ = 0;
    for (long& m : slLandmark_) m = -1;
    recalc_ = Recalc{};
    ulState_ = 0x14;
    slFrame_ = 0;
}

// Gives the first frame that reached this depth, or -1 if none did. Depths outside the index use
// its nearest end, and NaN the first cell.
long ball::getLocusTimeZLine(float z) const {
    long cell = 0;
    if (!zlineCell(z, cell)) cell = z > 0.0f ? kZLINE_MAX - 1 : 0;
    cell = cell < 0 ? 0 : (cell >= kZLINE_MAX ? kZLINE_MAX - 1 : cell);
    return zline_[cell];
}

const tnsBallLocus* ball::getLocusPosZLine(float z) const {
    const long t = getLocusTimeZLine(z);
    if (t < 0) return &locus_[clampFrame(slLocus_num_ - 1)];
    return &locus_[clampFrame(t)];
}

// p counts in bounces: 0 is the start, 1 the first, 2 the second. With bounces at frames 40 and
// 90, 1.5 gives 65. NaN becomes 0.
const tnsBallLocus* ball::getLocusPosBoundPer(float p) const {
    if (!(p <= 2.0f)) p = p > 2.0f ? 2.0f : 0.0f;
    const long b1 = slBound_frame_[0], b2 = slBound_frame_[1];
    long i;
    if (p <= 1.0f)
        i = static_cast<long>(static_cast<float>(b1) * p);
    else
        i = b1 + static_cast<long>(static_cast<float>(b2 - b1) * (p - 1.0f));
    return &locus_[clampFrame(i)];
}

_sVector3d ball::getBall_pos_old(long n) const {
    long i = cursorIndex() - n;
    return locus_[i < 0 ? 0 : clampFrame(i)].pos;
}

// The count is given only while the current entry has the bounce flag; otherwise the result is -1.
long ball::getBound_now() const { return (getBallInfo()->flag & kEV_BOUND) ? static_cast<long>(ucBound_) : -1; }
