// usrChLoop: top mode 4, the challenge mode. One player plays five timed
// missions in a row, picking each on the mission-select board. The parent
// owns the child manager with its sixteen screens (ids below: five of its
// own, eleven match-flow screens shared with the arcade mode), keeps the
// effects and texts several challenge screens share (background, the
// introduction and mission-select boards, the mission panel, the globe, the
// timer, the result board) with the helpers that draw into them, and runs
// the new-challenger interrupt that hands the cabinet to the menu mode.
#pragma once

#include <cstdint>

#include "game/core/MtrLoop.h"
#include "game/screen/ScreenParent.h"
#include "game/screen/ScreenText.h"
#include "src/scene/FontDef.h"

namespace KScene {
class VkHandle;
class VkResource;
}  // namespace KScene

class usrChLoop : public mtrLoop {
public:
    enum : long {
        kINTRO = 0,
        kMS_SELECT = 1,
        kLOAD = 2,
        kGAMEINIT = 3,
        kENTRANCE = 4,
        kSTART = 5,
        kGAME = 6,
        kJUDGE = 7,
        kPASS = 8,
        kREPLAY = 9,
        kWINLOSE = 10,
        kCHANGEEND = 11,
        kGAMESETMATCH = 12,
        kRESULT = 13,
        kTOTAL_RESULT = 14,
        kGAMEOVER = 15,
        kCHILDREN = 16,
    };
    // The menu handles on trunks 0 to 4 of one effect.
    enum : int {
        kBACK_0 = 0,
        kBACK_1 = 1,
        kINTRO_BOARD = 2,
        kSELECT_BOARD = 3,
        kMISSION_PANEL = 4,
        kMENU_HANDLES = 5,
    };
    static constexpr int kRESULT_VARIANTS = 16;
    static constexpr long kCAPTURE_FADE = screen::ChallengerInterrupt::kCAPTURE_FADE;
    static constexpr long kCAPTURE = screen::ChallengerInterrupt::kCAPTURE;
    static constexpr long kHAND_OVER = screen::ChallengerInterrupt::kHAND_OVER;

    // Makes the child of an id; tests put fakes in (null: the game's own).
    using ChildFactory = mtrLoop* (*)(long id);
    static inline ChildFactory childFactory_ = nullptr;
    static mtrLoop* createChild(long id);

    usrChLoop() = default;
    ~usrChLoop() override;

    void init() override;
    void exec() override;
    void finish() override;

    void entryChallengeMenuVkHandle();
    void startChallengeBackGround();
    void setTimer(unsigned long frames);
    void showMissionSelectTotalPrize(long total, unsigned char tier);
    void setMissionSelectCursor(unsigned char x, unsigned char y);
    void setMissionMaxPrizeNotSelected(int position, int prize);
    void setMissionMaxPrizeSelected(int position, int prize);
    static int exchangeMissionDataPos(int category);
    void soundRankingSE();
    void clearChallengeGameVkData();
    void initChallengeResultVkData();
    // The match set-up frees the menu effects and texts before a match.
    void releaseMenu();

    mtrLoopManager* getManager() const { return pManager_; }
    mtrLoop* getChild(long id) const { return pChildren_ != nullptr && id >= 0 && id < kCHILDREN ? pChildren_[id] : nullptr; }
    long getInterruptCounter() const { return slInterrupt_; }
    KScene::VkHandle* getMenu(int i) const { return i >= 0 && i < kMENU_HANDLES ? pMenu_[i] : nullptr; }
    KScene::VkHandle* getMissionPanel() const { return pMenu_[kMISSION_PANEL]; }
    const screen::VariantRow& getMissionText() const { return missionText_; }
    const screen::VariantRow& getBoardText() const { return boardText_; }
    const screen::VariantRow& getIntroText() const { return introText_; }
    unsigned long getBoardRow() const { return ulRowA_; }
    bool isMenuCreated() const { return ucMenu_created_ != 0; }

    // The child manager (null outside the mode); tests may put their own.
    mtrLoopManager* pManager_ = nullptr;
    KScene::VkHandle* pMenu_[kMENU_HANDLES] = {};
    KScene::VkResource* pMenuResource_ = nullptr;
    KScene::VkHandle* pGlobe_ = nullptr;
    KScene::VkResource* pGlobeResource_ = nullptr;
    KScene::VkHandle* pTimer_ = nullptr;
    KScene::VkResource* pTimerResource_ = nullptr;
    KScene::VkHandle* pResult_ = nullptr;
    KScene::VkResource* pResultResource_ = nullptr;
    KScene::VkHandle* pChallenger_ = nullptr;
    _sFontDef::Variant aResult_[kRESULT_VARIANTS] = {};
    screen::VariantRow boardText_;
    screen::VariantRow missionText_;
    screen::VariantRow introText_;
    screen::VariantRow resultText_;
    unsigned long ulRowA_ = 11;
    unsigned long ulRowB_ = 12;
    uint8_t ucMenu_created_ = 0;
    uint8_t ucBg_started_ = 0;

private:
    void execInterrupt();
    void releaseMenuVkHandle();
    void setMissionMaxPrize(int position, int prize, int raise);

    mtrLoop** pChildren_ = nullptr;
    long slInterrupt_ = 0;
};
