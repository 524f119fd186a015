/*
 * Brings up the cabinet's base board and keeps its stored settings, credits and bookkeeping in one
 * shared context. Start-up opens the devices, loads each record or makes defaults, and hands the
 * counters to the credit library, which keeps the live values from then on. execute(), run once
 * per frame, copies changed counters back into the context and writes them out; a failed write
 * leaves a pending flag, so that a later call tries again. The init flags record which parts
 * started, and shutdown uses them to close only those. Two separate helpers make marker files
 * under the host's temp folders.
 */
#include "src/system/ArcadeManager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "cabinet/amDipsw.h"
#include "cabinet/amEeprom.h"
#include "cabinet/amHm.h"
#include "cabinet/amLib.h"
#include "cabinet/amMisc.h"
#include "cabinet/amOsinfo.h"
#include "device/board/Devices.h"

namespace arcade {

// The second home of the credit backup, from the address where the user SRAM area ends. The copies
// start 0x60 (96) bytes apart, so a longer record would make them overlap.
const AM_BACKUP_RECORD amUserDataRecord_Backup[2] = {
    {&amBackupDevInfo_BbBuSram, 0x3FF00, AM_SYSDATA_BACKUP_SIZE, 1, 0, {}},
    {&amBackupDevInfo_BbBuSram, 0x3FF60, AM_SYSDATA_BACKUP_SIZE, 1, 0, {}},
};

bool _sArcadeManager::_bBaseBDAvailable = false;
bool _sArcadeManager::_bAmLibInit = false;
bool _sArcadeManager::_isValidCreditConfig = false;
bool _sArcadeManager::_isValidInitDipsw = false;
bool _sArcadeManager::_isValidInitHm = false;
bool _sArcadeManager::_isValidInitEeprom = false;
bool _sArcadeManager::_isValidInitBackup = false;
bool _sArcadeManager::_isValidInitCredit = false;
// clear() sets this and the next flag back to true, so a value set before initialize() does not
// reach initializeHardware().
bool _sArcadeManager::_isUseAdjustMaxCredit = true;
bool _sArcadeManager::_isUseClearCreditNumerator = true;
_sArcadeContext _sArcadeManager::_arcadeContext = {};

namespace {

constexpr const char* kGraphicsCard = "/proc/bus/pci/01/00.0";
constexpr uint32_t kPciId6800GT = 0x004510DEu;
constexpr uint32_t kPciId7800STD = 0x00F510DEu;

// The host folder standing for the cabinet's "/tmp" or "/var/tmp".
const char* hostFolder(const char* folder) {
    device::TempFolders* temp = device::devices().temp;
    return temp ? temp->hostFolder(folder) : nullptr;
}

// A folder we may leave files in: a real directory (not a link) of our own.
bool isOwnDirectory(int fd) {
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid();
}

}  // namespace

void _sArcadeManager::clear() {
    _bBaseBDAvailable = false;
    _bAmLibInit = false;
    _isValidCreditConfig = false;
    _isValidInitDipsw = false;
    _isValidInitHm = false;
    _isValidInitEeprom = false;
    _isValidInitBackup = false;
    _isValidInitCredit = false;
    _isUseAdjustMaxCredit = true;
    _isUseClearCreditNumerator = true;
    std::memset(&_arcadeContext, 0, sizeof(_arcadeContext));
}

void _sArcadeManager::initialize() {
    clear();
    initializeHardware();
}

// The hardware goes first, because its shutdown reads the flags that clear() wipes.
void _sArcadeManager::terminate() {
    terminateHardware();
    clear();
}

void _sArcadeManager::initializeHardware() {
    _sArcadeContext& c = _arcadeContext;
    // The library may already be running, for instance after preInitializeOnlyDipsw(). It is then
    // not started twice, but the flag is still set so that terminateHardware() closes it.
    if (amLibIsBasebdAvailable())
        _bAmLibInit = true;
    else
        _bAmLibInit = amLibInit(nullptr) >= 0;
    _bBaseBDAvailable = amLibIsBasebdAvailable() != 0;
    if (!_bBaseBDAvailable) return;

    uint8_t switches = 0;
    // A read that works means the switches are already open; only otherwise are they initialised.
    if (amDipswGetData(&switches) >= 0) {
        _isValidInitDipsw = true;
    } else {
        _isValidInitDipsw = amDipswInit() >= 0;
    }
    if (_isValidInitDipsw) amDipswGetData(&switches);

    _isValidInitHm = amHmInit() >= 0;
    _isValidInitEeprom = amEepromInit() >= 0;
    amEepromSetWorkaround("i2csleep", 5000);
    _isValidInitBackup = amBackupInit() >= 0;

    bool staticOk = false, typeOk = false, eth0Ok = false, eth1Ok = false, bootOk = false, backupOk = false;
    _isValidCreditConfig = false;
    if (_isValidInitBackup) {
        if (_isValidInitEeprom) {
            staticOk = amBackupRecordReadDup(amSysDataRecord_Static, &c.staticData) == 0;
            typeOk = amBackupRecordReadDup(amSysDataRecord_NetworkType, &c.networkType) == 0;
            eth0Ok = amBackupRecordReadDup(amSysDataRecord_Eth0, &c.eth0) == 0;
            eth1Ok = amBackupRecordReadDup(amSysDataRecord_Eth1, &c.eth1) == 0;
            // Stays false when defaults are made below: it tells whether the stored record was
            // sound, not whether c.credit is filled.
            _isValidCreditConfig = amBackupRecordReadDup(amSysDataRecord_Credit, &c.credit) == 0;
            bootOk = amBackupRecordReadDup(amSysDataRecord_BootIdCrc, &c.bootIdCrc) == 0;
        }
        // Needs no EEPROM, unlike the records above. The second home is read only when the first
        // pair fails.
        backupOk = amBackupRecordReadDup(amSysDataRecord_Backup, &c.backup) == 0 ||
                   amBackupRecordReadDup(amUserDataRecord_Backup, &c.backup) == 0;
    }

    bool store = _isValidInitBackup && _isValidInitEeprom;
    // Each record that did not load is said once, as it is made; a start
    // whose records are sound says nothing.
    auto made = [](const char* record, bool written) {
        amDebugSay(amSysDataDebugLevel, "amSysData: %s record missing or damaged: %s.\n", record,
                   written ? "defaults written" : "defaults kept in memory");
    };
    if (!staticOk) {
        amSysData_InitStatic(&c.staticData);   // kept in memory only
        made("static", false);
    }
    // The serial id is shown as a string: it ends at its field whatever the
    // stored byte behind it says.
    c.staticData.m_Terminator = 0;
    if (!typeOk) {
        amSysData_InitNetworkType(&c.networkType);
        if (store) amBackupRecordWriteDup(&c.networkType, amSysDataRecord_NetworkType);
        made("network type", store);
    }
    if (!eth0Ok) {
        amSysData_InitNetwork(&c.eth0);
        if (store) amBackupRecordWriteDup(&c.eth0, amSysDataRecord_Eth0);
        made("eth0", store);
    }
    if (!eth1Ok) {
        amSysData_InitNetwork(&c.eth1);
        if (store) amBackupRecordWriteDup(&c.eth1, amSysDataRecord_Eth1);
        made("eth1", store);
    }
    if (!_isValidCreditConfig) {
        amSysData_InitCredit(&c.credit);
        if (store) amBackupRecordWriteDup(&c.credit, amSysDataRecord_Credit);
        made("credit", store);
    }
    if (!bootOk) {
        amSysData_InitBootIdCrc(&c.bootIdCrc);
        if (store) amBackupRecordWriteDup(&c.bootIdCrc, amSysDataRecord_BootIdCrc);
        made("boot id", store);
    }
    if (!backupOk) {
        amSysData_InitBackup(&c.backup);
        // Goes to the first home only; the second is written by writeBackupRecord() when
        // setCreditConfig() runs at the end of this start-up.
        if (_isValidInitBackup) amBackupRecordWriteDup(&c.backup, amSysDataRecord_Backup);
        made("credit backup", _isValidInitBackup);
    }

    amOsinfoGetBaseBoardSerialId(c.baseBoardSerialId);

    c.graphicCardPciId = 0;
    device::PciFiles* pci = device::devices().pci;
    if (pci) {
        uint8_t id[4] = {};
        // The bytes are put together lowest first, whatever the host's byte order: DE 10 45 00
        // gives 0x004510DE, the form of the constants above. A failed read leaves the id at 0,
        // which matches neither card.
        if (pci->read(kGraphicsCard, id, 4) >= 0)
            c.graphicCardPciId = static_cast<uint32_t>(id[0]) | static_cast<uint32_t>(id[1]) << 8 |
                                 static_cast<uint32_t>(id[2]) << 16 | static_cast<uint32_t>(id[3]) << 24;
    }

    AM_CREDIT_CONFIG* config = &c.credit.m_Config;
    adjustMaxCredit(config);
    if (config->maxService > 9) config->maxService = 9;
    if (_isUseClearCreditNumerator)
        for (AM_CREDIT_DATA& d : c.backup.m_CreditData) d.coin = 0;
    // Hands the stored counters to the credit library. setCreditConfig() below begins by loading
    // them back from there, so they must be in the library by then.
    _isValidInitCredit = amCreditInit(config, c.backup.m_CreditData, &c.backup.m_Bookkeeping) >= 0;
    // Asks for more than the cap and lets adjustMaxCredit() in setCreditConfig() lower it: to 24
    // in regions 1 and 2, to 9 elsewhere. With _isUseAdjustMaxCredit off, 99 is passed on as it
    // is.
    config->maxCredit = 99;
    setCreditConfig(config);
}

// Closes the parts that started, the library last because the others were opened on top of it.
// Clearing _bAmLibInit makes a second call return at once. Pending records are not written here;
// that takes an execute() beforehand.
void _sArcadeManager::terminateHardware() {
    if (!_bBaseBDAvailable || !_bAmLibInit) return;
    if (_isValidInitBackup) amBackupExit();
    if (_isValidInitCredit) amCreditExit();
    if (_isValidInitEeprom) amEepromExit();
    if (_isValidInitHm) amHmExit();
    if (_isValidInitDipsw) amDipswExit();
    amLibExit();
    _bAmLibInit = false;
}

// Reads the switches ahead of the full start-up and leaves the library and the switches open for
// initializeHardware() to find. A failure returns 0, which a caller cannot tell from switches that
// read 0.
uint8_t _sArcadeManager::preInitializeOnlyDipsw() {
    _bAmLibInit = amLibInit(nullptr) >= 0;
    uint8_t value = 0;
    if (amDipswGetData(&value) >= 0) return value;
    if (amDipswInit() < 0) return 0;
    value = 0;
    if (amDipswGetData(&value) < 0) return 0;
    return value;
}

// Only ever lowers the value: in region 1, 99 becomes 24 and 20 stays; in region 0, 20 becomes 9.
// The static record must be loaded first, since a cleared context has region 0.
void _sArcadeManager::adjustMaxCredit(AM_CREDIT_CONFIG* config) {
    if (!config || !_isUseAdjustMaxCredit) return;
    uint8_t region = _arcadeContext.staticData.m_Region;
    uint8_t cap = (region == 1 || region == 2) ? 24 : 9;
    if (config->maxCredit > cap) config->maxCredit = cap;
}

// The second home is written only once the first has succeeded, so a failing first write leaves
// the older second pair untouched. If either fails, the record stays pending and the retry starts
// again with the first.
void _sArcadeManager::writeBackupRecord() {
    _sArcadeContext& c = _arcadeContext;
    // Without its store the record cannot be written; it stays pending.
    if (!_bBaseBDAvailable || !_isValidInitBackup ||
        amBackupRecordWriteDup(&c.backup, amSysDataRecord_Backup) != 0) {
        c.backupWritePending = true;
        return;
    }
    c.backupWritePending = amBackupRecordWriteDup(&c.backup, amUserDataRecord_Backup) != 0;
}

void _sArcadeManager::writeCreditRecord() {
    _sArcadeContext& c = _arcadeContext;
    // A missing EEPROM is not polled every frame: the record stays pending.
    if (!_bBaseBDAvailable || !_isValidInitBackup || !_isValidInitEeprom) {
        c.creditWritePending = true;
        return;
    }
    c.creditWritePending = amBackupRecordWriteDup(&c.credit, amSysDataRecord_Credit) != 0;
}

// Restarts the credit library with a new configuration without losing counters: they are loaded
// from it, handed back to amCreditInit() and loaded once more with the configuration it took. The
// caller's config may be lowered in place, and an invalid one is refused before the library is
// touched. False can also mean that the configuration is in force but a record is still pending,
// which execute() then retries.
bool _sArcadeManager::setCreditConfig(AM_CREDIT_CONFIG* config) {
    if (!config) return false;
    adjustMaxCredit(config);
    if (!amCreditIsValidConfig(config)) return false;
    _sArcadeContext& c = _arcadeContext;
    amCreditLoadBookkeeping(&c.backup.m_Bookkeeping);
    amCreditLoadData(c.backup.m_CreditData);
    int32_t r = amCreditInit(config, c.backup.m_CreditData, &c.backup.m_Bookkeeping);
    _isValidInitCredit = r >= 0;
    if (r < 0) return false;
    amCreditLoadConfig(&c.credit.m_Config);
    amCreditLoadData(c.backup.m_CreditData);
    amCreditLoadBookkeeping(&c.backup.m_Bookkeeping);
    writeBackupRecord();
    writeCreditRecord();
    return !c.backupWritePending && !c.creditWritePending;
}

// Both kinds of change only mark the backup record, so a frame that changes both still makes one
// write pass. The credit record is not marked here; only a failed or postponed write leaves it
// pending.
void _sArcadeManager::execute() {
    _sArcadeContext& c = _arcadeContext;
    if (amCreditIsModified(1)) {
        amCreditLoadData(c.backup.m_CreditData);
        c.backupWritePending = true;
    }
    if (amCreditIsModified(2)) {
        amCreditLoadBookkeeping(&c.backup.m_Bookkeeping);
        c.backupWritePending = true;
    }
    if (c.backupWritePending) writeBackupRecord();
    // A credit record that failed to go out is tried again, frame by frame,
    // while its store is there.
    if (c.creditWritePending && _bBaseBDAvailable && _isValidInitBackup && _isValidInitEeprom) writeCreditRecord();
}

bool _sArcadeManager::isGraphicCard6800GT() { return _arcadeContext.graphicCardPciId == kPciId6800GT; }

bool _sArcadeManager::isGraphicCard7800STD() { return _arcadeContext.graphicCardPciId == kPciId7800STD; }

// Leaves an empty file "test" in the "vornboot" folder under the host's /tmp, and returns true
// only when it is in place.
bool _sArcadeManager::prepareJumpToTestMode() {
    const char* tmp = hostFolder("/tmp");
    struct stat st;
    // The system's own /tmp is never made here: without it there is no marker.
    if (!tmp || stat(tmp, &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    std::string folder = std::string(tmp) + "/vornboot";
    // A folder that already exists is accepted here and checked after it has been opened.
    if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) return false;
    // Opened without following a link, and used only when it is ours.
    int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) return false;
    if (!isOwnDirectory(dir)) {
        close(dir);
        return false;
    }
    // The result is ignored: usually there is nothing to remove, and if the old file stays, the
    // exclusive create below fails and the fallback takes over.
    unlinkat(dir, "test", 0);
    int fd = openat(dir, "test", O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        // Something is still there: empty it only when it is a plain file
        // of ours with no other name.
        fd = openat(dir, "test", O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            // The checks use the open descriptor, so the file examined is the one emptied.
            // O_NONBLOCK above keeps the open from waiting on a special file.
            if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() || st.st_nlink != 1 ||
                ftruncate(fd, 0) != 0) {
                close(fd);
                fd = -1;
            }
        }
    }
    close(dir);
    if (fd < 0) return false;
    close(fd);
    return true;
}

// Sets a file's times to now, creating it empty if missing, for paths below /tmp or /var/tmp only.
// Missing folders on the way are not created; the call then returns false.
bool _sArcadeManager::touchFile(const char* path) {
    if (!path) return false;
    const char* folder = nullptr;
    const char* rest = nullptr;
    if (std::strncmp(path, "/tmp/", 5) == 0 && path[5]) {
        folder = "/tmp", rest = path + 4;
    } else if (std::strncmp(path, "/var/tmp/", 9) == 0 && path[9]) {
        folder = "/var/tmp", rest = path + 8;
    } else {
        return false;
    }
    // No way back out of the folder.
    for (const char* p = rest; *p;) {
        const char* end = std::strchr(p + 1, '/');
        size_t n = end ? static_cast<size_t>(end - p - 1) : std::strlen(p + 1);
        // Only a whole name of two dots is refused, the last one included; "..x" has n = 3 and
        // passes.
        if (n == 2 && p[1] == '.' && p[2] == '.') return false;
        if (!end) break;
        p = end;
    }
    const char* base = hostFolder(folder);
    if (!base) return false;
    // Folder by folder, none of them followed when it is a link, so that
    // nothing planted under the folder leads out of it.
    int dir = open(base, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::string name;
    // dir is the one folder held open; each step opens the next below it and closes the old one.
    // For "/tmp/a/b", rest is "/a/b": "a" is opened, then "b" ends the loop as the name. Repeated
    // and trailing slashes are skipped, and a failed open sets dir to -1 and stops the walk.
    for (const char* p = rest; dir >= 0;) {
        while (*p == '/') ++p;
        const char* end = std::strchr(p, '/');
        name.assign(p, end ? static_cast<size_t>(end - p) : std::strlen(p));
        const char* next = end;
        while (next && *next == '/') ++next;
        if (!next || !*next) break;   // the last name: the file itself
        int sub = openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        close(dir);
        dir = sub;
        p = next;
    }
    // The name is empty when only slashes follow the folder, as in "/tmp//", so the folder itself
    // is not touched.
    if (dir < 0 || name.empty()) {
        if (dir >= 0) close(dir);
        return false;
    }
    struct stat st;
    // Only a missing file is created. If another process makes it first, the exclusive create
    // fails and the second open takes the existing one. The descriptor is not needed further, as
    // the times are set by name.
    if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) {
        int fd = openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) fd = openat(dir, name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) close(fd);
    }
    // The times of a link are its own; its target is left alone.
    bool touched = utimensat(dir, name.c_str(), nullptr, AT_SYMLINK_NOFOLLOW) == 0;
    close(dir);
    return touched;
}

}  // namespace arcade
