// A doubles match's files loaded from the project's own tree by the game's
// own loaders on the headless root: the four packed motion files with every
// entry, four players' five model pieces each with every node the motion
// code names, and a stage; the files opened are files of the tree, and
// those the loaders name are among them.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "game/core/Tennis.h"
#include "game/court/Field.h"
#include "game/court/FieldLoad.h"
#include "game/model/GearModel.h"
#include "game/player/MotionLoad.h"
#include "game/player/Player.h"
#include "game/player/PlayerLoad.h"
#include "tests/sceneframe/DatabaseFrames.h"
#include "tests/src/serial/SerialTestSupport.h"
#include "tests/support/HeadlessTennis.h"
#include "tests/support/OpenedFiles.h"
#include "tests/support/RootInFolder.h"
#include "tests/support/TempDir.h"
#include "tests/support/Wait.h"
#include "tools/writers/FullResourceTree.h"

namespace {

// Normalizing lets names from different sources compare as plain strings: "./a/../b" and "b" both
// come out as "b".
std::string rel(const std::string& path) { return std::filesystem::path(path).lexically_normal().generic_string(); }

class MatchFiles : public testsupport::RootInFolder {
protected:
    MatchFiles() : RootInFolder("match-files") {}
};

// Two inclusions are checked at the end: each opened file belongs to the written tree, and each
// name gathered in named was opened. Tree files that this match doesn't open are no failure.
TEST_F(MatchFiles, ADoublesMatchLoadsFromTheTreeOpeningOnlyItsFiles) {
    std::vector<std::string> written;
    // Without a GL context here: the scene files at the version that needs none.
    ASSERT_TRUE(resourcetree::writeFull(".", &written, 0x04112905));
    // Built after the tree is written and before the first loader starts, so the loads below
    // happen while it exists.
    testsupport::OpenedFiles opened(".");
    ASSERT_TRUE(opened.ok());

    // Expected files, added to as each stage is set up; being a set, it holds a piece shared by
    // two players once.
    std::set<std::string> named;
    g_pTennis->slPlayerNum_ = 4;
    g_pTennis->slGameType_ = 2;
    for (long i = 0; i < 4; ++i) {
        player& p = *g_pTennis->pPlayer_[i];
        p.slPlno = static_cast<int32_t>(i);
        // Gives characters 1, 4, 7 and 10, so the four players ask for models of different
        // characters.
        p.slChara = static_cast<int32_t>(3 * i + 1);
        p.bEntry = 1;
        p.setPlayerData();
        const long type = player_model::getWearModelType(p.slChara, &p.card_data);
        // The card data and character must be in place by now, since these names are derived from
        // them. An empty name stands for no file and is left out; kept, it would be searched for
        // among the opened files at the end.
        for (const std::string& name :
             {player_model::getName(p.slChara, 0, false), player_model::getName(p.slChara, type, playerload::isSleeveless(p)),
              change_racket::getName(&p.card_data.racket), change_wear::getName(p.slChara, &p.card_data.wear),
              change_pants::getName(p.slChara, &p.card_data.wear)})
            if (!name.empty()) named.insert(rel(name));
    }
    motionload& motions = *g_pTennis->pMotionLoad_;
    playerload& players = *g_pTennis->pPlayerLoad_;
    motions.initLoadBin();
    players.initLoadBin();
    ASSERT_TRUE(testsupport::waitUntil([&] {
        scenetest::databaseFrame();
        // Polled into a variable first so that both loaders advance on each pass; with the call
        // placed after the &&, the players' loader would stand still until the motions were done.
        const bool models = players.execLoadBin();
        return motions.execLoadBin() && models;
    }));
    // Indexed by kind, so the order here has to match the one getAnimDB uses.
    const long counts[motionload::kKINDS] = {mt_player::kCOUNT, mt_ball::kCOUNT, mt_morph::kCOUNT, mt_trophy::kCOUNT};
    for (long kind = 0; kind < motionload::kKINDS; ++kind) {
        vrl::AnimDatabase** dbs = motions.getAnimDB(kind);
        ASSERT_NE(dbs, nullptr) << kind;
        for (long i = 0; i < counts[kind]; ++i) EXPECT_NE(dbs[i], nullptr) << "kind " << kind << " entry " << i;
    }
    for (const char* f : {mt_player::l_strFileName, mt_ball::l_strFileName, mt_morph::l_strFileName, mt_trophy::l_strFileName})
        named.insert(rel(f));

    // Begun only once both packed loads have reported completion.
    players.init();
    ASSERT_TRUE(testsupport::waitUntil([&] {
        scenetest::databaseFrame();
        return players.exec();
    }));
    for (long i = 0; i < 4; ++i) {
        const playerload::Slot& s = players.slot(i);
        // The casts bring the five pointers to one common type, without which the braced list
        // could not be deduced.
        for (const modelLoadCommon* piece : {static_cast<const modelLoadCommon*>(s.pBase), static_cast<const modelLoadCommon*>(s.pBody),
                                             static_cast<const modelLoadCommon*>(s.pRacket), static_cast<const modelLoadCommon*>(s.pWear),
                                             static_cast<const modelLoadCommon*>(s.pPants)}) {
            // A piece without a name has no database to expect, matching the empty names skipped
            // above.
            if (piece->getName().empty()) continue;
            EXPECT_NE(piece->getSceneDatabase(), nullptr) << i << " " << piece->getName();
        }
        const player& p = *g_pTennis->pPlayer_[i];
        ASSERT_NE(p.pSceneObj.get(), nullptr) << i;
        for (long n = 0; n < player::kNEED_PARTS; ++n) EXPECT_NE(p.apNode[n], nullptr) << i << " " << player::l_astrNeedParts[n];
    }

    field& court = *g_pTennis->pField_;
    fieldload& stage = *g_pTennis->pFieldLoad_;
    // Set before init; the same 3 picks the row of file_set_ whose files are expected below.
    court.stage = 3;
    stage.init();
    ASSERT_TRUE(testsupport::waitUntil([&] {
        scenetest::databaseFrame();
        return stage.exec();
    }));
    // The court, the sides' stadium and the two end stands.
    EXPECT_EQ(court.stageObjects_.size(), 4u);
    EXPECT_GT(court.cameraData_.count, 0);
    // The entries picked must not be null, as a null pointer cannot be appended to a string; rows
    // of this table may have null gaps.
    for (int f : {1, 2, 3, 5}) named.insert(rel(std::string(fieldload::root_path_) + field::file_set_[3][f]));

    const std::set<std::string>& seen = opened.read();
    const std::set<std::string> tree(written.begin(), written.end());
    for (const std::string& f : seen) EXPECT_TRUE(tree.count(f)) << f << " is opened and is not of the tree";
    for (const std::string& f : named) EXPECT_TRUE(seen.count(f)) << f << " is never opened";
    stage.finish();
    players.finish();
}

}  // namespace
