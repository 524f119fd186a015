// System-data records: default contents byte by byte and the display
// resolutions.
#include "cabinet/amSysData.h"

#include <gtest/gtest.h>

#include <cstring>

#include "cabinet/amCredit.h"
#include "cabinet/amMisc.h"

namespace {

TEST(AmSysData, StaticDefaults) {
    AM_SYSDATAwH_STATIC r;
    std::memset(&r, 0x77, sizeof(r));
    amSysData_InitStatic(&r);
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&r);
    EXPECT_EQ(b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24, 0x5555AAAAu);
    for (int i = 4; i <= 14; ++i) EXPECT_EQ(b[i], 0) << i;
    EXPECT_EQ(std::memcmp(b + 15, "KZTW-01A00009999", 16), 0);
    EXPECT_EQ(b[31], 0);
    EXPECT_EQ(amSerialIdIsValid(r.m_SerialId), 1);
    amSysData_InitStatic(nullptr);
}

TEST(AmSysData, NetworkDefaults) {
    AM_SYSDATAwH_NETWORK n;
    std::memset(&n, 0x77, sizeof(n));
    amSysData_InitNetwork(&n);
    EXPECT_EQ(n.m_Flag, 1u);
    EXPECT_EQ(n.m_Reserved, 0u);
    EXPECT_EQ(n.m_IpAddress, 0u);
    EXPECT_EQ(n.m_SecondaryDns, 0u);
    amSysData_InitNetwork0(&n);
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&n);
    const uint8_t addr[4] = {10, 0, 0, 1}, mask[4] = {255, 255, 255, 0};
    EXPECT_EQ(std::memcmp(b + 12, addr, 4), 0);
    EXPECT_EQ(std::memcmp(b + 16, mask, 4), 0);
    amSysData_InitNetwork1(&n);
    EXPECT_EQ(b[15], 2);
    AM_SYSDATAwH_NETWORK_TYPE t;
    std::memset(&t, 0x77, sizeof(t));
    amSysData_InitNetworkType(&t);
    EXPECT_EQ(t.m_NetworkType, 0u);
    EXPECT_EQ(t.m_Reserved1, 0u);
    amSysData_InitNetwork(nullptr);
    amSysData_InitNetworkType(nullptr);
}

TEST(AmSysData, CreditDefaultsAreAValidFourPlayerConfiguration) {
    AM_SYSDATAwH_CREDIT c;
    std::memset(&c, 0x77, sizeof(c));
    amSysData_InitCredit(&c);
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&c);
    for (int i = 4; i < 32; ++i) EXPECT_EQ(b[i], 0) << i;
    const uint8_t want[32] = {99, 9, 4, 0, 1, 0, 1, 0, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ(std::memcmp(b + 32, want, 32), 0);
    EXPECT_EQ(amCreditIsValidConfig(&c.m_Config), 1);
    EXPECT_EQ(c.m_Config.players, 4);
}

TEST(AmSysData, BackupAndBootIdDefaults) {
    AM_SYSDATAwH_BACKUP r;
    std::memset(&r, 0x77, sizeof(r));
    amSysData_InitBackup(&r);
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&r);
    for (int p = 0; p < 4; ++p) {
        const uint8_t want[5] = {0, 0, 1, 0, 0};
        EXPECT_EQ(std::memcmp(b + 12 + 5 * p, want, 5), 0) << p;
    }
    for (int i = 32; i < 96; ++i) EXPECT_EQ(b[i], 0) << i;
    AM_SYSDATAwH_BOOTID_CRC boot;
    std::memset(&boot, 0x77, sizeof(boot));
    amSysData_InitBootIdCrc(&boot);
    EXPECT_EQ(boot.m_Crc, 0x5555AAAAu);
    for (uint32_t w : boot.m_Words) EXPECT_EQ(w, 0u);
    amSysData_InitBootIdCrc(nullptr);
}

TEST(AmSysData, RecordsSitWhereTheCabinetKeepsThem) {
    const struct {
        const AM_BACKUP_RECORD* pair;
        const AM_BACKUP_DEVINFO* device;
        uint32_t primary, twin, size;
    } cases[] = {
        {amSysDataRecord_Static, &amBackupDevInfo_MbEeprom, 0x000, 0x200, 32},
        {amSysDataRecord_NetworkType, &amBackupDevInfo_MbEeprom, 0x0A0, 0x2A0, 16},
        {amSysDataRecord_Eth0, &amBackupDevInfo_MbEeprom, 0x0B0, 0x2B0, 32},
        {amSysDataRecord_Eth1, &amBackupDevInfo_MbEeprom, 0x0D0, 0x2D0, 32},
        {amSysDataRecord_Credit, &amBackupDevInfo_MbEeprom, 0x100, 0x300, 64},
        {amSysDataRecord_BootIdCrc, &amBackupDevInfo_MbEeprom, 0x140, 0x340, 48},
        {amSysDataRecord_Backup, &amBackupDevInfo_BbBuSram, 0x4000, 0x4080, 96},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.primary);
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(c.pair[k].device, c.device);
            EXPECT_EQ(c.pair[k].size, c.size);
            EXPECT_EQ(c.pair[k].crc, 1u);
            EXPECT_EQ(c.pair[k].useId, 0u);
        }
        EXPECT_EQ(c.pair[0].address, c.primary);
        EXPECT_EQ(c.pair[1].address, c.twin);
    }
}

TEST(AmSysData, Resolutions) {
    const struct {
        uint32_t type, width, height;
    } cases[] = {
        {0, 640, 480},   {1, 800, 600},   {2, 1024, 768}, {3, 1280, 1024},    {4, 800, 480},
        {5, 1024, 600},  {6, 1280, 768},  {7, 1360, 768}, {0x107, 1360, 768}, {8, 640, 480},
        {255, 640, 480},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        uint32_t w = 0, h = 0;
        EXPECT_EQ(amSysDataGetResolution(c.type, &w, &h), 0);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
    }
    uint32_t h = 0;
    EXPECT_EQ(amSysDataGetResolution(4, nullptr, &h), 0);
    EXPECT_EQ(h, 480u);
    EXPECT_EQ(amSysDataGetResolution(4, nullptr, nullptr), -1);
}

}  // namespace
