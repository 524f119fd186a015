// ai_tact_learn (id 15): a plain way of playing that steps its base depth
// through every level over time, so that two of them against each other walk
// through all 25 pairs of levels, one pair every 6,000 brain frames. It
// judges balls out by a fixed rule, never gives up, chases to where the ball
// crosses its base line and aims at random, preferring targets far from an
// adversary still busy with its own swing. No difficulty table names it.
#pragma once

#include "game/ai/AiTactics.h"

class ai_tact_learn : public ai_tactics {
public:
    static constexpr int32_t kLEVEL_FRAMES = 6000;

    // Binds itself to the brain.
    explicit ai_tact_learn(player_ai* ai);

    bool judgeBallOut() override;
    bool judgeGiveUp() override { return false; }
    bool checkGiveUp() override { return false; }
    void desideBaseTactics() override;
    void checkBaseTactics() override;
    void desideChasePos() override;
    void checkChasePos() override;
    bool isStartSwing() override;
    void desideAim() override;

    // The x of the base position chosen at the last desideBaseTactics.
    float fBaseX = 0.0f;
};
