// The opponents of the challenge missions: ch_basic (id 11) plays the base
// tactics but sprays its shots at random corners, ch_weak (id 12) also waits
// at random places, ch_game (id 13) anticipates the adversary's shot from its
// reach, lobs an adversary at the net and scores its shots by where the
// adversary will be.
#pragma once

#include "game/ai/AiTactics.h"

class ai_tact_ch_basic : public ai_tactics {
public:
    void initDetail() override {}
    void execStartSwing() override {}
    void desideAim() override;
};

class ai_tact_ch_weak : public ai_tact_ch_basic {
public:
    void desideBaseTactics() override;
};

class ai_tact_ch_game : public ai_tactics {
public:
    void initDetail() override;
    void initPerPoint() override;
    void calcBaseScore(AIScore& s) override;
    void desideBaseTactics() override;
    void checkBaseTactics() override;
    bool isStartSwing() override;
    void desideAim() override;
    void checkAim() override;
};
