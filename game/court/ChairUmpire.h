// chairUmpire, on the umpire's chair, plays its announcements: the score
// when a screen changes the phase between points, the microphone after
// every point and before the first points of the early games of a set. It
// decides nothing; the match keeps the score. It sits 4.5 further out from
// the centre line than its record. Game thread only.
#pragma once

#include "game/court/CourtOfficial.h"

class chairUmpire : public courtOfficial {
public:
    // Actions.
    enum : int32_t { kSEATED, kSEAT_BACK, kSCORE, kSCORE_WAIT, kMIC, kMIC_WAIT };
    // Umpire motion entries.
    enum : long { kSEATED_LOOP = 0, kSCORE_CALL = 1, kMIC_START = 2, kMIC_END = 3 };

    void setPosition() override;
    void setStatusPoint() override;
    void execPersonal() override;
};
