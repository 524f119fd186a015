// Matches on the project's own resource tree (tools/writers/FullResourceTree.h):
// the tree written once a process (in a folder of its own); the players'
// database files and the computer's tuning files handed over as the
// start-up screen does, the players' models and motions loaded by the
// game's loaders; then a match frame-stepped on the headless root, by the
// computer's brains or by recorded keys, with a hash of every frame's
// positions.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "game/player/PlayerRecords.h"
#include "tests/game/match/MatchFixture.h"
#include "tests/support/RootInFolder.h"

namespace testsupport {

// Who plays what: the game type (0 singles against the computer, 3 doubles
// of four computers), the players on court, the games to win, the
// operator's difficulty (0 to 3) and the arcade run's stage (0 to 6) that
// choose the brains' level and tactics, each slot's character and the seed
// of the brains' draws.
struct TreeMatch {
    long type = 0;
    long players = 2;
    long games = 1;
    long difficulty = 3;
    long stage = 4;
    std::array<long, 4> characters{0, 1, 2, 3};
    uint32_t seed = 1;
};

// One player's keys over a frame, as the brain hands them to its player:
// the lever in court axes and the three push switches.
struct FrameKeys {
    float x = 0.0f, z = 0.0f;
    uint8_t a = 0, b = 0, c = 0;
    bool operator==(const FrameKeys&) const = default;
};

// A match as played: its points frame by frame.
struct PlayedPoint {
    std::array<_sSerial::_sVector3d, 4> start{};  // where the players stood at the first frame
    std::vector<std::array<FrameKeys, 4>> keys;    // per frame, per slot
    std::vector<uint32_t> hashes;                  // per frame: ball and players' places
    std::vector<uint32_t> marks;                   // of a read recording (MatchRecording.h)
    long winner = -1;                              // the side given the point; -1 a fault or a let
    long shots = 0;                                // serve included
    std::array<long, 4> reported{};                // the match's points 0, 1 and games 0, 1 once judged
};

struct PlayedMatch {
    std::vector<PlayedPoint> points;
    std::array<long, 4> returns{0, 0, 0, 0};  // shots that were not serves, by slot
    std::array<long, 2> games{0, 0};           // as the match reports them at the end
    long winner = -1;                          // the side the match reports
    bool decided = false;
    bool stuck = false;  // a point that never ended
    bool nan = false;
    std::string log;
    // Every frame's hash folded into one.
    uint64_t hash() const;
    long frames() const;
};

class MatchOnTree : public MatchTest {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // The match played by the brains of every slot.
    PlayedMatch playByBrains(const TreeMatch& setup);
    // The match played again on the keys of `recorded`, the brains off, the
    // players placed at each point's start as they stood then. Stops at the
    // first point the recording has no keys for.
    PlayedMatch playByKeys(const TreeMatch& setup, const PlayedMatch& recorded);

    // The root stopped and started again, as for a new test.
    void restartRoot() {
        TearDown();
        SetUp();
    }
    // The folder the tree was written in.
    static const std::string& treeDir();
    // Called after every frame played (the point's number, its frame).
    virtual void afterFrame(long /*point*/, long /*frame*/) {}

private:
    PlayedMatch play(const TreeMatch& setup, const PlayedMatch* recorded);
    void ready(const TreeMatch& setup, bool brains);
    bool loaded_ = false;
    long loadedPlayers_ = 0;
    std::filesystem::path before_;
};

// The bits of a frame: the first ball's place and every entered player's.
uint32_t frameHash(long players);

}  // namespace testsupport
