// A picture program's window grabbed once its picture stands: the program
// is started with the environment given (which names its ready and stop
// files), the window of the title is awaited, then the ready file (bounded:
// the programs end by themselves after their own frame limit, and this wait
// ends first); the window is grabbed from the test's own connection, the
// stop file written and the exit awaited. Failures are reported to the
// running test; the image is empty when the window could not be read.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/WindowCapture.h"
#include "tests/support/X11Window.h"

namespace testsupport {

inline WindowImage shootWhenReady(const std::string& program, const std::string& title,
                                  const std::vector<std::pair<std::string, std::string>>& env,
                                  const std::string& ready, const std::string& stop, int status = 5) {
    auto exists = [](const std::string& path) {
        struct stat st;
        return ::stat(path.c_str(), &st) == 0;
    };
    X11Program x;
    EXPECT_TRUE(x.ok());
    EXPECT_TRUE(x.start(program, {}, env));
    const Window window = x.waitForWindow(title);
    EXPECT_NE(window, 0u) << x.standardError();
    for (int i = 0; i < 600 && window != 0 && !exists(ready); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(exists(ready)) << x.standardError();
    WindowImage shot;
    if (window != 0) shot = captureWindow(x.display(), window);
    std::ofstream(stop).put('\n');
    const ProgramExit end = x.waitExit();
    EXPECT_FALSE(end.timedOut);
    EXPECT_EQ(end.status, status) << x.standardError();
    return shot;
}

}  // namespace testsupport
