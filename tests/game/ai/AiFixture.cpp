/*
 * Puts AI players into a running match under test control. Each AI's tactics object is replaced by
 * a scripted one, which logs the decisions asked of it and answers with values the test has set.
 * The remaining helpers force single conditions on top of that: a player's place, a run or swing
 * motion, or a ball flying toward or away from a slot. setUpMatch has to run before the scripted
 * tactics are reached, since the access casts without a check.
 */
#include "tests/game/ai/AiFixture.h"

#include "game/ball/Ball.h"
#include "game/core/Tennis.h"
#include "game/player/Player.h"
#include "game/player/PlayerManager.h"

using _sSerial::_sVector3d;

namespace testsupport {

bool ScriptedTactics::called(const std::string& name) const {
    for (const std::string& c : calls)
        if (c == name) return true;
    return false;
}

std::string ScriptedTactics::joined() const {
    std::string s;
    for (const std::string& c : calls) s += (s.empty() ? "" : " ") + c;
    return s;
}

void ScriptedTactics::initPerPoint() {
    calls.push_back("initPerPoint");
    // Read before the base method runs, so it keeps the position on entry even if that method
    // moves the player.
    xAtInitPerPoint = pPlayer->vPos.x;
    ai_tactics::initPerPoint();
}

void ScriptedTactics::desideTossUpTime() {
    calls.push_back("desideTossUpTime");
    pAI->setModeTimer(tossTimer);
}

void ScriptedTactics::desideServeAim() {
    calls.push_back("desideServeAim");
    pAI->slServeKind = static_cast<int32_t>(serveKind);
    pAI->fServePower = servePower;
}

void ScriptedTactics::desideChasePos() {
    calls.push_back("desideChasePos");
    if (moveOnChasePos) pAI->setMove(chasePos);
}

void ScriptedTactics::desideChasePerson() {
    calls.push_back("desideChasePerson");
    // A negative value means the call is only logged and no mode is reserved.
    if (reserveOnPerson >= 0) pAI->reserveMode(reserveOnPerson);
}

void ScriptedTactics::desideAim() {
    calls.push_back("desideAim");
    pAI->score = aim;
}

void ScriptedTactics::desideChaseDelay() {
    calls.push_back("desideChaseDelay");
    pAI->chaseDelay = static_cast<int32_t>(chaseDelay);
}

void ScriptedTactics::desideDoublesTactics() {
    calls.push_back("desideDoublesTactics");
    // Keeps only the frames of the latest call. All four slots are read, so this needs a doubles
    // match.
    framesSeen.clear();
    for (long s = 0; s < 4; ++s) framesSeen.push_back(g_pTennis->pPlayer_[s]->slFrame);
}

void AiTest::SetUp() { MatchOnFiles::SetUp(); }

void AiTest::TearDown() { MatchOnFiles::TearDown(); }

// Puts the slot in a stance and selects the first run record of the given kind and direction. A
// negative kind, or one without a match, leaves slRun at -1.
void AiTest::runRecord(long slot, long kind, long sector) {
    player& p = pl(slot);
    p.slAnimTop = 0;
    p.animBuffer[0].scKind = player::kKIND_STANCE;
    p.slRun_table = 0;
    p.slRun = -1;
    for (long i = 0; kind >= 0 && i < player::kRUN_RECORDS; ++i) {
        const tnsRunData& r = player::aRunData[i];
        // Records of kind 3 are matched by scDir, the others by scDir2.
        const long dir = r.scKind == 3 ? r.scDir : r.scDir2;
        if (r.scKind == kind && dir == sector) {
            p.slRun = static_cast<int32_t>(i);
            break;
        }
    }
}

tnsSwingData* AiTest::swingAt(long slot, float frame) {
    player& p = pl(slot);
    // Motions are loaded on first use, as setMotion below needs them.
    if (p.apAnimation == nullptr) p.initMotionPerMatch();
    p.setMotion(player::aSwingData[0].slMotion, 0.0f, 1.0f, frame, false, player::kKIND_SWING);
    if (p.slAnimTop < 0) return nullptr;
    p.newestBuffer().fFrame = frame;
    return p.newestBuffer().pSwingData;
}

playerManager& AiTest::pm() { return *g_pTennis->pPlayerManager_; }
player_ai& AiTest::ai(long slot) { return *pl(slot).pAi; }
ScriptedTactics& AiTest::tac(long slot) { return static_cast<ScriptedTactics&>(*ai(slot).pTactics); }

void AiTest::setUpMatch(long players) {
    start({.type = players == 4 ? 3 : 1, .players = players});
    for (long s = 0; s < players; ++s) pl(s).slPlayer = 4;
    pm().setting();
    pm().init();
    for (long s = 0; s < players; ++s) {
        player_ai& brain = ai(s);
        // The old tactics are detached before the pointer is overwritten, which would otherwise
        // lose them.
        ai_tactics::detach(brain.pTactics);
        auto* t = new ScriptedTactics();
        t->setAI(&brain);
        brain.pTactics = t;
    }
    m().ready();
    pm().ready();
    pm().setMove_ok();
    for (long s = 0; s < players; ++s) {
        pl(s).vPos_old = pl(s).vPos;
        // Forgets the calls logged during set-up, so a test sees only its own.
        tac(s).calls.clear();
    }
}

// Setting the old position as well keeps the jump from looking like movement.
void AiTest::place(long slot, _sVector3d at) { pl(slot).vPos = pl(slot).vPos_old = at; }

void AiTest::ballToward(long slot, bool toSlot) {
    ball& b = ball0();
    const float side = pl(slot).vPos.z < 0.0f ? -1.0f : 1.0f;
    // The sign of the flight along z. For a player at negative z and toSlot true it is -1: the
    // ball starts at z 100 and flies at -1500.
    const float dir = toSlot ? side : -side;
    b.ulState_ &= ~player_ai::kBALL_WAIT_SERVE;
    // The hitter is given by side, the lowest bit of the slot: a ball toward slot 0 comes from 1,
    // one away from it from 0.
    b.ucHitter_ = static_cast<uint8_t>(toSlot ? (slot + 1) & 1 : slot & 1);
    b.calcLocus({0.0f, 20.0f, -dir * 100.0f}, {0.0f, 200.0f, dir * 1500.0f}, false);
    b.fCursor_ = 3.0f;
}

long AiTest::outBallReceiver() {
    setUpMatch(2);
    const long r = receiver();
    ai(r).bBallOut = true;
    ballToward(r);
    return r;
}

}  // namespace testsupport
