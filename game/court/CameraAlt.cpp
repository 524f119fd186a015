// The alternate in-play camera (mode 3). Where the in-play camera searches
// for a fit with trial projections, this one places itself geometrically:
// a box around the players and the ball in the court's depth and height,
// their extents on last frame's rendered view, the two vertical edges of
// the view laid through the near and far ends of the box, and the eye moved
// along a fixed ray from the court centre. Holds keep the ball's highest
// and lowest points in the box for a while after the ball has left them.
#include <algorithm>
#include <climits>
#include <cmath>

#include "game/ball/Ball.h"
#include "game/core/MtrLoop.h"
#include "game/core/MtrMath.h"
#include "game/core/Tennis.h"
#include "game/court/Camera.h"
#include "game/court/CameraAlt.h"
#include "game/match/Match.h"
#include "game/player/Player.h"
#include "src/scene/Math2.h"

using _sSerial::_sVector2d;
using _sSerial::_sVector3d;

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kDegToRad = 0.017453292f;
// 3488 of 65536 units a turn.
constexpr float kAltTilt = 3488.0f * kPi / 32768.0f;
// The larger of 190 and the court's depth range (170).
constexpr float kD = 190.0f;
// Height of the two points the base edges pass through.
constexpr float kEdgeHeight = 35.0f;
constexpr float kEdgeMargin = 0.75f;
constexpr float kDoublesLength = 400.0f;
constexpr float kShortestDistance = 300.0f;
constexpr float kBallTop = 55.0f;
constexpr int32_t kHoldFrames = 60;
constexpr int32_t kServeSign = 99;
constexpr float kAimStep = 0.28f;
constexpr float kAimSnap = 0.7f;
constexpr float kAimFarDepth = 30.0f;

constexpr uint32_t kBALL_NOT_SERVED = 0x10;
constexpr uint32_t kBALL_SERVE_FLIGHT = 0x20;

float sgn(float v) { return v < 0.0f ? -1.0f : 1.0f; }

// A screen value cut toward zero; far off-screen values stay within the
// integer range.
int32_t cut(float v) {
    if (!(v == v)) return 0;
    return static_cast<int32_t>(std::clamp(v, -2.0e9f, 2.0e9f));
}

// The box of the framing: x across, height, z along the court.
struct Box {
    _sVector3d lo{10000.0f, 0.0f, 10000.0f};
    _sVector3d hi{-10000.0f, 0.0f, -10000.0f};
    void extend(const _sVector3d& q) {
        lo.x = std::min(lo.x, q.x);
        hi.x = std::max(hi.x, q.x);
        lo.z = std::min(lo.z, q.z);
        hi.z = std::max(hi.z, q.z);
    }
};

// Extents on the rendered view, y up: top the largest y, bottom the
// smallest, right the largest x, left the smallest.
struct Extents {
    int32_t top = -999, bottom = 999, right = -999, left = 999;
    static void at(const _sVector3d& p, int32_t* x, int32_t* y) {
        float fx = 0.0f, fy = 0.0f;
        mtrMath::vecToScr_brannoc(p, &fx, &fy);
        *x = cut(fx);
        *y = cut(fy);
    }
    void extend(const _sVector3d& p) {
        int32_t x, y;
        at(p, &x, &y);
        top = std::max(top, y);
        bottom = std::min(bottom, y);
        right = std::max(right, x);
        left = std::min(left, x);
    }
};

// The crossing of two edges in the (depth, height) plane, each given by its
// height at depth 0 and its slope; false when they run parallel.
bool crossEdges(float b1, float t1, float b2, float t2, float* z, float* y) {
    const _sVector2d p1{0.0f, b1}, d1{1.0f, t1}, p2{0.0f, b2}, d2{1.0f, t2};
    _sVector2d out;
    if (!_sMath2::getCrossLine(&p1, &d1, &p2, &d2, &out)) return false;
    *z = out.x;
    *y = out.y;
    return true;
}

bool attract() {
    return g_pTennis != nullptr && g_pTennis->pLoopManager_ != nullptr && g_pTennis->pLoopManager_->checkMode(1);
}

}  // namespace

void camera::initGameRoutineAlt() {
    vecPos = {0.0f, 122.0f, 375.0f};
    ulPlayFlags &= ~kPLAY_REVERSED;
    const ::match* m = g_pTennis != nullptr ? g_pTennis->pMatch_ : nullptr;
    if (m != nullptr) {
        const long games = m->getGames_now(0) + m->getGames_now(1);
        if (((games / 2) & 1) != 0) {
            ulPlayFlags |= kPLAY_REVERSED;
            vecPos.z = -vecPos.z;
        }
    }
    bAltFirst = 1;
    fFov = 20.0f;
    fTilt = kAltTilt;
}

void camera::gameRoutineAlt() { cameraAltStep(*this, nullptr); }

void cameraAltStep(camera& c, cameraAltFrame* out) {
    const bool first = c.bAltFirst != 0;
    const int32_t n = g_pTennis != nullptr && g_pTennis->slPlayerNum_ == 2 ? 2 : 4;
    Box box;
    Extents scr;

    if (first) {
        c.vecAltAim = c.vecAltFollow = {};
        c.fAltDist = 0.0f;
        for (int h = 0; h < 2; ++h) {
            c.slHoldTimer[h] = 0;
            c.bHoldSet[h] = 0;
            c.slHoldSign[h] = 0;
            c.fHoldLimit[h] = 0.0f;
            c.vecHoldPos[h] = {};
            c.vecHoldVel[h] = {};
        }
        c.vecAltDir = c.vecPos * (1.0f / std::sqrt(c.vecPos.getLengthSq()));
        c.slFrame = 0;
    }
    const bool nearPositive = c.vecPos.z > 0.0f;
    const float side = nearPositive ? 1.0f : -1.0f;
    const bool inAttract = !first && attract();

    // Players: those on the camera's half pulled toward it, the far ones
    // lifted.
    for (int32_t i = 0; i < n; ++i) {
        _sVector3d P{};
        if (inAttract) {
            P = (i & 1) == 0 ? _sVector3d{10.1f, 0.0f, 124.8f} : _sVector3d{-31.6f, 0.0f, -108.6f};
        } else if (g_pTennis != nullptr && g_pTennis->pPlayer_ != nullptr && g_pTennis->pPlayer_[i] != nullptr) {
            P = g_pTennis->pPlayer_[i]->vPos;
        }
        _sVector3d Q = P;
        if (nearPositive) {
            if (P.z >= 0.0f)
                Q.z += 10.0f;
            else
                Q.y += 25.0f;
        } else {
            if (P.z > 0.0f)
                Q.y += 25.0f;
            else
                Q.z -= 10.0f;
        }
        box.extend(Q);
        scr.extend(Q);
    }

    // The tilt under which last frame's eye looked at last frame's aim.
    if (first)
        c.fTilt = kAltTilt;
    else
        c.fTilt = std::atan2(c.vecPos.y - c.vecAltAim.y, std::fabs(c.vecPos.z - c.vecAltAim.z));

    const float a = (c.fFov / 2.0f - kEdgeMargin) * kDegToRad;
    float tA = std::tan(c.fTilt + a);  // lower edge
    float tB = std::tan(c.fTilt - a);  // upper edge
    if (!nearPositive) {
        tA = -tA;
        tB = -tB;
    }

    // The base placement: the lower edge through the point 130 from the net
    // on the camera's half, the upper through the point 190 from it on the
    // far half, both at height 35.
    float A0, B0;
    if (nearPositive) {
        A0 = kEdgeHeight + kD * tB;
        B0 = kEdgeHeight - (kD - 60.0f) * tA;
    } else {
        A0 = kEdgeHeight - kD * tB;
        B0 = kEdgeHeight + (kD - 60.0f) * tA;
    }
    // Edges that run parallel (a view of 1.5 degrees) cross nowhere: the
    // placement then sits where the upper edge meets the net.
    float Zc = 0.0f, Yc = A0;
    crossEdges(B0, tA, A0, tB, &Zc, &Yc);
    _sVector3d d{0.0f, -std::sin(c.fTilt), -std::cos(c.fTilt)};
    if (!nearPositive) d.z = -d.z;
    // A level view meets no ground: the distance then holds.
    const bool level = d.y == 0.0f;
    float L0 = level ? c.fAltDist : std::fabs(Yc / d.y);
    if (n == 4) L0 = std::min(L0, kDoublesLength);

    // The far end of the box.
    if (nearPositive) {
        box.lo.z = std::min(box.lo.z, -120.0f);
        box.lo.y = 20.0f;
    } else {
        box.hi.z = std::max(box.hi.z, 120.0f);
        box.hi.y = 20.0f;
    }

    const ::match* m = g_pTennis != nullptr ? g_pTennis->pMatch_ : nullptr;
    const long countdown = m != nullptr ? m->getJudge_timer() : 0;
    const ball* b = g_pTennis != nullptr ? g_pTennis->pBall_ : nullptr;

    if (!first && b != nullptr) {
        const _sVector3d v = b->getBallSpeed();
        const _sVector3d bp = b->vPos_;
        float height = bp.y;
        const bool grounded = nearPositive ? bp.z >= box.hi.z : bp.z <= box.lo.z;
        if (grounded) height = 0.0f;

        // The ball in open play: its highest point on screen may hold the far
        // corner, its lowest the near one.
        if (b->ucBound_ <= 1 && (b->ulState_ & (kBALL_NOT_SERVED | kBALL_SERVE_FLIGHT)) == 0) {
            _sVector3d B{bp.x, std::min(height, kBallTop), bp.z};
            if (grounded) B.z += 1.5f * sgn(v.z);
            int32_t x, y;
            Extents::at(B, &x, &y);
            scr.right = std::max(scr.right, x);
            scr.left = std::min(scr.left, x);
            const bool calling = countdown >= 0;
            // Where the upper edge through B meets the ground, as far as a
            // level edge allows.
            const float reach = tB != 0.0f ? B.y / tB : 0.0f;
            auto take = [&](int h, _sVector3d& corner, float limit) {
                corner.y = B.y;
                corner.z = B.z;
                c.bHoldSet[h] = 1;
                c.vecHoldPos[h] = {corner.x, B.y, B.z};
                c.fHoldLimit[h] = limit;
                c.slHoldTimer[h] = kHoldFrames;
                c.slHoldSign[h] = static_cast<int32_t>(sgn(v.z));
                c.vecHoldVel[h] = v;
            };
            if (y > scr.top + 5) {
                scr.top = y;
                if (!calling) {
                    if (nearPositive) {
                        if (c.bHoldSet[1] == 0 || c.fHoldLimit[1] > B.z - reach) take(1, box.lo, B.z - reach);
                    } else {
                        if (c.bHoldSet[0] == 0 || B.z - reach > c.fHoldLimit[0]) take(0, box.hi, B.z - reach);
                    }
                }
            }
            if (y < scr.bottom - 5) {
                scr.bottom = y;
                if (!calling) {
                    if (nearPositive) {
                        if (c.bHoldSet[0] == 0 || B.z > c.fHoldLimit[0]) take(0, box.hi, B.z);
                    } else {
                        if (c.bHoldSet[1] == 0 || c.fHoldLimit[1] > B.z) take(1, box.lo, B.z);
                    }
                }
            }
        }

        // Until the far server strikes, the far corner stays at the server.
        if ((b->ulState_ & kBALL_NOT_SERVED) != 0 && m != nullptr) {
            const float serverZ = m->getPlayerPosition(m->getServer()).z;
            if (sgn(serverZ) != side) {
                const int h = serverZ >= 0.0f ? 0 : 1;
                _sVector3d& corner = h == 0 ? box.hi : box.lo;
                corner.z = h == 0 ? 123.0f : -123.0f;
                corner.y = 40.0f;
                c.vecHoldPos[h] = {corner.x, 40.0f, corner.z};
                c.slHoldTimer[h] = kHoldFrames;
                c.slHoldSign[h] = kServeSign;
                scr.extend({10.0f, 40.0f, 40.0f * sgn(serverZ)});
            }
        }

        // Across the net the holds re-arm.
        if (sgn(bp.z) != sgn(b->getBall_pos_old().z)) {
            c.bHoldSet[0] = c.bHoldSet[1] = 0;
            c.fHoldLimit[0] = c.fHoldLimit[1] = 0.0f;
        }

        // Running holds ease their corners out.
        for (int h = 0; h < 2; ++h) {
            const int32_t t = c.slHoldTimer[h];
            if (t < 1 || t > kHoldFrames) continue;
            _sVector3d& corner = h == 0 ? box.hi : box.lo;
            corner = corner + (c.vecHoldPos[h] - corner) * (static_cast<float>(t) / 60.0f);
            scr.extend(corner);
        }
        for (int h = 0; h < 2; ++h) {
            if (c.slHoldTimer[h] == 0 || c.slHoldSign[h] == 0) continue;
            if (c.slHoldSign[h] == kServeSign || static_cast<float>(c.slHoldSign[h]) != v.z) --c.slHoldTimer[h];
        }
    }

    // The placement: the lower edge through the near end of the box on the
    // ground, the upper through its far end, no higher than the base.
    float b1, b2;
    if (nearPositive) {
        b1 = -box.hi.z * tA;
        b2 = box.lo.y - box.lo.z * tB;
    } else {
        b1 = -box.lo.z * tA;
        b2 = box.hi.y - box.hi.z * tB;
    }
    b2 = std::min(b2, A0);
    // Edges that do not cross keep the base placement.
    crossEdges(b1, tA, b2, tB, &Zc, &Yc);

    float L1 = level ? c.fAltDist : std::fabs(Yc / d.y);
    const float z0 = level ? Zc : Zc - Yc * d.z / d.y;
    float L2 = L1;
    if (!first) {
        L2 = L1 * static_cast<float>(std::max(std::abs(scr.top), std::abs(scr.bottom))) / 220.0f;
    }
    const float Lg = std::max(L2, L2 * static_cast<float>(std::max(std::abs(scr.right), std::abs(scr.left))) / 240.0f);

    // The aim: centred a little toward the box, never deep into the far half.
    _sVector3d G{(box.lo.x + box.hi.x) * 0.125f, 0.0f, z0};
    if (sgn(z0) != side && std::fabs(z0) > kAimFarDepth) G.z = sgn(z0) * kAimFarDepth;
    const _sVector3d w = G - c.vecAltFollow;
    const float wl = std::sqrt(w.getLengthSq());
    if (wl <= kAimSnap || first || countdown == 0 || c.slFrame <= 1)
        c.vecTar = G;
    else
        c.vecTar = c.vecAltFollow + w * (kAimStep / wl);
    c.vecAltFollow = c.vecTar;

    // The distance: out fast, in slowly; held while a call is made.
    float Dg = c.fAltDist;
    if (first || c.slFrame <= 1)
        Dg = Lg;
    else if (countdown < 0)
        Dg = c.fAltDist <= Lg ? c.fAltDist + (Lg - c.fAltDist) / 10.0f : c.fAltDist - (c.fAltDist - Lg) / 200.0f;
    if (countdown >= 0 && c.fAltDist != 0.0f) {
        Dg = c.fAltDist;
    } else {
        if (attract()) Dg = kShortestDistance;
        Dg = std::min(Dg, L0);
        Dg = std::max(Dg, kShortestDistance);
    }

    c.fAltDist = Dg;
    c.vecPos = {c.vecTar.x / 10.0f, Dg * c.vecAltDir.y, Dg * c.vecAltDir.z};
    if (!first) c.vecAltAim = G;
    c.bAltFirst = 0;
    c.pCamera->vTarget = c.vecTar;
    c.pCamera->vEye = c.vecPos;
    if (out != nullptr) {
        out->lo = box.lo;
        out->hi = box.hi;
        out->top = scr.top;
        out->bottom = scr.bottom;
        out->right = scr.right;
        out->left = scr.left;
        out->L0 = L0;
        out->Lg = Lg;
        out->Dg = Dg;
        out->Zc = Zc;
        out->Yc = Yc;
        out->aim = G;
    }
}
