// The frame pipeline through the scripted program (tests/support/
// SceneScript.cpp) on the X display: the order of its log lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/runtime/file/FileFixture.h"
#include "tests/support/Display.h"
#include "tests/support/X11Window.h"

namespace {

struct Line {
    std::string thread;
    std::string what;
    int frame;
    bool operator==(const Line&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Line& l) {
    return os << l.thread << ' ' << l.what << ' ' << l.frame;
}

// The script's status, set by its procTerminate.
const int kScriptStatus = 5;

class Pipeline : public ::testing::Test {
protected:
    void SetUp() override { COURTSIDE_REQUIRE_DISPLAY(); }

    // Runs the scenario to its end and reads the log.
    std::vector<Line> run(const char* scenario, std::vector<std::pair<std::string, std::string>> env = {}) {
        testsupport::X11Program x;
        EXPECT_TRUE(x.ok());
        std::string log = dir_.path() + "/" + scenario + ".log";
        env.push_back({"SCENE_SCRIPT", scenario});
        env.push_back({"SCENE_SCRIPT_LOG", log});
        EXPECT_TRUE(x.start(SCENE_SCRIPT_EXE, {}, env));
        testsupport::ProgramExit end = x.waitExit();
        EXPECT_FALSE(end.timedOut);
        EXPECT_TRUE(end.exited) << "signal " << end.signal;
        EXPECT_EQ(end.status, kScriptStatus) << x.standardError();
        std::vector<Line> lines;
        std::ifstream in(log);
        Line l;
        while (in >> l.thread >> l.what >> l.frame) lines.push_back(l);
        return lines;
    }

    static std::vector<Line> of(const std::vector<Line>& lines, const std::string& thread) {
        std::vector<Line> out;
        std::copy_if(lines.begin(), lines.end(), std::back_inserter(out),
                     [&](const Line& l) { return l.thread == thread; });
        return out;
    }

    static long at(const std::vector<Line>& lines, const Line& l) {
        auto it = std::find(lines.begin(), lines.end(), l);
        EXPECT_NE(it, lines.end()) << "no line '" << l << "'";
        return it - lines.begin();
    }

    static bool has(const std::vector<Line>& lines, const std::string& what) {
        return std::any_of(lines.begin(), lines.end(), [&](const Line& l) { return l.what == what; });
    }

    // The game thread's lines of a game that ends on update `last`.
    static std::vector<Line> gameLines(int last) {
        std::vector<Line> g = {{"game", "initialize", 0}, {"game", "initialize-end", 0}};
        for (int f = 1; f < last; ++f) {
            g.push_back({"game", "update", f});
            g.push_back({"game", "draw", f});
            g.push_back({"game", "draw-end", f});
        }
        g.push_back({"game", "update", last});
        g.push_back({"game", "terminate", last});
        return g;
    }

    // Each render begins after its draw phase, and no draw phase runs while
    // a render does.
    static void expectRendersBetweenDraws(const std::vector<Line>& lines, int frames) {
        for (int f = 1; f <= frames; ++f) {
            SCOPED_TRACE(f);
            long render = at(lines, {"main", "render", f});
            long renderEnd = at(lines, {"main", "render-end", f});
            EXPECT_GT(render, at(lines, {"game", "draw-end", f}));
            for (long i = render; i < renderEnd; ++i) {
                EXPECT_NE(lines[i].what.rfind("draw", 0), 0u) << "draw during render " << f << ": " << lines[i];
            }
            if (f < frames) {
                EXPECT_LT(renderEnd, at(lines, {"game", "draw", f + 1}));
            }
        }
    }

    static void expectEndInOrder(const std::vector<Line>& lines) {
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().what, "engine-terminate") << "the framework was not deleted before the engine stopped";
        EXPECT_LT(at(lines, {"game", "terminate", of(lines, "game").back().frame}), long(lines.size()) - 1);
        for (const char* wrong : {"initialize-wrong-thread", "update-unmarked", "draw-unmarked",
                                  "sees-update-phase", "render-timed-out", "engine-terminate-early"}) {
            EXPECT_FALSE(has(lines, wrong)) << wrong;
        }
    }

    filetest::TempDir dir_;
};

TEST_F(Pipeline, FiveFramesInOrder) {
    std::vector<Line> lines = run("frames");
    EXPECT_EQ(of(lines, "game"), gameLines(6));
    // The game starts only once the main thread runs its first scene.
    EXPECT_LT(at(lines, {"main", "pre-scene", 1}), at(lines, {"game", "initialize", 0}));
    expectRendersBetweenDraws(lines, 5);
    // The last scene execution renders with no post-scene callback.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const Line& l) { return l.what == "render-end"; }), 5);
    expectEndInOrder(lines);
}

TEST_F(Pipeline, ARenderWaitingForTheNextUpdateCompletes) {
    std::vector<Line> lines = run("block");
    EXPECT_EQ(of(lines, "game"), gameLines(6));
    for (int f = 1; f <= 5; ++f) {
        SCOPED_TRACE(f);
        EXPECT_LT(at(lines, {"main", "render-overlapped", f}), at(lines, {"main", "render-end", f}));
        EXPECT_LT(at(lines, {"game", "update", f + 1}), at(lines, {"main", "render-end", f}));
    }
    expectRendersBetweenDraws(lines, 5);
    expectEndInOrder(lines);
}

TEST_F(Pipeline, UpdateEndingTheFirstFrameEndsInOrder) {
    std::vector<Line> lines = run("first");
    EXPECT_EQ(of(lines, "game"), gameLines(1));
    EXPECT_FALSE(has(lines, "render-end"));
    // The scene after the end renders, released by the ending game thread.
    EXPECT_GT(at(lines, {"main", "render", 1}), at(lines, {"game", "terminate", 1}));
    expectEndInOrder(lines);
}

TEST_F(Pipeline, SlowInitializeRendersNothing) {
    std::vector<Line> lines = run("slow");
    EXPECT_EQ(of(lines, "game"), gameLines(6));
    EXPECT_GT(at(lines, {"main", "render", 1}), at(lines, {"game", "initialize-end", 0}));
    EXPECT_LT(at(lines, {"main", "pre-scene", 1}), at(lines, {"game", "initialize", 0}));
    expectRendersBetweenDraws(lines, 5);
    expectEndInOrder(lines);
}

TEST_F(Pipeline, SuspendFromAThirdThreadHoldsTheGameUntilResume) {
    std::vector<Line> lines = run("suspend");
    EXPECT_EQ(of(lines, "game"), gameLines(6));
    std::vector<Line> third = of(lines, "third");
    ASSERT_EQ(third.size(), 2u);
    long suspended = std::find(lines.begin(), lines.end(), third[0]) - lines.begin();
    long resuming = std::find(lines.begin(), lines.end(), third[1]) - lines.begin();
    EXPECT_GE(third[0].frame, 2);
    // Held after its current or next update phase: at most the rest of the
    // current frame and one update run before the resume.
    int k = third[0].frame;
    std::vector<Line> between;
    for (long i = suspended; i < resuming; ++i) {
        if (lines[i].thread == "game") between.push_back(lines[i]);
    }
    std::vector<Line> rest = {{"game", "draw", k}, {"game", "draw-end", k}, {"game", "update", k + 1}};
    EXPECT_TRUE(between.empty() || between == rest) << "the game ran on while suspended";
    EXPECT_LE(third[1].frame, k + 1);
    expectRendersBetweenDraws(lines, 5);
    expectEndInOrder(lines);
}

TEST_F(Pipeline, InputSampledBeforeAFrameIsReadByTheNextUpdate) {
    std::vector<Line> lines = run("input");
    std::vector<Line> read;
    for (const Line& l : of(lines, "game")) {
        if (l.what.rfind("input-", 0) == 0) read.push_back(l);
    }
    // The first update reads the sample taken when the framework started,
    // before any key was held; update N+1 the sample of pre-scene N, though
    // pre-scene N+1 has begun with other keys held.
    std::vector<Line> expected = {{"game", "input-0", 1}};
    for (int f = 2; f <= 6; ++f) expected.push_back({"game", "input-" + std::to_string(f - 1), f});
    EXPECT_EQ(read, expected);
    expectRendersBetweenDraws(lines, 5);
    expectEndInOrder(lines);
}

TEST_F(Pipeline, NoticeLinesOfAFrameReachTheOverlayOfItsRender) {
    std::string dump = dir_.path() + "/fix.txt";
    std::vector<Line> lines = run("notice", {{"COURTSIDE_FIX_DUMP", dump}});
    EXPECT_EQ(of(lines, "game"), gameLines(6));
    for (int f = 1; f <= 5; ++f) {
        SCOPED_TRACE(f);
        std::ifstream in(dump + "." + std::to_string(f));
        ASSERT_TRUE(in.good());
        std::stringstream text;
        text << in.rdbuf();
        // Both lines of the frame, in put order, each for this frame only.
        EXPECT_EQ(text.str(), "1 2 7 update " + std::to_string(f) + "\n4 5 2 draw " + std::to_string(f) + "\n");
    }
    expectEndInOrder(lines);
}

// 300 frames of databases, resources and handles made, steered and dropped
// on the game thread while the main thread initialises, attaches and
// deletes them (run under the tsan preset too).
TEST_F(Pipeline, ThreeHundredFramesOfDatabasesAndEffectsAcrossTheThreads) {
    std::vector<Line> lines = run("effects");
    auto count = [&](const std::string& what) {
        for (const Line& l : lines) {
            if (l.what == what) return l.frame;
        }
        ADD_FAILURE() << "no " << what;
        return -1;
    };
    EXPECT_EQ(count("effects-wrong"), 0);
    EXPECT_GT(count("effects-initialised"), 200);
    EXPECT_GT(count("effects-ready"), 300);
    EXPECT_GT(count("effects-flips"), 0);
    EXPECT_EQ(count("effects-runs-while-locked"), 0);
    expectEndInOrder(lines);
}

}  // namespace
