// usrNameEntryLoop: menu child 4, the card holder's name entry. A side whose
// card was read as a new card types the name the card will carry on the
// name keyboard within 80 seconds; the other side's board tells whether it
// plays or waits. It also sets up the costume previews that the gear colour
// select (menu child 5) shows next, so that they are loaded by then.
#pragma once

#include <cstdint>

#include "game/core/MtrLoop.h"

class nameEntry;

class usrNameEntryLoop : public mtrLoop {
public:
    static constexpr int kSIDES = 2;
    // Side roles: enters a name, needs no entry, does not play.
    enum : long { kROLE_ENTER = 0, kROLE_NONE = 1, kROLE_OUT = 2 };
    static constexpr int32_t kTIMER = 4800;
    // The count-down frame of the window-slide sound.
    static constexpr int32_t kTIMER_SOUND = 4797;
    // Frames after the last entering side finished.
    static constexpr int32_t kLEAVE_AFTER = 31;
    // Menu children it hands over to.
    static constexpr long kCHILD_VS_SELECT = 1;
    static constexpr long kCHILD_CHARACTER = 3;
    static constexpr long kCHILD_GEAR_COLOR = 5;

    usrNameEntryLoop() = default;
    ~usrNameEntryLoop() override;
    void init() override;
    void exec() override;
    void finish() override;
    void draw();

    // The two previews of the gear colour select.
    void setUpPreviews();

    nameEntry* pNameEntry_ = nullptr;
    long aslRole_[kSIDES] = {kROLE_OUT, kROLE_OUT};
    uint8_t aucFinished_[kSIDES] = {1, 1};
    int32_t slTimer_ = 0;
    int32_t aslFrames_[kSIDES] = {};
};
