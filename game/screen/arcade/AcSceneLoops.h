// The scenes between two points and at the end of a won match, shared by
// the arcade mode, the challenge mode and (replay and reactions) the attract
// demo match and ranking scene: the replay of a selected point, the
// players' reactions with the centre board, the between-games scene with
// the change of ends, and the game-set-and-match scene with the wins plate.
#pragma once

#include "game/core/MtrLoop.h"

namespace KScene {
class VkHandle;
class VkResource;
}  // namespace KScene

class usrAcReplayLoop : public mtrLoop {
public:
    static constexpr int kCAPTION = 122;

    ~usrAcReplayLoop() override;
    void init() override;
    void exec() override;
    void finish() override;
    void draw() {}

    long getFrame() const { return slCounter_; }
    KScene::VkHandle* caption() const { return pCaption_; }

private:
    KScene::VkHandle* pCaption_ = nullptr;
    KScene::VkResource* pCaptionResource_ = nullptr;
    long slCounter_ = 0;
};

class usrAcWinloseLoop : public mtrLoop {
public:
    static constexpr int kCAPTION = 122;
    static constexpr long kERASE = 60;
    static constexpr long kLENGTH = 120;

    ~usrAcWinloseLoop() override;
    void init() override;
    void exec() override;
    void finish() override;
    // Erases the centre board at frame 60 when this screen opened it.
    void draw();

    long getFrame() const { return slCounter_; }
    bool holdsBoard() const { return ucBoard_ != 0; }
    KScene::VkHandle* caption() const { return pCaption_; }

private:
    KScene::VkHandle* pCaption_ = nullptr;
    KScene::VkResource* pCaptionResource_ = nullptr;
    unsigned char ucBoard_ = 0;
    long slCounter_ = 0;
};

class usrAcChangeendLoop : public mtrLoop {
public:
    static constexpr int kCAPTION = 90;
    static constexpr long kTRACK = 62;
    // Camera animations: the stage's position change (160 + stage), the ten
    // shared ones (176 to 185), the stage's change of ends (168 + stage).
    static constexpr int kPOSITION_ENTRY = 160;
    static constexpr int kSHARED_ENTRY = 176;
    static constexpr int kSHARED = 10;
    static constexpr int kCHANGE_ENTRY = 168;
    // The picks of a change of ends: the ten shared ones and the stage's.
    static constexpr int kCHANGE_PICKS = 11;

    ~usrAcChangeendLoop() override;
    void init() override;
    void exec() override;
    void finish() override;
    void doChangeCourt();

    long getLastPick() const { return slLast_; }
    long getFrame() const { return slCounter_; }
    KScene::VkHandle* caption() const { return pCaption_; }

private:
    KScene::VkHandle* pCaption_ = nullptr;
    KScene::VkResource* pCaptionResource_ = nullptr;
    long slLast_ = -1;
    long slCounter_ = 0;
};

class usrAcGamesetmatchLoop : public mtrLoop {
public:
    static constexpr int kPLATE = 92;
    static constexpr long kLENGTH = 235;

    ~usrAcGamesetmatchLoop() override;
    void init() override;
    void exec() override;
    void finish() override;

    long getFrame() const { return slCounter_; }
    KScene::VkHandle* plate() const { return pPlate_; }

private:
    KScene::VkHandle* pPlate_ = nullptr;
    KScene::VkResource* pPlateResource_ = nullptr;
    long slCounter_ = 0;
};
