// The release image volume: boot headers (boot ids), their segments and
// digests, searching, checking, copying, verifying, appending and deleting
// the images laid end to end on a raw partition, and a copy of a boot header
// in "/tmp/vornboot/bootid". Partitions are opened through the boot-disk
// seam; sector I/O works on the descriptors it gives.
#pragma once

#include <atomic>
#include <cstdint>

// Length of the image array in AM_DISK_VOLUME, so an image index must stay below 10. Raising it
// grows each volume by more than 34000 bytes per image.
constexpr uint32_t AM_DISK_MAX = 10;
// Positions are passed as 32-bit sector numbers, so with 512-byte sectors they reach 2 TiB.
constexpr uint32_t AM_DISK_SECTOR_SIZE = 512;
// The digests start at byte 512, so the smallest header leaves 1536 bytes for them, room for 96
// segments at 16 bytes each.
constexpr uint32_t AM_DISK_BOOTID_SIZE_MIN = 2048;
constexpr uint32_t AM_DISK_BOOTID_SIZE_MAX = 32768;
// Follows from the largest header: (32768 - 512) / 16 = 2016 digests of 16 bytes. It also sizes
// segmentValid, so the header limit, the digest offset and this value must change together.
constexpr uint32_t AM_DISK_SEGMENT_MAX = 2016;
// Equal to AM_DISK_BOOTID_DIGESTS: a piece of this size holds the header's other named fields but
// none of its digests.
constexpr uint32_t AM_DISK_TEMPORARY_SIZE = 512;

// Offsets of the boot header's fields (little-endian).
enum AM_DISK_BOOTID_FIELD : uint32_t {
    // These are byte offsets into a raw buffer, not struct members, so the compiler checks no
    // widths. The next offset limits a field: the year at 20 has two bytes, because the month is
    // at 22.
    AM_DISK_BOOTID_CRC = 0,
    AM_DISK_BOOTID_SIZE = 4,
    AM_DISK_BOOTID_KIND = 8,
    AM_DISK_BOOTID_FORMAT = 12,
    AM_DISK_BOOTID_MAJOR = 13,
    AM_DISK_BOOTID_MINOR = 14,
    AM_DISK_BOOTID_MODEL = 15,
    AM_DISK_BOOTID_GAME_ID = 16,
    AM_DISK_BOOTID_YEAR = 20,
    AM_DISK_BOOTID_MONTH = 22,
    AM_DISK_BOOTID_DAY = 23,
    AM_DISK_BOOTID_HOUR = 24,
    AM_DISK_BOOTID_MINUTE = 25,
    AM_DISK_BOOTID_SECOND = 26,
    // Sizes here are in KiB while positions are in sectors, and one KiB is two sectors: 1000 KiB
    // take 2000 sectors.
    AM_DISK_BOOTID_IMAGE_KIB = 32,
    AM_DISK_BOOTID_DATA_KIB = 36,
    AM_DISK_BOOTID_SEGMENT_COUNT = 40,
    AM_DISK_BOOTID_SEGMENT_KIB = 44,
    AM_DISK_BOOTID_TITLE = 96,
    AM_DISK_BOOTID_COST_NAMES = 256,
    AM_DISK_BOOTID_DIGESTS = 512,
};

struct AM_DISK_CONTEXT {
    int32_t initialized;
    // One entry per byte value, as a table-driven CRC takes its input a byte at a time.
    uint32_t crcTable[256];
};

struct AM_DISK_IMAGE {
    int32_t fd;
    uint32_t sector;
    // Reserved at the largest header size, so a header of any permitted length fits together with
    // its digests.
    uint8_t bootId[AM_DISK_BOOTID_SIZE_MAX];
    // A plain pointer to another image: the volume holding that image must outlive its use here.
    AM_DISK_IMAGE* source;
    int32_t writeBootId;
    uint32_t invalidSegments;
    uint32_t invalidKiB;
    // One byte per segment. An index must be checked against 2016 first, since the segment count
    // in a header is data from the disk.
    uint8_t segmentValid[AM_DISK_SEGMENT_MAX];
};

// Ten images make this about 340 KiB, which is large for a thread's stack. The atomic member also
// makes it uncopyable, so it is passed by pointer.
struct AM_DISK_VOLUME {
    int32_t fd;
    uint32_t count;
    AM_DISK_IMAGE image[AM_DISK_MAX];
    uint32_t skipped;
    // Atomic so that one thread can set it while another, busy with a long operation, reads it
    // without a data race.
    std::atomic<int32_t> abort;
    uint32_t totalSegments;
    uint32_t totalDataKiB;
    uint32_t totalInvalidSegments;
    uint32_t totalInvalidKiB;
};

struct AM_DISK_PROGRESS {
    uint32_t image;
    uint32_t segment;
    uint32_t percent;
};

extern AM_DISK_CONTEXT amDiskContext;
extern int32_t amDiskDebugLevel;
extern const char* amDiskVersion;

int32_t amDiskInit();
int32_t amDiskExit();

int32_t amDiskSeek(int32_t fd, uint32_t sector);
int32_t amDiskRead(int32_t fd, void* buffer, uint32_t size);
int32_t amDiskWrite(int32_t fd, const void* buffer, uint32_t size);
// The size is 64-bit, unlike that of read and write, so one call can describe a range of 4 GiB or
// more.
int32_t amDiskClear(int32_t fd, uint8_t fill, uint64_t size);

int32_t amDiskBootIdIsValid(const void* header);
uint32_t amDiskBootIdValidate(void* header);
int32_t amDiskBootIdIsRelease(const void* header);
int32_t amDiskBootIdIsControl(const void* header);
int32_t amDiskBootIdIsMatched(const void* header, const char* gameId, uint32_t major);
int32_t amDiskBootIdIsSame(const void* header, const char* gameId, uint32_t major, uint32_t minor);
int32_t amDiskBootIdIsUpdated(const void* older, const void* newer);
// Whether a valid header's segment fields can be worked on: at most 2016
// segments whose digests lie inside the header.
int32_t amDiskBootIdIsUsable(const void* header);
// Sector arithmetic in 64 bits: a result past the 32-bit sectors is returned
// as is, and the callers take it as the end of the volume.
uint64_t amDiskBootIdGetNextSectorNo(const void* header, uint32_t sector);
uint64_t amDiskBootIdGetSegmentSectorNo(const void* header, uint32_t segment, uint32_t sector);
// Returned in 64 bits because a KiB count turned into bytes can pass 32: 4194304 KiB is already
// 2^32 bytes.
uint64_t amDiskBootIdGetSegmentSize(const void* header, uint32_t segment);
// No buffer length is passed, so the caller must provide the room; the bootId array of
// AM_DISK_IMAGE has the maximum.
int32_t amDiskBootIdRead(int32_t fd, void* header);
int32_t amDiskBootIdWrite(int32_t fd, const void* header);
int32_t amDiskSegmentIsValid(int32_t fd, const void* header, uint32_t segment);
// Both descriptors are plain integers, source first: swapped arguments still compile and would
// reverse the copy.
int32_t amDiskSegmentCopy(int32_t srcFd, int32_t dstFd, const void* header, uint32_t segment);
int32_t amDiskBootIdWriteTemporary(const void* header);
int32_t amDiskBootIdReadTemporary(void* buffer);
int32_t amDiskBootIdClearTemporary();

int32_t amDiskVolumeInit(AM_DISK_VOLUME* volume);
int32_t amDiskVolumeAbort(AM_DISK_VOLUME* volume);
int32_t amDiskVolumeOpen(AM_DISK_VOLUME* volume, const char* path, int32_t writable);
int32_t amDiskSrcVolumeOpen(AM_DISK_VOLUME* volume, const char* path);
int32_t amDiskDstVolumeOpen(AM_DISK_VOLUME* volume, const char* path);
int32_t amDiskVolumeClose(AM_DISK_VOLUME* volume);
AM_DISK_IMAGE* amDiskVolumeFind(AM_DISK_VOLUME* volume, const char* gameId, uint32_t major, uint32_t minor);
AM_DISK_IMAGE* amDiskVolumeFindDevice(AM_DISK_VOLUME* volume, int32_t fd);
int32_t amDiskVolumeSearch(AM_DISK_VOLUME* volume, uint32_t sector);
int32_t amDiskSrcVolumeSearch(AM_DISK_VOLUME* volume, const char* gameId, uint32_t major, uint32_t sector);
// Source and destination volumes have the same type, so only their order, source first, tells them
// apart.
int32_t amDiskDstVolumeSearch(AM_DISK_VOLUME* source, AM_DISK_VOLUME* volume, const char* gameId, uint32_t major,
                              uint32_t sector);
int32_t amDiskVolumeCheckDisk(AM_DISK_VOLUME* volume, uint32_t index);
int32_t amDiskVolumeCheckDiskEx(AM_DISK_VOLUME* volume, uint32_t index, AM_DISK_PROGRESS* progress);
int32_t amDiskVolumeCopyDisk(AM_DISK_VOLUME* volume, uint32_t index);
int32_t amDiskVolumeCopyDiskEx(AM_DISK_VOLUME* volume, uint32_t index, AM_DISK_PROGRESS* progress);
int32_t amDiskVolumeVerifyDisk(AM_DISK_VOLUME* volume, uint32_t index);
int32_t amDiskVolumeVerifyDiskEx(AM_DISK_VOLUME* volume, uint32_t index, AM_DISK_PROGRESS* progress);
int32_t amDiskVolumeCopyBootId(AM_DISK_VOLUME* volume, uint32_t index);
int32_t amDiskVolumeVerifyBootId(AM_DISK_VOLUME* volume, uint32_t index);
int32_t amDiskVolumeAppend(AM_DISK_VOLUME* volume, AM_DISK_IMAGE* source);
int32_t amDiskVolumeDelete(AM_DISK_VOLUME* volume, uint32_t index);
int32_t amDiskVolumeClearDiskPadding(AM_DISK_VOLUME* volume, uint32_t index, uint8_t fill);
int32_t amDiskVolumeValidateDiskState(AM_DISK_VOLUME* volume, uint32_t index);
int32_t amDiskVolumeInvalidateDiskState(AM_DISK_VOLUME* volume, uint32_t index);
int32_t amDiskVolumeCheckState(AM_DISK_VOLUME* volume);
int32_t amDiskVolumeSetProgress(AM_DISK_VOLUME* volume, uint32_t index, uint32_t segment,
                                AM_DISK_PROGRESS* progress);
int32_t amDiskVolumePrintInvalidSegmentList(AM_DISK_VOLUME* volume, uint32_t index);
