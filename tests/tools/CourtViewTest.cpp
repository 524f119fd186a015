// A stage of the project's own tree with four players, drawn by the program
// of tests/support/CourtViewScript.cpp and judged by statistics of its
// window's pixels (never by exact bytes): the court surface's colour covers
// a large share, and each player's shirt colour is there. The picture is
// kept in the build tree's artifacts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// Before the X11 headers, whose macros clash with its names.
#include "tools/writers/FullResourceTree.h"

#include "tests/runtime/file/FileFixture.h"
#include "tests/support/Display.h"
#include "tests/support/ProgramShot.h"
#include "tests/support/WindowCapture.h"

namespace {

TEST(CourtView, TheCourtFillsTheViewAndFourPlayersAreToldApart) {
    COURTSIDE_REQUIRE_DISPLAY();
    filetest::TempDir dir;
    const std::string ready = dir.path() + "/ready", stop = dir.path() + "/stop";
    testsupport::WindowImage shot =
        testsupport::shootWhenReady(COURT_VIEW_EXE, "court view", {{"COURT_READY", ready}, {"COURT_STOP", stop}}, ready, stop);
    ASSERT_TRUE(shot.ok());
    std::filesystem::create_directories(SCREENSHOT_DIR);
    shot.savePpm(std::string(SCREENSHOT_DIR) + "/court_view.ppm");
    const int stage = 3;
    long surface = 0, shirts[4] = {0, 0, 0, 0};
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const uint32_t c = shot.at(x, y);
            if (testsupport::chromaNear(c, resourcetree::surfaceColour(stage), 0.05)) ++surface;
            for (int p = 0; p < 4; ++p)
                if (testsupport::chromaNear(c, resourcetree::shirtColour(p), 0.04)) ++shirts[p];
        }
    // The shirts are told apart: no two within twice the tolerance.
    for (int p = 0; p < 4; ++p)
        for (int q = p + 1; q < 4; ++q)
            EXPECT_FALSE(testsupport::chromaNear(resourcetree::shirtColour(p) | 0xFF000000u, resourcetree::shirtColour(q), 0.08))
                << "characters " << p << " and " << q;
    const long all = static_cast<long>(shot.width) * shot.height;
    EXPECT_GT(surface, all / 5) << "court surface pixels: " << surface;
    for (int p = 0; p < 4; ++p) EXPECT_GT(shirts[p], 40) << "character " << p << "'s shirt";
}

}  // namespace
