// The arcade manager on the emulated cabinet: start order and defaults, the
// region's credit cap, the credit record's two homes, write-back per frame,
// the graphics card and the marker files.
#include "src/system/ArcadeManager.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cabinet/amBackup.h"
#include "cabinet/amCredit.h"
#include "cabinet/amEeprom.h"
#include "tests/cabinet/EmuFixture.h"

namespace {

using arcade::_sArcadeContext;
using arcade::_sArcadeManager;
namespace fs = std::filesystem;

// Starts the arcade manager on emulated devices, often after planting records or switching on a
// fault, and then compares its in-memory context with what the devices hold. The fixture does not
// start the manager itself, because many tests must prepare the devices first. Such preparation
// opens the low-level library with bcLibInit and closes it again before the manager's own
// initialize. Later changes go through setCreditConfig or a coin, and execute writes back whatever
// is still pending. TearDown terminates the manager before the emulation goes away, also where a
// test has already done so.
class ArcadeManagerTest : public cabinettest::EmuFixture {
protected:
    void TearDown() override {
        _sArcadeManager::terminate();
        EmuFixture::TearDown();
    }
    _sArcadeContext& context() { return _sArcadeManager::_arcadeContext; }
    uint8_t* rom() { return cabinet_.eeprom().bytes(); }
    uint8_t* sram() { return board().sram(); }

    // Stores records on the emulated devices before the manager starts.
    void storeEeprom(void* record, const AM_BACKUP_RECORD* pair) {
        ASSERT_EQ(amEepromInit(), 0);
        amBackupInit();
        ASSERT_EQ(amBackupRecordWriteDup(record, pair), 0);
        amEepromExit();
    }
    // True only if both copies can be read and are byte for byte equal, so a write that reached
    // one copy counts as a failure. On false the contents of out are not to be used.
    template <typename T>
    bool readBack(const AM_BACKUP_RECORD* pair, T* out) {
        alignas(4) T copy;
        if (amBackupRecordRead(&pair[0], &copy) != 0) return false;
        if (amBackupRecordRead(&pair[1], out) != 0) return false;
        return std::memcmp(&copy, out, sizeof(T)) == 0;
    }
    std::string tmp() { return stateDir_ + "/tmp"; }
};

TEST_F(ArcadeManagerTest, FreshCabinetGetsDefaultsWrittenBack) {
    _sArcadeManager::initialize();
    ASSERT_TRUE(_sArcadeManager::_bBaseBDAvailable);
    EXPECT_TRUE(_sArcadeManager::_isValidInitEeprom);
    EXPECT_TRUE(_sArcadeManager::_isValidInitBackup);
    EXPECT_TRUE(_sArcadeManager::_isValidInitCredit);
    // Defaults are not a valid stored configuration: this flag stays false on a blank cabinet,
    // although the credit system itself has started.
    EXPECT_FALSE(_sArcadeManager::_isValidCreditConfig);
    EXPECT_EQ(amEepromContext.writeDelay, 5000);
    // The static record is the factory's; nothing writes it.
    EXPECT_STREQ(context().staticData.m_SerialId, "KZTW-01A00009999");
    AM_SYSDATAwH_STATIC st;
    EXPECT_TRUE(readBack(amSysDataRecord_Static, &st));
    EXPECT_EQ(st.m_Region, 0);
    AM_SYSDATAwH_NETWORK eth;
    EXPECT_TRUE(readBack(amSysDataRecord_Eth1, &eth));
    EXPECT_EQ(eth.m_Flag, 1u);
    AM_SYSDATAwH_NETWORK_TYPE type;
    EXPECT_TRUE(readBack(amSysDataRecord_NetworkType, &type));
    AM_SYSDATAwH_BOOTID_CRC boot;
    EXPECT_TRUE(readBack(amSysDataRecord_BootIdCrc, &boot));
    AM_SYSDATAwH_CREDIT credit;
    ASSERT_TRUE(readBack(amSysDataRecord_Credit, &credit));
    EXPECT_EQ(credit.m_Config.maxCredit, 9);   // region 0
    EXPECT_EQ(credit.m_Config.players, 4);
    alignas(4) AM_SYSDATAwH_BACKUP backup, second;
    // The backup record is kept in two homes, each a pair of copies. All four must agree after the
    // first start.
    EXPECT_TRUE(readBack(amSysDataRecord_Backup, &backup));
    EXPECT_TRUE(readBack(arcade::amUserDataRecord_Backup, &second));
    EXPECT_EQ(std::memcmp(&backup, &second, sizeof(backup)), 0);
    EXPECT_FALSE(context().backupWritePending);
    EXPECT_FALSE(context().creditWritePending);
    EXPECT_TRUE(_sArcadeManager::isGraphicCard7800STD());
    EXPECT_FALSE(_sArcadeManager::isGraphicCard6800GT());
    EXPECT_NE(context().baseBoardSerialId[0], 0);

    // Terminated here and not only in TearDown, so that the closed descriptors can be checked.
    _sArcadeManager::terminate();
    EXPECT_EQ(cabinet_.eeprom().openDescriptors(), 0u);
    EXPECT_FALSE(_sArcadeManager::_bAmLibInit);
}

TEST_F(ArcadeManagerTest, CreditCapFollowsTheRegion) {
    const struct {
        uint8_t region, cap;
    } cases[] = {{0, 9}, {1, 24}, {2, 24}, {3, 9}};
    // The devices keep their contents between rounds, so each round stores both records anew
    // before the manager starts.
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.region));
        ASSERT_EQ(bcLibInit(), 1);
        AM_SYSDATAwH_STATIC st;
        amSysData_InitStatic(&st);
        st.m_Region = c.region;
        storeEeprom(&st, amSysDataRecord_Static);
        AM_SYSDATAwH_CREDIT cr;
        amSysData_InitCredit(&cr);
        // Both values are above their limits. maxCredit drops from 99 to the region's cap, while
        // maxService drops from 20 to 9 whatever the region.
        cr.m_Config.maxCredit = 99;
        cr.m_Config.maxService = 20;
        storeEeprom(&cr, amSysDataRecord_Credit);
        bcLibExit();

        _sArcadeManager::initialize();
        EXPECT_TRUE(_sArcadeManager::_isValidCreditConfig);
        EXPECT_EQ(context().credit.m_Config.maxCredit, c.cap);
        // The lowered values must appear in three places: the context, the stored record and the
        // configuration the credit library is using.
        AM_SYSDATAwH_CREDIT back;
        ASSERT_TRUE(readBack(amSysDataRecord_Credit, &back));
        EXPECT_EQ(back.m_Config.maxCredit, c.cap);
        EXPECT_EQ(back.m_Config.maxService, 9);
        AM_CREDIT_CONFIG inForce;
        ASSERT_EQ(amCreditLoadConfig(&inForce), 0);
        EXPECT_EQ(inForce.maxCredit, c.cap);
        // A configuration asking for more is lowered again.
        AM_CREDIT_CONFIG more = inForce;
        more.maxCredit = 50;
        // The cap is written into the caller's own structure: in region 1, the 50 in it becomes 24
        // and the call still succeeds.
        EXPECT_TRUE(_sArcadeManager::setCreditConfig(&more));
        EXPECT_EQ(more.maxCredit, c.cap);
        _sArcadeManager::terminate();
    }
    EXPECT_FALSE(_sArcadeManager::setCreditConfig(nullptr));
}

TEST_F(ArcadeManagerTest, SecondHomeStandsInForTheCreditRecord) {
    // Only the second home is filled. The values 5 and 77 differ from a fresh record, so finding
    // them proves that the manager read this home and did not fall back to defaults.
    ASSERT_EQ(bcLibInit(), 1);
    amBackupInit();
    alignas(4) AM_SYSDATAwH_BACKUP b;
    amSysData_InitBackup(&b);
    b.m_CreditData[0].credit = 5;
    b.m_Bookkeeping.counter[4] = 77;
    ASSERT_EQ(amBackupRecordWriteDup(&b, arcade::amUserDataRecord_Backup), 0);
    bcLibExit();
    // Both copies in the first home are broken.
    std::memset(sram() + 0x4000, 0x5A, 0x100);

    _sArcadeManager::initialize();
    EXPECT_EQ(context().backup.m_CreditData[0].credit, 5);
    EXPECT_EQ(context().backup.m_Bookkeeping.counter[4], 77u);
    alignas(4) AM_SYSDATAwH_BACKUP back;
    // The first home is repaired from the second during the start, with both of its copies valid
    // again.
    ASSERT_TRUE(readBack(amSysDataRecord_Backup, &back));
    EXPECT_EQ(back.m_CreditData[0].credit, 5);
    EXPECT_EQ(back.m_Bookkeeping.counter[4], 77u);
}

TEST_F(ArcadeManagerTest, WithoutTheEepromDefaultsStayInMemory) {
    cabinet_.eeprom().setPresent(false);
    // A snapshot of the first 0x400 bytes, to show that nothing was written to the absent device.
    const std::vector<uint8_t> before(rom(), rom() + 0x400);
    _sArcadeManager::initialize();
    EXPECT_FALSE(_sArcadeManager::_isValidInitEeprom);
    // Credits still start from the defaults; a missing EEPROM costs the storing, not the running.
    EXPECT_TRUE(_sArcadeManager::_isValidInitCredit);
    EXPECT_EQ(std::vector<uint8_t>(rom(), rom() + 0x400), before);
    EXPECT_EQ(context().credit.m_Config.maxCredit, 9);
    EXPECT_EQ(context().eth0.m_Flag, 1u);
    // The credit record has nowhere to go: that is no success.
    EXPECT_TRUE(context().creditWritePending);
    AM_CREDIT_CONFIG c = context().credit.m_Config;
    // The configuration itself is valid, being the one in force. False here says that it could not
    // be stored.
    EXPECT_FALSE(_sArcadeManager::setCreditConfig(&c));
    // The SRAM's credit record is still kept.
    alignas(4) AM_SYSDATAwH_BACKUP back;
    EXPECT_TRUE(readBack(amSysDataRecord_Backup, &back));
}

TEST_F(ArcadeManagerTest, CoinsAreWrittenBackEveryFrameUntilTheWriteWorks) {
    _sArcadeManager::initialize();
    ASSERT_TRUE(_sArcadeManager::_isValidInitCredit);
    // A coin changes only the library's state in memory; the following execute notices it and
    // writes both homes.
    ASSERT_GT(amCreditAddCoin(0, 1), 0);
    _sArcadeManager::execute();
    EXPECT_FALSE(context().backupWritePending);
    alignas(4) AM_SYSDATAwH_BACKUP back;
    ASSERT_TRUE(readBack(amSysDataRecord_Backup, &back));
    EXPECT_EQ(back.m_CreditData[0].credit, 1);
    ASSERT_TRUE(readBack(arcade::amUserDataRecord_Backup, &back));
    EXPECT_EQ(back.m_CreditData[0].credit, 1);

    board().failRequest(qbb::kIoctlSramWrite, true);
    ASSERT_GT(amCreditAddCoin(0, 1), 0);
    _sArcadeManager::execute();
    EXPECT_TRUE(context().backupWritePending);
    // A second failing frame must not drop the pending flag, or the coin would be lost at the next
    // power-off.
    _sArcadeManager::execute();
    EXPECT_TRUE(context().backupWritePending);
    board().failRequest(qbb::kIoctlSramWrite, false);
    // No coin is added before this frame. The pending flag alone brings about the write, which
    // stores both coins: 1 + 1 = 2.
    _sArcadeManager::execute();
    EXPECT_FALSE(context().backupWritePending);
    ASSERT_TRUE(readBack(arcade::amUserDataRecord_Backup, &back));
    EXPECT_EQ(back.m_CreditData[0].credit, 2);
}

// setCreditConfig stores to two devices, the credit record on the EEPROM and the backup record on
// the SRAM. Each has its own pending flag, so a failure of one makes the call return false without
// marking the other for a retry.
TEST_F(ArcadeManagerTest, AFailedBackupRecordWriteIsReportedAndRetried) {
    _sArcadeManager::initialize();
    AM_CREDIT_CONFIG c = context().credit.m_Config;
    c.gameCost[0] = 3;
    board().failRequest(qbb::kIoctlSramWrite, true);
    EXPECT_FALSE(_sArcadeManager::setCreditConfig(&c));
    EXPECT_TRUE(context().backupWritePending);
    EXPECT_FALSE(context().creditWritePending);   // the EEPROM took its record
    board().failRequest(qbb::kIoctlSramWrite, false);
    _sArcadeManager::execute();
    EXPECT_FALSE(context().backupWritePending);
    alignas(4) AM_SYSDATAwH_BACKUP back;
    EXPECT_TRUE(readBack(amSysDataRecord_Backup, &back));
    EXPECT_TRUE(readBack(arcade::amUserDataRecord_Backup, &back));
    // The same configuration succeeds once both devices accept writes, so the earlier false came
    // from the storing and not from the values.
    EXPECT_TRUE(_sArcadeManager::setCreditConfig(&c));
}

TEST_F(ArcadeManagerTest, AFailedCreditRecordWriteIsReportedAndRetried) {
    _sArcadeManager::initialize();
    AM_CREDIT_CONFIG c = context().credit.m_Config;
    c.gameCost[0] = 2;
    cabinet_.eeprom().clearTransactions();
    // From transaction 0 on, the EEPROM fails; UINT32_MAX further down puts the first failing
    // transaction out of reach.
    cabinet_.eeprom().failFrom(0);
    EXPECT_FALSE(_sArcadeManager::setCreditConfig(&c));
    EXPECT_TRUE(context().creditWritePending);
    cabinet_.eeprom().failFrom(UINT32_MAX);
    _sArcadeManager::execute();
    EXPECT_FALSE(context().creditWritePending);
    AM_SYSDATAwH_CREDIT back;
    ASSERT_TRUE(readBack(amSysDataRecord_Credit, &back));
    EXPECT_EQ(back.m_Config.gameCost[0], 2);
    // An invalid configuration changes nothing.
    c.players = 0;
    // False has two meanings, told apart by the flag: a refused configuration leaves nothing
    // pending, while an accepted one that could not be stored is retried by execute.
    EXPECT_FALSE(_sArcadeManager::setCreditConfig(&c));
    EXPECT_FALSE(context().creditWritePending);
}

// A correct CRC says nothing about the contents. These records pass the read check with values
// that are out of range, so the manager has to limit them itself.
TEST_F(ArcadeManagerTest, HostileRecordsWithGoodCrcs) {
    ASSERT_EQ(bcLibInit(), 1);
    AM_SYSDATAwH_STATIC st;
    std::memset(&st, 'X', sizeof(st));   // no NUL anywhere, region 'X'
    storeEeprom(&st, amSysDataRecord_Static);
    AM_SYSDATAwH_CREDIT cr;
    std::memset(&cr, 0xFF, sizeof(cr));
    storeEeprom(&cr, amSysDataRecord_Credit);
    amBackupInit();
    alignas(4) AM_SYSDATAwH_BACKUP b;
    std::memset(&b, 0xFF, sizeof(b));
    ASSERT_EQ(amBackupRecordWriteDup(&b, amSysDataRecord_Backup), 0);
    bcLibExit();

    _sArcadeManager::initialize();
    // The text is cut to 16 characters plus a terminator; without one, strlen would run on into
    // the fields behind it.
    EXPECT_EQ(std::strlen(context().staticData.m_SerialId), 16u);
    EXPECT_EQ(context().credit.m_Config.maxCredit, 9);   // region 'X' caps at 9
    AM_CREDIT_CONFIG good;
    AM_SYSDATAwH_CREDIT defaults;
    amSysData_InitCredit(&defaults);
    good = defaults.m_Config;
    // Bad stored values must not block a later good configuration, whose maxCredit still has to
    // fit the cap of 9.
    EXPECT_TRUE(_sArcadeManager::setCreditConfig(&good));
    EXPECT_EQ(good.maxCredit, 9);
    // Has no expectation of its own: a frame run on a backup record full of 0xFF simply has to
    // return.
    _sArcadeManager::execute();
}

// Without the board the start stops before the EEPROM is opened, and execute must still be
// callable, since a main loop would go on calling it.
TEST_F(ArcadeManagerTest, WithoutTheBaseBoardNothingStarts) {
    board().setPresent(false);
    _sArcadeManager::initialize();
    EXPECT_FALSE(_sArcadeManager::_bBaseBDAvailable);
    EXPECT_FALSE(_sArcadeManager::_isValidInitEeprom);
    EXPECT_FALSE(_sArcadeManager::_isValidInitCredit);
    EXPECT_EQ(cabinet_.eeprom().openDescriptors(), 0u);
    _sArcadeManager::execute();
}

TEST_F(ArcadeManagerTest, EarlySwitchRead) {
    cabinet_.gpio().setSwitches(0xA5);
    // Works before initialize has run, and must leave the switches in a state from which the full
    // start can still open them.
    EXPECT_EQ(_sArcadeManager::preInitializeOnlyDipsw(), 0xA5);
    _sArcadeManager::initialize();
    EXPECT_TRUE(_sArcadeManager::_isValidInitDipsw);
}

TEST_F(ArcadeManagerTest, GraphicsCardIdentity) {
    // PCI configuration space begins with the vendor id and then the device id, both
    // little-endian: DE 10 is 0x10DE and 45 00 is 0x0045.
    cabinet_.pci().setFile("/proc/bus/pci/01/00.0", {0xDE, 0x10, 0x45, 0x00});
    _sArcadeManager::initialize();
    EXPECT_TRUE(_sArcadeManager::isGraphicCard6800GT());
    EXPECT_FALSE(_sArcadeManager::isGraphicCard7800STD());
    _sArcadeManager::terminate();
    cabinet_.pci().removeFile("/proc/bus/pci/01/00.0");
    // The card is looked up again at each start; with the file gone the id is 0 and not the one
    // from the previous run.
    _sArcadeManager::initialize();
    EXPECT_EQ(context().graphicCardPciId, 0u);
}

TEST_F(ArcadeManagerTest, MarkerIsMadeInTheCabinetsTmp) {
    std::string marker = tmp() + "/vornboot/test";
    ASSERT_TRUE(_sArcadeManager::prepareJumpToTestMode());
    EXPECT_TRUE(fs::is_regular_file(marker));
    { std::ofstream(marker) << "old"; }
    // An existing marker is emptied: the 3 bytes of "old" become 0.
    ASSERT_TRUE(_sArcadeManager::prepareJumpToTestMode());
    EXPECT_EQ(fs::file_size(marker), 0u);

    // A planted link is replaced, never followed.
    std::string victim = dir_ + "/victim";
    { std::ofstream(victim) << "keep"; }
    fs::remove(marker);
    fs::create_symlink(victim, marker);
    ASSERT_TRUE(_sArcadeManager::prepareJumpToTestMode());
    EXPECT_FALSE(fs::is_symlink(marker));
    // Had the link been followed, the 4 bytes of "keep" would have been truncated.
    EXPECT_EQ(fs::file_size(victim), 4u);

    // A marker folder that is a link is refused.
    fs::remove_all(tmp() + "/vornboot");
    fs::create_directory(dir_ + "/elsewhere");
    fs::create_directory_symlink(dir_ + "/elsewhere", tmp() + "/vornboot");
    EXPECT_FALSE(_sArcadeManager::prepareJumpToTestMode());
    // The refusal has to come before the file is created, not after it.
    EXPECT_FALSE(fs::exists(dir_ + "/elsewhere/test"));

    // No /tmp: nothing is made.
    fs::remove_all(tmp());
    // The marker folder is created when needed, but its parent is not.
    EXPECT_FALSE(_sArcadeManager::prepareJumpToTestMode());
    EXPECT_FALSE(fs::exists(tmp()));
}

TEST_F(ArcadeManagerTest, AMarkerFolderOfAnotherUserIsRefused) {
    // Only root may give a folder away. Root could also write into it regardless of its owner, so
    // the refusal below must come from an ownership check and not from a permission error.
    if (geteuid() != 0) GTEST_SKIP() << "giving a folder away needs root";
    std::string folder = tmp() + "/vornboot";
    fs::create_directories(folder);
    ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
    EXPECT_FALSE(_sArcadeManager::prepareJumpToTestMode());
    EXPECT_FALSE(fs::exists(folder + "/test"));
}

// A path needs a whole folder name followed by a file name: "/tmp" and "/tmp/" name no file, and
// "/tmpfoo" merely shares the prefix. A ".." is refused wherever it stands, even at the end.
TEST_F(ArcadeManagerTest, TouchOnlyUnderTheTemporaryFolders) {
    const struct {
        const char* path;
        bool result;
    } cases[] = {
        {"/var/tmp/warning", true}, {"/tmp/warning", true}, {"/tmp", false},        {"/tmp/", false},
        {"/tmpfoo", false},         {"/var/tmpx/a", false}, {"/tmp/../etc/x", false}, {"/tmp/a/..", false},
        {"/etc/passwd", false},     {nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path ? c.path : "null");
        EXPECT_EQ(_sArcadeManager::touchFile(c.path), c.result);
    }
    // Paths are resolved below the fixture's state folder, so "/var/tmp/warning" ends up there and
    // not on the host.
    EXPECT_TRUE(fs::is_regular_file(stateDir_ + "/var/tmp/warning"));
    EXPECT_EQ(fs::status(stateDir_ + "/var/tmp/warning").permissions() & fs::perms::owner_write,
              fs::perms::owner_write);
    EXPECT_FALSE(fs::exists(stateDir_ + "/etc"));

    // A link is touched itself; its target keeps its times.
    std::string victim = dir_ + "/victim";
    { std::ofstream(victim) << "x"; }
    // An old time of 1000 seconds after the epoch makes a touch of the target show up, as that
    // would set the present time.
    struct timespec old[2] = {{1000, 0}, {1000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, victim.c_str(), old, 0), 0);
    fs::create_symlink(victim, tmp() + "/link");
    EXPECT_TRUE(_sArcadeManager::touchFile("/tmp/link"));
    struct stat st;
    ASSERT_EQ(stat(victim.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000);
}

// Links are treated by position: one at the end of a path is touched itself, but one on the way
// there is refused, whether it comes first or deeper down. Doubled slashes are accepted, and a
// missing folder is not created.
TEST_F(ArcadeManagerTest, TouchRefusesAPathThroughAFolderLink) {
    // A folder link under the temporary folder would lead the touch out.
    std::string outside = dir_ + "/outside";
    fs::create_directories(outside);
    fs::create_directories(tmp() + "/real/deeper");
    fs::create_directory_symlink(outside, tmp() + "/link");
    fs::create_directory_symlink(outside, tmp() + "/real/link");
    const struct {
        const char* path;
        bool result;
    } cases[] = {
        {"/tmp/link/x", false},      {"/tmp/real/link/x", false}, {"/tmp/link/real/x", false},
        {"/tmp/real/x", true},       {"/tmp/real/deeper/x", true}, {"/tmp/real//deeper/y", true},
        {"/tmp/missing/x", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(_sArcadeManager::touchFile(c.path), c.result);
    }
    // Checks the effect as well as the results: a call could return false and still have left a
    // file behind the link.
    EXPECT_TRUE(fs::is_empty(outside));
    EXPECT_TRUE(fs::is_regular_file(tmp() + "/real/deeper/x"));
    EXPECT_TRUE(fs::is_regular_file(tmp() + "/real/deeper/y"));
}

}  // namespace
