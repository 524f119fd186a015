// The emulated shell's touch: the cabinet's /tmp and /var/tmp are folders of
// the state directory, and nothing outside them is touched.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "emu/board/Cabinet.h"
#include "emu/shell/Shell.h"

namespace {

// Runs touch by its own path and through busybox, then looks for the files on the host under the
// state directory.
TEST(ShellTouch, MarkerLandsInTheStateDirectory) {
    char pattern[] = "/tmp/emu-touch-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string dir = pattern;
    {
        emu::Cabinet cabinet;
        ASSERT_TRUE(cabinet.open(dir.c_str()));
        emu::Shell shell(cabinet);
        // create_directory makes one level only, so this relies on open() having made the tmp
        // folder.
        std::filesystem::create_directory(dir + "/tmp/vornboot");
        const char* touch[] = {"/bin/touch", "/tmp/vornboot/test", nullptr};
        EXPECT_EQ(shell.run(touch, nullptr, 0), 0);
        EXPECT_TRUE(std::filesystem::is_regular_file(dir + "/tmp/vornboot/test"));
        const char* busybox[] = {"/bin/busybox", "touch", "/var/tmp/warning", nullptr};
        EXPECT_EQ(shell.run(busybox, nullptr, 0), 0);
        EXPECT_TRUE(std::filesystem::is_regular_file(dir + "/var/tmp/warning"));
        const char* outside[] = {"/bin/touch", "/etc/emu-touch-test", nullptr};
        EXPECT_EQ(shell.run(outside, nullptr, 0), 1);
        // The path begins with /tmp but climbs out of it, so comparing the beginning alone would
        // let it through.
        const char* back[] = {"/bin/touch", "/tmp/../x", nullptr};
        EXPECT_EQ(shell.run(back, nullptr, 0), 1);
        EXPECT_FALSE(std::filesystem::exists("/etc/emu-touch-test"));
    }
    // The cabinet has gone with the block above, so nothing holds the directory when it is
    // removed.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

}  // namespace
