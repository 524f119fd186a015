// The command runner: the real one starts programs from an argument vector,
// and an installed source stands in for it while it hands out a runner.
#include "device/shell/Runner.h"

#include <gtest/gtest.h>

namespace {

TEST(Runner, RealRunnerPassesArgumentsWithoutAShell) {
    char out[64];
    const char* echo[] = {"/bin/echo", "a;b", "$HOME", "`x`", nullptr};
    EXPECT_EQ(device::realRunner().run(echo, out, sizeof(out)), 0);
    EXPECT_STREQ(out, "a;b $HOME `x`\n");
    const char* relative[] = {"echo", "x", nullptr};
    EXPECT_EQ(device::realRunner().run(relative, out, sizeof(out)), -1);
    EXPECT_STREQ(out, "");
    const char* missing[] = {"/nonexistent/program", nullptr};
    EXPECT_NE(device::realRunner().run(missing, out, sizeof(out)), 0);
    const char* status[] = {"/bin/false", nullptr};
    EXPECT_EQ(device::realRunner().run(status, nullptr, 0), 1);
    // A long output is drained and cut.
    char small[4];
    const char* seq[] = {"/usr/bin/seq", "1", "20000", nullptr};
    EXPECT_EQ(device::realRunner().run(seq, small, sizeof(small)), 0);
    EXPECT_STREQ(small, "1\n2");
}

class Answering final : public device::CommandRunner {
public:
    int32_t run(const char* const*, char* output, uint32_t capacity) override {
        if (output && capacity) output[0] = 0;
        return 7;
    }
    int32_t start(const char* const*) override { return 0; }
    bool exists(const char*) override { return true; }
    int32_t readFile(const char*, char* buffer, uint32_t capacity) override {
        if (buffer && capacity) buffer[0] = 0;
        return 0;
    }
};

Answering g_answering;
bool g_standIn = false;

device::CommandRunner* source() { return g_standIn ? &g_answering : nullptr; }

TEST(Runner, AnInstalledSourceStandsInWhileItHandsOutARunner) {
    struct Case {
        bool installed;
        bool standIn;
        bool answered;
    } cases[] = {{false, true, false}, {true, false, false}, {true, true, true}, {false, false, false}};
    for (const Case& c : cases) {
        device::setRunnerSource(c.installed ? &source : nullptr);
        g_standIn = c.standIn;
        const char* argv[] = {"/bin/false", nullptr};
        EXPECT_EQ(&device::runner() == &g_answering, c.answered) << c.installed << c.standIn;
        EXPECT_EQ(device::runner().run(argv, nullptr, 0), c.answered ? 7 : 1) << c.installed << c.standIn;
    }
    device::setRunnerSource(nullptr);
}

}  // namespace
