// A scripted run of the game's root through its screens on the project's
// own tree with its sounds: the start-up screens, the whole attract cycle, a
// coin, start and the menu. Every cue, music or voice stream and movie the
// game starts is a file of the tree that decodes through the kit's own
// readers, and the run reaches every screen of the script.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include "device/kit/CueSheet.h"
#include "device/kit/real/Media.h"
#include "emu/kit/Kit.h"
#include "game/lang/LanguageLoad.h"
#include "game/sound/CriAu.h"
#include "tests/run/AskRecord.h"
#include "tests/run/RunTree.h"
#include "tests/run/ScreenRun.h"

namespace {

namespace fs = std::filesystem;

// (manager path, screen id): "/" the top modes, "/1" the attract screens,
// "/1/5" the demo match's screens, "/2" the menu's.
using Screen = std::pair<std::string, long>;

// The attract cycle runs its five scenes between title screens; the last
// one, the ranking, begins after about 17,000 frames.
constexpr int kATTRACT_LIMIT = 24000;

// Frame n of a stretch where player 1 pushes the shot now and then.
void frameWithShot(runtest::ScreenRun& run, int n) {
    run.frame();
    if (n % 40 == 20) run.control("press 1 push1");
    if (n % 40 == 26) run.control("release 1 push1");
}

// Runs the script: the start-up, the attract cycle until the ranking has
// ended (or, with wholeAttract off, only until the title shows), then a coin
// and player 1's start, and the shot pushed now and then through the menu's
// screens for menuFrames.
void runScript(runtest::ScreenRun& run, int menuFrames, bool wholeAttract = true) {
    bool ranking = false;
    for (int n = 0; n < kATTRACT_LIMIT; ++n) {
        run.frame();
        const long now = run.child(1);
        if (!wholeAttract && now == 2) break;
        if (now == 9) ranking = true;
        if (ranking && now != 9) break;
    }
    run.control("coin 1");
    run.frames(30);
    run.control("tap 1 start");
    for (int n = 0; n < menuFrames; ++n) frameWithShot(run, n);
}

// After the start: the shot pushed now and then through the menus and a
// match until the game over has handed back to the attract mode (the game
// over shows for 301 frames at least), or the limits pass.
void playToTheGameOver(runtest::ScreenRun& run) {
    constexpr int kMATCH_LIMIT = 14000, kGAMEOVER_LIMIT = 1200;
    long over = -1;
    for (int n = 0; n < kMATCH_LIMIT; ++n) {
        frameWithShot(run, n);
        if (over < 0 && run.top() == 3 && run.child(3) == 13) over = n;
        if (over >= 0 && (run.top() == 1 || n - over > kGAMEOVER_LIMIT)) break;
    }
}

// The ids each manager switched to, in order, a line a manager.
std::string pathsOf(const runtest::ScreenRun& run) {
    std::map<std::string, std::string> lines;
    for (const auto& s : const_cast<runtest::ScreenRun&>(run).trace().switches())
        lines[s.path] += " " + std::to_string(s.to) + "@" + std::to_string(s.frame);
    std::string out;
    for (const auto& [path, ids] : lines) out += path + ":" + ids + "\n";
    return out;
}

std::set<Screen> reached(const runtest::ScreenRun& run) {
    std::set<Screen> out;
    for (const auto& s : const_cast<runtest::ScreenRun&>(run).trace().switches()) out.insert({s.path, s.to});
    return out;
}

std::string inTree(const std::string& gamePath) { return (fs::path(runtest::runTree()) / fs::path(gamePath).lexically_normal()).string(); }

std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

class ScreenRun : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(runtest::runTree().empty()) << "the tree was not written"; }
    runtest::ScreenRun run_;
};

TEST_F(ScreenRun, ReachesEveryScreenOfTheAttractCycleAndTheMenu) {
    ASSERT_TRUE(run_.start());
    runScript(run_, 200);
    const std::set<Screen> seen = reached(run_);
    const Screen expected[] = {
        // start-up: the warning, the checks, the loads; the attract mode
        {"/", 0}, {"/0", 0}, {"/0", 1}, {"/0", 2}, {"/", 1},
        // maker and middleware logos, title, the movie, the demo match's load and match
        {"/1", 0}, {"/1", 1}, {"/1", 2}, {"/1", 12}, {"/1", 4}, {"/1", 5},
        // how to play, the player introduction, the ranking's load and board
        {"/1", 6}, {"/1", 7}, {"/1", 10}, {"/1", 11}, {"/1", 8}, {"/1", 9},
        // the demo match's own screens: set-up, entrance, point start, rally
        {"/1/5", 0}, {"/1/5", 1}, {"/1/5", 2}, {"/1/5", 3},
        // a coin and start: the menu on the character select
        {"/", 2}, {"/2", 3},
    };
    for (const Screen& s : expected) EXPECT_TRUE(seen.count(s)) << s.first << " " << s.second << " never reached";
}

// The rest of the way, from a coin put in at the title: the arcade select,
// a match player 1 (pushing the shot now and then) loses to the computer,
// its replay, the statistics, the continue's count-down and the game over.
TEST_F(ScreenRun, GoesOnThroughAMatchToTheGameOver) {
    ASSERT_TRUE(run_.start());
    runScript(run_, 0, false);
    playToTheGameOver(run_);
    const std::set<Screen> seen = reached(run_);
    const Screen expected[] = {
        {"/2", 9},                                               // tournament or challenge
        {"/", 3},                                                // the arcade mode
        {"/3", 0}, {"/3", 1}, {"/3", 2}, {"/3", 3}, {"/3", 4},   // load, set-up, entrance, point start, rally
        {"/3", 5}, {"/3", 6}, {"/3", 8}, {"/3", 9},              // judge, pass, win-lose, change of ends
        {"/3", 7},                                               // the replay of the last point
        {"/3", 11}, {"/3", 12}, {"/3", 13},                      // statistics, continue, game over
    };
    for (const Screen& s : expected)
        EXPECT_TRUE(seen.count(s)) << s.first << " " << s.second << " never reached\n" << pathsOf(run_);
}

// And back to the attract mode once the game over has shown: its eject of
// both slots finishes although side 0 played without a card.
TEST_F(ScreenRun, TheGameOverHandsBackToTheAttractMode) {
    ASSERT_TRUE(run_.start());
    runScript(run_, 0, false);
    playToTheGameOver(run_);
    EXPECT_EQ(run_.child(3), 13);
    EXPECT_EQ(run_.top(), 1) << "the game over did not hand back to the attract mode\n" << pathsOf(run_);
}

// The challenge from the arcade select: the lever moves to the challenge and
// the shot takes it; the introduction, the mission select, a mission played
// by player 1 pushing the shot now and then, its result and the next day's
// introduction and mission select.
TEST_F(ScreenRun, GoesIntoTheChallengeMissions) {
    ASSERT_TRUE(run_.start());
    runScript(run_, 0, false);
    int n = 0;
    for (; n < 4000 && run_.child(2) != 9; ++n) frameWithShot(run_, n);
    ASSERT_EQ(run_.child(2), 9) << pathsOf(run_);
    // The lever is read from 41 frames into the select on.
    run_.frames(50);
    run_.control("tap 1 down");
    run_.frames(5);
    auto nextDay = [&] {
        const std::vector<long> ids = run_.trace().to("/4");
        const auto result = std::find(ids.begin(), ids.end(), 13);
        return result != ids.end() && std::find(result, ids.end(), 2) != ids.end();
    };
    for (n = 0; n < 8000 && !nextDay(); ++n) frameWithShot(run_, n);
    const std::set<Screen> seen = reached(run_);
    const Screen expected[] = {
        {"/", 4},                          // the challenge mode
        {"/4", 1}, {"/4", 2},              // introduction, mission select
        {"/4", 3}, {"/4", 5}, {"/4", 6},   // the mission's set-up, point start, rally
        {"/4", 7}, {"/4", 8},              // judge, pass
        {"/4", 13},                        // the mission's result
    };
    for (const Screen& s : expected)
        EXPECT_TRUE(seen.count(s)) << s.first << " " << s.second << " never reached\n" << pathsOf(run_);
    EXPECT_TRUE(nextDay()) << "no mission select after the result\n" << pathsOf(run_);
}

TEST_F(ScreenRun, EveryCueStartedIsASoundOfItsSheet) {
    ASSERT_TRUE(run_.start());
    runScript(run_, 200);
    const std::vector<emu::kit::CueCall> calls = emu::kit::cueCalls();
    std::map<int, std::vector<device::kit::Cue>> sheets;
    std::set<std::pair<int, int>> played;
    for (const emu::kit::CueCall& c : calls) {
        if (c.op != emu::kit::CueCall::PLAY) continue;
        played.insert({c.sheet, c.cue});
        // The root's sound makes its sheets in table order on a fresh kit.
        ASSERT_GE(c.sheet, 0);
        ASSERT_LT(c.sheet, kCUE_SHEETS);
        EXPECT_TRUE(c.started) << g_filename[c.sheet] << " cue " << c.cue << " did not start";
        if (!sheets.count(c.sheet)) {
            const std::string bytes = bytesOf(inTree(g_filename[c.sheet]));
            ASSERT_TRUE(device::kit::parseCueSheet(bytes.data(), bytes.size(), sheets[c.sheet])) << g_filename[c.sheet];
        }
        const std::vector<device::kit::Cue>& cues = sheets[c.sheet];
        ASSERT_GE(c.cue, 0);
        ASSERT_LT(size_t(c.cue), cues.size()) << g_filename[c.sheet];
        const device::kit::Cue& cue = cues[size_t(c.cue)];
        EXPECT_FALSE(cue.pcm.empty()) << g_filename[c.sheet] << " " << cue.name << " has no sound";
        EXPECT_GT(cue.frames, 0u) << cue.name;
    }
    // The menus, the demo match's hits and bounces, the crowd and the umpire.
    EXPECT_GE(played.size(), 10u);
    std::printf("%zu cue plays of %zu cues\n", calls.size(), played.size());
}

TEST_F(ScreenRun, EveryStreamAndMovieStartedDecodes) {
    ASSERT_TRUE(run_.start());
    runScript(run_, 200);
    std::set<std::string> audio, movies;
    for (const emu::kit::PlayerStart& s : emu::kit::playerStarts()) {
        const device::kit::real::MediaSource source{inTree(s.path), s.range, s.startSector, s.sectorCount};
        std::string error;
        if (s.kind == emu::kit::PlayerStart::MOVIE) {
            movies.insert(s.path);
            device::kit::real::MediaInput input;
            ASSERT_TRUE(input.open(source, error)) << s.path << ": " << error;
            int pictures = 0;
            for (unsigned i = 0; i < input.format()->nb_streams; ++i)
                pictures += input.format()->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
            EXPECT_EQ(pictures, 1) << s.path;
        } else {
            audio.insert(s.path);
        }
        std::vector<float> sound;
        ASSERT_TRUE(device::kit::real::decodeWhole(source, 48000 * 30, sound, error)) << s.path << ": " << error;
        double sum = 0;
        for (float x : sound) sum += double(x) * x;
        EXPECT_GT(sound.empty() ? 0.0 : std::sqrt(sum / double(sound.size())), 0.005) << s.path << " is silent";
    }
    // The title's and the matches' music, the attract movie.
    EXPECT_GE(audio.size(), 2u);
    EXPECT_EQ(movies.size(), 1u);
    for (const std::string& p : audio) std::printf("stream %s\n", p.c_str());
    for (const std::string& p : movies) std::printf("movie %s\n", p.c_str());
}

// The record of what the game asks sees every kind the screens ask on the
// way to the menu: files, effects with their branches, momentum lists and
// text slots, and language rows. What the tree lacks is printed.
TEST_F(ScreenRun, TheGamesAsksOfTheTreeAreRecorded) {
    runtest::AskRecord record;
    ASSERT_TRUE(run_.start());
    runScript(run_, 200);
    const auto counts = record.countsByKind();
    for (const char* kind : {"file", "effect", "branch", "list", "text", "language row"})
        EXPECT_GT(counts.count(kind) ? counts.at(kind).first : 0, 0) << kind << " never asked";
    // The language tables and the start-up list's effects are files of the tree.
    const auto asks = record.asks();
    for (const char* table : CLanguageLoad::kFILES) {
        const auto it = asks.find({"file", table});
        EXPECT_TRUE(it != asks.end() && it->second) << table;
    }
    for (const auto& [key, found] : asks) {
        if (key.first != "effect") continue;
        const auto it = asks.find({"file", key.second});
        EXPECT_TRUE(it != asks.end() && it->second) << key.second;
    }
    std::printf("%s", record.report().c_str());
}

// Every effect, font and language row and record the game asks for on its
// way through every screen is in the tree. Disabled until the tree holds the
// last of them: the character select's icon branches 201 to 207 and three of
// their lists, the banned-name list "error_check.bin" and the crowd blocks'
// appendix files.
TEST_F(ScreenRun, DISABLED_EveryEffectFontAndLanguageRowAskedForIsInTheTree) {
    runtest::AskRecord record;
    ASSERT_TRUE(run_.start());
    runScript(run_, 0);
    playToTheGameOver(run_);
    const std::vector<runtest::AskRecord::Key> missing = record.missing();
    EXPECT_TRUE(missing.empty()) << record.report();
}

}  // namespace
