/*
 * Builds five parameter sets for each character at compile time and gathers them in player_param,
 * whose order is that of the CLOTH_PARAM_CHARACTERS list.
 */
#include "game/cloth/ClothParam.h"

namespace {

// Every character shares the sleeve and leg sets; the body set differs.
constexpr CLOTH_PARAM kSleeve{0.22f, 0.1f, 2.0f, 0.3f, 0.85f, 0.2f, 34.0f, 2.0f};
constexpr CLOTH_PARAM kLeg{0.22f, 0.06f, 4.0f, 0.3f, 0.94f, 0.2f, 27.0f, 2.0f};

// Parts 0 and 1 take the sleeve set, 2 the body and 3 and 4 the leg set, so the arguments change
// part 2 alone.
constexpr std::array<CLOTH_PARAM, 5> sets(float followScale, float fixAccelRate, float timeStep = 0.22f) {
    const CLOTH_PARAM body{timeStep, followScale, 3.0f, 0.515f, 0.89f, 0.1f, fixAccelRate, 2.0f};
    return {kSleeve, kSleeve, body, kLeg, kLeg};
}

}  // namespace

// The header's extern declarations give these constants external linkage, which constexpr alone
// would not.
constexpr std::array<CLOTH_PARAM, 5> VANTRELL_PARAM = sets(0.04f, 18.0f);
constexpr std::array<CLOTH_PARAM, 5> KOBRISK_PARAM = sets(0.04f, 19.0f);
constexpr std::array<CLOTH_PARAM, 5> MORVO_PARAM = sets(0.04f, 19.0f);
constexpr std::array<CLOTH_PARAM, 5> TESKAVIRON_PARAM = sets(0.05f, 22.0f);
constexpr std::array<CLOTH_PARAM, 5> GULLFEN_PARAM = sets(0.045f, 19.0f);
constexpr std::array<CLOTH_PARAM, 5> PRUK_PARAM = sets(0.045f, 19.0f);
constexpr std::array<CLOTH_PARAM, 5> STRELL_PARAM = sets(0.04f, 23.0f);
constexpr std::array<CLOTH_PARAM, 5> JAVORN_PARAM = sets(0.05f, 22.0f);
// The one body with its own time step: its follow scale works out as 0.0395 * 0.2 * 10 = 0.079.
constexpr std::array<CLOTH_PARAM, 5> OBREL_PARAM = sets(0.0395f, 26.0f, 0.2f);
constexpr std::array<CLOTH_PARAM, 5> WISK_PARAM = sets(0.045f, 19.0f);
constexpr std::array<CLOTH_PARAM, 5> CALVANTO_PARAM = sets(0.05f, 19.0f);
constexpr std::array<CLOTH_PARAM, 5> BREMOULIN_PARAM = sets(0.05f, 22.0f);
constexpr std::array<CLOTH_PARAM, 5> EDIT_PARAM = sets(0.045f, 19.0f);
constexpr std::array<CLOTH_PARAM, 5> BOSS1_PARAM = sets(0.045f, 19.0f);
constexpr std::array<CLOTH_PARAM, 5> BOSS2_PARAM = sets(0.045f, 19.0f);

#define CLOTH_PARAM_ENTRY(token) {token##_PARAM.data(), 40},
// The entries point into the arrays above, so a new character needs an array, a place in the list
// and a larger size here.
constexpr CLOTH_PARAM_SET player_param[15] = {CLOTH_PARAM_CHARACTERS(CLOTH_PARAM_ENTRY)};
#undef CLOTH_PARAM_ENTRY
