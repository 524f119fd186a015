// The arcade mode on stage files the test writes: the headless root over
// the database workers in a working folder of its own holding every stage's
// files, so that the match's loader finishes as the database frames run.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "game/core/Tennis.h"
#include "game/court/Field.h"
#include "game/court/FieldLoad.h"
#include "game/screen/arcade/AcLoop.h"
#include "tests/game/court/StageFixture.h"
#include "tests/support/HeadlessTennis.h"

namespace arcadetest {

// Brings the arcade screens up over two-argument-started database workers, then moves the process
// into a temporary folder filled with small made-up stage files. A test alternates
// scenetest::databaseFrame() with game.frame() and watches child() to see which arcade screen is
// active.
class ArcadeOnStage : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scenetest::startDatabaseFrames(2));
        game.runArcadeScreens();
        ASSERT_TRUE(game.start());
        // Saved before the folder changes, since TearDown needs it to return.
        cwd = std::filesystem::current_path();
        std::filesystem::create_directories(dir.path() + "/" + fieldload::root_path_);
        std::filesystem::current_path(dir.path());
        for (int s = 0; s < field::kSTAGES; ++s) writeStage(s);
    }
    void TearDown() override {
        game.stop();
        // Leaves the temporary folder while dir still exists; members are destroyed only after
        // TearDown.
        std::filesystem::current_path(cwd);
        scenetest::databaseFrame();
        scenetest::databaseFrame();
        scenetest::stopDatabaseFrames();
    }
    void put(const char* name, const scenefixture::Bytes& bytes) {
        // A failed assertion returns from put alone, so writeStage still goes on to its next file,
        // with the failure recorded.
        ASSERT_FALSE(dir.write(std::string(fieldload::root_path_) + name, bytes).empty());
    }
    void put(const char* name, const std::string& text) { put(name, scenefixture::Bytes(text.begin(), text.end())); }
    void writeStage(int s) {
        const char* const* f = field::file_set_[s];
        put(f[0], stagefixture::model({"stand", "A_GAME_NORTH"}));
        put(f[1], stagefixture::model({"stand", "A_GAME_NORTH", "B_GAME_SOUTH"}));
        put(f[2], std::string("1,2,3\n4,5,6\n"));
        put(f[3], std::string("GLARE_SCALE:3\nBLUR:1\n"));
        put(f[4], stagefixture::model({"wall"}, {}, "singles"));
        put(f[5], stagefixture::model({"wall"}, {}, "doubles"));
        // Entries 6 and 7 may be null and are then skipped; entries 0 to 5 are used unchecked, so
        // each stage must name them.
        if (f[6] != nullptr) put(f[6], stagefixture::model({"e1", "e2", "e3", "e4"}));
        if (f[7] != nullptr) put(f[7], std::string("GLARE_SCALE:5\n"));
    }
    // Gives -1 while the arcade loop has no manager or no active child, so polling can begin
    // before the mode is entered.
    long child() const {
        const auto* a = static_cast<usrAcLoop*>(g_pTennis->pLoop_[3]);
        const mtrLoopManager* m = a->getManager();
        return m != nullptr && m->active() != nullptr ? m->active()->getMode() : -1;
    }

    testsupport::HeadlessTennis game;
    filetest::TempDir dir;
    std::filesystem::path cwd;
};

}  // namespace arcadetest
