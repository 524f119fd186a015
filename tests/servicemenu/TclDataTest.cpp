// The system-data bundle and the operating-system facts on an emulated
// cabinet: records in its EEPROM, system files and tools from its shell.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "cabinet/amBackup.h"
#include "cabinet/amCredit.h"
#include "cabinet/amEeprom.h"
#include "emu/shell/Shell.h"
#include "servicemenu/pages/TclData.h"
#include "servicemenu/pages/TclOsFacts.h"
#include "tests/cabinet/EmuFixture.h"

namespace {

// Checks the objects through which the pages reach the cabinet's records, and the reading of facts
// about the operating system. The first tests build TCL_DATA or one of its parts around local
// records and compare pointers, refusals and the bytes that travel through the emulated stores.
// The later ones let load() run TCL_OS_INFO against files and tool output that the test replaces
// in the emulated shell. The last needs no cabinet and calls the text parsers directly.
class TclDataTest : public cabinettest::EmuFixture {
protected:
    // Credit goes first and the EEPROM last, because the records are written through the backup
    // layer to the stores below. This runs after tests that started none of them as well.
    void TearDown() override {
        amCreditExit();
        amBackupExit();
        amEepromExit();
        EmuFixture::TearDown();
    }
};

TEST_F(TclDataTest, EveryMemberPublishesItselfWhileItLives) {
    AM_SYSDATAwH_STATIC st{};
    AM_SYSDATAwH_NETWORK_TYPE type{};
    AM_SYSDATAwH_NETWORK eth0{}, eth1{};
    AM_SYSDATAwH_CREDIT credit{};
    AM_SYSDATAwH_BACKUP backup{};
    auto data = std::make_unique<TCL_DATA>(&st, &type, &eth0, nullptr, &eth1, &credit, &backup);
    EXPECT_EQ(TCL_DATA::m_this, data.get());
    EXPECT_EQ(TCL_STATIC_INFO::m_this, &data->m_StaticInfo);
    EXPECT_EQ(TCL_OS_INFO::m_this, &data->m_OsInfo);
    EXPECT_EQ(TCL_NETWORK_TYPE::m_this, &data->m_NetworkType);
    // The bundle holds three objects of this type but the type has one m_this, so each constructor
    // replaces the pointer set by the one before.
    EXPECT_EQ(TCL_NETWORK_CONFIG::m_this, &data->m_NetworkConfig2) << "the last one built";
    EXPECT_EQ(TCL_CREDIT_CONFIG::m_this, &data->m_CreditConfig);
    EXPECT_EQ(TCL_BACKUP_INFO::m_this, &data->m_BackupInfo);
    EXPECT_EQ(TCL_SWITCH_DATA::m_this, &data->m_SwitchData);
    EXPECT_EQ(TCL_JVS_CONTEXT::m_this, &data->m_JvsContext);
    EXPECT_EQ(data->m_StaticInfo.m_pRecord, &st);
    EXPECT_EQ(data->m_NetworkConfig0.m_pRecord, &eth0);
    // A null record is accepted when the bundle is built; the object exists and merely has nothing
    // to load into.
    EXPECT_EQ(data->m_NetworkConfig1.m_pRecord, nullptr);
    EXPECT_EQ(data->m_NetworkConfig2.m_pRecord, &eth1);
    EXPECT_EQ(data->m_BackupInfo.m_pRecord, &backup);
    EXPECT_EQ(data->m_SwitchData.m_pSwitches, nullptr);
    EXPECT_EQ(data->m_JvsContext.m_NodeCount, 0u);
    // The pointers are taken back on destruction, so none of those checked is left leading to a
    // dead object.
    data.reset();
    for (const void* p : {(const void*)TCL_DATA::m_this, (const void*)TCL_STATIC_INFO::m_this,
                          (const void*)TCL_OS_INFO::m_this, (const void*)TCL_NETWORK_CONFIG::m_this,
                          (const void*)TCL_CREDIT_CONFIG::m_this, (const void*)TCL_JVS_CONTEXT::m_this})
        EXPECT_EQ(p, nullptr);

    uint8_t switches[8];
    _AM_JVS_NODE_INFO info{};
    AM_JVS_REQ req{};
    AM_JVS_ACK ack{};
    // The four pointers left out above are null by default; given here, they all reach the switch
    // data.
    TCL_DATA full(&st, &type, &eth0, nullptr, &eth1, &credit, &backup, switches, &info, &req, &ack);
    EXPECT_EQ(full.m_SwitchData.m_pSwitches, switches);
    EXPECT_EQ(full.m_SwitchData.m_pNodeInfo, &info);
    EXPECT_EQ(full.m_SwitchData.m_pRequest, &req);
    EXPECT_EQ(full.m_SwitchData.m_pAnswer, &ack);
}

TEST_F(TclDataTest, SelectDeviceChoosesTheInterfacesRecord) {
    TCL_NETWORK_CONFIG config(0);
    const struct {
        // Device 0 selects the first interface's record, while 1 and 2 share the second one's. The
        // closing 0 shows that the choice can be taken back.
        int device;
        const AM_BACKUP_RECORD* descriptor;
    } cases[] = {{0, amSysDataRecord_Eth0}, {1, amSysDataRecord_Eth1}, {2, amSysDataRecord_Eth1}, {0, amSysDataRecord_Eth0}};
    for (const auto& c : cases) {
        EXPECT_EQ(config.SelectDevice(c.device), c.device);
        EXPECT_EQ(config.m_pDescriptor, c.descriptor) << c.device;
    }
}

TEST_F(TclDataTest, WithoutARecordLoadAndSaveAreRefused) {
    // Both layers are started first, so the -11 below comes from the missing record and not from a
    // store that is not ready.
    ASSERT_EQ(amEepromInit(), 0);
    ASSERT_EQ(amBackupInit(), 0);
    TCL_DATA data;
    EXPECT_EQ(data.m_StaticInfo.m_pRecord, nullptr);
    EXPECT_EQ(data.m_StaticInfo.Load(), -11);
    EXPECT_EQ(data.m_NetworkType.Load(), -11);
    EXPECT_EQ(data.m_NetworkType.Save(), -11);
    for (TCL_NETWORK_CONFIG* c : {&data.m_NetworkConfig0, &data.m_NetworkConfig1, &data.m_NetworkConfig2}) {
        EXPECT_EQ(c->Load(), -11);
        EXPECT_EQ(c->Save(), -11);
    }
    EXPECT_EQ(data.m_CreditConfig.Load(), -11);
    EXPECT_EQ(data.m_CreditConfig.Save(), -11);
    EXPECT_EQ(data.m_BackupInfo.Load(), -11);
    EXPECT_EQ(data.m_BackupInfo.Save(), -11);
}

TEST_F(TclDataTest, StaticRecordSavedAndLoadedThroughTheEeprom) {
    ASSERT_EQ(amEepromInit(), 0);
    ASSERT_EQ(amBackupInit(), 0);
    AM_SYSDATAwH_STATIC st{};
    amSysData_InitStatic(&st);
    st.m_Region = 2;
    TCL_STATIC_INFO info(&st);
    info.Save();
    // A second, zeroed record is read into, so the region found there must have come through the
    // EEPROM and not from the first object's memory.
    AM_SYSDATAwH_STATIC back{};
    TCL_STATIC_INFO reader(&back);
    EXPECT_EQ(reader.Load(), 0);
    EXPECT_EQ(back.m_Region, 2);
    uint8_t eeprom = 0;
    // Reads past the record layer: the region is the byte at address 14.
    ASSERT_EQ(amEepromRead(14, &eeprom, 1), 0);
    EXPECT_EQ(eeprom, 2);
}

TEST_F(TclDataTest, CreditSaveTakesTheLiveCreditsAndWritesBothRecords) {
    // The backup record lies in the base board's SRAM.
    startChannel(0, 0x15);
    ASSERT_EQ(amEepromInit(), 0);
    ASSERT_EQ(amBackupInit(), 0);
    AM_SYSDATAwH_STATIC st{};
    AM_SYSDATAwH_NETWORK_TYPE type{};
    AM_SYSDATAwH_NETWORK eth0{}, eth1{};
    AM_SYSDATAwH_CREDIT credit{};
    credit.m_Config = {99, 9, 2, 1, 1, 0, 1, 0, {1, 1}, 0, 2, {1, 1, 1, 1, 1, 1, 1, 1}, {}};
    AM_SYSDATAwH_BACKUP backup{};
    // The filler makes sure that the bookkeeping compared below was copied in by Save() and was
    // not there before.
    std::memset(&backup.m_Bookkeeping, 0xEE, sizeof(backup.m_Bookkeeping));
    ASSERT_EQ(amCreditInit(&credit.m_Config, nullptr, nullptr), 0);
    amCreditAddCoin(1, 5);         // two credits and one coin toward the next
    amCreditAddService(0, 1);
    amCreditBookAddCoin(2, 5, 2);
    amCreditBookAddService(1);
    // Taken before Save(), these copies of the live credits and counters are what the backup
    // record must hold afterwards.
    AM_CREDIT_DATA live[AM_CREDIT_PLAYERS];
    AM_CREDIT_BOOKKEEPING book;
    ASSERT_EQ(amCreditLoadData(live), 0);
    ASSERT_EQ(amCreditLoadBookkeeping(&book), 0);
    ASSERT_EQ(live[1].credit, 2);

    TCL_DATA data(&st, &type, &eth0, nullptr, &eth1, &credit, &backup);
    EXPECT_EQ(data.m_CreditConfig.Save(), 0);
    EXPECT_EQ(std::memcmp(backup.m_CreditData, live, sizeof(live)), 0);
    EXPECT_EQ(std::memcmp(&backup.m_Bookkeeping, &book, sizeof(book)), 0);
    EXPECT_EQ(amCreditIsModified(1), 0u) << "nothing left for the arcade manager's write-back";
    EXPECT_EQ(amCreditIsModified(2), 0u);

    AM_SYSDATAwH_CREDIT creditBack{};
    AM_SYSDATAwH_BACKUP backupBack{};
    EXPECT_EQ(amBackupRecordReadDup(amSysDataRecord_Credit, &creditBack), 0);
    EXPECT_EQ(amBackupRecordReadDup(amSysDataRecord_Backup, &backupBack), 0);
    EXPECT_EQ(std::memcmp(&creditBack, &credit, sizeof(credit)), 0);
    EXPECT_EQ(std::memcmp(&backupBack, &backup, sizeof(backup)), 0);
    EXPECT_EQ(backupBack.m_Bookkeeping.counter[2], 5u);
    // 2 credits booked with the coins and 1 by service make 3.
    EXPECT_EQ(backupBack.m_Bookkeeping.counter[AM_CREDIT_BOOK_CREDITS], 3u);
}

// Holds copies of the facts, because the object they are read from is gone when load() returns.
struct Facts {
    int32_t loaded;
    std::string kernel;
    int32_t memory;
    std::string graphics;
    std::string sound;
    int32_t storage;
    std::string model;
};

Facts load() {
    TCL_OS_INFO info;
    // Load() has to come first in the braces: a braced list is evaluated from left to right, so
    // the members after it are read when they have been filled. The new object per call keeps
    // facts of an earlier load out of the result.
    Facts f{info.Load(), info.m_KernelRelease, info.m_MemorySize, info.m_GraphicsDeviceId, info.m_SoundBoard,
            info.m_StorageSize, info.m_StorageModel};
    return f;
}

TEST_F(TclDataTest, OsFactsOfTheCabinet) {
    Facts f = load();
    EXPECT_EQ(f.loaded, 1);
    EXPECT_EQ(f.kernel, "2.6.12-vorn");
    // Whole MiB, rounded down: 515384 / 1024 is 503.3.
    EXPECT_EQ(f.memory, 503) << "515384 KiB";
    EXPECT_EQ(f.graphics, "10de:0141");
    EXPECT_EQ(f.sound, "02:02.0 Multimedia audio controller: Creative Labs SB Audigy LS") << "the generic line";
    // At 2048 sectors of 512 bytes to the MiB, 78165360 sectors are 38166.7, again rounded down.
    EXPECT_EQ(f.storage, 38166) << "78165360 sectors";
    EXPECT_EQ(f.model, "HDS728040PLAT20");
}

TEST_F(TclDataTest, OsFactsFromOtherSystems) {
    const std::vector<std::string> lspci = {emu::Shell::kLspci};
    shell().setFile("/proc/sys/kernel/osrelease", "2.6.12");
    shell().setFile("/proc/ide/hdb/model", "MODEL X\n\n");
    // The sound name is the third piece between the percent signs: the text up to the first one,
    // then "Creative", then the name.
    shell().script(lspci, 0, "00:1f.5 Multimedia audio controller: %Creative%Sound Blaster Live%x\n");
    Facts f = load();
    EXPECT_EQ(f.loaded, 1);
    EXPECT_EQ(f.kernel, "2.6.12") << "only a final line end goes";
    EXPECT_EQ(f.model, "MODEL X\n");
    EXPECT_EQ(f.sound, "Sound Blaster Live");

    shell().setFile("/proc/sys/kernel/osrelease", "2.6.12-0123456789abcdef\n");
    // A tool or file that answers without the wanted line leaves the fact empty or 0 and the load
    // still succeeds; the next test shows that a file that cannot be read ends it.
    shell().script(lspci, 0, "00:02.0 Ethernet controller: Intel\n");
    shell().setFile("/proc/meminfo", "MemFree: 1 kB\n");
    f = load();
    EXPECT_EQ(f.loaded, 1);
    EXPECT_EQ(f.kernel, "2.6.12-012345678") << "16 bytes read";
    EXPECT_EQ(f.sound, "") << "neither line";
    EXPECT_EQ(f.memory, 0);
}

TEST_F(TclDataTest, TheFirstFailingStepEndsTheLoad) {
    struct Case {
        const char* missing;
        bool lspciFails;
        int32_t memory;
        bool graphics, sound, storage;
    };
    // The rows follow the order of the load: memory, graphics, sound, storage. What was read
    // before the failing step stays, and what comes after it keeps its empty value. A null name
    // means that the tool fails instead of a file.
    const Case cases[] = {
        {"/proc/meminfo", false, 0, false, false, false},
        {"/proc/pci", false, 503, false, false, false},
        {nullptr, true, 503, true, false, false},
        {"/proc/ide/hdb/capacity", false, 503, true, true, false},
    };
    for (const Case& c : cases) {
        if (c.missing) shell().hideFile(c.missing);
        if (c.lspciFails) shell().script({emu::Shell::kLspci}, -1, "");
        Facts f = load();
        EXPECT_EQ(f.loaded, 0);
        EXPECT_EQ(f.kernel, "2.6.12-vorn");
        EXPECT_EQ(f.memory, c.memory);
        EXPECT_EQ(!f.graphics.empty(), c.graphics);
        EXPECT_EQ(!f.sound.empty(), c.sound);
        EXPECT_EQ(f.storage != 0, c.storage);
        EXPECT_EQ(f.model, "");
        if (c.missing) {
            // Setting the file and then removing it brings the cabinet's own contents back; the
            // next rows expect 503 MiB again after /proc/meminfo was hidden.
            shell().setFile(c.missing, "");
            shell().removeFile(c.missing);
        }
        shell().unscript({emu::Shell::kLspci});
    }
}

TEST(TclOsFacts, Parsers) {
    EXPECT_EQ(tclos::leadingDecimal("  515384\n", 32), 515384);
    EXPECT_EQ(tclos::leadingDecimal("-7x", 32), -7);
    // A number too large for 32 bits stops at the maximum instead of wrapping. The second argument
    // limits how many characters are read, so "12345" with 3 gives 123.
    EXPECT_EQ(tclos::leadingDecimal("99999999999", 32), INT32_MAX);
    EXPECT_EQ(tclos::leadingDecimal("12345", 3), 123);
    EXPECT_EQ(tclos::leadingDecimal("kB", 32), 0);
    // The second word of each matching line is kept, with or without the colon after the name.
    EXPECT_EQ(tclos::memTotalLines("a 1\nMemTotal: 5 kB\nMemTotal 6\n"), "5\n6\n");
    // The fifth word is taken from the line after the matching one; with no line after it the
    // result is empty.
    EXPECT_EQ(tclos::graphicsDeviceLine("  Bus  1, device   0, function  0:\n    a b c d e f\n"), "e\n");
    EXPECT_EQ(tclos::graphicsDeviceLine("  Bus  1, device   0, function  0:"), "");
    // A matching line without a percent sign comes through whole, as the cut tool does it, and a
    // line without the key is dropped.
    EXPECT_EQ(tclos::cutLines("k%a%b%c\nk\nz%1%2\n", "k"), "b\nk\n");
    EXPECT_EQ(tclos::readText("abc\n", 64), "abc");
    EXPECT_EQ(tclos::readText("abcd", 3), "abc");
}

}  // namespace
