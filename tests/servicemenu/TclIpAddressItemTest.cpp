// The address item: its digit steps, its positions, its texts and its
// grey state under DHCP, driven through a menu stack.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "servicemenu/pages/TclIpAddressItem.h"
#include "servicemenu/tcl/TclMenu.h"
#include "servicemenu/tcl/TclTest.h"
#include "tests/support/TclRecorder.h"

namespace {

// Key bits for the tick, used to step through the positions of the editor.
constexpr unsigned long kLeft = 0x02, kRight = 0x01;

// Digit 0 is the hundreds, 1 the tens and 2 the ones. A step changes its own digit without a
// carry. Going up, a result above 255 sets the digit to 0: 250 with the tens up would be 260 and
// gives 200. Going down from 0 takes the largest digit that fits: 200 with the tens down gives
// 250, not 290. Any other digit number leaves the value as it is.
TEST(IpAddressItem, DigitSteps) {
    const struct {
        int value;
        long digit;
        bool up;
        int result;
    } cases[] = {
        {250, 1, true, 200},  {199, 0, true, 99},    {59, 0, false, 159}, {200, 1, false, 250},
        {255, 2, true, 250},  {9, 2, true, 0},       {0, 2, false, 9},    {0, 0, false, 200},
        {123, 0, true, 223},  {99, 1, true, 9},      {5, 1, false, 95},   {255, 0, true, 55},
        {100, 3, true, 100},  {100, -1, false, 100},
    };
    for (const auto& c : cases) {
        int got = c.up ? TCL_IPADR_ITEM::IncrementIpAdr(static_cast<unsigned char>(c.value), c.digit)
                       : TCL_IPADR_ITEM::DecrementIpAdr(static_cast<unsigned char>(c.value), c.digit);
        EXPECT_EQ(got, c.result) << c.value << " digit " << c.digit << (c.up ? " up" : " down");
    }
    // Every value and digit stays an address byte.
    for (int v = 0; v < 256; ++v)
        for (long d = 0; d < 3; ++d) {
            EXPECT_LE(TCL_IPADR_ITEM::IncrementIpAdr(static_cast<unsigned char>(v), d), 255);
            EXPECT_LE(TCL_IPADR_ITEM::DecrementIpAdr(static_cast<unsigned char>(v), d), 255);
        }
}

class AddressItem : public ::testing::Test {
protected:
    void SetUp() override {
        // Copied in memory order, so the first byte is the leftmost part of the address whatever
        // the host's byte order.
        uint8_t bytes[4] = {10, 0, 0, 1};
        std::memcpy(&address_, bytes, 4);
        menu_.AddItem(&item_);
        // A second line gives the menu's cursor somewhere to go, so a key that got through to the
        // menu would move it off the edited item.
        menu_.AddItem(&other_);
        menu_.SetCursor(0);
        test_.AddMenu(&menu_);
        // The first tick puts the added menu on the stack.
        test_.OnTick(0);
    }
    void press(unsigned long key, int times = 1) {
        for (int i = 0; i < times; ++i) {
            // The empty tick after it releases the key, so a repeated press is a new press and not
            // a key held down.
            test_.OnTick(key);
            test_.OnTick(0);
        }
    }
    std::string dotted() {
        uint8_t b[4];
        std::memcpy(b, &address_, 4);
        return std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." + std::to_string(b[3]);
    }

    unsigned char dhcp_ = 0;
    int state_ = 0;
    uint32_t address_ = 0;
    // Holds pointers to the three members above, which is why they are declared before it; a test
    // changes them directly and the item sees it.
    TCL_IPADR_ITEM item_{"IP ADDRESS", &dhcp_, &state_, &address_};
    TCL_CURSOR_ITEM other_{"OTHER"};
    TCL_MENU menu_;
    TCL_TEST test_;
    testsupport::RecordingDraw draw_;
};

TEST_F(AddressItem, StartThenCancelChangesNothing) {
    press(kTCL_KEY_DECIDE);
    EXPECT_TRUE(item_.IsEditing());
    // Editing starts on CANCEL, so two decides in a row change nothing.
    EXPECT_EQ(item_.GetPosition(), TCL_IPADR_ITEM::kPOSITION_CANCEL);
    press(kTCL_KEY_DECIDE);
    EXPECT_FALSE(item_.IsEditing());
    EXPECT_EQ(dotted(), "10.0.0.1");
    EXPECT_EQ(item_.GetChanged(), 0);
}

// Positions 0 to 11 are the digits, three for each byte, 12 is SET and 13 is CANCEL; right from 13
// goes to 0.
TEST_F(AddressItem, PositionsWrapAndServiceStepsRight) {
    press(kTCL_KEY_DECIDE);
    press(kRight);
    EXPECT_EQ(item_.GetPosition(), 0) << "CANCEL, right: the first digit";
    press(kLeft);
    EXPECT_EQ(item_.GetPosition(), 13) << "first digit, left: CANCEL";
    press(kLeft);
    EXPECT_EQ(item_.GetPosition(), 12);
    // SERVICE steps right while editing and leaves the menu's cursor alone.
    press(kTCL_KEY_SERVICE, 3);
    // Three steps from SET: 12 to 13, to 0, to 1.
    EXPECT_EQ(item_.GetPosition(), 1);
    EXPECT_TRUE(item_.IsEditing());
}

// The edits go into a working copy, which SET writes to the address in one go.
TEST_F(AddressItem, EditAndSet) {
    press(kTCL_KEY_DECIDE);
    press(kRight);                  // 0: hundreds of the first byte
    press(kTCL_KEY_UP);             // 110
    press(kRight, 8);               // 8: ones of the third byte
    press(kTCL_KEY_DOWN);           // 9
    press(kRight);                  // 9: hundreds of the last byte
    press(kTCL_KEY_DECIDE, 2);      // decide on a digit steps it up: 201
    EXPECT_EQ(dotted(), "10.0.0.1") << "nothing stored before SET";

    // Called first so that the value and underline texts belong to the latest key; the caption
    // itself is not needed.
    item_.GetCaption();
    EXPECT_STREQ(item_.GetValueText(), "    110.  0.  9.201 SET CANCEL");
    std::string under = item_.GetUnderlineText();
    // The 30 cells of the value row with a tab at each end, so the whole underline blinks.
    ASSERT_EQ(under.size(), 32u);
    EXPECT_EQ(under.front(), '\t');
    EXPECT_EQ(under.back(), '\t');
    // Position 9 is cell 17: the leading tab and four blanks make 5, then come nine digits and
    // three dots.
    EXPECT_EQ(under.find('_'), 5u + 9 + 3);
    // The tabs dropped, the underscore stands under the edited digit.
    std::string cells = under.substr(1, 30);
    EXPECT_EQ(std::string(item_.GetValueText()).substr(cells.find('_'), 1), "2");

    press(kRight, 3);               // 12: SET
    item_.GetCaption();
    EXPECT_EQ(std::string(item_.GetUnderlineText()).substr(1, 30).find("___"), 20u);
    press(kTCL_KEY_DECIDE);
    EXPECT_FALSE(item_.IsEditing());
    EXPECT_EQ(dotted(), "110.0.9.201");
    EXPECT_EQ(item_.GetChanged(), 1);
}

TEST_F(AddressItem, RendersTwoRowsAndTheUnderlineWhileEditing) {
    TCL_LOCATOR next = item_.OnRender(TCL_LOCATOR(3, 4));
    // The item takes two rows, 4 and 5.
    EXPECT_EQ(next.row, 6);
    ASSERT_EQ(draw_.texts.size(), 2u);
    EXPECT_EQ(draw_.texts[0].text, "->IP ADDRESS");
    EXPECT_EQ(draw_.texts[1].text, "     10.  0.  0.  1           ");
    EXPECT_EQ(draw_.texts[1].row, 5);

    press(kTCL_KEY_DECIDE);
    draw_.clear();
    item_.OnRender(TCL_LOCATOR(3, 4));
    ASSERT_EQ(draw_.texts.size(), 3u);
    // The underline goes over the value row and takes no row of its own.
    EXPECT_EQ(draw_.texts[2].row, 5);
    EXPECT_EQ(draw_.texts[2].option, 1u);
    // CANCEL starts at cell 24 of the row, and the leading tab shifts it to 25.
    EXPECT_EQ(draw_.texts[2].text.substr(25, 6), "______");
}

TEST_F(AddressItem, GreyAndDashedUnderDhcp) {
    dhcp_ = 1;
    state_ = 2;
    EXPECT_EQ(item_.GetDisabled(), 1);
    // The menu's cursor skips the item in this state.
    EXPECT_EQ(item_.IsCursorAvailable(), 0);
    item_.OnRender(TCL_LOCATOR(0, 0));
    ASSERT_EQ(draw_.texts.size(), 2u);
    EXPECT_EQ(draw_.texts[1].text, "    ---.---.---.---           ");
    EXPECT_EQ(draw_.texts[1].colour, kTCL_COLOR_GREY);
}

}  // namespace
