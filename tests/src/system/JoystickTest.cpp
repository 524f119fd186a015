// Joystick devices over a stand-in for the kernel: enumeration, opening,
// event decoding (axes, hats, buttons) and hostile driver answers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "src/system/Interface.h"
#include "src/system/Joystick.h"
#include "tests/src/system/JoystickFake.h"

namespace {

using inputtest::event;
using inputtest::events;
using K = _sInterface;

// Fixture that puts the fake under the input code and leaves the joystick as the one enabled
// source. The input code keeps its state in globals such as g_JS, g_nJS and K::devList, so a test
// that starts it relies on TearDown to end it again.
class Joystick : public ::testing::Test {
protected:
    void SetUp() override {
        JoystickSetDeviceAccess(&fake_);
        g_isUse_Keyboard = false;
        g_isUse_Mouse = false;
        g_isUse_Joystick = true;
    }
    void TearDown() override {
        // The fake must still be installed here, because terminate closes the open descriptors
        // through it. It is detached afterwards, before fake_ is destroyed with the fixture.
        K::terminate();
        JoystickSetDeviceAccess(nullptr);
    }
    inputtest::FakeJoysticks fake_;
};

TEST_F(Joystick, EnumerationStopsAtTheFirstGap) {
    fake_.node(0).rdev = 0xD00;
    // Node 1 does not exist, so its stat fails and the scan ends there without counting node 2.
    fake_.node(2).rdev = 0xD02;
    EXPECT_EQ(JoystickEnumerate(), 1);
    EXPECT_STREQ(jsNameList[0], "/dev/input/js0");
    EXPECT_TRUE(fake_.open_.empty());   // the trial descriptor is closed again
}

TEST_F(Joystick, EnumerationSkipsDuplicatesAndNodesThatDoNotOpen) {
    fake_.node(0).rdev = 0xD00;
    // A repeated device number or a failed open passes over that node, whereas a missing path ends
    // the scan. So js3 is still reached and takes slot 1.
    fake_.node(1).rdev = 0xD00;   // the same device again
    fake_.node(2).rdev = 0xD02;
    fake_.node(2).opens = false;
    fake_.node(3).rdev = 0xD03;
    EXPECT_EQ(JoystickEnumerate(), 2);
    EXPECT_STREQ(jsNameList[0], "/dev/input/js0");
    EXPECT_STREQ(jsNameList[1], "/dev/input/js3");
}

TEST_F(Joystick, StartFindsAndOpensEachOne) {
    // The numbers must differ: with the default 0 on both nodes the second would count as a
    // duplicate of the first.
    fake_.node(0).rdev = 1;
    fake_.node(1).rdev = 2;
    K::initialize();
    EXPECT_EQ(g_nJS, 2);
    EXPECT_EQ(fake_.open_.size(), 2u);
    EXPECT_EQ(g_JS[1].ulDevNo, 1u);
    EXPECT_EQ(K::getPortStatus(), 0x7ul);
    K::terminate();
    EXPECT_TRUE(fake_.open_.empty());
    EXPECT_EQ(g_JS[0].fd, -1);
}

TEST_F(Joystick, FailedRequestsGiveTwoAxesAndTwoButtons) {
    fake_.node(0).axes = -1;
    fake_.node(0).buttons = -1;
    ASSERT_EQ(JoystickEnumerate(), 1);
    _tagJOYSTICK js = {};
    // The zero left by the initializer is a valid descriptor number, so a closed record is marked
    // with -1.
    js.fd = -1;
    ASSERT_TRUE(JoystickOpen(&js));
    EXPECT_EQ(js.slAxes, 2);
    EXPECT_EQ(js.slButtons, 2);
    EXPECT_EQ(js.slHats, 0);
    EXPECT_STREQ(JoystickGetName("/dev/input/js0"), "/dev/input/js0");
    JoystickClose(&js);
}

TEST_F(Joystick, AnalogNameGivesAxesAndHats) {
    fake_.node(0).name = "Analog 4-axis 4-button 1-hat CHF joystick";
    // Six driver axes are the four in the name plus two for its one hat. The name's count wins
    // over the driver's, which leaves events 4 and 5 to the hat.
    fake_.node(0).axes = 6;
    K::initialize();
    ASSERT_EQ(g_nJS, 1);
    EXPECT_EQ(g_JS[0].slAxes, 4);
    EXPECT_EQ(g_JS[0].slHats, 1);

    // Axes 4 and 5 are hat 0's x and y: centred as the driver reports on
    // opening, then up-left.
    fake_.node(0).reads.push_back(events({event(0x82, 4, 0), event(0x82, 5, 0)}));
    getPadStatus(0);
    EXPECT_EQ(g_JS[0].ucHat[0], 0);
    fake_.node(0).reads.push_back(events({event(2, 4, -32767), event(2, 5, -32767)}));
    getPadStatus(0);
    EXPECT_EQ(g_JS[0].ucHat[0], 9);
    EXPECT_EQ(K::devList[1].ulStatus, 0x5u);
    EXPECT_EQ(g_JS[0].ssAxis[0], 0);

    struct Case {
        int16_t x, y;
        uint8_t position;
        uint32_t raw;
    };
    // The position uses up 1, right 2, down 4, left 8, while the raw word uses up 1, down 2, left
    // 4, right 8. Down-right is therefore 2 + 4 = 6 in one and 2 + 8 = 0xA in the other. Values of
    // 1 and -1 are enough, since a hat has no dead zone.
    const Case cases[] = {{0, -1, 1, 0x1},   {1, -1, 3, 0x9}, {1, 0, 2, 0x8},  {1, 1, 6, 0xA},
                          {0, 1, 4, 0x2},    {-1, 1, 12, 0x6}, {-1, 0, 8, 0x4}, {0, 0, 0, 0x0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        fake_.node(0).reads.push_back(events({event(2, 4, c.x), event(2, 5, c.y)}));
        getPadStatus(0);
        EXPECT_EQ(g_JS[0].ucHat[0], c.position);
        EXPECT_EQ(K::devList[1].ulStatus, c.raw);
    }
}

TEST_F(Joystick, AxesAndButtonsToTheRawWord) {
    fake_.node(0).axes = 2;
    K::initialize();
    // Initial-state events (0x80) count like any other.
    fake_.node(0).reads.push_back(events({event(0x82, 0, 16384), event(0x82, 1, 0), event(0x81, 0, 1)}));
    getPadStatus(0);
    EXPECT_EQ(K::devList[1].ulStatus, 0x200000u);

    fake_.node(0).reads.push_back(events({event(2, 0, 16385), event(1, 0, 0)}));
    getPadStatus(0);
    EXPECT_EQ(K::devList[1].ulStatus, 0x200u);

    fake_.node(0).reads.push_back(events({event(2, 0, -16385), event(2, 1, -16385)}));
    getPadStatus(0);
    EXPECT_EQ(K::devList[1].ulStatus, 0x100u | 0x40u);   // y is negated: pushed up
    EXPECT_GT(K::getStickAY(K::PORT_1), 0);
    EXPECT_LT(K::getStickAX(K::PORT_1), 0);

    // Negating -32768 gives 32768, one more than a signed 16-bit value can hold, so the result
    // stops at 32767.
    fake_.node(0).reads.push_back(events({event(2, 0, 0), event(2, 1, -32768)}));
    getPadStatus(0);
    EXPECT_EQ(K::getStickAY(K::PORT_1), 32767);

    const uint32_t bits[16] = {0x200000, 0x40000, 0x80000, 0x100000, 0x400, 0x800, 0x20000000, 0x40000000,
                               0x20,     0x10,    0x1000000, 0x2000000, 0, 0, 0, 0};
    // Centring y removes the 0x40 that the last push would leave in the comparisons below. This
    // chunk and the first press are queued together, so a single getPadStatus has to drain both.
    fake_.node(0).reads.push_back(events({event(2, 1, 0)}));
    for (uint8_t b = 0; b < 16; ++b) {
        SCOPED_TRACE(b);
        fake_.node(0).reads.push_back(events({event(1, b, 1)}));
        getPadStatus(0);
        EXPECT_EQ(K::devList[1].ulStatus, bits[b]);
        fake_.node(0).reads.push_back(events({event(1, b, 0)}));
        getPadStatus(0);
    }
}

TEST_F(Joystick, EventsPastTheStoredOnesAreIgnored) {
    fake_.node(0).axes = 40;
    K::initialize();
    // Type 7 contains the bits of both 1 and 2, so it would pass for a press of button 0 if types
    // were tested by bit and not compared whole.
    fake_.node(0).reads.push_back(events({event(1, 16, 1), event(1, 255, 1), event(2, 16, 100), event(2, 39, 100),
                                          event(2, 255, 100), event(7, 0, 1)}));
    getPadStatus(0);
    EXPECT_EQ(K::devList[1].ulStatus, 0u);
    for (uint8_t b : g_JS[0].ucButton) EXPECT_EQ(b, 0);
}

TEST_F(Joystick, HostileNamesAndReads) {
    // Counts in the name beyond what events and hats can reach.
    fake_.node(0).name = "Analog 900-axis 4-button 99-hat";
    fake_.node(1).rdev = 1;
    fake_.node(1).name = "Analog -7-axis 4-button -3-hat";
    fake_.node(2).rdev = 2;
    fake_.node(2).unterminatedName = true;
    K::initialize();
    ASSERT_EQ(g_nJS, 3);
    EXPECT_EQ(g_JS[0].slAxes, 255);
    EXPECT_EQ(g_JS[0].slHats, 16);
    EXPECT_EQ(g_JS[1].slAxes, 0);
    EXPECT_EQ(g_JS[1].slHats, 0);
    // The fake fills the whole name buffer without a terminator. A length of 127 shows that the
    // last byte is given up for the zero.
    EXPECT_EQ(std::strlen(JoystickGetName("/dev/input/js2")), 127u);

    // Every axis event of joystick 1 is a hat axis of hat (n / 2) when hats
    // exist; with none, nothing moves.
    fake_.node(1).reads.push_back(events({event(2, 0, 5), event(2, 200, 5)}));
    getPadStatus(1);
    EXPECT_EQ(g_JS[1].ucHat[0], 0);

    // A partial event at the end, then a read that claims more than fits.
    std::vector<uint8_t> partial = events({event(1, 0, 1)});
    // The 13 bytes are one whole event of 8 and 5 stray ones, which must not be decoded as a
    // second event.
    partial.resize(13, 0xFF);
    fake_.node(0).reads.push_back(partial);
    getPadStatus(0);
    EXPECT_EQ(g_JS[0].ucButton[0], 1);
    // The read now reports 8 + 5000 = 5008 bytes while 8 were copied, so the count has to be
    // limited to the buffer before events are taken from it.
    fake_.node(0).overReport = 5000;
    fake_.node(0).reads.push_back(events({event(1, 1, 1)}));
    getPadStatus(0);
    EXPECT_EQ(g_JS[0].ucButton[1], 1);
    fake_.node(0).overReport = 0;

    // A device that never runs dry does not hold the sample.
    fake_.node(2).endless = true;
    // The count restarts so that the limit covers this one sample and not the reads made earlier
    // in the test.
    fake_.readCalls = 0;
    getPadStatus(2);
    EXPECT_LE(fake_.readCalls, 64u);
}

TEST_F(Joystick, OpenFailureKeepsAClearedRecord) {
    fake_.node(0).rdev = 0;
    ASSERT_EQ(JoystickEnumerate(), 1);
    // The node is listed while it still opens and fails afterwards, as when a device is unplugged
    // between the two steps.
    fake_.node(0).opens = false;
    _tagJOYSTICK js = {};
    js.fd = -1;
    EXPECT_FALSE(JoystickOpen(&js));
    EXPECT_EQ(js.fd, -1);
    JoystickUpdate(&js);   // nothing to read, nothing to crash
    JoystickClose(nullptr);
}

}  // namespace
