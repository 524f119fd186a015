// The cloth solver's parameter sets: eight floats for each of a character's
// five cloth parts, and the table of those sets by character index.
#pragma once

#include <array>
#include <cstdint>

struct CLOTH_PARAM {
    float timeStep;
    float followScale;
    float springRate;
    float dampRate;
    float keepRate;
    // Carried in every set; no step reads it.
    float spare;
    float fixAccelRate;
    float inertiaRate;
};
static_assert(sizeof(CLOTH_PARAM) == 32, "CLOTH_PARAM is eight floats");

struct CLOTH_PARAM_SET {
    // The character's five sets, part 0 first.
    const CLOTH_PARAM* param;
    // 40, the floats of the five sets; nothing reads it.
    int32_t num;
};

#define CLOTH_PARAM_CHARACTERS(F) \
    F(VANTRELL) F(KOBRISK) F(MORVO) F(TESKAVIRON) F(GULLFEN) F(PRUK) F(STRELL) F(JAVORN) F(OBREL) F(WISK) \
        F(CALVANTO) F(BREMOULIN) F(EDIT) F(BOSS1) F(BOSS2)

#define CLOTH_PARAM_DECLARE(token) extern const std::array<CLOTH_PARAM, 5> token##_PARAM;
CLOTH_PARAM_CHARACTERS(CLOTH_PARAM_DECLARE)
#undef CLOTH_PARAM_DECLARE

extern const CLOTH_PARAM_SET player_param[15];
