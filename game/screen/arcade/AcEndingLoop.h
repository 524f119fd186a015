// usrAcEndingLoop: arcade child 14, the ending after a won tournament. The
// winners hold their trophies while the ending script, the ending camera,
// the crowd and the ending music run, and the record plate shows the run's
// rounds (or the card holder's record) with the staff roll and the camera
// flashes; then it leads to the ranking name entry, the ranking board or the
// end of the game. On a wide display, and in doubles except on the 7800
// class card, everything runs at double speed over half the frames.
//
// usrAcStaffrollLoop: arcade child 15, a plain staff roll that leads to the
// ranking board; no screen of the flow selects it.
#pragma once

#include <cstdint>

#include "game/core/MtrLoop.h"
#include "game/screen/ScreenText.h"
#include "src/serial/Math.h"

namespace KScene {
class VkHandle;
class VkResource;
class SceneObj;
}  // namespace KScene

class sa_motion;

class usrAcEndingLoop : public mtrLoop {
public:
    static constexpr long kSINGLES_FRAMES = 4560;
    static constexpr long kDOUBLES_FRAMES = 900;
    static constexpr long kSKIP_AFTER = 30;
    static constexpr long kFADE_BEFORE_END = 300;
    static constexpr long kDEMO_RATE_BEFORE_END = 10;
    // Time marks at double speed; normal speed doubles them.
    static constexpr long kCAMERA_CHARACTER = 780;
    static constexpr long kCAMERA_CLOSE = 1230;
    static constexpr long kCROWD_SETTLED = 303;
    static constexpr long kWIPES[3] = {750, 1200, 1860};
    static constexpr int kPLATE_EFFECT = 130;
    static constexpr int kROLL_EFFECT = 132;
    static constexpr int kFLASH_EFFECT = 134;
    static constexpr int kCAPTION_EFFECT = 122;
    static constexpr unsigned long kPLATE_ROW = 14;
    static constexpr long kBGM = 61;
    static constexpr long kOFFICIALS_STATUS = 11;
    static constexpr int kCAMERA_SINGLES = 211;
    static constexpr int kCAMERA_DOUBLES = 225;
    static constexpr int kCAMERA_CLOSE_ENTRY = 212;
    static constexpr int kCAMERA_CHARACTER_ENTRY = 213;
    static constexpr long kSCRIPT_SINGLES = 5;
    static constexpr long kSCRIPT_DOUBLES = 6;
    static constexpr int kTROPHY_LIGHT = 3;
    static constexpr long kTROPHY_NODE = 1;
    static constexpr long kTROPHY_BUFFERS = 2;
    static constexpr int kEFFECTS = 3;
    static constexpr int kTROPHIES = 2;
    static constexpr long kSTAGES = 8;
    static constexpr int kNAME_SIZE = 32;

    // The ending that runs, for the players' scripted trophy events; null
    // outside the ending.
    static inline usrAcEndingLoop* current = nullptr;

    usrAcEndingLoop() = default;
    ~usrAcEndingLoop() override;
    usrAcEndingLoop(const usrAcEndingLoop&) = delete;
    usrAcEndingLoop& operator=(const usrAcEndingLoop&) = delete;

    void init() override;
    void exec() override;
    void finish() override;

    void initVelkoraSettings();
    void checkEndingRoot(int side);
    void initRecordUseNoCard(int side);
    void initRecordUseCard(int side);
    void changeCamera();
    void change2D();
    void initTrophy(bool singles);
    void execTrophy();
    void drawTrophy();
    void finishTrophy();
    // Starts trophy motion `motion` at `frame` on the master's trophy (slot
    // the master's) or the partner's.
    void setTrophyAnimation(long slot, long motion, float frame);

    // The tournament of the stage the draw gives round r; "" for a stage
    // outside the table.
    static const char* changeStageIdToStageName(int round);
    static const char* stageName(long stage);
    // part / whole in percent, truncated; 0 for a whole of 0.
    static long calcRate(long part, long whole);
    // Normal speed: not wide, and singles or the 7800 class card.
    static bool isNormalSpeed(bool wide, bool singles, bool card7800);

    // ---- what tests read ----
    bool isNormal() const { return ucNormal_ != 0; }
    bool isSingles() const { return ucSingles_ != 0; }
    long getFrame() const { return slFrame_; }
    long getDuration() const { return slDuration_; }
    // m: 2 at normal speed, 1 at double speed.
    long getMarkScale() const { return ucNormal_ != 0 ? 2 : 1; }
    KScene::VkHandle* effect(int i) const { return i >= 0 && i < kEFFECTS ? apEffect_[i] : nullptr; }
    KScene::VkHandle* caption() const { return pCaption_; }
    const screen::VariantRow& plateText() const { return plateText_; }
    KScene::SceneObj* trophy(int i) const { return i >= 0 && i < kTROPHIES ? apTrophy_[i] : nullptr; }
    sa_motion* trophyMotion(int i) const { return i >= 0 && i < kTROPHIES ? apTrophyMotion_[i] : nullptr; }
    const _sSerial::_sMatrix34& trophyWorld(int i) const { return amWorld_[i >= 0 && i < kTROPHIES ? i : 0]; }
    long holderOf(int trophy) const { return trophy == 0 ? slMaster_ : slPartner_; }

private:
    void leave();
    void releaseEffects();
    void setCamera(int entry);
    float effectStep() const { return ucNormal_ != 0 ? 1.0f : 2.0f; }
    long mark(long doubleSpeedFrame) const { return doubleSpeedFrame * getMarkScale(); }

    uint8_t ucNormal_ = 1;
    uint8_t ucSingles_ = 1;
    uint8_t ucLeft_ = 0;
    long slMaster_ = 0;
    long slPartner_ = 2;
    long slDuration_ = kSINGLES_FRAMES;
    KScene::VkHandle* apEffect_[kEFFECTS] = {};
    KScene::VkResource* apResource_[kEFFECTS] = {};
    screen::VariantRow plateText_;
    KScene::VkHandle* pCaption_ = nullptr;
    KScene::VkResource* pCaptionResource_ = nullptr;
    KScene::SceneObj* apTrophy_[kTROPHIES] = {};
    sa_motion* apTrophyMotion_[kTROPHIES] = {};
    _sSerial::_sMatrix34 amWorld_[kTROPHIES] = {_sSerial::_sMatrix34::unit, _sSerial::_sMatrix34::unit};
    // The names the record plate shows (its variants point at them).
    char acHolderName_[kNAME_SIZE] = {};
    long slFrame_ = 0;
};

class usrAcStaffrollLoop : public mtrLoop {
public:
    static constexpr long kBGM = 29;
    static constexpr long kLENGTH = 1200;
    static constexpr int kTEXT_X = 35;
    static constexpr int kTEXT_Y = 15;
    static constexpr int kTEXT_COLOUR = 2;

    void init() override;
    void exec() override;
    void finish() override {}

    long getFrame() const { return slFrame_; }

private:
    long slFrame_ = 0;
    uint8_t ucLeft_ = 0;
};
