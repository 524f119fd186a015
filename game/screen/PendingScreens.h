// PLACEHOLDER: the game modes and screens as far as the game root object
// creates and calls them, until they land. The top loops do nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "game/core/MtrLoop.h"
#include "game/screen/ScreenText.h"
#include "src/serial/Math.h"

namespace KScene {
class VkHandle;
}  // namespace KScene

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
    // ---- added for the game-over screens: the attract mode starts with its
    // rating screen (country 2) ----
    void setStart_rating() { bStart_rating_ = true; }
    void resetStart_rating() { bStart_rating_ = false; }
    bool isStart_rating() const { return bStart_rating_; }
    bool bStart_rating_ = false;
    // ---- end of the game-over screens' block
};
// ---- end of the fades' block
class usrMenuLoop : public usrIdleLoop {};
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
