// The swing, swing IK, roster and play-style tables: the built-in contents,
// the copies from database files written here (ids kept by position, link
// heights, short files refused), the lookups and a player's roster copy.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/player/Player.h"

namespace {

// Keeps the tables and the swing map as they were around each test.
class PlayerTables : public ::testing::Test {
protected:
    // The tables are statics shared by the whole process and several tests write into them, so
    // each test works between a saved copy and its restore. Dropping the swing map here as well
    // means a lookup by id finds nothing until the test itself loads a table.
    void SetUp() override {
        swing_.assign(player::aSwingData, player::aSwingData + player::kSWING_RECORDS);
        old_.assign(player::aSwingData_old, player::aSwingData_old + player::kSWING_RECORDS);
        ik_.assign(player::aSwingIKInfo, player::aSwingIKInfo + player::kSWING_RECORDS);
        roster_.assign(player::aPlayerData, player::aPlayerData + player::kROSTER);
        std::memcpy(styles_, player::aPlaystyleData, sizeof styles_);
        player::removeSwingMap();
    }
    // Values go back into the same arrays, so addresses such as &aSwingData[0] stay the same from
    // test to test. The map is dropped too, so one built by a test's load does not reach the next
    // test.
    void TearDown() override {
        player::removeSwingMap();
        std::copy(swing_.begin(), swing_.end(), player::aSwingData);
        std::copy(old_.begin(), old_.end(), player::aSwingData_old);
        std::copy(ik_.begin(), ik_.end(), player::aSwingIKInfo);
        std::copy(roster_.begin(), roster_.end(), player::aPlayerData);
        std::memcpy(player::aPlaystyleData, styles_, sizeof styles_);
    }
    // A swing file: the built-in records with another id column.
    std::vector<tnsSwingData> swingFile() const {
        std::vector<tnsSwingData> file = swing_;
        // Record i gets id 1000 + i, so the column runs upward from 1000 and shares no value with
        // the built-in ids 45..441. A loaded id can therefore not be mistaken for a kept one.
        for (size_t i = 0; i < file.size(); ++i) file[i].slMotion = static_cast<int32_t>(1000 + i);
        return file;
    }
    // old_ serves twice: TearDown restores from it, and the test of refused files compares the old
    // table with it.
    std::vector<tnsSwingData> swing_, old_;
    std::vector<tnsSwingIKInfo> ik_;
    std::vector<tnsPlayerData> roster_;
    // Has the shape of the table itself, so sizeof covers every row and one memcpy saves or
    // restores the whole.
    float styles_[player::kPLAYSTYLES][tnsPlayerData::kMODIFIERS];
};

// ---- built-in contents ----

TEST_F(PlayerTables, TheGivenSwingRecords) {
    // One expected record. Entry frame 0 has no column because it is 0 in each of the listed rows.
    struct Row {
        long index;
        const char* name;
        int32_t motion, entry1, entry2, impact, end;
        float height, grav, gain;
        int32_t rank;
        uint32_t flag, sound;
        float voice;
        int32_t linkId, linkUse;
    };
    // Three of these matter again below: 34 is the first of two records with motion 361, 315 both
    // defines link 1 and uses it, and 330 uses link 1 without defining a link.
    const Row rows[] = {
        {0, "ZUE_TP_F3_H1_WOB", 45, 15, 30, 50, 68, 13.5f, -2.0f, 0.4f, 2, 0x20102425, 0, 0.0f, 0, 0},
        {5, "ZUE_SL_F1_H1_KIW", 60, 7, 14, 51, 65, 12.5f, 2.0f, 0.65f, 1, 0x20202422, 0, 0.0f, 0, 0},
        {34, "WOB_VO_F5_H1_WOB", 361, 11, 18, 39, 112, 20.0f, -4.0f, 0.1f, 5, 0x18402463, 0x18, 0.0f, 0, 0},
        {315, "ZUE_TP_C0_H1_STL_KIW", 260, 5, 10, 57, 75, 13.0f, -3.5f, 0.6f, 1, 0x20120425, 0x23, 0.9f, 1, 1},
        {330, "ZUE_TP_C0_H1_JVN_WOB", 275, 5, 10, 59, 75, 13.0f, -3.5f, 0.6f, 1, 0x20120425, 0x23, 0.9f, 0, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.index);
        const tnsSwingData& s = player::aSwingData[r.index];
        EXPECT_STREQ(r.name, s.name);
        EXPECT_EQ(r.motion, s.slMotion);
        EXPECT_EQ(0, s.alEntryFrame[0]);
        EXPECT_EQ(r.entry1, s.alEntryFrame[1]);
        EXPECT_EQ(r.entry2, s.alEntryFrame[2]);
        EXPECT_EQ(r.impact, s.slImpactFrame);
        EXPECT_EQ(r.end, s.slEndFrame);
        // The floats are compared exactly, without a tolerance, so a constant that differs in its
        // last bit already fails.
        EXPECT_EQ(r.height, s.fHeight);
        EXPECT_EQ(r.grav, s.fGrav);
        EXPECT_EQ(r.gain, s.fPower_gain);
        EXPECT_EQ(r.rank, s.slRank);
        EXPECT_EQ(r.flag, s.ulFlag);
        EXPECT_EQ(r.sound, s.ulSoundFlag);
        EXPECT_EQ(r.voice, s.fVoice_power);
        EXPECT_EQ(r.linkId, s.slLinkId);
        EXPECT_EQ(r.linkUse, s.slLinkUse);
    }
    // The vectors and the remaining limits are sampled on record 0. Components from different
    // array elements show a shifted column that the scalar fields above would miss.
    const tnsSwingData& r0 = player::aSwingData[0];
    EXPECT_EQ(-21.22f, r0.avImpactOfs[0].x);
    EXPECT_EQ(2.98f, r0.avImpactOfs[2].z);
    EXPECT_EQ(-7.39f, r0.avReachBase[2].x);
    EXPECT_EQ(12.0f, r0.vReach.y);
    EXPECT_EQ(15.0f, r0.fTurn_limit);
    EXPECT_EQ(0.65f, r0.fStart_speed);
    EXPECT_EQ(1.5f, r0.fMax_speed);
    EXPECT_EQ(3.2f, r0.fLearn);
    EXPECT_EQ(0u, r0.ulChara_mask);
    // Record 399 closes the table with id -1, which is why the counting test below stops at index
    // 398.
    const tnsSwingData& end = player::aSwingData[399];
    EXPECT_STREQ("end", end.name);
    EXPECT_EQ(-1, end.slMotion);
    EXPECT_EQ(0.0f, end.fHeight);
    EXPECT_EQ(0u, end.ulFlag);
    // A byte comparison covers the fields that no row above lists. It also fixes the starting
    // point for the later test that loads the old table and expects no change.
    EXPECT_EQ(0, std::memcmp(player::aSwingData, player::aSwingData_old, player::kSWING_TABLE_SIZE));
}

// Every swing motion 45..441 has a record; 361 and 375 have two; 21 records
// define links 1..21 and 168 use them.
TEST_F(PlayerTables, TheSwingTableCoversEverySwingMotion) {
    // Maps each id to the indexes that carry it. The map is sorted, so its first and last keys are
    // the lowest and highest id, and the indexes within one id are in rising order.
    std::map<int32_t, std::vector<long>> byId;
    int definers = 0, users = 0;
    for (long i = 0; i < 399; ++i) {
        const tnsSwingData& s = player::aSwingData[i];
        byId[s.slMotion].push_back(i);
        // The comparison adds 1 or 0, so this counts the records with a link id, whatever the id's
        // value.
        definers += s.slLinkId != 0;
        users += s.slLinkUse != 0;
        EXPECT_GE(s.slEndFrame, 56) << i;
        EXPECT_LE(s.slEndFrame, 112) << i;
    }
    // 441 - 45 + 1 is 397, so 397 distinct ids between those two ends leave no gap. The 399
    // records exceed that by two, which are the second records of 361 and 375.
    EXPECT_EQ(397u, byId.size());
    EXPECT_EQ(45, byId.begin()->first);
    EXPECT_EQ(441, byId.rbegin()->first);
    EXPECT_EQ((std::vector<long>{34, 121}), byId[361]);
    EXPECT_EQ((std::vector<long>{77, 161}), byId[375]);
    EXPECT_EQ(21, definers);
    EXPECT_EQ(168, users);
    // These six records define the last links in order: 378 gives link 16 and 383 gives link 21.
    for (long i = 378; i <= 383; ++i) EXPECT_EQ(i - 362, player::aSwingData[i].slLinkId);
}

TEST_F(PlayerTables, TheGivenIKRosterAndStyleRows) {
    // Samples from the first, middle and last elements of the arrays, so that a value lost or
    // added in the initialiser shows as a shift further on.
    const tnsSwingIKInfo& k = player::aSwingIKInfo[0];
    EXPECT_EQ(19, k.alIKCatch[0]);
    EXPECT_EQ(84, k.alIKCatch[1]);
    EXPECT_EQ(0.0f, k.fSplitSpeed);
    EXPECT_EQ(-11.86f, k.avIKHand[0].x);
    EXPECT_EQ(-0.11f, k.avIKHand[2].z);
    EXPECT_EQ(-0.95f, k.vIKRacket.z);
    EXPECT_EQ(2.5f, k.fIKMaxX);
    EXPECT_EQ(-3.0f, k.fIKMinY);
    EXPECT_EQ(1.3f, k.fIKScaleMax);
    EXPECT_EQ(0.8f, k.fIKScaleMin);
    EXPECT_EQ(55, k.alIKCurveShift[2]);
    EXPECT_EQ(78, k.alIKCurveShiftY[3]);
    EXPECT_EQ(40, k.alIKCurveArm[0]);
    EXPECT_EQ(40, k.alIKCurveChest[1]);
    EXPECT_EQ(60, k.alIKCurveWrist[3]);
    EXPECT_EQ(0, k.alIKCurveScale[1]);

    const struct {
        const char* name;
        int32_t back, hand;
    } roster[player::kROSTER] = {
        {"Caelen Vantrell(CHE)", 0, 1},    {"Morik Kobrisk(USA)", 1, 1},      {"Tessan Morvo(ESP)", 1, -1},
        {"Esdrin Teskaviron(ARG)", 1, 1},  {"Bexo Gullfen(GBR)", 0, 1},       {"Kael Pruk(GER)", 0, 1},
        {"Ulric Strell(USA)", 0, 1},       {"Dovran Javorne(AUS)", 1, 1},     {"Petrin Obrel(HRY)", 1, 1},
        {"Gavro Wisk(USA)", 0, 1},         {"Ilan Beno Calvanto(ESP)", 1, 1}, {"Quillon Bremoulin(FRA)", 1, 1},
        {"EDIT MEN", 0, 1},                {"KING", 0, 1},                    {"DUKE", 0, -1},
    };
    for (long c = 0; c < player::kROSTER; ++c) {
        SCOPED_TRACE(c);
        const tnsPlayerData& r = player::aPlayerData[c];
        EXPECT_STREQ(roster[c].name, r.name);
        EXPECT_EQ(roster[c].back, r.slStyle_back);
        EXPECT_EQ(0, r.slStyle_fore);
        EXPECT_EQ(roster[c].hand, r.slHand);
        EXPECT_EQ(0, r.slServe_group);
        // The first twelve records are numbered by their position. EDIT MEN, KING and DUKE, at 12
        // to 14, all carry 0.
        EXPECT_EQ(c < 12 ? c : 0, r.slNumber);
    }
    // Row 0 is zero except at the five indexes set below, so the expected row starts cleared and
    // the loop also proves the zeros.
    float style0[tnsPlayerData::kMODIFIERS] = {};
    style0[11] = style0[12] = -1.0f;
    style0[27] = -0.2f;
    style0[29] = 0.5f;
    style0[30] = -2.0f;
    for (int i = 0; i < tnsPlayerData::kMODIFIERS; ++i) EXPECT_EQ(style0[i], player::aPlaystyleData[0][i]) << i;
}

// ---- the copies ----

// A file with another id column: every record keeps its built-in id, the map
// finds the loaded data under it; 361 is record 34; -1 the end record.
TEST_F(PlayerTables, ASwingFileKeepsTheBuiltInIds) {
    std::vector<tnsSwingData> file = swingFile();
    // Two marks that tell the records apart later: 77 on the record of id 45, and 66 on the second
    // record of id 361.
    file[0].fHeight = 77.0f;
    file[121].fHeight = 66.0f;
    ASSERT_TRUE(player::memcpySwing_table(file.data(), player::kSWING_TABLE_SIZE));
    // swing_ was saved before the load and the file held 1000 + i, so equality here means the
    // file's id column did not reach the table.
    for (long i = 0; i < player::kSWING_RECORDS; ++i) EXPECT_EQ(swing_[i].slMotion, player::aSwingData[i].slMotion) << i;
    // An ASSERT, because the next line reads through the pointer.
    ASSERT_EQ(&player::aSwingData[0], player::getSwingData(45L));
    EXPECT_EQ(77.0f, player::getSwingData(45L)->fHeight);
    EXPECT_EQ(&player::aSwingData[34], player::getSwingData(361L));
    EXPECT_EQ(&player::aSwingData[399], player::getSwingData(-1L));
    // 1000 was record 0's id in the file, so finding it would mean the map was built from the
    // file's column. 44 lies just below the lowest built-in id.
    EXPECT_EQ(nullptr, player::getSwingData(1000L));
    EXPECT_EQ(nullptr, player::getSwingData(44L));
    // Record 121 is reached by index only.
    player p;
    // Table 0 is the loaded one. Its record 121 did take the file's 66, although looking up id 361
    // answers with record 34.
    EXPECT_EQ(66.0f, p.getSwingData(0, 121)->fHeight);
}

// Link heights: own height without a link; a user of link 1 carries record
// 315's; ids outside 1..31 or never defined take the record's own.
TEST_F(PlayerTables, LinkHeightsComeFromTheDefiningRecord) {
    std::vector<tnsSwingData> file = swingFile();
    // The heights differ so that the source of each link height can be read from the result: 330
    // has 1.25 of its own, and must end with 7.5 from record 315.
    file[315].avImpactOfs[0].y = 7.5f;
    file[330].avImpactOfs[0].y = 1.25f;
    file[0].avImpactOfs[0].y = 2.5f;
    // Record 1 defines 40 and record 2 uses it; record 3 uses 30 (nobody
    // defines it); record 4 uses -1.
    file[1].slLinkId = 40;
    // 40 is above 31, so the link is ignored although record 1 defines it, and record 2 must keep
    // its own 3.0.
    file[2].slLinkUse = 40;
    file[2].avImpactOfs[0].y = 3.0f;
    file[3].slLinkUse = 30;
    file[3].avImpactOfs[0].y = 3.5f;
    // -1 is not 0, so it does not mean "no link", but it is below the range and must not be used
    // to look up a height.
    file[4].slLinkUse = -1;
    file[4].avImpactOfs[0].y = 4.5f;
    ASSERT_TRUE(player::memcpySwing_table(file.data(), player::kSWING_TABLE_SIZE));
    // Record 315 uses the link that it defines, so its link height is its own.
    EXPECT_EQ(7.5f, player::aSwingData[315].fLinkHeight);
    EXPECT_EQ(7.5f, player::aSwingData[330].fLinkHeight);
    EXPECT_EQ(2.5f, player::aSwingData[0].fLinkHeight);
    EXPECT_EQ(3.0f, player::aSwingData[2].fLinkHeight);
    EXPECT_EQ(3.5f, player::aSwingData[3].fLinkHeight);
    EXPECT_EQ(4.5f, player::aSwingData[4].fLinkHeight);
}

TEST_F(PlayerTables, ShortFilesAreRefusedAndTheOldTableNeverChanges) {
    std::vector<tnsSwingData> file = swingFile();
    file[0].fHeight = 77.0f;
    // One byte too few refuses the whole file. The next check still finds the built-in 13.5 where
    // the file has 77, so nothing was copied before the refusal.
    EXPECT_FALSE(player::memcpySwing_table(file.data(), player::kSWING_TABLE_SIZE - 1));
    EXPECT_EQ(13.5f, player::aSwingData[0].fHeight);
    // The old table's call accepts a file of full size and returns true, yet the table keeps its
    // contents. A caller can't take the result as a sign that data was replaced.
    EXPECT_TRUE(player::memcpySwing_table_old(file.data(), player::kSWING_TABLE_SIZE));
    EXPECT_EQ(0, std::memcmp(player::aSwingData_old, old_.data(), player::kSWING_TABLE_SIZE));

    // This one buffer also feeds the roster and play-style calls below, so the IK table must be at
    // least as large as either of those tables.
    std::vector<unsigned char> bytes(player::kSWING_IK_TABLE_SIZE, 0x11);
    EXPECT_FALSE(player::memcpySwingIKtable(bytes.data(), bytes.size() - 1));
    EXPECT_FALSE(player::memcpyPlayerData(bytes.data(), player::kROSTER_TABLE_SIZE - 1));
    EXPECT_FALSE(player::memcpyPlaystyleData(bytes.data(), player::kPLAYSTYLE_TABLE_SIZE - 1));
    // A null source is refused even when the size is right.
    EXPECT_FALSE(player::memcpySwingIKtable(nullptr, player::kSWING_IK_TABLE_SIZE));
    EXPECT_EQ(0, std::memcmp(player::aSwingIKInfo, ik_.data(), player::kSWING_IK_TABLE_SIZE));
    EXPECT_EQ(0, std::memcmp(player::aPlayerData, roster_.data(), player::kROSTER_TABLE_SIZE));
    EXPECT_EQ(0, std::memcmp(player::aPlaystyleData, styles_, player::kPLAYSTYLE_TABLE_SIZE));

    // Whole ones are plain copies.
    EXPECT_TRUE(player::memcpySwingIKtable(bytes.data(), bytes.size()));
    EXPECT_EQ(0, std::memcmp(player::aSwingIKInfo, bytes.data(), bytes.size()));
    // The pattern overwrites names and numbers alike, so nothing may read the roster as real
    // records after this until TearDown restores it.
    EXPECT_TRUE(player::memcpyPlayerData(bytes.data(), player::kROSTER_TABLE_SIZE));
    EXPECT_EQ(0, std::memcmp(player::aPlayerData, bytes.data(), player::kROSTER_TABLE_SIZE));
    EXPECT_TRUE(player::memcpyPlaystyleData(bytes.data(), player::kPLAYSTYLE_TABLE_SIZE));
    EXPECT_EQ(0, std::memcmp(player::aPlaystyleData, bytes.data(), player::kPLAYSTYLE_TABLE_SIZE));
}

// ---- lookups ----

TEST_F(PlayerTables, LookupsAnswerNullOutsideTheirTables) {
    player p;
    // The first argument picks the table, 0 for the current one and 1 for the old one. The second
    // is the index, 0..399.
    EXPECT_EQ(&player::aSwingData[7], p.getSwingData(0, 7));
    EXPECT_EQ(&player::aSwingData_old[399], p.getSwingData(1, 399));
    // The first element spells out std::pair so that the others can be bare braces. The pairs step
    // just outside each end: tables -1 and 2, and indexes -1 and 400.
    for (auto [t, i] : {std::pair{-1L, 0L}, {2L, 0L}, {0L, -1L}, {0L, 400L}, {1L, 400L}})
        EXPECT_EQ(nullptr, p.getSwingData(t, i)) << t << " " << i;
    // The IK record is the one at the same index as the swing record, found from the pointer's
    // place in aSwingData. A pointer into the old table has no such place and answers null.
    EXPECT_EQ(&player::aSwingIKInfo[57], p.getSwingIKInfo(&player::aSwingData[57]));
    EXPECT_EQ(nullptr, p.getSwingIKInfo(&player::aSwingData_old[57]));
    EXPECT_EQ(nullptr, p.getSwingIKInfo(nullptr));
    // A proper record that lies outside the table, so the answer depends on the address and not on
    // the contents.
    tnsSwingData own{};
    EXPECT_EQ(nullptr, p.getSwingIKInfo(&own));
    EXPECT_EQ(nullptr, player::getSwingData(45L));  // no map before a load
    // With the table itself as destination and no source, the call still builds the map, from the
    // ids already in place. That gives a map without loading a file.
    player::memcpySwing_table_keep_ID(player::aSwingData, nullptr, player::kSWING_TABLE_SIZE);
    EXPECT_EQ(&player::aSwingData[0], player::getSwingData(45L));
    player::removeSwingMap();
    EXPECT_EQ(nullptr, player::getSwingData(45L));
    // Removing again with no map present must do no harm, since SetUp and TearDown both call it
    // without asking.
    player::removeSwingMap();
}

// ---- a player's roster copy ----

TEST_F(PlayerTables, TheRosterCopyTakesThePlayStyleRow) {
    // Distinct rows, so a wrong row shows.
    for (long s = 0; s < player::kPLAYSTYLES; ++s)
        for (int i = 0; i < tnsPlayerData::kMODIFIERS; ++i)
            player::aPlaystyleData[s][i] = static_cast<float>(100 * s + i);
    // row is the play-style row that the case leads to before any range check, record the roster
    // record it copies, and hand the expected hand.
    struct Case {
        long chara;
        bool card;
        int8_t style;
        long row, record;
        int32_t hand;
    };
    // Without a card the row is chara + 1: 2 gives 3, 14 gives 15 and -3 gives -2. With a card the
    // style number is itself the row.
    const Case cases[] = {
        {2, false, 0, 3, 2, -1},   // left-handed, its own style
        {0, false, 0, 1, 0, 1},
        {14, false, 0, 15, 14, -1},
        {20, false, 0, 21, 0, 1},  // outside the roster: record 0's data
        {-3, false, 0, -2, 0, 1},  // outside the roster and the styles
        {5, true, 40, 40, 5, 1},   // a card's style
        {5, true, 90, 0, 5, 1},    // a card style outside the table
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chara);
        player p;
        p.slChara = static_cast<int32_t>(c.chara);
        p.card_data.ulCard_flag = c.card ? 1 : 0;
        p.card_data.scPlaystyle = c.style;
        // The character and the card fields are its input, so they have to be set before this
        // call.
        p.setPlayerData();
        EXPECT_EQ(c.hand, p.slHand);
        // bLefty is derived from the hand: 1 for -1, otherwise 0.
        EXPECT_EQ(c.hand == -1 ? 1 : 0, p.bLefty);
        EXPECT_STREQ(player::aPlayerData[c.record].name, p.pPlayerData->name);
        // A row outside the table falls back to row 0, as -2 does for character -3 and 90 does for
        // the last card.
        const long row = c.row >= 0 && c.row < player::kPLAYSTYLES ? c.row : 0;
        // The skip also leaves out the checks of the style number, wear and racket for this case.
        if (c.chara == 14) continue;  // DUKE's modifiers move with the king level
        // Row s holds 100 * s + i, so character 2 must show 300, 301 and so on from row 3.
        for (int i = 0; i < tnsPlayerData::kMODIFIERS; ++i)
            EXPECT_EQ(player::aPlaystyleData[row][i], p.pPlayerData->modifiers()[i]) << i;
        // Without a card the style number is written back unclamped, so -3 leaves -2 there even
        // though the modifiers came from row 0. The wear and racket models are 0.
        if (!c.card) {
            EXPECT_EQ(c.chara + 1, p.card_data.scPlaystyle);
            EXPECT_EQ(0, p.card_data.wear.model);
            EXPECT_EQ(0, p.card_data.racket.model);
        }
    }
}

// ---- motion attribute tables ----

TEST_F(PlayerTables, TheMotionAttributeTables) {
    // Taking the row by reference to an array fixes its length at 5, and the vector lets gtest
    // compare and print whole rows.
    auto row = [](const int32_t (&r)[5]) { return std::vector<int32_t>(r, r + 5); };
    EXPECT_EQ((std::vector<int32_t>{0, 0, 0, 3, 0}), row(player::l_aMotDataPlayer[0]));
    EXPECT_EQ((std::vector<int32_t>{621, 0, 0, 3, 0}), row(player::l_aMotDataPlayer[621]));
    EXPECT_EQ((std::vector<int32_t>{622, 0, 0, 2, 0}), row(player::l_aMotDataPlayer[622]));
    EXPECT_EQ((std::vector<int32_t>{442, 0, 0, 3, 0x4800}), row(player::l_aMotDataPlayer[442]));
    EXPECT_EQ((std::vector<int32_t>{680, 0, 1, 2, 0}), row(player::l_aMotDataPlayer[680]));
    EXPECT_EQ((std::vector<int32_t>{681, 0, 1, 2, 0}), row(player::l_aMotDataPlayer[681]));
    EXPECT_EQ(std::vector<int32_t>(5, 0), row(player::l_aMotDataPlayer[682]));
    EXPECT_EQ(std::vector<int32_t>(5, 0), row(player::l_aMotDataBall[42]));
    EXPECT_EQ(std::vector<int32_t>(5, 0), row(player::l_aMotDataMorph[95]));
    // Counts of each value in column 3. The expected numbers add up to the table lengths, 682 for
    // the players and 95 for the morphs, so every row has one of the kinds 0 to 3.
    std::map<int32_t, int> kinds, morphKinds;
    int noMirror = 0, everyone = 0, morphNoMirror = 0;
    for (long i = 0; i < 682; ++i) {
        const int32_t* r = player::l_aMotDataPlayer[i];
        EXPECT_EQ(i, r[0]);
        EXPECT_EQ(0, r[1]);
        ++kinds[r[3]];
        // This sum is a count of marked rows as long as the column holds 0 or 1.
        noMirror += r[2];
        everyone += r[4] == 0;
    }
    EXPECT_EQ((std::map<int32_t, int>{{0, 29}, {1, 68}, {2, 63}, {3, 522}}), kinds);
    EXPECT_EQ(64, noMirror);
    EXPECT_EQ(475, everyone);
    for (long j = 0; j < 95; ++j) {
        const int32_t* r = player::l_aMotDataMorph[j];
        EXPECT_EQ(j, r[0]);
        // Column 1 differs by table: 0 for players, 1 for the ball and 2 for morphs.
        EXPECT_EQ(2, r[1]);
        ++morphKinds[r[3]];
        morphNoMirror += r[2];
    }
    EXPECT_EQ((std::map<int32_t, int>{{0, 12}, {1, 14}, {2, 14}, {3, 55}}), morphKinds);
    EXPECT_EQ(1, morphNoMirror);
    EXPECT_EQ(3, player::l_aMotDataMorph[92][3]);
    EXPECT_EQ(3, player::l_aMotDataMorph[93][3]);
    for (long b = 0; b < 42; ++b) {
        EXPECT_EQ(1, player::l_aMotDataBall[b][1]);
        // The first nineteen ball rows, 0 to 18, carry 0x100 and the rest carry 0.
        EXPECT_EQ(b <= 18 ? 0x100 : 0, player::l_aMotDataBall[b][2]) << b;
    }
    // Character columns from the names' tokens: STL's strokes are also
    // KING's and DUKE's.
    EXPECT_EQ(0x6040, player::l_aMotDataPlayer[260][4]);
    // The column is a bit mask by roster position. 0x6040 above is bits 6, 13 and 14, and KING and
    // DUKE are roster records 13 and 14; 0x4 is bit 2 alone.
    EXPECT_EQ(0x4, player::l_aMotDataPlayer[206][4]);
}

}  // namespace
