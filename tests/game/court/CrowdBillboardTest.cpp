// The crowd's billboards on the display: the program of tests/support/
// CrowdBillboardScript.cpp draws a block whose index buffer the crowd wrote
// for its camera; the window is judged by where its pixels differ from the
// clear colour.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/runtime/file/FileFixture.h"
#include "tests/support/Display.h"
#include "tests/support/ProgramShot.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// Pixels unlike the clear colour 0x305070 in each half of the window.
struct Lit {
    long left = 0;   // group 1's place, around x = 88
    long right = 0;  // group 0's place, around x = 552
};

class CrowdBillboards : public ::testing::Test {
protected:
    void SetUp() override { COURTSIDE_REQUIRE_DISPLAY(); }

    Lit shoot(const std::string& mode) {
        const std::string ready = dir_.path() + "/ready-" + mode;
        const std::string stop = dir_.path() + "/stop-" + mode;
        const testsupport::WindowImage shot = testsupport::shootWhenReady(
            CROWD_BILLBOARD_EXE, "crowd billboards",
            {{"CROWD_MODE", mode}, {"CROWD_READY", ready}, {"CROWD_STOP", stop}}, ready, stop);
        Lit lit;
        EXPECT_TRUE(shot.ok());
        if (!shot.ok()) return lit;
        shot.savePpm(dir_.path() + "/crowd-" + mode + ".ppm");
        EXPECT_EQ(kWidth, shot.width);
        EXPECT_EQ(kHeight, shot.height);
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x) {
                const uint32_t c = shot.at(x, y);
                const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
                if (std::abs(r - 0x30) + std::abs(g - 0x50) + std::abs(b - 0x70) < 24) continue;
                if (x < kWidth / 2) ++lit.left;
                else ++lit.right;
            }
        return lit;
    }

    filetest::TempDir dir_;
};

// Seen from +x, the group facing +x shows and the one facing -x does not.
TEST_F(CrowdBillboards, OnlyTheGroupFacingTheCameraLightsPixels) {
    const Lit lit = shoot("facing");
    EXPECT_GT(lit.right, 1000);
    EXPECT_EQ(0, lit.left);
}

// Variant 0 of every group: the one facing away shows too.
TEST_F(CrowdBillboards, AResetDrawsEveryGroup) {
    const Lit lit = shoot("reset");
    EXPECT_GT(lit.right, 1000);
    EXPECT_GT(lit.left, 1000);
}

}  // namespace
