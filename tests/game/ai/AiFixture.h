// The computer brain on the headless root: every entered player is the
// computer, each brain drives a scripted tactics that records the decisions
// asked of it and gives the answers the test sets.
#pragma once

#include <string>
#include <vector>

#include "game/ai/AiScore.h"
#include "game/ai/AiTactics.h"
#include "game/ai/PlayerAi.h"
#include "tests/game/match/MatchOnFiles.h"

class playerManager;

namespace testsupport {

class ScriptedTactics : public ai_tactics {
public:
    // Answers and actions.
    long tossTimer = 0;
    long serveKind = -1;
    float servePower = 0.0f;
    bool ballOut = false;
    bool giveUp = false;
    bool stillGivenUp = false;
    bool startSwing = false;
    bool changeChase = false;
    long chaseDelay = 0;
    long reserveOnPerson = -1;
    bool moveOnChasePos = false;
    _sSerial::_sVector3d chasePos{};
    AIScore aim{};
    // What was asked, in order; initPerPoint also notes the player's x.
    std::vector<std::string> calls;
    float xAtInitPerPoint = 0.0f;
    long destroyed = 0;

    bool called(const std::string& name) const;
    // The calls since the last clear, joined with blanks.
    std::string joined() const;

    void initDetail() override { calls.push_back("initDetail"); }
    void initPerPoint() override;
    // Asked every frame; not noted.
    bool judgeBallOut() override { return ballOut; }
    bool judgeGiveUp() override { return giveUp; }
    bool checkGiveUp() override { return note("checkGiveUp", stillGivenUp); }
    void desideTossUpTime() override;
    void desideServeAim() override;
    void desideReceiveMove() override { calls.push_back("desideReceiveMove"); }
    void checkReceiveMove() override { calls.push_back("checkReceiveMove"); }
    void updateCharaData() override { calls.push_back("updateCharaData"); }
    void desideBaseTactics() override { calls.push_back("desideBaseTactics"); }
    void checkBaseTactics() override { calls.push_back("checkBaseTactics"); }
    void execDefenceMove() override { calls.push_back("execDefenceMove"); }
    void desideChasePos() override;
    void checkChasePos() override { calls.push_back("checkChasePos"); }
    bool isStartSwing() override { return note("isStartSwing", startSwing); }
    void execStartSwing() override { calls.push_back("execStartSwing"); }
    void desideChasePerson() override;
    void desideAim() override;
    void checkAim() override { calls.push_back("checkAim"); }
    void execChaseWait() override { calls.push_back("execChaseWait"); }
    bool isChangeChase() override { return note("isChangeChase", changeChase); }
    void desideSwingFreeze(float rate) override { calls.push_back("desideSwingFreeze(" + std::to_string(rate).substr(0, 3) + ")"); }
    void desideChaseDelay() override;
    void desideSwingWait() override { calls.push_back("desideSwingWait"); }
    void desideFormation() override { calls.push_back("desideFormation"); }
    void desideDoublesTactics() override;
    // Each player's frame count when the brain ran (the manager's order).
    std::vector<long> framesSeen;

private:
    bool note(const char* name, bool answer) {
        calls.push_back(name);
        return answer;
    }
};

class AiTest : public MatchOnFiles {
protected:
    void SetUp() override;
    void TearDown() override;

    // A match of 2 or 4 players, every one the computer with a scripted
    // tactics; the point readied and everybody allowed to move.
    void setUpMatch(long players = 2);
    playerManager& pm();
    player_ai& ai(long slot);
    ScriptedTactics& tac(long slot);
    long server() { return m().getServer(); }
    long receiver() { return m().getReceiver(); }
    // Places a player where the brain reads it.
    void place(long slot, _sSerial::_sVector3d at);
    // A flight from the other half toward the slot's half (the slot offensive)
    // or the reverse; the last hitter set to match.
    void ballToward(long slot, bool toSlot = true);
    // Singles; the receiver's brain has judged the ball coming to it out.
    long outBallReceiver();
    // The slot's newest buffer plays a run-table motion of the kind (-1: no
    // run record) moving toward the sector.
    void runRecord(long slot, long kind, long sector = 0);
    // The slot plays the motion of the built-in swing record 0 as a swing,
    // at the frame (the motion files loaded first); its swing record.
    tnsSwingData* swingAt(long slot, float frame);
};

}  // namespace testsupport
