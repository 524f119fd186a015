// The fixtures of the motion tests: the game root over the scene
// framework's loading parts with a working folder of its own, the motion
// files and player models written there and loaded, and a singles player
// ready to play motions.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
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
#include "tests/support/MotionFileBuilder.h"
#include "tests/support/TempDir.h"
#include "tests/support/Wait.h"

namespace motiontest {

// The game root over the scene framework's loading parts, and a working
// folder of its own for the files.
class MotionLoad : public ::testing::Test {
protected:
    static void SetUpTestSuite() { serialtest::startObjectSystem(); }
    void SetUp() override {
        ASSERT_TRUE(scenetest::startDatabaseFrames(2));
        ASSERT_TRUE(game_.start());
        dir_ = testsupport::makeTempDir("motionload");
        ASSERT_FALSE(dir_.empty());
        before_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        game_.stop();
        std::filesystem::current_path(before_);
        std::filesystem::remove_all(dir_);
        scenetest::databaseFrame();
        scenetest::databaseFrame();
        scenetest::stopDatabaseFrames();
    }
    static void put(const std::string& path, const motionfile::Bytes& bytes) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    // Steps the loader until its file's bytes are in (step 2 or later).
    static bool arrive(motionLoadCommon& l) {
        return testsupport::waitUntil([&] {
            if (l.getStep() >= 2) return true;
            scenetest::databaseFrame();
            l.execLoadBin();
            return l.getStep() >= 2;
        });
    }
    // The loader's own lines of what was printed (the object system's
    // reports go to the same output).
    static std::string messages(const std::string& printed) {
        std::string out;
        size_t at = 0;
        while (at < printed.size()) {
            size_t end = printed.find('\n', at);
            if (end == std::string::npos) end = printed.size();
            const std::string line = printed.substr(at, end - at);
            if (line.rfind("ANIMATION REGIST ERROR!! ", 0) == 0) out += line + "\n";
            at = end + 1;
        }
        return out;
    }
    testsupport::HeadlessTennis game_;
    std::string dir_;
    std::filesystem::path before_;
};

// The five pieces of a player as files: each a skeleton-only model.
inline void putPieces(const player& p) {
    const motionfile::Bytes model = motionfile::playerModel();
    const long type = player_model::getWearModelType(p.slChara, &p.card_data);
    for (const std::string& name :
         {player_model::getName(p.slChara, 0, false), player_model::getName(p.slChara, type, playerload::isSleeveless(p)),
          change_racket::getName(&p.card_data.racket), change_wear::getName(p.slChara, &p.card_data.wear),
          change_pants::getName(p.slChara, &p.card_data.wear)}) {
        std::filesystem::create_directories(std::filesystem::path(name).parent_path());
        std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(model.data()), model.size());
    }
}

// Everything a match needs on file and loaded: the four motion files, the
// base models, each entered player's pieces; then the per-game load, which
// builds the entered players' scene objects.
class MotionSetUp : public MotionLoad {
protected:
    void load(long players, const std::vector<long>& characters, const motionfile::Entries& entries = {},
              void (*pieces)(const player&) = putPieces) {
        put(mt_player::l_strFileName,
            motionfile::pack(entries.empty() ? motionfile::playerSet(mt_player::kCOUNT) : entries));
        put(mt_ball::l_strFileName, motionfile::pack(motionfile::standSet(mt_ball::kCOUNT)));
        put(mt_morph::l_strFileName, motionfile::pack(motionfile::standSet(mt_morph::kCOUNT)));
        put(mt_trophy::l_strFileName, motionfile::pack(motionfile::standSet(mt_trophy::kCOUNT)));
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
    player& pl(long slot) { return *g_pTennis->pPlayer_[slot]; }
    static bool mirrored(const vrl::Animation* a) { return a != nullptr && a->_bMirror; }
};

// The blend stack of a singles player on the written motion file: stand
// loops of 30 frames, runs at 0..8, swings at 45..441.
class MotionPlay : public MotionSetUp {
protected:
    player& ready(const motionfile::Entries& entries = {}) {
        load(2, {0, 1, 0, 0}, entries);
        // The built-in swing records under their motion ids.
        player::memcpySwing_table_keep_ID(player::aSwingData, nullptr, player::kSWING_TABLE_SIZE);
        player& p = pl(0);
        p.initMotionPerMatch();
        p.initMotionPerPoint();
        return p;
    }
    void TearDown() override {
        g_pTennis->pPlayerLoad_->finish();
        player::removeSwingMap();
        MotionSetUp::TearDown();
    }
};

}  // namespace motiontest
