// The real command runner starts programs from an argument vector.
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

}  // namespace
