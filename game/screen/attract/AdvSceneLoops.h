// The two scripted attract scenes on a loaded court (attract children 7 and
// 11): how to play, in which two players act out the controls under caption
// effects, and the player introduction, in which the camera presents four
// players with name plates and voices and ends on a group picture. Each
// parent runs the captions, the sound timeline and the scene's end over one
// child that runs the court, the motion script and the camera.
#pragma once

#include <cstdint>

#include "game/core/MtrLoop.h"
#include "game/screen/ScreenText.h"

namespace KScene {
class VkHandle;
class VkResource;
}  // namespace KScene

// One frame of a timed sound: the frame counter value and the cue.
struct tnsTimedCue {
    int32_t frame;
    int32_t cue;
};

class usrHowtoplayLoop : public mtrLoop {
public:
    static constexpr unsigned long kSHEET = 13;
    static constexpr long kEND[2] = {2158, 1680};
    static constexpr long kCUES[2] = {12, 13};
    static const tnsTimedCue l_aCue[2][13];

    // Deleted with its parent while it runs: its script stops then too.
    ~usrHowtoplayLoop() override { finish(); }
    void init() override;
    void exec() override;
    void finish() override;

    long getFrame() const { return slCounter_; }

private:
    int32_t slCounter_ = 0;
};

class usrAdvHowtoplayLoop : public mtrLoop {
public:
    static constexpr int kEFFECT = 28;
    static constexpr int kEFFECTS = 6;
    static constexpr unsigned long kROW = 27;
    static constexpr long kGUARD = 7199;

    ~usrAdvHowtoplayLoop() override { finish(); }
    void init() override;
    void exec() override;
    void finish() override;

    mtrLoopManager* getManager() const { return pManager_; }
    KScene::VkHandle* getHandle(int i) const { return i >= 0 && i < kEFFECTS ? pHandle_[i] : nullptr; }
    const screen::VariantRow& getText() const { return text_; }
    long getFrame() const { return slCounter_; }

private:
    mtrLoopManager* pManager_ = nullptr;
    mtrLoop** pChildren_ = nullptr;
    KScene::VkHandle* pHandle_[kEFFECTS] = {};
    KScene::VkResource* pResource_[kEFFECTS] = {};
    screen::VariantRow text_;
    unsigned long ulRow_ = kROW;
    int32_t slCounter_ = 0;
};

class usrPlayerintroLoop : public mtrLoop {
public:
    static constexpr long kEND = 1464;
    static constexpr long kMUSIC = 85;
    static constexpr long kSWISH = 87;
    static constexpr int kCAMERA = 195;

    ~usrPlayerintroLoop() override { finish(); }
    void init() override;
    void exec() override;
    void finish() override;

    long getFrame() const { return slCounter_; }

private:
    int32_t slCounter_ = 0;
};

class usrAdvPlayerintroLoop : public mtrLoop {
public:
    enum : int { kTURN_OPEN, kTURN_CLOSE_OPEN, kTURN_CLOSE, kGROUP, kSOLO, kEFFECTS };
    static constexpr int kEFFECT = 40;
    static constexpr unsigned long kROW = 17;
    static constexpr long kEND = 1463;
    // Wide-screen mode steps the scene by two up to here.
    static constexpr long kWIDE_STEPS = 1083;

    ~usrAdvPlayerintroLoop() override { finish(); }
    void init() override;
    void exec() override;
    void finish() override;
    // The five effects; the load screen prepares them before the scene.
    void initVelkoraSettings();

    mtrLoopManager* getManager() const { return pManager_; }
    KScene::VkHandle* getHandle(int i) const { return i >= 0 && i < kEFFECTS ? pHandle_[i] : nullptr; }
    long getSlot() const { return slSlot_; }
    long getFrame() const { return slCounter_; }

private:
    // The timeline's event of the scene counter.
    void timeline();
    void releaseEffects();
    // Played here, at double speed in the wide-screen mode.
    void play(int which);

    mtrLoopManager* pManager_ = nullptr;
    mtrLoop** pChildren_ = nullptr;
    KScene::VkHandle* pHandle_[kEFFECTS] = {};
    KScene::VkResource* pResource_[kEFFECTS] = {};
    screen::VariantRow text_;
    int32_t slSlot_ = 0;
    int32_t slCounter_ = 0;
};

extern const int32_t g_player_intro_bgm_player_table[12];
extern const int32_t g_player_intro_bgm_all_intro_table[3];
