// The in-play camera (modes 1 and 2) and its framing points. The camera
// stands high behind one baseline at a fixed tilt; each frame it builds a
// goal eye and target that fit the players and the ball into fixed windows
// of a trial camera's screen, then eases toward that goal.
#include <algorithm>
#include <cmath>

#include "game/ball/Ball.h"
#include "game/core/MtrMath.h"
#include "game/core/Tennis.h"
#include "game/court/Camera.h"
#include "game/match/Match.h"
#include "game/player/Player.h"
#include "src/scene/Math2.h"

using _sSerial::_sVector3d;

namespace {

constexpr float kDegToRad = 0.017453292f;

// Zero counts as positive, so a point exactly on the net line belongs to the +z half. The result
// is never 0, which lets callers compare sides and multiply by it.
float sgn(float v) { return v < 0.0f ? -1.0f : 1.0f; }

float length(const _sVector3d& v) { return std::sqrt(v.getLengthSq()); }

// v / |v|, guarded so that a zero vector stays zero.
_sVector3d unit(const _sVector3d& v) {
    const float l = length(v);
    return v * (1.0f / (l + 1.1754944e-38f));
}

// Angles are in radians. A positive one turns +z toward +x: (0, 0, 1) by 90 degrees gives (1, 0,
// 0).
_sVector3d rotY(const _sVector3d& v, float a) {
    const float c = std::cos(a), s = std::sin(a);
    return {v.x * c + v.z * s, v.y, -v.x * s + v.z * c};
}

// A positive angle turns +y toward +z, and so tips a vector along -z upward and one along +z
// downward.
_sVector3d rotX(const _sVector3d& v, float a) {
    const float c = std::cos(a), s = std::sin(a);
    return {v.x, v.y * c - v.z * s, v.y * s + v.z * c};
}

ball* theBall() { return g_pTennis != nullptr ? g_pTennis->pBall_ : nullptr; }

// The ball waits for the serve (placed for a point, not yet struck).
constexpr uint32_t kBALL_NOT_SERVED = 0x10;

bool notServed(const ball* b) { return b != nullptr && (b->ulState_ & kBALL_NOT_SERVED) != 0; }

// A view-space normal in world space through the view's right, up and back
// rows.
_sVector3d viewToWorld(const _sCamera* cam, float nx, float ny, float nz) {
    // Weighting the rows by the components applies the transpose of the view rotation, which is
    // its inverse. The translation is left out because a normal has no position.
    const auto& m = cam->mtxView.m;
    return {nx * m[0][0] + ny * m[1][0] + nz * m[2][0], nx * m[0][1] + ny * m[1][1] + nz * m[2][1],
            nx * m[0][2] + ny * m[1][2] + nz * m[2][2]};
}

}  // namespace

// Unit view direction, t radians below the horizon: t = 0 gives (0, 0, -1), or (0, 0, 1) when
// reversed.
camera::V3 camera::baseDir(float t, bool reversed) {
    V3 d{0.0f, -std::sin(t), -std::cos(t)};
    if (reversed) d.z = -d.z;
    return d;
}

// The clamp keeps the count within the point arrays, which hold kPlayers + 1 entries. The ball
// sits at the index returned here, so with no players it is point 0.
int32_t camera::framingPlayers() {
    if (g_pTennis == nullptr || g_pTennis->pPlayer_ == nullptr) return 0;
    return static_cast<int32_t>(std::clamp<long>(g_pTennis->slPlayerNum_, 0, tennis::kPlayers));
}

void camera::initGameRoutine() {
    vecPos = vecPlayPos;
    fTilt = fPlayTilt;
    ulPlayFlags &= ~kPLAY_REVERSED;
    const ::match* m = g_pTennis != nullptr ? g_pTennis->pMatch_ : nullptr;
    if (m != nullptr) {
        const long games = m->getGames_now(0) + m->getGames_now(1);
        // The side flips every two games: totals 0 and 1 give false, 2 and 3 true, 4 and 5 false.
        // The match's own first-side setting then inverts that or leaves it.
        const bool b = ((games / 2) & 1) != 0;
        if (m->isCam_first_reverse() != b) {
            vecPos.z = -vecPos.z;
            ulPlayFlags |= kPLAY_REVERSED;
        }
    }
    vecTar = vecPos + baseDir(fTilt, (ulPlayFlags & kPLAY_REVERSED) != 0);
    fFov = 20.0f;
}

void camera::calcGameGoal(V3& E, V3& T, int32_t* passes, V3* out) {
    const bool reversed = (ulPlayFlags & kPLAY_REVERSED) != 0;
    // The goal restarts from the play position each frame, not from the eased vecPos, so
    // corrections of earlier frames don't pile up.
    E = vecPlayPos;
    if (reversed) E.z = -E.z;
    fTilt = fPlayTilt;
    const V3 d = baseDir(fTilt, reversed);
    const float s = sgn(E.z);

    const ball* b = theBall();
    // The eye is raised before the target is derived from it, so the tilt stays the same while a
    // ball on the far half waits for the serve.
    if (b != nullptr && sgn(E.z) != sgn(b->vPos_.z) && notServed(b)) E.y += fRaise_far_serve;
    T = E + d;

    pCalcCamera->vEye = E;
    pCalcCamera->vTarget = T;
    setupCamera_for_calc(pCalcCamera);

    // The points are worked out once a frame; later steps project them again.
    V3 points[tennis::kPlayers + 1];
    player_scr_limit(pCalcCamera, points, s);
    float minX, minY, maxX, maxY;
    player_scr_in_all(pCalcCamera, points, s, &minX, &minY, &maxX, &maxY);

    // The pan must come first: it assigns x outright and would wipe out sideways moves made by the
    // later steps. Both this step and the next use the extents measured above; only gameFit
    // measures again.
    gamePan(E, T, minX, maxX);
    gameRoom(E, T, minY, maxY);
    const int32_t made = gameFit(E, T, points, s);
    if (passes != nullptr) *passes = made;
    if (out != nullptr) std::copy(points, points + framingPlayers() + 1, out);
}

void camera::gamePan(V3& E, V3& T, float minX, float maxX) const {
    const float window = std::fabs(fPan_window);
    if (!(std::fabs(minX) > window || std::fabs(maxX) > window)) return;
    if (slMode != kMODE_GAME && slMode != kMODE_GAME2) return;
    const bool reversed = (ulPlayFlags & kPLAY_REVERSED) != 0;
    // Overshoots on both sides cancel.
    const float a = minX <= -window ? minX + window : 0.0f;
    const float c = maxX >= window ? maxX - window : 0.0f;
    // With a window of 100, minX = -130 and maxX = 110 give a = -30 and c = 10, so q = -20 and the
    // pan goes to the left of the screen.
    const float q = a + c;
    if (slMode == kMODE_GAME) {
        float v = q * fPan_gain;
        // A reversed view has its screen right along -x, so the screen overshoot changes sign in
        // world space.
        if (reversed) v = -v;
        T.x = v;
        E.x = v;
    } else {
        // The weak pan: the eye follows a tenth of the way.
        float v = q * 0.0002f;
        if (reversed) v = -v;
        T.x = v;
        E.x = v / 10.0f;
    }
}

void camera::gameRoom(V3& E, V3& T, float minY, float maxY) const {
    const float roomTop = std::fabs(fRoom_top), roomBottom = std::fabs(fRoom_bottom);
    if (!(std::fabs(minY) < roomTop || std::fabs(maxY) < roomBottom)) return;
    const float topRoom = std::fabs(minY) < roomTop ? roomTop - std::fabs(minY) : 0.0f;
    const float bottomRoom = std::fabs(maxY) < roomBottom ? roomBottom - std::fabs(maxY) : 0.0f;
    // A step that leaves the eye below the floor is taken back along its
    // direction by the shortfall.
    auto floor = [&](const V3& dir) {
        if (E.y < kCAM_POS_UNDER_LIMIT) {
            const float h = kCAM_POS_UNDER_LIMIT - E.y;
            E = E - dir * h;
            T = T - dir * h;
        }
    };

    // Dolly: forward along the view by the free room.
    const V3 u = unit(T - E);
    // Room is how far an extent falls short of its window: a window of 200 and minY = -150 leave
    // 50. Eye and target move together, so the view direction is kept.
    const float k = topRoom + fRoom_bottom_weight * bottomRoom;
    E = E + u * k;
    T = T + u * k;
    floor(u);

    // Slide toward the side with more room.
    const float k2 = fRoom_bottom_weight * bottomRoom - topRoom;
    V3 w = k2 > 0.0f ? V3{0.0f, fSlide_y_weight * (T.y - E.y), T.z - E.z} : V3{0.0f, 0.0f, T.z - E.z};
    w = unit(w);
    E = E + w * (fSlide_gain * k2);
    T = T + w * (fSlide_gain * k2);
    floor(w);
}

int32_t camera::gameFit(V3& E, V3& T, V3* points, float s) {
    // The step vectors can be fixed before the loop because no step turns the view: either both
    // ends shift alike, or the eye retreats along this same line.
    const V3 u = unit(T - E);
    const V3 VL = rotY(u, fStep_side_angle * kDegToRad) * fStep_side_length;
    const V3 VR = rotY(u, -fStep_side_angle * kDegToRad) * fStep_side_length;
    // The factor s is needed because a turn about the world x axis tips views along -z and +z in
    // opposite senses. The side steps turn about the vertical axis and need no such sign.
    const V3 VU = rotX(u, s * fStep_up_angle * kDegToRad) * fStep_up_length;
    const V3 VB = rotX(u, -s * fStep_back_angle * kDegToRad) * fStep_back_length;

    int32_t counter = kCAM_INSIGHT_LIMIT;
    int32_t made = 0;
    for (;;) {
        float minX, minY, maxX, maxY;
        pCalcCamera->vEye = E;
        pCalcCamera->vTarget = T;
        setupCamera_for_calc(pCalcCamera);
        player_scr_in_all(pCalcCamera, points, s, &minX, &minY, &maxX, &maxY);
        const bool L = std::fabs(minX) > std::fabs(fLimit_side);
        const bool R = std::fabs(maxX) > std::fabs(fLimit_side);
        const bool P = std::fabs(minY) > std::fabs(fLimit_top);
        const bool B = std::fabs(maxY) > std::fabs(fLimit_bottom);
        if (!L && !R && !P && !B) break;
        if ((L && R) || (P && B)) {
            // Out on opposite edges: the eye alone backs off.
            E = E - u;
        } else {
            // Side steps grow with the eye's height: at twice the play height they are twice as
            // long. The vertical steps are not scaled.
            const float f = std::fabs(E.y / vecPlayPos.y);
            if (L) {
                E = E + VL * f;
                T = T + VL * f;
            } else if (R) {
                E = E + VR * f;
                T = T + VR * f;
            }
            if (P) {
                E = E + VU;
                T = T + VU;
            } else if (B) {
                E = E + VB;
                T = T + VB;
            }
        }
        ++made;
        // The test follows the step, so a limit of 2 allows three steps, and the last one is not
        // measured again. A goal that fits at once returns 0.
        if (counter <= 0) break;
        --counter;
    }
    return made;
}

void camera::gameRoutine() {
    V3 E, T;
    calcGameGoal(E, T, nullptr);
    gameBlend(E, T);
}

void camera::gameBlend(const V3& E, const V3& T) {
    // Distances are taken from the court's origin, so a goal nearer to it uses fBlend_in. The rate
    // is picked before vecPos changes and shared by both ends; at 0.1, a gap of 10 shrinks to 9 in
    // one frame.
    const float r = length(E) <= length(vecPos) ? fBlend_in : fBlend_out;
    vecTar = vecTar + (T - vecTar) * r;
    vecPos = vecPos + (E - vecPos) * r;
    pCamera->vTarget = vecTar;
    pCamera->vEye = vecPos;
}

// ---- framing points ----

void camera::player_scr_limit(_sCamera* cam, V3* points, float side) {
    const V3 E = cam->vEye;
    const int32_t n = framingPlayers();
    const player* mover = nullptr;
    const ball* b = theBall();

    // Half the view angle in degrees, widened for each edge by its own margin before the tangent
    // is taken.
    const float h = fFov / 2.0f;
    const float a = std::tan((h + fClip_side) * kDegToRad);
    const float bt = std::tan((h + fClip_top) * kDegToRad);
    const float c = std::tan((h + fClip_bottom) * kDegToRad);
    // The normals point into the view, so a negative dot product means outside. The view looks
    // along -z: at depth 1 the left plane passes through x = -a. The scale makes the normal unit
    // length.
    const V3 nLeft = viewToWorld(cam, 1.0f, 0.0f, -a) * (1.0f / std::sqrt(1.0f + a * a));
    const V3 nRight = viewToWorld(cam, -1.0f, 0.0f, -a) * (1.0f / std::sqrt(1.0f + a * a));
    const V3 nTop = viewToWorld(cam, 0.0f, -1.0f, -bt) * (1.0f / std::sqrt(1.0f + bt * bt));
    const V3 nBottom = viewToWorld(cam, 0.0f, 1.0f, -c) * (1.0f / std::sqrt(1.0f + c * c));

    for (int32_t i = 0; i <= n; ++i) {
        V3 P{};
        const bool isBall = i == n;
        if (!isBall) {
            const player* p = g_pTennis->pPlayer_[i];
            P = p->vPos;
            // The ball is handled last, so the mover is known by then. If several players carry
            // the flag, the last one counts.
            if ((p->ulFlag & player::kFLAG_MOVE) != 0) mover = p;
        } else {
            const V3 v = b != nullptr ? b->getBallSpeed() : V3{};
            P = b != nullptr ? b->vPos_ : V3{};
            if (mover != nullptr) {
                P.x += fBall_lead * v.x;
                P.z += fBall_lead * 0.25f * v.z;
                const float deep = std::fabs(mover->vPos.z);
                // The led ball is held no deeper than the moving player, so a fast shot can't
                // stretch the frame past that player's depth.
                if (std::fabs(P.z) > deep) P.z = sgn(P.z) * deep;
            } else {
                float k = 1.0f;
                const float sp = std::sqrt(v.x * v.x + v.z * v.z);
                // A ball heading away from the camera's side gets half the lead. A slow one coming
                // toward it is scaled up to fBall_lead_speed: speed 2 against 8 gives k = 4. The
                // zero test prevents a division by zero.
                if (sgn(v.z) != side)
                    k = 0.5f;
                else if (sp < fBall_lead_speed && sp != 0.0f)
                    k = fBall_lead_speed / sp;
                P.x += fBall_lead * v.x * k;
                P.z += fBall_lead * v.z * k;
            }
            P.y = std::max(P.y, fBall_min_height);
            if (sgn(P.z) != side && notServed(b)) P.y = fBall_serve_height;
        }

        if (sgn(P.z) == side) {
            P.z += side * fPull_near;
            if (isBall) {
                // The factor is 1/64, so the ball's height fades with depth: at |z| = 32 half of
                // it remains, and from 64 on the point lies on the floor.
                const float t = std::fabs(P.z) * 0.015625f;
                P.y = t < 1.0f ? (1.0f - t) * P.y : 0.0f;
            }
        } else {
            P.y += fLift_far;
        }

        // Clipping planes through the eye. A line that runs along its plane
        // leaves the point where it is.
        V3 hit;
        // P is captured by reference, so each test sees the point as the previous clip left it.
        // Each clip slides it along one axis only.
        auto outside = [&](const V3& n) { return (P - E).dot(n) < 0.0f; };
        if (outside(nLeft) && _sMath2::detectLineVsPlane(P, {1.0f, 0.0f, 0.0f}, E, nLeft, &hit)) P.x = hit.x;
        if (outside(nRight) && _sMath2::detectLineVsPlane(P, {-1.0f, 0.0f, 0.0f}, E, nRight, &hit)) P.x = hit.x;
        if (outside(nTop) && _sMath2::detectLineVsPlane(P, {0.0f, 0.0f, -1.0f}, E, nTop, &hit)) {
            if (sgn(hit.z) == sgn(P.z)) {
                P.z = hit.z;
            } else if (_sMath2::detectLineVsPlane(P, {0.0f, -1.0f, 0.0f}, E, nTop, &hit)) {
                // Across the net: down instead, keeping z.
                P.y = hit.y;
            }
        }
        if (outside(nBottom) && _sMath2::detectLineVsPlane(P, {0.0f, 0.0f, 1.0f}, E, nBottom, &hit)) P.z = hit.z;

        // The court bounds come after the clipping, so a point slid along a plane can't end up
        // beyond them.
        if (std::fabs(P.x) > std::fabs(vOut_.x)) P.x = sgn(P.x) * vOut_.x;
        if (std::fabs(P.z) > std::fabs(vOut_.z)) P.z = sgn(P.z) * vOut_.z;
        points[i] = P;
    }
}

void camera::player_scr_in_all(_sCamera* cam, V3* points, float, float* minX, float* minY, float* maxX,
                               float* maxY) {
    *minX = *minY = 1000.0f;
    *maxX = *maxY = -1000.0f;
    const int32_t n = framingPlayers();
    for (int32_t i = 0; i <= n; ++i) {
        // The zero start gives the extents a defined value even if the projection writes nothing
        // for a point.
        float x = 0.0f, y = 0.0f;
        mtrMath::vecToScr_check(points[i], &x, &y, cam);
        *minX = std::min(*minX, x);
        *minY = std::min(*minY, y);
        *maxX = std::max(*maxX, x);
        *maxY = std::max(*maxY, y);
    }
}
