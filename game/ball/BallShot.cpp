// Shot solving: from a swing to the launch velocity of a flight.
#include <cmath>
#include <numbers>

#include "game/ball/Ball.h"
#include "game/ball/BallWorld.h"
#include "game/player/PlayerTuning.h"

using _sSerial::_sMatrix34;
using _sSerial::_sVector3d;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// The climb over the net: 10000 rounds of 0.02 raise a launch by 200 a
// second, more than any shot needs.
constexpr long kVY_ROUNDS = 10000;
constexpr long kSPEED_FRAMES = 600;
constexpr long kNET_CHECK_FRAMES = 300;

// 0 counts as positive, so a target exactly on the net line is treated as lying on the positive z
// side.
float sign(float x) { return x < 0.0f ? -1.0f : 1.0f; }

// What the shot solver reads of a swing record, by role. The spin value
// (gravity) also gives the spin direction: top spin is negative, slice
// positive. The record has no miss-tolerance field of its own; the speed a
// swing gives a shot by speed serves.
float spinOf(const tnsSwingData& s) { return s.fGrav; }
int spinSide(const tnsSwingData& s) { return s.fGrav < 0.0f ? 0 : 1; }
float sliceOf(const tnsSwingData& s) { return s.fBall_spin; }
float missToleranceOf(const tnsSwingData& s) { return s.fPower_gain; }
float heightDropOf(const tnsSwingData& s) { return s.fLinkHeight; }
float vyAngleOf(const tnsSwingData& s) { return s.fBall_high; }

// The roster's modifier pairs by role ([0] for top spin, [1] otherwise):
// spin 0/1, vertical speed 2/3, height penalty 21/22, ground-stroke miss
// 13/14, volley miss 15/16; the side-aim sign is modifier 10.
float spinMod(const tnsPlayerData& r, int i) { return r.afHigh_mod[i]; }
float vyMod(const tnsPlayerData& r, int i) { return r.afHigh_mod[2 + i]; }
float heightPenaltyMod(const tnsPlayerData& r, int i) { return r.afHigh_mod_b[i]; }
float strokeMissMod(const tnsPlayerData& r, int i) { return r.afModifier13[i]; }
float volleyMissMod(const tnsPlayerData& r, int i) { return r.afModifier13[2 + i]; }
float sideOf(const tnsPlayerData& r) { return r.fModifier10; }

_sMatrix34 at(const _sVector3d& p) {
    _sMatrix34 m = _sMatrix34::unit;
    m.m[0][3] = p.x;
    m.m[1][3] = p.y;
    m.m[2][3] = p.z;
    return m;
}

// The unit direction on the ground from a to b, and the ground distance.
_sVector3d groundDirection(const _sVector3d& a, const _sVector3d& b, float& distance) {
    const float dx = b.x - a.x, dz = b.z - a.z;
    distance = std::sqrt(dx * dx + dz * dz);
    // A target straight below or above the ball has no direction; the zero vector avoids the
    // division and gives callers no horizontal speed.
    if (distance <= 0.0f) return {};
    return {dx / distance, 0.0f, dz / distance};
}

}  // namespace

// Gravity goes with the inverse square of d, so a larger x means a smaller d and a ball that falls
// faster. With f[0] - x = 40 and a speed scale of 1, d is 40 and fGrav_ is 2400 / 1600 = 1.5,
// times fGrav_rate.
void ball::setGrav(float x) {
    ballWorld& world = ballWorld::get();
    const float d = (setting_.f[0] - x) / world.getSpeedScale();
    // A denominator of 0 or below has no meaning; the gravity stays.
    if (!(d > 0.0f)) return;
    fGrav_ = 2400.0f / (d * d) * world.getPlayerManager().fGrav_rate;
}

// The serve's form of setGrav: the base is fixed at 50 - 2.2x, type picks the factor, and
// fGrav_rate takes no part. With x = 0, k = 1 and a scale of 1, d is 50 and fGrav_ is 2400 / 2500
// = 0.96.
void ball::setGravServe(float x, long type) {
    ballWorld& world = ballWorld::get();
    const tnsPlayerTuning& pm = world.getPlayerManager();
    const float k = type == 1 ? pm.fGrav_serve_a : (type == 4 ? pm.fGrav_serve_b : 1.0f);
    const float d = (50.0f - 2.2f * x) * k / world.getSpeedScale();
    if (!(d > 0.0f)) return;
    fGrav_ = 2400.0f / (d * d);
}

void ball::setSlice(float a, float rate, long type) {
    fSlice_ = a;
    fSpin_rate_ = type == 4 ? -rate : rate;
}

// Takes vy per second and answers 60 times the height, so callers divide by 60. It undoes
// getMaxVy, which works per frame: with fGrav_ = 1.2 and h = 10, getMaxVy gives sqrt(0.4); times
// 60 and squared that is 1440, and 0.5 * 1440 / 1.2 = 600, or 10 after the division.
float ball::getMaxHigh(float vy) const { return fGrav_ > 0.0f ? 0.5f * vy * vy / fGrav_ : 0.0f; }

// The launch speed per frame whose peak lies h above the launch point. A negative h or a gravity
// of 0 gives 0, a level launch.
float ball::getMaxVy(float h) const {
    if (!(h >= 0.0f) || !(fGrav_ > 0.0f)) return 0.0f;
    return std::sqrt(2.0f * fGrav_ / 60.0f * h);
}

// Fixes the horizontal speed first, counts the frames T that drag lets it need to the target, and
// then picks the vy that brings the ball down to setting_.f[2] after T frames. With quarter set,
// the caller's own target is changed.
void ball::calcTargetVectorSpeed(_sVector3d& target, float speed, bool quarter) {
    ballWorld& world = ballWorld::get();
    const tnsPlayerTuning& pm = world.getPlayerManager();
    const float F = world.getSpeedScale();
    if (quarter) target.z *= 0.25f;

    float distance;
    const _sVector3d d = groundDirection(vPos_, target, distance);
    const _sVector3d v = d * (speed * F * pm.fGrav_div);

    // Frames to the target under drag, counted up to a bound: a speed of 0
    // or a target the drag never reaches ends there.
    float step = v.getLength();
    // Each round flies one frame; the rest of the way is added as a part of a frame. With a
    // distance of 10, a step of 4 and a drag of 0.99, two frames cover 4 + 3.96, and the remaining
    // 2.04 at 3.9204 makes T about 2.52.
    float remaining = distance;
    float T = 0.0f;
    long frames = 0;
    while (remaining > step && frames < kSPEED_FRAMES) {
        remaining -= step;
        T += 1.0f;
        step *= pm.fBall_scale * 0.99f;
        ++frames;
    }
    if (frames < kSPEED_FRAMES && step > 0.0f) T += remaining / step;
    if (!(T > 0.0f)) T = 1.0f;
    // Solves start height + vy * T - 0.5 * (fGrav_ / 60) * T * T = setting_.f[2] for vy, in units
    // per frame; T is at least a positive fraction here, so the division holds.
    const float vy = (0.5f * fGrav_ / 60.0f * T * T - (vPos_.y - setting_.f[2])) / T;

    const _sVector3d spin = vSpin_;
    const float rate = fSpin_rate_;
    calcLocus(vPos_, _sVector3d{v.x, vy, v.z} * 60.0f, true);
    vSpin_ = spin;
    fSpin_rate_ = rate;
    setShotSpeedHud(true);
    world.setServiceImpact(static_cast<float>(speedKmh(locus_[0].vec)), at(vPos_), 1.0f);
    ucImpact_ = 1;
}

// Reads the first record of the flight, so it has to run after calcLocus has laid out the new one.
void ball::setShotSpeedHud(bool serve) {
    ballWorld& world = ballWorld::get();
    const long s = speedKmh(locus_[0].vec);
    world.setSpeed(s, serve);
    if (serve) {
        if (!world.isReplay()) world.showSpeed(300);
        if (world.getDemoKind() != 3) world.resetServeDisplay();
    }
}

// Turns a swing into spin, gravity and a vertical launch speed per frame, shifts these and the
// target by the miss from calcMiss, and leaves the horizontal speed to calcTargetVectorVy. The
// caller's target is moved in place. Gravity must be set before the height part, because getMaxVy
// reads fGrav_.
void ball::calcTargetVectorHigh(_sVector3d& target, float height, uint32_t shotFlags, const tnsSwingData& swing,
                                uint32_t attr, const tnsPlayerData& roster, float timing, float hitterZ,
                                float hitterX, bool dropVolley, float dropStrength, long angleVolley, long cord) {
    ballWorld& world = ballWorld::get();
    const tnsPlayerTuning& pm = world.getPlayerManager();
    const float F = world.getSpeedScale();
    const float q = timing;
    // The incoming velocity and ucBound_ belong to the old flight; calcTargetVectorVy resets the
    // bounce count and lays out a new flight, so both are used before that call.
    const _sVector3d vIn = getBallInfo()->vec;
    const bool volley = (attr & 0x100000) && ucBound_ == 0;
    const int sel = spinSide(swing);
    vSpin_ = _sVector3d::zero;

    // Spin.
    float a = spinOf(swing);
    if (shotFlags & 0x40) {
        a = -3.0f;
        ulState_ |= kST_LOB;
    } else {
        ulState_ &= ~kST_LOB;
    }
    if (shotFlags & 0x400)
        ulState_ |= kST_FLAT;
    else
        ulState_ &= ~kST_FLAT;
    if (attr & 0x1000000)
        ulState_ |= kST_SMASH;
    else
        ulState_ &= ~kST_SMASH;
    // The corrections add up before the scaling by F. With a swing value of 2, no flags, a spin
    // modifier of 0.1 and q = 0.5, a is 2 - 0.5 - 2.5 = -1. Flag 0x400 comes last because it
    // discards the whole sum.
    if ((shotFlags & 0x20) && !(attr & 0x200000)) a += 2.0f;
    if (!(attr & 0x1e00000)) a -= 5.0f * spinMod(roster, sel);
    if (ulState_ & kST_LOB) a += pm.fHigh_f;
    if (shotFlags & 0x40)
        a -= 5.0f * q;
    else if (!(attr & 0x600000))
        a -= 3.0f * q + 1.0f;
    if (shotFlags & 0x400) a = 0.0f;
    a *= F;

    float distance;
    vSpin_ = groundDirection(vPos_, target, distance) * a;
    vSpin_.y = 0.001f;
    fSpin_rate_ = sliceOf(swing);
    setGrav(getBallRollScalor(-vIn));

    // Height.
    float H = height + (1.0f - q) * (heightPenaltyMod(roster, sel) + 2.0f);
    if (volley && distance < 178.275f) H -= (178.275f - distance) * 0.1f * q;
    H -= heightDropOf(swing);

    float vy = getMaxVy(H);
    if (attr & 0x400000) vy -= 0.2f * vyMod(roster, sel) * F;
    // A lob drops the speed found so far and aims its peak at the height fNet_a; a ball already
    // above that gets 0 from getMaxVy.
    if (shotFlags & 0x40) vy = getMaxVy(pm.fNet_a - vPos_.y);
    const float toNet = std::fabs(target.z - vPos_.z);
    if (shotFlags & 0x400) {
        vy += pm.fHigh_a * F;
    } else if (vIn.y > 0.5f && !(attr & 0x1000000)) {
        vy += 0.15f * vIn.y;
    } else if (toNet > 0.0f && vPos_.y * std::fabs(target.z) / toNet > 5.0f) {
        const float theta = std::atan2(vPos_.y, distance);
        const float k = ((attr & 0x200000) ? 0.0f : 10.0f * vyAngleOf(swing)) + ((attr & 0x400000) ? q : 0.0f);
        vy -= theta / (kPi / 2.0f) * k * F;
    }

    // Miss.
    float m, e;
    calcMiss(m, e, vIn, ucBound_, q, swing, roster, target, hitterX);
    vy += 0.01f * m;
    if ((attr & 0x1000000) && std::fabs(hitterZ) > 64.0f) vy += (std::fabs(hitterZ) - 64.0f) * 0.005f * F;

    bool thrown = false;
    // A badly missed lob is sent far past its target instead of being nudged: with target.z = 100
    // and m + e = 30, the new z is 118.85 + 100 + 30 = 248.85. thrown then skips the ordinary miss
    // shifts below.
    if ((shotFlags & 0x40) && m + e > pm.fHigh_g) {
        target.z = sign(target.z) * (118.85f + std::fabs(target.z) + std::fabs(m + e));
        target.x += sign(target.x) * std::fabs(m);
        thrown = true;
    }
    if (!thrown) {
        const float sgn = sign(target.z);
        if ((attr & 0x3e00000) || volley) {
            if (attr & 0x8000000) {
                vy += pm.fHigh_c * m;
                target.z += sgn * std::fabs(vIn.z) * m * pm.fHigh_d;
            } else {
                vy += pm.fHigh_b * m;
                target.z += sgn * std::fabs(vIn.z) * m * pm.fMiss_rate;
            }
        } else if (attr & (0x100000 | 0x80000)) {
            vy += pm.fHigh_e * m;
            target.z -= 3.0f * sgn * m;
        }
    }
    target.x += vIn.x * m * kMISS_MUL_X;

    if (e > 0.0f && (attr & 0x100000) && !volley) {
        float p = e;
        const bool mirrored = (attr & 0x180) != 0;
        // Flips the side shift for one sign of the roster's side value, and for the opposite sign
        // when a 0x180 bit is set. The hitter's side of the net flips it once more, and only the
        // excess over kMISS_MAX scales it.
        if (mirrored ? sideOf(roster) >= 0.0f : sideOf(roster) < 0.0f) p = -p;
        target.x += (hitterZ >= 0.0f ? pm.fMiss_width : -pm.fMiss_width) * p;
    }

    // vy has been per frame up to here; the solver works per second, hence the 60.
    calcTargetVectorVy(target, vy * 60.0f, true, vIn, attr, false, dropVolley, dropStrength, angleVolley, cord, m, q);

    setShotSpeedHud(false);
    ulAttr_ = attr;
    ucSmash_ = (attr & 0x1000000) ? 1 : 0;
    world.setShotImpact(q, at(vPos_), 1.0f);
    ucImpact_ = 1;
}

// The miss grows with the square of the incoming speed and shrinks with the swing's tolerance, the
// timing and the roster's modifier. With s = 6, no bounce, a tolerance of 3, a timing of 0.5 and a
// modifier of 1, it is 36 - 9 - 5 - 5 = 17 before F. The part above kMISS_MAX goes to excess.
void ball::calcMiss(float& miss, float& excess, _sVector3d vIn, long bounces, float timing, const tnsSwingData& swing,
                    const tnsPlayerData& roster, const _sVector3d&, float) {
    ballWorld& world = ballWorld::get();
    const tnsPlayerTuning& pm = world.getPlayerManager();
    const float F = world.getSpeedScale();
    const float k = bounces == 0 ? 1.0f : pm.fMiss_b;
    const float s = vIn.getLength() / F;
    float m = s * s * k - missToleranceOf(swing) * missToleranceOf(swing) - 10.0f * timing;
    const int sel = spinSide(swing);
    const bool volleyAtNet = (swing.ulFlag & 0x100000) && bounces == 0;
    const float b = 5.0f * ((volleyAtNet || (swing.ulFlag & 0x400000)) ? volleyMissMod(roster, sel)
                                                                        : strokeMissMod(roster, sel));
    m = (m - b) * F;
    excess = 0.0f;
    // The negated test also turns a NaN into 0, not just a negative miss.
    if (!(m >= 0.0f)) m = 0.0f;
    if (m > kMISS_MAX) {
        excess = m - kMISS_MAX;
        m = kMISS_MAX;
    }
    miss = m;
}

// Starts from a given vy per second, finds how long the ball stays up, sets the horizontal speed
// that covers the distance in that time, and raises vy until the net check passes. The height cap,
// the volley overrides and the late additions follow in that order, and calcLocus lays out the
// final flight.
void ball::calcTargetVectorVy(_sVector3d& target, float vy, bool netCheck, _sVector3d vIn, uint32_t, bool shortTarget,
                              bool dropVolley, float dropStrength, long angleVolley, long cord, float miss,
                              float timing) {
    ballWorld& world = ballWorld::get();
    const tnsPlayerTuning& pm = world.getPlayerManager();
    const float F = world.getSpeedScale();
    const float c = pm.fGrav_div;
    const float drag = pm.fBall_scale * 0.99f;

    if (shortTarget) {
        target.x *= 4.0f;
        target.z = vPos_.z * 0.5f;
    }
    ucBound_ = 0;
    const _sVector3d keptSpin = vSpin_;
    const float keptRate = fSpin_rate_;

    const long mode = pm.slShotMode;
    const bool scaled = mode == 0 || mode == 4;
    if (mode == 0 || mode == 1 || mode == 4) vy /= c;
    // A cord shot starts level, so the climb stops at the first step that just clears the real
    // net. With a large miss or poor timing, cord turns to -1 and the check accepts a height 1.5
    // below the net's top.
    if (cord > 0) {
        vy = 0.0f;
        if (miss > pm.fCommand_a || timing < pm.fCommand_b) cord = -1;
    }

    _sVector3d h{};
    for (long round = 0;; ++round) {
        float D;
        _sVector3d d = groundDirection(vPos_, target, D);
        if (scaled) {
            d = d * c;
            D /= c;
        }
        // Frames until the ball is back at the ground; at least one.
        long n = 1;
        if (fGrav_ > 0.0f) {
            const float b = vy / 60.0f;
            // The positive root of the fall equation in frames. With fGrav_ = 1.2, b = 0.6 and a
            // height sum of 16, disc is 0.36 + 0.64 = 1 and t is 1.6 * 60 / 1.2 = 80.
            const float disc = b * b + 4.0f * (fGrav_ / 120.0f) * (vPos_.y + setting_.f[2]);
            const float t = disc >= 0.0f ? (b + std::sqrt(disc)) * 60.0f / fGrav_ : 0.0f;
            // The bounds keep the cast within the range of long, and a NaN ends up as 1.
            n = t >= 1.0f ? (t < 1.0e6f ? static_cast<long>(t) : 1000000) : 1;
        }
        // The distance covered in n frames by a first step of 1 under drag, a geometric sum. A
        // drag of 0.99 and n = 100 give about 63.4, so a distance of 100 needs about 1.58 per
        // frame. A drag of 1 would divide 0 by 0.
        const float S = drag == 1.0f ? static_cast<float>(n)
                                     : (1.0f - std::pow(drag, static_cast<float>(n))) / (1.0f - drag);
        h = d * (D / S * 60.0f);
        if (shortTarget || round >= kVY_ROUNDS || !calcReturnNetCheck(vy, h, cord)) break;
        // A higher vy means a longer flight, so the next round works out a slower h that still
        // suits the same target.
        vy += 0.02f;
    }

    if (vy > 0.0f) {
        // The cap is a height above the ground, so the ball's own height comes off: at y = 10 an
        // ordinary shot may rise 30 more. A ball above the cap gets a vy of 0.
        const float cap = ((ulState_ & kST_LOB) ? pm.fNet_a : 40.0f) - vPos_.y;
        if (getMaxHigh(vy) / 60.0f > cap) vy = getMaxVy(cap) * 60.0f;
    }

    const bool failed = miss > pm.fVy_a;
    if (dropVolley) {
        const _sVector3d v{h.x, vy, h.z};
        const float len = v.getLength();
        if (len > 0.0f) {
            // dropStrength blends from a factor of 1 at strength 0 to fVy_b at strength 1.
            const float want = (1.0f + (pm.fVy_b - 1.0f) * dropStrength) * F * 60.0f;
            h = h * (want / len);
        }
        vy = (1.0f + (pm.fVy_c - 1.0f) * dropStrength / static_cast<float>(pm.slCmd_frame_dropvolley)) * F * 60.0f;
        // A failed volley loses nearly all its speed toward the net and goes off to the opposite
        // side.
        if (failed) {
            h.z *= 0.001f;
            h.x = -h.x;
        }
    } else if (angleVolley != 0) {
        h.x = (angleVolley > 0 ? 1.0f : -1.0f) * pm.fVy_d * F * 60.0f;
        h.z = sign(target.z - vPos_.z) * pm.fVy_e * F * 60.0f;
        vy = pm.fVy_f * F * 60.0f;
        if (failed) {
            h.z *= 0.001f;
            h.x = -h.x;
        }
    }
    // These volleys fly without spin, and their gravity has to match the replaced velocity before
    // calcLocus runs. The spin saved at the top is put back afterwards.
    if (dropVolley || angleVolley != 0) {
        vSpin_ = _sVector3d::zero;
        fSpin_rate_ = 0.0f;
        setGrav(getBallRollScalor(_sVector3d{h.x, vy, h.z}));
    }

    if (ulAttr_ & 0x1000000) vy += 0.05f * vIn.getLength();
    // The bit works once: the first shot off a rising ball spends it, adding 1.8 for a vIn.y of 3.
    // Until then it stays set.
    if ((ulState_ & kST_SHOT_20) && vIn.y > 0.0f) {
        vy += 0.2f * vIn.y * vIn.y;
        ulState_ &= ~kST_SHOT_20;
    }
    // Long rallies get flatter: shot 60 loses 10 times fVy_g.
    if (slShot_num_ > 50) vy -= static_cast<float>(slShot_num_ - 50) * pm.fVy_g;

    calcLocus(vPos_, _sVector3d{h.x, vy, h.z}, netCheck);
    vSpin_ = keptSpin;
    fSpin_rate_ = keptRate;
}

// Flies the ball frame by frame and answers true when the net would stop it. A launch from z = 0
// or away from the net answers false at once.
bool ball::calcReturnNetCheck(float vy, _sVector3d h, long cord) const {
    ballWorld& world = ballWorld::get();
    const float drag = world.getPlayerManager().fBall_scale * 0.99f;
    if (!(vPos_.z > 0.0f ? h.z < 0.0f : (vPos_.z < 0.0f && h.z > 0.0f))) return false;

    _sVector3d p = vPos_;
    _sVector3d v{h.x / 60.0f, vy / 60.0f, h.z / 60.0f};
    bool crossed = false;
    for (long i = 0; i < kNET_CHECK_FRAMES; ++i) {
        const _sVector3d pre = p;
        v.y -= fGrav_ / 60.0f;
        v.x *= drag;
        v.z *= drag;
        p = p + v;
        if (!crossed && (pre.z > 0.0f) != (p.z > 0.0f)) {
            crossed = true;
            float net = kCALC_NET_HEIGHT;
            if (cord > 0)
                net = world.getCourt_net_height(p.x);
            else if (cord < 0)
                net = world.getCourt_net_height(p.x) - 1.5f;
            if (p.y < net) return true;
        }
        // Ground contact ends the flight only after the crossing. A ball that would land short
        // keeps sinking until it reaches the net line, and so counts as stopped there.
        if (crossed && p.y < setting_.f[2]) return false;
    }
    return false;
}

// Flies two trials with vy 0 and 60, reads their heights at the net, and interpolates the vy for
// height h before the final flight. vIn is read first because the trials replace the flight.
void ball::calcTargetVectorNet(_sVector3d& target, float h) {
    _sVector3d vIn;
    if (slLocus_num_ > 0) {
        vIn = getBallInfo()->vec;
    } else {
        const float a = std::atan2(target.x - vPos_.x, target.z - vPos_.z);
        vIn = {std::sin(a), 0.0f, std::cos(a)};
    }
    calcTargetVectorVy(target, 0.0f, false, vIn, 0, false, false, 0.0f, 0, 0, 0.0f, 1.0f);
    const float L = slNet_frame_ >= 0 ? locus_[clampFrame(slNet_frame_)].pos.y : 0.0f;
    calcTargetVectorVy(target, 60.0f, false, vIn, 0, false, false, 0.0f, 0, 0, 0.0f, 1.0f);
    const float K = slNet_frame_ >= 0 ? locus_[clampFrame(slNet_frame_)].pos.y : 1.0f;
    // No launch reaches a height the two trial paths cannot tell apart.
    const float ratio = K != L ? (h - L) / (K - L) : 0.0f;
    // The root is taken because the height gained goes with the square of the speed. With trial
    // heights of 4 and 12 and h = 6, ratio is 0.25 and vy is 30.
    const float vy = 60.0f * std::sqrt(ratio > 0.0f ? ratio : 0.0f);
    calcTargetVectorVy(target, vy, true, vIn, 0, false, false, 0.0f, 0, 0, 0.0f, 1.0f);
}
