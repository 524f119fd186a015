// The framework's game-setting record: 128 bytes kept twice with a CRC on
// the main board's EEPROM, edited by the generic close-setting and
// assignment menus. The object is the stored image itself.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cabinet/amBackup.h"

// The primary copy at 0x1000, the twin at 0x1080; CRC, no id. The primary
// shares its bytes with the game's user image: only menus this program
// never shows use the record.
extern const AM_BACKUP_RECORD tclUserDataRecord_GameSetting[2];

class TCL_USER_DATA {
public:
    static constexpr uint32_t kSIZE = 128;
    static constexpr int kDAYS = 7;

    // The image is zeroed.
    TCL_USER_DATA();

    // The defaults: difficulty, advertise sound and close type 0, every
    // close time 23:45. The CRC is left for Save.
    void Init();
    // 0, or the negative code of the read when neither copy is valid (the
    // image then holds what was read). A valid twin repairs the primary.
    int Load();
    // Stamps the CRC and writes both copies; 0 or a negative code.
    int Save();

    // Close times are quarter hours from 19:00 in one byte: step 0 is
    // 19:00, 19 is 23:45, 20 reads as 24:00 (hours are not wrapped).
    static unsigned char DecodeTimeToHour(unsigned char step);
    static unsigned char DecodeTimeToMinute(unsigned char step);
    static unsigned char EncodeTime(unsigned char hour, unsigned char minute);

    uint8_t ucCrc[4];            // CRC-32 of bytes 4 to 127, little-endian
    uint8_t ucDifficulty;        // a toggle index
    uint8_t ucAdvertiseSound;    // a toggle index
    uint8_t ucCloseType;
    uint8_t ucCloseTimeEveryday;
    uint8_t ucCloseTime[kDAYS];  // in the close setting menu's order of days
    uint8_t ucReserved[113];
};
static_assert(sizeof(TCL_USER_DATA) == TCL_USER_DATA::kSIZE && offsetof(TCL_USER_DATA, ucDifficulty) == 4 &&
                  offsetof(TCL_USER_DATA, ucCloseTimeEveryday) == 7 && offsetof(TCL_USER_DATA, ucCloseTime) == 8 &&
                  offsetof(TCL_USER_DATA, ucReserved) == 15,
              "game-setting record layout");
