// hud: the match's 2D layer. It turns the match events into the centre
// board's messages, runs the serve gauge, the shot-speed meter, the player
// tags, the info plates and the challenge statistics and results, and keeps
// the stadium's electric board in step with the score. It draws nothing
// itself: every element belongs to the boards (vk_game_info), which it
// starts, places and fills. The root owns one.
#pragma once

#include <string>

#include <cstdint>

#include "src/serial/Math.h"

class vk_game_info;
class match;
class player;

struct tagHud_Square {
    float left;
    float top;
    float right;
    float bottom;
};

struct tagHud_Pos {
    float x;
    float y;
};

class hud {
public:
    static constexpr long kEVENT_AGE = 120;
    static constexpr long kEVENT_TIME = 30;
    static constexpr long kSPEED_COUNT = 300;
    static constexpr long kSPEED_RAMP = 15;
    static constexpr float kSPEED_FACTOR = 1.126f;
    static constexpr float kMPH = 1.6f;
    static constexpr long kDEUCE_MAX = 99;
    static constexpr int kCHARACTERS = 15;
    static constexpr int kNAME_LENGTH = 18;

    // Stadium board names by character: initials, the surname in capitals,
    // padded to 15, then the nation; 18 characters each.
    static char score_board_name_[kCHARACTERS][kNAME_LENGTH + 1];
    // The board name of a character; blanks for 15 and above.
    static const char* boardName(long character);
    static std::string slotBoardName(long slot);
    // Rebuilds the names from the roster's display names.
    static void makeScoreBoardNames();

    hud();
    virtual ~hud() = default;
    hud(const hud&) = delete;
    hud& operator=(const hud&) = delete;
    void init();
    void finish() {}
    void initGame();
    void finishGame();
    // Virtual, as the court's board setters are: tests watch the match's
    // events arrive.
    virtual void setEvent(unsigned long event);
    void exec();
    void draw();

    // ---- challenge results ----
    void setResult();
    void resetResult();
    bool isFinished_result() const;
    void setResult_ball(long kind);
    void init_drawChallenge();

    tagHud_Pos getScreenPosFrom3DPos(const _sSerial::_sVector3d& v) const;
    static bool squareCollision(tagHud_Square a, tagHud_Square b);
    void setElectricBulletinBoardScore();

    // ---- drawing pieces ----
    void drawPoint() {}
    void drawEvent();
    void drawServePower();
    void drawSpeed_meter() {}
    void drawPlayerTag();
    void checkDrawPlayerTag();
    void drawKing_level() {}
    void drawChallenge();
    void drawChallenge_stat();
    void drawChallenge_result();
    void drawChallenge_result_ball();
    void drawGameInfoPlate();
    void setPlayerIcon(int plno);

    // The pending event of the event bits, -1 none.
    static long chooseEvent(uint32_t bits);

    // ---- state (the boards, the shot solving and the screens write some) ----
    struct ChallengeRecord {
        long score = 0;
        long prevScore = 0;
        long resultCounter = 0;
        long statCounter = -1;
        long shotKind = 0;
        long shotTimer = 0;
        long restTime = 0;
    };
    long active = 0;
    ChallengeRecord challenge;
    long speedCount = -1;
    uint32_t speedValue = 0;
    bool sceneMode = false;
    long deuceCount = 0;
    tagHud_Pos iconPos[4] = {};
    float plateValue[2] = {0.0f, 0.0f};
    long boardCountdown = -1;
    long boardSide = -1;
    bool gaugeShown = false;
    long eventTimer = -1;
    uint32_t eventBits = 0;
    bool eventShown = false;
    long shownEvent = -1;
    bool challengeResultShown = false;
    bool shotResultShown = false;
    bool tagsHidden = false;
    long eventAge = 0;
    long lastRestTime = -1;

private:
    void showEvent(long event);
    void showScore();
    void stepSpeed();
    void stepChallengeSound(long rest);
    bool gaugeMax_ = false;
    bool resultSet_ = false;
    bool resultDrawn_ = false;
    bool statRunning_ = false;
};
