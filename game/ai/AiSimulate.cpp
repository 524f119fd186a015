// Position simulation: cheap closed-form guesses of where players will be
// (the adversary when the ball reaches it, a player after running or
// keeping its run) and how long a swing or serve motion still holds one.
#include <cmath>

#include "game/ai/AiPlayerReads.h"
#include "game/ai/AiCourt.h"
#include "game/ai/AiTactics.h"
#include "game/ai/PlayerAi.h"
#include "game/player/Player.h"
#include "src/scene/Math.h"

using _sSerial::_sVector3d;
using aicourt::kBASELINE;
using aicourt::signOf;

// Frames left before a swing or serve releases its player are worked out first, because a held
// player cannot run yet. Three of the simulations subtract that time and start from motionEndPos;
// the adversary guess gets its freeze time from the caller instead. A player that is not held is
// projected from its present movement or run record. Results go out through the reference
// arguments, which stay untouched when the player to simulate is null.
long player_ai::getFreezeTime(player* p) {
    if (p == nullptr || p->slAnimTop < 0) return 0;
    const player::tnsAnimBuffer& buf = p->newestBuffer();
    if (buf.slMotionID < 0) return 0;
    float end;
    if (buf.scKind == player::kKIND_SWING && buf.pSwingData != nullptr)
        end = aiplayer::releaseFrame(*buf.pSwingData);
    else if (buf.scKind == player::kKIND_SERVE)
        end = aiplayer::serveReleaseFrame(*p);
    else
        return 0;
    // A stopped motion releases nobody by running on.
    if (!(buf.fSpeed > 0.0f)) return 0;
    // Rounds down: release frame 40, frame 25 and speed 1.5 give 10. A motion already past its
    // release gives a negative count, returned as 0.
    const long f = static_cast<long>((end - buf.fFrame) / buf.fSpeed);
    return f > 0 ? f : 0;
}

// Returns the frames left for running. pos is written only when a motion still holds the player,
// so the caller must fill it beforehand; a null p means pPlayer.
float player_ai::simulateMoveableArea(long t, _sVector3d& pos, player* p) {
    if (p == nullptr) p = pPlayer;
    const float v = aicourt::lengthXZ(p->vMove);
    float speed = v;
    float free = static_cast<float>(t);
    const long f = getFreezeTime(p);
    if (f > 0) {
        free = t - f > 0 ? static_cast<float>(t - f) : 0.0f;
        pos = aiplayer::motionEndPos(*p);
        speed = 0.0f;
    }
    // Getting up to speed costs up to five frames. With t = 30 and a freeze of 12, 18 frames
    // remain and the standing start leaves 13.
    if (speed < 1.0f) free -= (1.0f - speed) * 5.0f;
    return free > 0.0f ? free : 0.0f;
}

void player_ai::simulateAdvensaryPosition(const _sVector3d& ball, _sVector3d& pos, _sVector3d& vel, float t,
                                          float tFreeze) {
    player* A = pAdversary;
    if (A == nullptr) return;
    const float T = t - tFreeze;
    _sVector3d S, V;
    if (tFreeze > 0.0f) {
        S = aiplayer::motionEndPos(*A);
        V = {};
    } else {
        S = A->vPos_old;
        V = A->vMove;
    }
    // Half the present depth speed is carried on: from z = 100 at -1 per frame, 40 frames give 80.
    // The tests below keep the goal on the adversary's own half, between 32 and the baseline.
    float zG = S.z + T * V.z * 0.5f;
    if (std::fabs(zG) > kBASELINE)
        zG = signOf(S.z) * kBASELINE;
    else if (signOf(zG) != signOf(S.z) || std::fabs(zG) < 32.0f)
        zG = signOf(S.z) * 32.0f;
    // Mixes the ball's x, the adversary's offset from it and the direction in key. The added 64
    // keeps the divisor above zero for a ball at the net.
    const float xG = 0.8f * ball.x + ((S.x - ball.x) * 0.5f / (std::fabs(ball.z) + 64.0f)) * std::fabs(ball.z - zG) +
                     (T / 3.0f) * A->key.vDir.x;
    const _sVector3d from = S + V * 10.0f;
    _sVector3d d{xG - from.x, 0.0f, zG - from.z};
    const float len = aicourt::lengthXZ(d);
    // Despite its name this is a time: 45 units at 0.9 per frame take 50 frames, which is why T
    // can be compared with it.
    const float dist = len / 0.9f;
    if (T > dist) {
        pos = {xG, 0.0f, zG};
        vel = {};
        return;
    }
    // Standing at the goal already (or no time to move): no direction.
    if (len == 0.0f || dist == 0.0f) {
        vel = {};
        pos = S;
        return;
    }
    vel = d * (0.9f / len);
    // With 20 of 50 frames available the adversary covers 0.4 of the way. A freeze longer than t
    // makes T negative, and it stays at S.
    const float part = T > 0.0f ? T / dist : 0.0f;
    pos = S + d * part;
}

void player_ai::simulateMovePosition(player* p, const _sVector3d& ball, _sVector3d& pos, long t) {
    if (p == nullptr) return;
    pos = p->vPos_old;
    const float zL = -p->vDir.z * (std::fabs(ball.z) * 0.5f + 38.4f);
    // The goal lies on the line from the ball through a centre-line point on the player's own
    // half, taken at the player's depth.
    _sVector3d C{aicourt::crossX(ball, _sVector3d{0.0f, 0.0f, zL} - ball, pos.z), 0.0f, pos.z};
    C.x += signOf(C.x - pos.x) * 20.575f;
    _sVector3d d = C - pos;
    const float h = p->bLefty ? -1.0f : 1.0f;
    const signed char n = player::rad2no(player::subAngle(std::atan2(h * d.x, d.z), p->vRot.y));

    float s;
    const long f = getFreezeTime(p);
    if (f > 0) {
        pos = aiplayer::motionEndPos(*p);
        d = C - pos;
        const float tt = t - f > 0 ? static_cast<float>(t - f) : 0.0f;
        // Run-up from rest: 30 frames cover 7.5 units. Both branches give 30 at frame 60, where
        // the speed reaches 1 per frame, so the distance has no jump.
        s = tt < 60.0f ? tt * tt / 120.0f : tt - 30.0f;
    } else {
        const long kind = aiplayer::runKind(*p);
        float k;
        if (kind < 0) {
            k = 0.05f;
        } else if (kind == 1 || kind == 2 || kind == 4) {
            const signed char r = static_cast<signed char>(aiplayer::runDir(*p) & 7);
            const int turn = player::subNo(r, n);
            // A run counts in full only when it heads within two sectors, ninety degrees, of the
            // goal; otherwise the player is taken to stay put.
            k = (turn >= -2 && turn <= 2) ? 1.0f : 0.0f;
        } else if (kind == 0 || kind == 3) {
            k = 0.0f;
        } else {
            k = 0.05f;
        }
        s = k * static_cast<float>(t);
    }
    const float ax = std::fabs(d.x);
    if (s <= ax) {
        // s is measured against the sideways distance alone, and depth follows in proportion: 10
        // of 40 sideways moves the player a quarter of d. The test avoids dividing by zero when
        // already level with the goal.
        if (ax > 0.0f) pos = pos + d * (s / ax);
    } else {
        pos = C;
    }
}

void player_ai::simulateNetPosition(player* p, _sVector3d& pos, _sVector3d& dir, long t) {
    if (p == nullptr) return;
    pos = p->vPos_old;
    dir = {};
    long r = -1;
    float k = 0.0f;
    const long f = getFreezeTime(p);
    if (f >= 1) {
        t = t - f > 0 ? t - f : 0;
        pos = aiplayer::motionEndPos(*p);
    } else {
        const long kind = aiplayer::runKind(*p);
        if (kind == 1 || kind == 2 || kind == 4) {
            r = aiplayer::runDir(*p);
            k = 1.0f;
        } else if (kind == 3) {
            r = aiplayer::runDir(*p);
            // A stop record still slides the player on at a fifth of running pace.
            k = 0.2f;
        }
    }
    const float h = p->bLefty ? -1.0f : 1.0f;
    const float w = p->vDir.z;
    // Each sector is 45 degrees, mirrored for a left-hander. Sector 0 points where the player
    // faces and sector 2 square to it.
    const float a = h * (_sMath::PI / 4.0f) * static_cast<float>(r);
    const _sVector3d v{std::sin(a) * w, 0.0f, std::cos(a) * w};
    if (r != -1) pos = pos + v * (k * static_cast<float>(t));
    // w must be exactly 1 or -1 for this comparison. A player facing -1 belongs on the positive
    // half, so a z of -4 is put back to 15.
    if (signOf(pos.z) == w || std::fabs(pos.z) < 15.0f) pos.z = -w * 15.0f;
    if (r != -1) dir = v;
}
