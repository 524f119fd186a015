// The costume part lists: for each costume (0 to 10) and character (0 to
// 14) the names of the cloth-target shapes the costume wears, in the order
// left sleeve, right sleeve, body, left leg, right leg.
#pragma once

#include <cstdint>

struct CLOTH_PARTS {
    const char* const* names;
    int32_t num;
};

constexpr int kClothCostumeNum = 11;

// By costume index, each a table of 15 lists by character index.
// Characters 12 to 14 wear no cloth: one null name.
extern const CLOTH_PARTS* const Player_Parts[kClothCostumeNum];
// Four-player play: the body name alone.
extern const CLOTH_PARTS* const Player_Parts_DOUBLES[kClothCostumeNum];
