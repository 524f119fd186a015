// player_ai: key synthesis. Places and targets become a lever and buttons
// frame by frame: the 8-way run lever with its stopping radius, the shot
// and serve target steering, the shot buttons and the short key commands.
#include <cmath>

#include "game/ai/AiPlayerReads.h"
#include "game/ai/AiTactics.h"
#include "game/ai/PlayerAi.h"
#include "game/ball/Ball.h"
#include "game/core/Tennis.h"
#include "game/match/Match.h"
#include "game/player/Player.h"
#include "game/player/PlayerManager.h"
#include "src/system/System.h"

using _sSerial::_sVector3d;

namespace {

float signOf(float v) { return v < 0.0f ? -1.0f : 1.0f; }

// The neutral lever.
const _sVector3d l_vKeyLvN{};

// Keeps the diagonal levers at unit length, so a push on two axes is no longer than a push on one.
constexpr float kDIAG = 0.70710677f;
// (sin, 0, cos) of sector k x 45 degrees.
const _sVector3d kSECTOR_LEVER[8] = {
    {0.0f, 0.0f, 1.0f},   {kDIAG, 0.0f, kDIAG},   {1.0f, 0.0f, 0.0f},  {kDIAG, 0.0f, -kDIAG},
    {0.0f, 0.0f, -1.0f},  {-kDIAG, 0.0f, -kDIAG}, {-1.0f, 0.0f, 0.0f}, {-kDIAG, 0.0f, kDIAG},
};

float lengthXZ(const _sVector3d& v) { return std::sqrt(v.x * v.x + v.z * v.z); }

// Each of x and z above 0.5 in size becomes +-1, the rest 0.
_sVector3d rounded(const _sVector3d& v) {
    auto r = [](float c) { return std::fabs(c) > 0.5f ? signOf(c) : 0.0f; };
    return {r(v.x), 0.0f, r(v.z)};
}

const playerManager* manager() { return g_pTennis != nullptr ? g_pTennis->pPlayerManager_ : nullptr; }

}  // namespace

long player_ai::leverSector(float a) {
    // 32-bit first, then wrapped to 16 bits: a = +-pi gives 0x8000.
    const int32_t wide = static_cast<int32_t>(a * 32768.0f / _sMath::PI);
    const uint16_t angle = static_cast<uint16_t>(static_cast<uint32_t>(wide));
    // Adding half a sector (0x1000) centres each sector on its direction; the 16-bit cast wraps
    // before the shift keeps the top three bits. 30 degrees is 5461, plus 4096 gives 9557, sector
    // 1; -10 degrees is 63716, and plus 4096 wraps to 2276, sector 0.
    return static_cast<uint16_t>(angle + 0x1000u) >> 13;
}

// atan2 takes x first, so angle 0 lies along +z as in the sector table. A zero vector would also
// yield sector 0, a full push along +z, so setKey_Move and setKey_Target deal with zero distance
// before they ask for a lever.
_sVector3d player_ai::leverOf(const _sVector3d& d) { return kSECTOR_LEVER[leverSector(std::atan2(d.x, d.z))]; }

// Only the size of p.z counts: its sign is replaced by that of the player's own half. At z = -100
// a place with z 60 becomes z -60.
void player_ai::setMove(const _sVector3d& p) {
    const float s = pos().z < 0.0f ? -1.0f : 1.0f;
    vMove = {p.x, 0.0f, std::fabs(p.z) * s};
    slMoveA = -1;
    slMoveB = 0;
}

// The mirror of setMove: z takes the sign of the half across the net, whichever sign the caller
// passed.
void player_ai::setTarget(const _sVector3d& p, long kind) {
    const float s = pos().z > 0.0f ? -1.0f : 1.0f;
    vTarget = {p.x, 0.0f, std::fabs(p.z) * s};
    slTargetKind = static_cast<int32_t>(kind);
}

// Only presses, never releases, and a kind outside 0..2 leaves the buttons as they were.
void player_ai::setKeySwing(long kind) {
    switch (kind) {
        case 0: key.cButton_a = 1; break;
        case 1: key.cButton_b = 1; break;
        case 2: key.cButton_c = 1; break;
        default: break;
    }
}

_sVector3d player_ai::getKeyDir(long n) const {
    static const _sVector3d avKey[6] = {{1.0f, 0.0f, 1.0f},   {1.0f, 0.0f, 0.0f},  {1.0f, 0.0f, -1.0f},
                                        {-1.0f, 0.0f, 1.0f},  {-1.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, -1.0f}};
    static const long aslNormal[6] = {0, 1, 2, 3, 4, 5};
    static const long aslReverse[6] = {5, 4, 3, 2, 1, 0};
    if (n < 0 || n > 5) return l_vKeyLvN;
    // Entry 5 - n is the exact negative of entry n, so reversing the index turns the lever half a
    // circle for a player on the positive half.
    return pos().z >= 0.0f ? avKey[aslReverse[n]] : avKey[aslNormal[n]];
}

void player_ai::setKey_Move(bool) {
    // The stopping radius r grows with the current speed, so a fast player lets go of the lever
    // earlier. From a standing run kind with a neutral previous lever, a speed of 0.2 gives 0.2 *
    // 5 + 5 = 6, while anything above 0.3 gives 20.
    _sVector3d d = vMove - pos();
    const ball* b = theBall();
    const bool stopping = key.cButton_a != 0 || (b != nullptr && (b->ulState_ & kBALL_WAIT_SERVE) != 0);
    const float v = lengthXZ(pPlayer->vMove_frame);
    const long run = aiplayer::runKind(*pPlayer);
    float r;
    if (stopping)
        r = 5.0f;
    else if (run != 0 && run != 3)
        r = v > 0.9f ? 20.0f : (v > 0.3f ? 10.0f : 5.0f);
    else if (run == 3)
        r = v > 0.3f ? 20.0f : 5.0f;
    else if (keyPrev.vDir.x != 0.0f || keyPrev.vDir.z != 0.0f)
        r = 5.0f;
    else
        r = v > 0.3f ? 20.0f : v * 5.0f + 5.0f;

    // Since r is at least 5, zeroing d here is what leads to the neutral lever below.
    if (lengthXZ(d) < r) d = _sVector3d{};
    if (d.getLength() == 0.0f) {
        key.vDir = l_vKeyLvN;
        return;
    }
    const float ax = std::fabs(d.x), az = std::fabs(d.z);
    // While more than 10 off sideways, the choice is only between a pure sideways run and a
    // diagonal, however long the z distance is. From an offset of (12, 80) the player runs
    // diagonally first; once x is down to 8, half of 80 exceeds it and the run goes straight along
    // z.
    if (ax > 10.0f) {
        d.z = az < 0.5f * ax ? 0.0f : signOf(d.z) * ax;
    } else if (0.5f * ax > az) {
        d.z = 0.0f;
    } else if (0.5f * az > ax) {
        d.x = 0.0f;
    } else {
        // Equal sizes on both axes give an exact 45 degree angle, so leverOf lands in the middle
        // of a diagonal sector.
        d.z = signOf(d.z) * ax;
    }
    key.vDir = leverOf(d);
}

void player_ai::setKey_Target() {
    if (slTargetKind >= 0 && slTargetKind <= 5) {
        key.vDir = getKeyDir(slTargetKind);
        return;
    }
    // Kinds below -2 do not steer; -1, -2 and those above 5 go on to steer towards vTarget.
    if (slTargetKind < -2) {
        key.vDir = l_vKeyLvN;
        return;
    }
    const _sVector3d d{vTarget.x - pPlayer->vTarget.x, 0.0f, vTarget.z - pPlayer->vTarget.z};
    // On the target already: no direction to steer in.
    if (lengthXZ(d) == 0.0f) {
        key.vDir = l_vKeyLvN;
        return;
    }
    // Whole steps of 1, 0 or -1 per axis let each axis be dropped or reversed on its own below.
    const _sVector3d first = rounded(leverOf(d));
    _sVector3d lever = first;
    if (slTargetKind == -2 && (pPlayer->ulFlag & kPL_SWINGING) != 0) {
        // Predicts the target a lever would lead to with the expected miss included. It is tried
        // for the wanted lever, for neutral and for the opposite one.
        auto aimed = [&](const _sVector3d& l) {
            _sVector3d t;
            pTactics->simulateKeyTarget(pPlayer, t, l);
            pTactics->convTargetConsMiss(pPlayer, t, &pPlayer->swingSearch);
            return t;
        };
        _sVector3d A = aimed(first);
        const _sVector3d Z = aimed(l_vKeyLvN);
        const _sVector3d N = aimed(-first);
        const match* m = theMatch();
        const float w = m != nullptr ? m->getCourtWidth() : 41.15f;
        // Within 5 of the sideline or beyond it, the lever gives way in two steps, each taken only
        // if it brings the target further in. With a limit of 36.15 and predicted x of 39, 37 and
        // 34, the first step picks neutral, and as 37 is still too wide the second picks the
        // opposite push.
        if (std::fabs(A.x) > w - 5.0f && std::fabs(Z.x) < std::fabs(A.x)) {
            lever.x = 0.0f;
            A.x = Z.x;
        }
        if (std::fabs(A.x) > w - 5.0f && std::fabs(N.x) < std::fabs(A.x)) {
            lever.x = -first.x;
            A.x = N.x;
        }
        // The baseline depth of 118.85 less the same margin of 5.
        constexpr float kDEPTH = 113.85f;
        if (std::fabs(A.z) > kDEPTH && std::fabs(Z.z) < std::fabs(A.z)) {
            lever.z = 0.0f;
            A.z = Z.z;
        }
        if (std::fabs(A.z) > kDEPTH && std::fabs(N.z) < std::fabs(A.z)) {
            lever.z = -first.z;
            A.z = N.z;
        }
    }
    key.vDir = lever;
}

void player_ai::setKey_Target_Serve() {
    const _sVector3d T = pPlayer->vTarget;
    _sVector3d d = vTarget - T;
    const float len = d.getLength();
    if (len == 0.0f) {
        key.vDir = l_vKeyLvN;
        return;
    }
    d = d * (1.0f / len);
    // Where one frame with the lever, and one without, would take it.
    _sVector3d A = T, B = T;
    pPlayer->execTargetMove_Serve(A, d);
    pPlayer->execTargetMove_Serve(B, l_vKeyLvN);
    // Positive when the target lies on the other side of the centre from the server. The x push is
    // dropped if the next frame would leave the band from 1 off the centre line to 1 inside the
    // singles sideline.
    const float across = -signOf(pos().x) * A.x;
    if (across > 40.15f || across < 1.0f) d.x = 0.0f;
    // An axis is released once standing still ends nearer the goal than pushing, which stops the
    // target from swinging back and forth around it.
    if (std::fabs(B.x - vTarget.x) < std::fabs(A.x - vTarget.x)) d.x = 0.0f;
    if (std::fabs(B.z - vTarget.z) < std::fabs(A.z - vTarget.z)) d.z = 0.0f;
    key.vDir = d;
}

void player_ai::setCommand(long cmd, long arg) {
    // A pending command is never replaced; new ones are ignored until execCommand has set it back
    // to kCMD_NONE.
    if (slCommand != kCMD_NONE) return;
    const tnsSwingData* swing = pPlayer->swingSearch.pSwingData;
    const uint32_t flags = swing != nullptr ? swing->ulFlag : 0;
    if (flags & kSW_NO_COMMAND) return;
    if (cmd == kCMD_BACK_WAIT || cmd == kCMD_BACK_WAIT2 || cmd == kCMD_SIDE_WAIT) {
        const ball* b = theBall();
        // True when the ball's first bounce comes before the impact entry, so it is hit after
        // bouncing. Without a ball it stays false and kCMD_BACK_WAIT is refused.
        const bool late = b != nullptr && b->slBound_frame_[0] < pPlayer->swingSearch.slImpactIndex;
        const bool s1 = (flags & kSW_CORD) != 0;
        const bool s2 = (flags & kSW_VOLLEY) != 0;
        const bool near = std::fabs(pPlayer->vPos.z) < 64.0f;
        float power = 0.0f, missA = 0.0f, missB = 0.0f;
        pTactics->simulateShotMiss((pPlayer->ulFlag & kPL_SWING_B) ? 1 : 0, power, missA, missB, pPlayer);
        const playerManager* pm = manager();
        const tnsPlayerTuning tuning = pm != nullptr ? pm->tuning : tnsPlayerTuning{};
        if (cmd == kCMD_BACK_WAIT) {
            // With no swing data the flags are 0, so this test and the next both refuse; the
            // commands that do not wait skip them entirely.
            if (!(late && s1 && missA <= tuning.fCommand_a && power >= tuning.fCommand_b)) return;
        } else if (!(s2 && near && missA <= tuning.fVy_a)) {
            return;
        }
    }
    slCommand = static_cast<int32_t>(cmd);
    slCommandArg = static_cast<int32_t>(arg);
}

// Overwrites key.vDir, so steering done after it in the same frame would replace the command's
// lever. The direct commands last one call, with lever and button c set together.
void player_ai::execCommand() {
    const float side = signOf(pos().z);
    switch (slCommand) {
        case kCMD_FORWARD:
            key.vDir = {0.0f, 0.0f, -side};
            key.cButton_c = 1;
            slCommand = kCMD_NONE;
            break;
        case kCMD_BACK:
        case kCMD_BACK2:
            key.vDir = {0.0f, 0.0f, side};
            key.cButton_c = 1;
            slCommand = kCMD_NONE;
            break;
        case kCMD_SIDE:
            key.vDir = {static_cast<float>(slCommandArg), 0.0f, 0.0f};
            key.cButton_c = 1;
            slCommand = kCMD_NONE;
            break;
        case kCMD_BACK_WAIT:
        case kCMD_BACK_WAIT2:
        case kCMD_SIDE_WAIT:
            key.vDir = l_vKeyLvN;
            // Steps to the next command number after one neutral frame, so each waiting command
            // must be numbered directly before the one it leads to. slCommandArg is kept for that
            // follow-up.
            ++slCommand;
            break;
        case kCMD_ALTERNATE: {
            const tnsSwingData* swing = pPlayer->swingSearch.pSwingData;
            float frame = 0.0f;
            // The null test on swing must stay ahead of the flag read, and this whole check ahead
            // of impactFrame.
            if (!aiplayer::swingAnimFrame(*pPlayer, frame) || (pPlayer->ulFlag & kPL_SWINGING) == 0 ||
                swing == nullptr || (swing->ulFlag & kSW_ALTERNATE) == 0) {
                slCommand = kCMD_NONE;
                break;
            }
            // Until 5 frames past impact the keys are left alone and the command stays pending;
            // after that a and b take turns by the parity of the system count.
            if (frame < aiplayer::impactFrame(*swing) + 5.0f) break;
            const bool even = (_sSystem::ulCount.load() & 1u) == 0;
            key.cButton_b = even ? 1 : 0;
            key.cButton_a = even ? 0 : 1;
            break;
        }
        default: break;
    }
}
