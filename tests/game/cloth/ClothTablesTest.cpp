// The built-in cloth tables: collision-sphere sets, parameter sets and
// costume part lists, checked for their shape (counts, mirrors, shared
// spheres) and at spot values read as decimals.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/cloth/ClothColli.h"
#include "game/cloth/ClothParam.h"
#include "game/cloth/ClothParts.h"

namespace {

// The nearest float of a decimal, read the way a person writes it.
float dec(const char* text) { return std::strtof(text, nullptr); }

std::vector<CLOTH_COLLI> spheres(const CLOTH_COLLI_SET& set) { return {set.colli, set.colli + set.num}; }

// The stored order is kept, because the mirror and leg checks pair two filtered lists by position.
std::vector<CLOTH_COLLI> ofPart(const CLOTH_COLLI_SET& set, int32_t part) {
    std::vector<CLOTH_COLLI> out;
    for (const CLOTH_COLLI& c : spheres(set))
        if (c.part == part) out.push_back(c);
    return out;
}

// b is a, in the same order, with z negated (and its own part and bone).
void expectMirror(const std::vector<CLOTH_COLLI>& a, const std::vector<CLOTH_COLLI>& b) {
    // A size mismatch returns from this helper at once, which keeps the loop from reading past the
    // shorter list. The calling test goes on to its next check.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(a[i].flag, b[i].flag);
        EXPECT_EQ(a[i].radius2, b[i].radius2);
        // Exact comparison is intended: a mirrored row repeats the same constants and changes only
        // the sign of z, so no rounding comes in.
        EXPECT_EQ(a[i].centre.x, b[i].centre.x);
        EXPECT_EQ(a[i].centre.y, b[i].centre.y);
        EXPECT_EQ(a[i].centre.z, -b[i].centre.z);
    }
}

// Part and flag are left out on purpose. The same sphere carries different part numbers in
// different tables: a left leg is part 3 in the normal set and part 1 in the sleeveless one.
bool sameSphere(const CLOTH_COLLI& a, const CLOTH_COLLI& b) {
    return a.bone == b.bone && a.radius2 == b.radius2 && a.centre.x == b.centre.x && a.centre.y == b.centre.y &&
           a.centre.z == b.centre.z;
}

// The numbers arrive as text so that strtof rounds them to the nearest float, and the table entry
// has to match that float exactly. The flag is fixed at 1, so this helper does not fit the inert
// spheres of characters 12 to 14.
void expectSphere(const CLOTH_COLLI& c, int32_t part, int32_t bone, const char* r2, const char* x, const char* y,
                  const char* z) {
    EXPECT_EQ(c.flag, 1);
    EXPECT_EQ(c.part, part);
    EXPECT_EQ(c.bone, bone);
    EXPECT_EQ(c.radius2, dec(r2));
    EXPECT_EQ(c.centre.x, dec(x));
    EXPECT_EQ(c.centre.y, dec(y));
    EXPECT_EQ(c.centre.z, dec(z));
}

// These are positions in clothColliBoneName. Position 3 has no constant here and appears as a
// plain 3 in the spot checks.
constexpr int kBobobone = 0, kUpLegL = 1, kUpLegR = 2, kSpine1 = 4, kArmL = 5, kArmR = 6;

TEST(ClothColli, SphereCountsByCharacter) {
    struct Row {
        std::vector<int> characters;
        int32_t normal, sleeveless, doubles;
    };
    // A normal set is two sleeves of 8, a body of 11 and two legs of 4, so 35; characters 3, 7 and
    // 11 have legs of 6, so 39. Sleeveless sets drop the sleeves and widen the body to 13, giving
    // 21 or 25, and doubles sets keep only those 13.
    const Row rows[] = {{{0, 1, 2, 4, 5, 6, 8, 9, 10}, 35, 21, 13}, {{3, 7, 11}, 39, 25, 13}, {{12, 13, 14}, 1, 1, 1}};
    for (const Row& row : rows) {
        for (int c : row.characters) {
            SCOPED_TRACE(c);
            EXPECT_EQ(colli_total[c].num, row.normal);
            EXPECT_EQ(sleeveless_colli_total[c].num, row.sleeveless);
            EXPECT_EQ(doubles_colli_total[c].num, row.doubles);
        }
    }
    // Comparing addresses shows that the table entry refers to the named array itself, which equal
    // counts alone would not prove.
    EXPECT_EQ(colli_total[0].colli, vantrell_colli.data());
    EXPECT_EQ(sleeveless_colli_total[7].colli, javorn_sleeveless_colli.data());
    EXPECT_EQ(doubles_colli_total[14].colli, boss2_doubles_colli.data());
}

TEST(ClothColli, NormalSetsStoreLeftThenMirroredRightAndTheBodyBetween) {
    for (int c = 0; c < 12; ++c) {
        SCOPED_TRACE(c);
        const CLOTH_COLLI_SET& set = colli_total[c];
        // The 27 is the fixed share of both sleeves and the body, 8 + 8 + 11. What is left is
        // split between two equal legs: 35 gives 4 and 39 gives 6.
        const int legs = (set.num - 27) / 2;
        // Stored order: parts 0, 1, 2, 3, 4 in runs of 8, 8, 11, legs, legs.
        const int32_t runs[5] = {8, 8, 11, legs, legs};
        // The index runs on across the five parts without a reset, so each run has to start
        // exactly where the one before it ended.
        int at = 0;
        for (int32_t part = 0; part < 5; ++part)
            for (int i = 0; i < runs[part]; ++i, ++at) EXPECT_EQ(set.colli[at].part, part) << at;
        for (const CLOTH_COLLI& s : spheres(set)) EXPECT_EQ(s.flag, 1);
        for (const CLOTH_COLLI& s : ofPart(set, 0)) EXPECT_EQ(s.bone, kArmL);
        for (const CLOTH_COLLI& s : ofPart(set, 1)) EXPECT_EQ(s.bone, kArmR);
        for (const CLOTH_COLLI& s : ofPart(set, 3)) EXPECT_EQ(s.bone, kUpLegL);
        for (const CLOTH_COLLI& s : ofPart(set, 4)) EXPECT_EQ(s.bone, kUpLegR);
        // The right-hand spheres are not free data: a change to a left sleeve or leg row must be
        // repeated on the right with z negated.
        expectMirror(ofPart(set, 0), ofPart(set, 1));
        expectMirror(ofPart(set, 3), ofPart(set, 4));
    }
}

TEST(ClothColli, SleevelessAndDoublesSetsShareTheWideBodyAndTheLegs) {
    for (int c = 0; c < 12; ++c) {
        SCOPED_TRACE(c);
        const CLOTH_COLLI_SET& normal = colli_total[c];
        const CLOTH_COLLI_SET& sleeveless = sleeveless_colli_total[c];
        const CLOTH_COLLI_SET& doubles = doubles_colli_total[c];
        expectMirror(ofPart(sleeveless, 1), ofPart(sleeveless, 2));
        // The legs of the normal set, renumbered 1 and 2.
        const auto legs = ofPart(normal, 3), sleevelessLegs = ofPart(sleeveless, 1);
        ASSERT_EQ(legs.size(), sleevelessLegs.size());
        for (size_t i = 0; i < legs.size(); ++i) EXPECT_TRUE(sameSphere(legs[i], sleevelessLegs[i])) << i;
        // The body: the 11 of the normal set with the two extra Spine1
        // spheres after rows 5 and 7.
        const auto body = ofPart(normal, 2), wide = ofPart(sleeveless, 0);
        // The size is asserted before the loop because the map below indexes both lists with fixed
        // positions.
        ASSERT_EQ(wide.size(), 13u);
        // Each entry gives the row of the normal body that the wide row repeats, and -1 marks an
        // added sphere. Wide row 7 maps to body row 6, for example, since one extra sphere has
        // been inserted before it.
        const int fromBody[13] = {0, 1, 2, 3, 4, -1, 5, 6, -1, 7, 8, 9, 10};
        for (int i = 0; i < 13; ++i) {
            if (fromBody[i] >= 0) {
                EXPECT_TRUE(sameSphere(wide[i], body[fromBody[i]])) << i;
            } else {
                EXPECT_EQ(wide[i].bone, kSpine1) << i;
            }
        }
        EXPECT_EQ(wide[5].centre.z, -wide[8].centre.z);
        // Doubles: the first 13 sleeveless spheres, part 0.
        ASSERT_EQ(doubles.num, 13);
        // This reads the sleeveless set by raw index, which works because its body is stored ahead
        // of the legs.
        for (int i = 0; i < 13; ++i) {
            EXPECT_TRUE(sameSphere(doubles.colli[i], sleeveless.colli[i])) << i;
            EXPECT_EQ(doubles.colli[i].part, 0);
            EXPECT_EQ(doubles.colli[i].flag, 1);
        }
    }
}

TEST(ClothColli, CharactersWithoutClothHoldOneInertSphere) {
    for (int c = 12; c < 15; ++c) {
        for (const CLOTH_COLLI_SET* table : {colli_total, sleeveless_colli_total, doubles_colli_total}) {
            // The count is 1 and not 0, so code that loops over num still visits an entry; the
            // flag of 0 is what sets it apart from the real spheres.
            ASSERT_EQ(table[c].num, 1);
            const CLOTH_COLLI& s = table[c].colli[0];
            EXPECT_EQ(s.flag, 0);
            EXPECT_EQ(s.part, 0);
            EXPECT_EQ(s.bone, 0);
            EXPECT_EQ(s.radius2, 0.0f);
            EXPECT_EQ(s.centre.x, 0.0f);
            EXPECT_EQ(s.centre.y, 0.0f);
            EXPECT_EQ(s.centre.z, 0.0f);
        }
    }
}

TEST(ClothColli, SpotValuesOfEachVariant) {
    // Sleeve A row 1 (Vantrell), B row 2 (Teskaviron and Wisk), C row 8 (Obrel).
    expectSphere(colli_total[0].colli[0], 0, kArmL, "0.2704", "1.04", "-0.04", "-0.03");
    // Index 8 is the first row of the right sleeve, the mirror of index 0, so only the bone, the
    // part and the sign of z differ.
    expectSphere(colli_total[0].colli[8], 1, kArmR, "0.2704", "1.04", "-0.04", "0.03");
    expectSphere(colli_total[3].colli[1], 0, kArmL, "0.2601", "1.55", "-0.14", "-0.08");
    expectSphere(colli_total[9].colli[1], 0, kArmL, "0.2601", "1.55", "-0.14", "-0.08");
    expectSphere(colli_total[8].colli[7], 0, kArmL, "0.2401", "2.34", "0.09", "-0.03");
    // Body N row 9 (Vantrell, and Wisk's build N), S row 9 (Teskaviron),
    // H row 2 (Obrel).
    expectSphere(colli_total[0].colli[24], 2, kBobobone, "2.0164", "0.2", "-0.22", "-0.8");
    expectSphere(colli_total[9].colli[24], 2, kBobobone, "2.0164", "0.2", "-0.22", "-0.8");
    expectSphere(colli_total[3].colli[24], 2, kBobobone, "2.1316", "0.28", "-0.23", "0.7");
    // The body starts at index 16, after two sleeves of 8, so index 17 is its second row.
    expectSphere(colli_total[8].colli[17], 2, 3, "1.96", "-0.042", "-0.25", "0.64");
    // Leg S row 5 on both legs (Bremoulin), leg H row 4 (Obrel).
    expectSphere(colli_total[11].colli[31], 3, kUpLegL, "0.5625", "3.51", "-0.22", "0.21");
    // Legs start at 27 and have six rows each in this set. Row 5 is therefore 27 + 4 = 31 on the
    // left and 27 + 6 + 4 = 37 on the right.
    expectSphere(colli_total[11].colli[37], 4, kUpLegR, "0.5625", "3.51", "-0.22", "-0.21");
    expectSphere(colli_total[8].colli[30], 3, kUpLegL, "0.6084", "4.29", "-0.15", "0.19");
    // The extra Spine1 pair of the wide body, N and H.
    expectSphere(sleeveless_colli_total[0].colli[5], 0, kSpine1, "1.5625", "0.6", "-0.28", "0.34");
    expectSphere(sleeveless_colli_total[0].colli[8], 0, kSpine1, "1.5625", "0.6", "-0.28", "-0.34");
    // The doubles set holds the same widened body, so the extra pair sits at the same indices 5
    // and 8 as in the sleeveless set.
    expectSphere(doubles_colli_total[8].colli[5], 0, kSpine1, "1.5625", "0.64", "-0.3", "0.34");
    EXPECT_STREQ(clothColliBoneName[kBobobone], "bobobone");
    EXPECT_STREQ(clothColliBoneName[kArmR], "Arm_R");
}

TEST(ClothParam, SharedSleeveAndLegSetsAndTheBodyByCharacter) {
    // The sets are compared byte by byte, so fields not spot-checked here must agree as well, down
    // to the sign of a zero.
    auto same = [](const CLOTH_PARAM& a, const CLOTH_PARAM& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    const CLOTH_PARAM& sleeve = player_param[0].param[0];
    const CLOTH_PARAM& leg = player_param[0].param[3];
    EXPECT_EQ(sleeve.timeStep, dec("0.22"));
    EXPECT_EQ(sleeve.dampRate, dec("0.3"));
    EXPECT_EQ(sleeve.keepRate, dec("0.85"));
    EXPECT_EQ(sleeve.fixAccelRate, 34.0f);
    EXPECT_EQ(leg.followScale, dec("0.06"));
    EXPECT_EQ(leg.keepRate, dec("0.94"));
    for (int c = 0; c < 15; ++c) {
        SCOPED_TRACE(c);
        // This num is not the number of parameter sets to walk: the test reads only the five sets
        // at 0 to 4, one for each part.
        EXPECT_EQ(player_param[c].num, 40);
        for (int part : {0, 1}) EXPECT_TRUE(same(player_param[c].param[part], sleeve));
        for (int part : {3, 4}) EXPECT_TRUE(same(player_param[c].param[part], leg));
        const CLOTH_PARAM& body = player_param[c].param[2];
        EXPECT_EQ(body.springRate, 3.0f);
        EXPECT_EQ(body.dampRate, dec("0.515"));
        EXPECT_EQ(body.keepRate, dec("0.89"));
        EXPECT_EQ(body.spare, dec("0.1"));
        // Character 8 is the one exception to the common body time step, so a change to the shared
        // value must not be copied there blindly.
        EXPECT_EQ(body.timeStep, c == 8 ? dec("0.2") : dec("0.22"));
        for (int part = 0; part < 5; ++part) EXPECT_EQ(player_param[c].param[part].inertiaRate, 2.0f);
    }
    EXPECT_EQ(OBREL_PARAM[2].followScale, dec("0.0395"));
    EXPECT_EQ(OBREL_PARAM[2].fixAccelRate, 26.0f);
    EXPECT_EQ(player_param[6].param[2].fixAccelRate, 23.0f);
    EXPECT_EQ(player_param[4].param[2].followScale, dec("0.045"));
    EXPECT_EQ(player_param[12].param, EDIT_PARAM.data());
}

std::vector<std::string> namesOf(const CLOTH_PARTS& parts) {
    std::vector<std::string> out;
    // A null name is turned into a marker because building a std::string from a null pointer is
    // undefined. Characters 12 to 14 do have such an entry.
    for (int32_t i = 0; i < parts.num; ++i) out.push_back(parts.names[i] != nullptr ? parts.names[i] : "(null)");
    return out;
}

// The values are used as row indices into Player_Parts, so their order has to match the table's.
// Inserting a name in the middle would shift the later checks to other costumes.
enum Costume { D1, D2, PORO1, PORO2, TSHIRT1, TSHIRT2, ZIPT1, ZIPT2, SLEEVELESS1, SLEEVELESS2, TSHIRT3 };

TEST(ClothParts, CellsFromTheCostumeTable) {
    using Names = std::vector<std::string>;
    EXPECT_EQ(namesOf(Player_Parts[D1][0]),
              (Names{"clothTarget_Arm_L_M3_N_Shape", "clothTarget_Arm_R_M3_N_Shape", "clothTarget_Spine_M3_N_Shape",
                     "clothTarget_UpLeg_L_M3_N_Shape", "clothTarget_UpLeg_R_M3_N_Shape"}));
    EXPECT_EQ(namesOf(Player_Parts[D1][2]), (Names{"clothTarget_Spine_M4_N_Shape"}));
    EXPECT_EQ(namesOf(Player_Parts[ZIPT2][2]),
              (Names{"clothTarget_Arm_L_M3_N_Shape", "clothTarget_Arm_R_M3_N_Shape", "clothTarget_Spine_M3_N_Shape"}));
    for (Costume k : {D1, D2})
        EXPECT_EQ(namesOf(Player_Parts[k][6]), (Names{"clothTarget_Spine_M4_N_Shape", "clothTarget_UpLeg_L_M2_N_Shape",
                                                      "clothTarget_UpLeg_R_M2_N_Shape"}));
    EXPECT_EQ(namesOf(Player_Parts[SLEEVELESS2][9]), (Names{"clothTarget_Spine_M4_N_Shape",
                                                            "clothTarget_UpLeg_L_M1_N_Shape",
                                                            "clothTarget_UpLeg_R_M1_N_Shape"}));
    EXPECT_EQ(namesOf(Player_Parts[D2][11]),
              (Names{"clothTarget_Arm_L_M3_S_Shape", "clothTarget_Arm_R_M3_S_Shape", "clothTarget_Spine_M3_S_Shape",
                     "clothTarget_UpLeg_L_M1_S_Shape", "clothTarget_UpLeg_R_M1_S_Shape"}));
    // In a list that starts with the two sleeves, the body is at position 2.
    EXPECT_EQ(namesOf(Player_Parts[TSHIRT3][8])[2], "clothTarget_Spine_M2_H_Shape");
}

TEST(ClothParts, EveryListKeepsItsCharactersBuildLetterAndPartOrder) {
    const char build[12] = {'N', 'N', 'N', 'S', 'N', 'N', 'N', 'S', 'H', 'N', 'N', 'S'};
    const char* order[5] = {"Arm_L", "Arm_R", "Spine", "UpLeg_L", "UpLeg_R"};
    for (int k = 0; k < kClothCostumeNum; ++k) {
        for (int c = 0; c < 12; ++c) {
            SCOPED_TRACE(std::to_string(k) + "/" + std::to_string(c));
            const std::vector<std::string> names = namesOf(Player_Parts[k][c]);
            // The length decides which tokens are expected below, so another length has to stop
            // the test before the tokens are indexed.
            ASSERT_TRUE(names.size() == 1 || names.size() == 3 || names.size() == 5);
            // The tokens a list of that length holds: the body alone, the
            // body and the legs, the sleeves and the body, or all five.
            std::vector<std::string> tokens(order, order + 5);
            if (names.size() == 1) tokens = {"Spine"};
            // Three names can mean two different lists, and the first name tells them apart: Spine
            // first means body and legs, otherwise sleeves and body.
            if (names.size() == 3)
                tokens = names[0].find("Spine") != std::string::npos ? std::vector<std::string>(order + 2, order + 5)
                                                                      : std::vector<std::string>(order, order + 3);
            std::string body;
            for (size_t i = 0; i < names.size(); ++i) {
                const std::string& n = names[i];
                // Searching backwards from position 0 can match only at the start, so this is a
                // prefix test.
                EXPECT_EQ(n.rfind("clothTarget_" + tokens[i] + "_M", 0), 0u) << n;
                // The ending, such as _N_Shape, is eight characters long.
                EXPECT_EQ(n.substr(n.size() - 8), std::string("_") + build[c] + "_Shape") << n;
                if (tokens[i] == "Spine") body = n;
            }
            // Both sleeves carry the body's variant digit, both legs one.
            if (names.size() == 5) {
                // The prefix clothTarget_ takes 12 characters. Arm_L, Arm_R and Spine are five
                // letters long, so with _M the variant digit lands at index 19; the leg names are
                // two letters longer, which puts theirs at 21. This relies on one-digit variants.
                EXPECT_EQ(names[0][19], names[2][19]);
                EXPECT_EQ(names[1][19], names[2][19]);
                EXPECT_EQ(names[3][21], names[4][21]);
            }
            // Morvo never wears legs.
            if (c == 2) {
                EXPECT_LE(names.size(), 3u);
            }
            // The doubles list has to hold exactly the body found in the singles list of the same
            // costume and character, so the two tables must be edited together.
            EXPECT_EQ(namesOf(Player_Parts_DOUBLES[k][c]), std::vector<std::string>{body});
        }
        for (int c = 12; c < 15; ++c) {
            for (const CLOTH_PARTS* table : {Player_Parts[k], Player_Parts_DOUBLES[k]}) {
                // These characters have a one-entry list whose name is null, so code walking a
                // list by num has to check the name before using it.
                ASSERT_EQ(table[c].num, 1);
                EXPECT_EQ(table[c].names[0], nullptr);
            }
        }
    }
}

}  // namespace
