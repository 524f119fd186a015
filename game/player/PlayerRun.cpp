// The run motion search: which leg motion fits the way the player moves
// (stand, start, run, stop, turn, side step, look back at a passing serve),
// with its blend, speed and start frame. Directions are 45-degree sectors
// relative to the yaw, 0 forward and counter-clockwise, mirrored for a
// left-hander.
#include <cmath>

#include "game/core/MtrMath.h"
#include "game/player/PlayerStrokes.h"

using _sSerial::_sVector3d;
using strokes::signOf;

namespace {

// Tests on a record's ulFlag. 0x20 and 0x10 shut a record out of the search: the first while the
// lever counts as small, the second while it counts as full. The record table also carries other
// bits, which searchRunMotion does not test.
enum : uint32_t {
    kRUN_FULL_LEVER = 0x20,
    kRUN_SMALL = 0x10,
    // At its end the record hands over without a blend, and its successor starts at the clamped
    // frame of the ending motion.
    kRUN_OVERSHOOT = 0x40,
    // A record with this bit may start while another blend is still running.
    kRUN_BREAK_BLEND = 0x200,
    // Part of the exclusion mask whatever the lever does, so a record with this bit is neither
    // kept nor chosen.
    kRUN_NEVER = 0x400,
    // A current record with this bit may be left in the middle of a blend; a record with it that
    // starts gets 10 added to its own blend length.
    kRUN_LEAVE_BLEND = 0x800,
};
enum : int8_t { kSTAND, kSTART, kRUN, kSTOP, kTURN, kSIDE, kLOOK = 8 };
// The motion of record 0, which gets a fixed blend length after a swing.
constexpr int32_t kSTAND_MOTION = 621;
constexpr uint32_t kBALL_UNSERVED = 0x10;

}  // namespace

// Directions F, FL, L, BL, BBL, BBR, BR, R, FR are sectors 0..4, 4..7.
const tnsRunData player::aRunData[kRUN_RECORDS + 1] = {
    {"QAX_STAND_LOOP_WOB", 621, kSTAND, 1, 0, 0, -1, -1, -1, -1, 0.7f, 0x800},
    // starts; AUTHORED: their cycle (1)
    {"ZUE_ST_F_KIW", 9, kSTART, 1, 0, 0, -1, 0, -1, 10, 0.45f, 0x62},
    {"ZUE_ST_FL_KIW", 11, kSTART, 1, 0, 1, -1, 1, -1, 11, 0.45f, 0x62},
    {"ZUE_ST_L_KIW", 13, kSTART, 1, 0, 2, -1, 2, -1, 12, 0.45f, 0x62},
    {"ZUE_ST_BL_KIW", 15, kSTART, 1, 0, 3, -1, 3, -1, 13, 0.45f, 0x62},
    {"ZUE_ST_BBL_KIW", 17, kSTART, 1, 0, 4, -1, 4, 2, 14, 0.45f, 0x62},
    {"ZUE_ST_BBR_KIW", 16, kSTART, 1, 0, 4, -1, 4, 6, 15, 0.45f, 0x62},
    {"ZUE_ST_BR_KIW", 14, kSTART, 1, 0, 5, -1, 5, -1, 16, 0.45f, 0x62},
    {"ZUE_ST_R_KIW", 12, kSTART, 1, 0, 6, -1, 6, -1, 17, 0.45f, 0x62},
    {"ZUE_ST_FR_KIW", 10, kSTART, 1, 0, 7, -1, 7, -1, 18, 0.45f, 0x62},
    // runs
    {"ZUE_RUN_F_KIW", 0, kRUN, 2, 0, 0, 0, 0, -1, -1, 0.0f, 0x27},
    {"ZUE_RUN_FL_KIW", 2, kRUN, 2, 1, 1, 1, 1, -1, -1, 0.0f, 0x27},
    {"ZUE_RUN_L_KIW", 4, kRUN, 2, 2, 2, 2, 2, -1, -1, 0.0f, 0x27},
    {"ZUE_RUN_BL_KIW", 6, kRUN, 1, 3, 3, 3, 3, -1, -1, 0.0f, 0x2b},
    {"ZUE_RUN_BBL_KIW", 8, kRUN, 1, 4, 4, 4, 4, 2, -1, 0.0f, 0x2b},
    {"ZUE_RUN_BBR_KIW", 7, kRUN, 1, 4, 4, 4, 4, 6, -1, 0.0f, 0x2b},
    {"ZUE_RUN_BR_KIW", 5, kRUN, 1, 5, 5, 5, 5, -1, -1, 0.0f, 0x2b},
    {"ZUE_RUN_R_KIW", 3, kRUN, 2, 6, 6, 6, 6, -1, -1, 0.0f, 0x27},
    {"ZUE_RUN_FR_KIW", 1, kRUN, 2, 7, 7, 7, 7, -1, -1, 0.0f, 0x27},
    // stops; AUTHORED: their cycle (1)
    {"ZUE_END_F_KIW", 18, kSTOP, 1, 0, 0, 0, -1, -1, 0, 0.8f, 0x100},
    {"ZUE_END_FL_KIW", 20, kSTOP, 1, 1, 0, 1, -1, -1, 0, 0.8f, 0x100},
    {"ZUE_END_L_KIW", 22, kSTOP, 1, 2, 0, 2, -1, -1, 0, 0.8f, 0x100},
    {"ZUE_END_BL_KIW", 24, kSTOP, 1, 3, 0, 3, -1, -1, 0, 0.8f, 0x100},
    {"ZUE_END_BBL_KIW", 26, kSTOP, 1, 4, 0, 4, -1, 2, 0, 0.8f, 0x100},
    {"ZUE_END_BBR_KIW", 25, kSTOP, 1, 4, 0, 4, -1, 6, 0, 0.8f, 0x100},
    {"ZUE_END_BR_KIW", 23, kSTOP, 1, 5, 0, 5, -1, -1, 0, 0.8f, 0x100},
    {"ZUE_END_R_KIW", 21, kSTOP, 1, 6, 0, 6, -1, -1, 0, 0.8f, 0x100},
    {"ZUE_END_FR_KIW", 19, kSTOP, 1, 7, 0, 7, -1, -1, 0, 0.8f, 0x100},
    // turns from -> to; AUTHORED: their cycle (1)
    {"QAX_TURN_BBL_F_KIW", 30, kTURN, 1, 4, 0, 4, 0, 2, 10, 0.8f, 0x260},
    {"QAX_TURN_BBR_F_KIW", 29, kTURN, 1, 4, 0, 4, 0, 6, 10, 0.8f, 0x260},
    {"QAX_TURN_BR_FL_KIW", 33, kTURN, 1, 5, 1, 5, 1, -1, 11, 0.8f, 0x260},
    {"QAX_TURN_R_L_KIW", 35, kTURN, 1, 6, 2, 6, 2, -1, 12, 0.8f, 0x260},
    {"QAX_TURN_FR_BL_KIW", 31, kTURN, 1, 7, 3, 7, 3, -1, 13, 0.8f, 0x260},
    {"QAX_TURN_F_BBL_KIW", 28, kTURN, 1, 0, 4, 0, 4, 2, 14, 0.8f, 0x260},
    {"QAX_TURN_F_BBR_KIW", 27, kTURN, 1, 0, 4, 0, 4, 6, 15, 0.8f, 0x260},
    {"QAX_TURN_FL_BR_KIW", 32, kTURN, 1, 1, 5, 1, 5, -1, 16, 0.8f, 0x260},
    {"QAX_TURN_L_R_KIW", 36, kTURN, 1, 2, 6, 2, 6, -1, 17, 0.8f, 0x260},
    {"QAX_TURN_BL_FR_KIW", 34, kTURN, 1, 3, 7, 3, 7, -1, 18, 0.8f, 0x260},
    // side steps toward a destination
    {"QAX_SS_L_WOB", 41, kSIDE, 2, 0, 0, -1, 2, -1, -1, 0.0f, 0x13},
    {"QAX_SS_R_WOB", 40, kSIDE, 2, 0, 0, -1, 6, -1, -1, 0.0f, 0x13},
    {"QAX_REMV_F_WOB", 37, kSIDE, 1, 0, 0, -1, 0, -1, -1, 0.0f, 0x13},
    {"QAX_REMV_B_WOB", 44, kSIDE, 1, 0, 0, -1, 4, -1, -1, 0.0f, 0x13},
    {"QAX_REMV_FL_WOB", 39, kSIDE, 1, 0, 0, -1, 1, -1, -1, 0.0f, 0x17},
    {"QAX_REMV_FR_WOB", 38, kSIDE, 1, 0, 0, -1, 7, -1, -1, 0.0f, 0x17},
    {"QAX_REMV_BL_WOB", 43, kSIDE, 1, 0, 0, -1, 3, -1, -1, 0.0f, 0x17},
    {"QAX_REMV_BR_WOB", 42, kSIDE, 1, 0, 0, -1, 5, -1, -1, 0.0f, 0x17},
    // the same with the movement along
    {"QAX_SS_L_WOB", 41, kSIDE, 2, 0, 0, 2, 2, -1, -1, 0.0f, 0x16},
    {"QAX_SS_R_WOB", 40, kSIDE, 2, 0, 0, 6, 6, -1, -1, 0.0f, 0x16},
    {"QAX_REMV_F_WOB", 37, kSIDE, 1, 0, 0, 0, 0, -1, -1, 0.0f, 0x16},
    {"QAX_REMV_B_WOB", 44, kSIDE, 1, 0, 0, 4, 4, -1, -1, 0.0f, 0x16},
    {"QAX_REMV_FL_WOB", 39, kSIDE, 1, 0, 0, 1, 1, -1, -1, 0.0f, 0x16},
    {"QAX_REMV_FR_WOB", 38, kSIDE, 1, 0, 0, 7, 7, -1, -1, 0.0f, 0x16},
    {"QAX_REMV_BL_WOB", 43, kSIDE, 1, 0, 0, 3, 3, -1, -1, 0.0f, 0x16},
    {"QAX_REMV_BR_WOB", 42, kSIDE, 1, 0, 0, 5, 5, -1, -1, 0.0f, 0x16},
    // looking back at a passing serve
    {"WOB_FURIMUKI_F_FOJ", 454, kLOOK, 1, 0, 0, -1, -1, 6, -1, 0.0f, 0x800},
    {"WOB_FURIMUKI_B_FOJ", 455, kLOOK, 1, 0, 0, -1, -1, 2, -1, 0.0f, 0x800},
    {"", -1, 0, 0, 0, 0, 0, 0, 0, 0, 0.0f, 0},
};

// Sorts body, movement and destination into sectors, then either keeps the current record, hands
// over to its successor, or looks for the best fitting record and starts it. slRun holds the
// current record's index; a negative value means no run record is playing. The numbered steps
// depend on their order, because the early returns for serve motion, look-back and keeping the
// record must come before the search can replace anything.
void player::searchRunMotion() {
    const match* m = strokes::theMatch();
    const ball* b = strokes::ball0();
    const tnsPlayerTuning& tu = strokes::tuning();
    const float k = strokes::frameScale();
    const float h = pPlayerData->slHand < 0 ? -1.0f : 1.0f;
    const bool unserved = b == nullptr || (b->ulState_ & kBALL_UNSERVED) != 0;
    const bool server = m != nullptr && m->getServer() == slPlno;
    const bool receiver = m != nullptr && m->getReceiver() == slPlno;
    // 1.
    if ((server || receiver) && m->isStatus_demo() && unserved) return;
    // 2.
    const tnsRunData* table = apRunData[0] != nullptr ? apRunData[0] : aRunData;
    // The current record, looked up in the table that slRun_table names. It stays null while slRun
    // is outside the table, for example -2 during the server's motion, so later steps test it
    // first.
    const tnsRunData* cur = nullptr;
    if (slRun >= 0 && slRun < kRUN_RECORDS) {
        const tnsRunData* t = apRunData[slRun_table & 1];
        cur = &(t != nullptr ? t : aRunData)[slRun];
    }
    // 3. the body's sector
    const float a0 = h * subAngle(fAngle_motion, vRot.y);
    // The sector the body faces relative to the yaw. The factor h mirrors the angle, so one set of
    // records serves both hands.
    const signed char body = rad2no(a0);
    // 4. the movement's sector
    const float moved = std::sqrt(vMove_frame.x * vMove_frame.x + vMove_frame.z * vMove_frame.z);
    // Travel of 0.3 or less in a frame counts as standing and gives -1, which keeps tiny shifts
    // from picking a direction.
    const signed char mv =
        moved > 0.3f ? rad2no(subAngle(std::atan2(h * vMove_frame.x, vMove_frame.z), vRot.y)) : -1;
    // 5. the destination's sector
    const float dx = vMoveDest.x - vPos.x, dz = vMoveDest.z - vPos.z;
    const float a2 = subAngle(std::atan2(h * dx, dz), vRot.y);
    // A squared distance below 0.5, about 0.71 in length, counts as arrived and gives -1. At that
    // point the records with scMove -1 apply: stand, stops and look-back.
    const signed char d = dx * dx + dz * dz >= 0.5f ? rad2no(a2) : -1;
    // 6.
    const tnsPlayerData& r0 = *pPlayerData;
    if (d == -1) {
        fRunSpeed_dir = fRun_speed;
    } else {
        const float c = std::cos(a2), s = std::sin(a2);
        // The squares of cosine and sine add up to 1, so this mixes the two speeds by direction.
        // Straight ahead or back uses the front value, a quarter turn the side value, and 45
        // degrees half of each.
        fRunSpeed_dir = c * c * (fRun_speed + 0.1f * r0.fRunSpeed_front) + s * s * (fRun_speed + 0.1f * r0.fRunSpeed_side);
    }
    // 7. the movement class
    const float lever = key.vDir.x * key.vDir.x + key.vDir.z * key.vDir.z;
    // Mask of record bits that are shut out now. The lever is compared squared, so 0.81 stands for
    // a deflection of 0.9. A reached destination, a held flag or an unserved ball counts like a
    // small lever and shuts out records with 0x20, such as runs and turns.
    const uint32_t X = ((lever < 0.81f || d == -1 || (ulFlag & kFLAG_HELD_BEFORE) || unserved) ? kRUN_FULL_LEVER
                                                                                               : kRUN_SMALL) |
                       kRUN_NEVER;
    const float speedOf = k * tu.fMotion_speed;
    // 8. the server's serve motion plays out
    if (d == -1 && server && slRun == -2 && !isMotionEnd(0.0f)) return;
    // 9. look back at a serve passing the receiver
    if (slRun == 0 && d == -1 && b != nullptr && (b->ulState_ & ball::kST_SERVE) && receiver) {
        // The serve's time at the player's z line. The test holds from just under 5 before the
        // ball gets there and stays true once it has passed, since the difference then turns
        // negative.
        const long t = b->getLocusTimeZLine(vPos.z);
        if (t > 0 && static_cast<float>(t) - b->fCursor_ < 5.0f) {
            // With 0 as second argument atan2 gives a quarter turn to one side or the other, so
            // just the side the ball passes on counts, not its distance.
            const signed char s = rad2no(subAngle(std::atan2(h * (b->vPos_.x - vPos.x), 0.0f), vRot.y));
            // A sector with no look-back record starts nothing.
            for (long i = 0; i < kRUN_RECORDS; ++i) {
                const tnsRunData& r = table[i];
                if (r.slMotion == -1) break;
                if (r.scKind != kLOOK || r.scFace != s) continue;
                slRun = static_cast<int32_t>(i);
                fRunSpeed_dir = 1.0f;
                setMotion(r.slMotion, 0.05f, speedOf * fRunSpeed_dir, 0.0f, true, kKIND_STANCE);
                break;
            }
            // Leaves even if no record matched, so the search below cannot start another motion
            // while the ball goes by.
            return;
        }
    }
    // 10. keep the current record, or hand over to its next at its end
    if (slRun >= 0 && cur != nullptr && cur->scMove == d && !(cur->ulFlag & X)) {
        if (cur->scNext == -1) return;
        if (!isMotionEnd(0.0f)) return;
        float start = 0.0f;
        if (slAnimTop >= 0 && newestBuffer().slMotionID == cur->slMotion) {
            if (cur->ulFlag & kRUN_OVERSHOOT) {
                // The blend argument below is 1 / (fRun_blend + 1): 0 gives 1, a full switch at
                // once, 9 gives 0.1 and 19 gives 0.05.
                fRun_blend = 0.0f;
                start = getClampFrame(&newestBuffer());
            } else {
                fRun_blend = 9.0f;
            }
        } else if (fRun_blend < 20.0f) {
            // Another motion is newest, so the change is made slowly; a length of 20 or more
            // already set is kept.
            fRun_blend = 19.0f;
        }
        slRun = cur->scNext;
        const tnsRunData& next = table[slRun];
        setMotion(next.slMotion, 1.0f / (fRun_blend + 1.0f), speedOf * fRunSpeed_dir, start, next.scNext == -1,
                  kKIND_STANCE);
        return;
    }
    // 11. search: later records win ties
    long best = slRun;
    // Best values so far for body sector, movement sector and ball side. A candidate must be no
    // worse than all three, so the order of the table matters: a record with a nearer body sector
    // but a worse movement match does not replace the best.
    long B1 = 999999, B2 = 999999;
    float B3 = 999999.0f;
    for (long i = 0; i < kRUN_RECORDS; ++i) {
        const tnsRunData& r = table[i];
        if (r.slMotion == -1) break;
        if ((r.ulFlag & X) || r.scMove != d || r.scKind == kLOOK) continue;
        // A side step is not followed by a stop record, and a run does not go back to a start
        // record.
        if (cur != nullptr && cur->scKind == kSIDE && r.scKind == kSTOP) continue;
        if (cur != nullptr && cur->scKind == kRUN && r.scKind == kSTART) continue;
        // A stop must belong to the direction being run: the one with scLever 2 follows a record
        // whose scMove is 2.
        if (r.scKind == kSTOP && cur != nullptr && cur->scMove != -1 && r.scLever != cur->scMove) continue;
        // Movement counts once it exceeds the record's own threshold. At 0.5 the stops, with 0.8,
        // drop out and the stand remains; at 0.9 a matching stop passes and beats the stand on D2.
        const signed char l = moved > r.fMinLever ? mv : -1;
        if (l == -1 && r.scLever != -1) continue;
        const signed char mvc = mv < 0 ? 0 : mv;
        const long D1 = std::abs(subNo(r.scDir, body));
        if (D1 > B1) continue;
        const signed char sense = subNo(r.scDir2, body) >= 0 ? 1 : -1;
        // The way to scDir, counted in the sense of scDir2, must not be longer than the short way,
        // which refuses records that would turn the body round the wrong side.
        if (lngNo(body, sense, r.scDir) > D1) continue;
        const long D2 = mvc == r.scLever ? 0 : 1;
        if (D2 > B2) continue;
        // Stands for no side preference. It is larger than any angle difference, so a record with
        // a matching scFace is preferred on this value.
        float D3 = 1000.0f;
        if (r.scFace != -1 && b != nullptr) {
            _sVector3d T;
            const _sVector3d ballPos = b->vPos_;
            if (ulFlag & kFLAG_BALL_COMING) {
                // A ball already behind the player on his half is used where it is; otherwise the
                // point where its path crosses the player's x line is taken.
                if (strokes::onHalf(ballPos.z, signOf(vPos.z)) && std::fabs(ballPos.z) >= std::fabs(vPos.z))
                    T = ballPos;
                else
                    T = mtrMath::getLineCrossPos(ballPos, b->getBallSpeed(), vPos, _sVector3d{1.0f, 0.0f, 0.0f});
            } else {
                T = b->getBound_pos();
            }
            // From the ball point to the player, turned to the same view for both halves. It
            // decides between records that differ in scFace, such as the two backward runs: on the
            // positive half a right-hander at larger x on the same line gets PI / 2, which fits
            // scFace 2 exactly and misses 6 by PI.
            _sVector3d v = (vPos - T) * signOf(vPos.z);
            v.x *= h;
            D3 = std::fabs(subAngle(std::atan2(v.x, v.z), static_cast<float>(r.scFace) * _sMath::PI / 4.0f));
        }
        if (D3 > B3) continue;
        best = i;
        B1 = D1;
        B2 = D2;
        B3 = D3;
    }
    // 12.
    if (best == -1) {
        if (cur != nullptr && cur->scNext != -1 && isMotionEnd(0.0f))
            best = 0;
        else
            return;
    }
    // Either the current record won again, or nothing was found while no run record is playing.
    if (best == slRun || best < 0) return;
    // 13. start the record
    const tnsRunData& r = table[best];
    const float last = getTotalFrame();
    // How far the playing motion has come, from 0 to 1. It has to be read before setMotion puts a
    // new motion on top.
    const float phase = last > 0.0f ? getMotionFrame() / last : 0.0f;
    // A running blend is left to finish first. slRun is unchanged, so a later call searches again.
    if (cur != nullptr && !(cur->ulFlag & kRUN_LEAVE_BLEND) && !(r.ulFlag & kRUN_BREAK_BLEND) && isMotionBlend())
        return;
    float speed = fRunSpeed_dir;
    if (r.scKind == kTURN) speed += 0.1f * r0.fRunSpeed_turn;
    float q = 1.0f;
    if (cur != nullptr && (cur->scKind == r.scKind || (cur->scKind == kSTART && r.scKind == kRUN)) && r.scCycle > 0) {
        // Carries the stride over by counting cycles. From a start with 1 cycle at phase 0.6 to a
        // run with 2 the new phase is 0.3; from 2 cycles at 0.75 to 1 it is 1.5, wrapped to 0.5.
        // The value 1 starts at frame 0.
        q = static_cast<float>(cur->scCycle) * phase / static_cast<float>(r.scCycle);
        if (q > 1.0f) q -= 1.0f;
    }
    slRun = static_cast<int32_t>(best);
    slRun_table = 0;
    fRunSpeed_dir = speed;
    // The further the body must turn, the longer the blend: no difference gives 5, half a turn 15,
    // so the blend argument runs from 1/6 to 1/16.
    fRun_blend = std::fabs(subAngle(a0, static_cast<float>(r.scDir) * _sMath::PI / 4.0f)) * 10.0f / _sMath::PI + 5.0f;
    if (r.ulFlag & kRUN_LEAVE_BLEND) fRun_blend += 10.0f;
    if (r.slMotion == kSTAND_MOTION && (ulFlag & kFLAG_SWING2)) fRun_blend = 10.0f;
    const float start = q < 1.0f ? getTotalFrame(r.slMotion, r.scNext == -1) * q : 0.0f;
    if (r.scKind == kSTART || r.scKind == kSTOP) setFootPrintSE(1);
    if (r.scKind == kTURN) setFootPrintSE(0);
    setMotion(r.slMotion, 1.0f / (fRun_blend + 1.0f), speedOf * fRunSpeed_dir, start, r.scNext == -1, kKIND_STANCE);
}
