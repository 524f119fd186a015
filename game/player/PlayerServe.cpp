// The serve: the ready stance with the ball bounce, the placement along the
// baseline, the toss, the kind decided by the buttons at the toss, the
// swing with its power gauge, the impact that launches the ball and the
// follow-through; the serve table by character, and the serve target the
// lever moves.
#include <algorithm>
#include <cmath>

#include "game/match/MatchPeers.h"
#include "game/player/PlayerStrokes.h"
#include "game/sound/Sound.h"

using _sSerial::_sVector3d;
using strokes::signOf;

// Columns: stance, slide one way, slide the other way, swing, the
// receiver's ready pose, the ball's stance, slide and toss motions, impact
// frame, end frame, four words never read. Rows 0 and 15 are the given
// ones; rows 1..11 take the swing, ready pose and toss of their character's
// motions (rows 12 and 14 repeat 11, 13 repeats 4). AUTHORED: those rows'
// impact and end frames and last four words are row 0's.
const int32_t player::aServeData[kSERVE_ROWS][kSERVE_COLUMNS] = {
    {470, 469, 468, 460, 446, 14, 13, 12, 4, 111, 180, 95, 60, 115, 0},
    {470, 469, 468, 457, 443, 14, 13, 12, 1, 111, 180, 95, 60, 115, 0},
    {470, 469, 468, 465, 451, 14, 13, 12, 9, 111, 180, 95, 60, 115, 0},
    {470, 469, 468, 461, 447, 14, 13, 12, 5, 111, 180, 95, 60, 115, 0},
    {470, 469, 468, 458, 444, 14, 13, 12, 2, 111, 180, 95, 60, 115, 0},
    {470, 469, 468, 462, 448, 14, 13, 12, 6, 111, 180, 95, 60, 115, 0},
    {470, 469, 468, 463, 449, 14, 13, 12, 7, 111, 180, 95, 60, 115, 0},
    {470, 469, 468, 466, 452, 14, 13, 12, 10, 111, 180, 95, 60, 115, 0},
    {470, 469, 468, 464, 450, 14, 13, 12, 8, 111, 180, 95, 60, 115, 0},
    {470, 469, 468, 459, 445, 14, 13, 12, 3, 111, 180, 95, 60, 115, 0},
    {470, 469, 468, 467, 453, 14, 13, 12, 11, 111, 180, 95, 60, 115, 0},
    {470, 469, 468, 456, 442, 14, 13, 12, 0, 111, 180, 95, 60, 115, 0},
    {470, 469, 468, 456, 442, 14, 13, 12, 0, 111, 180, 95, 60, 115, 0},
    {470, 469, 468, 458, 444, 14, 13, 12, 2, 111, 180, 95, 60, 115, 0},
    {470, 469, 468, 456, 442, 14, 13, 12, 0, 111, 180, 95, 60, 115, 0},
    {470, 469, 468, 471, 444, 14, 13, 12, 15, 42, 125, 95, 20, 30, 0},
    {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

namespace {

// Ball state bits of the serve.
enum : uint32_t {
    kBALL_UNSERVED = 0x10,
    kBALL_SERVED = 0x20,
    kBALL_AWAITING = 0x400,
};
constexpr float kGAUGE_FLOOR = 0.004705882f;
constexpr float kGAUGE_GROWTH = 0.05882f;
constexpr long kSERVE_WAIT = 1200;
// The serve group: a roster word asking for another group still serves
// from the one the table holds.
constexpr long kGROUP = 0;

}  // namespace

const int32_t* player::serveData() const {
    const int32_t* table = pServeData != nullptr ? pServeData : &aServeData[0][0];
    const long row = slServe_row >= 0 && slServe_row <= kSERVE_UNDERHAND ? slServe_row : 0;
    return table + row * kSERVE_COLUMNS;
}

float player::getAddServePower() const { return fServe_power * kGAUGE_GROWTH * strokes::frameScale(); }

float player::getLastServeFrame() const {
    if (cServe_seq != 4) return -1.0f;
    return static_cast<float>(serveData()[9]) - getMotionFrame();
}

void player::playerServe() {
    if (cServe_seq == 0) return;
    const tnsPlayerTuning& tu = strokes::tuning();
    const float k = strokes::frameScale();
    const float speed = tu.fMotion_speed * k;
    ball* b = strokes::ball0();
    const float hand = pPlayerData->slHand < 0 ? -1.0f : 1.0f;

    if (cServe_seq == 1) {
        const playerManager* pm = matchPeers::players();
        const match* m = strokes::theMatch();
        if ((pm != nullptr && !pm->isMove_all()) || (m != nullptr && m->isStatus_demo()) ||
            (slAnimTop >= 0 && newestBuffer().scKind == kKIND_REACTION))
            return;
        cServe_seq = 2;
        cServe_gauge = 0;
        ulFlag |= kFLAG_SERVE;
        slServe_row = serveRow();
        const int32_t* row = serveData();
        setMotion(row[0], 0.0f, speed, 0.0f, true, kKIND_STANCE);
        if (b != nullptr) b->startMotion(slPlno, row[5], 0.0f, 1.0f, true, 0.0f);
        const strokes::Court court = strokes::court();
        vTarget = {court.singles * 0.5f * -signOf(vPos.x), 0.0f, court.service * -signOf(vPos.z)};
        bServe_flag = 0;
        if (b != nullptr) {
            b->ulState_ |= kBALL_AWAITING;
            b->vPos_ = {vPos.x, 0.0f, vPos.z};
            b->set_model_game_shadow();
        }
        slRun = -2;
        slServe_wait = kSERVE_WAIT;
    } else if (cServe_seq == 2) {
        --slServe_wait;
        float min = 0.0f, max = 0.0f;
        getServe_pos_min_max(min, max);
        const float dz = vDir.z, lx = key.vDir.x;
        const bool facingAway = dz < 0.0f;  // facing -z
        const int32_t* row = serveData();
        const bool roomOne = facingAway ? vPos.x - 1.0f > min : max > vPos.x + 1.0f;
        const bool roomOther = facingAway ? max > vPos.x + 1.0f : vPos.x - 1.0f > min;
        const bool right = hand >= 0.0f;
        long motion = row[0], ballMotion = row[5];
        if (lx != 0.0f && roomOne && dz * lx > 0.0f) {
            motion = right ? row[1] : row[2];
            ballMotion = right ? row[6] : row[7];
        } else if (lx != 0.0f && roomOther && dz * lx < 0.0f) {
            motion = right ? row[2] : row[1];
            ballMotion = right ? row[7] : row[6];
        }
        if (slAnimTop < 0 || newestBuffer().slMotionID != motion) {
            setMotion(motion, 0.1f, speed, 0.0f, true, kKIND_STANCE);
            if (b != nullptr) b->startMotion(slPlno, ballMotion, getMotionFrame(), 1.0f, true, 0.0f);
        }
        if (slAnimTop >= 0 && newestBuffer().slMotionID != row[0]) {
            const float baseline = signOf(vPos.z) * 124.85f;
            vPos.z += (baseline - vPos.z) * 0.2f;
        }
        if (b != nullptr) b->set_model_game_shadow();
        slServe_toss_frame = -1;
        const bool any = (key.cButton_a | key.cButton_b | key.cButton_c | key.cButton_d | key.cButton_e) != 0;
        if (any || slServe_wait < 0) {
            cServe_seq = 3;
            const uint8_t now[5] = {key.cButton_a, key.cButton_b, key.cButton_c, key.cButton_d, key.cButton_e};
            std::copy(now, now + 5, key.acServe_button);
            slServe_toss_frame = 0;
            if (sound* s = matchPeers::soundOf()) s->stopVoice_audience();
        }
    }

    if (cServe_seq == 3) {
        if (slServe_toss_frame >= 0) ++slServe_toss_frame;
        if (key.cButton_c) key.acServe_button[2] = 1;
        if (slServe_toss_frame > tu.slServe_toss_frames) {
            cServe_seq = 4;
            uint8_t* const buttons[5] = {&key.cButton_a, &key.cButton_b, &key.cButton_c, &key.cButton_d,
                                         &key.cButton_e};
            const bool heldC = key.cButton_c != 0;
            if (!heldC)
                for (int i = 0; i < 5; ++i) *buttons[i] = key.acServe_button[i];
            for (int i = 0; i < 5; ++i) key.acServe_button[i] = *buttons[i];
            key.bRelease = 0;
            const bool c = heldC || key.acServe_button[2] != 0;
            const bool back = vDir.z < 0.0f ? key.vDir.z > kLEVER_ON : key.vDir.z < -kLEVER_ON;
            if (c && back) {
                slServe_kind = 2;
                slServe_row = kGROUP + kSERVE_UNDERHAND;
            } else {
                slServe_row = serveRow();
            }
            const int32_t* row = serveData();
            setMotion(row[3], 0.06f, speed, 0.0f, false, kKIND_SERVE);
            if (b != nullptr) b->startMotion(slPlno, row[8], 0.0f, 1.0f, false, 0.0f);
            afServe_pos_x[slServe_court & 1] = vPos.z < 0.0f ? -vPos.x : vPos.x;
            abServe_pos_set[slServe_court & 1] = 1;
        }
    } else if (cServe_seq == 4) {
        execTargetMove_Serve(vTarget, key.vDir);
        const int32_t* row = serveData();
        const float frame = getMotionFrame();
        const float release = static_cast<float>(row[9] - std::max(4L, static_cast<long>(tu.slHold_limit)));
        const match* m = strokes::theMatch();
        if (std::fabs(frame - release) < k && m != nullptr)
            matchPeers::playerAt(m->getReceiver())->key.bRelease_keep = 0;
        if (frame >= static_cast<float>(row[9])) {
            cServe_seq = 5;
            for (long i = 0; i < matchPeers::playersOnCourt(); ++i) matchPeers::playerAt(i)->ulFlag_next &= ~kFLAG_SWING2;
            cServe_gauge = 4;
            slRun = -1;
            slRun_table = 1;
            if (b != nullptr) b->stopMotion();
            if (fServe_speed <= 0.0f) adjustServePower(kGROUP);
            if (b != nullptr) {
                b->setGravServe(fServe_speed, slServe_kind);
                b->setSlice(fServe_slice, fServe_side, slServe_kind);
                b->calcTargetVectorSpeed(vServe_aim, fServe_speed, bServe_flag != 0);
            }
            if (match* mm = g_pTennis != nullptr ? g_pTennis->pMatch_ : nullptr) mm->serve();
            if (ai_learn* l = matchPeers::learners()) l->execPerServe(slPlno);
            addScore();
            if (b != nullptr) b->ulState_ = (b->ulState_ | kBALL_SERVED) & ~(kBALL_UNSERVED | kBALL_AWAITING);
            if (matchPeers::isChallengePlay())
                if (ch_match* ch = matchPeers::challenge()) ch->calcSuccess_swing(nullptr, fServe_power, vPos, ulFlag);
            playSe_racket_serve();
            if (b != nullptr) b->set_model_game();
        }
    } else if (cServe_seq == 5) {
        const int32_t* row = serveData();
        const float frame = getMotionFrame();
        if (frame >= static_cast<float>(row[10]) ||
            (frame > static_cast<float>(row[9]) + 20.0f && isCancelableMotion())) {
            ulFlag &= ~(kFLAG_SERVE | kFLAG_CONTACT);
            cServe_seq = 0;
            fRun_blend = 0.0f;
        }
    }
    calcServePower(kGROUP);
}

void player::calcServePower(long group) {
    const int32_t* row = serveData();
    const bool underhand = slServe_row == group + kSERVE_UNDERHAND;
    const bool any = (key.cButton_a | key.cButton_b | key.cButton_c | key.cButton_d) != 0;
    switch (cServe_gauge) {
    case 0:
        fServe_power = (fServe_power_base - static_cast<float>(row[9])) / 255.0f * 0.1f + kGAUGE_FLOOR;
        if (cServe_seq == 4) {
            cServe_gauge = 1;
            fServe_power = std::max(fServe_power, kGAUGE_FLOOR);
            if (slServe_kind != 2) slServe_kind = 0;
            slServe_gauge_frame = 0;
        }
        break;
    case 1:
        ++slServe_gauge_frame;
        if (!underhand) {
            fServe_power += getAddServePower();
            if (fServe_power > 1.0f) {
                fServe_power = 1.0f;
                cServe_gauge = 2;
            }
        }
        if (fServe_power > 0.1f && any) {
            adjustServePower(group);
            cServe_gauge = 3;
        }
        break;
    case 2:
        if (!underhand) setRegist(&fServe_power, 0.0f, 0.1f);
        if (any) {
            adjustServePower(group);
            cServe_gauge = 3;
        }
        break;
    case 3:
        if (!(ulFlag & kFLAG_SERVE)) cServe_gauge = 4;
        break;
    default:
        break;
    }
}

void player::adjustServePower(long group) {
    const tnsPlayerTuning& tu = strokes::tuning();
    const float k = strokes::frameScale();
    const float hand = pPlayerData->slHand < 0 ? -1.0f : 1.0f;
    ch_match* ch = matchPeers::isChallengePlay() ? matchPeers::challenge() : nullptr;
    // 1-2. a full gauge and the statistics
    const bool full = fServe_power == 1.0f;
    if (full && ch != nullptr) ch->setMaxserve();
    addScore_serve();
    addSwing_serve();
    if (full) {
        addScore_max_serve();
        addSwing_maxserve();
    } else {
        resetSwing_maxserve_combo();
    }
    // 3.
    float s = std::min((1.0f - tu.fServe_power_min) * fServe_power + tu.fServe_power_min, 1.0f);
    fServe_slice = fServe_side = 0.0f;
    // 4. spin
    if (key.cButton_b | key.cButton_c | key.cButton_d) {
        fServe_slice = s;
        fServe_side = hand * tu.fServe_slice_rate * s * k;
        if (slServe_kind != 2) slServe_kind = isPlaystyle_spin() ? 4 : 1;
        if (ch != nullptr) ch->setSliceserve();
    }
    // 5. speed
    s = s == 1.0f ? 2.5f : 2.0f * s;
    s = std::max(s + 0.5f * pPlayerData->fServe_speed_mod, 0.0f);
    if (fServe_side != 0.0f) s *= 0.7f;
    if (full) s += pPlayerData->fServe_full_mod;
    // 6. underhand
    if (slServe_row == group + kSERVE_UNDERHAND) {
        s = -0.3f;
        fServe_slice = -0.5f;
        fServe_side = -0.2f * hand * k;
    }
    // 7.
    s *= tu.fServe_speed_rate;
    // 8. aim: the spin pulls the ball sideways
    float x = vTarget.x;
    if (fServe_side != 0.0f)
        x += fServe_slice * tu.fServe_slice_x * hand * signOf(vPos.z) * (slServe_kind == 4 ? -1.0f : 1.0f);
    vServe_aim = {x, vTarget.y, vTarget.z};
    // 9.
    const float service = strokes::court().service;
    fServe_speed = std::max((fMax_serve + 3.0f) * s / 2.5f + 4.0f - std::fabs(x) / service * 0.5f -
                                std::fabs(x - vPos.x) / (2.0f * service) * fSide_serve,
                            3.0f);
}

void player::execTargetMove_Serve(_sVector3d& target, const _sVector3d& lever) {
    const tnsPlayerTuning& tu = strokes::tuning();
    const float k = strokes::frameScale();
    const strokes::Court court = strokes::court();
    // 1. limits by the side the serve starts from
    const float stored = afServe_pos_x[slServe_court & 1] * (vPos.z < 0.0f ? -1.0f : 1.0f);
    const float low = stored >= 0.0f ? -20.0f - court.singles : -20.0f;
    const float high = stored >= 0.0f ? 20.0f : court.singles + 20.0f;
    // 2. depth
    float goal;
    if (vPos.z < 0.0f)
        goal = lever.z >= 0.0f ? court.service : 10.0f;
    else
        goal = lever.z >= 0.0f ? -10.0f : -court.service;
    target.z += std::fabs(lever.z) * (goal - target.z) * 0.02f * k * tu.fServe_target_b;
    // 3. side: slower as the limit comes near
    const float limit = lever.x < 0.0f ? low : high;
    const float d = std::fabs(limit - target.x);
    const float dir = signOf(limit - 10.0f * signOf(limit) - target.x);
    const float kk = 100.0f + 50.0f * pPlayerData->fServe_aim_mod;
    target.x += dir * std::fabs(lever.x) * 200.0f * kk / (200.0f * kk + d * d * d) * k * tu.fServe_target_rate;
}
