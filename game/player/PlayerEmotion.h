// tnsEmotionData: one full-body reaction between rallies (a cheer, a slump,
// the walk at the change of ends, an entrance, a heat-up), with the face,
// the ball motion, where on court it starts and who may play it. The
// player manager's searches pick one per player from l_aEmotionInfo.
#pragma once

#include <cstdint>

struct tnsEmotionData {
    int32_t alMotion[2];     // body motion per member of a pair; [1] -1 single; [0] -1 ends the table
    int32_t alMorph[2][2];   // face morph per member: usual, alternative (-1 none)
    int32_t alBall[2];       // ball motion per member (-1 none)
    int32_t slReserve;
    float fSpeed;
    int32_t slCategory;
    int32_t slLevel;
    float fWeight;
    float fWeightDecay;
    float fAreaX, fAreaZ;    // normalised court area the reaction starts in
    float fAreaRangeX, fAreaRangeZ;
    float fAngle;
    int8_t scBodyDir;        // sector the body must face relative to its yaw, -1 any
    int8_t scRoomDir;        // sector the motion walks toward, -1 any
    float fMoveSpeed;
    uint32_t ulEyeMask;
    int32_t slEyeWait;
    int32_t slEyeTime;
    uint32_t ulCharaMask;    // 0: every character
    int32_t slReserve2;
    uint32_t ulSurfaceMask;  // 0: every surface
    uint32_t ulFlag;

    // Categories: the situation a record serves.
    enum : int32_t {
        kCAT_POINT_WON = 0,
        kCAT_POINT_LOST = 1,
        kCAT_MATCH_WON = 3,
        kCAT_CHANGEEND = 4,
        kCAT_CONTINUE = 5,
        kCAT_CONNECT_WON = 6,
        kCAT_CONNECT_LOST = 7,
        kCAT_CONNECT_NEUTRAL = 8,
        kCAT_ENTRANCE = 9,
        kCAT_HEATUP_SERVER = 12,
        kCAT_HEATUP_RECEIVER = 13,
    };
    // Placement and playback bits of ulFlag.
    enum : uint32_t {
        kFLAG_ABSOLUTE = 0x1,
        kFLAG_YAW_ZERO = 0x2,
        kFLAG_RELATIVE = 0x4,
        kFLAG_AT_CHAIR = 0x8,
        kFLAG_RIGHTY = 0x10,
        kFLAG_LOOP = 0x20,
        kFLAG_BLEND = 0x40,
        kFLAG_FACE_CHAIR = 0x80,
        kFLAG_FACE_CORNER = 0x100,
    };
};

// 135 reactions and the end record.
constexpr long kEMOTION_RECORDS = 135;
extern const tnsEmotionData l_aEmotionInfo[kEMOTION_RECORDS + 1];
