// player: the last action step of the frame (button latches, off the net,
// facing the net again, the run search) and the angle and direction-sector
// helpers the run search, the reactions and the computer read.
#include <cmath>

#include "game/ball/Ball.h"
#include "game/core/Tennis.h"
#include "game/player/Player.h"

using _sSerial::_sVector3d;

namespace {
// The ball's state bit while it waits for the serve: the ball is dead.
constexpr uint32_t kBALL_WAITS = 0x10;
}  // namespace

void player::playerMove() {
    const ball* b = g_pTennis != nullptr ? g_pTennis->pFirstBall_ : nullptr;
    const bool dead = b == nullptr || (b->ulState_ & kBALL_WAITS) != 0;
    const bool held = (key.cButton_a | key.cButton_b | key.cButton_c | key.cButton_d) != 0;
    if ((ulFlag & kFLAG_BALL_COMING) == 0 || dead) {
        key.acLatch[0] = key.acLatch[1] = key.acLatch[2] = key.acLatch[3] = 0;
        ulFlag &= ~kFLAG_BALL_COMING;
        if ((ulFlag & kFLAG_SWING2) == 0 && held)
            ulFlag |= kFLAG_HELD_BEFORE;
        else
            ulFlag &= ~kFLAG_HELD_BEFORE;
    } else if (!held) {
        ulFlag &= ~kFLAG_HELD_BEFORE;
    }
    if (ulFlag & kFLAG_SERVE) return;
    if (std::fabs(vPos.z) < kNET_NEAR_LIMIT) vPos.z = vPos.z < 0.0f ? -kNET_NEAR_LIMIT : kNET_NEAR_LIMIT;
    if (((ulFlag & kFLAG_SWING) == 0 || isSwingEnd()) && vRot.y != fAngle_base) changeAngle(fAngle_base);
    if ((ulFlag & kFLAG_SWING) == 0) searchRunMotion();
}

void player::movePlayer(_sVector3d& local) {
    const float y = vRot.y, c = std::cos(y), s = std::sin(y);
    vMove_frame = {c * local.x + s * local.z, 0.0f, -s * local.x + c * local.z};
    vPos.x += vMove_frame.x;
    vPos.z += vMove_frame.z;
}

float player::subAngle(float a, float b) {
    const float d = a - b;
    if (std::fabs(d) < _sMath::PI) return d;
    return b > a ? (a + _sMath::PI2) - b : a - (b + _sMath::PI2);
}

signed char player::rad2no(float yaw) {
    float y = yaw + _sMath::PI / 8.0f;
    if (y > _sMath::PI2) y = std::fmod(y, _sMath::PI2);
    if (y < 0.0f) y = std::fmod(y, _sMath::PI2) + _sMath::PI2;
    return static_cast<signed char>(static_cast<int>(y / (_sMath::PI / 4.0f)));
}

signed char player::subNo(signed char a, signed char b) {
    const int d = a - b;
    if (d >= -4 && d <= 4) return static_cast<signed char>(d);
    return static_cast<signed char>(a > b ? d - 8 : d + 8);
}

signed char player::lngNo(signed char from, signed char step, signed char to) {
    // Only steps of one sector reach every sector; anything else, or a goal
    // outside the eight sectors, gives up after one turn.
    if (from == to || (step != 1 && step != -1)) return 0;
    signed char at = from, n = 0;
    while (at != to && n < 8) {
        at = static_cast<signed char>(at + step);
        if (at < 0) at = 7;
        if (at > 7) at = 0;
        ++n;
    }
    return n;
}

void player::setRegist(float* value, float goal, float rate) {
    *value += (goal - *value) * (1.0f - std::pow(1.0f - rate, 1.0f));
}

void player::setRegist(_sVector3d* value, _sVector3d goal, float rate) {
    setRegist(&value->x, goal.x, rate);
    setRegist(&value->y, goal.y, rate);
    setRegist(&value->z, goal.z, rate);
}
