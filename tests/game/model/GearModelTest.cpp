// The file names of player bodies, wear, pants and rackets from a character
// and a card's gear, their model types, designs and colours, and the
// bounding-sphere rows by node name.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/data/Card.h"
#include "game/model/GearModel.h"

namespace {

// Turns small tables of character numbers and gear bytes into calls on the lookup functions and
// compares the results with literals, so a shifted table row shows up as a wrong name or number.
// This helper packs a kind and an index into the two-byte gear record; values up to 255 survive
// the narrowing, which lets the tables pass 200, 250 or 255 as out-of-range card bytes. The tests
// share no state and can run in any order. Several gears appear both in the name test and in the
// number test, where the M, D and C figures of a path must agree with the type, design and colour.
CARD_DATA::gear g(int kind, int index) { return {static_cast<uint8_t>(kind), static_cast<uint8_t>(index)}; }

// A character and a variant fall back separately: character 15 with variant 1 keeps the variant
// and gives VNL M1, while character 3 with variant 6 keeps the character and gives TSK base.
TEST(GearModel, BodyNames) {
    struct Case {
        long chara, variant;
        // Selects a different name for the same variant: character 2, variant 3 gives M4SP when
        // set and M3 when clear.
        bool sp;
        const char* name;
    };
    const Case cases[] = {
        {2, 3, true, "./resource/model/player/P_M_MRV_game_all_M4SP_PW.qfo"},
        {2, 3, false, "./resource/model/player/P_M_MRV_game_all_M3_PW.qfo"},
        {2, 0, false, "./resource/model/player/P_M_MRV_game_all01_base_PW.qfo"},
        {0, 5, false, "./resource/model/player/P_M_VNL_game_all01_M3SP_YF.qfo"},
        {11, 1, false, "./resource/model/player/P_M_BRM_game_all_M1_PW.qfo"},
        {12, 2, false, "./resource/model/player/P_M_GLF_game_all01_M2_YF.qfo"},  // character 4's
        {12, 5, false, "./resource/model/player/P_M_GLF_game_all01_M1SP_YF.qfo"},
        {13, 4, false, "./resource/model/player/P_M_BO1_game_all01_M1_ZV.qfo"},
        {14, 0, false, "./resource/model/player/P_M_BO2_game_all01_base_ZV.qfo"},
        {14, 2, true, "./resource/model/player/P_M_BO2_game_all01_M1_ZV.qfo"},
        // Out of range: entry 0.
        {15, 1, false, "./resource/model/player/P_M_VNL_game_all01_M1_YF.qfo"},
        {-1, 0, false, "./resource/model/player/P_M_VNL_game_all01_base_YF.qfo"},
        {3, 6, false, "./resource/model/player/P_M_TSK_game_all01_base_YF.qfo"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(player_model::getName(c.chara, c.variant, c.sp), c.name) << c.chara << " " << c.variant;
    // Without the sp switch the name is exactly the table cell, checked for all 15 characters and
    // 6 variants. This includes character 12, so its GLF names must stand in the table itself.
    for (int chara = 0; chara < 15; ++chara)
        for (int v = 0; v < 6; ++v) EXPECT_EQ(player_model::getName(chara, v, false), player_model_file::strModelName[chara][v]);
}

// Each gear yields two names, and the colour figure of one does not follow from the other:
// character 0 with kind 0, index 9 gives wear C09 but pants C03. The folder depends on the kind:
// the rows with kinds 0 and 1 use the character's own, those with kinds 5, 8, 9 and 10 use All.
TEST(GearModel, WearAndPantsNames) {
    struct Case {
        long chara;
        int kind, index;
        const char* wear;
        const char* pants;
    };
    // The fallback rows change one input at a time. Kind 11 reads as kind 0 but keeps index 9, so
    // it still gives C09; index 200 reads as index 0 and gives C01; character 99 reads as
    // character 0.
    const Case cases[] = {
        {0, 0, 9, "./resource/model/gear/wear/Vantrell/M3/D1/G_wear_VNL_M3D1C09_QE.qfo",
         "./resource/model/gear/wear/Vantrell/Pants/G_pants_VNL_M1D1C03_QE.qfo"},
        {3, 5, 2, "./resource/model/gear/wear/All/M2/D2/G_wear_All_M2D2C03.qfo",
         "./resource/model/gear/wear/All/Pants/G_pants_All_M1D4C03.qfo"},
        {0, 1, 9, "./resource/model/gear/wear/Vantrell/M2/D2/G_wear_VNL_M2D2C09_QE.qfo", ""},
        {9, 1, 0, "./resource/model/gear/wear/Wisk/M1/D2/G_wear_WSK_M1D2C01_QE.qfo",
         "./resource/model/gear/wear/Wisk/Pants/G_pants_WSK_M1D2C13_QE.qfo"},
        {13, 0, 4, "./resource/model/gear/wear/King/M1/D1/G_wear_BO1_M1D1C01_QE.qfo",
         "./resource/model/gear/wear/King/Pants/G_pants_BO1_M1D1C01_QE.qfo"},
        {2, 10, 0, "./resource/model/gear/wear/All/M2/D3/G_wear_All_M2D3C01.qfo",
         "./resource/model/gear/wear/All/Pants/G_pants_All_M1D3C03.qfo"},
        {6, 10, 5, "./resource/model/gear/wear/All/M2/D3/G_wear_All_M2D3C06.qfo",
         "./resource/model/gear/wear/All/Pants/G_pants_All_M1D3C03.qfo"},
        {1, 9, 9, "./resource/model/gear/wear/All/M4/D2/G_wear_All_M4D2C03.qfo", ""},
        {5, 8, 3, "./resource/model/gear/wear/All/M4/D1/G_wear_All_M4D1C04.qfo",
         "./resource/model/gear/wear/All/Pants/G_pants_All_M1D1C01.qfo"},
        // Card bytes out of range read entry 0.
        {0, 11, 9, "./resource/model/gear/wear/Vantrell/M3/D1/G_wear_VNL_M3D1C09_QE.qfo",
         "./resource/model/gear/wear/Vantrell/Pants/G_pants_VNL_M1D1C03_QE.qfo"},
        {0, 0, 200, "./resource/model/gear/wear/Vantrell/M3/D1/G_wear_VNL_M3D1C01_QE.qfo",
         "./resource/model/gear/wear/Vantrell/Pants/G_pants_VNL_M1D1C01_QE.qfo"},
        {99, 0, 9, "./resource/model/gear/wear/Vantrell/M3/D1/G_wear_VNL_M3D1C09_QE.qfo",
         "./resource/model/gear/wear/Vantrell/Pants/G_pants_VNL_M1D1C03_QE.qfo"},
    };
    for (const Case& c : cases) {
        // The name functions take a pointer, so the gear needs a named object that outlives both
        // calls.
        const CARD_DATA::gear gear = g(c.kind, c.index);
        EXPECT_EQ(change_wear::getName(c.chara, &gear), c.wear) << c.chara << " " << c.kind << " " << c.index;
        EXPECT_EQ(change_pants::getName(c.chara, &gear), c.pants) << c.chara << " " << c.kind << " " << c.index;
    }
}

TEST(GearModel, TypesDesignsAndColours) {
    // The digits in these names are not all kind and index: own9 is kind 0, index 9, while own1 is
    // kind 1, index 5.
    const CARD_DATA::gear own9 = g(0, 9), common52 = g(5, 2), own1 = g(1, 5), common108 = g(10, 8);
    EXPECT_EQ(player_model::getModelType(0, 0, 0), 3);
    EXPECT_EQ(player_model::getModelType(3, 5, 0), 2);
    EXPECT_EQ(player_model::getModelType(3, 5, 1), 3);
    EXPECT_EQ(player_model::getModelType(13, 10, 1), 2);
    EXPECT_EQ(player_model::getModelType(12, 1, 0), 3);  // the empty slot has character 11's numbers
    // Agrees with the path for the same input in the name test, M3D1C09: design 1, colour 9.
    EXPECT_EQ(player_model::getWearDesign(0, &own9), 1);
    EXPECT_EQ(player_model::getWearColor(0, &own9), 9);
    // Character 3 with kind 5, index 2 has wear M2D2C03 and pants M1D4C03, hence wear design 2,
    // colour 3 and, below, pants design 4.
    EXPECT_EQ(player_model::getWearDesign(3, &common52), 2);
    EXPECT_EQ(player_model::getWearColor(3, &common52), 3);
    EXPECT_EQ(player_model::getPantsDesign(3, &common52), 4);
    EXPECT_EQ(player_model::getPantsDesign(0, &own9), 1);
    EXPECT_EQ(player_model::getPantsDesign(0, &own1), 2);
    EXPECT_EQ(player_model::getPantsColor(11, &own1), 12);
    EXPECT_EQ(player_model::getWearColor(12, &own1), 0);
    EXPECT_EQ(player_model::getWearColor(14, &own1), 1);
    EXPECT_EQ(player_model::getWearDesign(0, &common108), 3);
    // The colour is looked up, not computed as index plus one: index 5 of kind 10 gives C06 in the
    // name test, yet index 8 gives colour 1.
    EXPECT_EQ(player_model::getWearColor(0, &common108), 1);
    EXPECT_EQ(player_model::getPantsDesign(0, &common108), 3);

    // Zero-initialised, so the wear gear is the only part of the card that differs from zero in
    // the checks below.
    CARD_DATA card{};
    card.wear = g(8, 0);
    // Kind 8 pairs M4 wear with M1 pants, as in the paths for character 5 in the name test.
    EXPECT_EQ(player_model::getWearModelType(9, &card), 4);
    EXPECT_EQ(player_model::getPantsModelType(9, &card), 1);
    card.wear = g(250, 0);
    EXPECT_EQ(player_model::getWearModelType(2, &card), 4);  // kind 0
}

// The folder table has one entry more than there are characters: 0 to 14 are characters, and 15 is
// the folder for gear they share.
TEST(GearModel, FoldersTokensAndBuiltWear) {
    EXPECT_STREQ(l_astrPlayerName[0], "Vantrell");
    EXPECT_STREQ(l_astrPlayerName[11], "Bremoulin");
    EXPECT_STREQ(l_astrPlayerName[12], "");
    EXPECT_STREQ(l_astrPlayerName[13], "King");
    EXPECT_STREQ(l_astrPlayerName[15], "All");
    EXPECT_STREQ(l_astrShortName[7], "JVN");
    EXPECT_STREQ(l_astrShortName[14], "BO2");
    for (int c = 0; c < 15; ++c) EXPECT_EQ(change_wear::isMaked(c), c != 12) << c;
}

// Kind 1 is shifted by one against kind 0, because its index 0 is the default racket: vnl is index
// 0 in kind 0 but index 1 in kind 1, and brm is 11 against 12.
TEST(GearModel, RacketNamesAndDefault) {
    struct Case {
        int kind, index;
        const char* stem;
    };
    // Bad values do not all end alike. Kind 2 returns to sp01 for indexes 7 and 12, whereas index
    // 13 of kind 0 and kinds 3 and 255 give the default racket.
    const Case cases[] = {
        {0, 0, "vnl01"},   {0, 11, "brm01"}, {0, 12, "bos01"}, {1, 0, "default"}, {1, 1, "vnl00"},
        {1, 12, "brm00"},  {2, 0, "sp01"},   {2, 5, "sp06"},   {2, 6, "bos00"},   {2, 7, "sp01"},
        {2, 12, "sp01"},   {3, 0, "default"}, {0, 13, "default"}, {255, 255, "default"},
    };
    for (const Case& c : cases) {
        const CARD_DATA::gear gear = g(c.kind, c.index);
        EXPECT_EQ(change_racket::getName(&gear), std::string("./resource/model/gear/racket/G_racket_") + c.stem + "_QE.qfo")
            << c.kind << " " << c.index;
    }
    // Starts from a gear that differs from the expected result in both bytes, so the checks fail
    // unless setDefault writes both.
    CARD_DATA::gear gear = g(2, 3);
    change_racket::setDefault(14, &gear);
    EXPECT_EQ(gear.model, 0);
    EXPECT_EQ(gear.colour, 12);
    EXPECT_EQ(change_racket::getName(&gear), "./resource/model/gear/racket/G_racket_bos01_QE.qfo");
    // Reuses the gear just filled for character 14, so the new default must replace the old one.
    change_racket::setDefault(4, &gear);
    EXPECT_EQ(change_racket::getName(&gear), "./resource/model/gear/racket/G_racket_glf01_QE.qfo");
}

// A row is found by a key contained in the node name, not by the full name: main_body and
// wear_main both reach the 11-sphere row. Since wear_main also contains wear, moving the wear key
// ahead of main would give it the 6-sphere row of P_wear_M2.
TEST(GearModel, SphereRowsByNodeName) {
    struct Case {
        const char* node;
        long count;
        const char* firstBone;
        float firstRadius;
    };
    const Case cases[] = {
        {"main_body", 11, "Spine2", 2.8f},
        {"P_wear_M2", 6, "Spine2", 2.8f},
        {"racket_render", 2, "racket_model", 2.0f},
        {"hair", 1, "Head", 1.8f},
        {"", 1, "Head", 1.8f},
        {"wear_main", 11, "Spine2", 2.8f},  // keys are tried in table order
    };
    for (const Case& c : cases) {
        const player_model::BSRow& row = player_model::getBSData(c.node);
        EXPECT_EQ(row.count, c.count) << c.node;
        EXPECT_STREQ(row.sphere[0].bone, c.firstBone) << c.node;
        // Compared exactly, without a tolerance, so even a small change to a radius in the table
        // fails here.
        EXPECT_EQ(row.sphere[0].radius, c.firstRadius) << c.node;
    }
    const player_model::BSRow& racketRow = player_model::getBSData("racket_render");
    EXPECT_EQ(racketRow.sphere[1].offset[2], 4.5f);
    EXPECT_EQ(racketRow.sphere[1].radius, 2.25f);
    const player_model::BSRow& main = player_model::getBSData("main");
    // Index 10 is the last of the row's 11 spheres, so this catches a row that is cut short or
    // shifted while its count stays right.
    EXPECT_STREQ(main.sphere[10].bone, "Head");
    EXPECT_EQ(main.sphere[10].offset[1], -0.1f);
    // A null node name is valid input and must yield a one-sphere row instead of being read as a
    // string.
    EXPECT_EQ(player_model::getBSData(nullptr).count, 1);
}

}  // namespace
