// Fuzz target: any bytes as the contents of a backup device. The first byte
// picks the records' header kind, size and places; the checks, the
// duplicated reads and the repair must stay inside the records, and a record
// written back must read back intact.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "cabinet/amBackup.h"

namespace {

constexpr uint32_t kCapacity = 512;
alignas(4) uint8_t g_device[kCapacity];

int32_t deviceRead(uint32_t address, void* destination, uint32_t size) {
    std::memcpy(destination, g_device + address, size);
    return static_cast<int32_t>(size);
}

int32_t deviceWrite(const void* source, uint32_t address, uint32_t size) {
    std::memcpy(g_device + address, source, size);
    return static_cast<int32_t>(size);
}

const AM_BACKUP_DEVINFO kDevice = {kCapacity, 1, deviceRead, deviceWrite, nullptr};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = amBackupInit() == 0;
    (void)started;
    if (size < 3) return 0;
    uint8_t pick = data[0];
    uint32_t recordSize = 1u + data[1] % 200u;   // sizes below the header too
    uint32_t twin = 200u + data[2] % 112u;   // both copies inside the device
    std::memset(g_device, 0, sizeof(g_device));
    std::memcpy(g_device, data + 3, size - 3 < kCapacity ? size - 3 : kCapacity);

    AM_BACKUP_RECORD pair[2] = {{&kDevice, 0, recordSize, pick & 1u, (pick >> 1) & 1u, {}},
                                {&kDevice, twin, recordSize, pick & 1u, (pick >> 1) & 1u, {}}};
    std::memcpy(pair[0].id, "FUZZ", 4);
    std::memcpy(pair[1].id, "FUZZ", 4);
    // The buffer is exactly the record's size, so any read past it shows.
    uint8_t* buffer = static_cast<uint8_t*>(std::malloc(recordSize));
    if (!buffer) return 0;
    amBackupRecordCheckValid(&pair[0], g_device);
    int32_t r = (pick & 4) ? amBackupRecordReadDup_(pair, buffer) : amBackupRecordReadDup(pair, buffer);
    if (r == 0 && amBackupRecordRead(&pair[0], buffer) != 0) std::abort();   // repaired or intact
    if (amBackupRecordWriteDup(buffer, pair) == 0 &&
        (amBackupRecordRead(&pair[0], buffer) != 0 || amBackupRecordRead(&pair[1], buffer) != 0))
        std::abort();
    std::free(buffer);
    return 0;
}
