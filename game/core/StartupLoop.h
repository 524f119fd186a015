// The start-up loop, top mode 0: the loading screen (mode 0) reads every
// data file the game needs and shows a progress row on the overlay, the
// card-reader screen (mode 1) waits for the readers, the warning screen
// (mode 2) plays the warning once and hands over to the attract mode. The
// marker "/var/tmp/warning" skips the warning on later starts.
#pragma once

#include "game/core/MtrLoop.h"

namespace KScene {
class VkHandle;
class VkResource;
}  // namespace KScene

class usrStartupLoadLoop : public mtrLoop {
public:
    static constexpr int kTASKS = 19;
    static constexpr long kALL_TASKS = (1L << kTASKS) - 1;
    static constexpr int kLOADER_STEPS = 100;
    static constexpr int kPLAYER_FILES = 5;
    static const char* const kPLAYER_FILE[kPLAYER_FILES];

    ~usrStartupLoadLoop() override = default;
    void init() override;
    void exec() override;
    void finish() override;

    long getTask() const { return slTask_; }
    long getFrame() const { return slCounter_; }

private:
    bool done(int bit) const { return (slTask_ >> bit & 1) != 0; }
    void set(int bit) { slTask_ |= 1L << bit; }

    long slCounter_ = 0;
    long slTask_ = 0;
};

class usrStartupCardLoop : public mtrLoop {
public:
    static constexpr long kFRAMES = 660;

    ~usrStartupCardLoop() override = default;
    void init() override;
    void exec() override;
    void finish() override { slCounter_ = 0; }

    long getFrame() const { return slCounter_; }

private:
    long slCounter_ = 0;
};

class usrStartupWarningLoop : public mtrLoop {
public:
    static constexpr int kENTRY = 12;
    static constexpr const char* kMARKER = "/var/tmp/warning";

    ~usrStartupWarningLoop() override { finish(); }
    void init() override;
    void exec() override;
    void finish() override;

    bool isSkip() const { return ucSkip_ != 0; }
    KScene::VkHandle* getHandle() const { return pHandle_; }

private:
    KScene::VkHandle* pHandle_ = nullptr;
    KScene::VkResource* pResource_ = nullptr;
    unsigned char ucSkip_ = 0;
};

class usrStartupLoop : public mtrLoop {
public:
    static constexpr int kCHILDREN = 3;

    usrStartupLoop() = default;
    ~usrStartupLoop() override { finish(); }

    void init() override;
    void exec() override;
    void finish() override;

    mtrLoopManager* getManager() const { return pManager_; }
    // On the loading screen.
    bool isLoading() const;

private:
    mtrLoopManager* pManager_ = nullptr;
    mtrLoop** ppChild_ = nullptr;
};
