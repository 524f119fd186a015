// The tactics of a computer pair in doubles. One member, the leader (the
// lower slot), places both players at each opponent shot and decides which
// of the two runs for the ball, writing the partner's brain; the other
// member's calls of those decisions do nothing.
//
// ai_tact_acd_pair: the two lower difficulties (ids 7 and 8), one up and one
// back. ai_tact_acd_form: the two higher ones (ids 9 and 10), which choose a
// formation at each point, read the opponents' reach and poach from the net.
#pragma once

#include "game/ai/AiTactics.h"

// Ids 7 (primer) and 8 (elementary).
class ai_tact_acd_pair : public ai_tactics {
public:
    void initDetail() override;
    void initPerPoint() override;
    void desideDoublesTactics() override;
    void desideBaseTactics() override;
    void checkBaseTactics() override;
    void desideChasePerson() override;
    void execChaseWait() override;
    void desideAim() override;
    void checkAim() override;
    void calcBaseScore(AIScore& s) override;

protected:
    virtual bool elementary() const = 0;

private:
    void calcBaseScorePrimer(AIScore& s);
    void calcBaseScoreElementary(AIScore& s);
};

class ai_tact_acd_primer : public ai_tact_acd_pair {
protected:
    bool elementary() const override { return false; }
};

class ai_tact_acd_elementary : public ai_tact_acd_pair {
protected:
    bool elementary() const override { return true; }
};

// Ids 9 (intermediate) and 10 (boss).
class ai_tact_acd_form : public ai_tactics {
public:
    void initDetail() override {}
    void initPerPoint() override;
    void desideDoublesTactics() override;
    void desideBaseTactics() override;
    void checkBaseTactics() override;
    void desideChasePerson() override;
    void execChaseWait() override;
    void desideAim() override;
    void calcBaseScore(AIScore& s) override;

    // Places (rally / start) by formation and start role (Serve, ServeWait,
    // Receive, ReceiveWait).
    static const int32_t aaaslFormIntermediate[4][4][2];
    static const int32_t aaaslFormBoss[4][4][2];

protected:
    virtual bool boss() const = 0;
};

class ai_tact_acd_intermediate : public ai_tact_acd_form {
protected:
    bool boss() const override { return false; }
};

class ai_tact_acd_boss : public ai_tact_acd_form {
protected:
    bool boss() const override { return true; }
};
