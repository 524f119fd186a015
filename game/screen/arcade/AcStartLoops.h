// The screens that open a match and each of its points, shared by the
// arcade mode, the challenge mode and the attract demo match and ranking
// scene: the one-frame match set-up, the players' entrance scene with its
// camera animation, stage plate and music, and the start of a point with
// the match-point presentation.
#pragma once

#include "game/core/MtrLoop.h"
#include "game/screen/ScreenText.h"

namespace KScene {
class VkHandle;
class VkResource;
}  // namespace KScene

class usrAcGameinitLoop : public mtrLoop {
public:
    void init() override;
    void exec() override;
    void finish() override {}

private:
    long slCounter_ = 0;
};

class usrAcEntranceLoop : public mtrLoop {
public:
    static constexpr int kINTRO_PLATE = 84;
    static constexpr int kWHITE_OUT = 86;
    static constexpr int kLIVE_CAPTION = 122;
    static constexpr int kBOSS_INTRO = 48;
    static constexpr unsigned long kROW_BOSS = 17;
    static constexpr long kSPECIAL_FRAMES = 481;
    static constexpr long kSTAGE_INTRO_FRAME = 240;
    static constexpr int kSTAGE_INTRO_ENTRY = 152;
    // The opening camera animation of the kinds 1 to 4.
    static constexpr int kOPENING_ENTRY[5] = {0, 207, 209, 208, 210};

    ~usrAcEntranceLoop() override { releaseEffects(); }
    void init() override;
    void exec() override;
    void finish() override;

    void initVelkoraSettings();
    void playStageData();
    void change2Ddata();
    bool isSinglesFinalStage() const;
    // 0 the stage intro; 1 and 3 the singles walk-in and boss opening, 2 and
    // 4 the doubles ones.
    static long entranceKind();

    long getKind() const { return slKind_; }
    long getFrame() const { return slCounter_; }
    KScene::VkHandle* plate() const { return pPlate_; }
    KScene::VkHandle* whiteOut() const { return pWhiteOut_; }
    KScene::VkHandle* caption() const { return pCaption_; }
    KScene::VkHandle* boss() const { return pBoss_; }
    const screen::VariantRow& bossText() const { return bossText_; }

private:
    void handOver();
    void releaseEffects();

    long slKind_ = 0;
    KScene::VkHandle* pPlate_ = nullptr;
    KScene::VkResource* pPlateResource_ = nullptr;
    KScene::VkHandle* pWhiteOut_ = nullptr;
    KScene::VkResource* pWhiteOutResource_ = nullptr;
    KScene::VkHandle* pCaption_ = nullptr;
    KScene::VkResource* pCaptionResource_ = nullptr;
    KScene::VkHandle* pBoss_ = nullptr;
    KScene::VkResource* pBossResource_ = nullptr;
    screen::VariantRow bossText_;
    long slCounter_ = 0;
    bool bStarted_ = false;
};

class usrAcStartLoop : public mtrLoop {
public:
    static constexpr long kPRESENTATION = 150;
    static constexpr long kNORMAL = 30;
    // The ready camera of the match-point presentation.
    static constexpr int kCAMERA_READY = 5;

    void init() override;
    void exec() override;
    void finish() override {}

    long getHeatup() const { return slHeatup_; }
    long getCount() const { return slCount_; }

private:
    long slHeatup_ = 0;
    long slCount_ = 0;
};
