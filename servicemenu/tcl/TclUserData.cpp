/*
 * Holds the game settings as a raw image that Load and Save pass whole to the duplicate-record
 * calls, and converts close times between clock and one-byte steps.
 */
#include "servicemenu/tcl/TclUserData.h"

#include <cstring>

namespace {

constexpr AM_BACKUP_RECORD eeprom(uint32_t address) {
    return AM_BACKUP_RECORD{&amBackupDevInfo_MbEeprom, address, TCL_USER_DATA::kSIZE, 1, 0, {}};
}

constexpr unsigned char kLatestStep = 19;   // 23:45
constexpr int kStepOrigin = 76;             // 19:00 in quarter hours

}  // namespace

const AM_BACKUP_RECORD tclUserDataRecord_GameSetting[2] = {eeprom(0x1000), eeprom(0x1080)};

// Clearing by size works because the object is plain bytes and exactly kSIZE long.
TCL_USER_DATA::TCL_USER_DATA() { std::memset(this, 0, kSIZE); }

void TCL_USER_DATA::Init() {
    ucDifficulty = 0;
    ucAdvertiseSound = 0;
    ucCloseType = 0;
    ucCloseTimeEveryday = kLatestStep;
    std::memset(ucCloseTime, kLatestStep, sizeof(ucCloseTime));
}

int TCL_USER_DATA::Load() { return amBackupRecordReadDup(tclUserDataRecord_GameSetting, this); }

int TCL_USER_DATA::Save() { return amBackupRecordWriteDup(this, tclUserDataRecord_GameSetting); }

// Step 19 gives (19 + 76) / 4 = 23. The origin is a whole hour, so the minute needs only 19 % 4 =
// 3 quarters, 45.
unsigned char TCL_USER_DATA::DecodeTimeToHour(unsigned char step) {
    return static_cast<unsigned char>((step + kStepOrigin) / 4);
}

unsigned char TCL_USER_DATA::DecodeTimeToMinute(unsigned char step) {
    return static_cast<unsigned char>((step % 4) * 15);
}

// Minutes round down to the quarter. Hours after midnight must come as 24 and up: hour 0 gives
// -76, stored as 180.
unsigned char TCL_USER_DATA::EncodeTime(unsigned char hour, unsigned char minute) {
    return static_cast<unsigned char>(hour * 4 + minute / 15 - kStepOrigin);
}
