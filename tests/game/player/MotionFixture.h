// The fixtures of the motion tests: the game root over the scene
// framework's loading parts with a working folder of its own, the motion
// files and player models written there and loaded, and a singles player
// ready to play motions.
#pragma once

#include <functional>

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
#include "tools/writers/MotionFileBuilder.h"
#include "tests/support/TempDir.h"
#include "tests/support/Wait.h"
#include "tests/game/player/PlayerFiles.h"

namespace motiontest {

// The game root over the scene framework's loading parts, and a working
// folder of its own for the files.
class MotionLoad : public playerfiles::RootInFolder {
protected:
    MotionLoad() : RootInFolder("motionload") {}
    static void put(const std::string& path, const motionfile::Bytes& bytes) { playerfiles::put(path, bytes); }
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
};

using playerfiles::putPieces;

// Everything a match needs on file and loaded: the four motion files, the
// base models, each entered player's pieces; then the per-game load, which
// builds the entered players' scene objects.
class MotionSetUp : public MotionLoad {
protected:
    void load(long players, const std::vector<long>& characters, const motionfile::Entries& entries = {},
              const std::function<void(const player&)>& pieces = [](const player& p) { putPieces(p); }) {
        playerfiles::load(players, characters, entries, pieces);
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
