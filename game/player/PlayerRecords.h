// The records a player shares with the rest of the game: the computer's key
// input (tnsKeyData), the full key record that the frame's input fills and
// the replay logs (tnsKeyRecord), and the result of a swing search
// (tnsSwingSearch), which the replay records and restores every frame; and
// the layouts of the database files: swing (tnsSwingData), swing IK
// (tnsSwingIKInfo) and roster (tnsPlayerData) records, little-endian images
// of fixed size. Header only: the ball and the replay read them without the
// players' library.
#pragma once

#include <cstddef>
#include <cstdint>

#include "src/serial/Math.h"

// One swing motion of a swing table: when it can meet the ball, where the
// racket will be, how the shot flies and what it sounds like.
struct tnsSwingData {
    char name[32];  // label only
    int32_t slMotion;  // key of the swing map; -1 ends the table
    int32_t alEntryFrame[3];
    int32_t slImpactFrame;
    int32_t slEndFrame;
    _sSerial::_sVector3d avImpactOfs[3];
    _sSerial::_sVector3d avReachBase[3];
    float fReserved0;
    float fHeight;  // net clearance; -1: a shot by speed
    float fBall_high;
    float fGrav;
    float fBall_spin;
    float fLearn;
    int32_t slReserved1;
    float fPower_gain;
    _sSerial::_sVector3d vReach;
    float fTurn_limit;
    float fStart_speed;
    float fMax_speed;
    int32_t slRank;
    uint32_t ulFlag;
    uint32_t ulSoundFlag;
    float fVoice_power;
    int32_t slLinkId;
    int32_t slLinkUse;
    float fLinkHeight;  // set when the table is loaded
    uint32_t ulChara_mask;  // 0: every character
};
static_assert(sizeof(tnsSwingData) == 216);
static_assert(offsetof(tnsSwingData, slMotion) == 32);
static_assert(offsetof(tnsSwingData, alEntryFrame) == 36);
static_assert(offsetof(tnsSwingData, slImpactFrame) == 48);
static_assert(offsetof(tnsSwingData, slEndFrame) == 52);
static_assert(offsetof(tnsSwingData, avImpactOfs) == 56);
static_assert(offsetof(tnsSwingData, avReachBase) == 92);
static_assert(offsetof(tnsSwingData, fHeight) == 132);
static_assert(offsetof(tnsSwingData, fBall_high) == 136);
static_assert(offsetof(tnsSwingData, fGrav) == 140);
static_assert(offsetof(tnsSwingData, fBall_spin) == 144);
static_assert(offsetof(tnsSwingData, fLearn) == 148);
static_assert(offsetof(tnsSwingData, fPower_gain) == 156);
static_assert(offsetof(tnsSwingData, vReach) == 160);
static_assert(offsetof(tnsSwingData, fTurn_limit) == 172);
static_assert(offsetof(tnsSwingData, fStart_speed) == 176);
static_assert(offsetof(tnsSwingData, fMax_speed) == 180);
static_assert(offsetof(tnsSwingData, slRank) == 184);
static_assert(offsetof(tnsSwingData, ulFlag) == 188);
static_assert(offsetof(tnsSwingData, ulSoundFlag) == 192);
static_assert(offsetof(tnsSwingData, fVoice_power) == 196);
static_assert(offsetof(tnsSwingData, slLinkId) == 200);
static_assert(offsetof(tnsSwingData, slLinkUse) == 204);
static_assert(offsetof(tnsSwingData, fLinkHeight) == 208);
static_assert(offsetof(tnsSwingData, ulChara_mask) == 212);

// Limits and frame windows of the inverse kinematics of one swing record
// (same index).
struct tnsSwingIKInfo {
    int32_t alIKCatch[2];
    int32_t slSplitFrame;
    float fSplitSpeed;  // 0 counts as 1
    _sSerial::_sVector3d avIKHand[3];
    _sSerial::_sVector3d vIKRacket;
    float fIKMaxX, fIKMaxY, fIKMaxZ, fIKMinX, fIKMinY, fIKMinZ;
    _sSerial::_sVector3d vReserved0;
    _sSerial::_sVector3d vReserved1;
    float fIKScaleMax;
    float fIKScaleMin;
    int32_t alIKCurveShift[4];
    int32_t alIKCurveShiftY[4];
    int32_t alIKCurveArm[4];
    int32_t alIKCurveChest[4];
    int32_t alIKCurveWrist[4];
    int32_t alIKCurveScale[4];
};
static_assert(sizeof(tnsSwingIKInfo) == 216);
static_assert(offsetof(tnsSwingIKInfo, fSplitSpeed) == 12);
static_assert(offsetof(tnsSwingIKInfo, avIKHand) == 16);
static_assert(offsetof(tnsSwingIKInfo, vIKRacket) == 52);
static_assert(offsetof(tnsSwingIKInfo, fIKMaxX) == 64);
static_assert(offsetof(tnsSwingIKInfo, fIKMinZ) == 84);
static_assert(offsetof(tnsSwingIKInfo, vReserved0) == 88);
static_assert(offsetof(tnsSwingIKInfo, vReserved1) == 100);
static_assert(offsetof(tnsSwingIKInfo, fIKScaleMax) == 112);
static_assert(offsetof(tnsSwingIKInfo, fIKScaleMin) == 116);
static_assert(offsetof(tnsSwingIKInfo, alIKCurveShift) == 120);
static_assert(offsetof(tnsSwingIKInfo, alIKCurveShiftY) == 136);
static_assert(offsetof(tnsSwingIKInfo, alIKCurveArm) == 152);
static_assert(offsetof(tnsSwingIKInfo, alIKCurveChest) == 168);
static_assert(offsetof(tnsSwingIKInfo, alIKCurveWrist) == 184);
static_assert(offsetof(tnsSwingIKInfo, alIKCurveScale) == 200);

// Roster record of one character. The 31 floats from afHigh_mod to
// fRunSpeed_turn are the play-parameter modifiers 0..30, which a player's
// copy takes from its play-style row. Modifiers the ball reads beyond the
// named ones (see game/ball/BallShot.cpp): 10 the side-aim sign, 13..16 the
// ground-stroke and volley miss pairs.
struct tnsPlayerData {
    char name[32];  // label only; the HUD shows it
    int32_t slServe_group;
    int32_t slNumber;
    float afHigh_mod[4];  // modifiers 0..3
    float fDrop_quick;
    float fAimX_fore_along;
    float fAimX_back_along;
    float fAimX_fore_across;
    float fAimX_back_across;
    float fAimZ;
    float fModifier10;
    float fAimX_volley_fore;
    float fAimX_volley_back;
    float afModifier13[8];  // modifiers 13..20
    float afHigh_mod_b[2];  // modifiers 21, 22
    float afModifier23[2];  // modifiers 23, 24
    float fServe_speed_mod;
    float fServe_aim_mod;
    float fServe_full_mod;
    float fRunSpeed_side;
    float fRunSpeed_front;
    float fRunSpeed_turn;
    int32_t slStyle_fore;
    int32_t slStyle_back;
    int32_t slHand;  // +1 right-handed, -1 left-handed
    int32_t alReserved[3];

    static constexpr int kMODIFIERS = 31;
    static constexpr size_t kMODIFIER_OFFSET = 40;
    float* modifiers() { return afHigh_mod; }
    const float* modifiers() const { return afHigh_mod; }
};
static_assert(sizeof(tnsPlayerData) == 188);
static_assert(offsetof(tnsPlayerData, slServe_group) == 32);
static_assert(offsetof(tnsPlayerData, afHigh_mod) == tnsPlayerData::kMODIFIER_OFFSET);
static_assert(offsetof(tnsPlayerData, fDrop_quick) == 56);
static_assert(offsetof(tnsPlayerData, fAimZ) == 76);
static_assert(offsetof(tnsPlayerData, fModifier10) == 80);
static_assert(offsetof(tnsPlayerData, fAimX_volley_fore) == 84);
static_assert(offsetof(tnsPlayerData, afModifier13) == 92);
static_assert(offsetof(tnsPlayerData, afHigh_mod_b) == 124);
static_assert(offsetof(tnsPlayerData, afModifier23) == 132);
static_assert(offsetof(tnsPlayerData, fServe_speed_mod) == 140);
static_assert(offsetof(tnsPlayerData, fRunSpeed_turn) == 160);
static_assert(offsetof(tnsPlayerData, slStyle_fore) == 164);
static_assert(offsetof(tnsPlayerData, slStyle_back) == 168);
static_assert(offsetof(tnsPlayerData, slHand) == 172);
static_assert(offsetof(tnsPlayerData, alReserved) == 176);
static_assert(offsetof(tnsPlayerData, fRunSpeed_turn) + 4 ==
              tnsPlayerData::kMODIFIER_OFFSET + 4 * tnsPlayerData::kMODIFIERS);

// One record of a run table: a leg motion with the directions and movement
// it fits and the record that follows it.
struct tnsRunData {
    char name[32];
    int32_t slMotion;  // -1 ends the table
    int8_t scKind;     // 0 stand, 1 start, 2 run, 3 stop, 4 turn, 5 side step, 8 look back
    int8_t scCycle;    // steps per motion cycle
    int8_t scDir;      // body sector the record starts from
    int8_t scDir2;     // sector it turns toward
    int8_t scLever;    // sector of the movement it expects, -1 none
    int8_t scMove;     // sector of the destination it serves, -1 none
    int8_t scFace;     // sector in which the ball must lie, -1 none
    int8_t scNext;     // record that follows at its end, -1 loops
    float fMinLever;   // least movement a frame for the lever sector to count
    uint32_t ulFlag;
};
static_assert(sizeof(tnsRunData) == 52);

// What the computer brain hands its player in place of pad input.
struct tnsKeyData {
    _sSerial::_sVector3d vDir;  // y is 0
    uint8_t cButton_a;
    uint8_t cButton_b;
    uint8_t cButton_c;
    uint8_t cSpare;  // not copied by player::setKey
};
static_assert(sizeof(tnsKeyData) == 16);

// The key of one past frame.
struct tnsKeyHistory {
    _sSerial::_sVector3d vDir;
    uint8_t acButton[5];  // A to E
};

struct tnsKeyRecord {
    // Lever direction in court space (y = 0): length 1 straight, sqrt 2
    // diagonal. With the next three bytes the tnsKeyData part.
    _sSerial::_sVector3d vDir;
    uint8_t cButton_a;
    uint8_t cButton_b;
    uint8_t cButton_c;  // both push switches at once
    uint8_t cButton_d;
    uint8_t cButton_e;  // nothing sets it; held-button tests include it
    uint8_t acLatch[4];
    uint8_t bRelease;
    uint8_t bRelease_keep;
    uint8_t bCommand;
    uint8_t bBoth;
    uint8_t acServe_button[5];
    tnsKeyHistory history[10];  // newest first
};
static_assert(sizeof(tnsKeyRecord) == 232);
static_assert(offsetof(tnsKeyRecord, cButton_a) == offsetof(tnsKeyData, cButton_a));
static_assert(offsetof(tnsKeyRecord, cButton_c) == offsetof(tnsKeyData, cButton_c));

// One swing search's choice: which swing of which table plays for the
// coming ball, with its timing and places. Plain data, copied member-wise.
struct tnsSwingSearch {
    int32_t slSwing = -1;  // -1 none
    int32_t slTable = 1;
    int32_t slBallTime = 0;
    int32_t slImpactIndex = 0;
    int32_t slImpactFrames = 0;  // 0: the impact frame
    int32_t bBounced = 0;
    float fStartFrame = 0.0f;
    float fSpeed = 1.0f;
    _sSerial::_sVector3d vImpact{};
    int32_t slEntry = 0;
    float fAngle = 0.0f;
    float afSearch[2] = {0.0f, 0.0f};
    _sSerial::_sVector3d vBall{};
    _sSerial::_sVector3d vHandPos{};
    _sSerial::_sVector3d vRacketPos{};
    const tnsSwingData* pSwingData = nullptr;
    float fPower = 0.0f;
    float fMissX = 0.0f;
    float fMissZ = 0.0f;
    float fAdjustSpeed = 0.0f;
    float fAdjustSpeedAfter = 0.0f;
    int32_t slAdjustFrames = 0;
    uint8_t bAlternative = 0;

    // The empty record, its search angle set.
    static tnsSwingSearch empty(float angle) {
        tnsSwingSearch s;
        s.fAngle = angle;
        return s;
    }
};
static_assert(offsetof(tnsSwingSearch, vImpact) == 32);
static_assert(offsetof(tnsSwingSearch, fAngle) == 48);
static_assert(offsetof(tnsSwingSearch, vBall) == 60);
static_assert(offsetof(tnsSwingSearch, vHandPos) == 72);
static_assert(offsetof(tnsSwingSearch, vRacketPos) == 84);
