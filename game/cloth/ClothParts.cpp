/*
 * Expands a compact grid of short codes, at compile time, into the lists of cloth-target shape
 * names that the costumes wear. buildCells spells out the names of each cell, pointersInto
 * collects the addresses of those texts, and buildParts turns the grid from character-then-costume
 * into costume-then-character and wraps the addresses as CLOTH_PARTS. Later tables point into
 * earlier ones, so those must stay constants with static storage, defined in this order.
 */
#include "game/cloth/ClothParts.h"

#include <array>
#include <cstddef>

namespace {

// One cell per character (row) and costume (column): "Am/l" the sleeves and
// the body with variant m, then the legs with variant l; "m/l" the body and
// the legs; "-" in place of l, no legs.
constexpr const char* kCells[12][kClothCostumeNum] = {
    //  D1      D2      PORO1   PORO2   TSHIRT1 TSHIRT2 ZIPT1   ZIPT2   SLV1   SLV2   TSHIRT3
    {"A3/3", "A2/2", "A1/2", "A1/2", "A2/2", "A2/2", "A3/3", "A3/3", "4/3", "4/3", "A2/2"},
    {"A2/2", "A1/3", "A1/3", "A1/3", "A2/2", "A2/2", "A3/2", "A3/2", "4/3", "4/3", "A2/2"},
    {"4/-", "A1/-", "A1/-", "A1/-", "A2/-", "A2/-", "A3/-", "A3/-", "4/-", "4/-", "A2/-"},
    {"A1/3", "A2/3", "A1/3", "A1/3", "A2/3", "A2/3", "A3/2", "A3/2", "4/3", "4/3", "A2/3"},
    {"A1/1", "A2/1", "A1/1", "A1/1", "A2/1", "A2/1", "A3/1", "A3/1", "4/2", "4/2", "A2/1"},
    {"A2/1", "A1/1", "A1/1", "A1/1", "A2/1", "A2/1", "A3/2", "A3/2", "4/2", "4/2", "A2/1"},
    {"4/2", "4/2", "A1/1", "A1/1", "A2/2", "A2/2", "A3/2", "A3/2", "4/2", "4/2", "A2/2"},
    {"A2/3", "A2/3", "A1/2", "A1/2", "A2/3", "A2/3", "A3/3", "A3/3", "4/2", "4/2", "A2/3"},
    {"A1/3", "A2/3", "A1/3", "A1/3", "A2/3", "A2/3", "A3/2", "A3/2", "4/3", "4/3", "A2/3"},
    {"A2/1", "A1/1", "A1/1", "A1/1", "A2/1", "A2/1", "A3/2", "A3/2", "4/1", "4/1", "A2/1"},
    {"A1/1", "A3/2", "A1/1", "A1/1", "A2/1", "A2/1", "A3/2", "A3/2", "4/2", "4/2", "A2/1"},
    {"A1/2", "A3/1", "A1/2", "A1/2", "A2/2", "A2/2", "A3/1", "A3/1", "4/1", "4/1", "A2/2"},
};
// The build letter of every name of a character.
constexpr char kBuild[12] = {'N', 'N', 'N', 'S', 'N', 'N', 'N', 'S', 'H', 'N', 'N', 'S'};

struct NameText {
    // "clothTarget_UpLeg_L_M3_N_Shape", the longest, is 30 characters.
    char text[32];
};

struct CellNames {
    NameText name[5];
    int32_t num;
    // Which name is the body's.
    int32_t body;
};
using CellTable = std::array<std::array<CellNames, kClothCostumeNum>, 12>;

// The buffer starts zeroed and the pieces are copied one after another, so the zero behind the
// last character ends the string. Part UpLeg_L with variant 3 and build N takes 30 characters and
// leaves two zeros; a longer part name needs a larger NameText.
constexpr NameText makeName(const char* part, char variant, char build) {
    NameText out{};
    size_t at = 0;
    for (const char* s : {"clothTarget_", part, "_M"})
        while (*s != '\0') out.text[at++] = *s++;
    out.text[at++] = variant;
    out.text[at++] = '_';
    out.text[at++] = build;
    for (const char* s = "_Shape"; *s != '\0';) out.text[at++] = *s++;
    return out;
}

constexpr CellTable buildCells() {
    CellTable table{};
    for (size_t c = 0; c < 12; ++c) {
        for (size_t k = 0; k < kClothCostumeNum; ++k) {
            const char* cell = kCells[c][k];
            CellNames& out = table[c][k];
            const bool sleeves = cell[0] == 'A';
            // A leading A shifts the body variant from place 0 to 1 and the legs variant from 2 to
            // 3. Each variant is read as one character, so a two-digit one would not fit the
            // format.
            const char body = cell[sleeves ? 1 : 0];
            const char legs = cell[sleeves ? 3 : 2];
            // "A3/2" with build N gives Arm_L_M3, Arm_R_M3, Spine_M3, UpLeg_L_M2 and UpLeg_R_M2,
            // so num is 5 and body 2; "4/-" gives Spine_M4 alone, with body 0.
            if (sleeves) {
                out.name[out.num++] = makeName("Arm_L", body, kBuild[c]);
                out.name[out.num++] = makeName("Arm_R", body, kBuild[c]);
            }
            out.body = out.num;
            out.name[out.num++] = makeName("Spine", body, kBuild[c]);
            if (legs != '-') {
                out.name[out.num++] = makeName("UpLeg_L", legs, kBuild[c]);
                out.name[out.num++] = makeName("UpLeg_R", legs, kBuild[c]);
            }
        }
    }
    return table;
}
constexpr CellTable kCellNames = buildCells();

struct CellPointers {
    const char* name[5];
};
using PointerTable = std::array<std::array<CellPointers, kClothCostumeNum>, 12>;

// Takes the cells by reference because the result keeps addresses inside them; these are valid
// constants only when the argument has static storage. Slots past a cell's num stay null.
constexpr PointerTable pointersInto(const CellTable& cells) {
    PointerTable out{};
    for (size_t c = 0; c < 12; ++c)
        for (size_t k = 0; k < kClothCostumeNum; ++k)
            for (int32_t i = 0; i < cells[c][k].num; ++i) out[c][k].name[i] = cells[c][k].name[i].text;
    return out;
}
constexpr PointerTable kNamePointers = pointersInto(kCellNames);

constexpr const char* kNoName[1] = {nullptr};

using PartsTable = std::array<std::array<CLOTH_PARTS, 15>, kClothCostumeNum>;

constexpr PartsTable buildParts(const CellTable& cells, const PointerTable& pointers, bool doubles) {
    PartsTable out{};
    for (size_t k = 0; k < kClothCostumeNum; ++k) {
        for (size_t c = 0; c < 15; ++c) {
            // The cell grid has 12 rows, so this test must come before any lookup by c. The list
            // has length 1 and its single entry is null, which a reader of the names has to
            // expect.
            if (c >= 12) {
                out[k][c] = {kNoName, 1};
            } else if (doubles) {
                // Points at the body's slot within the full list, so no second array of names is
                // needed.
                out[k][c] = {&pointers[c][k].name[cells[c][k].body], 1};
            } else {
                out[k][c] = {pointers[c][k].name, cells[c][k].num};
            }
        }
    }
    return out;
}
constexpr PartsTable kParts = buildParts(kCellNames, kNamePointers, false);
constexpr PartsTable kPartsDoubles = buildParts(kCellNames, kNamePointers, true);

}  // namespace

// A constexpr array would have internal linkage by default; the extern declaration in the header,
// seen first, is what lets other sources link to it.
constexpr const CLOTH_PARTS* const Player_Parts[kClothCostumeNum] = {
    kParts[0].data(), kParts[1].data(), kParts[2].data(), kParts[3].data(), kParts[4].data(),  kParts[5].data(),
    kParts[6].data(), kParts[7].data(), kParts[8].data(), kParts[9].data(), kParts[10].data()};
constexpr const CLOTH_PARTS* const Player_Parts_DOUBLES[kClothCostumeNum] = {
    kPartsDoubles[0].data(), kPartsDoubles[1].data(), kPartsDoubles[2].data(), kPartsDoubles[3].data(),
    kPartsDoubles[4].data(), kPartsDoubles[5].data(), kPartsDoubles[6].data(), kPartsDoubles[7].data(),
    kPartsDoubles[8].data(), kPartsDoubles[9].data(), kPartsDoubles[10].data()};
