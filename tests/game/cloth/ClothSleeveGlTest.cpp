// The player cloth's sleeve on screen: the program of tests/support/
// ClothSleeveScript.cpp draws a skinned costume sleeve once as skinned and
// once with the cloth writing moved positions into its batches. The cloth's
// vertex copies name the palette's closing identity, so what it writes must
// draw where written, never skinned again by the arm's matrix. Judged by
// the box and centre of the pixels that are not the clear colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "tests/runtime/file/FileFixture.h"
#include "tests/support/Display.h"
#include "tests/support/ProgramShot.h"

namespace {

constexpr uint32_t kClear = 0x305070;
constexpr int kWidth = 640;
constexpr int kHeight = 480;

// The drawn pixels: their count, bounding box and centre.
struct Drawn {
    long count = 0;
    int left = kWidth, right = -1, top = kHeight, bottom = -1;
    double cx = 0, cy = 0;
};

Drawn drawn(const testsupport::WindowImage& shot) {
    Drawn d;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            if (shot.at(x, y) == kClear) continue;
            ++d.count;
            d.left = std::min(d.left, x);
            d.right = std::max(d.right, x);
            d.top = std::min(d.top, y);
            d.bottom = std::max(d.bottom, y);
            d.cx += x + 0.5;
            d.cy += y + 0.5;
        }
    if (d.count > 0) {
        d.cx /= static_cast<double>(d.count);
        d.cy /= static_cast<double>(d.count);
    }
    return d;
}

// Window pixel of a point of the plane z = 0 seen from (0, 0, 10).
double pixelX(double x) {
    const double t = std::tan(0.78539816 / 2.0);
    return (x / (10.0 * t * kWidth / kHeight) + 1.0) * 0.5 * kWidth;
}
double pixelY(double y) {
    const double t = std::tan(0.78539816 / 2.0);
    return (1.0 - y / (10.0 * t)) * 0.5 * kHeight;
}

// The sleeve's rectangle in world units: x from left to left + 0.75, y from
// top down to top - 1.75.
void expectSleeveAt(const Drawn& d, double left, double top, const char* what) {
    const double x0 = pixelX(left), x1 = pixelX(left + 0.75);
    const double y0 = pixelY(top), y1 = pixelY(top - 1.75);
    EXPECT_NEAR(d.left, x0, 3.0) << what;
    EXPECT_NEAR(d.right + 1, x1, 3.0) << what;
    EXPECT_NEAR(d.top, y0, 3.0) << what;
    EXPECT_NEAR(d.bottom + 1, y1, 3.0) << what;
    const double area = (x1 - x0) * (y1 - y0);
    EXPECT_NEAR(static_cast<double>(d.count), area, 0.1 * area) << what;
}

class ClothSleeve : public ::testing::Test {
protected:
    void SetUp() override { COURTSIDE_REQUIRE_DISPLAY(); }

    Drawn shoot(const std::string& mode) {
        const std::string ready = dir_.path() + "/ready-" + mode;
        const std::string stop = dir_.path() + "/stop-" + mode;
        const testsupport::WindowImage shot = testsupport::shootWhenReady(
            CLOTH_SLEEVE_EXE, "cloth sleeve", {{"CLOTH_MODE", mode}, {"CLOTH_READY", ready}, {"CLOTH_STOP", stop}},
            ready, stop);
        EXPECT_TRUE(shot.ok());
        if (shot.ok()) shot.savePpm(dir_.path() + "/sleeve-" + mode + ".ppm");
        EXPECT_EQ(shot.width, kWidth);
        EXPECT_EQ(shot.height, kHeight);
        return drawn(shot);
    }

    filetest::TempDir dir_;
};

TEST_F(ClothSleeve, ClothWrittenVerticesDrawWhereWrittenNotSkinnedAgain) {
    // Bind pose at x -1.5, the arm's matrix moves it by 2.
    const Drawn skinned = shoot("skin");
    ASSERT_GT(skinned.count, 0);
    expectSleeveAt(skinned, 0.5, 1.5, "skinned");

    // The cloth wrote the skinned pose moved down by 1.5: drawn there, not
    // moved by the arm once more (which would put it at x 2.5).
    const Drawn cloth = shoot("cloth");
    ASSERT_GT(cloth.count, 0);
    expectSleeveAt(cloth, 0.5, 0.0, "cloth");
    EXPECT_NEAR(cloth.cx, skinned.cx, 3.0);
    EXPECT_NEAR(cloth.cy - skinned.cy, pixelY(-1.5) - pixelY(0.0), 3.0);
}

}  // namespace
