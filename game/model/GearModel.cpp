/*
 * Turns a character number and a card's gear into model file paths and look-up numbers, and keeps
 * bounding spheres on the bones of a model tree. Gear values pass through a range check and then
 * index the tables, where kinds 0 and 1 use a character's own rows and higher kinds use common
 * rows. The body and racket paths are built once at program start, the wear and pants paths on
 * each call. For the spheres, initBS builds the tables, setBSPos moves the centres and finishBS
 * frees the tables.
 */
#include "game/model/GearModel.h"

#include <algorithm>
#include <cstdio>

#include "game/data/Card.h"
#include "sceneframe/Scene.h"
#include "src/scene/Node.h"
#include "src/scene/Tree.h"

namespace {

constexpr int kCHARA = player_model_file::kCHARA;

// The roster's tokens, upper case.
const char* const kToken[12] = {"VNL", "KBK", "MRV", "TSK", "GLF", "PRK", "STL", "JVN", "OBL", "WSK", "CLV", "BRM"};

// A table index from a value that may come from a card: entry 0 when out of range.
int ranged(long value, int count) { return value >= 0 && value < count ? static_cast<int>(value) : 0; }

struct Gear {
    int kind;
    int index;
};

// The two fields are checked separately, so a valid model with a colour out of range keeps its
// model and takes colour 0. A null gear counts as kind 0, index 0.
Gear gearOf(const void* gear) {
    if (gear == nullptr) return {0, 0};
    const auto* g = static_cast<const CARD_DATA::gear*>(gear);
    return {ranged(g->model, player_model_file::kKIND), ranged(g->colour, player_model_file::kINDEX)};
}

// The buffer holds 1023 characters and the terminator; longer text is cut, and an error from
// snprintf gives an empty string.
std::string format(const char* pattern, auto... values) {
    char buffer[1024];
    const int n = std::snprintf(buffer, sizeof buffer, pattern, values...);
    return n > 0 ? std::string(buffer) : std::string();
}

struct BodyRow {
    const char* token;
    const char* set;
    const char* sp;
    const char* author;
};

// Expects both numbers to be in range already. Variant 0 uses the "all01" set even where the row
// says "all": character 2 gets P_M_MRV_game_all01_base_PW.qfo for variant 0, but
// P_M_MRV_game_all_M3_PW.qfo for variant 3.
std::string bodyName(int chara, int variant) {
    static const BodyRow kRows[kCHARA] = {
        {"VNL", "all01", "M3SP", "YF"}, {"KBK", "all01", "M2SP", "YF"}, {"MRV", "all", "M4SP", "PW"},
        {"TSK", "all01", "M1SP", "YF"}, {"GLF", "all01", "M1SP", "YF"}, {"PRK", "all01", "M2SP", "YF"},
        {"STL", "all", "M4SP", "PW"},   {"JVN", "all", "M2SP", "PW"},   {"OBL", "all01", "M1SP", "YF"},
        {"WSK", "all", "M2SP", "PW"},   {"CLV", "all", "M1SP", "PW"},   {"BRM", "all", "M1SP", "PW"},
        {"GLF", "all01", "M1SP", "YF"},  // the empty slot has character 4's bodies
        {"BO1", "all01", "M1", "ZV"},   {"BO2", "all01", "M1", "ZV"},
    };
    static const char* const kVariant[5] = {"base", "M1", "M2", "M3", "M4"};
    const BodyRow& row = kRows[chara];
    const bool boss = chara >= 13;
    // Variant 5 has to be tested first, because kVariant ends at 4. Characters 13 and 14 have just
    // the base and M1, so their variants 1 to 4 all lead to M1.
    const char* variantName = variant == 5 ? row.sp : (boss && variant > 0 ? "M1" : kVariant[variant]);
    return format("./resource/model/player/P_M_%s_game_%s_%s_%s.qfo", row.token, variant == 0 ? "all01" : row.set,
                  variantName, row.author);
}

// Each kind numbers its rackets in its own way. Index 3 is tsk01 in kind 0, mrv00 in kind 1, where
// index 0 is the default racket and shifts the roster by one, and sp04 in kind 2. Kind 2 has six
// numbered rackets and one at index 6; higher indexes fall back to sp01.
std::string racketName(int kind, int index) {
    std::string stem;
    if (kind == 0) {
        stem = index < 12 ? std::string(kToken[index]) + "01" : "BOS01";
    } else if (kind == 1) {
        stem = index == 0 ? "DEFAULT" : std::string(kToken[index - 1]) + "00";
    } else {
        stem = index == 6 ? "BOS00" : format("SP%02d", index < 6 ? index + 1 : 1);
    }
    for (char& c : stem) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return "./resource/model/gear/racket/G_racket_" + stem + "_QE.qfo";
}

// Suffix, folder and token of a wear or pants file: the character's own for
// kinds 0 and 1, the common folder otherwise.
struct WearPlace {
    const char* folder;
    const char* token;
    const char* suffix;
};

WearPlace placeOf(int chara, int kind) {
    if (kind <= 1) return {l_astrPlayerName[chara], l_astrShortName[chara], "_QE"};
    return {l_astrPlayerName[15], l_astrShortName[15], ""};
}

}  // namespace

// Filled at program start by running bodyName for every pair, so code that runs in another file's
// static initialisers cannot count on it.
const std::string player_model_file::strModelName[kCHARA][6] = {
#define GEAR_BODY_ROW(c) {bodyName(c, 0), bodyName(c, 1), bodyName(c, 2), bodyName(c, 3), bodyName(c, 4), bodyName(c, 5)}
    GEAR_BODY_ROW(0),  GEAR_BODY_ROW(1),  GEAR_BODY_ROW(2),  GEAR_BODY_ROW(3),  GEAR_BODY_ROW(4),
    GEAR_BODY_ROW(5),  GEAR_BODY_ROW(6),  GEAR_BODY_ROW(7),  GEAR_BODY_ROW(8),  GEAR_BODY_ROW(9),
    GEAR_BODY_ROW(10), GEAR_BODY_ROW(11), GEAR_BODY_ROW(12), GEAR_BODY_ROW(13), GEAR_BODY_ROW(14),
#undef GEAR_BODY_ROW
};

// Indexed by character, gear kind and part. Part 0 is the wear's model number, which also goes
// into the wear path; part 1 is the number for the pants.
const unsigned char player_model_file::aaaucModelNumber[kCHARA][kKIND][2] = {
    {{3, 3}, {2, 2}, {1, 2}, {1, 2}, {2, 2}, {2, 2}, {3, 3}, {3, 3}, {4, 3}, {4, 3}, {2, 2}},
    {{2, 2}, {1, 3}, {1, 3}, {1, 3}, {2, 2}, {2, 2}, {3, 2}, {3, 2}, {4, 3}, {4, 3}, {2, 2}},
    {{4, 3}, {1, 2}, {1, 2}, {1, 2}, {2, 3}, {2, 3}, {3, 2}, {3, 2}, {4, 3}, {4, 3}, {2, 2}},
    {{1, 3}, {2, 3}, {1, 3}, {1, 3}, {2, 3}, {2, 3}, {3, 2}, {3, 2}, {4, 3}, {4, 3}, {2, 2}},
    {{1, 1}, {2, 1}, {1, 1}, {1, 1}, {2, 1}, {2, 1}, {3, 1}, {3, 1}, {4, 2}, {4, 2}, {2, 2}},
    {{2, 1}, {1, 1}, {1, 1}, {1, 1}, {2, 1}, {2, 1}, {3, 2}, {3, 2}, {4, 2}, {4, 2}, {2, 2}},
    {{4, 2}, {4, 2}, {1, 1}, {1, 1}, {2, 2}, {2, 2}, {3, 2}, {3, 2}, {4, 2}, {4, 2}, {2, 2}},
    {{2, 3}, {2, 3}, {1, 2}, {1, 2}, {2, 3}, {2, 3}, {3, 3}, {3, 3}, {4, 2}, {4, 2}, {2, 2}},
    {{1, 3}, {2, 3}, {1, 3}, {1, 3}, {2, 3}, {2, 3}, {3, 2}, {3, 2}, {4, 3}, {4, 3}, {2, 2}},
    {{2, 1}, {1, 1}, {1, 1}, {1, 1}, {2, 1}, {2, 1}, {3, 2}, {3, 2}, {4, 1}, {4, 1}, {2, 2}},
    {{1, 1}, {3, 1}, {1, 1}, {1, 1}, {2, 2}, {2, 2}, {3, 1}, {3, 1}, {4, 2}, {4, 2}, {2, 2}},
    {{1, 2}, {3, 2}, {1, 2}, {1, 2}, {2, 1}, {2, 1}, {3, 2}, {3, 2}, {4, 1}, {4, 1}, {2, 2}},
    {{1, 2}, {3, 2}, {1, 2}, {1, 2}, {2, 1}, {2, 1}, {3, 2}, {3, 2}, {4, 1}, {4, 1}, {2, 2}},
    {{1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {2, 2}},
    {{1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {2, 2}},
};

const unsigned char player_model_file::aucWearDesign[kKIND] = {1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 3};
// Addressed by kind minus 2, since kinds 0 and 1 get their design from the kind itself: kind 5
// reads entry 3, which is design 4.
const unsigned char player_model_file::aucPantsDesignCommon[kKIND] = {3, 1, 2, 4, 1, 2, 1, 1, 3, 0, 0};

// Maps a colour index to the number in the file name. Index 8 repeats colour 1, so indexes 9 and
// 10 lead to colours 9 and 10.
#define GEAR_OWN_COLOURS {1, 2, 3, 4, 5, 6, 7, 8, 1, 9, 10}
#define GEAR_ALL(v) {v, v, v, v, v, v, v, v, v, v, v}
const unsigned char player_model_file::aaaucWearColorUnique[kCHARA][2][kINDEX] = {
    {GEAR_OWN_COLOURS, GEAR_OWN_COLOURS}, {GEAR_OWN_COLOURS, GEAR_OWN_COLOURS}, {GEAR_OWN_COLOURS, GEAR_OWN_COLOURS},
    {GEAR_OWN_COLOURS, GEAR_OWN_COLOURS}, {GEAR_OWN_COLOURS, GEAR_OWN_COLOURS}, {GEAR_OWN_COLOURS, GEAR_OWN_COLOURS},
    {GEAR_OWN_COLOURS, GEAR_OWN_COLOURS}, {GEAR_OWN_COLOURS, GEAR_OWN_COLOURS}, {GEAR_OWN_COLOURS, GEAR_OWN_COLOURS},
    {GEAR_OWN_COLOURS, GEAR_OWN_COLOURS}, {GEAR_OWN_COLOURS, GEAR_OWN_COLOURS}, {GEAR_OWN_COLOURS, GEAR_OWN_COLOURS},
    {GEAR_ALL(0), GEAR_ALL(0)},           {GEAR_ALL(1), GEAR_ALL(1)},           {GEAR_ALL(1), GEAR_ALL(1)},
};

#define GEAR_COMMON_WEAR {3, 3, 3, 4, 5, 6, 7, 8, 9, 3, 3}
// The first row belongs to kind 2, the ninth to kind 10.
const unsigned char player_model_file::aaaucWearColorCommon[kKIND][kINDEX] = {
    GEAR_COMMON_WEAR, GEAR_COMMON_WEAR, GEAR_COMMON_WEAR, GEAR_COMMON_WEAR,
    GEAR_COMMON_WEAR, GEAR_COMMON_WEAR, GEAR_COMMON_WEAR, GEAR_COMMON_WEAR,
    {1, 2, 3, 4, 5, 6, 7, 8, 1, 1, 1}, GEAR_ALL(0), GEAR_ALL(0),
};
#undef GEAR_COMMON_WEAR

// A 0 in either pants table means that there is no pants file for that colour;
// change_pants::getName then returns an empty string.
const unsigned char player_model_file::aaucPantsColorCommon[kKIND][kINDEX] = {
    {1, 1, 1, 1, 1, 1, 2, 2, 1, 0, 0}, {3, 3, 3, 3, 3, 3, 2, 2, 3, 0, 0}, {1, 1, 1, 1, 1, 1, 2, 2, 3, 0, 0},
    {3, 3, 3, 3, 3, 3, 2, 2, 3, 0, 0}, {1, 1, 1, 1, 1, 1, 2, 2, 1, 0, 0}, {3, 3, 3, 3, 3, 3, 2, 2, 1, 0, 0},
    {1, 1, 1, 1, 1, 1, 2, 2, 1, 0, 0}, {3, 3, 3, 3, 3, 3, 2, 2, 3, 0, 0}, {3, 1, 1, 3, 3, 3, 3, 2, 1, 0, 0},
    GEAR_ALL(0),                       GEAR_ALL(0),
};

// The middle index is the kind, 0 or 1. Character 9 with kind 1 and index 0 reads 13, which
// becomes C13 in the path.
const unsigned char player_model_file::aaaucPantsColorUnique[kCHARA][2][kINDEX] = {
    {{1, 1, 1, 1, 1, 1, 2, 2, 1, 3, 3}, {3, 3, 3, 3, 3, 3, 2, 2, 3, 0, 0}},
    {{1, 1, 4, 1, 4, 1, 2, 2, 1, 3, 3}, {7, 7, 7, 7, 7, 1, 2, 2, 7, 0, 0}},
    {{3, 3, 3, 3, 3, 3, 2, 2, 3, 3, 3}, {1, 1, 1, 1, 1, 1, 2, 2, 1, 0, 0}},
    {{1, 1, 1, 1, 1, 1, 2, 2, 1, 3, 3}, {3, 3, 3, 3, 3, 3, 2, 2, 3, 0, 0}},
    {{4, 4, 3, 3, 3, 3, 2, 2, 4, 3, 3}, {7, 7, 7, 7, 7, 7, 2, 2, 7, 0, 0}},
    {{3, 1, 4, 3, 3, 4, 2, 2, 3, 3, 3}, {3, 1, 3, 3, 3, 3, 2, 2, 3, 0, 0}},
    {{3, 1, 3, 1, 3, 1, 2, 2, 3, 3, 3}, {8, 8, 8, 1, 8, 1, 2, 2, 8, 0, 0}},
    {{3, 3, 3, 3, 3, 3, 2, 2, 3, 3, 3}, {3, 3, 3, 1, 3, 1, 2, 2, 3, 0, 0}},
    {{1, 1, 1, 1, 1, 1, 2, 2, 1, 3, 3}, {7, 7, 7, 7, 7, 7, 2, 2, 7, 0, 0}},
    {{3, 3, 3, 3, 3, 3, 2, 2, 3, 3, 3}, {13, 1, 9, 1, 1, 1, 2, 2, 13, 0, 0}},
    {{3, 1, 3, 3, 3, 3, 2, 2, 3, 3, 3}, {1, 1, 1, 1, 1, 1, 2, 2, 1, 0, 0}},
    {{5, 1, 3, 1, 1, 6, 2, 2, 5, 3, 3}, {10, 11, 5, 1, 1, 12, 2, 2, 10, 0, 0}},
    {GEAR_ALL(0), GEAR_ALL(0)},
    {GEAR_ALL(1), GEAR_ALL(0)},
    {GEAR_ALL(1), GEAR_ALL(0)},
};
#undef GEAR_ALL
#undef GEAR_OWN_COLOURS

// Indexed by character, except that entry 15 names the folder shared by all; the short names below
// follow the same order. Entry 12 is empty, in step with the false in l_abMaked.
const char* const l_astrPlayerName[16] = {"Vantrell", "Kobrisk", "Morvo",    "Teskaviron", "Gullfen", "Pruk",
                                          "Strell",   "Javorne", "Obrel",    "Wisk",       "Calvanto", "Bremoulin",
                                          "",         "King",    "Duke",     "All"};
const char* const l_astrShortName[16] = {"VNL", "KBK", "MRV", "TSK", "GLF", "PRK", "STL", "JVN",
                                         "OBL", "WSK", "CLV", "BRM", "",    "BO1", "BO2", "All"};
const bool l_abMaked[15] = {true, true, true, true, true, true, true, true,
                            true, true, true, true, false, true, true};

namespace racket {
// The column is the gear's colour value, 0 to 12, and the row its model value, 0 to 2.
const std::string l_aastrModelFile[3][13] = {
#define GEAR_RACKET_ROW(k)                                                                                        \
    {racketName(k, 0), racketName(k, 1), racketName(k, 2), racketName(k, 3),  racketName(k, 4),  racketName(k, 5), \
     racketName(k, 6), racketName(k, 7), racketName(k, 8), racketName(k, 9), racketName(k, 10), racketName(k, 11), \
     racketName(k, 12)}
    GEAR_RACKET_ROW(0), GEAR_RACKET_ROW(1), GEAR_RACKET_ROW(2),
#undef GEAR_RACKET_ROW
};
}  // namespace racket

const char* const player_model::astrBSData[4] = {"main", "wear_", "racket_render", ""};

// Each row gives a key, a sphere count and that many spheres with bone name, offset in the bone's
// space and radius. The count must match the spheres listed, and a row with more than 11 would
// need a larger radii array in initBS.
const player_model::BSRow player_model::aBSData[4] = {
    {astrBSData[0],
     11,
     {{"Spine2", {0.4f, 0, 0}, 2.8f},
      {"spine", {0, 0, 0}, 2.8f},
      {"Arm_L", {1.4f, 0, 0}, 2.0f},
      {"ForeArm_L", {2.5f, 0, 0}, 2.5f},
      {"Arm_R", {1.4f, 0, 0}, 2.0f},
      {"ForeArm_R", {2.5f, 0, 0}, 2.5f},
      {"UpLeg_L", {3, 0, 0}, 2.5f},
      {"Leg_L", {3, 0, 0}, 3.0f},
      {"UpLeg_R", {3, 0, 0}, 2.5f},
      {"Leg_R", {3, 0, 0}, 3.0f},
      {"Head", {0.9f, -0.1f, 0}, 1.8f}}},
    {astrBSData[1],
     6,
     {{"Spine2", {0.4f, 0, 0}, 2.8f},
      {"spine", {0, 0, 0}, 2.8f},
      {"Arm_L", {1.4f, 0, 0}, 2.0f},
      {"Arm_R", {1.4f, 0, 0}, 2.0f},
      {"UpLeg_L", {3, 0, 0}, 2.5f},
      {"UpLeg_R", {3, 0, 0}, 2.5f}}},
    {astrBSData[2], 2, {{"racket_model", {0, 0, 1.5f}, 2.0f}, {"racket_model", {0, 0, 4.5f}, 2.25f}}},
    {astrBSData[3], 1, {{"Head", {0.9f, -0.1f, 0}, 1.8f}}},
};

// The sp flag overrides the variant; without it, variant 5 still reaches the same entry and a
// variant out of range gives the base body.
std::string player_model::getName(long chara, long variant, bool sp) {
    return player_model_file::strModelName[ranged(chara, kCHARA)][sp ? 5 : ranged(variant, 6)];
}

unsigned char player_model::getModelType(long chara, unsigned char kind, unsigned char part) {
    return player_model_file::aaaucModelNumber[ranged(chara, kCHARA)][ranged(kind, player_model_file::kKIND)]
                                              [ranged(part, 2)];
}

unsigned char player_model::getWearModelType(long chara, const CARD_DATA* card) {
    return getModelType(chara, card != nullptr ? card->wear.model : 0, 0);
}

// Reads the wear's model as well, because one gear item decides both the top and the pants.
unsigned char player_model::getPantsModelType(long chara, const CARD_DATA* card) {
    return getModelType(chara, card != nullptr ? card->wear.model : 0, 1);
}

unsigned char player_model::getWearDesign(long, const void* gear) {
    return player_model_file::aucWearDesign[gearOf(gear).kind];
}

// Kind 2 with index 3 reads the first common row and gives 4 for every character. Kind 1 with
// index 9 reads the character's own row, which gives 9 for characters 0 to 11.
unsigned char player_model::getWearColor(long chara, const void* gear) {
    const Gear g = gearOf(gear);
    if (g.kind > 1) return player_model_file::aaaucWearColorCommon[g.kind - 2][g.index];
    return player_model_file::aaaucWearColorUnique[ranged(chara, kCHARA)][g.kind & 1][g.index];
}

unsigned char player_model::getPantsDesign(long, const void* gear) {
    const Gear g = gearOf(gear);
    if (g.kind > 1) return player_model_file::aucPantsDesignCommon[g.kind - 2];
    return static_cast<unsigned char>((g.kind & 1) + 1);
}

unsigned char player_model::getPantsColor(long chara, const void* gear) {
    const Gear g = gearOf(gear);
    if (g.kind > 1) return player_model_file::aaucPantsColorCommon[g.kind - 2][g.index];
    return player_model_file::aaaucPantsColorUnique[ranged(chara, kCHARA)][g.kind & 1][g.index];
}

// A key may stand anywhere in the node name, and the first match in table order wins. A null name
// or one without a match gets the last row, a single sphere on the head.
const player_model::BSRow& player_model::getBSData(const char* name) {
    if (name != nullptr) {
        const std::string node(name);
        for (int i = 0; i < 3; ++i)
            if (node.find(aBSData[i].key) != std::string::npos) return aBSData[i];
    }
    return aBSData[3];
}

// For character 0, kind 0 and index 0 the file is G_wear_VNL_M3D1C01_QE.qfo in folder M3/D1. With
// kind 4 and index 3 it is G_wear_All_M2D1C04.qfo: the folder is shared, but the model number
// still depends on the character.
std::string change_wear::getName(long chara, const void* gear) {
    const int c = ranged(chara, kCHARA);
    const Gear g = gearOf(gear);
    const int m = player_model_file::aaaucModelNumber[c][g.kind][0];
    const int d = player_model_file::aucWearDesign[g.kind];
    const int colour = player_model::getWearColor(c, gear);
    const WearPlace at = placeOf(c, g.kind);
    return format("./resource/model/gear/wear/%s/M%d/D%d/G_wear_%s_M%dD%dC%02d%s.qfo", at.folder, m, d, at.token, m,
                  d, colour, at.suffix);
}

bool change_wear::isMaked(long chara) { return l_abMaked[ranged(chara, kCHARA)]; }

// Character 1 with kind 1 and index 0 gives design 2 and colour 7, so G_pants_KBK_M1D2C07_QE.qfo.
// The M number is fixed at 1. Callers must be ready for an empty name.
std::string change_pants::getName(long chara, const void* gear) {
    const int c = ranged(chara, kCHARA);
    const Gear g = gearOf(gear);
    const int d = player_model::getPantsDesign(c, gear);
    const int colour = player_model::getPantsColor(c, gear);
    if (colour == 0) return std::string();
    const WearPlace at = placeOf(c, g.kind);
    return format("./resource/model/gear/wear/%s/Pants/G_pants_%s_M%dD%dC%02d%s.qfo", at.folder, at.token, 1, d,
                  colour, at.suffix);
}

// Unlike wear, one value out of range rejects both: model 0 with colour 13 gives the default
// racket at kind 1, index 0, not a racket of kind 0.
std::string change_racket::getName(const void* gear) {
    int kind = 1, index = 0;
    if (gear != nullptr) {
        const auto* g = static_cast<const CARD_DATA::gear*>(gear);
        if (g->model <= 2 && g->colour <= 12) {
            kind = g->model;
            index = g->colour;
        }
    }
    return racket::l_aastrModelFile[kind][index];
}

// Selects the character's own racket of kind 0. Characters 13 and 14 are held at 12, the bos01
// racket, and the clamp comes before the cast so that the value fits the byte.
void change_racket::setDefault(long chara, void* gear) {
    if (gear == nullptr) return;
    auto* g = static_cast<CARD_DATA::gear*>(gear);
    g->model = 0;
    g->colour = static_cast<uint8_t>(chara < 0 ? 0 : (chara > 12 ? 12 : chara));
}

// The tables hold one count more than the model nodes, in front: the
// number of model nodes they were made for.
void player_model::initBS(_sTree* tree, BSWork**& works, long*& counts) {
    // The old pointers are overwritten without being freed, so finishBS has to run before a second
    // initBS on the same tables. With a null tree both stay null, which setBSPos and finishBS
    // accept.
    works = nullptr;
    counts = nullptr;
    if (tree == nullptr) return;
    const size_t n = tree->modelTable.size();
    works = new BSWork*[n + 1]();
    long* table = new long[n + 1]();
    table[0] = static_cast<long>(n);
    // The pointer handed out skips the first element, so counts[-1] is the number of nodes and the
    // array must be freed from counts - 1.
    counts = table + 1;
    size_t i = 0;
    // Entry i belongs to the i-th node in the order of modelTable. setBSPos walks the same map
    // again, so the map must keep its nodes between the two calls.
    for (auto& [id, node] : tree->modelTable) {
        const BSRow& row = getBSData(node->getName());
        float radii[11];
        for (long j = 0; j < row.count; ++j) radii[j] = row.sphere[j].radius;
        if (KScene::Scene::instance_ != nullptr)
            KScene::Scene::instance_->createBoundingSphereInModel(node->getModel(), radii, static_cast<int>(row.count),
                                                                  false);
        works[i] = new BSWork[row.count];
        counts[i] = row.count;
        for (long j = 0; j < row.count; ++j) {
            _sNode* bone = tree->getNodeByName(row.sphere[j].bone);
            // A bone that is absent or not a scene node is stored as null, and setBSPos leaves
            // that sphere where it is.
            works[i][j].node = bone != nullptr && bone->isType(_sNode::kTYPE_SCENE_NODE) ? static_cast<_sSceneNode*>(bone)
                                                                                         : nullptr;
            std::copy(row.sphere[j].offset, row.sphere[j].offset + 3, works[i][j].offset);
            works[i][j].radius = row.sphere[j].radius;
        }
        ++i;
    }
}

// Takes the node count from the tables and not from the tree, which may have changed. Both
// pointers end up null, so a second call does nothing.
void player_model::finishBS(_sTree*, BSWork**& works, long*& counts) {
    if (counts != nullptr) {
        const long n = counts[-1];
        for (long i = 0; works != nullptr && i < n; ++i) delete[] works[i];
        delete[] (counts - 1);
    }
    delete[] works;
    works = nullptr;
    counts = nullptr;
}

void player_model::setBSPos(_sTree* tree, BSWork**& works, long*& counts) {
    if (tree == nullptr || works == nullptr || counts == nullptr || KScene::Scene::instance_ == nullptr) return;
    const long n = counts[-1];
    long i = 0;
    for (auto& [id, node] : tree->modelTable) {
        // Nodes added since initBS have no entry in the tables, so the walk stops at the stored
        // count.
        if (i >= n) break;
        for (long j = 0; j < counts[i]; ++j) {
            const BSWork& w = works[i][j];
            if (w.node == nullptr) continue;
            // The bone's world matrix as its parent's world times its local.
            const _sNode* parent = w.node->getParent();
            const _sSerial::_sMatrix34& up = parent != nullptr && parent->isType(_sNode::kTYPE_SCENE_NODE)
                                                 ? static_cast<const _sSceneNode*>(parent)->mtxW
                                                 : tree->mtxBase;
            const _sSerial::_sMatrix34 m = up * w.node->mtxL;
            // The offset is turned by the matrix and then moved by its last column: with an offset
            // of 1.4 along x, the centre is 1.4 times the first column plus the last. The radii
            // were handed over in initBS and are not sent again.
            const _sSerial::_sVector3d centre{
                m.m[0][0] * w.offset[0] + m.m[0][1] * w.offset[1] + m.m[0][2] * w.offset[2] + m.m[0][3],
                m.m[1][0] * w.offset[0] + m.m[1][1] * w.offset[1] + m.m[1][2] * w.offset[2] + m.m[1][3],
                m.m[2][0] * w.offset[0] + m.m[2][1] * w.offset[1] + m.m[2][2] * w.offset[2] + m.m[2][3]};
            KScene::Scene::instance_->setBoundingSphereCenterInModel(node->getModel(), centre, static_cast<int>(j));
        }
        ++i;
    }
}
