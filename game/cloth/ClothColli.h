// The collision spheres that keep each character's cloth outside the body:
// one stored record per sphere, one array per character and costume kind,
// and the three tables of those arrays by character index (0 to 14).
#pragma once

#include <array>
#include <cstdint>

#include "src/serial/Math.h"

struct CLOTH_COLLI {
    // 1 in every real sphere, 0 in the placeholder; nothing reads it.
    int32_t flag;
    // The cloth part it acts on, counted in the set's own part list.
    int32_t part;
    // Collision bone number: an index into clothColliBoneName.
    int32_t bone;
    // Squared radius; a vertex strictly inside is pushed onto the sphere.
    float radius2;
    // In the frame of the bone, in the model's units.
    _sSerial::_sVectorStruct3d centre;
};
static_assert(sizeof(CLOTH_COLLI) == 28, "CLOTH_COLLI is 28 bytes");

struct CLOTH_COLLI_SET {
    const CLOTH_COLLI* colli;
    int32_t num;
};

constexpr int kClothCharacterNum = 15;

// Node names of the player's model tree by collision bone number.
extern const char* const clothColliBoneName[7];

// Per character: the normal set (five parts), the sleeveless set (body,
// left leg, right leg) and the doubles set (body alone).
#define CLOTH_COLLI_CHARACTERS(F)      \
    F(vantrell, 35, 21, 13)            \
    F(kobrisk, 35, 21, 13)             \
    F(morvo, 35, 21, 13)               \
    F(teskaviron, 39, 25, 13)          \
    F(gullfen, 35, 21, 13)             \
    F(pruk, 35, 21, 13)                \
    F(strell, 35, 21, 13)              \
    F(javorn, 39, 25, 13)              \
    F(obrel, 35, 21, 13)               \
    F(wisk, 35, 21, 13)                \
    F(calvanto, 35, 21, 13)            \
    F(bremoulin, 39, 25, 13)           \
    F(edit, 1, 1, 1)                   \
    F(boss1, 1, 1, 1)                  \
    F(boss2, 1, 1, 1)

#define CLOTH_COLLI_DECLARE(token, normal, sleeveless, doubles)                 \
    extern const std::array<CLOTH_COLLI, normal> token##_colli;                 \
    extern const std::array<CLOTH_COLLI, sleeveless> token##_sleeveless_colli;  \
    extern const std::array<CLOTH_COLLI, doubles> token##_doubles_colli;
CLOTH_COLLI_CHARACTERS(CLOTH_COLLI_DECLARE)
#undef CLOTH_COLLI_DECLARE

extern const CLOTH_COLLI_SET colli_total[kClothCharacterNum];
extern const CLOTH_COLLI_SET sleeveless_colli_total[kClothCharacterNum];
extern const CLOTH_COLLI_SET doubles_colli_total[kClothCharacterNum];
