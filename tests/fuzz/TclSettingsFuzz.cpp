// Fuzz target: any bytes as the game-setting record read from the EEPROM,
// shown and edited through toggle and integer items, then as key words
// driving the menu stack. Every caption must stay within 63 characters,
// the cursor on an item, and the close-time steps must decode and encode
// back to themselves.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "servicemenu/tcl/TclItem.h"
#include "servicemenu/tcl/TclMenu.h"
#include "servicemenu/tcl/TclTest.h"
#include "servicemenu/tcl/TclUserData.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

// Drawing sink that stands where the real text output would, so each string the menus render is
// tested as it is drawn.
class CheckingDraw : public TCL_DRAW {
public:
    void DrawText(const TCL_LOCATOR&, const char* text, unsigned long, TCL_TEXT_ALIGN, unsigned long) override {
        // strnlen stops at kCAPTION_SIZE and then returns that limit, so a caption without a
        // terminator trips the check instead of being read past its buffer.
        fuzz::require(text != nullptr && strnlen(text, TCL_ITEM::kCAPTION_SIZE) < TCL_ITEM::kCAPTION_SIZE);
    }
};

class ExposedMenu : public TCL_MENU {
public:
    int cursor() const { return m_cursor; }
};

// The items receive no count, so the closing nullptr is what marks the end of each list.
const char* kLevels[] = {"EASY", "NORMAL", "HARD", nullptr};
const char* kOnOff[] = {"OFF", "ON", nullptr};

}  // namespace

extern "C" void courtsideFuzzSeeds(std::vector<std::string>* seeds) {
    TCL_USER_DATA d;
    d.Init();
    std::string image(reinterpret_cast<const char*>(&d), TCL_USER_DATA::kSIZE);
    seeds->push_back(image);
    // The length 12 is given because the key bytes contain zeros, which would otherwise cut the
    // string short.
    seeds->push_back(image + std::string("\x04\x00\x20\x00\x08\x00\x20\x00\x14\x14\x00\x20", 12));
    seeds->push_back(std::string(TCL_USER_DATA::kSIZE, '\xff') + std::string(64, '\x20'));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < TCL_USER_DATA::kSIZE) return 0;
    TCL_USER_DATA settings;
    // A raw copy skips any range check, so the items below can start from values outside their own
    // limits, such as 255 for a 0 to 20 day.
    std::memcpy(&settings, data, TCL_USER_DATA::kSIZE);

    for (int step = 0; step < TCL_USER_DATA::kDAYS; ++step) {
        unsigned char s = settings.ucCloseTime[step];
        unsigned char minute = TCL_USER_DATA::DecodeTimeToMinute(s);
        fuzz::require(minute % 15 == 0 && minute < 60);
        // Hour and minute together must hold all of the byte: encoding the decoded pair has to
        // give back the same value.
        fuzz::require(TCL_USER_DATA::EncodeTime(TCL_USER_DATA::DecodeTimeToHour(s), minute) == s);
    }

    CheckingDraw draw;
    TCL_TEST test;
    // Items and menus hold addresses of settings and of each other, so all of them live in this
    // function until the last tick.
    ExposedMenu menu, days;
    TCL_TITLE_ITEM title("GAME ASSIGNMENTS");
    TCL_TOGGLE_ITEM level("GAME DIFFICULTY ", &settings.ucDifficulty, kLevels);
    TCL_TOGGLE_ITEM sound("ADVERTISE SOUND ", &settings.ucAdvertiseSound, kOnOff);
    TCL_INTEGER_ITEM type("CLOSE TYPE %d", &settings.ucCloseType, 0, 2);
    TCL_LINK_ITEM open("DAYS", &days);
    TCL_LINK_ITEM exit("EXIT", nullptr);
    TCL_INTEGER_ITEM day[TCL_USER_DATA::kDAYS] = {
        {"DAY %3d", &settings.ucCloseTime[0], 0, 20}, {"DAY %3d", &settings.ucCloseTime[1], 0, 20},
        {"DAY %3d", &settings.ucCloseTime[2], 0, 20}, {"DAY %3d", &settings.ucCloseTime[3], 0, 20},
        {"DAY %3d", &settings.ucCloseTime[4], 0, 20}, {"DAY %3d", &settings.ucCloseTime[5], 0, 20},
        {"DAY %3d", &settings.ucCloseTime[6], 0, 20}};
    TCL_LINK_ITEM back("EXIT", nullptr);
    TCL_GUIDE_ITEM guide("PRESS TEST BUTTON TO EXIT", 1, 0, 1);
    for (TCL_ITEM* item : {static_cast<TCL_ITEM*>(&title), static_cast<TCL_ITEM*>(&level),
                           static_cast<TCL_ITEM*>(&sound), static_cast<TCL_ITEM*>(&type),
                           static_cast<TCL_ITEM*>(&open), static_cast<TCL_ITEM*>(&exit)})
        menu.AddItem(item);
    for (TCL_INTEGER_ITEM& d : day) days.AddItem(&d);
    days.AddItem(&back);
    days.AddItem(&guide);
    menu.SetCursor(0);
    days.SetCursor(0);
    test.AddMenu(&menu);

    // The bytes after the record are key words, one per tick. Rendering both before and after the
    // tick checks the captions of the old and the new state.
    for (size_t i = TCL_USER_DATA::kSIZE; i < size; ++i) {
        test.OnRender(TCL_LOCATOR(10, 3));
        if (test.OnTick(data[i]) == 0) break;
        fuzz::require(menu.cursor() >= 0 && menu.cursor() < 6);
        // Indices 0 to kDAYS cover the day items and the EXIT link. The guide line added last is
        // outside the range, so the cursor must not land on it.
        fuzz::require(days.cursor() >= 0 && days.cursor() < TCL_USER_DATA::kDAYS + 1);
        test.OnRender(TCL_LOCATOR(10, 3));
    }
    return 0;
}
