// Whole matches on the project's own resource tree, headless: two computer
// players in singles and four in doubles play to the match's end; the score
// the match reports is the one its points give; the same seed plays the same
// match frame for frame. Recorded matches (tests/game/match/recordings) play
// again on their keys to the same frames: a change to how the game plays
// fails them until scripts/renew-recordings.sh renews them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tests/game/match/MatchOnTree.h"
#include "tests/game/match/MatchRecording.h"

namespace {

using testsupport::MatchOnTree;
using testsupport::PlayedMatch;
using testsupport::PlayedPoint;
using testsupport::TreeMatch;

// The score the points give, by the match's rules as the tests set them
// (no deuce: a game to the first four points; the match to the first side
// with `games` games), point by point: points and games after each.
struct Score {
    std::vector<std::array<long, 4>> after;  // points 0, 1, games 0, 1
    long winner = -1;
};
Score scoreOf(const PlayedMatch& m, long games) {
    Score s;
    long p[2] = {0, 0}, g[2] = {0, 0};
    for (const PlayedPoint& point : m.points) {
        if (point.winner >= 0 && s.winner < 0) {
            const long w = point.winner;
            if (++p[w] == 4) {
                p[0] = p[1] = 0;
                if (++g[w] == games) s.winner = w;
            }
        }
        s.after.push_back({p[0], p[1], g[0], g[1]});
    }
    return s;
}

void expectWholeMatch(const PlayedMatch& m, const TreeMatch& setup) {
    EXPECT_FALSE(m.stuck) << m.log;
    EXPECT_FALSE(m.nan) << m.log;
    ASSERT_TRUE(m.decided) << m.log;
    // The score the match reports after each point is the one its points give.
    const Score s = scoreOf(m, setup.games);
    ASSERT_EQ(s.after.size(), m.points.size());
    for (size_t i = 0; i < m.points.size(); ++i)
        EXPECT_EQ(s.after[i], m.points[i].reported) << "after point " << i << "\n" << m.log;
    EXPECT_EQ(s.winner, m.winner) << m.log;
    const long winnerGames = m.games[static_cast<size_t>(m.winner & 1)];
    EXPECT_EQ(setup.games, winnerGames) << m.log;
    EXPECT_LT(m.games[static_cast<size_t>((m.winner + 1) & 1)], setup.games) << m.log;
    // Rallies: every player returned balls.
    for (long slot = 0; slot < setup.players; ++slot)
        EXPECT_GT(m.returns[static_cast<size_t>(slot)], 0) << "slot " << slot << "\n" << m.log;
}

TEST_F(MatchOnTree, ASinglesMatchPlaysToItsEndTheSameWayTwice) {
    const TreeMatch setup{.type = 0, .players = 2, .games = 2, .characters = {0, 1, 2, 3}, .seed = 7};
    const PlayedMatch first = playByBrains(setup);
    expectWholeMatch(first, setup);
    // On a fresh root: what a match leaves behind (the learners' records of
    // the opponent, the players' statistics) is for the next match of the
    // credit to use.
    restartRoot();
    const PlayedMatch second = playByBrains(setup);
    EXPECT_EQ(first.log, second.log);
    ASSERT_EQ(first.frames(), second.frames());
    EXPECT_EQ(first.hash(), second.hash());
}

TEST_F(MatchOnTree, ADoublesMatchPlaysToItsEndTheSameWayTwice) {
    const TreeMatch setup{.type = 3, .players = 4, .games = 2, .characters = {0, 1, 2, 3}, .seed = 7};
    const PlayedMatch first = playByBrains(setup);
    expectWholeMatch(first, setup);
    // On a fresh root: what a match leaves behind (the learners' records of
    // the opponent, the players' statistics) is for the next match of the
    // credit to use.
    restartRoot();
    const PlayedMatch second = playByBrains(setup);
    EXPECT_EQ(first.log, second.log);
    ASSERT_EQ(first.frames(), second.frames());
    EXPECT_EQ(first.hash(), second.hash());
}

// Another seed, another match: the hash tells matches apart.
TEST_F(MatchOnTree, AnotherSeedPlaysAnotherMatch) {
    TreeMatch setup{.type = 0, .players = 2, .games = 1, .characters = {0, 1, 2, 3}, .seed = 7};
    const PlayedMatch first = playByBrains(setup);
    setup.seed = 8;
    const PlayedMatch second = playByBrains(setup);
    EXPECT_NE(first.hash(), second.hash());
}

// ---- recorded matches ----

struct Recorded {
    const char* file;
    TreeMatch setup;
};
const Recorded kRECORDED[] = {
    {"singles.rec", {.type = 0, .players = 2, .games = 1, .characters = {0, 1, 2, 3}, .seed = 5}},
    {"doubles.rec", {.type = 3, .players = 4, .games = 1, .characters = {4, 5, 6, 7}, .seed = 5}},
};

void PrintTo(const Recorded& r, std::ostream* os) { *os << r.file; }

std::string textOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool sameSetup(const TreeMatch& a, const TreeMatch& b) {
    return a.type == b.type && a.players == b.players && a.games == b.games && a.difficulty == b.difficulty &&
           a.stage == b.stage && a.characters == b.characters && a.seed == b.seed;
}

class RecordedMatch : public MatchOnTree, public ::testing::WithParamInterface<Recorded> {};

// With COURTSIDE_RENEW_RECORDINGS set to a folder, the match is played by
// the brains and its recording written there (scripts/renew-recordings.sh);
// otherwise the committed recording plays again on its keys.
TEST_P(RecordedMatch, PlaysAgainOnItsKeysToTheSameFrames) {
    const Recorded& r = GetParam();
    if (const char* out = std::getenv("COURTSIDE_RENEW_RECORDINGS")) {
        const PlayedMatch played = playByBrains(r.setup);
        ASSERT_TRUE(played.decided) << played.log;
        // The keys alone play the same match, or the recording is no use.
        const PlayedMatch again = playByKeys(r.setup, played);
        ASSERT_EQ(played.frames(), again.frames());
        ASSERT_EQ(played.hash(), again.hash()) << "the brains' keys do not play the brains' match again";
        std::string error;
        const std::string text = testsupport::writeRecording(r.setup, played, &error);
        ASSERT_FALSE(text.empty()) << error;
        std::ofstream(std::filesystem::path(out) / r.file, std::ios::binary) << text;
        return;
    }
    const std::string path = std::string(RECORDINGS_DIR) + "/" + r.file;
    TreeMatch setup;
    PlayedMatch recorded;
    std::string error;
    ASSERT_TRUE(testsupport::readRecording(textOf(path), &setup, &recorded, &error)) << path << ": " << error;
    ASSERT_TRUE(sameSetup(setup, r.setup)) << path << " was recorded with another set-up: renew it";
    const PlayedMatch again = playByKeys(setup, recorded);
    const char* renew = "; if the change of play is meant, renew the recordings with scripts/renew-recordings.sh";
    ASSERT_EQ(again.points.size(), recorded.points.size()) << again.log << renew;
    for (size_t i = 0; i < recorded.points.size(); ++i) {
        const std::vector<uint32_t> marks = testsupport::marksOf(again.points[i]);
        const std::vector<uint32_t>& want = recorded.points[i].marks;
        ASSERT_EQ(marks.size(), want.size()) << "point " << i << renew;
        for (size_t k = 0; k < want.size(); ++k)
            ASSERT_EQ(marks[k], want[k]) << "point " << i << ": frames " << k * testsupport::kMARK_FRAMES << " to "
                                         << (k + 1) * testsupport::kMARK_FRAMES - 1 << " differ" << renew;
        EXPECT_EQ(again.points[i].winner, recorded.points[i].winner) << "point " << i << renew;
    }
    EXPECT_TRUE(again.decided) << again.log;
    EXPECT_EQ(again.games, recorded.games) << renew;
    EXPECT_EQ(again.winner, recorded.winner) << renew;
}

INSTANTIATE_TEST_SUITE_P(Matches, RecordedMatch, ::testing::ValuesIn(kRECORDED),
                         [](const ::testing::TestParamInfo<Recorded>& info) {
                             return info.param.setup.players == 2 ? "singles" : "doubles";
                         });

// The text keeps what the replay needs: set-up, starts, every key, marks.
TEST(MatchRecording, TheTextKeepsSetUpStartsKeysAndMarks) {
    const TreeMatch setup{.type = 3, .players = 4, .games = 1, .difficulty = 2, .stage = 1, .characters = {4, 5, 6, 7}, .seed = 9};
    PlayedMatch m;
    m.games = {1, 0};
    m.winner = 0;
    PlayedPoint& p = m.points.emplace_back();
    p.winner = 1;
    p.start = {{{1.5f, 0.0f, -124.85f}, {-0.1f, 0.0f, 3.0f}, {7.0f, 0.0f, 8.0f}, {0.0f, 0.0f, 0.0f}}};
    const float diag = 0.70710677f;
    for (int f = 0; f < 40; ++f) {
        std::array<testsupport::FrameKeys, 4>& k = p.keys.emplace_back();
        k[0] = {f < 20 ? 1.0f : -diag, 0.0f, static_cast<uint8_t>(f == 3), 0, 0};
        k[3] = {0.0f, diag, 0, 1, static_cast<uint8_t>(f % 2)};
        p.hashes.push_back(static_cast<uint32_t>(f * 7919));
    }
    std::string error;
    const std::string text = testsupport::writeRecording(setup, m, &error);
    ASSERT_FALSE(text.empty()) << error;
    TreeMatch s;
    PlayedMatch read;
    ASSERT_TRUE(testsupport::readRecording(text, &s, &read, &error)) << error << "\n" << text;
    EXPECT_TRUE(sameSetup(s, setup));
    EXPECT_EQ(read.games, m.games);
    EXPECT_EQ(read.winner, 0);
    ASSERT_EQ(read.points.size(), 1u);
    EXPECT_EQ(read.points[0].winner, 1);
    EXPECT_EQ(read.points[0].keys, p.keys);
    EXPECT_EQ(read.points[0].marks, testsupport::marksOf(p));
    EXPECT_EQ(read.points[0].marks.size(), 3u);  // 16, 32 and the last, 40
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(read.points[0].start[i].x, p.start[i].x);
        EXPECT_EQ(read.points[0].start[i].z, p.start[i].z);
    }
    // Any other lever value is kept exactly; a value that is no number is refused.
    p.keys[5][1].x = 0.99995f;
    p.keys[6][1].z = -0.0311f;
    ASSERT_TRUE(testsupport::readRecording(testsupport::writeRecording(setup, m, &error), &s, &read, &error)) << error;
    EXPECT_EQ(read.points[0].keys, p.keys);
    p.keys[5][1].x = std::nanf("");
    EXPECT_TRUE(testsupport::writeRecording(setup, m, &error).empty());
    // Damaged texts are refused.
    for (const std::string& bad : {std::string("courtside recorded match 2\n"), text.substr(0, text.find("keys")),
                                   text + "keys 9 000\n", text + "bogus\n", text.substr(0, text.find("000")) + "[0x1p-1000\n"}) {
        EXPECT_FALSE(testsupport::readRecording(bad, &s, &read, &error)) << bad;
    }
}

}  // namespace
