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
