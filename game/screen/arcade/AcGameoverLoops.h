// The screens that end a credit and return the cabinet to the attract mode:
// the game over after a refused continue (arcade child 13), the end of the
// run after the ending, the ranking board or a final statistics screen
// (child 19) and the to-be-continued scene (child 18, which no screen
// selects). Each ejects the cards, shows each card player's result
// messages and releases the match.
#pragma once

#include <cstdint>

#include "game/core/MtrLoop.h"
#include "game/screen/arcade/AcCardResult.h"

namespace KScene {
class VkHandle;
class VkResource;
}  // namespace KScene

// What the three share: the plate, the frame counter, the card results of
// the play read at init and shown every frame, the leave test and the
// release of the match.
class acGameoverScreen : public mtrLoop {
public:
    static constexpr uint32_t kCUE_EJECT = 4;
    static constexpr int kLINES = screen::CardResult::kLINES;

    ~acGameoverScreen() override;
    void finish() override;
    void draw() { draw_card(); }
    void draw_card();

    long getFrame() const { return slFrame_; }
    KScene::VkHandle* plate() const { return pPlate_; }
    // The message draw_card put on a side's line this frame (0 none).
    int32_t getShown(int side, int line) const {
        return side >= 0 && side < 2 && line >= 0 && line < kLINES ? slShown_[side][line] : 0;
    }

protected:
    // Reads the card results, makes and plays the plate (effect, trunk),
    // opens the card windows.
    void begin(int effect, int trunk);
    // The eject cue every frame; true once the cards are out and the
    // screen's minimum time has passed (or, with skip, the skip button).
    bool mayLeave(long minimum, bool skip);
    // Over to the attract mode (with the rating screen first in country 2).
    void leave(bool rating);

    KScene::VkHandle* pPlate_ = nullptr;
    KScene::VkResource* pPlateResource_ = nullptr;
    long slFrame_ = 0;
    screen::CardResult results_;
    int32_t slShown_[2][kLINES] = {};
};

class usrAcGameoverLoop : public acGameoverScreen {
public:
    static constexpr long kMINIMUM = 300;
    void init() override;
    void exec() override;
};

class usrAcEndingGameoverLoop : public acGameoverScreen {
public:
    static constexpr long kMINIMUM = 300;
    void init() override;
    void exec() override;
};

class usrAcTobecontinuedLoop : public acGameoverScreen {
public:
    static constexpr int kPLATE = 128;
    static constexpr long kMINIMUM = 600;
    static constexpr long kTURN = 390;
    static constexpr long kTRACK = 29;
    void init() override;
    void exec() override;
};
