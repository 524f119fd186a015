// Keyboard and mouse sampling, the port map, the query set, repeat timing
// and stick scaling of the input layer.
#include <gtest/gtest.h>

#include <cstring>

#include "src/system/Interface.h"
#include "src/system/Joystick.h"
#include "src/system/System.h"
#include "tests/src/system/JoystickFake.h"
#include "tests/src/system/PointerFake.h"

namespace {

using K = _sInterface;

// Runs the input layer on plain tables and fakes: keys and mouse buttons are written straight into
// the global tables, joysticks come from a fake, and K::execute() takes one sample. SetUp clears
// the tables and sets the switches each time, because they are globals that a test before may have
// changed.
class Input : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to come before K::initialize(), which would otherwise look for real joysticks.
        JoystickSetDeviceAccess(&fake_);   // no joysticks
        std::memset(g_ucX11KeyTrgList, 0, sizeof g_ucX11KeyTrgList);
        std::memset(g_ucX11ButtonTrgList, 0, sizeof g_ucX11ButtonTrgList);
        _sSystem::ulFlags |= _sSystem::FLAG_WINDOW_ALIVE;
        g_isUse_Keyboard = true;
        g_isUse_Mouse = false;   // no display to ask
        g_isUse_Joystick = true;
        K::initialize();
    }
    void TearDown() override {
        K::terminate();
        // The fake is a member of the fixture and dies with it, so the pointer is dropped, but
        // only after the layer has stopped using it.
        JoystickSetDeviceAccess(nullptr);
    }
    static void key(uint32_t keysym, bool down) { g_ucX11KeyTrgList[keysym] = down ? 1 : 0; }

    inputtest::FakeJoysticks fake_;
};

constexpr uint32_t kUp = 0xFF52, kDown = 0xFF54, kLeft = 0xFF51;

TEST_F(Input, EveryDeviceOffReadsNothingHeld) {
    // Switched off after the start, so this checks the sampling and not the set-up.
    g_isUse_Keyboard = g_isUse_Mouse = g_isUse_Joystick = false;
    key(kUp, true);
    key(0x20, true);
    g_ucX11ButtonTrgList[0] = 1;
    for (int i = 0; i < 3; ++i) K::execute();
    // 0x0 and 0x20 carry no port bit and 0x1F carries all five; the queries must answer for these
    // masks too.
    const uint32_t ports[] = {0x0, 0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x1F};
    const unsigned long masks[] = {0x1, 0x40, 0x20000000, 0xFFFFFFFF};
    for (uint32_t p : ports) {
        auto port = static_cast<K::PORT_NUMBER>(p);
        for (unsigned long m : masks) {
            SCOPED_TRACE(testing::Message() << "port " << p << " mask " << m);
            EXPECT_FALSE(K::checkStsOn(port, m));
            EXPECT_FALSE(K::checkStsAll(port, m));
            EXPECT_TRUE(K::checkStsOff(port, m));
            EXPECT_FALSE(K::checkTrgOn(port, m));
            EXPECT_FALSE(K::checkTrgAll(port, m));
            EXPECT_TRUE(K::checkTrgOff(port, m));
            EXPECT_FALSE(K::checkRelOn(port, m));
            EXPECT_FALSE(K::checkRelAll(port, m));
            EXPECT_TRUE(K::checkRelOff(port, m));
            EXPECT_FALSE(K::checkRepOn(port, m));
            EXPECT_FALSE(K::checkRepAll(port, m));
            EXPECT_TRUE(K::checkRepOff(port, m));
        }
        EXPECT_EQ(K::getStickAX(port), 0);
        EXPECT_EQ(K::getStickAY(port), 0);
        EXPECT_EQ(K::getStickBX(port), 0);
        EXPECT_EQ(K::getStickBY(port), 0);
        EXPECT_EQ(K::getAnalogL(port), 0);
        EXPECT_EQ(K::getAnalogR(port), 0);
    }
    EXPECT_EQ(K::getMouseVecX(), 0);
    EXPECT_EQ(K::getMouseWheelVec(), 0);
}

TEST_F(Input, EmptyMaskMakesOffAndAllTrue) {
    key(kUp, true);
    K::execute();
    // An On query needs one bit of the mask to be set, which an empty mask cannot give. Off and
    // All compare the masked value with 0 and with the mask, and both hold for an empty one.
    EXPECT_FALSE(K::checkStsOn(K::PORT_0, 0));
    EXPECT_TRUE(K::checkStsOff(K::PORT_0, 0));
    EXPECT_TRUE(K::checkStsAll(K::PORT_0, 0));
    EXPECT_TRUE(K::checkTrgAll(K::PORT_0, 0));
}

TEST_F(Input, UpHeldThenDownIsIgnoredUntilUpGoes) {
    key(kUp, true);
    K::execute();
    EXPECT_TRUE(K::checkTrgOn(K::PORT_0, 0x1));
    // Both keys are down now. The button bits keep the direction that came first, but the stick
    // follows the raw keys, where Up wins whatever the order.
    key(kDown, true);
    for (int i = 0; i < 3; ++i) {
        K::execute();
        EXPECT_TRUE(K::checkStsOn(K::PORT_0, 0x1));
        EXPECT_TRUE(K::checkStsOff(K::PORT_0, 0x2));
        EXPECT_EQ(K::getStickAY(K::PORT_0), 32767);   // Up is tested last
    }
    key(kUp, false);
    // Down was held all along, yet it counts as a fresh press in the very sample that releases Up,
    // because its bit had been suppressed until now.
    K::execute();
    EXPECT_TRUE(K::checkStsOn(K::PORT_0, 0x2));
    EXPECT_TRUE(K::checkTrgOn(K::PORT_0, 0x2));
    EXPECT_TRUE(K::checkRelOn(K::PORT_0, 0x1));
    EXPECT_EQ(K::getStickAY(K::PORT_0), -32767);
}

TEST_F(Input, DownHeldThenUpIsIgnoredToo) {
    key(kDown, true);
    K::execute();
    key(kUp, true);
    K::execute();
    EXPECT_EQ(K::devList[0].ulStatus & 0x3, 0x2u);
}

TEST_F(Input, KeyAndMouseButtonTable) {
    struct Case {
        uint32_t keysym;   // 0: mouse button below
        int button;
        uint32_t bit;
    };
    // The letter keys match by their capital codes only, so 0x7A, a small z, gives nothing. Mouse
    // button 3 comes before button 2 in the bit order, and button 4 has no bit.
    const Case cases[] = {
        {0xFF97, 0, 0x1},        {0xFF52, 0, 0x1},       {0xFF99, 0, 0x2},       {0xFF96, 0, 0x4},
        {0xFF53, 0, 0x8},        {0xFF1B, 0, 0x10},      {0xFF0D, 0, 0x20},      {0x20, 0, 0x40},
        {0xFFE4, 0, 0x80},       {0xFFE1, 0, 0x100},     {0xFF09, 0, 0x200},     {0xFF08, 0, 0x400},
        {0xFFEA, 0, 0x800},      {0xFF63, 0, 0x1000},    {0xFFFF, 0, 0x2000},    {0xFF55, 0, 0x4000},
        {0xFF56, 0, 0x8000},     {0xFF50, 0, 0x10000},   {0xFF57, 0, 0x20000},   {0x5A, 0, 0x40000},
        {0x58, 0, 0x80000},      {0x43, 0, 0x100000},    {0x56, 0, 0x200000},    {0x42, 0, 0x400000},
        {0x51, 0, 0x800000},     {0xFFBE, 0, 0x1000000}, {0xFFC2, 0, 0x10000000}, {0, 1, 0x20000000},
        {0, 3, 0x40000000},      {0, 2, 0x80000000},     {0x7A, 0, 0},           {0, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.keysym << " button " << c.button);
        if (c.keysym) key(c.keysym, true);
        // Buttons count from 1 but the table from 0. They read here although SetUp leaves
        // g_isUse_Mouse off, so that switch does not govern them.
        if (c.button) g_ucX11ButtonTrgList[c.button - 1] = 1;
        K::execute();
        EXPECT_EQ(K::devList[0].ulStatus, c.bit);
        if (c.keysym) key(c.keysym, false);
        if (c.button) g_ucX11ButtonTrgList[c.button - 1] = 0;
        // The second sample shows the bit gone, so each case starts from an empty status.
        K::execute();
        EXPECT_EQ(K::devList[0].ulStatus, 0u);
    }
}

TEST_F(Input, KeyboardNeedsALiveWindow) {
    // SetUp raises this flag again for the next test, so it need not be restored here.
    _sSystem::ulFlags &= ~static_cast<uint32_t>(_sSystem::FLAG_WINDOW_ALIVE);
    key(kLeft, true);
    K::execute();
    EXPECT_EQ(K::devList[0].ulStatus, 0u);
    EXPECT_EQ(K::getStickAX(K::PORT_0), 0);
}

TEST_F(Input, KeysMoveBothSticks) {
    key(kLeft, true);
    key(0xFF97, true);   // KP_Up
    K::execute();
    EXPECT_EQ(K::getStickAX(K::PORT_0), -32767);
    EXPECT_EQ(K::getStickAY(K::PORT_0), 0);   // KP_Up is raw Up too, but moves stick B only
    // Left is 0x4 and the keypad's Up is 0x1, together 0x5.
    EXPECT_TRUE(K::checkStsAll(K::PORT_0, 0x5));
    EXPECT_EQ(K::getStickBY(K::PORT_0), 32767);
    EXPECT_EQ(K::getStickBX(K::PORT_0), 0);
}

TEST_F(Input, PortMasks) {
    // Gives each record a different bit, so a query shows which record it read: record 2 has
    // 0x400.
    for (uint32_t k = 0; k < K::DEVICE_MAX; ++k) K::devList[k].ulStatus = 0x100u << k;
    struct Case {
        uint32_t mask;
        uint32_t record;
    };
    // Port i reads device i after the start; the lowest port bit decides.
    const Case cases[] = {{0x1, 0}, {0x2, 1}, {0x6, 1}, {0x4, 2}, {0x18, 3}, {0x10, 4}, {0x0, 0}, {0x20, 0}, {0x40, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        EXPECT_EQ(K::getPortInfo(static_cast<K::PORT_NUMBER>(c.mask)), &K::devList[c.record]);
    }
    K::selectDevice(K::PORT_0, K::DEVICE_JOYSTICK1);
    EXPECT_TRUE(K::checkStsOn(K::PORT_0, 0x100u << 2));
    // A mask without port bits reads record 0 whatever port 0 reads.
    EXPECT_EQ(K::getPortInfo(static_cast<K::PORT_NUMBER>(0)), &K::devList[0]);
    EXPECT_EQ(K::getDevInfo(static_cast<K::DEVICE_KIND>(9)), &K::devList[0]);
    // Queries take the lowest port bit, but selecting sets each port in the mask: ports 1 and 2
    // both turn to the keyboard, and port 3 keeps device 3.
    K::selectDevice(static_cast<K::PORT_NUMBER>(0x6), K::DEVICE_KEYBOARD);
    EXPECT_EQ(K::ulPortList[1], 0u);
    EXPECT_EQ(K::ulPortList[2], 0u);
    EXPECT_EQ(K::ulPortList[3], 3u);
}

TEST_F(Input, PortStatusFollowsJoysticksFound) {
    g_nJS = 1;
    // The keyboard on port 0 always counts as present, and the one joystick found adds port 1.
    EXPECT_EQ(K::getPortStatus(), 0x3ul);
    g_nJS = 0;
    K::selectDevice(K::PORT_4, K::DEVICE_KEYBOARD);
    // Without joysticks only ports that read the keyboard are left: port 0 and the newly set port
    // 4, 0x1 | 0x10.
    EXPECT_EQ(K::getPortStatus(), 0x11ul);
    // The overload picks the direction: a plain number becomes a port bit, and a port mask becomes
    // the number of its lowest bit, so 0xC gives 2.
    EXPECT_EQ(K::convertFromNumIndex(3ul), K::PORT_3);
    EXPECT_EQ(K::convertFromNumIndex(static_cast<K::PORT_NUMBER>(0xC)), 2ul);
}

TEST_F(Input, ButtonMapJoinsButtons) {
    // Bits 0 and 1 of the status now both listen to raw button 0x10. Raw 0x10 thus gives 0x10 |
    // 0x3 = 0x13, and raw 0x1 gives nothing, as no bit listens to it any more.
    K::selectButton(K::DEVICE_JOYSTICK0, 0x3, 0x10);
    K::createButton(K::getDevInfo(K::DEVICE_JOYSTICK0), 0x10);
    EXPECT_EQ(K::devList[1].ulStatus, 0x13u);   // bit 4 keeps its own mask
    K::createButton(K::getDevInfo(K::DEVICE_JOYSTICK0), 0x1);
    EXPECT_EQ(K::devList[1].ulStatus, 0u);
}

// Holds button 0 for the given number of samples and returns those on which a repeat fired,
// counted from 1. The hold count lives in the record, so a second run on the same record needs a
// release in between.
std::vector<int> repeatSamples(K::__sDevInfo* d, int samples) {
    std::vector<int> fired;
    for (int s = 1; s <= samples; ++s) {
        K::createButton(d, 0x1);
        if (d->ulRepeat & 0x1) fired.push_back(s);
    }
    return fired;
}

TEST_F(Input, RepeatOnSamples1And30And34And38) {
    EXPECT_EQ(repeatSamples(K::getDevInfo(K::DEVICE_JOYSTICK2), 40), (std::vector<int>{1, 30, 34, 38}));
    // One sample with the button up clears the hold count, so the run below starts again at 1.
    K::createButton(K::getDevInfo(K::DEVICE_JOYSTICK2), 0);
    EXPECT_EQ(K::devList[3].ulHoldCount[0], 0u);
    K::setKeyRepeat(K::DEVICE_JOYSTICK2, 2, 3);
    // Start 2 and interval 3 give the press at 1, then 2, 5 and 8.
    EXPECT_EQ(repeatSamples(K::getDevInfo(K::DEVICE_JOYSTICK2), 8), (std::vector<int>{1, 2, 5, 8}));
}

TEST_F(Input, ZeroRepeatIntervalRepeatsOnceAtTheStart) {
    K::setKeyRepeat(K::DEVICE_JOYSTICK3, 30, 0);
    EXPECT_EQ(repeatSamples(K::getDevInfo(K::DEVICE_JOYSTICK3), 40), (std::vector<int>{1, 30}));
}

TEST(InputScale, SticksAndAnalog) {
    struct Case {
        int32_t in;
        int16_t out;
    };
    // The margin is 2048 and the dead zone 6144, so full scale starts at 32767 - 2048 = 30719 and
    // the live range is 24575 wide. For 18431 that is 12287 * 32767 / 24575 = 16382.8, cut to
    // 16382. -32768 is held at -32767, so both sides are equal.
    const Case sticks[] = {{30719, 32767}, {32767, 32767}, {-32768, -32767}, {-30719, -32767}, {6143, 0},
                           {-6143, 0},     {6144, 0},      {0, 0},           {18431, 16382}, {-18431, -16382}};
    for (const Case& c : sticks) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(K::scaleStick(c.in, 2048, 6144), c.out);
    }
    EXPECT_EQ(K::scaleAnalog(65535, 2048, 6144), 65535);
    // The same settings on an unsigned range: 65535 - 2048 = 63487 is the first input to read
    // full.
    EXPECT_EQ(K::scaleAnalog(63487, 2048, 6144), 65535);
    EXPECT_EQ(K::scaleAnalog(6143, 2048, 6144), 0);
    EXPECT_EQ(K::scaleAnalog(100, 0, 0), 100);
    // Settings that leave no live range read as centred.
    EXPECT_EQ(K::scaleStick(20000, 16384, 16383), 0);
    EXPECT_EQ(K::scaleStick(20000, 40000, 0), 0);
    EXPECT_EQ(K::scaleAnalog(60000, 65535, 0), 0);
    EXPECT_EQ(K::scaleAnalog(60000, 30000, 35535), 0);
}

TEST_F(Input, RecordScalesItsSticksWithItsSettings) {
    K::__sDevInfo* d = K::getDevInfo(K::DEVICE_JOYSTICK0);
    d->ssStickAX = 30719;
    d->ssStickBY = -5000;
    // Scales the sticks in place: the raw values go in and the scaled ones come back in the same
    // fields. A raw value must therefore be written before each call, or the scaled one would be
    // scaled again.
    K::createButton(d, 0);
    EXPECT_EQ(d->ssStickAX, 32767);
    EXPECT_EQ(d->ssStickBY, 0);
    K::setAnalogValue(K::DEVICE_JOYSTICK0, 0, 0);
    d->ssStickAX = 1000;
    K::createButton(d, 0);
    // With margin and dead zone at 0 the value passes unchanged.
    EXPECT_EQ(d->ssStickAX, 1000);
}

TEST_F(Input, KeyboardQueriesReadTheTable) {
    key(0xFFFF, true);
    // No sample is taken in this test; these queries look at the key table itself.
    EXPECT_TRUE(K::checkKeyboardSts(0xFFFF));
    EXPECT_TRUE(K::checkKeyboardTrg(0xFFFF));
    // The low 16 bits of 0x1FFFF are the key held above, so a true here would mean that the code
    // had been cut down instead of refused.
    EXPECT_FALSE(K::checkKeyboardSts(0x1FFFF));
    EXPECT_FALSE(K::checkKeyboardTrg(0x10000));
}

// The mouse movement is the pointer's travel between two samples; off the
// window's screen the pointer stands still, and without a window (or with
// the mouse switched off) nothing moves.
TEST_F(Input, MouseMovementIsThePointersTravelBetweenSamples) {
    inputtest::FakePointer pointer;
    MouseSetPointerAccess(&pointer);
    g_isUse_Mouse = true;
    pointer.x = 100;
    pointer.y = 50;
    // The first sample only sets the starting position; travel is measured from the next one on.
    K::execute();
    pointer.moveBy(3, -7);
    K::execute();
    EXPECT_EQ(3, K::getMouseVecX());
    EXPECT_EQ(-7, K::getMouseVecY());
    EXPECT_EQ(103, K::getMousePosX());
    EXPECT_EQ(43, K::getMousePosY());
    K::execute();
    EXPECT_EQ(0, K::getMouseVecX());

    pointer.onScreen = false;
    pointer.moveBy(40, 40);
    // Off the screen the last position is kept at 103. Once the pointer is back, the 40 it
    // travelled meanwhile arrive in a single sample.
    K::execute();
    EXPECT_EQ(0, K::getMouseVecX());
    EXPECT_EQ(0, K::getMouseVecY());
    EXPECT_EQ(103, K::getMousePosX());
    pointer.onScreen = true;
    K::execute();
    EXPECT_EQ(40, K::getMouseVecX());

    pointer.window = false;
    pointer.moveBy(5, 5);
    // The query count shows that without a window, with the alive flag down or with the mouse off,
    // the pointer is not asked at all, rather than asked and ignored.
    const int32_t asked = pointer.queries;
    K::execute();
    EXPECT_EQ(0, K::getMouseVecX());
    EXPECT_EQ(0, K::getMouseVecY());
    EXPECT_EQ(asked, pointer.queries);
    pointer.window = true;
    _sSystem::ulFlags &= ~_sSystem::FLAG_WINDOW_ALIVE;
    K::execute();
    EXPECT_EQ(0, K::getMouseVecX());
    EXPECT_EQ(asked, pointer.queries);
    _sSystem::ulFlags |= _sSystem::FLAG_WINDOW_ALIVE;
    g_isUse_Mouse = false;
    K::execute();
    EXPECT_EQ(asked, pointer.queries);
    // The fake is a local variable, so the layer must let go of it before the test returns.
    MouseSetPointerAccess(nullptr);
}

}  // namespace
