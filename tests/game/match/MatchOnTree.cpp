/*
 * Plays whole matches headless from a resource tree written to a temporary folder, keeping the
 * keys and a position hash of each frame played. The suite's set-up writes the tree; each test's
 * set-up makes it the working folder and hands over the player and tuning files. ready() puts
 * match, models and random draws into a known state, and play() steps the points one after
 * another. Brains and recorded keys share that loop: a null recording means the brains choose the
 * keys. The draws have to be seeded before the first frame, or two runs of one set-up could part.
 */
#include "tests/game/match/MatchOnTree.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "game/ai/PlayerAi.h"
#include "game/ball/Ball.h"
#include "game/core/StartupLoop.h"
#include "game/core/Tennis.h"
#include "game/match/Game.h"
#include "game/match/Match.h"
#include "game/player/Player.h"
#include "game/player/PlayerManager.h"
#include "game/data/Backup.h"
#include "src/scene/Random.h"
#include "tests/game/player/PlayerFiles.h"
#include "tests/support/TempDir.h"
#include "tests/support/Wait.h"
#include "tools/writers/FullResourceTree.h"

namespace testsupport {

namespace {

using _sSerial::_sVector3d;

// The folder can be set while g_written is still false: a tree that failed half way is removed at
// the end of the suite all the same, and SetUp() fails the test.
std::string g_tree;
bool g_written = false;

// A file that cannot be opened gives an empty vector, so the failure shows only in what the caller
// makes of it.
std::vector<uint8_t> bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

bool finite(const _sVector3d& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// FNV-1a over the float's four bytes, lowest first. It takes the bits and not the value, so a
// difference in the last place counts, and so does 0.0 against -0.0.
void mix(uint32_t& h, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 4; ++i) {
        h ^= (bits >> (8 * i)) & 0xFFu;
        h *= 16777619u;
    }
}

// Frames the judged point stands before the next, as the arcade loop
// shows it; a point that runs longer than the limit is stuck.
constexpr long kJUDGE_FRAMES = 30;
constexpr long kPOINT_FRAMES = 3000;
// Bounds a match whose points do not add up to a win, such as a long row of lets; it then comes
// back undecided, but not stuck.
constexpr long kMAX_POINTS = 200;

}  // namespace

// The ball goes in first, then the slots in order. That order is part of the hash: changing it
// breaks the marks of recordings already written.
uint32_t frameHash(long players) {
    uint32_t h = 2166136261u;
    const _sVector3d b = g_pTennis->pFirstBall_->vPos_;
    mix(h, b.x), mix(h, b.y), mix(h, b.z);
    for (long s = 0; s < players; ++s) {
        const _sVector3d p = g_pTennis->pPlayer_[s]->vPos;
        mix(h, p.x), mix(h, p.y), mix(h, p.z);
    }
    return h;
}

// Folds the frames in playing order. Where one point ends and the next begins does not enter, so
// the same frames split otherwise hash alike.
uint64_t PlayedMatch::hash() const {
    uint64_t h = 1469598103934665603ull;
    for (const PlayedPoint& p : points)
        for (uint32_t f : p.hashes) h = (h ^ f) * 1099511628211ull;
    return h;
}

long PlayedMatch::frames() const {
    long n = 0;
    for (const PlayedPoint& p : points) n += static_cast<long>(p.hashes.size());
    return n;
}

const std::string& MatchOnTree::treeDir() { return g_tree; }

void MatchOnTree::SetUpTestSuite() {
    serialtest::startObjectSystem();
    if (g_written) return;
    g_tree = makeTempDir("match-tree");
    // Without a GL context here: the scene files at the version that needs none.
    g_written = !g_tree.empty() && resourcetree::writeFull(g_tree, nullptr, 0x04112905);
}

void MatchOnTree::TearDownTestSuite() {
    if (g_tree.empty()) return;
    // With the error code a failed removal is not thrown out of the suite's end. Clearing both
    // values makes a later suite write a tree of its own.
    std::error_code ec;
    std::filesystem::remove_all(g_tree, ec);
    g_tree.clear();
    g_written = false;
}

void MatchOnTree::SetUp() {
    ASSERT_TRUE(g_written) << "the resource tree was not written";
    ASSERT_TRUE(FilesFolder::startFrames());
    MatchTest::SetUp();
    if (HasFatalFailure()) return;
    // Kept for TearDown(), so it is taken before the change of folder. The player files below are
    // opened by their names alone, with the tree as the working folder.
    before_ = std::filesystem::current_path();
    std::filesystem::current_path(g_tree);
    // The player database files, handed over as the start-up screen does.
    using Routine = bool (*)(const void*, unsigned long);
    // Routine i gets file i, so this order has to follow kPLAYER_FILE.
    const Routine routines[usrStartupLoadLoop::kPLAYER_FILES] = {
        player::memcpySwing_table, player::memcpySwing_table_old, player::memcpySwingIKtable,
        player::memcpyPlayerData, player::memcpyPlaystyleData};
    for (int i = 0; i < usrStartupLoadLoop::kPLAYER_FILES; ++i) {
        const std::vector<uint8_t> data = bytesOf(usrStartupLoadLoop::kPLAYER_FILE[i]);
        ASSERT_TRUE(routines[i](data.data(), data.size())) << usrStartupLoadLoop::kPLAYER_FILE[i];
    }
    // The computer's tuning files through its own loader.
    player_ai::initLoadDatabase();
    // Each try steps one database frame and then asks the loader whether it is done; a wait that
    // gives up fails the test.
    ASSERT_TRUE(waitUntil([] {
        scenetest::databaseFrame();
        return player_ai::execLoadDatabase();
    }));
}

void MatchOnTree::TearDown() {
    if (loaded_) g_pTennis->pPlayerLoad_->finish();
    // restartRoot() runs SetUp() again on this same object; with the flag left set, ready() would
    // skip loading the motions.
    loaded_ = false;
    player::removeSwingMap();
    MatchTest::TearDown();
    // Empty when SetUp() stopped before it stored the folder.
    if (!before_.empty()) std::filesystem::current_path(before_);
    scenetest::databaseFrame();
    scenetest::databaseFrame();
    scenetest::stopDatabaseFrames();
}

void MatchOnTree::ready(const TreeMatch& setup, bool brains) {
    tennis& t = *g_pTennis;
    game& g = *t.pGame_;
    // The shared draws (voices, formations, cheers) start over.
    _sRandom::initRandMT(5489);
    start({.type = setup.type, .players = setup.players, .games = setup.games, .server = 0, .mode = 3});
    settings().setDifficulty(static_cast<int32_t>(setup.difficulty));
    t.pMatch_->setRound(setup.stage);
    if (loaded_ && loadedPlayers_ != setup.players) {
        t.pPlayerLoad_->finish();
        loaded_ = false;
    }
    if (!loaded_) {
        std::vector<long> characters(setup.characters.begin(), setup.characters.end());
        playerfiles::loadWritten(setup.players, characters);
        if (HasFatalFailure()) return;
        loaded_ = true;
        loadedPlayers_ = setup.players;
    }
    // The old brains go before setting() and init(), which have to make new ones: further down pAi
    // is used without a check when the brains play.
    for (long s = 0; s < setup.players; ++s) {
        pl(s).slPlayer = 4;
        pl(s).resetServe_pos_x();
        pl(s).pAi.reset();
    }
    g.setting();
    g.init();
    // The players' own draws start from one fixed seed, so the set-up's seed varies the brains
    // alone. Each slot's brain gets a seed of its own: seed 7 with four players gives 7, 8, 9 and
    // 10.
    for (long s = 0; s < setup.players; ++s) {
        pl(s).random.init_genrand(5489);
        pl(s).random2.init_genrand(5489);
        pl(s).reset_key();
        // Brains off: the recorded keys stand in for them.
        if (brains)
            pl(s).pAi->random.init_genrand(setup.seed + static_cast<uint32_t>(s));
        else
            pl(s).pAi.reset();
    }
}

PlayedMatch MatchOnTree::playByBrains(const TreeMatch& setup) { return play(setup, nullptr); }

PlayedMatch MatchOnTree::playByKeys(const TreeMatch& setup, const PlayedMatch& recorded) {
    return play(setup, &recorded);
}

PlayedMatch MatchOnTree::play(const TreeMatch& setup, const PlayedMatch* recorded) {
    PlayedMatch out;
    ready(setup, recorded == nullptr);
    if (HasFatalFailure()) return out;
    tennis& t = *g_pTennis;
    game& g = *t.pGame_;
    const long n = setup.players;
    for (long point = 0; point < kMAX_POINTS && !m().isMatch(); ++point) {
        if (recorded != nullptr && point >= static_cast<long>(recorded->points.size())) break;
        const PlayedPoint* was = recorded != nullptr ? &recorded->points[point] : nullptr;
        // The reference holds for this turn of the loop; the next emplace_back may move the
        // points.
        PlayedPoint& now = out.points.emplace_back();
        g.restart(true);
        t.pPlayerManager_->setMove_ok();
        for (long s = 0; s < n; ++s) {
            // Where the brains placed them (the receiver's x, a formation).
            if (was != nullptr) pl(s).vPos = pl(s).vPos_old = was->start[s];
            // Taken after the placing, so a replay's starts equal the recorded ones.
            now.start[s] = pl(s).vPos;
        }
        const long server = m().getServer();
        bool served = false;
        long shots = ball0().slShot_num_;
        long judged = -1;
        long f = 0;
        for (; f < kPOINT_FRAMES; ++f) {
            if (was != nullptr) {
                // With no keys left, the replay stops before it steps a frame on stale ones.
                if (f >= static_cast<long>(was->keys.size())) break;
                for (long s = 0; s < n; ++s) {
                    const FrameKeys& k = was->keys[f][s];
                    pl(s).setKey({{k.x, 0.0f, k.z}, k.a, k.b, k.c, 0});
                }
            }
            game_.frame();
            g.exec();
            afterFrame(point, f);
            std::array<FrameKeys, 4>& keys = now.keys.emplace_back();
            for (long s = 0; s < n; ++s) {
                const player& p = pl(s);
                if (!finite(p.vPos)) out.nan = true;
                if (was != nullptr) {
                    keys[s] = was->keys[f][s];
                } else {
                    // Read after the frame has run, while a replay sets the same keys before it
                    // runs that frame.
                    const tnsKeyRecord& k = p.pAi->key;
                    keys[s] = {k.vDir.x, k.vDir.z, k.cButton_a, k.cButton_b, k.cButton_c};
                }
            }
            now.hashes.push_back(frameHash(n));
            // A changed shot count is a new hit. Once the point is judged, hits no longer count,
            // though the frames still go into the hashes.
            if (ball0().slShot_num_ != shots && judged < 0) {
                shots = ball0().slShot_num_;
                ++now.shots;
                const long s = static_cast<long>(ball0().ucHitter_) % n;
                // The server's first hit of the point is the serve; a later one by the same player
                // is a return.
                const bool serve = !served && s == server;
                served = served || serve;
                if (!serve) ++out.returns[s];
                std::ostringstream line;
                line << "point " << point << " frame " << f << " slot " << s << (serve ? " serves" : " returns")
                     << " from " << pl(s).vPos.x << "," << pl(s).vPos.z << "\n";
                out.log += line.str();
            }
            // The first judged frame fixes winner and score. The low bit turns a slot into its
            // side: 0 and 2 give 0, 1 and 3 give 1. A negative slot means no point was given and
            // becomes -1.
            if (judged < 0 && m().isStatus_judge()) {
                judged = f;
                now.winner = m().getPoint_player() >= 0 ? (m().getPoint_player() & 1) : -1;
                now.reported = {m().getPoints(0), m().getPoints(1), m().getGames(0), m().getGames(1)};
            }
            // A point judged at frame 100 runs on to frame 130 and so keeps 131 frames of keys, as
            // many as its replay uses up.
            if (judged >= 0 && f - judged >= kJUDGE_FRAMES) break;
        }
        std::ostringstream line;
        if (judged < 0) {
            // A replay that merely ran out of keys is not stuck: its play may have parted from the
            // recording. With the brains, a point without a judgement is.
            out.stuck = was == nullptr || f >= kPOINT_FRAMES;
            line << "point " << point << " never ended, status " << m().getStatus() << "\n";
            out.log += line.str();
            break;
        }
        line << "point " << point << " judged at " << judged << ", to side " << now.winner << ", points "
             << m().getPoints(0) << "-" << m().getPoints(1) << ", games " << m().getGames(0) << "-"
             << m().getGames(1) << "\n";
        out.log += line.str();
    }
    out.decided = m().isMatch();
    out.games = {m().getGames(0), m().getGames(1)};
    out.winner = out.decided ? (m().getWinner() & 1) : -1;
    return out;
}

}  // namespace testsupport
