// netUmpire, the net judge, gets ready for each serve, signals a let when
// the serve clips the net and comes down on the far side, and sits back for
// the rally and after the point. It decides nothing; the match raises the
// let. It sits 4.5 further out from the centre line than its record. Game
// thread only.
#pragma once

#include "game/court/CourtOfficial.h"

class netUmpire : public courtOfficial {
public:
    // Actions.
    enum : int32_t { kSEATED, kREADY, kGET_READY, kSIT_BACK, kGET_READY_WAIT, kSIT_BACK_WAIT, kSIGNALLING };
    static constexpr long kSEATED_LOOP = 28;
    static constexpr int32_t kHOLD = 200;

    void setPosition() override;
    void setStatusPoint() override;
    void switchRally() override;
    void execJudgeServe() override;
    void execSignal() override;
    void execPersonal() override;
};
