// The real command runner starts programs from an argument vector.
#include "device/shell/Runner.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Runs real system programs and checks the runner's three ways of working. One call waits for the
// program and returns its exit status with the captured text, launching returns a positive handle
// that is later traded once for the status, and file writing puts new contents in place of old.
// All three refuse a relative path with -1.
TEST(Runner, RealRunnerPassesArgumentsWithoutAShell) {
    char out[64];
    const char* echo[] = {"/bin/echo", "a;b", "$HOME", "`x`", nullptr};
    EXPECT_EQ(device::realRunner().run(echo, out, sizeof(out)), 0);
    EXPECT_STREQ(out, "a;b $HOME `x`\n");
    const char* relative[] = {"echo", "x", nullptr};
    // The output buffer still holds the first command's text here, so the empty string shows that
    // a refused run clears it.
    EXPECT_EQ(device::realRunner().run(relative, out, sizeof(out)), -1);
    EXPECT_STREQ(out, "");
    const char* missing[] = {"/nonexistent/program", nullptr};
    EXPECT_NE(device::realRunner().run(missing, out, sizeof(out)), 0);
    const char* status[] = {"/bin/false", nullptr};
    // A null buffer of capacity 0 is accepted when only the exit status matters.
    EXPECT_EQ(device::realRunner().run(status, nullptr, 0), 1);
    // A long output is drained and cut.
    char small[4];
    const char* seq[] = {"/usr/bin/seq", "1", "20000", nullptr};
    EXPECT_EQ(device::realRunner().run(seq, small, sizeof(small)), 0);
    // Three characters and the terminator fill the four bytes. The numbers come to 108894 bytes,
    // more than a Linux pipe holds by default, so without draining the program would block and
    // never exit with 0.
    EXPECT_STREQ(small, "1\n2");
}

TEST(Runner, LaunchedProgramsAreCollectedLater) {
    const char* good[] = {"/bin/true", nullptr};
    const char* bad[] = {"/bin/false", nullptr};
    const char* relative[] = {"true", nullptr};
    int32_t a = device::realRunner().launch(good);
    int32_t b = device::realRunner().launch(bad);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    EXPECT_EQ(device::realRunner().launch(relative), -1);
    // The second program is collected first, so a handle must find its own status whatever the
    // launch order.
    EXPECT_EQ(device::realRunner().collect(b), 1);
    EXPECT_EQ(device::realRunner().collect(a), 0);
    EXPECT_EQ(device::realRunner().collect(a), -1) << "collected once";
    EXPECT_EQ(device::realRunner().collect(-1), -1);
}

TEST(Runner, WriteFileReplacesTheWholeFile) {
    char pattern[] = "/tmp/runner-write-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string dir = pattern;
    std::string path = dir + "/resolv.conf";
    {
        // The temporary stream closes at the end of this statement, so the old text is on disk
        // before the replacement. It is longer than the new text, so a leftover tail would show.
        std::ofstream(path) << "nameserver 9.9.9.9\nnameserver 9.9.9.10\nsearch lan\n";
    }
    const std::string text = "nameserver 1.2.3.4\n";
    EXPECT_EQ(device::realRunner().writeFile(path.c_str(), text.data(), uint32_t(text.size())), 0);
    std::ifstream in(path);
    std::string back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(back, text);
    EXPECT_FALSE(std::filesystem::exists(path + ".new"));
    EXPECT_EQ(device::realRunner().writeFile("relative", text.data(), 1), -1);
    EXPECT_EQ(device::realRunner().writeFile((dir + "/missing/x").c_str(), text.data(), 1), -1);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

}  // namespace
