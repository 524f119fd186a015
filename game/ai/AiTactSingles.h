// The arcade singles tactics: the three weakest opponents (ids 0 to 2), the
// intermediate and advanced players (ids 3 and 4) and the two bosses (ids 5
// and 6). Each overrides a selection of the base decisions; what they share
// is in the helpers below. Internal to game_ai.
#pragma once

#include "game/ai/AiTactics.h"
#include "src/serial/Math.h"

class ai_learn;
class ball;
class match;

// Ids 0 to 2: an adaptive strength, little intent, simple base positions.
class ai_tact_ac_primer : public ai_tactics {
public:
    void initDetail() override;
    void calcBaseScore(AIScore& s) override;
    void initPerPoint() override;
    void updateCharaData() override;
    void desideBaseTactics() override;
    void checkBaseTactics() override {}
    void desideChasePos() override;
    void checkChasePos() override {}
    void execStartSwing() override {}
    void desideAim() override;
    void checkAim() override {}
};

class ai_tact_ac_elementary : public ai_tactics {
public:
    void initDetail() override;
    void calcBaseScore(AIScore& s) override;
    void initPerPoint() override;
    void updateCharaData() override;
    void desideBaseTactics() override;
    void desideChasePos() override;
    bool isStartSwing() override;
    void desideAim() override;
};

class ai_tact_ac_high_elementary : public ai_tact_ac_elementary {
public:
    void calcBaseScore(AIScore& s) override;
    void desideBaseTactics() override;
    void desideChasePos() override { ai_tactics::desideChasePos(); }
};

// Ids 3 and 4: positioned against the adversary's shot, answering each of
// its swings once.
class ai_tact_ac_intermediate : public ai_tactics {
public:
    static const char* const kSEARCH_NAMES[6];
    void initDetail() override;
    void calcBaseScore(AIScore& s) override;
    void desideBaseTactics() override;
    void checkBaseTactics() override;
    bool isStartSwing() override;
    void desideAim() override;
    void checkAim() override;
};

class ai_tact_ac_advanced : public ai_tactics {
public:
    void calcBaseScore(AIScore& s) override;
    bool judgeGiveUp() override { return false; }
    void desideBaseTactics() override;
    void checkBaseTactics() override;
    bool isStartSwing() override;
    void desideAim() override;
    void checkAim() override;
};

// Ids 5 and 6: the bosses read the adversary during its swing.
class ai_tact_ac_king : public ai_tactics {
public:
    void initDetail() override;
    float getBasePosZ(const _sSerial::_sVector3d* pos) override;
    void calcBaseScore(AIScore& s) override;
    void initPerPoint() override;
    void desideReceiveMove() override;
    void checkReceiveMove() override;
    void desideBaseTactics() override;
    void checkBaseTactics() override;
    void desideAim() override;
    void checkAim() override;

protected:
    // What sets the duke apart.
    virtual bool isDuke() const { return false; }
    // The serve countdown at which the receiver steps beside the serve line.
    virtual long receiveFrame() const { return 5; }
    // The adversary's shot power below which the boss steps back.
    virtual float powerDepth() const { return 0.25f; }
    // The guess with no reading and no learned shots: weight w, point g.
    virtual void guessUnread(_sSerial::_sVector3d& g, float& w);
    // Where the boss waits when it enters defence.
    virtual void basePosition();
    // What both bosses read of a candidate shot before their tables.
    struct ScoreInputs {
        long i;      // swing kind
        long cell;   // 0..8: row (deep, middle, short) x column (cross, centre, line)
        float p;     // shot power
        float mX, mZ;
        bool strong;
        float az;    // the adversary's depth
        float d;     // how far the adversary has to go to the ball's line
        bool same, outReach, wideCover, centreHit, advCentre;
        _sSerial::_sVector3d H, D;
    };
    virtual void scoreByTable(AIScore& s, const ScoreInputs& in);
    // The rules both bosses share against an adversary short of the back:
    // out of reach, wide cover, a weak shot, a strong one to the deep row.
    // False when a strong shot to another row is left to the caller.
    static bool shortOfBack(AIScore& s, const ScoreInputs& in);
    // The adversary's predicted net position and the net test.
    bool netTest(const _sSerial::_sVector3d& aim, const _sSerial::_sVector3d& I, _sSerial::_sVector3d& N);
};

class ai_tact_ac_duke : public ai_tact_ac_king {
public:
    bool isUseUnderServe() override;
    bool isStartSwing() override;
    void checkAim() override;

protected:
    bool isDuke() const override { return true; }
    long receiveFrame() const override { return 10; }
    float powerDepth() const override { return 0.5f; }
    void guessUnread(_sSerial::_sVector3d& g, float& w) override;
    void basePosition() override;
    void scoreByTable(AIScore& s, const ScoreInputs& in) override;
};

// ---- shared by the singles tactics ----
namespace aitact {

const ball* theBall();
const match* theMatch();
ai_learn* learners();
// Where the line through q along d meets the line through z along x.
_sSerial::_sVector3d cross(const _sSerial::_sVector3d& q, const _sSerial::_sVector3d& d, const _sSerial::_sVector3d& z);
// The ball in flight is a serve.
bool serveInFlight();
// The sign of the z of the game camera's position; +1 without a camera.
float cameraSide();
// The base rule of starting a swing with the three frame limits.
bool startSwingBy(ai_tactics& t, long l1, long l2, long l3);
// Each of the six snipe-area points of the usable swing kinds, made safe;
// the second scoring form (with the raw point) or the first.
void aimAtSnipeAreas(ai_tactics& t, bool secondForm);
// Where the ball's flight reaches the adversary's depth; the flight's end
// when it never does.
_sSerial::_sVector3d ballAtAdversary(const ai_tactics& t);
// The middle of the two lines from p toward the far corners of the service
// boxes, at base depth b.
_sSerial::_sVector3d bisector(const _sSerial::_sVector3d& p, const _sSerial::_sVector3d& b);
// Key command 8 while the player swings a swing that carries it.
void alternateWhileSwinging(ai_tactics& t);

}  // namespace aitact
