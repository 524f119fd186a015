// The game's root object in the test's process without fonts, renderer or
// frame pipeline: g_pTennis with its logic objects on a fresh emulated
// cabinet (JVS board, EEPROM, SRAM) in a temporary state directory. Frames
// are the update phase and the draw phase in turn; the overlay's lines of
// each frame are kept. An update that reports the end runs the game's
// terminate and deletes the root, as the framework and the engine do.
//
//     testsupport::HeadlessTennis game;
//     ASSERT_TRUE(game.start());
//     game.control("tap test");
//     game.frames(2);
//     EXPECT_TRUE(game.ended());
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "emu/board/Cabinet.h"
#include "emu/shell/Shell.h"
#include "tests/support/JvsPortsSaved.h"

class mtrLoop;

namespace testsupport {

class HeadlessTennis {
public:
    static constexpr int kFrameLimit = 2000;

    // The cabinet's set-up file holds these lines.
    explicit HeadlessTennis(std::string conf = "");
    ~HeadlessTennis();
    HeadlessTennis(const HeadlessTennis&) = delete;
    HeadlessTennis& operator=(const HeadlessTennis&) = delete;

    // Opens the cabinet, starts the cabinet library, makes the root and runs
    // its initialize; false when the cabinet did not open. Unless
    // runStartUp() was called first, the root goes straight to the attract
    // mode with start unlocked, as at the end of the start-up screens.
    bool start();
    void runStartUp() { startUp_ = true; }
    // The arcade mode's own parent and screens. Without them top mode 3 is an
    // idle loop, so that tests of the match and the court read it as arcade
    // play while nothing prepares, loads or sets up a match on its own.
    void runArcadeScreens() { arcadeScreens_ = true; }
    // The challenge mode's own parent and screens. Without them top mode 4
    // runs an idle loop (the root's challenge parent stays, unrun), so that
    // tests of the judge, the match and the HUD read it as challenge play.
    void runChallengeScreens() { challengeScreens_ = true; }
    // The attract mode's own screens. Without them the attract parent runs
    // idle children (a test may put its own in), so that tests of other
    // parts keep a still attract mode.
    void runAttractScreens() { attractScreens_ = true; }
    void stop();

    // One frame; false once the game has ended.
    bool frame();
    int frames(int n);
    // Frames until the end (at most kFrameLimit), -1 when it did not end.
    int framesUntilEnded();
    bool ended() const { return ended_; }

    const char* control(const std::string& line);
    // The overlay's lines of the last frame: "<column> <row> <colour> <text>".
    const std::vector<std::string>& lines() const { return lines_; }
    bool shows(const std::string& line) const;

    emu::Cabinet& cabinet() { return cabinet_; }
    const std::string& stateDir() const { return stateDir_; }

private:
    std::string dir_;
    std::string stateDir_;
    std::string conf_;
    emu::Cabinet cabinet_;
    std::unique_ptr<emu::Shell> shell_;
    JvsPortsSaved jvsPorts_;
    struct Saved;
    std::unique_ptr<Saved> saved_;
    std::vector<std::string> lines_;
    bool running_ = false;
    bool startUp_ = false;
    bool arcadeScreens_ = false;
    bool challengeScreens_ = false;
    std::unique_ptr<mtrLoop> idleChallenge_;
    bool attractScreens_ = false;
    bool idleAttract_ = false;
    bool ended_ = false;
};

// Puts the root's attract parent on its screen of that id at once (the
// parent is set up first when it is not running), so that code reading the
// attract screen sees it.
void setAttractScreen(long id);

}  // namespace testsupport
