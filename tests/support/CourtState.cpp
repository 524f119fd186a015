/*
 * Puts the running game into a chosen state by writing straight into its objects and driving the
 * match through its own calls. Everything after start() reaches the game through g_pTennis without
 * a null check, so start() has to succeed first, and points can be won only once startMatch() has
 * set up the match.
 */
#include "tests/support/CourtState.h"

#include <cmath>
#include <cstdio>

#include "game/ball/Ball.h"
#include "game/core/MtrLoop.h"
#include "game/core/Tennis.h"
#include "game/court/Field.h"
#include "game/data/Backup.h"
#include "game/match/Match.h"
#include "game/player/Player.h"
#include "src/scene/Random.h"

namespace testsupport {

namespace {

// The ball waits for the serve while this bit of its state word is set.
constexpr uint32_t kNOT_SERVED = 0x10;

void setServed(ball& b, bool served) {
    if (served)
        b.ulState_ &= ~kNOT_SERVED;
    else
        b.ulState_ |= kNOT_SERVED;
}

}  // namespace

bool CourtState::start() {
    // A fixed seed gives every run the same random sequence.
    _sRandom::initRandMT(5489);
    return game_.start();
}

match& CourtState::theMatch() { return *g_pTennis->pMatch_; }
// The mask wraps the slot into 0 to 3, so slot 5 means player 1.
player& CourtState::pl(long slot) { return *g_pTennis->pPlayer_[slot & 3]; }
ball& CourtState::ball0() { return g_pTennis->pBall_[0]; }

// Settings, game type, player numbers and stage are all in place before the loop switch and the
// match's init(). More than two players selects type 2, otherwise 0.
void CourtState::startMatch(long players, int stage) {
    backup& settings = *g_pTennis->pBackup_;
    settings.setMatch_cpu(kGames);
    settings.setMatch_vs(kGames);
    settings.setMatch_doubles(kGames);
    g_pTennis->slGameType_ = players > 2 ? 2 : 0;
    g_pTennis->slPlayerNum_ = players;
    g_pTennis->pField_->stage = stage;
    for (long s = 0; s < tennis::kPlayers; ++s) {
        pl(s).slPlno = static_cast<int32_t>(s);
        pl(s).slPlayer = 0;
    }
    g_pTennis->pLoopManager_->setMode(3);
    g_pTennis->pLoopManager_->exec();
    theMatch().init();
}

// Four straight points make a game when it starts at love: two games take 8 calls.
void CourtState::winGames(long side, long games) {
    for (long n = 0; n < games * 4; ++n) winPoint(side & 1);
}

// Plays the point through the match's own event handling: slot becomes the last hitter, then a
// second bounce is reported.
void CourtState::winPoint(long slot) {
    theMatch().ready();
    theMatch().serve();
    ball0().ucHitter_ = static_cast<uint8_t>(slot & 3);
    theMatch().checkBallEvent(match::kBALL_SECOND_BOUND);
}

void CourtState::setPlayer(long slot, const Player& p) {
    player& q = pl(slot);
    q.vPos = p.position;
    q.fAngle_base = p.facing;
    q.changeAngle(p.facing);
    // A facing of 0 looks along +z, and a quarter turn (pi / 2) along +x.
    q.vDir = {std::sin(p.facing), 0.0f, std::cos(p.facing)};
    q.vBodyDir = q.vBodyDirXZ = q.vDir;
    q.vRootPos = p.position + V3{0.0f, kBodyHeight, 0.0f};
    q.vFacePos = p.position + V3{0.0f, kFaceHeight, 0.0f};
    if (p.moving)
        q.ulFlag |= player::kFLAG_MOVE;
    else
        q.ulFlag &= ~player::kFLAG_MOVE;
}

void CourtState::setBall(const V3& position, const V3& velocity, bool served) {
    ball& b = ball0();
    // With the locus flag cleared and the cursor at 0, entry 0 alone describes the resting ball.
    b.ulState_ &= ~ball::kST_LOCUS;
    b.fCursor_ = 0.0f;
    b.locus_[0].pos = position;
    b.locus_[0].vec = velocity;
    b.vPos_ = position;
    setServed(b, served);
}

void CourtState::setBallFlight(const V3& from, const V3& velocity, long frames, bool served) {
    ball& b = ball0();
    // The flight takes its velocity per second.
    b.calcLocus(from, velocity * 60.0f, true);
    // Keeps the cursor inside the computed path: with 100 entries, frame 150 becomes 99 and -5
    // becomes 0. An empty path falls back to entry 0.
    const long last = b.slLocus_num_ > 0 ? b.slLocus_num_ - 1 : 0;
    const long f = frames < 0 ? 0 : (frames > last ? last : frames);
    b.fCursor_ = static_cast<float>(f);
    b.vPos_ = b.locus_[f].pos;
    setServed(b, served);
}

std::string CourtState::cameraText(const std::vector<V3>& points) {
    std::string text = "# camera positions\n";
    char line[96];
    for (const V3& p : points) {
        std::snprintf(line, sizeof line, "%.4f, %.4f, %.4f\n", p.x, p.y, p.z);
        text += line;
    }
    return text;
}

void CourtState::setCameraPositions(const std::vector<V3>& points) {
    const std::string text = cameraText(points);
    g_pTennis->pField_->setCameraData(text.data(), static_cast<int>(text.size()));
}

}  // namespace testsupport
