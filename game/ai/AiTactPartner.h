// ai_tact_partner (id 14): the computer partner of a person in doubles. It
// stands just inside the service line in the half the person does not
// occupy, crosses over as soon as the person comes into its half, and keeps
// its shots simple: deep fixed targets with button A only.
#pragma once

#include "game/ai/AiTactics.h"

class ai_tact_partner : public ai_tactics {
public:
    // Half the doubles half-width: the partner's x in its half.
    static constexpr float kHALF_X = 27.425f;

    void initDetail() override;
    void initPerPoint() override;
    void desideServeAim() override;
    void desideBaseTactics() override;
    void checkBaseTactics() override;
    bool isStartSwing() override;
    void desideAim() override;
    void desideDoublesTactics() override {}
};
