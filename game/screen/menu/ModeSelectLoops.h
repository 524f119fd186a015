// The menu screens that ask one question each: tournament or challenge for
// one player (menu child 9), versus or doubles of the side that joins (child
// 1), both on the mode effect with a 30-second count-down; the developer
// menus' course choice without display (child 10) and the text menu of the
// four game types (child 2).
#pragma once

#include <cstdint>

#include "game/core/MtrLoop.h"
#include "game/screen/ScreenText.h"
#include "game/screen/option/OptionPage.h"

namespace KScene {
class VkHandle;
class VkResource;
}  // namespace KScene

// What the two effect-driven selects share: two items on the panel and item
// handles of the mode effect, the count-down, the lever and the decision.
class modeSelectScreen : public mtrLoop {
public:
    static constexpr int kEFFECT = 64;
    static constexpr long kTIME = 1800;
    // The items appear, shots are taken from here on down.
    static constexpr long kAPPEAR = 1769;
    static constexpr long kLEVER = 1759;
    static constexpr long kSWITCH = 60;
    static constexpr long kSETTLE = 30;
    // Item display states.
    enum : int {
        kHIGHLIGHTED = 2,
        kPLAIN = 3,
        kCHOSEN = 10,
        kNOT_CHOSEN = 11,
        kCHOSEN_SETTLED = 12,
        kNOT_CHOSEN_SETTLED = 13,
    };

    ~modeSelectScreen() override;
    void finish() override;
    void draw();

    bool isDecided() const { return ucDecided_ != 0; }
    int32_t getCursor() const { return slCursor_; }
    int32_t getSide() const { return slSide_; }
    long getTimer() const { return slTimer_; }
    long getCounter() const { return slCounter_; }
    KScene::VkHandle* panel() const { return pPanel_; }
    KScene::VkHandle* item() const { return pItem_; }

protected:
    // The effect with the item handle on this trunk, the country texts,
    // the timer and the yes/no window.
    void open(int itemTrunk);
    // One state on every branch of item 0 or 1.
    void setItemStatus(int item, int state) const;
    // The highlighted item 2, the other 3.
    void showHighlight() const;
    // The lever toggles the cursor once the timer allows it.
    void readLever();
    // A shot or the timer at 0 decides the cursor's item; true when taken.
    bool readDecision();
    // Whether the side's pad word of this frame has the bits.
    bool pressed(uint32_t bits) const;

    uint8_t ucDecided_ = 0;
    int32_t slCursor_ = 0;
    int32_t slSide_ = 0;
    KScene::VkHandle* pPanel_ = nullptr;
    KScene::VkHandle* pItem_ = nullptr;
    KScene::VkResource* pResource_ = nullptr;
    screen::VariantRow text_;
    uint8_t ucHighlight_ = 1;
    int32_t slTimer_ = 0;
    int32_t slCounter_ = 0;
};

class usrAcselectLoop : public modeSelectScreen {
public:
    static constexpr long kWINDOW_SOUND = 1793;

    void init() override;
    void exec() override;
    void setSelectStatusTournament(int state) const { setItemStatus(0, state); }
    void setSelectStatusChallenge(int state) const { setItemStatus(1, state); }
    void selectTournamentOrChallenge() const { showHighlight(); }

private:
    // The versus request's switch: the versus select with doubles offered,
    // else straight to the character select.
    static void toVersus();
};

class usrVsselectLoop : public modeSelectScreen {
public:
    static constexpr long kWINDOW_SOUND = 1797;

    void init() override;
    void exec() override;
    void setSelectStatusVersus(int state) const { setItemStatus(0, state); }
    void setSelectStatusDoubles(int state) const { setItemStatus(1, state); }
    void selectVersusOrDoubles() const { showHighlight(); }

private:
    void start() const;
};

class usrSoloselectLoop : public mtrLoop {
public:
    static constexpr long kTIME = 1800;
    static constexpr long kDECIDE = 1769;
    static constexpr long kLEAVE = 30;

    void init() override;
    void exec() override;
    void finish() override;
    void draw() { ++slCounter_; }

    int32_t getCursor() const { return slCursor_; }
    bool isDecided() const { return ucDecided_ != 0; }
    long getTimer() const { return slTimer_; }

private:
    int32_t slCursor_ = 0;
    uint8_t ucDecided_ = 0;
    int32_t slTimer_ = 0;
    int32_t slCounter_ = 0;
};

class usrVspositionLoop : public usrOptionPage {
public:
    static constexpr int32_t kLINES = 4;
    static const char* const astrItem_[kLINES];

    usrVspositionLoop() : usrOptionPage(nullptr) {}
    void init() override;
    void exec() override;
    void finish() override {}
    void draw();

private:
    void act();
};
