// Writes the power-cut test's records in a loop on the cabinet named by
// CABINET_EMU, announcing on standard output each sequence number before
// its records are written, until it is killed.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "cabinet/amBackup.h"
#include "cabinet/amEeprom.h"
#include "cabinet/bcLib.h"
#include "emu/Emulation.h"
#include "tests/cabinet/PowerCutRecords.h"

int main() {
    if (!emu::installFromEnvironment()) {
        std::fprintf(stderr, "power-cut writer: CABINET_EMU names no cabinet\n");
        return 2;
    }
    if (bcLibInit() != 1 || amEepromInit() != 0 || amBackupInit() != 0) {
        std::fprintf(stderr, "power-cut writer: the cabinet did not start\n");
        return 2;
    }
    amEepromSetWorkaround("i2csleep", 5000);
    alignas(4) uint8_t rom[powercut::kEepromSize];
    alignas(4) uint8_t ram[powercut::kSramSize];
    uint32_t a = 0, b = 0;
    if (amBackupRecordReadDup(powercut::eepromPair(), rom) != 0 ||
        !powercut::sequenceOf(rom, powercut::kEepromSize, &a))
        a = 0;
    if (amBackupRecordReadDup(powercut::sramPair(), ram) != 0 || !powercut::sequenceOf(ram, powercut::kSramSize, &b))
        b = 0;
    uint32_t seq = a > b ? a : b;
    for (;;) {
        ++seq;
        char line[16];
        int n = std::snprintf(line, sizeof(line), "%u\n", seq);
        if (write(1, line, static_cast<size_t>(n)) != n) return 3;
        powercut::fill(rom, powercut::kEepromSize, seq);
        powercut::fill(ram, powercut::kSramSize, seq);
        if (amBackupRecordWriteDup(rom, powercut::eepromPair()) != 0) return 4;
        if (amBackupRecordWriteDup(ram, powercut::sramPair()) != 0) return 5;
    }
}
