/*
 * Judges one challenge mission point by point and turns the outcome into a score, a grade and the
 * category levels for the next day. setMs selects the data row that the rest reads through pMs_,
 * then swings, bounces, serves and the clock change counters and flags that hold for one point
 * until ready clears them. A swing or bounce that decides a point goes through endPoint, which
 * starts a countdown and calls calcSuccess_point to store the result once. execCounter runs the
 * clock and that countdown, and forces the match into its judge status. After the mission
 * calcResult_score adds it to base_ and copies base_ to the master player's record.
 */
#include "game/screen/challenge/ChMatch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "game/ball/Ball.h"
#include "game/core/Tennis.h"
#include "game/core/Vs.h"
#include "game/data/Backup.h"
#include "game/hud/Hud.h"
#include "game/match/Match.h"
#include "game/player/Player.h"
#include "game/player/PlayerManager.h"
#include "game/player/PlayerRecords.h"
#include "game/screen/ScreenParent.h"
#include "game/sound/Sound.h"
#include "src/scene/Random.h"

using _sSerial::_sVector3d;

namespace {

// The root's objects the judge reads and tells; each may be missing.
match* theMatch() { return g_pTennis != nullptr ? g_pTennis->pMatch_ : nullptr; }
hud* theHud() { return g_pTennis != nullptr ? g_pTennis->pHud_ : nullptr; }
sound* theSound() { return g_pTennis != nullptr ? g_pTennis->pSound_ : nullptr; }
backup* theBackup() { return g_pTennis != nullptr ? g_pTennis->pBackup_ : nullptr; }
const ball* firstBall() { return g_pTennis != nullptr ? g_pTennis->pFirstBall_ : nullptr; }
// The mask wraps a slot number into 0 to 3, so a slot outside that range still indexes one of four
// entries.
player* playerAt(long slot) {
    if (g_pTennis == nullptr || g_pTennis->pPlayer_ == nullptr) return nullptr;
    return g_pTennis->pPlayer_[slot & 3];
}

// Shot-limit, run and kept-flag types.
bool isShotLimit(long type) { return type == 30 || type == 44 || type == 59 || type == 60; }
bool isRun(long type) { return type == 3 || type == 5 || type == 7 || type == 8 || type == 9 || type == 10; }
// For these types the master's last swing is tested again when the point is won, and
// calcSuccess_point raises slCount_ if it fits.
bool isSwingDependent(long type) {
    switch (type) {
    case 1: case 6: case 13: case 18: case 24: case 33: case 43: case 48: case 49: case 52: case 54: case 58:
        return true;
    default: return false;
    }
}

// The judging entry points return early on this, so hits and bounces after the decision, or during
// a demo, change nothing.
bool judgedOut() {
    const match* m = theMatch();
    return m != nullptr && (m->isStatus_judge() || m->isStatus_demo());
}

long clampLong(long v, long lo, long hi) { return v < lo ? lo : (v > hi ? hi : v); }
int32_t saturate(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

void resultBall(long kind) {
    if (hud* h = theHud()) h->setResult_ball(kind);
}
void commitResult() {
    if (hud* h = theHud()) h->setResult();
}
// Does nothing once the match is in its judge status, so execCounter may call it frame after
// frame.
void forceJudge() {
    match* m = theMatch();
    if (m != nullptr && !m->isStatus_judge()) m->setStatus_judge_forced();
}

}  // namespace

// pMs_ is set in the initialiser list because clearMission already reads the mission time from
// that row.
ch_match::ch_match() : pMs_(g_aaCh_ms_data[0][0]) {
    clearMission();
    clearPoint();
    resetCh_base(&base_);
    std::fill(std::begin(afRatio_point_), std::end(afRatio_point_), 1.0f);
    std::fill(std::begin(afRatio_bonus_), std::end(afRatio_bonus_), 0.0f);
    fRatio_perfect_ = 0.1f;
    applyRatio(5, true, true, true);
}

long ch_match::masterSlot() const {
    const vs* v = g_pTennis != nullptr ? g_pTennis->pVs_ : nullptr;
    return v != nullptr ? v->getGame_master_plno() : 0;
}

// The record is reset before the copy, so without a master player base_ holds plain defaults
// instead of values from an earlier game.
void ch_match::init() {
    pMs_ = g_aaCh_ms_data[0][0];
    resetMs();
    resetCh_base(&base_);
    if (const player* p = playerAt(masterSlot())) copyCh_base(p->pCh_base, &base_);
    if (match* m = theMatch()) m->setChallenge_matching(pMs_);
}

// Out-of-range arguments are clamped, and the clamped values are what base_ stores. resetMs comes
// last because clearMission loads the clock from the row chosen here.
void ch_match::setMs(long category, long level) {
    const long c = clampLong(category, 0, kCH_CATEGORY_NUM - 1);
    const long l = clampLong(level, 0, kCH_LEVEL_NUM - 1);
    pMs_ = g_aaCh_ms_data[c][l];
    if (match* m = theMatch()) m->setChallenge_matching(pMs_);
    const long required = pMs_[kMS_REQUIRED];
    setRatio_point(required);
    setRatio_bonus(required);
    setRatio_perfect(required);
    base_.slCategory = static_cast<int32_t>(c);
    base_.slLevel = static_cast<int32_t>(l);
    resetMs();
}

void ch_match::clearMission() {
    slPoint_index_ = 0;
    slMission_frame_ = 0;
    std::memset(aucResult_, 0, sizeof aucResult_);
    slSuccess_num_ = 0;
    slScore_ = 0;
    ucSuccess_ = 0;
    slGrade_ = 0;
    ucFinished_ = 0;
    slEnd_counter_ = 0;
    slEmotion_level_ = 0;
    // Starts from the row's own time. Time carried over from an earlier mission is added by
    // addTotal_rest_time, which therefore has to run after this.
    slRest_time_ = pMs_[kMS_TIME];
    ucNo_miss_ = 1;
}

// The per-point state; the mission's own no-failed-point flag stays, so that
// a mission without a failure earns its perfect part.
void ch_match::clearPoint() {
    pSwing_ = nullptr;
    ulSwing_bits_ = 0;
    ucWinning_shot_ = ucServe_in_ = ucCorner_serve_ = ucAngle_shot_ = 0;
    ucSlice_serve_ = ucMax_serve_ = 0;
    ucVolley_shot_ = 0;
    ucOpponent_forehand_ = 0;
    ucJudged_ = 0;
    ucForehand_kept_ = getType() != 64 ? 1 : 0;
    ucBackhand_kept_ = ucSlice_kept_ = ucCourt_kept_ = ucInside_court_ = 1;
    // Runs and shot counts do not carry from one point to the next.
    slCount_ = slCount_best_ = 0;
}

void ch_match::resetMs() {
    clearMission();
    clearPoint();
    ucForehand_kept_ = 1;
}

void ch_match::ready() { clearPoint(); }

// Categories and levels that mean "none yet" are -1, since 0 is a valid index; calcNext_day relies
// on the negative slCategory to see that no mission was chosen. The levels per category start at
// 2.
void ch_match::resetCh_base(ch_base* b) {
    if (b == nullptr) return;
    std::memset(b, 0, sizeof *b);
    for (int32_t& l : b->aslCategory_level) l = 2;
    for (int32_t& l : b->aslCategory_level_new) l = 2;
    b->slRank = 99;
    b->slCategory = b->slLevel = -1;
    for (int32_t& c : b->aslCategory_cleared) c = -1;
    for (int32_t& l : b->aslLevel_cleared) l = -1;
    b->ucNo_miss = 1;
}

// A copy onto itself is skipped because memcpy must not be given overlapping memory. A null on
// either side leaves the target as it was.
void ch_match::copyCh_base(const ch_base* from, ch_base* to) {
    if (from != nullptr && to != nullptr && from != to) std::memcpy(to, from, sizeof *to);
}

// ---- ratio tables ----

void ch_match::applyRatio(long n, bool point, bool bonus, bool perfect) {
    // The point table is indexed by the number of successful points and holds a share of the
    // prize. The bonus table is indexed by the length of an unbroken run of successes and holds
    // percent, which score divides by 100. An n without its own branch takes the five-step table.
    float* r = afRatio_point_;
    float* b = afRatio_bonus_;
    if (point) {
        r[0] = 0.0f;
        if (n == 1) {
            r[1] = 1.0f;
        } else if (n == 3) {
            r[1] = 0.2f, r[2] = 0.6f, r[3] = 1.0f;
        } else if (n == 4) {
            r[1] = 0.25f, r[2] = 0.5f, r[3] = 0.85f, r[4] = 1.0f;
        } else {
            r[1] = 0.1f, r[2] = 0.2f, r[3] = 0.6f, r[4] = 0.8f, r[5] = 1.0f;
        }
    }
    if (bonus) {
        // A single success between failures earns no run bonus; payment starts at a run of two.
        b[0] = b[1] = 0.0f;
        if (n == 3) {
            b[2] = 8.0f, b[3] = 20.0f, b[4] = 20.0f;
        } else if (n == 4) {
            b[2] = 4.0f, b[3] = 10.0f, b[4] = 20.0f, b[5] = 20.0f;
        } else {
            b[2] = 1.0f, b[3] = 4.0f, b[4] = 10.0f, b[5] = 20.0f, b[6] = 20.0f;
        }
    }
    if (perfect) fRatio_perfect_ = n == 1 ? 0.3f : 0.1f;
}

void ch_match::setRatio_point(long n) {
    // Filling with 1 first means that success counts above the table's last step still pay the
    // whole prize.
    std::fill(std::begin(afRatio_point_), std::end(afRatio_point_), 1.0f);
    applyRatio(n, true, false, false);
}

void ch_match::setRatio_bonus(long n) {
    std::fill(std::begin(afRatio_bonus_), std::end(afRatio_bonus_), 1.0f);
    applyRatio(n, false, true, false);
}

void ch_match::setRatio_perfect(long n) { applyRatio(n, false, false, true); }

// ---- hits, bounces, serves ----

void ch_match::setSwing(const tnsSwingData* swing, unsigned long bits) {
    // The pointer itself is kept and read again when the point is judged, so the swing data must
    // stay alive until clearPoint drops it.
    pSwing_ = swing;
    ulSwing_bits_ = static_cast<uint32_t>(bits);
}

// The run condition of a run type (and of 39 for the other players).
bool ch_match::swingCondition(const tnsSwingData& s) const {
    // The answer depends on more than the argument: the command bits, the volley flag and the
    // angle flag are members, so setSwing and ucVolley_shot_ must be up to date before the call.
    // calcSuccess_point asks again at the end of the point with the same members.
    const uint32_t a = s.ulFlag;
    const bool smash = (a & kSW_SMASH) != 0;
    switch (getType()) {
    case 1:
    case 9: return (ulSwing_bits_ & kCMD_40) != 0;
    case 3:
    // The command bit counts as a slice just for a ball that has bounced; the swing's own slice
    // flag counts either way.
    case 54: return (a & kSW_SLICE) != 0 || ((ulSwing_bits_ & kCMD_20) != 0 && ucVolley_shot_ == 0);
    case 5:
    case 6:
    case 39: return ucVolley_shot_ != 0 && !smash;
    case 7:
    case 48:
    case 49: return (a & kSW_FOREHAND) != 0;
    case 8:
    case 52: return (a & kSW_BACKHAND) != 0 && !smash;
    case 10:
    case 18: return smash;
    case 11:
    case 58: return (a & kSW_GROUND) != 0;
    case 12:
    case 13: return (ulSwing_bits_ & kCMD_400) != 0;
    case 24: return ucAngle_shot_ != 0;
    case 33: {
        const ball* b = firstBall();
        return b != nullptr && (b->ucHitter_ & 3) == masterSlot();
    }
    case 43: {
        const player* m = playerAt(masterSlot());
        return m != nullptr && m->slServe_kind == 2;
    }
    default: return false;
    }
}

// Adds a hit to the current run or breaks it. With a target of 3, the third fitting hit in a row
// sets pointEnd; a misfit after two sets failed and pointEnd and returns the run to 0. A misfit
// before the run has begun costs nothing, so the player may start it at any later hit.
void ch_match::countRun(bool extends, long target, bool& counted, bool& failed, bool& pointEnd) {
    if (extends) {
        ++slCount_;
        counted = true;
        slCount_best_ = std::max(slCount_best_, slCount_);
        if (slCount_best_ >= target) pointEnd = true;
        return;
    }
    if (slCount_ > 0) failed = pointEnd = true;
    slCount_ = 0;
}

// A null swing stands for a serve. The branches only set counted, failed and pointEnd; display,
// sound and the end of the point are handled together at the bottom, so that a hit gives one
// outcome.
void ch_match::calcSuccess_swing(const tnsSwingData* swing, float power, _sVector3d position, unsigned long bits) {
    if (judgedOut()) return;
    const long type = getType();
    const long target = pMs_[kMS_TARGET];
    const ball* b = firstBall();
    const long master = masterSlot();
    const bool byMaster = b != nullptr && (b->ucHitter_ & 3) == master;
    const bool volley = b != nullptr && b->ucBound_ == 0;
    bool counted = false, failed = false, pointEnd = false;

    // 1. shot limits: every hit of the master, the serve included.
    if (isShotLimit(type) && byMaster) {
        ++slCount_;
        counted = true;
        slCount_best_ = std::max(slCount_best_, slCount_);
        // With a target of 2 the third hit breaks the limit. If the end countdown is already
        // running, neither flag stays set and the extra hit shows nothing.
        if (slCount_best_ > target) {
            counted = false;
            if (slEnd_counter_ <= 0) failed = pointEnd = true;
        }
    }
    // 2. serves.
    if (swing == nullptr) {
        // ucMax_serve_ must already be set when the serve is reported, otherwise the point fails
        // at the hit, before any bounce.
        if ((type == 40 || type == 41) && ucMax_serve_ == 0) failed = pointEnd = true;
        if (type == 43) {
            const player* m = playerAt(master);
            if (m == nullptr || m->slServe_kind != 2) failed = pointEnd = true;
        }
    }
    if (swing != nullptr && byMaster) {
        // 3. the master's swing.
        setSwing(swing, bits);
        // Has to be set before swingCondition is called below, which reads it for the volley and
        // slice types.
        ucVolley_shot_ = volley ? 1 : 0;
        const uint32_t a = swing->ulFlag;
        if (isRun(type)) {
            const bool extends = swingCondition(*swing);
            if (type == 7) ucForehand_kept_ = (a & kSW_FOREHAND) != 0 ? 1 : 0;
            if (type == 8) ucBackhand_kept_ = (a & kSW_BACKHAND) != 0 ? 1 : 0;
            countRun(extends, target, counted, failed, pointEnd);
        } else if (type == 11 || type == 12) {
            // Type 11 also needs a power of exactly 1.0; type 12 ignores the power.
            if (swingCondition(*swing) && (type != 11 || power == 1.0f)) {
                ++slCount_;
                // One fitting swing is enough: slCount_ is now above 0, which is what
                // pointSucceeded asks of these types, whoever would have won the rally.
                counted = pointEnd = true;
            }
        } else if (type == 49 || type == 52 || type == 54 || type == 58) {
            if (type == 58 && ucInside_court_ != 0) {
                const match* m = theMatch();
                const float halfX = m != nullptr ? m->getCourt_singles_x() : 41.15f;
                const float halfZ = m != nullptr ? m->getCourt_z() : 118.85f;
                // One hit from outside the singles court clears the flag for the rest of the
                // point; stepping back in does not restore it.
                if (std::fabs(position.x) > halfX || std::fabs(position.z) > halfZ) ucInside_court_ = 0;
            }
            const bool keeps = swingCondition(*swing) && (type != 58 || ucInside_court_ != 0);
            if (!keeps) {
                // A reference, so that the one assignment below clears the flag belonging to the
                // type.
                uint8_t& kept = type == 49   ? ucForehand_kept_
                                : type == 52 ? ucBackhand_kept_
                                : type == 54 ? ucSlice_kept_
                                             : ucCourt_kept_;
                // For type 58 a fitting swing from outside the court leaves ucCourt_kept_ alone,
                // as ucInside_court_ already records that failure.
                if (type != 58 || !swingCondition(*swing)) kept = 0;
                failed = pointEnd = true;
            }
        }
    } else if (swing != nullptr && (type == 39 || type == 64)) {
        // 4. the other players' swings.
        setSwing(swing, bits);
        ucVolley_shot_ = volley ? 1 : 0;
        if (type == 39) {
            countRun(swingCondition(*swing), target, counted, failed, pointEnd);
        } else if ((swing->ulFlag & kSW_FOREHAND) != 0) {
            // pointSucceeded refuses the point from here on, even if the master goes on to win it.
            ucOpponent_forehand_ = 1;
            failed = pointEnd = true;
        }
    }

    // 5. the outcome.
    if (pointEnd) endPoint();
    if (counted) {
        // endPoint has already run when pointEnd is set, so isFinished tells whether this very hit
        // completed the mission and the display should show 4 instead of 1.
        resultBall(isFinished() ? 4 : 1);
        if (pointEnd) commitResult();
        playVoice(1, pointEnd);
    } else if (failed) {
        resultBall(2);
        if (pointEnd) commitResult();
        playVoice(2, pointEnd);
        failMission();
    }
}

void ch_match::endPoint() {
    // The countdown leaves some frames between the decision and the forced judge status;
    // execCounter counts it down. The result itself is stored at once by the call below.
    slEnd_counter_ = kEND_COUNT;
    calcSuccess_point();
}

// The mission flag decides the perfect part of the score and returns to 1 with the next mission.
// The flag in base_ is not restored by clearMission, so one failure marks the whole challenge.
void ch_match::failMission() {
    ucNo_miss_ = 0;
    base_.ucNo_miss = 0;
}

void ch_match::calcSuccess_bound(unsigned long events) {
    if (judgedOut()) return;
    const long type = getType();
    const ball* b = firstBall();
    if (b == nullptr) return;
    if (b->slShot_num_ == 1) {
        // The serve's first bounce judges a serve mission.
        if ((type == 40 || type == 41) && ucMax_serve_ != 0) {
            // Reads flags that checkServe sets, so checkServe must run before this for the same
            // bounce. A serve that misses still ends the point, and with slCount_ at 0 it counts
            // as failed.
            if (ucServe_in_ != 0 && (type == 40 || ucCorner_serve_ != 0)) ++slCount_;
            endPoint();
        }
        return;
    }
    // The opponent returned the master's last allowed shot into the court.
    if (isShotLimit(type) && (b->ucHitter_ & 3) != masterSlot() && (events & 0xE0) == 0 &&
        slCount_ >= pMs_[kMS_TARGET])
        endPoint();
}

void ch_match::checkServe(_sVector3d a, _sVector3d b, _sVector3d, unsigned long events) {
    ucServe_in_ = (events & 0x100) != 0 ? 1 : 0;
    const match* m = theMatch();
    const float x = m != nullptr ? m->getCourt_singles_x() : 41.15f;
    const float line = m != nullptr ? m->getCourt_service_line() : 64.0f;
    const _sVector3d corner{x, 0.0f, line}, centre{0.0f, 0.0f, line};
    // Taking absolute values folds the four service corners into one and the two centre marks into
    // one. With the default court, a bounce at x -38, z 60 becomes 38, 60, which is about 5.1 from
    // the corner at 41.15, 64 and so counts. The flag is only ever raised here; clearPoint lowers
    // it.
    for (const _sVector3d& p : {a, b}) {
        const _sVector3d q{std::fabs(p.x), 0.0f, std::fabs(p.z)};
        if ((q - corner).getLength() <= 6.0f || (q - centre).getLength() <= 6.0f) ucCorner_serve_ = 1;
    }
}

void ch_match::checkAngleshot(_sVector3d d) {
    const ball* b = firstBall();
    if (getType() != 24 || b == nullptr || (b->ucHitter_ & 3) != masterSlot()) return;
    // The angle is measured from the z axis, so 0 and 180 are the two straight directions along
    // the court, and 15 to 165 on either side means a shot angled enough at both ends. A direction
    // of x 1, z 3 gives about 18.4 and counts; x 1, z 4 gives about 14.0 and does not.
    double angle = std::atan2(static_cast<double>(d.x), static_cast<double>(d.z)) * 180.0 / std::numbers::pi;
    if (angle > 180.0) angle -= 360.0;
    if (angle < -180.0) angle += 360.0;
    // A direction built at a whole degree reads a few millionths off it.
    constexpr double kSLACK = 1e-4;
    const double a = std::fabs(angle);
    ucAngle_shot_ = a >= 15.0 - kSLACK && a <= 165.0 + kSLACK ? 1 : 0;
}

// ---- the point ----

bool ch_match::pointSucceeded(bool won) const {
    const long type = getType();
    const long target = pMs_[kMS_TARGET];
    const bool swung = pSwing_ != nullptr;
    switch (type) {
    // Run missions look at the longest run alone; the point need not be won.
    case 3: case 5: case 7: case 8: case 9: case 10: case 39: return slCount_best_ >= target;
    case 30:
    case 44: return won && slCount_ <= target;
    // The limit types above allow fewer hits, while this type needs exactly the target number.
    case 59: return won && slCount_ == target;
    case 60:
        return won && slCount_ == target && swung && ucVolley_shot_ != 0 && (pSwing_->ulFlag & kSW_SMASH) == 0;
    case 64: return won && ucOpponent_forehand_ == 0;
    case 49: return won && swung && ucForehand_kept_ != 0;
    case 52: return won && swung && ucBackhand_kept_ != 0;
    case 54: return won && swung && ucSlice_kept_ != 0;
    case 58: return won && swung && ucCourt_kept_ != 0 && ucInside_court_ != 0;
    // Relies on slCount_ having been raised beforehand, by the swing, by the serve's bounce or by
    // calcSuccess_point itself, so calling this earlier would report a failure.
    default: return slCount_ > 0;
    }
}

void ch_match::calcSuccess_point() {
    if (judgedOut()) return;
    // endPoint and the expired clock can both lead here for one point. The flag keeps the second
    // call from storing another result and moving the index on.
    if (ucJudged_ == 0) {
        ucJudged_ = 1;
        const match* m = theMatch();
        const ball* b = firstBall();
        const long master = masterSlot();
        const bool won = m != nullptr && (m->getPoint_player() & 3) == master;
        // 1-2.
        ucWinning_shot_ = won && b != nullptr && (b->ucHitter_ & 3) == master ? 1 : 0;
        const long type = getType();
        // pSwing_ is the master's last hit here, because other players' swings are stored just for
        // types 39 and 64, which are not swing-dependent. A point won by the opponent's error is
        // thus judged by the shot before it.
        if (won && pSwing_ != nullptr && isSwingDependent(type) && swingCondition(*pSwing_)) {
            // The kept-flag types count only while their flag holds.
            if (type < 49 || pointSucceeded(won)) ++slCount_;
        }
        // 3-4.
        const bool success = pointSucceeded(won);
        if (slPoint_index_ >= 0 && slPoint_index_ < kRESULT_NUM) aucResult_[slPoint_index_] = success ? 1 : 0;
        if (success) {
            resultBall(1);
            commitResult();
            playVoice(1, true);
        } else {
            const hud* h = theHud();
            // execCounter sends 3 when time is up, just before calling this; the check keeps that
            // display from being replaced by the ordinary failure.
            if (h == nullptr || h->challenge.shotKind != 3) resultBall(2);
            commitResult();
            playVoice(2, true);
            failMission();
        }
        // 5.
        if (slPoint_index_ < kRESULT_NUM) ++slPoint_index_;
        slSuccess_num_ = static_cast<int32_t>(std::count(std::begin(aucResult_), std::end(aucResult_), 1));
        // The ucFinished_ test lets the completion display and sound come once, even if further
        // points succeed.
        if (slSuccess_num_ >= getRequired_num() && ucFinished_ == 0) {
            ucFinished_ = ucSuccess_ = 1;
            resultBall(4);
            commitResult();
            playVoice(4, true);
        }
    }
    // 6. time up ends the mission as failed.
    if (slRest_time_ < 1) {
        // Stands outside the ucJudged_ block, so an expired clock fails the mission even when the
        // current point was judged before.
        ucFinished_ = 1;
        ucSuccess_ = 0;
        failMission();
    }
}

// A point outside the table reads as not successful.
uint8_t ch_match::getResult(long point) const {
    return point >= 0 && point < kRESULT_NUM ? aucResult_[point] : 0;
}

// ---- the clock ----

void ch_match::execCounter() {
    if (slMission_frame_ < INT32_MAX) ++slMission_frame_;
    if (slRest_time_ < 1) {
        resultBall(3);
        commitResult();
        playVoice(3, true);
        // The order matters: calcSuccess_point returns early once the match is in its judge
        // status, so forcing the judge first would leave the point without a result.
        calcSuccess_point();
        forceJudge();
        failMission();
    } else if (slEnd_counter_ <= 0) {
        // The clock stands still while the end countdown runs, so the player loses no time to a
        // point that is already decided.
        --slRest_time_;
    }
    // The decrement sits behind both tests, so the countdown holds its value outside child 6. The
    // judge is forced on the step that reaches 0, not on later frames.
    if (slEnd_counter_ > 0 && screen::inChallengeChild(6) && --slEnd_counter_ == 0) forceJudge();
}

void ch_match::addTotal_rest_time() {
    // The sum is formed in 64 bits and clamped, so a large carry cannot overflow. Clearing the
    // carry below makes a second call add nothing.
    slRest_time_ = saturate(static_cast<int64_t>(slRest_time_) + base_.slRest_time);
    base_.slRest_time = 0;
}

// Gives the same total before and after addTotal_rest_time, which only moves the carry into the
// mission clock.
long ch_match::calcTotal_rest_time() const { return saturate(static_cast<int64_t>(base_.slRest_time) + slRest_time_); }

// ---- scores ----

// The lengths of the runs of successful points, in order; their number.
long ch_match::runs(long* lengths) const {
    long n = 0, run = 0;
    // Runs one step past the table so that a run reaching the last point is closed as well.
    // Results 1, 1, 0, 1 give the lengths 2 and 1 and return 2.
    for (long i = 0; i <= kRESULT_NUM; ++i) {
        if (i < kRESULT_NUM && aucResult_[i] == 1) {
            ++run;
        } else if (run > 0) {
            lengths[n++] = run;
            run = 0;
        }
    }
    return n;
}

// Adds the share for the number of successes, a bonus for each run and, if asked, the perfect
// part. With three required and a prize of 10000, results 1, 1, 0, 1 give 10000 plus 8 percent for
// the run of two, 10800. Three in a row without a miss give 10000 plus 2000 plus 1000, 13000.
int64_t ch_match::score(bool perfect) const {
    const double prize = static_cast<double>(getPrize());
    const long successes = std::count(std::begin(aucResult_), std::end(aucResult_), 1);
    int64_t total = static_cast<int64_t>(prize * afRatio_point_[clampRatio(successes)]);
    // Large enough for the worst case, success and failure in turn, since two runs need a failed
    // point between them.
    long lengths[kRESULT_NUM / 2 + 1];
    const long n = runs(lengths);
    for (long i = 0; i < n; ++i) total += static_cast<int64_t>(prize * afRatio_bonus_[clampRatio(lengths[i])]) / 100;
    if (perfect) total += static_cast<int64_t>(prize * fRatio_perfect_);
    return total;
}

// Can be asked in mid-mission: it counts the stored results itself instead of waiting for
// ucSuccess_, and changes nothing.
int64_t ch_match::calcPoint_score() const {
    const long successes = std::count(std::begin(aucResult_), std::end(aucResult_), 1);
    return score(successes >= getRequired_num() && ucNo_miss_ != 0);
}

int64_t ch_match::calcTimebonus() const {
    const int64_t rest = std::max<int64_t>(slRest_time_, 0);
    // Each full 60 frames left pays one percent of the prize. The division comes first, so a
    // started 60 is dropped: 1830 frames and a prize of 5000 give 30 * 5000 / 100 = 1500.
    return rest / 60 * getPrize() / 100;
}

// A negative total is raised to 0 before the unsigned cast, which would otherwise turn it into a
// huge score. Without a backup the old rank stays.
void ch_match::calcRanking() {
    if (backup* b = theBackup())
        base_.slRank = static_cast<int32_t>(
            b->getChallenge_total_result_rank(static_cast<uint32_t>(std::max<int32_t>(base_.slTotal, 0))));
}

// Meant to run once per mission, because the play frames and the total are added to base_ and a
// second call would count them twice.
int64_t ch_match::calcResult_score() {
    ch_base& w = base_;
    const long day = w.slDay;
    const bool final = day >= kDAY_FINAL;
    // Only days 0..4 have their entries.
    const bool hasDay = day >= 0 && day <= kDAY_FINAL;
    // 1.
    slCount_best_ = std::max(slCount_best_, slCount_);
    slSuccess_num_ = static_cast<int32_t>(std::count(std::begin(aucResult_), std::end(aucResult_), 1));
    slScore_ = score(ucSuccess_ != 0 && ucNo_miss_ != 0);
    const uint32_t stored = static_cast<uint32_t>(std::clamp<int64_t>(slScore_, 0, UINT32_MAX));
    // 2.
    const long category = getCategory(), level = getLevel();
    if (backup* b = theBackup())
        b->setChallenge_mission_result(static_cast<int32_t>(category), static_cast<int32_t>(level), stored);
    player* m = playerAt(masterSlot());
    if (m != nullptr)
        m->setChallenge_mission_result_multi(category, level, stored, static_cast<unsigned long>(getPrize()));
    // 3.
    const int64_t bonus = ucSuccess_ != 0 && final ? calcTimebonus() : 0;
    w.slTime_bonus = saturate(bonus);
    // Leaves the unused time as the carry that addTotal_rest_time gives to the next mission.
    w.slRest_time = std::max<int32_t>(slRest_time_, 0);
    // 4.
    const float ratio = getPrize() != 0 ? static_cast<float>(slScore_) / static_cast<float>(getPrize()) : 0.0f;
    // Grades by score over prize: 13000 of 10000 is 1.3 and earns 3, 10800 is 1.08 and earns 2.
    // One success out of three required pays 0.2 and earns 1, but one out of five pays 0.1 and
    // earns 0, which costs extra levels in calcNext_day.
    slGrade_ = ratio >= 1.2f ? 3 : ratio >= 1.0f ? 2 : ratio > 0.15f ? 1 : 0;
    if (hasDay) {
        w.aslGrade[day] = slGrade_;
        w.aslSuccess_num[day] = slSuccess_num_;
        w.aslScore[day] = saturate(slScore_);
    }
    w.slPlay_frame = saturate(static_cast<int64_t>(w.slPlay_frame) + slMission_frame_);
    // Must come before calcRanking, which ranks this total with the time bonus already in it.
    w.slTotal = saturate(static_cast<int64_t>(w.slTotal) + slScore_ + (final ? w.slTime_bonus : 0));
    // 5-6.
    if (final) calcRanking();
    w.slTitle = static_cast<int32_t>((_sRandom::getRandMT_U32() & 0xFFFF) % 41);
    // 7.
    if (ucSuccess_ != 0 && hasDay) {
        w.aslCategory_cleared[day] = static_cast<int32_t>(category);
        w.aslLevel_cleared[day] = static_cast<int32_t>(level);
    }
    // 8.
    if (m != nullptr) {
        // Copied before the player's own calculations run, so that the player's record already
        // holds this mission. A player without a record is skipped by copyCh_base.
        copyCh_base(&w, m->pCh_base);
        m->calcChallenge();
        m->calcWorld_ranking_for_challenge();
        if (final) {
            m->setChallenge_total_result(static_cast<unsigned long>(std::max<int32_t>(w.slTotal, 0)));
            if (g_pTennis != nullptr && g_pTennis->pPlayerManager_ != nullptr)
                g_pTennis->pPlayerManager_->calcCard_data();
        }
        m->setChallenge_cleared();
    }
    return slScore_;
}

void ch_match::calcNext_day(ch_base* r) {
    if (r == nullptr) return;
    // Taken before slDay moves on, as the grade belongs to the day just played.
    const long day = clampLong(r->slDay, 0, kDAY_FINAL);
    const long g = r->aslGrade[day];
    if (r->slDay < kDAY_MAX) ++r->slDay;
    if (r->slCategory < 0) return;
    const long c = clampLong(r->slCategory, 0, kCH_CATEGORY_NUM - 1);
    int32_t* next = r->aslCategory_level_new;
    // The new levels are worked out from aslCategory_level, which stays unchanged here, and are
    // kept within 0 to 12 from the start.
    for (int k = 0; k < kCH_CATEGORY_NUM; ++k) next[k] = static_cast<int32_t>(clampLong(r->aslCategory_level[k], 0, 12));
    auto lowerAll = [next] {
        for (int k = 0; k < kCH_CATEGORY_NUM; ++k) next[k] = std::max(next[k] - 1, 0);
    };
    // The success flag is this object's, not part of the record, so the call must come before
    // setMs or init clears it.
    if (ucSuccess_ == 0) {
        // Failing at a level above 6 lowers that category alone; at 6 or below every category
        // drops. Grade 0 then lowers all once more: a failed category at 8 with others at 4 ends
        // at 6 and 3.
        if (next[c] > 6)
            --next[c];
        else
            lowerAll();
        if (g == 0) lowerAll();
    } else if (g == 3) {
        // The top grade lifts every category, by 4 from a level up to 5 and by 2 above it. Only
        // the category just played can reach 12; the others stop at 11.
        const int32_t rise = next[c] <= 5 ? 4 : 2;
        for (int k = 0; k < kCH_CATEGORY_NUM; ++k) next[k] = std::min(next[k] + rise, k == c ? 12 : 11);
    } else {
        // Taken before the played category rises. If that one is at 4 the cap is 6, so others go
        // from 3 to 5 and from 5 to 6, while one at 8 stays at 8 because the outer max never
        // lowers a level.
        const int32_t cap = std::min(next[c] + 2, 11);
        for (int k = 0; k < kCH_CATEGORY_NUM; ++k)
            if (k != c) next[k] = std::max(next[k], std::min(next[k] + 2, cap));
        next[c] = std::min(next[c] + 1, 12);
    }
}

bool ch_match::isNew_record_mission() const {
    // Looks one day back because calcNext_day has already moved slDay on; on day 0 the clamp keeps
    // the index at 0.
    return base_.aucNew_record[clampLong(static_cast<long>(base_.slDay) - 1, 0, 4)] != 0;
}

// ---- queries ----

bool ch_match::isSuccess() const {
    if (ucFinished_ != 0 && ucSuccess_ != 0) return true;
    // Before the mission is finished this answers for the last judged point.
    return slPoint_index_ > 0 && getResult(slPoint_index_ - 1) == 1;
}

bool ch_match::isNo_fault() const { return getType() == 40 || getType() == 41; }

long ch_match::getEmotion_level(long level, long slot) const {
    if (slot != masterSlot()) return 0;
    if (ucFinished_ != 0 && ucSuccess_ != 0) return 3;
    if (slPoint_index_ > 0 && getResult(slPoint_index_ - 1) == 1) return 1;
    // With neither a completed mission nor a successful last point, the caller's own level passes
    // through.
    return level;
}

// ---- sounds ----

void ch_match::playVoice(unsigned long kind, bool pointEnd) {
    sound* s = theSound();
    if (s == nullptr) return;
    if ((kind == 1 && pointEnd) || kind == 4) {
        s->playSe(6, 9);
        s->playSe(9, 29);
    } else if (kind == 1) {
        static const unsigned long kVOICE[8] = {2, 2, 2, 4, 5, 6, 6, 6};
        // Clamped to the eight entries of the table, so longer runs repeat the last voice. A count
        // of 3 plays 4 from the table and 21 + 3 = 24 on the second call.
        const long n = clampLong(slCount_, 0, 7);
        s->playSe(6, kVOICE[n]);
        s->playSe(9, static_cast<unsigned long>(n <= 1 ? 22 : 21 + n));
    } else if (kind == 2) {
        s->playSe(6, pointEnd ? 11 : 14);
        s->playSe(9, 30);
    } else if (kind == 3) {
        s->playSe(6, 12);
    }
}

void ch_match::playVoice_challenge() {
    sound* s = theSound();
    if (s == nullptr) return;
    const long day = base_.slDay;
    // Days 0 to 3 give 23 to 26, and the final day jumps to 28.
    s->playSe(6, day >= kDAY_FINAL ? 28 : static_cast<unsigned long>(23 + clampLong(day, 0, 3)));
}
