// player_ai: the brain of one computer-controlled player. Each frame, before
// the players run, it reads the match, the ball and the players, walks its
// mode machine (serve, receive, defence, chase, swing), asks its tactics
// object for every decision, and writes a key record, the same record a pad
// gives; the player's key scan takes it through setKey. The brain never
// moves its player, except the receiver's x at the start of a point. Game
// thread only.
#pragma once

#include <cstdint>

#include "game/ai/AiScore.h"
#include "game/player/PlayerRecords.h"
#include "src/scene/Random.h"
#include "src/serial/Math.h"

class ai_tactics;
class ball;
namespace KScene {
class LoadItem;
}
class match;
class player;

class player_ai {
public:
    static constexpr int kPARAMS = 89;

    // ---- difficulty and tuning tables (AiTables.cpp) ----
    // One difficulty row: the level (a row of the level or challenge table),
    // the tactics id and the tactics' class parameter.
    struct StageDifficulty {
        int32_t level;
        int32_t tactics;
        int32_t param;
    };
    static constexpr long kDIFFICULTIES = 4;
    static constexpr long kSTAGES = 7;
    static constexpr long kDOUBLES_STAGES = 5;
    static constexpr long kCHARAS = 15;
    static constexpr long kLEVELS = 15;
    static constexpr long kSURFACES = 4;
    static constexpr long kCHALLENGE_LEVELS = 4;
    static constexpr long kMISSIONS = 13;
    static constexpr long kCHALLENGES = kCHALLENGE_LEVELS * kMISSIONS;
    static constexpr long kDB_FILES = 4;
    static const StageDifficulty l_aArcadeDifficulty[kDIFFICULTIES][kSTAGES];
    static const StageDifficulty l_aArcadeDoublesDifficulty[kDIFFICULTIES][kDOUBLES_STAGES];
    static const StageDifficulty l_aArcadePartnerDifficulty[1];
    static const StageDifficulty l_aChallengeDifficulty[kCHALLENGES];
    // The tuning tables: built-in contents that the tuning files overwrite.
    static float l_aCharaDataPlayer[kCHARAS][kPARAMS];
    static float l_aCharaDataLevel[kLEVELS][kPARAMS];
    static float l_aCharaDataSurface[kSURFACES][kPARAMS];
    static float l_aCharaDataChallenge[kCHALLENGES][kPARAMS];
    static const char* const l_strDBFile_[kDB_FILES];
    static float* const l_paCharaData[kDB_FILES];
    static const uint32_t l_aCharaSize[kDB_FILES];
    // Puts the built-in contents back into the four tables.
    static void resetCharaData();
    // Copies a tuning file's bytes into table n; data shorter than the table
    // is refused and the table kept.
    static bool copyCharaData(long n, const void* data, unsigned long size);
    // Bits of ulBanFlags: swing flags the brain's swing search excludes.
    static constexpr uint32_t kBAN_RISING_SHOT = 0x2000000;
    static constexpr uint32_t kBAN_RUNNING_SHOT = 0x4000000;

    enum MODE : int32_t {
        kMODE_SERVE = 0,
        kMODE_SERVE_WAIT = 1,
        kMODE_RECEIVE = 2,
        kMODE_RECEIVE_WAIT = 3,
        kMODE_DEFENCE = 4,
        kMODE_CHASE = 5,
        kMODE_CHASE_WAIT = 6,
        kMODE_SWING = 7,
        kMODE_NONE = 8,
    };
    // Key commands (setCommand).
    enum COMMAND : int32_t {
        kCMD_NONE = 0,
        kCMD_FORWARD = 1,
        kCMD_BACK_WAIT = 2,
        kCMD_BACK = 3,
        kCMD_BACK_WAIT2 = 4,
        kCMD_BACK2 = 5,
        kCMD_SIDE_WAIT = 6,
        kCMD_SIDE = 7,
        kCMD_ALTERNATE = 8,
    };
    // Player state bits the brain tests.
    static constexpr uint32_t kPL_SWINGING = 0x08;
    static constexpr uint32_t kPL_SWING_B = 0x20;
    static constexpr uint32_t kPL_CONTACT = 0x100;
    // Ball bits the brain tests.
    static constexpr uint32_t kBALL_WAIT_SERVE = 0x10;
    static constexpr uint32_t kBALL_EV_POINT_OVER = 0x200;
    // Swing record flags read by the commands.
    static constexpr uint32_t kSW_NO_COMMAND = 0x1000000;
    static constexpr uint32_t kSW_CORD = 0x100000;
    static constexpr uint32_t kSW_VOLLEY = 0x400000;
    static constexpr uint32_t kSW_ALTERNATE = 0x8000000;
    // Mode changes a single frame may chain; a contact expected without a
    // swing would otherwise bounce between Chase and Swing without end.
    static constexpr int kMODE_CHAIN_LIMIT = 8;

    player_ai();
    ~player_ai();
    player_ai(const player_ai&) = delete;
    player_ai& operator=(const player_ai&) = delete;

    // ---- life cycle and the frame ----
    void init(player* p);
    void initPerPoint();
    void exec();
    void setKey();
    void debug_draw() {}

    // ---- the mode machine ----
    void initMode();
    void execMode();
    void finishMode();
    void changeMode(long m);
    void reserveMode(long m);
    long getReserveMode();
    void setModeTimer(long n);
    void setModeCounter(long n);

    void initServe();
    void execServe();
    void termServe() {}
    void initServeWait() {}
    void execServeWait();
    void termServeWait() {}
    void initReceive() {}
    void execReceive();
    void termReceive() {}
    void initReceiveWait() {}
    void execReceiveWait();
    void termReceiveWait() {}
    void initDefence();
    void execDefence();
    void termDefence() {}
    void initChase();
    void execChase();
    void termChase() {}
    void initChaseWait() {}
    void execChaseWait();
    void termChaseWait() {}
    void initSwing() {}
    void execSwing();
    void termSwing() {}

    // ---- what the modes read ----
    bool isOffensive() const;
    bool meltSwingFreeze();
    bool meltSwingWait();
    void clearScore();

    // ---- key synthesis ----
    void setMove(const _sSerial::_sVector3d& p);
    void setTarget(const _sSerial::_sVector3d& p, long kind);
    void setKeySwing(long kind);
    void setCommand(long cmd, long arg);
    void execCommand();
    _sSerial::_sVector3d getKeyDir(long n) const;
    void setKey_Move(bool);
    void setKey_Target();
    void setKey_Target_Serve();
    // The 8-way lever nearest to the direction (x, z): length 1, y 0.
    static _sSerial::_sVector3d leverOf(const _sSerial::_sVector3d& d);
    // Sector 0..7 of a = atan2(x, z): 0 is +z, 2 +x, 4 -z, 6 -x.
    static long leverSector(float a);

    // ---- difficulty assignment and the tuning tables' start-up load ----
    void assignArcade();
    void assignChallenge();
    void setTactics(const StageDifficulty* row);
    void addCharaData();
    void setBanRunningShot() { ulBanFlags |= kBAN_RUNNING_SHOT; }
    void setBanRisingShot() { ulBanFlags |= kBAN_RISING_SHOT; }
    void setBanDriveVolley() {}
    static void initLoadDatabase();
    static bool execLoadDatabase();
    static int32_t slSeq_;
    static int32_t slLoadNum_;
    static KScene::LoadItem* pFile_;
    static const void* pData_d_;

    // ---- target scoring (AiScore.cpp) ----
    void setScore(const _sSerial::_sVector3d& target, long swing, float rate, float add, long kind);
    void setScore(const _sSerial::_sVector3d& target, const _sSerial::_sVector3d& target2, long swing, long kind);
    void setScore(AIScore& s);
    float calcScoreSituation(const AIScore& s);

    // ---- position simulation (AiSimulate.cpp) ----
    long getFreezeTime(player* p);
    float simulateMoveableArea(long t, _sSerial::_sVector3d& pos, player* p = nullptr);
    void simulateAdvensaryPosition(const _sSerial::_sVector3d& ball, _sSerial::_sVector3d& pos,
                                   _sSerial::_sVector3d& vel, float t, float tFreeze);
    void simulateMovePosition(player* p, const _sSerial::_sVector3d& ball, _sSerial::_sVector3d& pos, long t);
    void simulateNetPosition(player* p, _sSerial::_sVector3d& pos, _sSerial::_sVector3d& dir, long t);

    // ---- the record ----
    player* pPlayer = nullptr;
    player* pPartner = nullptr;
    player* pAdversary = nullptr;
    player* pAdversaryPartner = nullptr;
    _sRandomObject random;
    int32_t mode = 0;
    int32_t modeCounter = 0;
    int32_t modeTimer = 0;
    int32_t swingFreeze = 0;
    int32_t chaseDelay = 0;
    int32_t swingWait = 0;
    int32_t slReserveMode = 0;  // the reserved mode; -1 none
    int32_t pointCount = 0;
    bool bDoubles = false;
    bool bPointOver = false;
    bool bBallOut = false;
    bool bGiveUp = false;
    ai_tactics* pTactics = nullptr;
    _sSerial::_sVector3d vTarget{};
    int32_t slTargetKind = 0;
    _sSerial::_sVector3d vMove{};
    int32_t slMoveA = 0;
    int32_t slMoveB = 0;
    tnsKeyRecord key{};
    tnsKeyRecord keyPrev{};
    int32_t slGiveUpKind = 0;
    int32_t slServeKind = 0;
    float fServePower = 0.0f;
    int32_t slCommand = 0;
    int32_t slCommandArg = 0;
    float afChara[kPARAMS] = {};
    float afCharaBase[kPARAMS] = {};
    float afCharaAdd[kPARAMS] = {};
    uint32_t ulBanFlags = 0;
    AIScore score{};
    int32_t slExecCount = 0;

private:
    // The search record the scoring reads for a swing kind; null when its
    // chosen swing is -1.
    const tnsSwingSearch* scoreRecord(long swing) const;
    void runToOutBallStop(const ball& b);
    void receivingPlace(float depthRate);
    void pressToss();
    void pressHit();
    // The player's position at the start of the frame.
    const _sSerial::_sVector3d& pos() const;
    const match* theMatch() const;
    const ball* theBall() const;
    int chain_ = 0;
};

// True when the float's bits are the default quiet NaN (0xFFC00000).
bool isInd(float f);
