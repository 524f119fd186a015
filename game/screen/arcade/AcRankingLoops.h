// The ranking after a won tournament whose score ranks in the top 20.
//
// usrAcNameentryLoop: arcade child 16. Each playing side without a card
// enters three initials on the name keyboard within 60 seconds (the timer
// counts down in the arcade parent's second effect slot over the ranking
// backdrop, which the parent keeps); the scores are then written and the
// ranking board follows.
//
// usrAcRankingLoop: arcade child 17. The ranking board scrolls from place
// 20 up, five places a page, to the page of the player's place with an
// arrow at the player's row, then leads to the end of the game.
#pragma once

#include <cstdint>

#include "game/core/MtrLoop.h"
#include "game/screen/ScreenText.h"

namespace KScene {
class VkHandle;
class VkResource;
}  // namespace KScene

class nameEntry;

class usrAcNameentryLoop : public mtrLoop {
public:
    enum State : long { kENTERS = 0, kHAS_CARD = 1, kNOT_PLAYING = 2 };
    static constexpr int kSIDES = 2;
    static constexpr long kBGM = 28;
    static constexpr int kBACKDROP_EFFECT = 78;
    static constexpr int kTIMER_EFFECT = 10;
    static constexpr long kKEYBOARD_FRAME = 48;
    static constexpr long kTIME_UP = 3600;
    static constexpr long kDONE_WAIT = 61;

    usrAcNameentryLoop() = default;
    ~usrAcNameentryLoop() override;
    usrAcNameentryLoop(const usrAcNameentryLoop&) = delete;
    usrAcNameentryLoop& operator=(const usrAcNameentryLoop&) = delete;

    void init() override;
    void exec() override;
    void finish() override;
    void draw();

    // The seconds the timer shows after f frames: never below 0.
    static long secondsLeft(long f) { return f < kTIME_UP ? (kTIME_UP - f) / 60 : 0; }

    // ---- what tests read ----
    long getState(int side) const { return side >= 0 && side < kSIDES ? aslState_[side] : kNOT_PLAYING; }
    bool isDone(int side) const { return side >= 0 && side < kSIDES && aucDone_[side] != 0; }
    long getFrame() const { return slFrame_; }
    nameEntry* keyboard() const { return pKeyboard_; }

private:
    void releaseTimer();

    nameEntry* pKeyboard_ = nullptr;
    long aslState_[kSIDES] = {kNOT_PLAYING, kNOT_PLAYING};
    uint8_t aucDone_[kSIDES] = {1, 1};
    int32_t aslCounter_[kSIDES] = {};
    long slFrame_ = 0;
    uint8_t ucLeft_ = 0;
};

class usrAcRankingLoop : public mtrLoop {
public:
    static constexpr long kBGM = 28;
    static constexpr int kBACKDROP_EFFECT = 78;
    static constexpr int kBOARD_EFFECT = 26;
    static constexpr unsigned long kROW = 15;
    static constexpr long kPLACES = 20;
    static constexpr long kROWS = 5;
    static constexpr long kNAMES = 10;
    static constexpr int kNAME_SIZE = 32;
    static constexpr long kPAGES = 4;
    // The last frame of each page.
    static constexpr long kLAST_FRAME[kPAGES] = {714, 900, 1086, 1272};

    usrAcRankingLoop() = default;
    ~usrAcRankingLoop() override;
    usrAcRankingLoop(const usrAcRankingLoop&) = delete;
    usrAcRankingLoop& operator=(const usrAcRankingLoop&) = delete;

    void init() override;
    void exec() override;
    void finish() override;

    void initVelkoraSettings();
    void show2DRanking();
    void escapeRanking2D();
    void finishRanking2D(int base);
    void entryRankingData(int first, int block, bool keep);
    void entryRankingDataSingles(int first, int block, bool keep);
    void entryRankingDataDoubles(int first, int block, bool keep);
    void startRankingArrow(int base);

    // The place (clamped into 1..20) from a ranking position counted from
    // 0, and the page (0 for places 16..20 .. 3 for 1..5) that shows it.
    static long placeOf(long position);
    static long pageOf(long place);

    // ---- what tests read ----
    long getPlace() const { return slPlace_; }
    long getPage() const { return slPage_; }
    long getLastFrame() const { return slLast_; }
    long getFrame() const { return slFrame_; }
    bool isDoubles() const { return ucDoubles_ != 0; }
    KScene::VkHandle* board() const { return pBoard_; }
    const screen::VariantRow& text() const { return text_; }
    const char* name(long k) const { return k >= 0 && k < kNAMES ? acName_[k] : ""; }

private:
    void releaseBoard();

    KScene::VkHandle* pBoard_ = nullptr;
    KScene::VkResource* pBoardResource_ = nullptr;
    screen::VariantRow text_;
    char acName_[kNAMES][kNAME_SIZE] = {};
    long slPlace_ = kPLACES;
    long slPage_ = 0;
    long slLast_ = kLAST_FRAME[0];
    long slFrame_ = 0;
    uint8_t ucDoubles_ = 0;
    uint8_t ucLeft_ = 0;
};
