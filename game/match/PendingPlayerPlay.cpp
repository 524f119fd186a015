// PLACEHOLDER: the least play of the players (game/player/PendingPlayer.h)
// until they land: the manager runs the on-court players; a player moves by
// its key block's stick and swings on its swing button. The serve and the
// returns go through ball 0's shot solving and the match's judgement, and
// every input a replay needs is logged and played back through the replay.
#include <cmath>

#include "game/ball/Ball.h"
#include "game/core/Tennis.h"
#include "game/match/Match.h"
#include "game/match/Replay.h"
#include "game/player/PendingPlayer.h"

using _sSerial::_sVector3d;

namespace {

constexpr int32_t kSWING_MISS = 0;
constexpr int32_t kSWING_SERVE = 1;
constexpr int32_t kSWING_RETURN = 2;
// Frames ahead the swing search looks into ball 0's flight.
constexpr long kSEARCH_FRAMES = 60;
constexpr float kSERVE_HEIGHT = 25.0f;
constexpr float kSERVE_SPEED = 5.0f;
constexpr float kSERVE_DEPTH = 50.0f;
constexpr float kRETURN_SPEED = 6.5f;
constexpr float kRETURN_DEPTH = 95.0f;

replay* theReplay() { return g_pTennis != nullptr ? g_pTennis->pReplay_ : nullptr; }
ball* ballInPlay() { return g_pTennis != nullptr ? g_pTennis->pFirstBall_ : nullptr; }
match* theMatch() { return g_pTennis != nullptr ? g_pTennis->pMatch_ : nullptr; }
float farSide(float z) { return z < 0.0f ? 1.0f : -1.0f; }

// The match reads and marks the root's first ball itself.
void judgeOnBall(match& m, long slot, bool serve) {
    if (serve)
        m.serve();
    else
        m.judgeShot(slot);
}

}  // namespace

// ---- player ----

void player::init(long slot) {
    plno = slot & 3;
    state_flag = 0;
    swing_frames = 0;
    motion_frame = 0.0f;
    motion_speed = 1.0f;
    reset_key();
    rehashMotion();
}

void player::ready() {
    if (const match* m = theMatch()) position = m->getPlayerPosition(plno);
    state_flag = 0;
    swing_frames = 0;
    reset_key();
}

void player::keyScan() {
    replay* r = theReplay();
    if (r != nullptr && r->isPlaying()) {
        keyScan_replay();
        return;
    }
    reset_key();
    playerManager* pm = g_pTennis != nullptr ? g_pTennis->pPlayerManager_ : nullptr;
    if (pm != nullptr && pm->feed != nullptr) pm->feed(pm->frame, plno, key);
    if (r != nullptr) r->rec_key(plno);
}

void player::keyScan_replay() {
    const replay* r = theReplay();
    const tnsKeyBlock* logged = r != nullptr && on_court != 0 && r->isResimulating() ? r->getKey(r->getCntFrame(), plno)
                                                                                     : nullptr;
    if (logged != nullptr)
        key = *logged;
    else
        reset_key();
}

void player::restoreMoveFlag() {
    const replay* r = theReplay();
    if (r == nullptr || on_court == 0 || !r->isResimulating()) return;
    state_flag = (state_flag & ~kFLAG_MOVE) | (r->getMoveFlag(r->getCntFrame(), plno) & kFLAG_MOVE);
}

void player::restoreSwing() {
    const replay* r = theReplay();
    if (r == nullptr || on_court == 0 || !r->isResimulating()) return;
    if (const tnsSwingSearch* logged = r->getSwing(r->getCntFrame(), plno)) swing = *logged;
    swing_pos = swing.position();
}

void player::exec() {
    if (on_court == 0) return;
    keyScan();
    const bool moving = key.stick_x != 0.0f || key.stick_z != 0.0f;
    position.x += key.stick_x * kMOVE_SPEED;
    position.z += key.stick_z * kMOVE_SPEED;
    state_flag = moving ? (state_flag | kFLAG_MOVE) : (state_flag & ~kFLAG_MOVE);
    if (swing_frames > 0) {
        if (--swing_frames == 0) impact();
    } else if (key.buttons & tnsKeyBlock::kSWING) {
        playerSwing();
    }
    execMotion();
}

void player::searchSwingMotion(tnsSwingSearch& out, _sVector3d& at) {
    const match* m = theMatch();
    const ball* b = ballInPlay();
    if (m != nullptr && m->getStatus() == match::kSTATUS_READY && m->getServer() == plno) {
        at = position + _sVector3d{0.0f, kSERVE_HEIGHT, 0.0f};
        out.set(kSWING_SERVE, 1, at);
        return;
    }
    if (b != nullptr && (b->ulState_ & ball::kST_LOCUS) != 0) {
        const long now = static_cast<long>(b->fCursor_);
        for (long i = now + 1; i < b->slLocus_num_ && i <= now + kSEARCH_FRAMES; ++i) {
            const _sVector3d& p = b->locus_[i].pos;
            if (std::fabs(p.z - position.z) < kREACH && std::fabs(p.x - position.x) < kREACH) {
                at = p;
                out.set(kSWING_RETURN, static_cast<int32_t>(i - now), at);
                return;
            }
        }
    }
    at = position;
    out.set(kSWING_MISS, 10, at);
}

void player::playerSwing() {
    replay* r = theReplay();
    if (r != nullptr) r->setReplay_swing();
    if (r != nullptr && r->isResimulating()) {
        restoreMoveFlag();
        restoreSwing();
    } else {
        searchSwingMotion(swing, swing_pos);
        if (r != nullptr) {
            r->rec_MoveFlag(plno);
            r->rec_swing(plno);
        }
    }
    swing_frames = swing.frames() > 0 ? swing.frames() : 1;
}

void player::impact() {
    ball* b = ballInPlay();
    match* m = theMatch();
    if (b == nullptr || m == nullptr) return;
    const float aim = key.aim_x;
    if (swing.kind() == kSWING_SERVE) {
        b->resetPos();
        b->vPos_ = swing_pos;
        judgeOnBall(*m, plno, true);
        _sVector3d target{aim, 0.0f, farSide(position.z) * kSERVE_DEPTH};
        b->calcTargetVectorSpeed(target, kSERVE_SPEED, false);
        ++shots;
    } else if (swing.kind() == kSWING_RETURN && (b->vPos_ - swing_pos).getLength() < kREACH) {
        b->ulState_ &= ~ball::kST_SERVE;
        b->ucBound_ = 0;
        judgeOnBall(*m, plno, false);
        _sVector3d target{aim, 0.0f, farSide(position.z) * kRETURN_DEPTH};
        b->calcTargetVectorSpeed(target, kRETURN_SPEED, false);
        ++shots;
    }
}

void player::execMotion() {
    motion_frame += motion_speed;
    anim_frame = motion_frame;
}

void player::rehashMotion() {
    anim_frame = motion_frame;
    anim_speed = motion_speed;
    ++rehashes;
}

void player::setSlowMotionForReplay() {
    const replay* r = theReplay();
    if (r != nullptr && r->isSlow_seq()) motion_speed *= r->getSlow_speed();
}

// ---- playerManager ----

namespace {
template <class F>
void forOnCourt(F&& f) {
    if (g_pTennis == nullptr || g_pTennis->pPlayer_ == nullptr) return;
    for (long i = 0; i < tennis::kPlayers; ++i)
        if (player* p = g_pTennis->pPlayer_[i]; p != nullptr && p->on_court != 0) f(*p, i);
}
}  // namespace

void playerManager::setting() {
    if (g_pTennis == nullptr || g_pTennis->pPlayer_ == nullptr) return;
    for (long i = 0; i < tennis::kPlayers; ++i)
        if (player* p = g_pTennis->pPlayer_[i]) {
            p->plno = i;
            p->on_court = i < g_pTennis->slPlayerNum_ ? 1 : 0;
        }
}

void playerManager::init() {
    ++inits;
    forOnCourt([](player& p, long i) { p.init(i); });
    shown = true;
    frame = 0;
}

void playerManager::ready() {
    ++readies;
    forOnCourt([](player& p, long) { p.ready(); });
    shown = true;
}

void playerManager::exec() {
    ++execs;
    forOnCourt([](player& p, long) { p.exec(); });
    ++frame;
}

void playerManager::draw() {
    ++draws;
    if (!shown) return;
    forOnCourt([](player& p, long) { p.draw(); });
}

void playerManager::finish() {
    ++finishes;
    forOnCourt([](player& p, long) { p.finish(); });
}

void playerManager::release_for_next() {
    ++releases;
    forOnCourt([](player& p, long) { p.release_for_next(); });
}
