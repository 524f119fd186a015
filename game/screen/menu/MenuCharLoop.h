// usrMenuCharLoop: the character select, child 3 of the menu mode. Each
// playing side picks one of twelve characters (two columns, six rows) within
// a 45-second count-down while its card reader works beside it: a side
// without a card simply chooses, a registered card is asked whether to play
// with its character and record, a card to bring up to date whether to
// update it, a blank card leads to the name entry after the choice. The
// screen never talks to a reader: it reads the card manager's per-side
// state, queues card jobs as cue bits and opens the card manager's yes/no
// windows. Once every playing side decided it hands over to the next
// screen of the card sequence, the arcade select or the arcade mode.
#pragma once

#include <cstdint>

#include "game/core/MtrLoop.h"
#include "game/screen/ScreenText.h"

namespace KScene {
class VkHandle;
class VkResource;
}  // namespace KScene

class player;
class usrMenuLoop;

class usrMenuCharLoop : public mtrLoop {
public:
    // A side's path.
    enum : uint32_t {
        kPATH_NO_CARD = 0,
        kPATH_ASK_USE_CARD = 1,
        kPATH_ASK_UPDATE = 2,
        kPATH_CARD_ERROR = 3,
        kPATH_CARD_ERROR2 = 4,
        kPATH_DONE = 5,
    };
    // The card manager's judge kinds acted on.
    static constexpr int32_t kRESULT_NEW = 1;
    static constexpr int32_t kRESULT_REGISTERED = 3;
    static constexpr int32_t kRESULT_UPDATE = 9;
    static constexpr int32_t kTIMER = 2700;
    // Input is taken only below this timer value.
    static constexpr int32_t kINPUT_FROM = 2670;
    static constexpr int32_t kWINDOW_OPEN = 2697;
    // Frames after the last decision before the hand-over.
    static constexpr int32_t kHAND_OVER = 31;
    static constexpr int32_t kQUESTION_DELAY = 31;
    // Frames before a card write's end is taken.
    static constexpr int32_t kCUE_WAIT = 21;
    static constexpr int32_t kEXPLANATION_EVERY = 240;
    static constexpr int32_t kICON_SETTLE = 10;
    static constexpr int kEFFECT_ENTRY = 60;
    static constexpr int32_t kCELLS = 12;
    static constexpr int32_t kFIRST_ICON = 101;
    // The question windows' yes/no cursor.
    static constexpr int32_t kYES = 0;
    static constexpr int32_t kNO = 1;
    static constexpr unsigned long kEXPLANATION_VARIANT = 47;

    usrMenuCharLoop() = default;
    ~usrMenuCharLoop() override { finish(); }

    void init() override;
    void exec() override;
    void finish() override;
    void draw();

    void exec_no_card(long s);
    void exec_ask_use_card(long s);
    void exec_ask_update(long s);
    void exec_card_error(long s);
    bool isNextVersusSequence();

    // ---- display ----
    void setCharacterId(int32_t cell, long s);
    void setLeverInput(long direction, long s);
    void setCursorPosToId(long s);
    void select_1p_char(int32_t oldIcon, bool fromCard, bool placed) { selectChar(0, oldIcon, fromCard, placed); }
    void select_2p_char(int32_t oldIcon, bool fromCard, bool placed) { selectChar(1, oldIcon, fromCard, placed); }
    void selectCharacterNoUsingCard(long direction, long s);
    void changeCharacterDataNotUsingCard(long s);
    void decideUsePlayer(long s);
    void returnCharacterCursorAndData(long s);
    void setPlayerCardData(long s, bool fromCard, bool placed);
    void refreshCursorPos(long s);
    void setPassingCharacterIconStatus(long s, int32_t icon);
    void setCursorDouble(int32_t icon);
    void changeCharaBackGroundPhoto(long s, int model, bool keep);
    void changeExplanationText();
    void initVelkoraSettings();
    void initVelkoraSettingsNoUsingCard();
    void initCursorPos();

    // ---- the card record ----
    void setRealCardData(long s, long plno);
    void setRealPlayerName(long s, long plno);
    void setReal_ulFlag(long plno);
    void requestUnitSlotCue_ask_use_card(long s, long plno);
    void decidedUnitSlotCue_ask_use_card(long s, long plno);
    void requestUnitSlotCue_ask_update(long s, long plno);
    void decidedUnitSlotCue_ask_update(long s, long plno);

    // ---- state ----
    uint8_t ucBoth_ = 0;
    uint8_t ucNext_ = 0;
    int32_t aslResult_[2] = {};
    uint32_t aulPath_[2] = {};
    uint32_t aulStep_[2] = {};
    uint8_t aucDecided_[2] = {};
    uint8_t aucUse_card_[2] = {};
    uint8_t aucAnswered_[2] = {};
    int32_t aslYesno_[2] = {};
    int32_t slTimer_ = kTIMER;
    int32_t aslSince_[2] = {};
    uint8_t ucWait_shown_ = 0;
    KScene::VkHandle* pHandle_ = nullptr;
    KScene::VkResource* pResource_ = nullptr;
    uint8_t aucCell_[2] = {};
    uint8_t aucIcon_[2] = {kFIRST_ICON, kFIRST_ICON};
    uint8_t ucDouble_cursor_ = 0;
    int32_t slExplanation_ = 0;
    int32_t aslQuestion_delay_[2] = {};
    uint8_t aucUpdate_asked_[2] = {};
    int32_t aslIcon_delay_[2] = {-1, -1};
    screen::VariantRow texts_;
    unsigned long ulTextRow_ = 0;

private:
    uint8_t ucWindows_ = 0;  // the card manager's windows opened by init
    void selectChar(long s, int32_t oldIcon, bool fromCard, bool placed);
    void runPath(long s);
    void settleIcon(long s);
    void handOver();
    // One frame of the yes/no question's input; kYES, kNO or -1 (none).
    int32_t askInput(long s);
    void openQuestion(long s, int32_t message);
    void giveBack(long s, uint32_t first);
    void closeQuestion(long s);
    // Queues the side's card job; false (asked again next frame) while the
    // card manager refuses it.
    bool queue(uint32_t cue);
    // The record's character as the cursor shows it.
    int32_t cardCell(long s) const;
    // The side's card left the slot while its cursor was held by it.
    bool cardReleased(long s) const;
    void cardGone(long s);
    void finishUseCard(long s, long plno);
    void finishUpdate(long s, long plno);
    bool hasCardNews(long plno) const;
    bool shotTriggered(long s) const;
    bool decidersDecided(int32_t frames) const;
    void endSideBranches(long s);
    player* playerOf(long plno) const;
    usrMenuLoop* menu() const;
};
