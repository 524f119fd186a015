// The debug free camera: a director in a debug mode, steered through the
// input layer with a joystick and a pointer of our own (a pad on port 2;
// the keyboard, its mouse buttons and the pointer on port 1).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "game/court/Camera.h"
#include "src/system/Interface.h"
#include "src/system/Joystick.h"
#include "src/system/System.h"
#include "tests/src/system/JoystickFake.h"
#include "tests/src/system/PointerFake.h"

namespace {

using V3 = _sSerial::_sVector3d;
using K = _sInterface;
using inputtest::event;

// Heading and elevation change by this many radians per frame for each stick unit left after the
// low seven bits are dropped. A stick of -12800 gives -100 units, so the elevation gains 100 *
// kRate.
constexpr float kRate = 1.0416667e-5f;
// 88 degrees in radians, the bound the elevation is held to on both sides.
constexpr float kElevation = 1.5358897f;

// Joystick buttons and the held bits they give.
constexpr uint8_t kPadOut = 4;     // 0x400
constexpr uint8_t kPadIn = 5;      // 0x800
constexpr uint8_t kXboxOut = 10;   // 0x1000000
constexpr uint8_t kXboxIn = 11;    // 0x2000000

constexpr uint32_t kAlt = 0xFFE9;  // the modifier 0x800 on the keyboard

// Drives a camera through the real input layer with fake devices beneath it. Tests either run
// whole frames or sample with K::execute() and then call one controller's action directly, so that
// a single device's handling can be checked by itself.
class DebugCamera : public ::testing::Test {
protected:
    // The fakes are installed and the global key and button tables cleared before K::initialize(),
    // so the first sample already reads a known state. The mode is set before reset(), which sets
    // the camera up for the mode it finds.
    void SetUp() override {
        JoystickSetDeviceAccess(&pads_);
        inputtest::FakeNode& pad = pads_.node(0);
        pad.rdev = 1;
        pad.name = "pad";
        MouseSetPointerAccess(&pointer_);
        std::memset(g_ucX11KeyTrgList, 0, sizeof g_ucX11KeyTrgList);
        std::memset(g_ucX11ButtonTrgList, 0, sizeof g_ucX11ButtonTrgList);
        _sSystem::ulFlags |= _sSystem::FLAG_WINDOW_ALIVE;
        g_isUse_Keyboard = g_isUse_Mouse = g_isUse_Joystick = true;
        K::initialize();
        // Sticks and triggers read as they are sent.
        K::setAnalogValue(K::DEVICE_JOYSTICK0, 0, 0);
        K::setAnalogValue(K::DEVICE_KEYBOARD, 0, 0);
        cam_.slMode = camera::kMODE_DEBUG;
        cam_.reset();
    }
    // The interface is shut down while the fakes are still installed. The access pointers are then
    // cleared because they point at members of this fixture, which is destroyed after each test.
    void TearDown() override {
        K::terminate();
        MouseSetPointerAccess(nullptr);
        JoystickSetDeviceAccess(nullptr);
        std::memset(g_ucX11KeyTrgList, 0, sizeof g_ucX11KeyTrgList);
        std::memset(g_ucX11ButtonTrgList, 0, sizeof g_ucX11ButtonTrgList);
    }

    // Events the pad sends before the next sample.
    void send(std::initializer_list<std::vector<uint8_t>> events) {
        pads_.node(0).reads.push_back(inputtest::events(events));
    }
    // In the Linux joystick protocol an event of type 2 is an axis and one of type 1 a button.
    static std::vector<uint8_t> axis(uint8_t n, int16_t v) { return event(2, n, v); }
    static std::vector<uint8_t> button(uint8_t n, bool down) { return event(1, n, down ? 1 : 0); }
    // Stick A's y as the record reads it (the driver's axis 1 is downward).
    static std::vector<uint8_t> stickAY(int16_t v) { return axis(1, static_cast<int16_t>(-v)); }

    // One frame: the input sample, then the director's frame.
    void frame() {
        K::execute();
        cam_.procMain();
    }
    // The live record, returned by reference. Tests write to it after K::execute() and before the
    // camera reads it, which gives exact raw values without going through the driver's scaling.
    K::__sDevInfo& padRecord() { return *K::getDevInfo(K::DEVICE_JOYSTICK0); }

    inputtest::FakeJoysticks pads_;
    inputtest::FakePointer pointer_;
    camera cam_;
};

TEST_F(DebugCamera, ModesSeventeenNineteenAndAboveTwentyRunIt) {
    struct Case {
        int32_t mode;
        bool runs;
    };
    const Case cases[] = {{17, true}, {19, true}, {21, true}, {40, true}, {20, false}, {18, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        cam_.slMode = c.mode;
        cam_.reset();
        // -12800 >> 7 is -100, and a negative y raises the camera, hence the +100 steps expected
        // below.
        send({stickAY(-12800)});
        frame();
        if (c.runs) {
            EXPECT_FLOAT_EQ(100.0f * kRate, cam_.fPitch);
            EXPECT_NEAR(20.0f * std::sin(100.0f * kRate), cam_.getCamera()->vEye.y, 1e-6f);
        } else {
            EXPECT_EQ(0.0f, cam_.fPitch);
        }
        // An axis keeps its last value until another event arrives, so the stick is centred before
        // the next mode is tried.
        send({stickAY(0)});
        frame();
    }
}

TEST_F(DebugCamera, HeadingZeroPutsTheEyeOnThePlusZSideAndLeavesTheSetUpsView) {
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(V3(0.0f, 0.0f, 20.0f), cam_.getCamera()->vEye);
    EXPECT_EQ(V3(0.0f, 0.0f, -1.0f), cam_.getCamera()->vDirection);
    // The orbit: heading a quarter turn puts the eye on +x, a positive
    // elevation above the target.
    cam_.fYaw = 1.5707964f;
    cam_.fPitch = 0.5f;
    cam_.fLength = 10.0f;
    cam_.getCamera()->vTarget = {1.0f, 2.0f, 3.0f};
    // Called directly, without a frame, so the values written above reach the eye with no input
    // applied to them.
    cam_.calcParameter();
    const V3 eye = cam_.getCamera()->vEye;
    // The height takes length * sin(elevation), and the ground distance length * cos(elevation) is
    // split by the heading. Here the eye lands near (9.776, 6.794, 3).
    EXPECT_NEAR(1.0f + 10.0f * std::cos(0.5f), eye.x, 1e-5f);
    EXPECT_NEAR(2.0f + 10.0f * std::sin(0.5f), eye.y, 1e-5f);
    EXPECT_NEAR(3.0f, eye.z, 1e-5f);
    const V3 dir = cam_.getCamera()->vDirection;
    EXPECT_NEAR(-std::cos(0.5f), dir.x, 1e-6f);
    EXPECT_NEAR(-std::sin(0.5f), dir.y, 1e-6f);
    // vecPos and vecTar keep what the set-up gave them.
    send({stickAY(30000)});
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(V3(0.0f, 0.0f, 20.0f), cam_.vecPos);
    EXPECT_EQ(V3(0.0f, 0.0f, 0.0f), cam_.vecTar);
}

// The shift rounds toward minus infinity, where a division would round toward zero: -1 gives -1
// and not 0, -129 gives -2, and -32767 gives -256 while +32767 gives only 255. A unit lost at full
// deflection stays within the same step.
TEST_F(DebugCamera, StickValuesLoseSevenBitsArithmetically) {
    struct Case {
        int16_t stick;
        int32_t s7;
    };
    const Case cases[] = {{-1, -1},  {-128, -1}, {-129, -2}, {0, 0},          {127, 0},
                          {128, 1},  {255, 1},   {256, 2},   {32767, 255},    {-32767, -256}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stick);
        cam_.reset();
        send({stickAY(c.stick)});
        K::execute();
        // Full deflection may lose a unit to the record's scaling.
        ASSERT_NEAR(c.stick, K::getStickAY(K::PORT_1), 1);
        // Two camera frames on one sample apply the same stick value twice, which is the factor of
        // 2 expected below.
        cam_.procMain();
        cam_.procMain();
        EXPECT_FLOAT_EQ(-2.0f * static_cast<float>(c.s7) * kRate, cam_.fPitch);
    }
}

// A held button moves the eye 2.048 per frame, and holding both leaves the distance as it was.
TEST_F(DebugCamera, ZoomButtonsStepAndCancelAndTheDistanceStopsAtATenth) {
    struct Case {
        bool in, out;
        float length;
    };
    const Case cases[] = {{false, false, 20.0f}, {true, false, 20.0f - 2.048f}, {false, true, 20.0f + 2.048f},
                          {true, true, 20.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in << c.out);
        cam_.reset();
        send({button(kPadIn, c.in), button(kPadOut, c.out)});
        frame();
        EXPECT_FLOAT_EQ(c.length, cam_.fLength);
        // The release is sampled without a camera frame, so nothing is held when the next case
        // starts.
        send({button(kPadIn, false), button(kPadOut, false)});
        K::execute();
    }
    cam_.reset();
    send({button(kPadIn, true)});
    // From 20, nine steps of 2.048 leave 1.568, so the tenth would go below zero and is held at
    // 0.1. The remaining five frames check that it stays there.
    for (int i = 0; i < 15; ++i) {
        frame();
        ASSERT_GE(cam_.fLength, 0.1f) << i;
    }
    EXPECT_FLOAT_EQ(0.1f, cam_.fLength);
    EXPECT_NEAR(0.1f, std::sqrt(cam_.getCamera()->vEye.getLengthSq()), 1e-6f);
}

// The step count is (right - left) >> 8, again rounding toward minus infinity: a left trigger of 1
// already gives -1, a right one of 255 still gives 0, and 0 - 0xFFFF gives -256. Each step changes
// the distance by 0.0005, so 16 steps bring it from 20 to 19.992.
TEST_F(DebugCamera, TriggersZoomByTheirDifferenceShiftedArithmetically) {
    struct Case {
        uint16_t left, right;
        int32_t t;
    };
    const Case cases[] = {{0, 0x1000, 16}, {0x1000, 0, -16}, {1, 0, -1}, {0, 255, 0}, {0xFFFF, 0, -256}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << " " << c.right);
        cam_.reset();
        K::execute();
        padRecord().usAnalogL = c.left;
        padRecord().usAnalogR = c.right;
        cam_.procMain();
        EXPECT_FLOAT_EQ(20.0f - static_cast<float>(c.t) * 0.0005f, cam_.fLength);
    }
}

TEST_F(DebugCamera, TheElevationStopsAtEightyEightDegreesEitherWay) {
    for (int16_t stick : {int16_t(-32767), int16_t(32767)}) {
        SCOPED_TRACE(stick);
        cam_.reset();
        send({stickAY(stick)});
        // One event holds the stick for the whole loop. Full deflection turns 256 units a frame
        // upward and 255 downward, reaching the bound after about 576 and 579 frames, so 700 is
        // enough for both.
        for (int i = 0; i < 700; ++i) frame();
        const float limit = stick < 0 ? kElevation : -kElevation;
        // Compared exactly, because at the bound the elevation is set to the limit itself and
        // carries no accumulated rounding.
        EXPECT_EQ(limit, cam_.fPitch);
        EXPECT_NEAR(20.0f * std::sin(limit), cam_.getCamera()->vEye.y, 1e-4f);
    }
}

// At heading and elevation zero the view's right and up axes are the world's x and y, so each
// stick axis shows up in one coordinate of the target and z stays put.
TEST_F(DebugCamera, StickBPansTheTargetAlongTheViewsAxes) {
    frame();
    K::execute();
    padRecord().ssStickBX = 256;   // 2 units
    padRecord().ssStickBY = -384;  // -3 units
    cam_.procMain();
    const V3 t = cam_.getCamera()->vTarget;
    EXPECT_NEAR(2.0f * 0.0005f, t.x, 1e-7f);
    EXPECT_NEAR(-3.0f * 0.0005f, t.y, 1e-7f);
    EXPECT_NEAR(0.0f, t.z, 1e-7f);
    // The eye orbits the moved target.
    EXPECT_NEAR(20.0f, cam_.getCamera()->vEye.z - t.z, 1e-5f);
}

TEST_F(DebugCamera, OnlyThePortOnePadsTurnTheHeadingAndItHasNoBounds) {
    // Port 1 reads the pad too.
    K::selectDevice(K::PORT_0, K::DEVICE_JOYSTICK0);
    send({axis(0, 256)});
    K::execute();
    cam_.PXAction();
    EXPECT_EQ(0.0f, cam_.fYaw);
    // Both starting headings lie more than six full turns from zero, so any wrapping or clamping
    // would show in the result.
    cam_.fYaw = -40.0f;
    cam_.XBOXAction();
    EXPECT_FLOAT_EQ(-40.0f - 2.0f * kRate, cam_.fYaw);
    cam_.fYaw = 40.0f;
    cam_.DOLPHINAction();
    EXPECT_FLOAT_EQ(40.0f - 2.0f * kRate, cam_.fYaw);
    // And their elevation, as on port 2.
    EXPECT_FLOAT_EQ(0.0f, cam_.fPitch);

    struct Case {
        uint8_t button;
        float xbox, dolphin;
    };
    // Each action answers only to its own pair of bits: the zoom buttons of one leave the other's
    // distance at 20.
    const Case cases[] = {{kXboxIn, -2.048f, 0.0f}, {kXboxOut, 2.048f, 0.0f}, {kPadIn, 0.0f, -2.048f},
                          {kPadOut, 0.0f, 2.048f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.button));
        send({axis(0, 0), button(c.button, true)});
        K::execute();
        cam_.fLength = 20.0f;
        cam_.XBOXAction();
        EXPECT_FLOAT_EQ(20.0f + c.xbox, cam_.fLength);
        // Both actions run on the same sample, so the distance is put back before the second one.
        cam_.fLength = 20.0f;
        cam_.DOLPHINAction();
        EXPECT_FLOAT_EQ(20.0f + c.dolphin, cam_.fLength);
        send({button(c.button, false)});
        K::execute();
    }
}

// The buttons-and-mouse controller on the keyboard's port: Alt is the
// modifier, the mouse buttons 1, 2 and 3 are A, B and C.
TEST_F(DebugCamera, ButtonsAndMouseZoomPanAndOrbitOnlyWithTheModifier) {
    pointer_.x = 300;
    pointer_.y = 200;
    // This sample takes in the starting position, so the first move in the table is measured from
    // (300, 200).
    K::execute();
    struct Case {
        bool alt, a, b, c;
        float length, yaw, pitch, tx, ty;
    };
    // The pointer moves (3, -7) each time: mx + my = -4.
    const Case cases[] = {
        {false, true, true, true, 20.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {false, true, false, false, 20.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {true, true, true, false, 20.0f + 4.0f * 0.48f, 0.0f, 0.0f, 0.0f, 0.0f},
        {true, true, true, true, 20.0f + 4.0f * 0.48f, 0.0f, 0.0f, 0.0f, 0.0f},
        {true, false, true, true, 20.0f + 4.0f * 1.2f, 0.0f, 0.0f, 0.0f, 0.0f},
        {true, true, false, true, 20.0f + 4.0f * 1.2f, 0.0f, 0.0f, 0.0f, 0.0f},
        {true, false, true, false, 20.0f, 0.0f, 0.0f, -3.0f * 0.06f, -7.0f * 0.06f},
        {true, true, false, false, 20.0f, -0.03f, -0.07f, 0.0f, 0.0f},
        {true, false, false, false, 20.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    };
    // With the modifier, A and B together zoom at 0.48 per pixel of mx + my, even when C is down
    // too. C with at most one of them zooms at 1.2, B alone pans, and A alone orbits at 0.01
    // radians per pixel. A negative sum moves the eye away: 20 + 4 * 0.48 = 21.92.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.alt << c.a << c.b << c.c);
        cam_.reset();
        g_ucX11KeyTrgList[kAlt] = c.alt;
        g_ucX11ButtonTrgList[0] = c.a;
        g_ucX11ButtonTrgList[1] = c.b;
        g_ucX11ButtonTrgList[2] = c.c;
        pointer_.moveBy(3, -7);
        K::execute();
        // Stops the test if the pointer's movement did not reach the interface, since the expected
        // values below all assume it.
        ASSERT_EQ(3, K::getMouseVecX());
        cam_.DXPCAction();
        EXPECT_FLOAT_EQ(c.length, cam_.fLength);
        EXPECT_FLOAT_EQ(c.yaw, cam_.fYaw);
        EXPECT_FLOAT_EQ(c.pitch, cam_.fPitch);
        EXPECT_NEAR(c.tx, cam_.getCamera()->vTarget.x, 1e-6f);
        EXPECT_NEAR(c.ty, cam_.getCamera()->vTarget.y, 1e-6f);
    }
    // Zooming in by the mouse stops at a tenth; the orbit's elevation at
    // 88 degrees.
    cam_.reset();
    g_ucX11KeyTrgList[kAlt] = 1;
    g_ucX11ButtonTrgList[0] = 0;
    g_ucX11ButtonTrgList[1] = 0;
    g_ucX11ButtonTrgList[2] = 1;
    // 500 pixels at 1.2 would take 600 off a distance of 20, far past the lower bound.
    pointer_.moveBy(500, 0);
    K::execute();
    cam_.DXPCAction();
    EXPECT_FLOAT_EQ(0.1f, cam_.fLength);
    g_ucX11ButtonTrgList[0] = 1;
    g_ucX11ButtonTrgList[2] = 0;
    // -500 pixels ask for -5 radians, well beyond the bound.
    pointer_.moveBy(0, -500);
    K::execute();
    cam_.DXPCAction();
    EXPECT_EQ(-kElevation, cam_.fPitch);
    // From the lower bound, 1000 pixels add 10 radians, which overshoots the upper bound in a
    // single step.
    pointer_.moveBy(0, 1000);
    K::execute();
    cam_.DXPCAction();
    EXPECT_EQ(kElevation, cam_.fPitch);
}

}  // namespace
