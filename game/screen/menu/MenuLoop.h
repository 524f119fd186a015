// usrMenuLoop: top mode 2, the menu mode: everything a player passes
// through between pressing start and the first match screen. It owns the
// child manager and the eleven menu screens (ids below), the effects
// several of them show (backgrounds, the wait-please effect, the item-get
// panels, the count-down), the state that outlives a switch between them
// (each side's character cursor and the icon it returns to) and the costume
// preview models. It picks the first screen and offers the count-down
// display every timed screen uses.
#pragma once

#include <cstdint>

#include "game/core/MtrLoop.h"
#include "game/screen/ScreenText.h"
#include "src/serial/Math.h"

namespace KScene {
class VkHandle;
class VkResource;
}  // namespace KScene

class costume_model_manager;

class usrMenuLoop : public mtrLoop {
public:
    enum : long {
        kMAINMENU = 0,
        kVSSELECT = 1,
        kVSPOSITION = 2,
        kCHARSELECT = 3,
        kNAMEENTRY = 4,
        kGEARCOLOR = 5,
        kITEM_MEDAL = 6,
        kITEM_GEAR = 7,
        kITEM_PLAYSTYLE = 8,
        kACSELECT = 9,
        kSOLOSELECT = 10,
        kCHILDREN = 11,
    };
    // The shared handles, in the order of their start-up entries 50 .. 58.
    enum : int {
        kMENU_BACK = 0,
        kCHARA_BACK = 1,
        kALL_BACK = 2,
        kCARD_TOP = 3,
        kWAIT_PLEASE = 4,
        kSHARED = 5,
    };
    static constexpr int kSHARED_ENTRY = 50;
    static constexpr int kITEM_GET_ENTRY = 80;
    static constexpr int kTIMER_ENTRY = 10;
    // The first icon of each side's cursor.
    static constexpr int32_t kFIRST_ICON[2] = {101, 102};

    // Makes the child of an id; tests put fakes in (null: the game's own).
    using ChildFactory = mtrLoop* (*)(long id);
    static inline ChildFactory childFactory_ = nullptr;
    static mtrLoop* createChild(long id);
    // The game's one menu parent (the root's mode 2); null without a root.
    static usrMenuLoop* get();

    usrMenuLoop();
    ~usrMenuLoop() override { finish(); }

    void init() override;
    void exec() override;
    void finish() override;

    // The two-digit count-down, changed once a second (multiples of 60).
    void setTimer(unsigned long frames);
    // Stop and hide both medal (gear) panels, clear both continue flags.
    void endMedalInfo2D();
    void endGearInfo2D();

    mtrLoopManager* getManager() const { return pManager_; }
    mtrLoop* getChild(long id) const { return pChildren_ != nullptr && id >= 0 && id < kCHILDREN ? pChildren_[id] : nullptr; }
    // The running child's id; -1 outside the mode.
    long getChildMode() const;
    costume_model_manager* getModelManager() const { return pModelManager_; }

    // ---- shared effects ----
    KScene::VkHandle* pHandle_[kSHARED] = {};
    KScene::VkResource* pResource_[kSHARED] = {};
    KScene::VkResource* pItemGetResource_ = nullptr;
    KScene::VkHandle* pItemGet_ = nullptr;       // trunk 0
    KScene::VkHandle* pMedalPanel_[2] = {};      // trunk 1, per side
    KScene::VkHandle* pGearPanel_[2] = {};       // trunk 2, per side
    KScene::VkHandle* pPlaystylePanel_[2] = {};  // trunk 3, per side
    KScene::VkHandle* pTimer_ = nullptr;
    KScene::VkResource* pTimerResource_ = nullptr;
    // Per side, the medal and play style panels' texts.
    screen::VariantRow medalText_[2];
    screen::VariantRow playstyleText_[2];
    uint32_t ulMedalTextRow_ = kMEDAL_ROW;
    uint32_t ulPlaystyleTextRow_ = kPLAYSTYLE_ROW;
    static constexpr uint32_t kMEDAL_ROW = 9;
    static constexpr uint32_t kPLAYSTYLE_ROW = 13;
    static constexpr uint32_t kMEDAL_ROW_COUNTRY = 24;
    static constexpr uint32_t kPLAYSTYLE_ROW_COUNTRY = 25;

    // ---- state the children share ----
    uint8_t ucTop_effect_played_ = 0;   // the name entry played the card-entry top effect
    uint8_t ucMedal_ = 0;               // the medal screen ran
    _sSerial::_sVector2d cursorPos_[2]; // x column 0..1, y row 0..5
    uint8_t ucCursor_shown_[2] = {1, 1};
    int32_t slShown_icon_[2] = {kFIRST_ICON[0], kFIRST_ICON[1]};
    uint8_t aucContinue_[2] = {};       // the item panel stays for the next item screen
    uint8_t ucWindow_slide_ = 0;        // a window-open or slide sound played

    // The children's manager and the previews, made by init. A test may
    // point them at its own while the mode is not entered, and puts them
    // back to null before the root goes.
    mtrLoopManager* pManager_ = nullptr;
    costume_model_manager* pModelManager_ = nullptr;

private:
    void resetShared();
    void chooseFirstChild();
    void createEffects();
    // Stop and hide a panel handle without destroying it.
    static void hide(KScene::VkHandle* h);

    mtrLoop** pChildren_ = nullptr;
};
