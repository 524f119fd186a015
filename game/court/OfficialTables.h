// The officials' constant tables: where each of them stands per stage (and
// where the players' chairs stand), the two motion sets with the data the
// officials' code reads of each motion, the lookups that pick a motion by
// situation, and the model files per stage. Built before the game starts
// and never changed.
#pragma once

#include <cstdint>

#include "game/player/MotionLoad.h"
#include "src/serial/Math.h"

// One default place: position, heading (0 faces +z, pi/2 faces +x) and
// whether it lies in the stadium's shadow. y -10 hides the official.
struct OfficialPosData {
    _sSerial::_sVector3d pos;
    float angle;
    bool shadow;
};

namespace officialpos {
constexpr long kSTAGES = 9;  // 0..7 the match stages, 8 the ending
constexpr long kENDING = 8;
constexpr long kBLOCKS = 2;  // singles, doubles
constexpr long kRECORDS = 26;
constexpr long kCHAIR = 22;  // records 22..25: the players' chairs
extern const OfficialPosData l_aaaDefaultPos[kSTAGES][kBLOCKS][kRECORDS];
// The record; a zero record for a stage, block or index outside the table.
const OfficialPosData& record(long stage, long block, long index);
}  // namespace officialpos

// What the officials read of one motion of a set.
struct OfficialMotData {
    int32_t entry;  // -1 closes the table
    float length;   // frames
    bool loop;
    float startRotation;
    float autoRotFrom;
    float autoRotTo;
    float autoRotMax;  // largest turn a frame inside the window
    _sSerial::_sVector3d rootMove;    // over the whole motion, own frame, z forward
    _sSerial::_sVector3d catchPoint;  // hand meets ball, own frame
};

struct umpire {
    static constexpr long kCOUNT = 39;
    static const char* const l_strMotionFile;
    static const motionLoadCommon::MotionBinInfo l_aMotionBinInfo[kCOUNT];
    static const OfficialMotData aMotData[kCOUNT + 1];
    static const char* const l_astrModelFile[8];
    static const long aaaslSignalMotion[2][2][2];
    static const long aaslMoveMotion[2][3];
    static const long aaslAvoidMotion[2][2];
    static const long aaslLookinMotion[2][2];
    static const long aaslNetUmpireMotion[2][5];

    // No range check: callers pass entries of the set.
    static const OfficialMotData* getMotData(long entry) { return &aMotData[entry]; }
    static long getSignalMotion(bool in, bool left, bool end) { return aaaslSignalMotion[in][left][end]; }
    static long getMoveMotion(bool left, long phase) { return aaslMoveMotion[left][phase]; }
    static long getAvoidMotion(bool left, long phase) { return aaslAvoidMotion[left][phase]; }
    static long getLookinMotion(bool left, long phase) { return aaslLookinMotion[left][phase]; }
    // n: 0 ready loop, 1 ready start, 2 ready end, 3 up, 4 down; the row
    // by the players on court and the stage.
    static long getNetUmpireMotion(long n);
    static long netUmpireRow(long players, long stage);
};

struct ballperson {
    static constexpr long kCOUNT = 15;
    static const char* const l_strMotionFile;
    static const motionLoadCommon::MotionBinInfo l_aMotionBinInfo[kCOUNT];
    static const OfficialMotData aMotData[kCOUNT + 1];
    static const char* const l_astrModelFile[8];
    static const long aslBallCatchStartMotion[2];
    static const long aslBallCatchMotion[2];

    static const OfficialMotData* getMotData(long entry) { return &aMotData[entry]; }
    static long getBallCatchStartMotion(bool side) { return aslBallCatchStartMotion[side]; }
    static long getBallCatchMotion(bool turn) { return aslBallCatchMotion[turn]; }
    static long getBallCatchFrame(bool turn);
    static long getBallCatchRunMotion() { return 3; }
};

struct press {
    static const char* const l_astrModelFile[8];
    static const char* const l_astrEndModelFile[2];
};

struct trophy {
    static const char* const l_astrModelFile[2];
};
