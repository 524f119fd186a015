// player_ai: construction, the per-match and per-point set-up, the frame
// step with its gates (move-all, point over, out ball, give-up) and the
// eight modes.
#include "game/ai/AiPlayerReads.h"
#include "game/ai/PlayerAi.h"

#include <cmath>
#include <cstring>

#include "game/ai/AiCourt.h"
#include "game/ai/AiTactics.h"
#include "game/ai/AiLearn.h"
#include "game/ball/Ball.h"
#include "game/core/MtrMath.h"
#include "game/core/Tennis.h"
#include "game/match/Match.h"
#include "game/player/Player.h"
#include "game/player/PlayerManager.h"
#include "src/system/System.h"

using _sSerial::_sVector3d;
using aicourt::crossingIndex;
using aicourt::entryAt;
using aicourt::signOf;

namespace {

player* slotPlayer(long slot) {
    if (g_pTennis == nullptr || g_pTennis->pPlayer_ == nullptr) return nullptr;
    // The mask wraps the number into 0..3, so callers can add 2 for a partner: slot 3 gives 5,
    // which becomes slot 1.
    return g_pTennis->pPlayer_[slot & 3];
}

float frameScale() { return g_pTennis != nullptr ? g_pTennis->fSpeedScale_ : 1.0f; }

// The receiver's x: halfway between where the lines from the server S
// toward the middle of the service line and toward the far sideline at
// rate x the service line's depth cross the receiver R's depth.
float receiverX(const _sVector3d& S, const _sVector3d& R, float rate) {
    // Both target points lie on the side of the net opposite the server. For S at (10, -120), R at
    // depth 120 and rate 0.8, the middle line aims at (0, 64) and reaches about x -3.0, the wide
    // line aims at (-41.15, 51.2) and reaches about -61.7, so the receiver stands near -32.4.
    const float zS = -signOf(S.z) * 64.0f;
    const float xF = -signOf(S.x) * 41.15f;
    const _sVector3d c1 = mtrMath::getLineCrossPos(S, _sVector3d{0.0f, 0.0f, zS} - S, R, ai_tactics::vX_);
    const _sVector3d c2 = mtrMath::getLineCrossPos(S, _sVector3d{xF, 0.0f, rate * zS} - S, R, ai_tactics::vX_);
    return (c1.x + c2.x) * 0.5f;
}

}  // namespace

// Matches one exact bit pattern, the negative quiet NaN with an empty payload; other NaNs give
// false. The bits are compared because a NaN is unequal even to itself as a float.
bool isInd(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits == 0xFFC00000u;
}

player_ai::player_ai() : random(_sSystem::getTime()) {}

player_ai::~player_ai() { ai_tactics::detach(pTactics); }

const match* player_ai::theMatch() const { return g_pTennis != nullptr ? g_pTennis->pMatch_ : nullptr; }
const ball* player_ai::theBall() const { return g_pTennis != nullptr ? g_pTennis->pFirstBall_ : nullptr; }

// The brain reads vPos_old, not vPos, so code that places the player directly has to write both.
const _sVector3d& player_ai::pos() const { return pPlayer->vPos_old; }

// ---- life cycle ----

void player_ai::init(player* p) {
    pPlayer = p;
    const long slot = p->slPlno & 3;
    pPartner = slotPlayer(slot + 2);
    // Odd and even slots are opposite sides: slots 0 and 2 face slot 1, slots 1 and 3 face slot 0.
    // These pointers are set before the assignment below because ai_tactics::setAI copies them.
    pAdversary = slotPlayer(1 - slot % 2);
    pAdversaryPartner = pAdversary != nullptr ? slotPlayer(pAdversary->slPlno + 2) : nullptr;
    if (g_pTennis != nullptr && g_pTennis->isChallenge())
        assignChallenge();
    else
        assignArcade();
    pointCount = -2;
    bDoubles = g_pTennis != nullptr && g_pTennis->slPlayerNum_ == 4;
    if (g_pTennis != nullptr && g_pTennis->pAiLearn_ != nullptr) g_pTennis->pAiLearn_->initPerCredit(slot);
}

// Sets the brain up for a point. The mode is assigned directly instead of through changeMode, so
// the old mode's term operation does not run and the new mode does not act yet. The tactics must
// already be attached, since they are called without a null test.
void player_ai::initPerPoint() {
    const match* m = theMatch();
    const long slot = pPlayer->slPlno & 3;
    const long server = m != nullptr ? m->getServer() : 0;
    const long receiver = m != nullptr ? m->getReceiver() : 1;
    long chosen;
    if (server == slot)
        chosen = kMODE_SERVE;
    else if (server % 2 == slot % 2)
        chosen = kMODE_SERVE_WAIT;
    else if (receiver == slot)
        chosen = kMODE_RECEIVE;
    else
        chosen = kMODE_RECEIVE_WAIT;
    mode = static_cast<int32_t>(chosen);

    vTarget = vMove = _sVector3d{};
    slTargetKind = -1;
    // The counters are cleared before initMode, so values the mode's init sets are kept.
    modeCounter = modeTimer = swingFreeze = chaseDelay = swingWait = 0;
    slReserveMode = -1;
    bPointOver = bBallOut = bGiveUp = false;
    slGiveUpKind = -1;
    slServeKind = -1;
    fServePower = 0.0f;
    initMode();

    std::memcpy(afChara, afCharaBase, sizeof afChara);

    // A second serve after a fault does not count as a new point.
    if (m != nullptr && !(m->isStatus_judge() && m->isStatus_demo()) && !m->isFault()) ++pointCount;

    if (mode == kMODE_RECEIVE && m != nullptr) {
        pPlayer->vPos.x = receiverX(m->getPlayerPosition(server), m->getPlayerPosition(slot), 0.8f);
        // pos() reads vPos_old, so it has to follow the new x at once.
        pPlayer->vPos_old.x = pPlayer->vPos.x;
    }

    pTactics->desideFormation();
    pTactics->initPerPoint();
}

void player_ai::setKey() {
    const tnsKeyData k{key.vDir, key.cButton_a, key.cButton_b, key.cButton_c, key.cButton_d};
    pPlayer->setKey(k);
}

// ---- the frame ----

void player_ai::exec() {
    // The keys are cleared before the gates, so a frame that returns early leaves neutral input
    // and the previous frame's keys are still kept in keyPrev.
    keyPrev = key;
    key.vDir = _sVector3d{};
    key.cButton_a = key.cButton_b = key.cButton_c = key.cButton_d = 0;

    const playerManager* pm = g_pTennis != nullptr ? g_pTennis->pPlayerManager_ : nullptr;
    if (pm == nullptr || !pm->isMove_all() || bPointOver) return;
    const match* m = theMatch();
    const ball* b = theBall();
    if (m == nullptr || b == nullptr || pTactics == nullptr) return;

    if (bBallOut) {
        // The out-ball state lasts while the ball is still coming to this side. Once it is not,
        // the flag falls and the frame goes on normally. In doubles a player who is not chasing
        // also goes on to the normal mode.
        if (!isOffensive()) {
            bBallOut = false;
        } else if (!bDoubles || mode == kMODE_CHASE) {
            runToOutBallStop(*b);
            return;
        }
    }

    if (bGiveUp) {
        // Giving up is confirmed anew in each frame; when checkGiveUp turns false, play resumes in
        // this same frame. While it holds, the player still runs toward the ball's path at its own
        // depth, but only until the cursor reaches 30.
        if (pTactics->checkGiveUp()) {
            if (b->fCursor_ < 30.0f) {
                setMove(b->getLocusPosZLine(pos().z)->pos);
                setKey_Move(false);
            }
            return;
        }
        bGiveUp = false;
    }

    const float time = b->fCursor_;
    if (m->isStatus_judge() || m->isStatus_demo() ||
        (time > 3.0f && (entryAt(*b, static_cast<long>(time - 3.0f)).flag & kBALL_EV_POINT_OVER) != 0)) {
        bPointOver = true;
        return;
    }

    // The frame that detects an out ball or a give-up presses nothing; the branches above act on
    // the flag from the next frame.
    if (pTactics->judgeBallOut()) {
        bBallOut = true;
        return;
    }
    if (pTactics->judgeGiveUp()) {
        bGiveUp = true;
        return;
    }

    // Runs before the mode so that a decision made here can take effect in this frame.
    pTactics->desideDoublesTactics();
    execMode();
    execCommand();
    ++slExecCount;
}

void player_ai::runToOutBallStop(const ball& b) {
    const match* m = theMatch();
    const float w = m != nullptr ? m->getCourtWidth() : 41.15f;
    const _sVector3d b1 = b.getLocusPosBoundPer(1.0f)->pos;
    const float ax = std::fabs(b1.x), az = std::fabs(b1.z);
    _sVector3d dest;
    // A near miss is a first bounce less than 4 outside the sideline or less than 10 behind the
    // baseline at 118.85. The player then heads 10 units past the bounce along the ball's ground
    // direction. From a bounce at (0, 120) with the ball at (3, 124) half an arc later, the step
    // is (6, 8) and the destination (6, 128).
    if ((ax > w && ax < w + 4.0f) || (az > 118.85f && az < 128.85f)) {
        const _sVector3d b15 = b.getLocusPosBoundPer(1.5f)->pos;
        _sVector3d d{b15.x - b1.x, 0.0f, b15.z - b1.z};
        const float len = std::sqrt(d.x * d.x + d.z * d.z);
        // A ball with no ground movement between the two samples keeps a zero step, which avoids a
        // division by zero.
        if (len > 0.0f) d = d * (10.0f / len);
        dest = {b1.x + d.x, b1.y, b1.z + d.z};
    } else {
        if (!(b.fCursor_ < 30.0f + afChara[79])) return;
        const long t = crossingIndex(b, pos().z);
        // Takes the next multiple of ten after the crossing, so the destination holds still while
        // the crossing index shifts a little: 47 gives 50, and 50 gives 60.
        dest = entryAt(b, (t / 10) * 10 + 10).pos;
    }
    // Stops 15 units beside the ball, on the side the player comes from: from x 0 toward a ball at
    // 50 the destination is 35.
    dest.x -= 15.0f * signOf(dest.x - pos().x);
    setMove(dest);
    setKey_Move(false);
}

// ---- the mode machine ----

namespace {

// Each mode's init, exec and term operation, by mode number.
struct ModeOps {
    void (player_ai::*init)();
    void (player_ai::*exec)();
    void (player_ai::*term)();
};
// modeOps indexes this table directly, so the rows must stay in the order of the mode numbers.
const ModeOps kMODES[] = {
    {&player_ai::initServe, &player_ai::execServe, &player_ai::termServe},
    {&player_ai::initServeWait, &player_ai::execServeWait, &player_ai::termServeWait},
    {&player_ai::initReceive, &player_ai::execReceive, &player_ai::termReceive},
    {&player_ai::initReceiveWait, &player_ai::execReceiveWait, &player_ai::termReceiveWait},
    {&player_ai::initDefence, &player_ai::execDefence, &player_ai::termDefence},
    {&player_ai::initChase, &player_ai::execChase, &player_ai::termChase},
    {&player_ai::initChaseWait, &player_ai::execChaseWait, &player_ai::termChaseWait},
    {&player_ai::initSwing, &player_ai::execSwing, &player_ai::termSwing},
};

// The operations of a mode; null for none (8).
const ModeOps* modeOps(int32_t mode) { return mode >= 0 && mode < player_ai::kMODE_NONE ? &kMODES[mode] : nullptr; }

}  // namespace

void player_ai::initMode() {
    if (const ModeOps* ops = modeOps(mode)) (this->*ops->init)();
}

void player_ai::execMode() {
    if (const ModeOps* ops = modeOps(mode)) (this->*ops->exec)();
}

void player_ai::finishMode() {
    if (const ModeOps* ops = modeOps(mode)) (this->*ops->term)();
}

// Ends the old mode while its number is still current, then clears the timers before the new init
// so that what it sets survives. swingFreeze, chaseDelay and swingWait are not cleared, so callers
// decide them first and the new mode finds them. Since the new mode may already have acted on
// return, callers leave their own handler right after this call.
void player_ai::changeMode(long m) {
    finishMode();
    modeTimer = 0;
    modeCounter = 0;
    mode = static_cast<int32_t>(m);
    initMode();
    // The new mode acts in this frame, unless this frame already chained
    // too many changes: then it acts from the next.
    if (chain_ >= kMODE_CHAIN_LIMIT) return;
    // The depth counts nested changes, because execMode may call changeMode again; it is taken
    // back on the way out.
    ++chain_;
    execMode();
    --chain_;
}

void player_ai::reserveMode(long m) {
    // A request for the current mode is ignored and leaves an earlier reservation standing.
    if (m != mode) slReserveMode = static_cast<int32_t>(m);
}

// Reading consumes the reservation, even when the caller then finds it is not the mode it looks
// for.
long player_ai::getReserveMode() {
    const long r = slReserveMode;
    slReserveMode = -1;
    return r;
}

// The frame count is scaled by the game speed and truncated: 15 at a scale of 0.5 gives 7.
void player_ai::setModeTimer(long n) { modeTimer = static_cast<int32_t>(static_cast<float>(n) * frameScale()); }
void player_ai::setModeCounter(long n) { modeCounter = static_cast<int32_t>(static_cast<float>(n) * frameScale()); }

// ---- what the modes read ----

bool player_ai::isOffensive() const {
    const ball* b = theBall();
    if (b == nullptr || pPlayer == nullptr) return false;
    if ((b->ucHitter_ & 1) == (pPlayer->slPlno & 1)) return false;
    return signOf(pos().z) == signOf(b->getBallInfo()->vec.z);
}

namespace {

// One count-down of a counter that holds while the player's swing has not
// passed the record's release frame (less the margin).
bool meltCounter(int32_t& counter, const player& p, float margin) {
    if (counter <= 0) return false;
    float frame = 0.0f;
    // With a release frame of 30 and a margin of 10, the counter holds up to swing frame 20 and
    // runs after it. A held counter reports true without losing a frame.
    const bool held = (p.ulFlag & player_ai::kPL_SWINGING) != 0 && aiplayer::swingAnimFrame(p, frame) &&
                      p.swingSearch.pSwingData != nullptr &&
                      !(frame > aiplayer::releaseFrame(*p.swingSearch.pSwingData) - margin);
    if (held) return true;
    // The step that reaches zero already reports false, so a counter of 1 does not block the frame
    // it is melted in.
    return --counter > 0;
}

}  // namespace

bool player_ai::meltSwingFreeze() { return meltCounter(swingFreeze, *pPlayer, 0.0f); }
// The margin lets the wait start running ten swing frames before the freeze does.
bool player_ai::meltSwingWait() { return meltCounter(swingWait, *pPlayer, 10.0f); }

void player_ai::clearScore() {
    score.vTarget = {0.0f, 0.0f, 64.0f};
    score.slSwing = 0;
    score.fTotal = -1.0f;
}

// ---- the modes ----

void player_ai::initServe() {
    // With kind -1 pressToss and pressHit press nothing, until a serve kind is chosen.
    slServeKind = -1;
    pTactics->desideTossUpTime();
}

// Kinds 0 and 1 share the toss button and differ only at the hit. Kind 3 also holds the lever
// toward the player's own end, and pressHit has no button for it.
void player_ai::pressToss() {
    switch (slServeKind) {
        case 0:
        case 1: key.cButton_a = 1; break;
        case 2: key.cButton_b = 1; break;
        case 3:
            key.cButton_c = 1;
            key.vDir = {0.0f, 0.0f, signOf(pos().z)};
            break;
        default: break;
    }
}

void player_ai::pressHit() {
    switch (slServeKind) {
        case 0: key.cButton_a = 1; break;
        case 1:
        case 2: key.cButton_b = 1; break;
        default: break;
    }
}

void player_ai::execServe() {
    switch (pPlayer->cServe_seq) {
        case 2:
            // The timer keeps falling below zero, so aim and toss are repeated in each frame until
            // the serve sequence leaves step 2.
            if (--modeTimer <= 0) {
                pTactics->desideServeAim();
                pressToss();
            }
            break;
        case 3:
            if (slServeKind == 3) key.vDir = {0.0f, 0.0f, signOf(pos().z)};
            break;
        case 4:
            setKey_Target_Serve();
            // The hit is pressed as soon as the gauge plus what it still adds before contact
            // reaches the wanted power: for 80 wanted, a gauge of 70 with 10 to add is enough.
            if (pPlayer->fServe_power + pPlayer->getAddServePower() >= fServePower) pressHit();
            break;
        case 5:
            // Decided before the change because defence acts in the same frame and tests the
            // freeze at once.
            pTactics->desideSwingFreeze(0.5f);
            changeMode(kMODE_DEFENCE);
            break;
        default: break;
    }
}

void player_ai::execServeWait() {
    if (pPartner != nullptr && pPartner->cServe_seq == 5) {
        pTactics->desideSwingFreeze(0.3f);
        changeMode(kMODE_DEFENCE);
    }
}

void player_ai::receivingPlace(float depthRate) {
    const match* m = theMatch();
    const player* server = m != nullptr ? slotPlayer(m->getServer()) : nullptr;
    if (server == nullptr) return;
    // Moves sideways only, keeping the present depth. The rate of 0.75 used by execReceive aims
    // the wide line shorter than the 0.8 of the point's start, which puts the receiver slightly
    // wider.
    setMove({receiverX(server->vPos, pPlayer->vPos, depthRate), 0.0f, pPlayer->vPos.z});
    setKey_Move(false);
}

void player_ai::execReceive() {
    const match* m = theMatch();
    const player* server = m != nullptr ? slotPlayer(m->getServer()) : nullptr;
    if (server == nullptr) return;
    switch (server->cServe_seq) {
        case 1: break;
        case 2: receivingPlace(0.75f); break;
        case 4: {
            const long left = aicourt::toFrames(server->getLastServeFrame());
            const long at = aicourt::toFrames(afChara[16]);
            // Both sides are whole frames, so the countdown to the hit meets equality when
            // afChara[16] frames are left. The move is decided there and merely checked
            // afterwards; before that the player keeps its earlier destination.
            if (left == at)
                pTactics->desideReceiveMove();
            else if (left < at)
                pTactics->checkReceiveMove();
            setKey_Move(false);
            break;
        }
        default: {
            const ball* b = theBall();
            // This branch also takes sequence steps before the hit, such as 3, so the ball's own
            // state tells whether the serve has been struck.
            if (b != nullptr && (b->ulState_ & kBALL_WAIT_SERVE) != 0) break;
            // The delay must be set before the change, because initChase reads it to decide
            // whether to choose a position now.
            pTactics->desideChaseDelay();
            pTactics->desideSwingWait();
            changeMode(kMODE_CHASE);
            break;
        }
    }
}

void player_ai::execReceiveWait() {
    const match* m = theMatch();
    const player* server = m != nullptr ? slotPlayer(m->getServer()) : nullptr;
    if (server != nullptr && server->cServe_seq == 5) changeMode(kMODE_CHASE_WAIT);
}

void player_ai::initDefence() {
    pTactics->updateCharaData();
    pTactics->desideBaseTactics();
}

void player_ai::execDefence() {
    if (isOffensive()) {
        pTactics->desideChaseDelay();
        pTactics->desideSwingWait();
        // Runs before the reservation is read, so a chase it reserves is taken here. Without a
        // chase reservation the player waits.
        pTactics->desideChasePerson();
        changeMode(getReserveMode() == kMODE_CHASE ? kMODE_CHASE : kMODE_CHASE_WAIT);
        return;
    }
    if (meltSwingFreeze()) return;
    pTactics->checkBaseTactics();
    pTactics->execDefenceMove();
    setKey_Move(false);
}

void player_ai::initChase() {
    // With a delay pending the choice is left to execChase, which makes it in the frame the delay
    // reaches zero.
    if (!(chaseDelay > 0)) pTactics->desideChasePos();
}

// Contact comes first, then a swing under way, then a reserved hand-over to the partner; each ends
// the frame's decisions. After that the freeze blocks movement, the delay blocks position checks
// and the wait blocks the normal swing, independently of one another.
void player_ai::execChase() {
    if (pPlayer->ulFlag & kPL_CONTACT) {
        changeMode(kMODE_SWING);
        return;
    }
    if (pPlayer->ulFlag & kPL_SWINGING) {
        setKey_Move(false);
        return;
    }
    if (getReserveMode() == kMODE_CHASE_WAIT) {
        changeMode(kMODE_CHASE_WAIT);
        return;
    }
    const bool frozen = meltSwingFreeze();
    bool delaying = false;
    if (chaseDelay > 0) {
        if (--chaseDelay == 0)
            pTactics->desideChasePos();
        else
            delaying = true;
    }
    const bool waiting = meltSwingWait();
    if (!delaying) pTactics->checkChasePos();

    const ball* b = theBall();
    if (b != nullptr) {
        const float pz = pos().z;
        const long t = crossingIndex(*b, pz);
        // Whole frames left until the ball crosses the player's depth; negative once it has
        // passed.
        const float dt = static_cast<float>(t) - static_cast<float>(static_cast<int>(b->fCursor_));
        const tnsBallLocus& e = entryAt(*b, t);
        const float dx = std::fabs(pos().x - e.pos.x);
        // Positive when the ball's entry lies on the net side of the player: at z 100 an entry at
        // 98 gives 2. The test below accepts from 20 behind to 5 in front.
        const float dz = signOf(pz) * (pz - e.pos.z);
        // A reaching swing for a low ball 10 to 40 to the side that arrives within a third of
        // afChara[79]. It aims at the middle of the opposite court and ignores the swing wait.
        if (dt < afChara[79] / 3.0f && dt >= 0.0f && dx > 10.0f && dx < 40.0f && dz > -20.0f && dz < 5.0f &&
            e.pos.y < 10.0f && pTactics->isAirshotable(0)) {
            setKeySwing(0);
            setTarget({0.0f, 0.0f, -signOf(pz) * 64.0f}, -1);
        }
        if (!waiting) {
            // Search results depend on where ball and player are, so the buffer is reset before
            // this frame's swing test and aim use it.
            pTactics->resetSearchBuff();
            if (b->fCursor_ > 2.0f && pTactics->isStartSwing()) {
                // The score is the hand-over record: cleared here, open to desideAim and
                // execStartSwing, then turned into keys and target.
                clearScore();
                pTactics->desideAim();
                pTactics->execStartSwing();
                setKeySwing(score.slSwing);
                setTarget(score.vTarget, score.slTargetKind);
            }
        }
    }
    if (!frozen) setKey_Move(!delaying);
    ++modeCounter;
}

void player_ai::execChaseWait() {
    if (!isOffensive()) {
        pTactics->desideSwingFreeze(0.7f);
        changeMode(kMODE_DEFENCE);
        return;
    }
    if (pTactics->isChangeChase()) {
        // Both partners change by reservation. This brain picks its own up in a later frame, and
        // the partner's brain does so in its own step, so neither runs the other's mode code.
        reserveMode(kMODE_CHASE);
        if (pPartner != nullptr && pPartner->pAi != nullptr) pPartner->pAi->reserveMode(kMODE_CHASE_WAIT);
        return;
    }
    if (getReserveMode() == kMODE_CHASE) {
        changeMode(kMODE_CHASE);
        return;
    }
    // The counters keep running while waiting, so a later chase does not start with their full
    // length. Unlike in execChase, the freeze does not stop movement here.
    meltSwingFreeze();
    if (chaseDelay > 0) --chaseDelay;
    meltSwingWait();
    pTactics->execChaseWait();
    setKey_Move(false);
    ++modeCounter;
}

void player_ai::execSwing() {
    // After a hit by this side the ball is no longer its to play, which ends the swing mode. The
    // full rate of 1.0 is passed here, against 0.7 from chase wait, 0.5 after a serve and 0.3
    // after the partner's serve.
    if (!isOffensive()) {
        pTactics->desideSwingFreeze(1.0f);
        changeMode(kMODE_DEFENCE);
        return;
    }
    if (pPlayer->ulFlag & kPL_SWINGING) {
        pTactics->checkAim();
        setKey_Target();
        return;
    }
    // The swing has ended but the ball is still coming, so the player takes up the chase again.
    changeMode(kMODE_CHASE);
}
