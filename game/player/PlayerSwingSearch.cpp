// The swing search: which swing of the table meets the coming ball, when it
// starts, how fast it plays and where racket and ball meet. Each record's
// racket points are laid over the ball's flight at the depth they reach,
// for a few trial yaws of the body; the best swing in time is the primary
// result, the best late or imperfect one the alternative. Also the power of
// a swing and the impact point of a starting swing, which splits the gap
// between the search's plan and the motions' real travel between the IK
// and the root.
#include <algorithm>
#include <cmath>

#include "game/ai/PlayerAi.h"
#include "game/player/PlayerStrokes.h"

using _sSerial::_sVector3d;
using strokes::onHalf;
using strokes::signOf;
using strokes::turn;

// Distance penalty by rank, added to the miss distance when primary swings are scored, so a lower
// rank wins unless it meets the ball clearly worse. A rank 1 swing 2 units off scores 3.0 and
// beats a rank 6 swing exactly on the ball at 8.0.
const float player::afOfsLen[10] = {0.0f, 1.0f, 2.0f, 2.5f, 2.9f, 3.2f, 8.0f, 8.5f, 9.0f, 10.0f};

namespace {

// Bits of a record's ulFlag. The button and style bits are matched as "at least one shared bit",
// while kSW_TURNED and kSW_NOT_UNTURNED go through the required and excluded masks; the others are
// tested one by one in the search.
enum : uint32_t {
    kSW_BUTTON_A = 0x1,
    kSW_BUTTON_B = 0x2,
    kSW_FORE_0 = 0x20,
    kSW_FORE_1 = 0x40,
    kSW_BACK_0 = 0x80,
    kSW_BACK_1 = 0x100,
    kSW_BEFORE_BOUNCE = 0x200,
    kSW_AFTER_BOUNCE = 0x400,
    kSW_NOT_EARLY = 0x800,
    kSW_ONLY_EARLY = 0x1000,
    kSW_TURNED = 0x2000,
    kSW_NOT_UNTURNED = 0x4000,
    kSW_NEVER_REACHED = 0x8000,
    kSW_NOT_NEAR_BALL = 0x10000,
    kSW_START_TIME = 0x40000,
    kSW_SMASH = 0x1000000,
    kSW_RISING = 0x2000000,
    kSW_RUNNING = 0x4000000,
    kSW_ALT_FAST = 0x8000000,
    kSW_NEVER_ALT = 0x20000000,
    kSW_NEVER_PRIMARY = 0x40000000,
};

constexpr long kSTEP_DEG = 5;
constexpr long kMAX_STEP_DEG = 30;
constexpr float kVOLLEY_BALL_SPEED = 3.0f;
constexpr float kLOW_VOLLEY_Y = 12.0f;

// Inside the reach ellipsoid of semi-axes r (all positive).
bool inReach(const _sVector3d& d, const _sVector3d& r) {
    // Divides by each semi-axis, so records have to pass usable() before their vReach gets here.
    const float x = d.x / r.x, y = d.y / r.y, z = d.z / r.z;
    return x * x + y * y + z * z <= 1.0f;
}

// A record whose divisors are file data that cannot divide is never tried.
bool usable(const tnsSwingData& s) {
    // Written as "greater than zero" tests so that a NaN from the file fails as well as zero and
    // negatives. fMax_speed is the divisor for the shortest possible swing time.
    return s.fMax_speed > 0.0f && s.vReach.x > 0.0f && s.vReach.y > 0.0f && s.vReach.z > 0.0f;
}

// Table offsets are stored for hand +1; a hand of -1 flips only x, and this has to happen before
// the offset is turned by the yaw.
_sVector3d mirrored(const _sVector3d& v, float hand) { return {v.x * hand, v.y, v.z}; }

}  // namespace

// Starting power from closeness to the net: full fFirst_power at the net, falling linearly to 0 at
// the service line and staying 0 behind it. A quarter of the way back gives 0.75 of it.
float player::calcSwing_power_first() const {
    const float d = std::fabs(vPos.z);
    const float service = strokes::court().service;
    if (d > service || !(service > 0.0f)) return 0.0f;
    return (1.0f - std::min(d / service, 1.0f)) * strokes::tuning().fFirst_power;
}

// Power gained per frame of swing; a null search means the player's own swingSearch, and an index
// without a record gives 0. The search applies the same formula itself in step 7, so the two must
// change together.
float player::calcSwing_power_add(const tnsSwingSearch* search) const {
    if (search == nullptr) search = &swingSearch;
    const tnsSwingData* s = getSwingData(search->slTable, search->slSwing);
    return s != nullptr ? s->fPower_gain / 60.0f * strokes::frameScale() : 0.0f;
}

// Tries each yaw, record and entry frame and keeps the lowest score for prim and, separately, for
// alt. The shot bits in flags are inputs; kFLAG_CONTACT is an output, set only when a swing can be
// played in time. ballAtImpact is left untouched when neither kind is found.
void player::searchSwingMotion(tnsSwingSearch& prim, tnsSwingSearch& alt, uint32_t& flags, _sVector3d& ballAtImpact) {
    // 1. both records empty
    prim = tnsSwingSearch::empty(fAngle_base);
    alt = tnsSwingSearch::empty(fAngle_base);
    // Cleared before the early returns, so a search that ends there cannot leave the contact of a
    // previous one standing.
    flags &= ~kFLAG_CONTACT;
    float best = 9999.0f, altBest = 9999.0f;
    long rankLimit = 999;
    bool found = false;
    _sVector3d altBall{};

    // 2. where the motions carry the body meanwhile
    const _sVector3d drift = getMoveElementsAfterBlend();

    const ball* b = strokes::ball0();
    const match* m = strokes::theMatch();
    if (b == nullptr || apSwingData[0] == nullptr) return;
    // 3. a serve is met only by its receiver
    const uint32_t serveFlight = ball::kST_LOCUS | ball::kST_SERVE;
    if ((b->ulState_ & serveFlight) == serveFlight && m != nullptr && m->getReceiver() != slPlno) return;

    // 4. what every trial shares
    const tnsPlayerTuning& tu = strokes::tuning();
    const strokes::Court court = strokes::court();
    // How far the body is turned from the motion's angle. From 135 degrees only kSW_TURNED records
    // qualify, below 90 the kSW_NOT_UNTURNED ones drop out, and between the two neither rule
    // applies.
    const float turned = std::fabs(subAngle(vRot.y, fAngle_motion));
    const uint32_t required = turned >= 0.75f * _sMath::PI ? kSW_TURNED : 0u;
    uint32_t excluded = turned < 0.5f * _sMath::PI ? kSW_NOT_UNTURNED : 0u;
    // Bans share the exclusion mask, so one banned bit removes every record carrying it.
    if (slPlayer == 4 && pAi != nullptr) excluded |= pAi->ulBanFlags;
    const tnsPlayerData& roster = *pPlayerData;
    // Forehand and backhand bits share one mask, and a record passes on a single match. A style
    // other than 0 or 1 adds no bit.
    uint32_t style = 0;
    if (roster.slStyle_fore == 0) style |= kSW_FORE_0;
    if (roster.slStyle_fore == 1) style |= kSW_FORE_1;
    if (roster.slStyle_back == 0) style |= kSW_BACK_0;
    if (roster.slStyle_back == 1) style |= kSW_BACK_1;
    // A lob opens the records of both buttons and a drop those of B. With no shot flag the mask
    // stays 0, no record passes and both results stay empty.
    uint32_t buttons = 0;
    if (flags & kFLAG_SHOT_A) buttons |= kSW_BUTTON_A;
    if (flags & kFLAG_SHOT_B) buttons |= kSW_BUTTON_B;
    if (flags & kFLAG_LOB) buttons |= kSW_BUTTON_A | kSW_BUTTON_B;
    if (flags & kFLAG_DROP) buttons |= kSW_BUTTON_B;
    // The range check keeps the shift defined; a character outside 0..31 can use only records
    // without a character mask.
    const uint32_t chara = slChara >= 0 && slChara < 32 ? 1u << slChara : 0u;
    const float ballSpeed = b->getBallSpeed().getLength();
    const float side = signOf(vPos.z);
    const float hand = roster.slHand < 0 ? -1.0f : 1.0f;
    const float scale = vBody_scale.y;
    const float now = b->fCursor_;
    const long last = std::max(b->slLocus_num_, 1L) - 1;
    // The second bounce, held inside the stored flight, doubles as the fallback meeting time
    // wherever the ball never reaches a depth.
    const long b1 = b->slBound_frame_[0], b2 = std::clamp(b->slBound_frame_[1], 0L, last);
    const long mid = (b1 + b2) / 2;
    const float ballZ = b->getBallInfo()->pos.z;
    const float speedRate = tu.fMotion_speed > 0.0f ? tu.fMotion_speed : 1.0f;
    auto locusAt = [&](long i) { return b->locus_[std::clamp(i, 0L, last)]; };
    auto zTime = [&](float z) {
        const long t = b->getLocusTimeZLine(z);
        return t < 0 ? b2 : t;
    };

    // 5. yaw trials: facing the net first, then around the current yaw
    const float saved = vRot.y;
    // Steps in whole degrees: 0 (facing the net), +5, -5, +10, ... -30.
    for (long deg = 0; deg == 0 || (std::labs(deg) <= kMAX_STEP_DEG && !found); deg = deg > 0 ? -deg : kSTEP_DEG - deg) {
        const float step = static_cast<float>(deg) * _sMath::PI / 180.0f;
        // The first trial uses fAngle_base and the later ones step away from the current yaw. The
        // loop tests found only between yaws, so all records of the yaw that gave the first hit
        // still compete.
        const float yaw = deg == 0 ? fAngle_base : saved + step;
        // 5.1 the body's place
        _sVector3d p = vPos + turn(yaw, drift);
        // Keeps the predicted place on the player's own half and at least kNET_NEAR_LIMIT from the
        // net, even if the drift would carry the body across.
        if (!onHalf(p.z, side) || std::fabs(p.z) < kNET_NEAR_LIMIT) p.z = side * kNET_NEAR_LIMIT;
        const float D = std::fabs(p.z);
        // 5.2
        const long t0 = b->getLocusTimeZLine(p.z);

        // 5.3 records
        for (long i = 0; i < kSWING_RECORDS; ++i) {
            const tnsSwingData& s = apSwingData[0][i];
            if (s.slMotion == -1) break;
            const uint32_t f = s.ulFlag;
            if (!usable(s)) continue;
            if (apAnimation == nullptr || s.slMotion < 0 || s.slMotion >= kBODY_MOTIONS ||
                apAnimation[s.slMotion] == nullptr)
                continue;
            if (s.slRank > rankLimit || (f & required) != required || (f & excluded) != 0) continue;
            if ((f & buttons) == 0 || (f & style) == 0) continue;
            if (s.ulChara_mask != 0 && (s.ulChara_mask & chara) == 0) continue;
            if (static_cast<float>(std::labs(deg)) > s.fTurn_limit) continue;
            // Such a record is a last resort: it needs a ball that never reaches the body's depth
            // and no primary swing so far.
            if ((f & kSW_NEVER_REACHED) && !(t0 == -1 && !found)) continue;
            const tnsSwingIKInfo* ik = getSwingIKInfo(&s);

            // 5.4 entries
            for (long k = 0; k < 3; ++k) {
                // Entry 0 is always tried; a zero in a later slot ends the list.
                if (k > 0 && s.alEntryFrame[k] == 0) break;
                const float e = std::trunc(static_cast<float>(s.alEntryFrame[k]) / speedRate);
                // Frames from this entry to the impact. The built-in record 0 has entries 0, 15,
                // 30 and impact 50, so at motion speed 1 they leave 50, 35 and 20 frames.
                const float F = std::trunc(static_cast<float>(s.slImpactFrame) / speedRate) - e;
                const _sVector3d ofs = s.avImpactOfs[k];
                const _sVector3d I = p + turn(yaw, {ofs.x * scale * hand, ofs.y * scale, ofs.z * scale});
                if (!onHalf(I.z, side)) continue;
                if (f & kSW_RUNNING) {
                    if (std::fabs(I.x) > tu.fRunning_max_x) continue;
                    if (!tu.bRunning_always && !strokes::receiverReceived()) continue;
                }
                long ti = b->getLocusTimeZLine(I.z);
                _sVector3d B = locusAt(ti < 0 ? b2 : ti).pos;
                float d2 = (I - B).getLengthSq();
                // The crossing of the impact depth is only a first guess. If it is within reach,
                // the flight through the depth range of the reach is scanned for the point nearest
                // the racket, which then replaces both ball place and time.
                if (inReach(B - I, s.vReach)) {
                    const long from = std::max(zTime(I.z - side * s.vReach.z), 0L);
                    const long to = std::min(zTime(I.z + side * s.vReach.z), last + 1);
                    for (long j = from; j < to; ++j) {
                        // Skips flight points on the side of the bounce this record may not play.
                        if (!(f & (j < b1 ? kSW_BEFORE_BOUNCE : kSW_AFTER_BOUNCE))) continue;
                        const _sVector3d L = b->locus_[j].pos;
                        if (!onHalf(L.z, side) || !inReach(L - I, s.vReach)) continue;
                        const float l2 = (I - L).getLengthSq();
                        if (l2 < d2) ti = j, B = L, d2 = l2;
                    }
                }
                if (!onHalf(B.z, side)) continue;
                if ((f & kSW_NOT_NEAR_BALL) && onHalf(ballZ, side) && std::fabs(ballZ) < D) continue;
                // A local copy, because the cases below may override the rank while the table
                // record has to stay as it is.
                long rank = s.slRank;
                bool special = false;
                float frames;
                if (ti < 0) {
                    frames = static_cast<float>(b2) - now;
                } else {
                    const bool early = b1 <= ti && ti <= mid;
                    if ((f & kSW_NOT_EARLY) && early) continue;
                    if ((f & kSW_ONLY_EARLY) && !early) continue;
                    if (ti < b1) {
                        if (f & kSW_SMASH) {
                        } else if (f & kSW_BEFORE_BOUNCE) {
                            // A volley well behind the service line needs a ball of at least
                            // kVOLLEY_BALL_SPEED; nearer the net a slower ball is accepted too,
                            // but only at a low impact point.
                            if (std::fabs(I.z) > court.service + 20.0f) {
                                if (ballSpeed < kVOLLEY_BALL_SPEED) continue;
                            } else if (ballSpeed < kVOLLEY_BALL_SPEED && I.y > kLOW_VOLLEY_Y) {
                                continue;
                            }
                        } else {
                            // A ground stroke may take the ball before its bounce only if the ball
                            // is slow and the impact is deep or high. It then gets rank 8 and is
                            // barred from the alternative.
                            if (!(ballSpeed < tu.fNoBounce_ball_speed)) continue;
                            if (std::fabs(I.z) <= court.service + 20.0f && !(I.y > kLOW_VOLLEY_Y)) continue;
                            rank = 8;
                            special = true;
                        }
                    } else {
                        if (!(f & kSW_AFTER_BOUNCE)) continue;
                        if (f & kSW_SMASH) rank = 8;
                    }
                    if (f & kSW_RISING) {
                        if (!early || D > court.baseline + kRISING_OK_SPAN || ballSpeed < tu.fRising_ball_speed)
                            continue;
                    }
                    frames = static_cast<float>(ti) - now;
                }

                // 5.5 scoring
                const long impactIndex = ti < 0 ? b2 : ti;
                // Fewest frames the swing needs at its fastest playback: 35 frames at a maximum of
                // 1.5 need about 23.3.
                const float least = F / s.fMax_speed;
                // Writes the fields both results share. Frames, speed and bounce are left to the
                // caller, because the alternative may stretch its time beyond the ball's.
                auto fill = [&](tnsSwingSearch& r, const _sVector3d& handPoint) {
                    r.slSwing = static_cast<int32_t>(i);
                    r.slTable = 0;
                    r.fAngle = yaw;
                    r.slBallTime = static_cast<int32_t>(std::trunc(now));
                    r.slImpactIndex = static_cast<int32_t>(impactIndex);
                    r.fStartFrame = e;
                    r.vImpact = I;
                    r.slEntry = static_cast<int32_t>(k);
                    r.vBall = B;
                    r.vHandPos = p + turn(yaw, mirrored(handPoint, hand));
                    r.vRacketPos = r.vHandPos + turn(yaw, ik != nullptr ? mirrored(ik->vIKRacket, hand) : _sVector3d{});
                    r.pSwingData = &s;
                };
                const _sVector3d handPoint = ik != nullptr ? ik->avIKHand[k] : _sVector3d{};
                if (!found && !special && !((f & kSW_RUNNING) && frames <= 0.0f) && !(f & kSW_NEVER_ALT)) {
                    // A late swing is given the time it needs: with 10 frames left and 23.3
                    // needed, T is 23.3 and the speed is the maximum.
                    const float T = std::max(frames, least);
                    const float speed = T > 0.0f ? F / T : 0.0f;
                    if (T > 0.0f && std::fabs(B.y - I.y) < 10.0f && !(k == 0 && (f & kSW_ALT_FAST) && !(speed > 1.0f))) {
                        // Distance grows by 5 percent per frame of lateness and shrinks by 20
                        // percent per later entry: 6 units, 10 frames late, entry 1 gives 6 * 1.5
                        // * 0.8 = 7.2.
                        const float score = (I - B).getLength() * (1.0f + 0.05f * std::fabs(T - frames)) *
                                            (1.0f - 0.2f * static_cast<float>(k));
                        if (score < altBest) {
                            altBest = score;
                            fill(alt, handPoint);
                            alt.slImpactFrames = static_cast<int32_t>(std::trunc(T));
                            alt.fSpeed = speed;
                            alt.bBounced = (0 < ti && ti <= b1) ? 0 : 1;
                            altBall = B;
                        }
                    }
                }
                // From here on only a swing that can arrive in time counts: at least 3 frames left
                // and no more speed than the record allows.
                if (frames < 3.0f || least > frames || (f & kSW_NEVER_PRIMARY)) continue;
                if ((f & kSW_START_TIME) && ti >= 0 && std::trunc(now) + least > static_cast<float>(ti)) continue;
                // Needed again because the crossing point may have been kept although it lies
                // outside the reach; the alternative above tolerates that.
                if (!inReach(B - I, s.vReach)) continue;
                if (!(f & kSW_SMASH)) {
                    // Checks the arm's line as well: the point 9 units from the reach base towards
                    // the impact must lie within 10 units of the ball. The length test avoids
                    // dividing by zero.
                    const _sVector3d Q = p + turn(yaw, mirrored(s.avReachBase[k], hand));
                    const _sVector3d toward = I - Q;
                    const float len = toward.getLength();
                    const _sVector3d at = len > 0.0f ? Q + toward * (9.0f / len) : Q;
                    if ((at - B).getLengthSq() > 100.0f) continue;
                }
                const float score = (I - B).getLength() + afOfsLen[std::clamp(rank, 0L, 9L)];
                if (!(score < best || (!found && 0 <= ti && ti < b2))) continue;
                fill(prim, handPoint);
                // A meeting at the second bounce is planned one frame sooner.
                prim.slImpactFrames = static_cast<int32_t>(std::trunc(frames)) - (impactIndex == b2 ? 1 : 0);
                prim.bBounced = impactIndex > b1 ? 1 : 0;
                // Cannot exceed fMax_speed, since frames is at least F / fMax_speed here.
                prim.fSpeed = F / frames;
                ballAtImpact = B;
                flags |= kFLAG_CONTACT;
                best = score;
                // Later records may rank at most 4 above the current best: after a rank 2 hit,
                // rank 7 is skipped. The limit follows each new best, so it can rise again.
                rankLimit = rank + 4;
                found = true;
            }
        }
    }

    // 6. no swing in time: the best late one
    if (!found && alt.slSwing >= 0) {
        prim = alt;
        prim.vBall = altBall;
        ballAtImpact = altBall;
        prim.bAlternative = 1;
        flags &= ~kFLAG_CONTACT;
    } else {
        prim.bAlternative = 0;
    }

    // 7. power and miss of a swing in time
    if (flags & kFLAG_CONTACT) {
        // Power builds with each frame until impact, capped at 1: a gain of 0.4 over 30 frames at
        // frame scale 1 adds 0.2.
        prim.fPower = std::min(calcSwing_power_first() + prim.pSwingData->fPower_gain / 60.0f * strokes::frameScale() *
                                                             static_cast<float>(prim.slImpactFrames),
                               1.0f);
        prim.fMissX = prim.fMissZ = 0.0f;
        ball* hit = strokes::ball0();
        hit->calcMiss(prim.fMissX, prim.fMissZ, locusAt(prim.slImpactIndex).vec, prim.bBounced, prim.fPower,
                      *prim.pSwingData, roster, _sVector3d{}, 0.0f);
    }

    // 8. a drop shot is a ground stroke
    if ((flags & kFLAG_DROP) && prim.slSwing >= 0 && prim.bBounced == 0) flags &= ~kFLAG_DROP;
}
