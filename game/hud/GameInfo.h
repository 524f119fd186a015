// vk_game_info: the in-match boards the players see. The centre board
// (messages, the point or game numbers in its middle), the two side plates
// with each side's games, the point board (points, names, play styles,
// player types), the speed meter, the serve gauge, the 1P/2P pointer icons
// and, in challenge play, a board set of its own with the rest time. Every
// element is an effect handle of the start-up file list; the texts go into
// the "GameInfo" row's variants, which the effects print. The HUD drives the
// boards from the match events. Every text is cut to its slot.
#pragma once

#include <cstdint>

#include "src/scene/FontDef.h"

namespace KScene {
class VkHandle;
class VkResource;
}  // namespace KScene

class player;

class vk_game_info {
public:
    static constexpr int kSLOTS = 27;
    static constexpr int kTEXT = 32;
    static constexpr unsigned long kROW_GAME_INFO = 16;
    // Ball branches of a plate: 21 up, one per game of the set.
    static constexpr int kBALL_BRANCH = 21;
    static constexpr int kBALLS = 10;
    static constexpr int kTIEBREAK_DISPLAY = 60;
    static constexpr int kBOARD_COUNTDOWN = 20;

    // Handles of the normal set, by role.
    enum { kCENTER = 0, kLEFT_PLATE = 1, kRIGHT_PLATE = 2, kBOARDS = 3 };
    // Handles of the challenge set, by role.
    enum { kCH_INFO_WINDOW = 0, kCH_PROBLEM = 1, kCH_TIME_COUNT = 2, kCH_ACHIEVE = 3, kCH_INFO_BOARD = 4, kCH_HANDLES = 5 };

    vk_game_info();
    ~vk_game_info();
    vk_game_info(const vk_game_info&) = delete;
    vk_game_info& operator=(const vk_game_info&) = delete;

    void init();
    void finish();
    void exec() {}
    void draw() {}
    void clearGameInfo();
    void initGameInfo();
    void initChallengeGameInfo();

    // ---- scores and messages ----
    void setPointScore();
    void setGameScore();
    void setTieBreakScore();
    void setTieBreakScoreLeftBottom();
    void setNoAdvantageScore();
    void setDeuceScoreToPointBoard();
    bool checkMatchPoint();
    void showMatchPoint(unsigned char n);
    void showBreakPoint(unsigned char n);
    void checkChampionshipPoint();
    static int numToPoint(unsigned char points);
    void setCenterBoardToPointScore(int newLeft, int newRight, int oldLeft, int oldRight);

    // ---- centre board and meters ----
    void startCenterInfoBoardAll();
    void startCenterInfoBoard();
    void finishCenterInfoBoard();
    void eraseCenterInfoBoard();
    void finishSpeedMeter();
    void finishPointBoard();
    void finishStageBoard();
    void setCurrentGameBall();

    // ---- players ----
    // Character numbers 0 to 14 name a character; 15 and above read "Bug Char".
    static const char* getPlayerName(long character);
    static const char* getPlayerNameWithInitial(long character);
    void setCharacterNameAndPlaystyle(player* p, int nameSlot, int styleSlot);
    void setPlayerTypeToPointBoard(player* p, int side);
    void showStraightWins();
    // handle: the plate (1, 2) or the challenge info board (0); buffer 0 or 1.
    void setStraightWins(player* p, int handle, int buffer, int slot);
    void initPlayerIcon(int plno, bool restart);
    void startPlayerIcon();
    void finishPlayerIcon();
    void moveRightPlayerIcon(int icon, bool card, bool restart);
    void moveLeftPlayerIcon(int icon, bool card, bool restart);
    static long getReverseStage();
    // The board's first side: by the ends flag, the stage and the player's end.
    bool isFirstSide(const player* p) const;

    // ---- challenge ----
    void showRestTime(long frames);
    void showTimeBonus(long frames);

    // ---- state the HUD and the screens read and set ----
    void setText(int slot, const char* text);
    const char* text(int slot) const;
    void setEnable(bool on) { enabled_ = on; }
    bool isEnable() const { return enabled_; }
    bool isChallenge() const { return challenge_; }
    bool isChampionship() const { return championship_; }
    void clearChampionship() { championship_ = false; }
    bool isScorePending() const { return scorePending_; }
    void clearScorePending() { scorePending_ = false; }
    void flipEnds() { ends_ = !ends_; }
    bool isEnds() const { return ends_; }
    // Between games with no change of ends the serve mark moves to the
    // other side of the board.
    void toggleServerSide() { serverFirst_ = !serverFirst_; }
    bool isServerFirst() const { return serverFirst_; }
    // A new game: both point slots read "0" and the point counters restart.
    void resetPointScore();
    // No point score shown since init: the board is still fresh.
    bool isFresh() const { return fresh_; }
    // A fresh board's first opening: its frame and side branches start and
    // the centre's old numbers take the two point slots' texts. False (and
    // nothing done) once a point score has been shown.
    bool openFreshBoard();
    bool isIconsPlaced() const { return iconsPlaced_; }
    void setIconsPlaced(bool on) { iconsPlaced_ = on; }
    bool isIconsStarted() const { return iconsStarted_; }
    int getTieBreakCounter() const { return tieBreakCounter_; }
    void setTieBreakCounter(int n) { tieBreakCounter_ = n; }
    // Which pointer icon a player carries: 0 1P, 1 2P, -1 none (computer).
    static int iconOf(const player* p);
    void placeIcon(int icon, float x, float y);
    // The time count's digits last shown: hundreds, tens and units of
    // seconds, tenths, hundredths.
    const int* restDigits() const { return restDigits_; }
    const char* timeBonus() const { return bonus_; }

    KScene::VkHandle* board(int role) const;
    KScene::VkHandle* challengeBoard(int role) const;
    KScene::VkHandle* icon(int n) const { return n == 0 || n == 1 ? icons_[n] : nullptr; }
    KScene::VkHandle* gauge(int n) const { return n == 0 || n == 1 ? gauges_[n] : nullptr; }
    const _sFontDef::Variant* variants() const { return variants_; }

private:
    // The centre board, or in challenge play the info board.
    KScene::VkHandle* center() const;
    KScene::VkHandle* plateOf(int side) const;
    void momentum(KScene::VkHandle* h, int branch, int n);
    void hide(KScene::VkHandle* h, int branch);
    void start(KScene::VkHandle* h, int branch);
    void setPointSlots(const char* side0, const char* side1);
    // "<what> 1P", "<what> COM/COM", ... for the side's first player.
    void sideMessage(const char* what, long side);
    void writeNumber(int slot, long n);
    void destroyAll();

    bool challenge_ = false;
    bool enabled_ = false;
    bool side0First_ = true;
    bool serverFirst_ = true;
    bool ends_ = false;
    bool fresh_ = false;
    bool championship_ = false;
    bool scorePending_ = false;
    bool iconsPlaced_ = false;
    bool iconsStarted_ = false;
    int tieBreakCounter_ = -1;
    long prevServerSide_ = -1;
    long prevGames_[2] = {0, 0};
    long prevPoints_[2] = {0, 0};
    long ballsShown_[2] = {-1, -1};
    int restDigits_[5] = {};

    KScene::VkResource* boardResource_ = nullptr;
    KScene::VkHandle* boards_[kBOARDS] = {};
    KScene::VkResource* iconResource_ = nullptr;
    KScene::VkHandle* icons_[2] = {};
    KScene::VkResource* gaugeResource_ = nullptr;
    KScene::VkHandle* gauges_[2] = {};
    KScene::VkResource* testResource_ = nullptr;
    KScene::VkHandle* test_ = nullptr;
    KScene::VkResource* chResources_[kCH_HANDLES] = {};
    KScene::VkHandle* chHandles_[kCH_HANDLES] = {};

    _sFontDef::Variant* variants_ = nullptr;
    unsigned long variantCount_ = 0;
    _sFontDef::Variant names_[2] = {};
    _sFontDef::Variant* chResult_ = nullptr;
    _sFontDef::Variant* chTime_ = nullptr;
    _sFontDef::Variant* chProblem_ = nullptr;
    char text_[kSLOTS][kTEXT] = {};
    char bonus_[kTEXT] = {};
    char wins_[2][kTEXT] = {};
};
