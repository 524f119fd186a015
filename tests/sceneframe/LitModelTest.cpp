// The first lit model on screen: the program of tests/support/
// LitModelScript.cpp draws a red sphere through the renderer hub, and its
// window, grabbed from the test's own connection, is judged by statistics
// of its pixels (never by exact bytes).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/support/Display.h"
#include "tests/support/ProgramShot.h"
#include "tests/runtime/file/FileFixture.h"
#include "tests/support/WindowCapture.h"
#include "tests/support/X11Window.h"

namespace {

constexpr uint32_t kClear = 0x305070;
constexpr int kWidth = 640;
constexpr int kHeight = 480;

int red(uint32_t c) { return static_cast<int>((c >> 16) & 0xFF); }
int green(uint32_t c) { return static_cast<int>((c >> 8) & 0xFF); }
int blue(uint32_t c) { return static_cast<int>(c & 0xFF); }

// The sphere of radius 1 seen from 5 units with a 45-degree field of view:
// its outline's half angle is asin(1 / 5), projected onto the screen's
// half height of 240 pixels.
double diskRadius() {
    const double half = std::asin(1.0 / 5.0);
    return std::tan(half) / std::tan(0.78539816 / 2.0) * (kHeight / 2.0);
}

struct Quarters {
    double upperLeft = 0, upperRight = 0, lowerLeft = 0, lowerRight = 0;
};

class LitModel : public ::testing::Test {
protected:
    void SetUp() override { COURTSIDE_REQUIRE_DISPLAY(); }

    // Runs the program with the light on the side, grabs its window after
    // ten frames with the model and ends it.
    testsupport::WindowImage shoot(const char* side, int grafts = 0, const char* glare = "", const char* option = "") {
        const std::string run = std::string(side) + "-" + std::to_string(grafts) + "-" + glare + "-" + option;
        const std::string ready = dir_.path() + "/ready-" + run;
        const std::string stop = dir_.path() + "/stop-" + run;
        testsupport::WindowImage shot = testsupport::shootWhenReady(LIT_MODEL_EXE, "lit model",
                                                                    {{"LIT_LIGHT", side},
                                                                     {"LIT_READY", ready},
                                                                     {"LIT_STOP", stop},
                                                                     {"LIT_GRAFT", grafts > 0 ? std::to_string(grafts) : ""},
                                                                     {"LIT_GLARE", glare},
                                                                     {"LIT_SCENE", *option != 0 ? "shadow" : ""},
                                                                     {"LIT_OPTION", option}},
                                                                    ready, stop);
        if (shot.ok()) shot.savePpm(dir_.path() + "/lit-" + run + ".ppm");
        return shot;
    }

    // The disk's statistics, checked for every run; the quarters' mean
    // brightness (R + G + B) of the disk's pixels returned.
    Quarters judge(const testsupport::WindowImage& shot) {
        EXPECT_EQ(shot.width, kWidth);
        EXPECT_EQ(shot.height, kHeight);
        const double cx = kWidth / 2.0, cy = kHeight / 2.0, r = diskRadius();
        const double floorRed = 0.8 * 0.1 * 255.0 - 3.0;  // ambient x diffuse, less rounding
        double outside[3] = {0, 0, 0};
        long outsideCount = 0, inside = 0, insideGood = 0, changed = 0, darker = 0;
        double sum[4] = {0, 0, 0, 0};
        long count[4] = {0, 0, 0, 0};
        for (int y = 0; y < shot.height; ++y) {
            for (int x = 0; x < shot.width; ++x) {
                const uint32_t c = shot.at(x, y);
                const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
                if (c != kClear) ++changed;
                if (d > r + 4) {
                    outside[0] += red(c);
                    outside[1] += green(c);
                    outside[2] += blue(c);
                    ++outsideCount;
                } else if (d < r - 4) {
                    ++inside;
                    if (c != kClear && red(c) > 2 * green(c) && red(c) > 2 * blue(c)) ++insideGood;
                    if (red(c) < floorRed) ++darker;
                    const int q = (y < cy ? 0 : 2) + (x < cx ? 0 : 1);
                    sum[q] += red(c) + green(c) + blue(c);
                    ++count[q];
                }
            }
        }
        const uint32_t clearChannels[3] = {0x30, 0x50, 0x70};
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(outside[k] / static_cast<double>(outsideCount), clearChannels[k], 2.0) << "channel " << k;
        EXPECT_GE(static_cast<double>(insideGood), 0.98 * static_cast<double>(inside));
        const double area = 3.14159265358979 * r * r;
        EXPECT_NEAR(static_cast<double>(changed), area, 0.05 * area);
        EXPECT_EQ(darker, 0);
        Quarters q;
        q.upperLeft = sum[0] / static_cast<double>(count[0]);
        q.upperRight = sum[1] / static_cast<double>(count[1]);
        q.lowerLeft = sum[2] / static_cast<double>(count[2]);
        q.lowerRight = sum[3] / static_cast<double>(count[3]);
        return q;
    }

    filetest::TempDir dir_;
};

TEST_F(LitModel, ALitSphereWhoseBrightQuarterFollowsTheLight) {
    const testsupport::WindowImage left = shoot("left");
    ASSERT_TRUE(left.ok());
    const Quarters fromLeft = judge(left);
    EXPECT_GE(fromLeft.upperLeft, 1.5 * fromLeft.lowerRight);

    const testsupport::WindowImage right = shoot("right");
    ASSERT_TRUE(right.ok());
    const Quarters fromRight = judge(right);
    EXPECT_GE(fromRight.upperRight, 1.5 * fromRight.lowerLeft);
    EXPECT_LT(fromRight.upperLeft, fromLeft.upperLeft);
}

}  // namespace

namespace {

// Costume changes: every update phase for 40 frames replaces the model's
// sub-tree while the frame before renders (the graft waits for that render
// before the old nodes and their companions go); the sanitizers watch, the
// object keeps exactly one model (else status 7) and the picture is whole.
TEST_F(LitModel, SubTreesReplacedWhileFramesRenderKeepTheModelDrawn) {
    const testsupport::WindowImage shot = shoot("left", 40);
    ASSERT_TRUE(shot.ok());
    const Quarters q = judge(shot);
    EXPECT_GE(q.upperLeft, 1.5 * q.lowerRight);
}

}  // namespace

namespace {

// The shadow scene of the script: a sphere 1.5 above a grey floor, lit from
// straight above, seen from (0, 4, 7) towards (0, 0.5, 0). The floor just in
// front of the point under the sphere is compared with open floor to both
// sides, by the mean brightness of small patches.
struct ShadowShot {
    double under = 0;
    double open = 0;
};

// Window pixel of a world point through the script's camera.
void project(const double (&p)[3], double& px, double& py) {
    const double eye[3] = {0, 4, 7}, target[3] = {0, 0.5, 0};
    double f[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
    const double fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    for (double& v : f) v /= fl;
    // side = f x up, up' = side x f.
    double side[3] = {-f[2], 0, f[0]};
    const double sl = std::sqrt(side[0] * side[0] + side[2] * side[2]);
    for (double& v : side) v /= sl;
    const double up[3] = {side[1] * f[2] - side[2] * f[1], side[2] * f[0] - side[0] * f[2],
                          side[0] * f[1] - side[1] * f[0]};
    const double d[3] = {p[0] - eye[0], p[1] - eye[1], p[2] - eye[2]};
    const double x = side[0] * d[0] + side[1] * d[1] + side[2] * d[2];
    const double y = up[0] * d[0] + up[1] * d[1] + up[2] * d[2];
    const double z = f[0] * d[0] + f[1] * d[1] + f[2] * d[2];
    const double t = std::tan(0.78539816 / 2.0);
    px = (x / (z * t * kWidth / kHeight) + 1.0) * 0.5 * kWidth;
    py = (1.0 - y / (z * t)) * 0.5 * kHeight;
}

double patch(const testsupport::WindowImage& shot, const double (&p)[3]) {
    double px = 0, py = 0;
    project(p, px, py);
    double sum = 0;
    int n = 0;
    for (int y = static_cast<int>(py) - 3; y <= static_cast<int>(py) + 3; ++y)
        for (int x = static_cast<int>(px) - 3; x <= static_cast<int>(px) + 3; ++x) {
            const uint32_t c = shot.at(x, y);
            sum += red(c) + green(c) + blue(c);
            ++n;
        }
    return sum / n;
}

ShadowShot judgeShadow(const testsupport::WindowImage& shot) {
    ShadowShot s;
    s.under = patch(shot, {0, 0, 0.5});
    s.open = 0.5 * (patch(shot, {2.5, 0, 0.5}) + patch(shot, {-2.5, 0, 0.5}));
    // Open floor is lit: far from the clear colour's 0x30 + 0x50 + 0x70.
    EXPECT_GT(s.open, 300);
    return s;
}

// Self shadow with the depth texture's comparison (option 0x1000 clear) and
// with depth written as colour.
TEST_F(LitModel, TheSelfShadowDarkensTheFloorUnderTheSphere) {
    for (const char* option : {"18100", "19100"}) {
        const testsupport::WindowImage shot = shoot("left", 0, "", option);
        ASSERT_TRUE(shot.ok());
        const ShadowShot s = judgeShadow(shot);
        EXPECT_LE(s.under, 0.7 * s.open) << option << ": " << s.under << " " << s.open;
    }
}

TEST_F(LitModel, WithoutShadowsTheFloorUnderTheSphereStaysLit) {
    const testsupport::WindowImage plain = shoot("left", 0, "", "18120");
    ASSERT_TRUE(plain.ok());
    const ShadowShot p = judgeShadow(plain);
    EXPECT_GE(p.under, 0.9 * p.open) << p.under << " " << p.open;
}

TEST_F(LitModel, ThePlanarShadowDarkensTheFloorUnderTheSphere) {
    const testsupport::WindowImage shot = shoot("left", 0, "", "18020");
    ASSERT_TRUE(shot.ok());
    const ShadowShot s = judgeShadow(shot);
    EXPECT_LE(s.under, 0.7 * s.open) << s.under << " " << s.open;
}

// Mean red of the window's pixels between two distances from the disk's edge.
double ringRed(const testsupport::WindowImage& shot, double from, double to) {
    const double cx = kWidth / 2.0, cy = kHeight / 2.0, r = diskRadius();
    double sum = 0;
    long n = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy) - r;
            if (d < from || d >= to) continue;
            sum += red(shot.at(x, y));
            ++n;
        }
    return n > 0 ? sum / static_cast<double>(n) : 0.0;
}

// The sphere's material writes glare: with the glare on, the post effect
// lights the dark background just past the disk's edge and leaves it
// untouched far away; with the scale 0 nothing reaches past the edge.
TEST_F(LitModel, AGlareWritingSphereLightsPixelsPastItsEdgeOnlyWithGlareOn) {
    const testsupport::WindowImage off = shoot("left", 0, "0");
    ASSERT_TRUE(off.ok());
    const testsupport::WindowImage on = shoot("left", 0, "2");
    ASSERT_TRUE(on.ok());
    EXPECT_NEAR(ringRed(off, 3, 12), red(kClear), 3);
    EXPECT_GT(ringRed(on, 3, 12), red(kClear) + 10);
    EXPECT_GT(ringRed(on, 3, 12), ringRed(on, 20, 40));
    EXPECT_NEAR(ringRed(on, 120, 1000), red(kClear), 3);
}

}  // namespace
