// usrAudienceTestLoop: the crowd viewer, child 4 of the option mode: loads
// stage 5's court, then its crowd, and shows the crowd from the in-play
// camera's set-up. It can be left only once both are loaded.
#pragma once

#include "game/screen/option/ViewerPage.h"

class usrAudienceTestLoop : public usrOpViewerPage {
public:
    enum : int32_t { kLOAD_FIELD = 0, kLOAD_AUDIENCE = 1, kLOADED = 2 };
    static constexpr long kSTAGE = 5;

    explicit usrAudienceTestLoop(mtrLoopManager* pages) : usrOpViewerPage(pages) {}
    ~usrAudienceTestLoop() override { finish(); }
    void init() override;
    void exec() override;
    void finish() override;
    void draw();

    int32_t getLoadState() const { return slLoadState_; }

private:
    int32_t slLoadState_ = kLOAD_FIELD;
};
