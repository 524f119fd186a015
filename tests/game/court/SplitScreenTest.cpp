// The director's split screen on the display: the program of tests/support/
// SplitScreenScript.cpp shows view 1 (a red sphere) and view 2 (a blue one)
// through the passes and viewports the game root uses; its window, grabbed
// from the test's own connection, is judged by statistics of its pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/runtime/file/FileFixture.h"
#include "tests/support/Display.h"
#include "tests/support/ProgramShot.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

int red(uint32_t c) { return static_cast<int>((c >> 16) & 0xFF); }
int green(uint32_t c) { return static_cast<int>((c >> 8) & 0xFF); }
int blue(uint32_t c) { return static_cast<int>(c & 0xFF); }

// The pixels of one sphere's colour: their count, bounding box and centre.
struct Disk {
    long count = 0;
    int left = kWidth, right = -1, top = kHeight, bottom = -1;
    double cx = 0, cy = 0;
    void add(int x, int y) {
        ++count;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        cx += x;
        cy += y;
    }
    void finish() {
        if (count == 0) return;
        cx /= static_cast<double>(count);
        cy /= static_cast<double>(count);
    }
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

struct Picture {
    Disk red, blue;
};

class SplitScreen : public ::testing::Test {
protected:
    void SetUp() override { COURTSIDE_REQUIRE_DISPLAY(); }

    Picture shoot(const std::string& mode) {
        const std::string ready = dir_.path() + "/ready-" + mode;
        const std::string stop = dir_.path() + "/stop-" + mode;
        const testsupport::WindowImage shot = testsupport::shootWhenReady(
            SPLIT_SCREEN_EXE, "split screen", {{"SPLIT_MODE", mode}, {"SPLIT_READY", ready}, {"SPLIT_STOP", stop}},
            ready, stop);
        Picture p;
        EXPECT_TRUE(shot.ok());
        if (!shot.ok()) return p;
        shot.savePpm(dir_.path() + "/split-" + mode + ".ppm");
        EXPECT_EQ(kWidth, shot.width);
        EXPECT_EQ(kHeight, shot.height);
        // Lit red and blue stand apart from the clear colour 0x305070.
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x) {
                const uint32_t c = shot.at(x, y);
                if (red(c) > 120 && green(c) < 60 && blue(c) < 60) p.red.add(x, y);
                if (blue(c) > 150 && green(c) < 60 && red(c) < 60) p.blue.add(x, y);
            }
        p.red.finish();
        p.blue.finish();
        return p;
    }

    filetest::TempDir dir_;
};

TEST_F(SplitScreen, ViewOneShowsOnTheLeftAndViewTwoOnTheRight) {
    const Picture p = shoot("split");
    ASSERT_GT(p.red.count, 1000);
    ASSERT_GT(p.blue.count, 1000);
    // Each view centred in its half, nothing crossing the middle.
    EXPECT_LT(p.red.right, kWidth / 2);
    EXPECT_GE(p.blue.left, kWidth / 2);
    EXPECT_NEAR(kWidth / 4.0, p.red.cx, 8.0);
    EXPECT_NEAR(kWidth * 3 / 4.0, p.blue.cx, 8.0);
    EXPECT_NEAR(kHeight / 2.0, p.red.cy, 8.0);
    EXPECT_NEAR(kHeight / 2.0, p.blue.cy, 8.0);
    // Round in both: the aspect is that of half the window.
    EXPECT_NEAR(1.0, p.red.width() / static_cast<double>(p.red.height()), 0.08);
    EXPECT_NEAR(1.0, p.blue.width() / static_cast<double>(p.blue.height()), 0.08);
}

TEST_F(SplitScreen, EndingTheSplitRestoresTheFullView) {
    const Picture p = shoot("ended");
    ASSERT_GT(p.red.count, 1000);
    EXPECT_EQ(0, p.blue.count);
    EXPECT_NEAR(kWidth / 2.0, p.red.cx, 8.0);
    EXPECT_NEAR(kHeight / 2.0, p.red.cy, 8.0);
    EXPECT_NEAR(1.0, p.red.width() / static_cast<double>(p.red.height()), 0.08);
}

}  // namespace
