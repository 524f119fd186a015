// PLACEHOLDER: the game modes and screens as far as the game root object
// creates and calls them, until they land. The top loops do nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "game/core/MtrLoop.h"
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
    // ---- added for the attract scenes: the attract manager and its
    // children (none until the attract parent lands; tests set them, and
    // the stand-in then runs the manager), the logo handles a load screen
    // animates out, the boss-level caption, the scene counters and the two
    // flags ----
    enum : long { kLOGO_MAKER, kLOGO_MIDDLEWARE, kLOGO_TITLE, kLOGO_RATING, kLOGO_TITLELOGO, kLOGOS };
    static constexpr long kCHILDREN = 13;
    void exec() override {
        if (pManager_ != nullptr) pManager_->exec();
    }
    mtrLoopManager* getManager() const { return pManager_; }
    mtrLoop* getChild(long id) const { return pChildren_ != nullptr && id >= 0 && id < kCHILDREN ? pChildren_[id] : nullptr; }
    bool isShowBossLv() const { return bShowBossLv_; }
    void setNonstop_bgm() { ucNonstop_bgm_ = 1; }
    void resetNonstop_bgm() { ucNonstop_bgm_ = 0; }
    bool isNonstop_bgm() const { return ucNonstop_bgm_ != 0; }
    KScene::VkHandle* getLogo(long which) const { return which >= 0 && which < kLOGOS ? pLogo_[which] : nullptr; }
    KScene::VkHandle* getBossLv() const { return pBossLv_; }
    mtrLoopManager* pManager_ = nullptr;
    mtrLoop** pChildren_ = nullptr;
    KScene::VkHandle* pLogo_[kLOGOS] = {};
    KScene::VkHandle* pBossLv_ = nullptr;
    bool bShowBossLv_ = false;
    int32_t slDemo_count_ = 0;
    int32_t slHowtoplay_count_ = 0;
    int32_t slHowtoplay_variant_ = 0;
    int32_t slRanking_count_ = 0;
    int32_t slRanking_doubles_ = 0;
    int32_t slIntro_count_ = 0;
    int32_t slIntro_variant_ = 0;
    uint8_t ucNonstop_bgm_ = 0;
    // ---- end of the attract scenes' block
};
// ---- end of the fades' block
class costume_model_manager;
class usrMenuLoop : public usrIdleLoop {
public:
    // ---- added for the name entry: the game's one menu parent (the
    // root's mode 2), the children's manager, the shared effect handles in
    // the order of their start-up entries 50 .. 58, the top-effect-played
    // and window-slide flags, the costume preview manager and the
    // count-down display (recording the frames it was given). None of it is
    // made until the menu parent lands; tests set it ----
    enum : int { kMENU_BACK = 0, kCHARA_BACK = 1, kALL_BACK = 2, kCARD_TOP = 3, kWAIT_PLEASE = 4, kSHARED = 5 };
    static usrMenuLoop* get();
    mtrLoopManager* getManager() const { return pManager_; }
    costume_model_manager* getModelManager() const { return pModelManager_; }
    void setTimer(unsigned long frames) {
        lastTimer = static_cast<long>(frames);
        ++timerCalls;
    }
    KScene::VkHandle* pHandle_[kSHARED] = {};
    uint8_t ucTop_effect_played_ = 0;
    uint8_t ucWindow_slide_ = 0;
    mtrLoopManager* pManager_ = nullptr;
    costume_model_manager* pModelManager_ = nullptr;
    long lastTimer = -1;
    long timerCalls = 0;
    // ---- end of the name entry's block
};
