// PLACEHOLDER: the game modes and screens as far as the game root object
// creates and calls them, until they land. The top loops do nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "game/core/MtrLoop.h"
#include "game/screen/ScreenText.h"
#include "sceneframe/VkManager.h"
#include "src/serial/Math.h"

namespace KScene {
class VkHandle;
}  // namespace KScene
class costume_model_manager;

// ---- players: the arcade ending's trophy motion, recorded ----
class usrAcEndingLoop {
public:
    // The arcade manager's ending screen while the ending plays, else null.
    static inline usrAcEndingLoop* current = nullptr;
    void setTrophyAnimation(long slot, long index, float speed) {
        last_slot = slot;
        last_index = index;
        last_speed = speed;
        ++trophies;
    }
    long last_slot = -1;
    long last_index = -1;
    float last_speed = 0.0f;
    long trophies = 0;
};
// ---- end of the players' block ----


class usrIdleLoop : public mtrLoop {
public:
    void init() override {}
    void exec() override {}
    void finish() override {}
};

// ---- added for the fades (pads and fades issue): the attract scene now
// running, 0 movie .. 4 player introduction; 1 after construction. Tests set
// it until the attract screens land.
class usrAdvLoop : public usrIdleLoop {
public:
    long getAdvdemo() const { return slAdvdemo_; }
    long slAdvdemo_ = 1;
    // The attract loop's own child mode, which the credit caption reads.
    bool checkMode(long mode) const { return slMode_ == mode; }
    long slMode_ = 0;
    // ---- added for the arcade match screens: the child manager of the
    // ranking scene (attract scene 3) or of the demo match, none until the
    // attract screens land (tests set them); the title credit refresh ----
    mtrLoopManager* getSceneManager() const { return slAdvdemo_ == 3 ? pRankingManager_ : pDemoManager_; }
    void refreshTitleCredit() { ++titleCreditRefreshes; }
    mtrLoopManager* pRankingManager_ = nullptr;
    mtrLoopManager* pDemoManager_ = nullptr;
    long titleCreditRefreshes = 0;
    // ---- end of the arcade match screens' block
};
// ---- end of the fades' block
class usrMenuLoop : public usrIdleLoop {
public:
    // ---- added for the item screens: the menu parent's child manager
    // (tests set it), the costume preview manager, the shared handles of
    // start-up pairs 50, 52, 54, 56 and 58 (index 3 the card-entry top
    // effect, 4 the wait-please effect), the item-get effect of pair 80
    // (trunk 0, and per side the medal, gear and play style panels of trunks
    // 1, 2 and 3), the count-down timer of pair 10, the panels' text rows
    // and texts, the continue, window-slide and top-effect-played flags.
    // None of them is made until the menu parent lands. ----
    static constexpr int kSHARED = 5;
    static constexpr int kCARD_ENTRY_TOP = 3;
    static constexpr int kWAIT_PLEASE = 4;
    mtrLoopManager* getManager() const { return pManager_; }
    // The two digits, once a second.
    void setTimer(unsigned long frames) {
        if (frames % 60 != 0 || pTimer_ == nullptr) return;
        pTimer_->setCurrentMomentumId(1, -1, static_cast<int>((frames / 60) % 10));
        pTimer_->setCurrentMomentumId(10, -1, static_cast<int>(frames / 600));
    }
    void endMedalInfo2D() { endInfo2D(pMedalPanel_); }
    void endGearInfo2D() { endInfo2D(pGearPanel_); }
    mtrLoopManager* pManager_ = nullptr;
    costume_model_manager* pModelManager_ = nullptr;
    KScene::VkHandle* pShared_[kSHARED] = {};
    KScene::VkHandle* pItemGet_ = nullptr;
    KScene::VkHandle* pMedalPanel_[2] = {};
    KScene::VkHandle* pGearPanel_[2] = {};
    KScene::VkHandle* pPlaystylePanel_[2] = {};
    KScene::VkHandle* pTimer_ = nullptr;
    screen::VariantRow medalText_[2];
    screen::VariantRow playstyleText_[2];
    uint32_t ulMedalTextRow_ = 9;
    uint32_t ulPlaystyleTextRow_ = 13;
    uint8_t ucTop_effect_played_ = 0;
    uint8_t ucMedal_ = 0;
    uint8_t aucContinue_[2] = {};
    uint8_t ucWindow_slide_ = 0;

private:
    void endInfo2D(KScene::VkHandle* const (&panels)[2]) {
        for (KScene::VkHandle* h : panels)
            if (h != nullptr) h->running = h->visible = false;
        aucContinue_[0] = aucContinue_[1] = 0;
    }
    // ---- end of the item screens' block
};
class usrChLoop : public usrIdleLoop {
public:
    // ---- added for the arcade match screens: the challenge parent's child
    // manager (none until the challenge parent lands; tests set it), the
    // menu-created flag that the match set-up clears with the menu effects,
    // the background-started flag of its introduction, the mission panel
    // (menu handle 4) and its texts (language row 12 or 22) that the loading
    // screen fills ----
    mtrLoopManager* getManager() const { return pManager_; }
    void releaseMenu() { ucMenu_created_ = 0; }
    KScene::VkHandle* getMissionPanel() const { return pMissionPanel_; }
    const screen::VariantRow& getMissionText() const { return missionText_; }
    mtrLoopManager* pManager_ = nullptr;
    KScene::VkHandle* pMissionPanel_ = nullptr;
    screen::VariantRow missionText_;
    uint8_t ucMenu_created_ = 0;
    uint8_t ucBg_started_ = 0;
    // ---- end of the arcade match screens' block
};
