// The players' files on the headless root, written in the current folder:
// the four packed motion files and each entered player's five model pieces
// (skeleton-only models), then loaded through the root's loaders.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "game/core/Tennis.h"
#include "game/model/GearModel.h"
#include "game/player/MotionLoad.h"
#include "game/player/Player.h"
#include "game/player/PlayerLoad.h"
#include "tests/sceneframe/DatabaseFrames.h"
#include "tests/src/serial/SerialTestSupport.h"
#include "tests/support/HeadlessTennis.h"
#include "tools/writers/MotionFileBuilder.h"
#include "tests/support/TempDir.h"
#include "tests/support/RootInFolder.h"
#include "tests/support/Wait.h"

namespace playerfiles {

inline void put(const std::string& path, const motionfile::Bytes& bytes) { testsupport::putFile(path, bytes); }

// The five pieces of a player as files, each the given model.
inline void putPieces(const player& p, const motionfile::Bytes& model) {
    const long type = player_model::getWearModelType(p.slChara, &p.card_data);
    for (const std::string& name :
         {player_model::getName(p.slChara, 0, false), player_model::getName(p.slChara, type, playerload::isSleeveless(p)),
          change_racket::getName(&p.card_data.racket), change_wear::getName(p.slChara, &p.card_data.wear),
          change_pants::getName(p.slChara, &p.card_data.wear)})
        put(name, model);
}

// The five pieces of a player as files: each a skeleton-only model.
inline void putPieces(const player& p) { putPieces(p, motionfile::playerModel()); }

// The players of the characters, the first `players` entered, and the
// motion files loaded from the current folder and their models set up;
// `pieces` writes each player's model pieces first.
inline void loadWritten(long players, const std::vector<long>& characters,
                        const std::function<void(const player&)>& pieces = [](const player&) {}) {
    g_pTennis->slPlayerNum_ = players;
    for (long i = 0; i < 4; ++i) {
        player& p = *g_pTennis->pPlayer_[i];
        p.slPlno = static_cast<int32_t>(i);
        p.slChara = static_cast<int32_t>(characters[i]);
        p.bEntry = i < players ? 1 : 0;
        p.setPlayerData();
        pieces(p);
    }
    motionload& m = *g_pTennis->pMotionLoad_;
    playerload& pl = *g_pTennis->pPlayerLoad_;
    m.initLoadBin();
    pl.initLoadBin();
    ASSERT_TRUE(testsupport::waitUntil([&] {
        scenetest::databaseFrame();
        const bool models = pl.execLoadBin();
        return m.execLoadBin() && models;
    }));
    pl.init();
    ASSERT_TRUE(testsupport::waitUntil([&] {
        scenetest::databaseFrame();
        return pl.exec();
    }));
}

// The motion files (the player file from `entries`, every id when empty)
// and the players of the characters, the first `players` entered, loaded
// and their models set up; `pieces` writes each player's model pieces.
inline void load(long players, const std::vector<long>& characters, const motionfile::Entries& entries = {},
                 const std::function<void(const player&)>& pieces = [](const player& p) { putPieces(p); }) {
    put(mt_player::l_strFileName, motionfile::pack(entries.empty() ? motionfile::playerSet(mt_player::kCOUNT) : entries));
    put(mt_ball::l_strFileName, motionfile::pack(motionfile::standSet(mt_ball::kCOUNT)));
    put(mt_morph::l_strFileName, motionfile::pack(motionfile::standSet(mt_morph::kCOUNT)));
    put(mt_trophy::l_strFileName, motionfile::pack(motionfile::standSet(mt_trophy::kCOUNT)));
    loadWritten(players, characters, pieces);
}

using testsupport::RootInFolder;

}  // namespace playerfiles
