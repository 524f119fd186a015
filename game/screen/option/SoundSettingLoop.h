// usrSoundSettingLoop: the sound test, child 1 of the option mode: any
// music track, any cue of the 14 cue sheets, and the three live volumes
// (music, in-game music, effects; 0 to 100, kept only in the sound object).
// The chosen track, sheet and cue are kept between visits.
#pragma once

#include "game/screen/option/OptionPage.h"

class usrSoundSettingLoop : public usrOptionPage {
public:
    enum : int32_t { kLINE_BGM, kLINE_CUES, kLINE_SE, kLINE_BGM_VOL, kLINE_GAME_VOL, kLINE_SE_VOL, kLINE_EXIT, kLINES };
    static constexpr int32_t kSHEETS = 14;
    static constexpr int32_t kVOLUME_MAX = 100;
    // The sheet names the page shows.
    static const char* const astrCues_[kSHEETS];

    static int32_t slBgm_no_;
    static int32_t slCues_no_;
    static int32_t slSe_no_;

    explicit usrSoundSettingLoop(mtrLoopManager* pages) : usrOptionPage(pages) {}
    ~usrSoundSettingLoop() override { finish(); }
    void init() override;
    void exec() override;
    void finish() override {}
    void draw();

    // The cues of a sheet; 1 for a sheet outside the list, so that the
    // wrap-around always has a range.
    static int32_t cueCount(int32_t sheet);

private:
    void change(int32_t step);
    void act(uint32_t trigger, bool push);
};
