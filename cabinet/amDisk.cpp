/*
 * Finds, checks, copies and deletes release images that lie one after another on a boot disk, each
 * a boot header followed by segments whose MD5 digests the header holds. amDiskInit must come
 * first, because header checks use its CRC table; a volume is then initialised, opened and
 * searched, which fills its image list. A check marks the bad segments of an image, and copy and
 * verify handle just the marked ones, the copy taking its data from the linked source image.
 * Volume and images can share one descriptor, so closing looks for other users of it first.
 */
#include "cabinet/amDisk.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cabinet/amMisc.h"
#include "device/board/Devices.h"

AM_DISK_CONTEXT amDiskContext;
int32_t amDiskDebugLevel = 0;
const char* amDiskVersion = "\namDisk Ver.0.10 Build:Feb 27 2007 19:51:29\n";

namespace {

// Must stay a multiple of 64, the MD5 block size: digestSegment hashes each piece but the last as
// whole blocks and keeps a tail for the last one alone.
constexpr uint32_t kPiece = 2048;

#define DISK_SAY(...) amDebugSay(amDiskDebugLevel, __VA_ARGS__)

const uint8_t* bytes(const void* header) { return static_cast<const uint8_t*>(header); }

uint32_t le32(const void* header, uint32_t offset) {
    const uint8_t* p = bytes(header) + offset;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint32_t headerSize(const void* h) { return le32(h, AM_DISK_BOOTID_SIZE); }
uint32_t segmentCount(const void* h) { return le32(h, AM_DISK_BOOTID_SEGMENT_COUNT); }
uint32_t segmentKiB(const void* h) { return le32(h, AM_DISK_BOOTID_SEGMENT_KIB); }
uint32_t dataKiB(const void* h) { return le32(h, AM_DISK_BOOTID_DATA_KIB); }

bool kindIs(const void* h, const char* kind) { return std::memcmp(bytes(h) + AM_DISK_BOOTID_KIND, kind, 4) == 0; }

bool sameRelease(const void* a, const void* b) {
    // The build date plays no part, so two builds of one release count as the same;
    // amDiskBootIdIsUpdated then orders them by date.
    return amDiskBootIdIsRelease(a) && amDiskBootIdIsRelease(b) &&
           std::memcmp(bytes(a) + AM_DISK_BOOTID_GAME_ID, bytes(b) + AM_DISK_BOOTID_GAME_ID, 4) == 0 &&
           bytes(a)[AM_DISK_BOOTID_MAJOR] == bytes(b)[AM_DISK_BOOTID_MAJOR] &&
           bytes(a)[AM_DISK_BOOTID_MINOR] == bytes(b)[AM_DISK_BOOTID_MINOR];
}

// KiB of segments 0..segment of an image.
uint64_t kibThrough(const void* h, uint32_t segment) {
    // The last segment may be only partly filled, so the product is capped at the data size: with
    // 4 KiB segments and 10 KiB of data, segment 2 gives 10, not 12.
    uint64_t kib = (uint64_t(segment) + 1) * segmentKiB(h);
    return std::min<uint64_t>(kib, dataKiB(h));
}

bool badIndex(const AM_DISK_VOLUME* volume, uint32_t index) { return !volume || index >= volume->count; }

bool fdInUse(const AM_DISK_VOLUME* volume, int32_t fd, uint32_t entries) {
    for (uint32_t i = 0; i < entries; ++i)
        if (volume->image[i].fd == fd) return true;
    return false;
}

void closeDevice(int32_t fd) {
    if (fd < 0) return;
    if (fsync(fd) != 0) DISK_SAY("amDiskVolumeClose: fsync failed.(ignored, err=%d)\n", errno);
    if (close(fd) != 0) DISK_SAY("amDiskVolumeClose: close failed.(ignored, err=%d)\n", errno);
}

void enterImage(AM_DISK_VOLUME* volume, int32_t fd, uint32_t sector, const void* header, AM_DISK_IMAGE* source,
                int32_t writeBootId) {
    // The caller has checked that count is below AM_DISK_MAX; no bound is tested here. The header
    // must offer AM_DISK_BOOTID_SIZE_MAX readable bytes, whatever size it states, because the full
    // buffer is copied.
    AM_DISK_IMAGE& e = volume->image[volume->count++];
    e.fd = fd;
    e.sector = sector;
    std::memcpy(e.bootId, header, AM_DISK_BOOTID_SIZE_MAX);
    e.source = source;
    e.writeBootId = writeBootId;
    e.invalidSegments = 0;
    e.invalidKiB = 0;
    // A new entry counts as wholly valid until amDiskVolumeInvalidateDiskState or a check says
    // otherwise.
    std::memset(e.segmentValid, 1, sizeof(e.segmentValid));
}

// The sector after an image, or 0 (and false) when it lies past the volume's
// 32-bit sectors or its end.
bool nextSector(int32_t fd, const void* header, uint32_t sector, uint32_t* next) {
    uint64_t n = amDiskBootIdGetNextSectorNo(header, sector);
    if (n > UINT32_MAX) return false;
    // This moves the file position to the end, so both search loops seek again before they read.
    // If the end cannot be found, only the 32-bit limit applies.
    off_t end = lseek(fd, 0, SEEK_END);
    if (end >= 0 && n * AM_DISK_SECTOR_SIZE > uint64_t(end)) return false;
    *next = uint32_t(n);
    return true;
}

std::string temporaryFolder() {
    device::TempFolders* temp = device::devices().temp;
    const char* tmp = temp ? temp->hostFolder("/tmp") : nullptr;
    return tmp ? std::string(tmp) + "/vornboot" : std::string();
}

std::string temporaryFile() {
    std::string folder = temporaryFolder();
    return folder.empty() ? folder : folder + "/bootid";
}

// Digest of the segment's bytes from the current position; false on a short read.
bool digestSegment(int32_t fd, const void* header, uint32_t segment, uint8_t digest[16]) {
    AM_MD5_CONTEXT md5;
    amMd5SumCreate(&md5);
    uint64_t left = amDiskBootIdGetSegmentSize(header, segment);
    uint8_t piece[kPiece];
    while (left > 0) {
        uint32_t n = uint32_t(std::min<uint64_t>(left, kPiece));
        if (amDiskRead(fd, piece, n) != 0) {
            DISK_SAY("amDiskSegmentIsValid(fd=%d): read failed.(err=%d)\n", fd, -2);
            return false;
        }
        left -= n;
        // MD5 takes 64-byte blocks, and only the last piece can leave a remainder. A final piece
        // of 100 bytes hashes 64 and puts 36 in the tail for amMd5SumResult to finish.
        uint32_t whole = left > 0 ? n : n / 64 * 64;
        amMd5SumGet(&md5, whole, piece);
        if (whole < n) {
            md5.tailLength = n - whole;
            std::memcpy(md5.tail, piece + whole, n - whole);
        }
    }
    amMd5SumResult(&md5);
    std::memcpy(digest, md5.digest, 16);
    return true;
}

// kCheck digests each segment and records which are bad; kCopy and kVerify visit the bad ones
// without changing those marks, so a verify after a copy covers the same segments.
enum class Walk { kCheck, kCopy, kVerify };

// Returns 0 when the walk is complete, 1 when a copy or verify has nothing to do, 2 after an
// abort, -1 for a bad index, -2 for a failed seek, -3 for an unusable header or a failed verify
// and -4 without a source. A failed copy passes on the code of amDiskSegmentCopy.
int32_t segmentWalk(AM_DISK_VOLUME* volume, uint32_t index, AM_DISK_PROGRESS* progress, Walk walk) {
    if (badIndex(volume, index)) return -1;
    // The flag is not reset here: once set, each later walk on this volume stops at once until
    // amDiskVolumeInit clears it.
    if (volume->abort.load()) return 2;
    AM_DISK_IMAGE& e = volume->image[index];
    // Keeps the segment number within segmentValid and within the digest table of the header.
    if (!amDiskBootIdIsUsable(e.bootId)) return -3;
    uint32_t count = segmentCount(e.bootId);
    const char* name = walk == Walk::kCheck  ? "amDiskVolumeCheckDiskEx"
                       : walk == Walk::kCopy ? "amDiskVolumeCopyDiskEx"
                                             : "amDiskVolumeVerifyDiskEx";
    if (walk == Walk::kCheck) {
        amDiskVolumeSetProgress(volume, index, 0, progress);
        // Starts from everything invalid and counts down as digests match. With 10 KiB in three 4
        // KiB segments the counts begin at 3 and 10; a good first segment leaves 2 and 6.
        amDiskVolumeInvalidateDiskState(volume, index);
        // One seek serves the loop, since the segments lie back to back and each digest reads on
        // from the last.
        uint64_t s0 = amDiskBootIdGetSegmentSectorNo(e.bootId, 0, e.sector);
        if (s0 > UINT32_MAX || amDiskSeek(e.fd, uint32_t(s0)) != 0) {
            DISK_SAY("%s(fd=%d, sec=%08X): lseek failed.(err=%d)\n", name, e.fd, uint32_t(s0), -2);
            return -2;
        }
        for (uint32_t s = 0; s < count; ++s) {
            uint8_t digest[16];
            if (digestSegment(e.fd, e.bootId, s, digest) &&
                std::memcmp(digest, e.bootId + AM_DISK_BOOTID_DIGESTS + 16 * s, 16) == 0) {
                e.segmentValid[s] = 1;
                e.invalidSegments--;
                e.invalidKiB -= uint32_t(amDiskBootIdGetSegmentSize(e.bootId, s) / 1024);
            }
            if (amDiskDebugLevel > 3) {
                DISK_SAY("amDiskSegmentIsValid(fd=%d, rel=%X.%02X, seg=%d):\n", e.fd,
                         e.bootId[AM_DISK_BOOTID_MAJOR], e.bootId[AM_DISK_BOOTID_MINOR], s);
                DISK_SAY("md5sum:\n");
                amDebugDump(nullptr, digest, 16);
            }
            amDiskVolumeSetProgress(volume, index, s, progress);
            if (volume->abort.load()) return 2;
        }
        amDiskVolumeCheckState(volume);
        if (e.invalidSegments > 0 && amDiskDebugLevel > 1) {
            DISK_SAY("  ");
            amDiskVolumePrintInvalidSegmentList(volume, index);
        }
        return 0;
    }
    // Relies on an earlier check or invalidation having set the count; a freshly entered image has
    // 0 and is reported as done.
    if (e.invalidSegments == 0) {
        amDiskVolumeSetProgress(volume, index, count > 0 ? count - 1 : 0, progress);
        return 1;
    }
    if (!e.source) return -4;
    // Copying or verifying a segment leaves the descriptors at the start of the next, so a seek is
    // needed only where a run of invalid segments begins. With 1, 2 and 5 invalid, it seeks before
    // 1 and before 5.
    bool seekNeeded = true;
    for (uint32_t s = 0; s < count; ++s) {
        if (e.segmentValid[s]) {
            seekNeeded = true;
            amDiskVolumeSetProgress(volume, index, s, progress);
            continue;
        }
        if (seekNeeded) {
            uint64_t dst = amDiskBootIdGetSegmentSectorNo(e.bootId, s, e.sector);
            if (dst > UINT32_MAX || amDiskSeek(e.fd, uint32_t(dst)) != 0) {
                DISK_SAY("%s(fd=%d, sec=%08X): lseek failed.(err=%d)\n", name, e.fd, uint32_t(dst), -2);
                return -2;
            }
            if (walk == Walk::kCopy) {
                uint64_t src = amDiskBootIdGetSegmentSectorNo(e.source->bootId, s, e.source->sector);
                if (src > UINT32_MAX || amDiskSeek(e.source->fd, uint32_t(src)) != 0) {
                    DISK_SAY("%s(fd=%d, sec=%08X): lseek failed.(err=%d)\n", name, e.source->fd, uint32_t(src),
                             -2);
                    return -2;
                }
            }
            seekNeeded = false;
        }
        if (walk == Walk::kCopy) {
            int32_t r = amDiskSegmentCopy(e.source->fd, e.fd, e.bootId, s);
            if (r != 0) {
                DISK_SAY("%s(fd=%d): copy failed.(err=%d)\n", name, e.fd, r);
                return r;
            }
        } else if (amDiskSegmentIsValid(e.fd, e.bootId, s) != 1) {
            DISK_SAY("%s(fd=%d): verify failed.(err=%d)\n", name, e.fd, -3);
            return -3;
        }
        amDiskVolumeSetProgress(volume, index, s, progress);
        if (volume->abort.load()) return 2;
    }
    return 0;
}

// kPlain enters each release found; kSource enters only the given game and major version, and
// returns -3 or -6 when a seek or a header read ends the walk.
enum class Search { kPlain, kSource };

// Follows the chain of images from the given sector: each header tells where the next begins.
// Entries are added after those already in the volume, and the walk ends at a failed seek or read,
// past the end of the volume or when the list is full.
int32_t searchWalk(AM_DISK_VOLUME* volume, uint32_t sector, Search kind, const char* gameId, uint32_t major) {
    const char* name = kind == Search::kPlain ? "amDiskVolumeSearch" : "amDiskSrcVolumeSearch";
    if (!volume || volume->fd < 0) {
        DISK_SAY("%s: device not open.\n", name);
        return -1;
    }
    std::vector<uint8_t> buffer(AM_DISK_BOOTID_SIZE_MAX);
    uint8_t* header = buffer.data();
    int32_t result = 0;
    while (volume->count < AM_DISK_MAX) {
        if (amDiskSeek(volume->fd, sector) != 0) {
            DISK_SAY("%s: lseek failed, exit.(sec=%08X)\n", name, sector);
            if (kind == Search::kSource) result = -3;
            break;
        }
        if (amDiskBootIdRead(volume->fd, header) != 0) {
            if (kind == Search::kSource) result = -6;
            break;
        }
        if (amDiskBootIdIsControl(header)) {
            volume->skipped++;
        } else if (amDiskBootIdIsRelease(header)) {
            if (kind == Search::kPlain || amDiskBootIdIsMatched(header, gameId, major))
                enterImage(volume, volume->fd, sector, header, nullptr, 0);
            else
                volume->skipped++;
        } else {
            break;
        }
        if (!nextSector(volume->fd, header, sector, &sector)) break;
    }
    if (volume->count >= AM_DISK_MAX) DISK_SAY("%s: Release reached AM_DISK_MAX(=%d).\n", name, AM_DISK_MAX);
    DISK_SAY("%s: Total %d release image(s) found.\n", name, volume->count);
    amDiskVolumeCheckState(volume);
    return result;
}

}  // namespace

// ---- module ---------------------------------------------------------------------

int32_t amDiskInit() {
    std::memset(&amDiskContext, 0, sizeof(amDiskContext));
    // Header checks and amDiskBootIdValidate compute their CRC from this table, so this must run
    // before a volume is searched or a header written.
    amCrc32RCreateTable(amDiskContext.crcTable);
    amDiskContext.initialized = 1;
    return 0;
}

int32_t amDiskExit() {
    std::memset(&amDiskContext, 0, sizeof(amDiskContext));
    return 0;
}

// ---- sector I/O -----------------------------------------------------------------

int32_t amDiskSeek(int32_t fd, uint32_t sector) {
    off_t offset = off_t(uint64_t(sector) * AM_DISK_SECTOR_SIZE);
    return lseek(fd, offset, SEEK_SET) == offset ? 0 : -2;
}

int32_t amDiskRead(int32_t fd, void* buffer, uint32_t size) {
    auto* p = static_cast<uint8_t*>(buffer);
    // One read may return fewer bytes than asked, so the loop goes on until size is met. An
    // interrupted call is repeated; the end of the file counts as failure, and the position then
    // lies somewhere inside the request.
    while (size > 0) {
        ssize_t n = read(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return -2;
        p += n;
        size -= uint32_t(n);
    }
    return 0;
}

int32_t amDiskWrite(int32_t fd, const void* buffer, uint32_t size) {
    auto* p = static_cast<const uint8_t*>(buffer);
    while (size > 0) {
        ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return -2;
        p += n;
        size -= uint32_t(n);
    }
    return 0;
}

int32_t amDiskClear(int32_t fd, uint8_t fill, uint64_t size) {
    uint8_t piece[kPiece];
    std::memset(piece, fill, sizeof(piece));
    while (size > 0) {
        uint32_t n = uint32_t(std::min<uint64_t>(size, kPiece));
        int32_t r = amDiskWrite(fd, piece, n);
        if (r != 0) return r;
        size -= n;
    }
    return 0;
}

// ---- boot headers ---------------------------------------------------------------

int32_t amDiskBootIdIsValid(const void* header) {
    if (!header) return 0;
    // The size is checked before the CRC because it decides how many bytes the CRC covers; a wild
    // value would read beyond the buffer.
    uint32_t size = headerSize(header);
    if (size < AM_DISK_BOOTID_SIZE_MIN || size > AM_DISK_BOOTID_SIZE_MAX || size % 2048 != 0) {
        DISK_SAY("amDiskBootIdIsValid: Invalid header size.\n");
        return 0;
    }
    // Covers everything after the first four bytes, which are where amDiskBootIdValidate stores
    // the sum.
    uint32_t crc = amCrc32RGet(amDiskContext.crcTable, size - 4, bytes(header) + 4, 0xFFFFFFFFu);
    if (crc != le32(header, AM_DISK_BOOTID_CRC)) {
        DISK_SAY("amDiskBootIdIsValid: Crc broken.\n");
        return 0;
    }
    if (!kindIs(header, "BTID") && !kindIs(header, "SKIP")) {
        DISK_SAY("amDiskBootIdIsValid: Unknown magic header.\n");
        return 0;
    }
    if (bytes(header)[AM_DISK_BOOTID_FORMAT] != 0) {
        DISK_SAY("amDiskBootIdIsValid: Unknown header format.\n");
        return 0;
    }
    return 1;
}

uint32_t amDiskBootIdValidate(void* header) {
    if (!header) return 0;
    // The lower limit of 4 keeps size - 4 from wrapping to a huge length, and the upper one keeps
    // the sum inside the largest header.
    uint32_t size = std::clamp(headerSize(header), 4u, AM_DISK_BOOTID_SIZE_MAX);
    uint32_t crc = amCrc32RGet(amDiskContext.crcTable, size - 4, static_cast<uint8_t*>(header) + 4, 0xFFFFFFFFu);
    auto* p = static_cast<uint8_t*>(header);
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(crc >> (8 * i));
    return crc;
}

int32_t amDiskBootIdIsRelease(const void* header) { return header && kindIs(header, "BTID") ? 1 : 0; }
int32_t amDiskBootIdIsControl(const void* header) { return header && kindIs(header, "SKIP") ? 1 : 0; }

int32_t amDiskBootIdIsMatched(const void* header, const char* gameId, uint32_t major) {
    return amDiskBootIdIsRelease(header) && gameId &&
                   std::memcmp(bytes(header) + AM_DISK_BOOTID_GAME_ID, gameId, 4) == 0 &&
                   bytes(header)[AM_DISK_BOOTID_MAJOR] == major
               ? 1
               : 0;
}

int32_t amDiskBootIdIsSame(const void* header, const char* gameId, uint32_t major, uint32_t minor) {
    return amDiskBootIdIsMatched(header, gameId, major) && bytes(header)[AM_DISK_BOOTID_MINOR] == minor ? 1 : 0;
}

int32_t amDiskBootIdIsUpdated(const void* older, const void* newer) {
    if (!older || !newer || !sameRelease(older, newer)) return 0;
    uint32_t a = uint32_t(bytes(older)[AM_DISK_BOOTID_YEAR]) | uint32_t(bytes(older)[AM_DISK_BOOTID_YEAR + 1]) << 8;
    uint32_t b = uint32_t(bytes(newer)[AM_DISK_BOOTID_YEAR]) | uint32_t(bytes(newer)[AM_DISK_BOOTID_YEAR + 1]) << 8;
    if (a != b) return b > a ? 1 : 0;
    // The first field that differs decides. Months 2 and 3 of one year give 1 at once, whatever
    // the later fields hold; equal times give 0.
    for (uint32_t f = AM_DISK_BOOTID_MONTH; f <= AM_DISK_BOOTID_SECOND; ++f)
        if (bytes(older)[f] != bytes(newer)[f]) return bytes(newer)[f] > bytes(older)[f] ? 1 : 0;
    return 0;
}

int32_t amDiskBootIdIsUsable(const void* header) {
    if (!header) return 0;
    uint32_t count = segmentCount(header);
    // The count is bounded first, so the product after it stays bounded too. The digests of all
    // segments must lie inside the header, and the header inside its buffer.
    return count <= AM_DISK_SEGMENT_MAX && AM_DISK_BOOTID_DIGESTS + 16 * count <= headerSize(header) &&
                   headerSize(header) <= AM_DISK_BOOTID_SIZE_MAX
               ? 1
               : 0;
}

uint64_t amDiskBootIdGetNextSectorNo(const void* header, uint32_t sector) {
    // A KiB is two 512-byte sectors. An 8192-byte header at sector 0 with a 1024 KiB image leads
    // to 16 + 2048 = sector 2064. The 64-bit result lets callers see a place past 32 bits.
    return uint64_t(sector) + headerSize(header) / AM_DISK_SECTOR_SIZE + uint64_t(le32(header, AM_DISK_BOOTID_IMAGE_KIB)) * 2;
}

uint64_t amDiskBootIdGetSegmentSectorNo(const void* header, uint32_t segment, uint32_t sector) {
    return uint64_t(sector) + headerSize(header) / AM_DISK_SECTOR_SIZE + uint64_t(segment) * segmentKiB(header) * 2;
}

uint64_t amDiskBootIdGetSegmentSize(const void* header, uint32_t segment) {
    uint32_t count = segmentCount(header);
    uint64_t full = uint64_t(segmentKiB(header)) * 1024;
    // A header with no segments also gives the full size, which keeps count - 1 below from
    // wrapping.
    if (count == 0 || segment + 1 < count) return full;
    // What is left for the last one, never more than a segment nor below 0.
    uint64_t before = uint64_t(count - 1) * segmentKiB(header);
    // With three 4 KiB segments and 10 KiB of data, before is 8 and 2 KiB are left. Data that ends
    // before the last segment gives 0 instead of a wrapped difference.
    uint64_t left = dataKiB(header) > before ? (dataKiB(header) - before) * 1024 : 0;
    return std::min(left, full);
}

int32_t amDiskBootIdRead(int32_t fd, void* header) {
    // The header's size is unknown before it is read, so the largest is fetched. The position
    // afterwards need not be where the image's data begins.
    if (amDiskRead(fd, header, AM_DISK_BOOTID_SIZE_MAX) != 0) return -2;
    return amDiskBootIdIsValid(header) ? 0 : -3;
}

int32_t amDiskBootIdWrite(int32_t fd, const void* header) {
    if (!amDiskBootIdIsValid(header)) return -3;
    int32_t r = amDiskWrite(fd, header, headerSize(header));
    if (r != 0) DISK_SAY("amDiskBootIdWrite(fd=%d): write failed.(err=%d)\n", fd, r);
    return r;
}

int32_t amDiskSegmentIsValid(int32_t fd, const void* header, uint32_t segment) {
    // The caller has already moved fd to the segment's start. A result of 0 stands for a wrong
    // digest, a failed read and an unusable header alike.
    if (!amDiskBootIdIsUsable(header) || segment >= segmentCount(header)) return 0;
    uint8_t digest[16];
    if (!digestSegment(fd, header, segment, digest)) return 0;
    if (amDiskDebugLevel > 3) {
        DISK_SAY("amDiskSegmentIsValid(fd=%d, rel=%X.%02X, seg=%d):\n", fd, bytes(header)[AM_DISK_BOOTID_MAJOR],
                 bytes(header)[AM_DISK_BOOTID_MINOR], segment);
        DISK_SAY("md5sum:\n");
        amDebugDump(nullptr, digest, 16);
    }
    return std::memcmp(digest, bytes(header) + AM_DISK_BOOTID_DIGESTS + 16 * segment, 16) == 0 ? 1 : 0;
}

int32_t amDiskSegmentCopy(int32_t srcFd, int32_t dstFd, const void* header, uint32_t segment) {
    uint64_t left = amDiskBootIdGetSegmentSize(header, segment);
    // Cannot go below 0, since a segment's size is capped at the full one. A last segment of 2 KiB
    // in a 4 KiB slot gets 2048 zero bytes.
    uint64_t padding = uint64_t(segmentKiB(header)) * 1024 - left;
    uint8_t piece[kPiece];
    while (left > 0) {
        uint32_t n = uint32_t(std::min<uint64_t>(left, kPiece));
        int32_t r = amDiskRead(srcFd, piece, n);
        if (r != 0) {
            DISK_SAY("amDiskSegmentCopy(fd=%d): read failed.(err=%d)\n", srcFd, r);
            return r;
        }
        r = amDiskWrite(dstFd, piece, n);
        if (r != 0) {
            DISK_SAY("amDiskSegmentCopy(fd=%d): write failed.(err=%d)\n", dstFd, r);
            return r;
        }
        left -= n;
    }
    int32_t r = amDiskClear(dstFd, 0, padding);
    if (r != 0) DISK_SAY("amDiskSegmentCopy(fd=%d): clear failed.(err=%d)\n", dstFd, r);
    return r;
}

int32_t amDiskBootIdWriteTemporary(const void* header) {
    if (!header) return -1;
    std::string folder = temporaryFolder();
    if (folder.empty()) return -5;
    struct stat st;
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        if (mkdir(folder.c_str(), 0755) != 0) return -5;
    }
    int fd = open((folder + "/bootid").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return -5;
    // The file is truncated on opening, so a header of another kind or format leaves it empty
    // rather than holding an older one. The header needs AM_DISK_TEMPORARY_SIZE readable bytes.
    if (kindIs(header, "BTID") && bytes(header)[AM_DISK_BOOTID_FORMAT] == 0)
        amDiskWrite(fd, header, AM_DISK_TEMPORARY_SIZE);
    close(fd);
    return 0;
}

int32_t amDiskBootIdReadTemporary(void* buffer) {
    if (!buffer) return -1;
    std::string path = temporaryFile();
    int fd = path.empty() ? -1 : open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -5;
    auto* p = static_cast<uint8_t*>(buffer);
    uint32_t got = 0;
    while (got < AM_DISK_TEMPORARY_SIZE) {
        ssize_t n = read(fd, p + got, AM_DISK_TEMPORARY_SIZE - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += uint32_t(n);
    }
    close(fd);
    return 0;
}

int32_t amDiskBootIdClearTemporary() {
    std::string path = temporaryFile();
    if (!path.empty() && access(path.c_str(), F_OK) == 0) unlink(path.c_str());
    return 0;
}

// ---- volumes --------------------------------------------------------------------

int32_t amDiskVolumeInit(AM_DISK_VOLUME* volume) {
    if (!volume) return -1;
    // Must come before any other use: opening and closing test fd, and an unset one could be taken
    // for an open device. An fd from earlier use is dropped without being closed, so close the
    // volume first.
    volume->fd = -1;
    volume->count = 0;
    std::memset(volume->image, 0, sizeof(volume->image));
    volume->skipped = 0;
    volume->abort.store(0);
    volume->totalSegments = volume->totalDataKiB = volume->totalInvalidSegments = volume->totalInvalidKiB = 0;
    return 0;
}

int32_t amDiskVolumeAbort(AM_DISK_VOLUME* volume) {
    if (!volume) return -1;
    // Walks test the flag between segments, so the segment in hand is finished first. The store is
    // atomic, which lets another thread call this during a long copy.
    volume->abort.store(1);
    return 0;
}

int32_t amDiskVolumeOpen(AM_DISK_VOLUME* volume, const char* path, int32_t writable) {
    if (!volume) return -1;
    // The old descriptor stays open while images in the list still use it; amDiskVolumeClose then
    // closes it through them.
    if (volume->fd >= 0 && !fdInUse(volume, volume->fd, volume->count)) closeDevice(volume->fd);
    volume->fd = -1;
    device::BootDisks* disks = device::devices().disks;
    const char* host = disks ? disks->hostPath(path) : nullptr;
    int fd = host ? open(host, (writable ? O_RDWR : O_RDONLY) | O_LARGEFILE | O_CLOEXEC) : -1;
    if (fd < 0) {
        int err = host ? errno : ENOENT;
        DISK_SAY("amDiskVolumeOpen: open failed.(err=%d / %s)\n", err, std::strerror(err));
        return -2;
    }
    volume->fd = fd;
    return 0;
}

int32_t amDiskSrcVolumeOpen(AM_DISK_VOLUME* volume, const char* path) { return amDiskVolumeOpen(volume, path, 0); }
int32_t amDiskDstVolumeOpen(AM_DISK_VOLUME* volume, const char* path) { return amDiskVolumeOpen(volume, path, 1); }

int32_t amDiskVolumeClose(AM_DISK_VOLUME* volume) {
    if (!volume) return 0;
    // Each descriptor is closed once: here only if no image has it, otherwise in the loop with the
    // first image that does. With the volume and images 0 and 1 all on descriptor 5, image 0
    // closes it and image 1 is passed over.
    if (volume->fd >= 0 && !fdInUse(volume, volume->fd, volume->count)) closeDevice(volume->fd);
    for (uint32_t i = 0; i < volume->count; ++i) {
        int32_t fd = volume->image[i].fd;
        if (fd >= 0 && !fdInUse(volume, fd, i)) closeDevice(fd);
    }
    for (uint32_t i = 0; i < volume->count; ++i) volume->image[i].fd = -1;
    volume->fd = -1;
    return 0;
}

AM_DISK_IMAGE* amDiskVolumeFind(AM_DISK_VOLUME* volume, const char* gameId, uint32_t major, uint32_t minor) {
    if (!volume) return nullptr;
    for (uint32_t i = 0; i < volume->count; ++i)
        if (amDiskBootIdIsSame(volume->image[i].bootId, gameId, major, minor)) return &volume->image[i];
    return nullptr;
}

AM_DISK_IMAGE* amDiskVolumeFindDevice(AM_DISK_VOLUME* volume, int32_t fd) {
    if (!volume) return nullptr;
    for (uint32_t i = 0; i < volume->count; ++i)
        if (volume->image[i].fd == fd) return &volume->image[i];
    return nullptr;
}

int32_t amDiskVolumeSearch(AM_DISK_VOLUME* volume, uint32_t sector) {
    return searchWalk(volume, sector, Search::kPlain, nullptr, 0);
}

int32_t amDiskSrcVolumeSearch(AM_DISK_VOLUME* volume, const char* gameId, uint32_t major, uint32_t sector) {
    return searchWalk(volume, sector, Search::kSource, gameId, major);
}

// Plans the target as a row of minor versions from 0 up: an image already there is kept, an
// outdated one gets the source's header, and a missing one is taken from the source. Nothing is
// written here; writeBootId marks the headers that amDiskVolumeCopyBootId has to write. Without a
// source, only images found on the volume are entered.
int32_t amDiskDstVolumeSearch(AM_DISK_VOLUME* source, AM_DISK_VOLUME* volume, const char* gameId, uint32_t major,
                              uint32_t sector) {
    if (!volume || volume->fd < 0) {
        DISK_SAY("amDiskDstVolumeSearch: device not open.\n");
        return -1;
    }
    std::vector<uint8_t> buffer(AM_DISK_BOOTID_SIZE_MAX);
    uint8_t* header = buffer.data();
    uint32_t minor = 0;
    while (volume->count < AM_DISK_MAX) {
        bool readable = false;
        if (amDiskSeek(volume->fd, sector) != 0)
            DISK_SAY("amDiskDstVolumeSearch: lseek failed, exit.(sec=%08X)\n", sector);
        else
            readable = amDiskBootIdRead(volume->fd, header) == 0;
        if (readable && amDiskBootIdIsControl(header)) {
            volume->skipped++;
        } else if (readable && amDiskBootIdIsSame(header, gameId, major, minor)) {
            // The source's header is entered only when its date is newer; otherwise the volume's
            // own header stays and the source just supplies data.
            AM_DISK_IMAGE* from = source ? amDiskVolumeFind(source, gameId, major, minor) : nullptr;
            if (from && amDiskBootIdIsUpdated(header, from->bootId))
                enterImage(volume, volume->fd, sector, from->bootId, from, 1);
            else
                enterImage(volume, volume->fd, sector, header, from, 0);
            ++minor;
        } else {
            // The expected minor version is not at this place, so the source's image is planned
            // here. With minors 0 to 2 in the source and 0 and 1 on the target, the third entry
            // comes from the source; minor 3 is found nowhere and ends the loop.
            AM_DISK_IMAGE* from = source ? amDiskVolumeFind(source, gameId, major, minor) : nullptr;
            if (!from) break;
            enterImage(volume, volume->fd, sector, from->bootId, from, 1);
            amDiskVolumeInvalidateDiskState(volume, volume->count - 1);
            ++minor;
            uint64_t next = amDiskBootIdGetNextSectorNo(from->bootId, sector);
            if (next > UINT32_MAX) break;
            sector = uint32_t(next);
            continue;
        }
        if (!nextSector(volume->fd, header, sector, &sector)) break;
    }
    if (volume->count >= AM_DISK_MAX)
        DISK_SAY("amDiskDstVolumeSearch: Release reached AM_DISK_MAX(=%d).\n", AM_DISK_MAX);
    DISK_SAY("amDiskDstVolumeSearch: Total %d release image(s) found.\n", volume->count);
    amDiskVolumeCheckState(volume);
    return 0;
}

int32_t amDiskVolumeCheckDisk(AM_DISK_VOLUME* volume, uint32_t index) {
    return amDiskVolumeCheckDiskEx(volume, index, nullptr);
}
int32_t amDiskVolumeCheckDiskEx(AM_DISK_VOLUME* volume, uint32_t index, AM_DISK_PROGRESS* progress) {
    return segmentWalk(volume, index, progress, Walk::kCheck);
}
int32_t amDiskVolumeCopyDisk(AM_DISK_VOLUME* volume, uint32_t index) {
    return amDiskVolumeCopyDiskEx(volume, index, nullptr);
}
int32_t amDiskVolumeCopyDiskEx(AM_DISK_VOLUME* volume, uint32_t index, AM_DISK_PROGRESS* progress) {
    return segmentWalk(volume, index, progress, Walk::kCopy);
}
int32_t amDiskVolumeVerifyDisk(AM_DISK_VOLUME* volume, uint32_t index) {
    return amDiskVolumeVerifyDiskEx(volume, index, nullptr);
}
int32_t amDiskVolumeVerifyDiskEx(AM_DISK_VOLUME* volume, uint32_t index, AM_DISK_PROGRESS* progress) {
    return segmentWalk(volume, index, progress, Walk::kVerify);
}

int32_t amDiskVolumeCopyBootId(AM_DISK_VOLUME* volume, uint32_t index) {
    if (badIndex(volume, index)) return -1;
    AM_DISK_IMAGE& e = volume->image[index];
    if (!e.writeBootId) return 1;
    int32_t r = amDiskSeek(e.fd, e.sector);
    if (r != 0) {
        DISK_SAY("amDiskVolumeCopyBootId: lseek failed, exit.(sec=%08X)\n", e.sector);
        return r;
    }
    r = amDiskBootIdWrite(e.fd, e.bootId);
    if (r != 0) DISK_SAY("amDiskVolumeCopyBootId: write failed, exit.(sec=%08X)\n", e.sector);
    return r;
}

int32_t amDiskVolumeVerifyBootId(AM_DISK_VOLUME* volume, uint32_t index) {
    if (badIndex(volume, index)) return -1;
    AM_DISK_IMAGE& e = volume->image[index];
    if (!e.writeBootId) return 1;
    return e.source && amDiskBootIdIsValid(e.bootId) && sameRelease(e.bootId, e.source->bootId) ? 0 : -3;
}

int32_t amDiskVolumeAppend(AM_DISK_VOLUME* volume, AM_DISK_IMAGE* source) {
    if (!volume || !source) return -1;
    if (volume->count >= AM_DISK_MAX) return 1;
    uint32_t sector = 0;
    if (volume->count > 0) {
        const AM_DISK_IMAGE& last = volume->image[volume->count - 1];
        uint64_t next = amDiskBootIdGetNextSectorNo(last.bootId, last.sector);
        if (next > UINT32_MAX) return -3;
        sector = uint32_t(next);
    }
    enterImage(volume, volume->fd, sector, source->bootId, source, 1);
    // Nothing of the new image is on this volume yet.
    amDiskVolumeInvalidateDiskState(volume, volume->count - 1);
    amDiskVolumeCheckState(volume);
    // The header goes to the volume at once, while the segments stay marked invalid for a later
    // amDiskVolumeCopyDisk.
    int32_t r = amDiskVolumeCopyBootId(volume, volume->count - 1);
    return r < 0 ? r : 0;
}

int32_t amDiskVolumeDelete(AM_DISK_VOLUME* volume, uint32_t index) {
    if (badIndex(volume, index)) return -1;
    static const uint8_t zeros[AM_DISK_BOOTID_SIZE_MAX] = {};
    // Works from the last image back to index, because a search finds an image only through the
    // headers before it: removing one cuts off all that follow.
    while (volume->count > index) {
        AM_DISK_IMAGE& e = volume->image[--volume->count];
        int32_t r = amDiskSeek(e.fd, e.sector);
        if (r != 0) {
            DISK_SAY("amDiskVolumeDelete: lseek failed, exit.(sec=%08X)\n", e.sector);
            return r;
        }
        // Clearing the header is enough: zeros are no known kind, so amDiskBootIdIsValid rejects
        // it and a search stops here. The segments' data stays on the volume.
        r = amDiskWrite(e.fd, zeros, std::min(headerSize(e.bootId), AM_DISK_BOOTID_SIZE_MAX));
        if (r != 0) {
            DISK_SAY("amDiskVolumeDelete: clear failed, exit.(sec=%08X)\n", e.sector);
            return r;
        }
        // The count is already lowered, so only the remaining images are asked; the volume's own
        // descriptor stays open for further use.
        if (e.fd != volume->fd && !fdInUse(volume, e.fd, volume->count)) closeDevice(e.fd);
    }
    amDiskVolumeCheckState(volume);
    return 0;
}

int32_t amDiskVolumeClearDiskPadding(AM_DISK_VOLUME* volume, uint32_t index, uint8_t fill) {
    if (badIndex(volume, index)) return -1;
    AM_DISK_IMAGE& e = volume->image[index];
    // Padding runs from the end of the last full-size segment slot to the next image. Three 4 KiB
    // segments in a 16 KiB image leave 4 KiB, or 8 sectors. When the start is at or beyond the end
    // there is none, and the result is 1.
    uint64_t from = amDiskBootIdGetSegmentSectorNo(e.bootId, 0, e.sector) +
                    uint64_t(segmentCount(e.bootId)) * segmentKiB(e.bootId) * 2;
    uint64_t to = amDiskBootIdGetNextSectorNo(e.bootId, e.sector);
    if (from >= to) return 1;
    if (from > UINT32_MAX || amDiskSeek(e.fd, uint32_t(from)) != 0) {
        DISK_SAY("amDiskVolumeClearDiskPadding: lseek failed, exit.(sec=%08X)\n", uint32_t(from));
        return -2;
    }
    int32_t r = amDiskClear(e.fd, fill, (to - from) * AM_DISK_SECTOR_SIZE);
    if (r != 0) DISK_SAY("amDiskVolumeClearDiskPadding: clear failed, exit.(sec=%08X)\n", uint32_t(from));
    return r;
}

int32_t amDiskVolumeValidateDiskState(AM_DISK_VOLUME* volume, uint32_t index) {
    if (badIndex(volume, index)) return -1;
    AM_DISK_IMAGE& e = volume->image[index];
    // Changes this image alone. The volume's totals stay as they were until amDiskVolumeCheckState
    // runs; the same holds for amDiskVolumeInvalidateDiskState.
    std::memset(e.segmentValid, 1, sizeof(e.segmentValid));
    e.invalidSegments = 0;
    e.invalidKiB = 0;
    return 0;
}

int32_t amDiskVolumeInvalidateDiskState(AM_DISK_VOLUME* volume, uint32_t index) {
    if (badIndex(volume, index)) return -1;
    AM_DISK_IMAGE& e = volume->image[index];
    std::memset(e.segmentValid, 0, sizeof(e.segmentValid));
    e.invalidSegments = std::min(segmentCount(e.bootId), AM_DISK_SEGMENT_MAX);
    e.invalidKiB = dataKiB(e.bootId);
    return 0;
}

int32_t amDiskVolumeCheckState(AM_DISK_VOLUME* volume) {
    if (!volume) return -1;
    volume->totalSegments = volume->totalDataKiB = volume->totalInvalidSegments = volume->totalInvalidKiB = 0;
    for (uint32_t i = 0; i < volume->count; ++i) {
        const AM_DISK_IMAGE& e = volume->image[i];
        volume->totalSegments += segmentCount(e.bootId);
        volume->totalDataKiB += dataKiB(e.bootId);
        volume->totalInvalidSegments += e.invalidSegments;
        volume->totalInvalidKiB += e.invalidKiB;
    }
    return 0;
}

int32_t amDiskVolumeSetProgress(AM_DISK_VOLUME* volume, uint32_t index, uint32_t segment,
                                AM_DISK_PROGRESS* progress) {
    if (badIndex(volume, index)) return -1;
    if (!progress) return 0;
    // The percentage goes by KiB over all images in the list, and those before index count as
    // finished. With images of 100 and 300 KiB and 50 KiB segments, index 1 and segment 1 give 100
    // + 100 of 400, or 50.
    uint64_t total = 0, done = 0;
    for (uint32_t i = 0; i < volume->count; ++i) {
        total += dataKiB(volume->image[i].bootId);
        if (i < index) done += dataKiB(volume->image[i].bootId);
    }
    done += kibThrough(volume->image[index].bootId, segment);
    progress->image = index;
    progress->segment = segment;
    progress->percent = total == 0 ? 0 : uint32_t(done * 100 / total);
    return 0;
}

int32_t amDiskVolumePrintInvalidSegmentList(AM_DISK_VOLUME* volume, uint32_t index) {
    if (badIndex(volume, index)) return -1;
    const AM_DISK_IMAGE& e = volume->image[index];
    uint32_t count = std::min(segmentCount(e.bootId), AM_DISK_SEGMENT_MAX);
    // Joins neighbouring invalid segments into ranges: 0, 2, 3 and 4 print as "0, 2-4, ". After
    // each run, s moves past its end.
    for (uint32_t s = 0; s < count;) {
        if (e.segmentValid[s]) {
            ++s;
            continue;
        }
        uint32_t end = s;
        while (end + 1 < count && !e.segmentValid[end + 1]) ++end;
        if (end == s)
            DISK_SAY("%d, ", s);
        else
            DISK_SAY("%d-%d, ", s, end);
        s = end + 1;
    }
    DISK_SAY("\n");
    return 0;
}
