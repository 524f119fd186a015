// The records a player shares with the rest of the game: the computer's key
// input (tnsKeyData), the full key record that the frame's input fills and
// the replay logs (tnsKeyRecord), and the result of a swing search
// (tnsSwingSearch), which the replay records and restores every frame.
// Header only: the ball and the replay read them without the players'
// library.
#pragma once

#include <cstddef>
#include <cstdint>

#include "src/serial/Math.h"

struct tnsSwingData;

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
