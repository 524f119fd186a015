/*
 * Checks the parts of the engine that need no window: command line, executable directory, frame
 * rate, clock, flags, main loop and stop signals. The state is static in _sSystem, so tests set
 * the fields they depend on or call create() first. The loop tests steer from the execute hook,
 * which counts frames and at a chosen one raises a flag, terminates or sends a signal. Where a
 * signal ends the program, the test runs in a child process, and the parent judges its output and
 * the signal that ended it.
 */
#include <gtest/gtest.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "src/scene/Scene.h"
#include "src/system/MemoryManager.h"
#include "src/system/System.h"
#include "tests/src/system/Hooks.h"
#include "tests/support/Capture.h"

namespace {

struct CommandLineCase {
    std::vector<const char*> args;  // after the program name
    std::string expected;
};

// Builds an argument vector as main() receives it: program name first, and a closing null that the
// count leaves out. The result is returned as a string of its own, so two calls can be compared.
std::string commandLineOf(std::vector<const char*> args) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>("prog"));
    for (const char* a : args) argv.push_back(const_cast<char*>(a));
    argv.push_back(nullptr);
    sSystem_SetCommandLine(static_cast<int>(argv.size() - 1), argv.data());
    // The engine keeps the pointer itself, not a copy of the vector. It must not be followed once
    // this function has returned, for argv ends here.
    EXPECT_EQ(g_pCmdLineArray, argv.data());
    return _sSystem::getCommandLine();
}

TEST(SystemCommandLine, JoinsArgumentsWithSingleBlanks) {
    // A blank goes before each argument but the first, even when its neighbour is empty. A null
    // counts as an empty argument, so "a", null, "b" has two blanks, and an empty first argument
    // leaves a leading one.
    const std::vector<CommandLineCase> cases = {
        {{}, ""},
        {{"a", "b"}, "a b"},
        {{"a", nullptr, "b"}, "a  b"},
        {{"1360x768", "f0", "sy1"}, "1360x768 f0 sy1"},
        {{"", "x"}, " x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(commandLineOf(c.args), c.expected) << c.expected;
    }
}

TEST(SystemCommandLine, TakesWholeArgumentsWhileTheyFit) {
    // The length includes the terminator, so one character less is the longest line that fits.
    std::string fits(_sSystem::kCommandLineLength - 1, 'a');
    EXPECT_EQ(commandLineOf({fits.c_str()}), fits);

    // An argument that does not fit is left out whole, not cut.
    std::string tooLong(_sSystem::kCommandLineLength, 'b');
    EXPECT_EQ(commandLineOf({tooLong.c_str()}), "");

    // The blank before the second argument is what no longer fits.
    EXPECT_EQ(commandLineOf({fits.c_str(), "c"}), fits);
    // Joining stops at the first argument that does not fit: "y" would still have room after "x"
    // but is left out too.
    EXPECT_EQ(commandLineOf({"x", tooLong.c_str(), "y"}), "x");
}

TEST(SystemCommandLine, NullVectorLeavesTheLineAlone) {
    commandLineOf({"keep"});
    sSystem_SetCommandLine(0, nullptr);
    EXPECT_EQ(g_pCmdLineArray, nullptr);
    EXPECT_STREQ(_sSystem::getCommandLine(), "keep");
}

TEST(SystemExecPath, IsTheDirectoryOfTheExecutable) {
    char self[PATH_MAX];
    ASSERT_NE(realpath("/proc/self/exe", self), nullptr);
    std::string expected(self);
    // The directory carries no slash at its end. realpath gives an absolute path, so rfind always
    // finds one.
    expected.resize(expected.rfind('/'));

    // The program name differs in each round while the result must not: it comes from the running
    // executable, not from argv[0].
    for (const char* name : {"prog", "./some/dir/prog", "/elsewhere/prog"}) {
        char* argv[] = {const_cast<char*>(name), nullptr};
        // Emptied so that a call that wrote nothing could not pass on the value of the round
        // before.
        _sSystem::strExecPath[0] = '\0';
        sSystem_SetExecPath(1, argv);
        EXPECT_EQ(std::string(_sSystem::getWorkDirectory()), expected) << name;
    }
    // Without arguments the call must leave the right directory in place; the field still holds it
    // from the loop.
    sSystem_SetExecPath(0, nullptr);
    EXPECT_EQ(std::string(_sSystem::getWorkDirectory()), expected);
}

TEST(SystemExecPath, SetWorkDirectoryRefusesWhatDoesNotFit) {
    _sSystem::setWorkDirectory("/opt/game");
    EXPECT_STREQ(_sSystem::getWorkDirectory(), "/opt/game");
    // The longest path that fits is accepted, one character more is refused, and a refusal or a
    // null keeps the previous directory.
    std::string longest(_sSystem::kExecPathLength - 1, 'd');
    _sSystem::setWorkDirectory(longest.c_str());
    EXPECT_EQ(std::string(_sSystem::getWorkDirectory()), longest);
    std::string tooLong(_sSystem::kExecPathLength, 'e');
    _sSystem::setWorkDirectory(tooLong.c_str());
    EXPECT_EQ(std::string(_sSystem::getWorkDirectory()), longest);
    _sSystem::setWorkDirectory(nullptr);
    EXPECT_EQ(std::string(_sSystem::getWorkDirectory()), longest);
}

// A long title is cut, unlike a work directory, which is refused. Null empties the title instead
// of keeping the old one.
TEST(SystemTitle, IsCutToFit) {
    std::string tooLong(400, 't');
    _sSystem::setTitleName(tooLong.c_str());
    EXPECT_EQ(std::string(_sSystem::strTitleName), tooLong.substr(0, _sSystem::kTitleLength - 1));
    _sSystem::setTitleName(nullptr);
    EXPECT_STREQ(_sSystem::strTitleName, "");
}

// A sample is taken only when more than 1000 ms have passed since the last one; until then the
// last rate is returned. Frames are counted from the last sample too, so a call that takes none
// must not move the starting count.
TEST(SystemFps, SamplesOncePerSecondWithTheInjectedClock) {
    _sSystem::ulCount = 0;
    // First call: a rate over the whole clock value, which rounds to 0.
    EXPECT_EQ(sSystem_SampleFPS(50000), 0u);
    // Only 500 ms have passed, so these 30 frames stay uncounted until the sample at 51001, which
    // sees 60.
    _sSystem::ulCount = 30;
    EXPECT_EQ(sSystem_SampleFPS(50500), 0u);
    EXPECT_EQ(sSystem_SampleFPS(51000), 0u);  // exactly 1000 ms: no new sample
    _sSystem::ulCount = 60;
    EXPECT_EQ(sSystem_SampleFPS(51001), 60u);  // (60 * 1000 + 1000) / 1001
    _sSystem::ulCount = 90;
    EXPECT_EQ(sSystem_SampleFPS(51900), 60u);  // same value in between
    // 60 frames were counted at the last sample, so 150 - 60 = 90 fall into the 2000 ms since
    // then. 91000 / 2000 is 45.5, cut to 45.
    _sSystem::ulCount = 150;
    EXPECT_EQ(sSystem_SampleFPS(53001), 45u);  // (90 * 1000 + 1000) / 2000
}

TEST(SystemFps, SurvivesTheClockWrapping) {
    _sSystem::ulCount = 0;
    // Only sets the starting point. Its result depends on samples taken earlier in the process and
    // is not checked.
    sSystem_SampleFPS(0xFFFFFF00u);
    _sSystem::ulCount = 120;
    // 0xFFFFFF00 + 2000 wraps; the difference is still 2000 ms.
    EXPECT_EQ(sSystem_SampleFPS(0xFFFFFF00u + 2000u), 60u);
}

TEST(SystemHelpers, U32ToBitStr) {
    // The highest bit comes first, in groups of eight. 0x00A5C300 shows the order of the bytes: A5
    // is 10100101 and C3 is 11000011.
    const std::pair<uint32_t, const char*> cases[] = {
        {0x80000001u, "10000000.00000000.00000000.00000001"},
        {0u, "00000000.00000000.00000000.00000000"},
        {0xFFFFFFFFu, "11111111.11111111.11111111.11111111"},
        {0x00A5C300u, "00000000.10100101.11000011.00000000"},
    };
    for (const auto& [value, text] : cases) {
        const char* s = _sSystem::u32ToBitStr(value);
        EXPECT_STREQ(s, text);
        // 32 digits and 3 dots.
        EXPECT_EQ(std::strlen(s), 35u);
    }
}

TEST(SystemHelpers, StrlenAndStrcpyTakeNull) {
    EXPECT_EQ(_sSystem::strlen(nullptr), 0u);
    EXPECT_EQ(_sSystem::strlen("abc"), 3u);
    char buffer[8] = "old";
    // A null destination returns null. A null source empties the destination, so the old text does
    // not survive.
    EXPECT_EQ(_sSystem::strcpy(nullptr, "x"), nullptr);
    EXPECT_EQ(_sSystem::strcpy(buffer, nullptr), buffer);
    EXPECT_STREQ(buffer, "");
    EXPECT_STREQ(_sSystem::strcpy(buffer, "new"), "new");
}

TEST(SystemClock, HighPrecisionIsWholeMillisecondsUnlessAsked) {
    // Whole milliseconds times 1000, wrapping at 32 bits like the rest.
    _sSystem::ulFlags = 0;
    for (int i = 0; i < 50; ++i) {
        uint32_t us = _sSystem::getTimeHighPrec();
        uint32_t ms = _sSystem::getTime();
        // The microseconds are read first, so the later milliseconds can only be equal or ahead.
        // With us = 5000 and ms = 7 the difference is 2000. A remainder would mean that the first
        // value had a part below a millisecond. Unsigned subtraction keeps this right when the
        // product wraps.
        uint32_t ahead = ms * 1000u - us;  // the milliseconds between the two reads
        EXPECT_EQ(ahead % 1000u, 0u);
        // Allows up to a second between the two reads, for a busy machine.
        EXPECT_LT(ahead, 1000u * 1000u);
    }
}

TEST(SystemLifeCycle, CreateSetsTheDefaults) {
    // Each field gets a value other than its default, so an expected default proves that create()
    // wrote it.
    _sSystem::ulFlags = 0xFFFFFFFFu;
    _sSystem::ulCount = 7;
    _sSystem::ulWindowSizeX = 1;
    _sSystem::ulIntervalCount = 0;
    _sSystem::setTitleName("x");
    _sScene::ulFSAASample = 4;
    _sSystem::create();
    EXPECT_EQ(_sSystem::ulFlags.load(), 0x20u);
    EXPECT_EQ(_sSystem::ulCount.load(), 0u);
    EXPECT_EQ(_sSystem::ulWindowSizeX, 640u);
    EXPECT_EQ(_sSystem::ulWindowSizeY, 480u);
    EXPECT_EQ(_sSystem::ulIntervalCount, 1u);
    EXPECT_STREQ(_sSystem::strTitleName, " qv client.");
    EXPECT_EQ(_sScene::ulFSAASample, 0u);
}

TEST(SystemLifeCycle, EnableIniFileTogglesItsFlag) {
    _sSystem::create();
    _sSystem::enableIniFile(false);
    // The added bit is set while the ini file is off, so enabling clears it and leaves the default
    // 0x20 alone.
    EXPECT_EQ(_sSystem::ulFlags.load(), 0x2000020u);
    _sSystem::enableIniFile(true);
    EXPECT_EQ(_sSystem::ulFlags.load(), 0x20u);
}

int preSceneCalls = 0;
void countPreScene(void*) { ++preSceneCalls; }

TEST(SystemExecute, FlagSkipSceneRunsTheHookButNoScene) {
    _sSystem::create();
    _sScene::setPreSceneCallBack(countPreScene, nullptr);
    _sSystem::execute();
    EXPECT_EQ(preSceneCalls, 1);
    EXPECT_EQ(testhooks::executeCalls, 1);

    // Has to follow create(), which resets the flags.
    _sSystem::ulFlags |= _sSystem::FLAG_SKIP_SCENE;
    _sSystem::execute();
    EXPECT_EQ(preSceneCalls, 1);
    EXPECT_EQ(testhooks::executeCalls, 2);
    // The registration is static and would reach into later tests.
    _sScene::setPreSceneCallBack(nullptr, nullptr);
}

TEST(SystemTerminate, RunsTheHookFirstAndMarksTheEngineLast) {
    _sSystem::create();
    // Gives terminate() a partition to release, which the null check below relies on.
    _sMemoryManager::initializePartition(4096);
    // Starts as true so that a hook that never ran fails the test. Being static, it can be used in
    // the lambda without a capture.
    static bool terminatedDuringHook = true;
    testhooks::onTerminate = [] { terminatedDuringHook = _sSystem::ulFlags & _sSystem::FLAG_TERMINATED; };
    _sSystem::terminate();
    EXPECT_EQ(testhooks::terminateCalls, 1);
    EXPECT_FALSE(terminatedDuringHook);
    EXPECT_TRUE(_sSystem::ulFlags & _sSystem::FLAG_TERMINATED);
    EXPECT_EQ(_sMemoryManager::pPartitionBuffer, nullptr);
    EXPECT_EQ(_sSystem::pThreadPool, nullptr);
}

TEST(SystemMainLoop, TerminateRequestRunsTerminateAndEnds) {
    _sSystem::create();
    // A hook that asks for the end on its third frame.
    testhooks::onExecute = [] {
        // The request comes in the middle of the third frame; that frame is finished, and no
        // fourth one starts.
        if (testhooks::executeCalls == 3) _sSystem::ulFlags |= _sSystem::FLAG_TERMINATE_REQUEST;
    };
    sSystem_MainLoop();
    EXPECT_EQ(testhooks::executeCalls, 3);
    EXPECT_EQ(testhooks::terminateCalls, 1);
    EXPECT_TRUE(_sSystem::ulFlags & _sSystem::FLAG_TERMINATED);
    testhooks::onExecute = nullptr;
}

TEST(SystemMainLoop, EndsAfterTheFrameInWhichTheHookTerminated) {
    _sSystem::create();
    testhooks::onExecute = [] {
        if (testhooks::executeCalls == 2) _sSystem::terminate();
    };
    sSystem_MainLoop();
    EXPECT_EQ(testhooks::executeCalls, 2);
    // One call, not two: the loop sees that the hook has terminated the engine and does not do it
    // again.
    EXPECT_EQ(testhooks::terminateCalls, 1);
    testhooks::onExecute = nullptr;
}

TEST(SystemMainLoop, AStopSignalEndsItBeforeTheNextFrame) {
    // The expected text holds the frames run, the terminate hooks run and the signal number. A
    // caught signal ends the loop after frame 2 without terminate. An ignored one lets it run to
    // the request in frame 5, which does terminate, and the number stays 0.
    const struct {
        int signal;
        bool ignoredAtStart;
        const char* said;
    } cases[] = {
        {SIGINT, false, "2 0 2\n"},
        {SIGTERM, false, "2 0 15\n"},
        {SIGHUP, false, "2 0 1\n"},
        // Ignored by whoever started the program: it stays ignored.
        {SIGHUP, true, "5 1 0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signal);
        auto child = testsupport::runInChild([&c] {
            // Has to come before the handlers are installed, since that is when an ignored signal
            // must be noticed and left alone.
            if (c.ignoredAtStart) signal(c.signal, SIG_IGN);
            sSystem_CatchStopSignals();
            _sSystem::create();
            // Static, so the hook can read it without a capture.
            static int stop;
            stop = c.signal;
            testhooks::onExecute = [] {
                if (testhooks::executeCalls == 2) raise(stop);
                // Ends the loop when the signal is ignored; otherwise that case would run forever.
                if (testhooks::executeCalls == 5) _sSystem::ulFlags |= _sSystem::FLAG_TERMINATE_REQUEST;
            };
            sSystem_MainLoop();
            std::printf("%d %d %d\n", testhooks::executeCalls, testhooks::terminateCalls, sSystem_StopSignal());
            // A process ended by a signal does not flush its streams, so the line would be lost
            // without this.
            std::fflush(stdout);
            // The end of the program: by the signal that came.
            sSystem_EndOnStopSignal();
        });
        EXPECT_EQ(child.output, c.said);
        EXPECT_EQ(child.signalled, !c.ignoredAtStart);
        if (!c.ignoredAtStart) {
            EXPECT_EQ(child.signal, c.signal);
        }
    }
}

// Signals after the first, of any kind, wait for the display and the
// outputs to be put back; the program then ends by the first.
TEST(SystemMainLoop, FurtherStopSignalsWaitForTheRestoreToEnd) {
    auto child = testsupport::runInChild([] {
        sSystem_CatchStopSignals();
        _sSystem::create();
        testhooks::onExecute = [] {
            if (testhooks::executeCalls != 2) return;
            // The handler must stay in place after the first signal. With the default action back,
            // the second one would end the child before it printed anything.
            raise(SIGTERM);
            raise(SIGTERM);
            raise(SIGINT);
        };
        sSystem_MainLoop();
        // Comes after the loop, when the end is already settled; it must neither end the child nor
        // replace the 15 that was recorded.
        raise(SIGHUP);
        std::printf("%d %d\n", testhooks::executeCalls, sSystem_StopSignal());
        std::fflush(stdout);
        sSystem_EndOnStopSignal();
        // Shows up in the output only if the call above returns.
        std::printf("not ended\n");
    });
    EXPECT_EQ(child.output, "2 15\n");
    EXPECT_TRUE(child.signalled);
    EXPECT_EQ(child.signal, SIGTERM);
}

TEST(SystemExitWait, IsSkippedOnlyForTheTestHarness) {
    // The harness may have set the variable for this process, so the unset case has to be made
    // first. Of the values tried, only "1" skips the wait; "0" does not.
    unsetenv("COURTSIDE_TEST_NO_EXIT_WAIT");
    EXPECT_FALSE(sSystem_SkipExitWait());
    setenv("COURTSIDE_TEST_NO_EXIT_WAIT", "0", 1);
    EXPECT_FALSE(sSystem_SkipExitWait());
    setenv("COURTSIDE_TEST_NO_EXIT_WAIT", "1", 1);
    EXPECT_TRUE(sSystem_SkipExitWait());
    unsetenv("COURTSIDE_TEST_NO_EXIT_WAIT");
}

}  // namespace
