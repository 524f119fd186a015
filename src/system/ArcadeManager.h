// The engine's front to the cabinet: starts and stops the cabinet library's
// modules, loads the system-data records (defaults for broken ones), applies
// the credit configuration with the region's cap, writes the credit records
// back when they change, reads the DIP switches early, identifies the
// graphics card and leaves the test-mode marker for the boot loader.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cabinet/amBackup.h"
#include "cabinet/amCredit.h"
#include "cabinet/amSysData.h"

namespace arcade {

// The second home of the 96-byte credit record, in the SRAM's last bytes.
extern const AM_BACKUP_RECORD amUserDataRecord_Backup[2];

struct _sArcadeContext {
    AM_SYSDATAwH_STATIC staticData;
    AM_SYSDATAwH_NETWORK_TYPE networkType;
    AM_SYSDATAwH_NETWORK eth0;
    AM_SYSDATAwH_NETWORK eth1;
    uint8_t unused[32];
    AM_SYSDATAwH_CREDIT credit;
    AM_SYSDATAwH_BACKUP backup;
    AM_SYSDATAwH_BOOTID_CRC bootIdCrc;
    bool backupWritePending;
    bool creditWritePending;
    char baseBoardSerialId[18];
    uint32_t graphicCardPciId;   // vendor in the low 16 bits, device in the high
};
// The SRAM record must sit on a 4-byte boundary for the board's copies.
static_assert(offsetof(_sArcadeContext, backup) % 4 == 0 && alignof(_sArcadeContext) >= 4,
              "credit backup copy alignment");

class _sArcadeManager {
public:
    static bool _bBaseBDAvailable;
    static bool _bAmLibInit;
    static bool _isValidCreditConfig;
    static bool _isValidInitDipsw;
    static bool _isValidInitHm;
    static bool _isValidInitEeprom;
    static bool _isValidInitBackup;
    static bool _isValidInitCredit;
    static bool _isUseAdjustMaxCredit;
    static bool _isUseClearCreditNumerator;
    static _sArcadeContext _arcadeContext;

    static void clear();
    static void initialize();
    static void terminate();
    static void initializeHardware();
    static void terminateHardware();
    // The switch byte, 0 when the switches cannot be read.
    static uint8_t preInitializeOnlyDipsw();
    // True when the configuration was applied and every record written.
    static bool setCreditConfig(AM_CREDIT_CONFIG* config);
    static void adjustMaxCredit(AM_CREDIT_CONFIG* config);
    static void execute();
    static bool isGraphicCard6800GT();
    static bool isGraphicCard7800STD();
    // True when the marker file exists afterwards.
    static bool prepareJumpToTestMode();
    // True when the file's times were set; only files under /tmp and
    // /var/tmp are touched.
    static bool touchFile(const char* path);

private:
    // Credit record to the EEPROM; sets or clears its pending flag.
    static void writeCreditRecord();
    // Credit backup record to both homes; sets or clears its pending flag.
    static void writeBackupRecord();
};

}  // namespace arcade
