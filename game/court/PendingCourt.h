// PLACEHOLDER: the officials' manager as far as the game root object creates
// and calls it, until the court presentation lands.
#pragma once

#include <cstdint>

#include "game/court/CourtOfficial.h"
#include "game/court/CourtOfficialLoad.h"
#include "game/court/MotionPlayer.h"
#include "src/serial/Math.h"

// ---- match update and replay: the officials' manager as far as the match
// update, the replay and the officials call it ----

// The officials' manager: 17 official slots in visiting order (chair, net,
// back line umpires 0-5, side line umpires 0-2, back ball persons 0-3, side
// ball persons 0-1), null where the stage has none. A value copy (the
// replay's) shares the officials it points to; only the root's manager
// detaches them when it goes.
class courtOfficialManager {
public:
    static constexpr long kOFFICIALS = 17;
    courtOfficialManager() = default;
    courtOfficialManager(const courtOfficialManager&) = default;
    courtOfficialManager& operator=(const courtOfficialManager&) = default;
    ~courtOfficialManager();

    // Attaches the first `present` slots, each with its slot's kind.
    void initPerStage();
    void initPerPoint();
    void exec();
    void execMotion();
    void draw();
    void finish();
    void release_for_next() { finish(); }

    // The default-position record of index for the current stage (8 when
    // ending) and player count; a zero record outside the table.
    const OfficialPosData& getPositionData(long index, bool ending) const;
    // Player slot's chair (slots masked to 0..3): the record's position.
    const _sSerial::_sVector3d* getPlayerChairPos(long slot) const;
    float getPlayerChairAng(long slot) const;
    long getStatus() const { return status; }

    courtOfficial* pOfficial_[kOFFICIALS] = {};
    long present = 3;
    long stages = 0;
    long points = 0;
    long execs = 0;
    long motion_execs = 0;
    long draws = 0;
    long finishes = 0;

    bool active = true;
    int32_t officialCount = 0;
    _sSerial::_sVector3d positions[kOFFICIALS] = {};
    vrl::AnimDatabase** umpireAnims = nullptr;
    vrl::AnimDatabase** ballPersonAnims = nullptr;
    bool noPointEvent = true;
    int32_t status = 0;
};

// ---- end of the match update's block ----
