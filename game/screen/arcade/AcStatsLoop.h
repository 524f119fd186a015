// usrAcStatsLoop: arcade child 11, the result of a match over the court.
// The upper board shows the stage picture, the players' photos, names and
// games, three figures a player and the playing time; in arcade play the
// lower board counts the stage prize up digit by digit with its rank letter
// and the prize board lists every stage played with the total and its rank;
// in versus play the losers' card results show and a winner who has not
// chosen a course yet picks tournament or challenge against a count-down.
// It then chooses the next arcade screen: the next match's loading, the
// continue, the ending, the end of the run or the challenge mode.
#pragma once

#include <array>
#include <cstdint>

#include "game/core/MtrLoop.h"
#include "game/screen/ScreenText.h"
#include "game/screen/arcade/AcCardResult.h"
#include "src/scene/FontDef.h"

namespace KScene {
class VkHandle;
class VkResource;
}  // namespace KScene

struct tnsScoreData;

class usrAcStatsLoop : public mtrLoop {
public:
    enum Board : int { kUPPER = 0, kLOWER = 1, kPRIZE = 2, kBOARDS = 3 };
    static constexpr int kBOARD_EFFECT = 94;
    static constexpr int kCOUNTDOWN_EFFECT = 10;
    static constexpr unsigned long kROW = 7;
    static constexpr unsigned long kROW_EXPORT = 28;
    static constexpr int kPRIZE_VARIANTS = 21;
    static constexpr long kBGM = 30;
    // The frames of the board sequence.
    static constexpr long kRANK_FRAME = 200;
    static constexpr long kSKIP_DIGITS = 230;
    static constexpr long kTOTAL_FRAME = 420;
    static constexpr long kTOTAL_RANK_FRAME = 480;
    static constexpr long kRANKIN_FRAME = 510;
    static constexpr long kSKIP_TOTAL = 520;
    static constexpr long kSKIP_END = 600;
    static constexpr long kCHOICE_WAIT = 31;
    static constexpr long kDECIDED_WAIT = 30;
    static constexpr long kWIPE_LENGTH = 59;

    usrAcStatsLoop();
    ~usrAcStatsLoop() override;
    usrAcStatsLoop(const usrAcStatsLoop&) = delete;
    usrAcStatsLoop& operator=(const usrAcStatsLoop&) = delete;

    void init() override;
    void exec() override;
    void finish() override;

    void draw();
    void exec_ac_select();
    void draw_ac_select();
    void draw_card();
    void initFontSettings();
    void initVelkoraSettings();
    void initResultUpperParts();
    void initResultBottomParts();
    void initTotalResultParts();
    void setSelectCursor2D();
    void setPlayerIcon(long kind, unsigned char branch);
    void setPlayerPhoto(long character, unsigned char branch);
    bool skip2D();

    static long calcMaxServeRate(const tnsScoreData& d);
    // "E" .. "SS" for ranks 0 .. 6; above 6 "SS", below 0 "E".
    static const char* rankLetter(long rank);
    // The photo of a character on the upper board.
    static long photoOf(long character, long gameType);
    // The stage picture of a stage number.
    static long stagePicture(long stage);
    // The round title's key of the language row.
    static long roundTitle(long gameType, long round);

    // ---- what tests read ----
    long getFrame() const { return slFrame_; }
    long getSelection() const { return slSelection_; }
    bool isChoiceActive() const { return ucChoice_ != 0; }
    bool isDecided() const { return ucDecided_ != 0; }
    long getWipeCounter() const { return slWipe_; }
    long getWipeFrame() const { return slWipeFrame_; }
    KScene::VkHandle* board(int which) const { return which >= 0 && which < kBOARDS ? apBoard_[which] : nullptr; }
    const screen::VariantRow& upperText() const { return upperText_; }
    const screen::VariantRow& lowerText() const { return lowerText_; }
    const _sFontDef::Variant& prize(int index) const { return aPrize_[index >= 0 && index < kPRIZE_VARIANTS ? index : 0]; }
    const screen::CardResult& cardResult() const { return result_; }

private:
    void leave();
    void release();
    void releaseEffects();
    bool leaveTest(bool& cardsAndChoice);
    // The players whose figures show (slot 0 or 1), and whose prize does.
    long shownSlot() const;
    const tnsScoreData* scoreOf(long slot) const;

    KScene::VkHandle* apBoard_[kBOARDS] = {};
    KScene::VkResource* apResource_[kBOARDS] = {};
    screen::VariantRow upperText_;
    screen::VariantRow lowerText_;
    std::array<_sFontDef::Variant, kPRIZE_VARIANTS> aPrize_{};
    unsigned long ulRow_ = kROW;
    uint8_t ucCursor_ = 0;
    uint8_t ucChoice_ = 0;
    long slSelection_ = 0;
    long slSince_ = 0;
    uint8_t ucDecided_ = 0;
    long slWinner_ = 0;
    uint8_t ucFinal_ = 0;
    long slWipe_ = -1;
    long slWipeFrame_ = 0;
    long slFrame_ = 0;
    screen::CardResult result_;
};
