// player: the key scan (the replay's log, the computer brain or the pad),
// the lever turned into court space through the main view's camera, the
// push switches that pass only after a release, the ten-frame history and
// the special-shot commands read from it, and the move destination.
#include <cmath>
#include <cstring>

#include "game/ai/PlayerAi.h"
#include "game/ball/Ball.h"
#include "game/core/Pad.h"
#include "game/core/Tennis.h"
#include "game/court/Field.h"
#include "game/match/Match.h"
#include "game/match/Replay.h"
#include "game/player/Player.h"
#include "game/player/PlayerManager.h"
#include "src/scene/Camera.h"
#include "src/scene/SceneManager.h"

using _sSerial::_sVector3d;

namespace {

// Zero counts as positive, so a zero distance or a centred lever is treated like a positive one
// wherever two signs are compared.
float signOf(float v) { return v < 0.0f ? -1.0f : 1.0f; }

replay* theReplay() { return g_pTennis != nullptr ? g_pTennis->pReplay_ : nullptr; }

bool anyButton(const uint8_t* b) { return (b[0] | b[1] | b[2] | b[3] | b[4]) != 0; }
bool anyButton(const tnsKeyRecord& k) {
    return (k.cButton_a | k.cButton_b | k.cButton_c | k.cButton_d | k.cButton_e) != 0;
}

// History depths of the three commands (the manager's), at most ten.
long depthOf(int32_t tnsPlayerTuning::*field) {
    // The clamp keeps the commands' loops inside the ten entries of key.history. Without a manager
    // the depth is 5; a tuning value of 0 or less gives 0, and the command then never matches.
    const playerManager* pm = g_pTennis != nullptr ? g_pTennis->pPlayerManager_ : nullptr;
    const long d = pm != nullptr ? pm->tuning.*field : 5;
    return d < 0 ? 0 : (d > 10 ? 10 : d);
}

}  // namespace

// Clears the previous record as well as the current one, so the copy keyScan has just taken is
// lost too. With bRelease at 1 the next press passes scanPad at once.
void player::reset_key() {
    for (tnsKeyRecord* k : {&key, &keyPrev}) {
        *k = tnsKeyRecord{};
        k->bRelease = 1;
        k->bRelease_keep = 1;
    }
}

// Takes over the lever and buttons A to C only; button D, the release flags and the history keep
// their values.
void player::setKey(const tnsKeyData& k) {
    key.vDir = k.vDir;
    key.cButton_a = k.cButton_a;
    key.cButton_b = k.cButton_b;
    key.cButton_c = k.cButton_c;
}

bool player::isFast_tr() const { return (key.acLatch[0] | key.acLatch[1] | key.acLatch[2] | key.acLatch[3]) != 0; }

// The threshold is tested on each axis separately, and button E is not looked at.
bool player::isNo_input() const {
    return std::fabs(key.vDir.x) <= kLEVER_ON && std::fabs(key.vDir.z) <= kLEVER_ON &&
           (key.cButton_a | key.cButton_b | key.cButton_c | key.cButton_d) == 0;
}

// Replaces the whole record, history included. When nothing is logged for this frame, or the
// replay is not resimulating, the key becomes neutral instead of keeping last frame's input.
bool player::keyScan_replay() {
    const replay* r = theReplay();
    const tnsKeyRecord* logged =
        r != nullptr && bEntry != 0 && r->isResimulating() ? r->getKey(r->getCntFrame(), slPlno) : nullptr;
    if (logged == nullptr) {
        reset_key();
        return false;
    }
    key = *logged;
    return true;
}

void player::restoreMoveFlag() {
    const replay* r = theReplay();
    if (r == nullptr || bEntry == 0 || !r->isResimulating()) return;
    // Only the move bits come from the log; the other flags keep what the simulation has set.
    ulFlag = (ulFlag & ~kFLAG_MOVE) | (r->getMoveFlag(r->getCntFrame(), slPlno) & kFLAG_MOVE);
}

void player::restoreSwing() {
    const replay* r = theReplay();
    if (r == nullptr || bEntry == 0 || !r->isResimulating()) return;
    if (const tnsSwingSearch* logged = r->getSwing(r->getCntFrame(), slPlno)) swingSearch = *logged;
    // Also runs when no swing is logged for the frame, and then follows the search already held.
    vSwing_pos = swingSearch.vBall;
}

void player::scanPad() {
    const pad* p = nullptr;
    // A player without a pad still goes through the steps below, with nothing held and the stick
    // centred, so the release state is kept up to date.
    if (cPort >= 0 && cPort <= 3 && g_pTennis != nullptr && g_pTennis->pPad_ != nullptr) p = g_pTennis->pPad_[cPort];
    const uint32_t held = p != nullptr ? p->getHold() : 0;
    const uint32_t lever = held & (kPAD_UP | kPAD_DOWN | kPAD_LEFT | kPAD_RIGHT);
    float x, z;
    // Held directions win over the stick, and opposite ones cancel: left and right together give x
    // = 0, without falling back to the stick.
    if (lever != 0) {
        x = ((held & kPAD_RIGHT) ? 1.0f : 0.0f) - ((held & kPAD_LEFT) ? 1.0f : 0.0f);
        z = ((held & kPAD_DOWN) ? 1.0f : 0.0f) - ((held & kPAD_UP) ? 1.0f : 0.0f);
    } else {
        x = p != nullptr ? static_cast<float>(p->getStickX()) / kANALOG_SCALE : 0.0f;
        // The stick's y is negated so that up gives a negative z, as kPAD_UP does.
        z = p != nullptr ? -static_cast<float>(p->getStickY()) / kANALOG_SCALE : 0.0f;
    }
    // The length before the turn, restored afterwards. Right and down together give 1.414, so a
    // digital diagonal is longer than a straight push.
    const float n = std::sqrt(x * x + z * z);
    // Up moves away from the camera: the lever turns by the main view's
    // inverse rotation. Without a camera it stays in court axes.
    const _sSceneManager* view = _sSceneManager::get(kMAIN_VIEW_PASS);
    const _sCamera* cam = view != nullptr ? view->getAttachedCamera() : nullptr;
    _sVector3d d{x, 0.0f, z};
    if (cam != nullptr) {
        const _sSerial::_sMatrix34 inv = cam->mtxView.getInverse();
        d = {inv.m[0][0] * x + inv.m[0][2] * z, 0.0f, inv.m[2][0] * x + inv.m[2][2] * z};
    }
    if (n != 0.0f) {
        const float len = std::sqrt(d.x * d.x + d.z * d.z);
        // Dropping the height shortens the lever under a tilted camera. At a tilt of 60 degrees,
        // up with length 1 becomes 0.5 on the ground, and the factor 1 / 0.5 brings it back to 1.
        if (len > 0.0f) d = d * (n / len);
        // A count of -1 is switched off and stays so.
        if (slCnt_input != -1) ++slCnt_input;
    }
    key.vDir = d;

    const uint32_t word = cServe_seq == 2 ? (p != nullptr ? p->getTrigger() : 0) : held;
    uint8_t a = (word & kPAD_A) ? 1 : 0, b = (word & kPAD_B) ? 1 : 0;
    uint8_t c = (word & kPAD_C) ? 1 : 0;
    const uint8_t dd = (word & kPAD_D) ? 1 : 0;
    // A frame without buttons opens the gate for the next press and lets setCommand record again.
    if ((a | b | c | dd) == 0) {
        key.bRelease = 1;
        slHold_frame = 0;
        key.bCommand = 1;
    } else if ((ulFlag & kFLAG_BALL_COMING) == 0) {
        ++slHold_frame;
    }
    // A and B together are passed on as C alone, so the command checks need to look at one button
    // only.
    if (a && b) {
        c = 1;
        a = b = 0;
    }
    // While the gate is shut, held buttons are written as zero; the lever is not affected.
    if (key.bRelease == 1) {
        key.cButton_a = a;
        key.cButton_b = b;
        key.cButton_c = c;
        key.cButton_d = dd;
    } else {
        key.cButton_a = key.cButton_b = key.cButton_c = key.cButton_d = 0;
    }
    key.cButton_e = 0;
    key.bBoth = c;
}

void player::keyScan() {
    // Must come before the scan overwrites key: the swing's end below falls back on this lever.
    keyPrev = key;
    replay* r = theReplay();
    if (bMove == 0) {
        reset_key();
    } else if (r != nullptr && r->isPlaying()) {
        // The logged record brings its own history, so setCommand is not run here; it would shift
        // that history once more.
        keyScan_replay();
    } else {
        if (slPlayer > 3) {
            // The computer brain fills key itself, so the release bookkeeping scanPad does for a
            // pad is repeated here.
            if (pAi != nullptr) pAi->setKey();
            if (!anyButton(key)) {
                key.bRelease = 1;
                slHold_frame = 0;
                key.bCommand = 1;
            }
        } else {
            scanPad();
        }
        // Needs this frame's lever and buttons already in key, since it copies them into the
        // history.
        setCommand();
    }
    if (r != nullptr) r->rec_key(slPlno);
    if (ulFlag & kFLAG_SWING_END) {
        ulFlag &= ~kFLAG_SWING_END;
        // For the one frame after a swing ends, a centred lever takes over the previous frame's
        // direction.
        if (key.vDir.x == 0.0f && key.vDir.y == 0.0f && key.vDir.z == 0.0f) key.vDir = keyPrev.vDir;
    }
    float x = key.vDir.x, z = key.vDir.z;
    if (isFast_tr()) {
        const ball* b = g_pTennis != nullptr ? g_pTennis->pFirstBall_ : nullptr;
        const float bz = b != nullptr ? b->vPos_.z : vPos.z;
        // In this state the lever may only lead towards the ball in z and towards the planned
        // impact in x. With the player at z = 10 and the ball at z = 4, a lever z of 0.7 is
        // dropped and -0.7 passes. key.vDir itself stays unchanged.
        if (signOf(z) != signOf(bz - vPos.z)) z = 0.0f;
        if (signOf(x) != signOf(swingSearch.vImpact.x - vPos.x)) x = 0.0f;
    }
    vMove.x = x * kNEXT_LEVER_MULTI;
    vMove.z = z * kNEXT_LEVER_MULTI;
    if (ulFlag & kFLAG_SWING) {
        vMoveDest = vPos;
    } else {
        vMoveDest.x = vPos.x + vMove.x;
        vMoveDest.z = vPos.z + vMove.z;
    }
    guardDestination();
}

void player::guardDestination() {
    // A destination across the net or too close to it keeps the player's present z, while x may
    // still change.
    if (signOf(vMoveDest.z) != signOf(vPos.z) || std::fabs(vMoveDest.z) < kNET_GUARD) vMoveDest.z = vPos.z;
    const match* m = g_pTennis != nullptr ? g_pTennis->pMatch_ : nullptr;
    const field* f = g_pTennis != nullptr ? g_pTennis->pField_ : nullptr;
    if (m == nullptr || f == nullptr) return;
    ColInfo hit{};
    if (std::fabs(vPos.x) > m->getCourt_doubles_x()) {
        // The probe reaches past the destination by the wall distance, so a wall just behind it is
        // found too. Each axis is probed alone, so a wall met in one leaves the other free.
        const float off = vMove.x == 0.0f ? 0.0f : kCOLLI_BIAS_FROM_WALL * signOf(vMove.x);
        const _sVector3d from{vPos.x, 1.0f, vPos.z}, to{vMoveDest.x + off, 1.0f, vPos.z};
        // Stops short of the wall on the destination's side: a hit at x = -9 with a distance of
        // 0.5 gives -8.5.
        if (f->intersect(&hit, from, to))
            vMoveDest.x = (std::fabs(hit.point.x) - kCOLLI_BIAS_FROM_WALL) * signOf(vMoveDest.x);
    }
    if (std::fabs(vPos.z) > m->getCourt_z()) {
        const float off = vMove.z == 0.0f ? 0.0f : kCOLLI_BIAS_FROM_WALL * signOf(vMove.z);
        const _sVector3d from{vPos.x, 1.0f, vPos.z}, to{vPos.x, 1.0f, vMoveDest.z + off};
        if (f->intersect(&hit, from, to))
            vMoveDest.z = (std::fabs(hit.point.z) - kCOLLI_BIAS_FROM_WALL) * signOf(vMoveDest.z);
    }
}

void player::setCommand() {
    if (key.bCommand == 0) {
        // An empty history keeps the command checks from matching until a release turns recording
        // on again.
        for (tnsKeyHistory& h : key.history) h = tnsKeyHistory{};
        return;
    }
    // Shifts from the oldest end so that no entry is overwritten before it is copied; entry 9
    // drops out.
    for (int i = 9; i > 0; --i) key.history[i] = key.history[i - 1];
    key.history[0].vDir = key.vDir;
    // This order fixes the indices: acButton[2], which the command checks read, is button C.
    const uint8_t buttons[5] = {key.cButton_a, key.cButton_b, key.cButton_c, key.cButton_d, key.cButton_e};
    std::memcpy(key.history[0].acButton, buttons, sizeof buttons);
}

// Frames since the latest one without buttons, 0 being the current frame; -1 when buttons were
// held through all ten or recording is off.
long player::getCommand_release_frame() const {
    if (key.bCommand == 0) return -1;
    for (long i = 0; i < 10; ++i)
        if (!anyButton(key.history[i].acButton)) return i;
    return -1;
}

namespace {
// The lever points away from the net by more than the lever threshold.
bool awayFromNet(const _sVector3d& dir, float facingZ) {
    return facingZ < 0.0f ? dir.z > player::kLEVER_ON : dir.z < -player::kLEVER_ON;
}
}  // namespace

bool player::isCommand_dropvolley(unsigned long attr, long& frame) const {
    const long r = getCommand_release_frame();
    const long depth = depthOf(&tnsPlayerTuning::slCmd_frame_dropvolley);
    bool matched = false;
    for (long i = 0; i < depth; ++i) {
        const tnsKeyHistory& h = key.history[i];
        // The loop goes on after a match, so frame ends up as the oldest one: matches at 1 and 3
        // give 3. It is written even when the final test returns false.
        if (h.acButton[2] == 1 && awayFromNet(h.vDir, vDir.z) && std::fabs(vPos.z) < kDROPVOLLEY_DIST) {
            frame = i;
            matched = true;
        }
    }
    return matched && r >= 0 && (attr & 0x400000) != 0;
}

long player::getCommand_anglevolley(unsigned long attr) const {
    const long r = getCommand_release_frame();
    const long depth = depthOf(&tnsPlayerTuning::slCmd_frame_anglevolley);
    for (long i = 0; i < depth; ++i) {
        const tnsKeyHistory& h = key.history[i];
        // Needs a purely sideways lever, with z exactly zero. The newest match decides, and the
        // result is the sign of the lever's court x, or 0 for no command.
        if (h.acButton[2] == 1 && h.vDir.z == 0.0f && std::fabs(h.vDir.x) > kLEVER_ON && vDir.z != 0.0f &&
            std::fabs(vPos.z) < kDROPVOLLEY_DIST) {
            if (r < 0 || (attr & 0x400000) == 0) return 0;
            return h.vDir.x > kLEVER_ON ? 1 : -1;
        }
    }
    return 0;
}

long player::getCommand_cordball(unsigned long attr) const {
    const long r = getCommand_release_frame();
    const long depth = depthOf(&tnsPlayerTuning::slCmd_frame_cordball);
    const ball* b = g_pTennis != nullptr ? g_pTennis->pFirstBall_ : nullptr;
    // A missing ball counts as not bounced, which rules the command out.
    const bool bounced = b != nullptr && b->ucBound_ >= 1;
    for (long i = 0; i < depth; ++i) {
        const tnsKeyHistory& h = key.history[i];
        // The newest match settles the result; older entries are not tried when the other
        // conditions fail. Unlike the two volleys, the distance to the net plays no part.
        if (h.acButton[2] == 1 && awayFromNet(h.vDir, vDir.z))
            return r >= 0 && (attr & 0x100000) != 0 && bounced ? 1 : 0;
    }
    return 0;
}
