// The base board's command set.
#include "cabinet/bcCmd.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "cabinet/bcLib.h"
#include "cabinet/bcLibInternal.h"
#include "cabinet/bcShm.h"

// Turns base board operations into command blocks and collects their answers. A request function
// packs a code and arguments through send() and returns the command id; the matching return
// function gives that id to bcWaitAck, where 0 means no answer yet, a positive value success and a
// negative one failure. The composites join both halves and move bulk data through a window block
// that they allocate and free. Flash settings are changed by reading the sector, editing that
// image and writing it back. The texts in s_boot persist between calls, so they must be set before
// the network properties are written.
const char* bcCmdVersion = "\nbcCmd Ver.0.22 Build:" __DATE__ " " __TIME__ "\n";
int32_t bcCmdDebugLevel = 0;

using namespace bcinternal;

namespace {

// Pause around memory and EEPROM commands. It is taken once after the request and once after a
// positive answer, so one complete read takes at least 600 ms.
constexpr uint32_t kSettleMs = 300;

// Word 0 carries the code and words 1 to 7 the arguments. Words without an argument stay zero, and
// arguments past the seventh are dropped. The result is the command id or a negative code, which
// callers must check before waiting on it.
int32_t send(uint32_t code, std::initializer_list<uint32_t> args) {
    BC_CMD_BLOCK b{};
    b.word[0] = code;
    uint32_t i = 1;
    for (uint32_t a : args) {
        if (i > 7) break;
        b.word[i++] = a;
    }
    return bcSendBaseCommand(&b);
}

// Polls with a single-shot return function until it answers, within the
// channel's wait limit.
template <class Poll>
int32_t untilAnswered(Poll poll) {
    // The limit is tested only after a poll, so at least one poll takes place however late the
    // call comes. A negative code ends the loop just as a positive answer does; only 0 keeps it
    // going.
    uint64_t start = nowUs();
    for (;;) {
        int32_t r = poll();
        if (r != 0) return r;
        if (expired(start, kBcWaitLimitMs)) return BC_ERR_TIMEOUT;
    }
}

// The 2 in the flags asks copyReturns for two answer words. They go through a local array, so
// either pointer may be null, and the caller's values change only on a positive result.
int32_t twoWords(int32_t id, uint32_t* first, uint32_t* second) {
    uint32_t ret[2] = {0, 0};
    int32_t r = bcWaitAck(id, ret, BC_WAIT_POLL | 2);
    if (r > 0) {
        if (first) *first = ret[0];
        if (second) *second = ret[1];
    }
    return r;
}

// A board-memory read into the window, collected to its end.
int32_t memRead(uint32_t shm, uint32_t address, uint32_t length) {
    // A misaligned argument or a failed send comes back here as a negative id and is passed on
    // without polling. On a positive result the data lies in the window at shm, ready for
    // bcShmCopyFrom.
    int32_t id = bcCmdMemReadReq(shm, address, length);
    if (id < 0) return id;
    return untilAnswered([id] { return bcCmdMemReadRet(id); });
}

// The boot line's settings.
struct BootSettings {
    // These values apply until bcCmdSetNetworkBootSettings replaces them. Each text buffer holds
    // 63 characters and a terminator.
    char hostName[64] = "bootserver";
    char fileName[64] = "bbsystem.img";
    uint8_t hostAddress[4] = {192, 168, 1, 1};
    char user[64] = "";
    char password[64] = "";
} s_boot;

// A null text keeps the present setting, while an empty one clears it. snprintf cuts a long text
// and terminates it in either case.
void setText(char (&dest)[64], const char* text) {
    if (!text) return;
    std::snprintf(dest, sizeof(dest), "%s", text);
}

// The volatile pointer forces the stores to happen. A plain memset on a buffer that is about to go
// out of scope may be removed by the compiler.
void wipe(void* p, size_t n) {
    volatile uint8_t* v = static_cast<volatile uint8_t*>(p);
    while (n--) *v++ = 0;
}

// Builds the boot line into 256 zeroed bytes. It carries the boot host's
// password, so it is never logged and its buffers are wiped after use.
void makeBootLine(const BC_NETWORK_PROPERTY& r, char (&line)[256]) {
    const uint8_t* a = r.address;
    // Room for the longest settings; the sector keeps the first 255 characters.
    char full[512];
    int n = std::snprintf(full, sizeof(full),
                          "motfcc(0,0)%s:target/config/ads827x/%s h=%u.%u.%u.%u"
                          " e=%d.%d.%d.%d:%02x%02x%02x%02x u=%s pw=%s tn=ads827x",
                          s_boot.hostName, s_boot.fileName, s_boot.hostAddress[0], s_boot.hostAddress[1],
                          s_boot.hostAddress[2], s_boot.hostAddress[3], a[0], a[1], a[2], a[3], a[4], a[5], a[6],
                          a[7], s_boot.user, s_boot.password);
    // Clearing first and copying at most 255 bytes keeps the last byte zero, so the line stays
    // terminated even when cut. If formatting fails, the line is left all zero.
    std::memset(line, 0, sizeof(line));
    if (n > 0) std::memcpy(line, full, n < 255 ? static_cast<size_t>(n) : 255u);
    wipe(full, sizeof(full));
}

// Reads the flash configuration sector into a window block, lets change()
// edit the image there, and writes it back. 1 only when the flash write
// itself succeeded.
template <class Change>
int32_t changeSector(Change change) {
    // The whole sector is read first so that settings other than the edited one survive the write.
    // The window block is freed on success and failure alike.
    uint32_t shm = bcShmAlloc(qbb::kFlashSectorSize);
    if (!shm) return 0;
    int32_t ok = 0;
    // The order of the tests matters: if the read fails or change() returns false, the flash write
    // is not reached and the sector keeps its old content.
    if (memRead(shm, qbb::kFlashSectorAddress, qbb::kFlashSectorSize) > 0 && change(shm))
        ok = bcCmdSysFlashWrite(qbb::kFlashSectorOffset, shm, qbb::kFlashSectorSize, 0) > 0 ? 1 : 0;
    bcShmFree(shm);
    return ok;
}

}  // namespace

// ---- requests and returns -------------------------------------------------------

int32_t bcCmdSysInitReq() { return send(qbb::kCmdSysInit, {}); }
// Polls once: 0 means that the answer is still outstanding, and the same id can be tried again.
int32_t bcCmdSysInitRet(int32_t id, uint32_t* out) { return bcWaitAck(id, out, BC_WAIT_POLL); }

int32_t bcCmdSysInfoGetReq(uint32_t shm, uint32_t length) { return send(qbb::kCmdSysInfoGet, {shm, length}); }

// Unlike the request functions around it, this one also waits for the answer. A failed send, a
// timeout and a refusal by the board all come back as -1, so a positive result is the only sign of
// a finished write.
int32_t bcCmdSysFlashWrite(uint32_t flash, uint32_t shm, uint32_t length, uint32_t extra) {
    int32_t id = send(qbb::kCmdSysFlashWrite, {flash, shm, length, extra});
    if (id < 0) return -1;
    int32_t r = bcWaitAck(id, nullptr, 0);
    return r > 0 ? r : -1;
}

int32_t bcCmdJvsSenseReq() { return send(qbb::kCmdJvsSense, {}); }
int32_t bcCmdJvsSenseRet(int32_t id, uint32_t* out) { return bcWaitAck(id, out, BC_WAIT_POLL); }

int32_t bcCmdJvsUpdateReq(uint32_t requestShm, uint32_t requestLength, uint32_t answerShm, uint32_t answerCapacity) {
    return send(qbb::kCmdJvsUpdate, {requestShm, requestLength, answerShm, answerCapacity});
}

int32_t bcCmdJvsUpdateRet(int32_t id, uint32_t* answerShm, uint32_t* answerLength) {
    // Both pointers are required here, although twoWords would accept null. The test comes before
    // the wait, so a call refused with -22 does not collect the answer.
    if (!answerShm || !answerLength) return -22;
    return twoWords(id, answerShm, answerLength);
}

int32_t bcCmdMemEepromWriteReq(uint32_t a, uint32_t b, uint32_t c) { return send(qbb::kCmdMemEepromWrite, {a, b, c}); }

int32_t bcCmdMemEepromWriteRet(int32_t id) {
    int32_t r = bcWaitAck(id, nullptr, BC_WAIT_POLL);
    // Only a positive answer is followed by the pause; a poll that finds nothing returns without
    // it.
    if (r > 0) sleepMs(kSettleMs);
    return r;
}

int32_t bcCmdMemEepromReadReq(uint32_t a, uint32_t b, uint32_t c) {
    int32_t id = send(qbb::kCmdMemEepromRead, {a, b, c});
    // The pause comes before the caller can poll, and it is taken even when the send failed.
    sleepMs(kSettleMs);
    return id;
}

int32_t bcCmdMemEepromReadRet(int32_t id) {
    int32_t r = bcWaitAck(id, nullptr, BC_WAIT_POLL);
    if (r > 0) sleepMs(kSettleMs);
    return r;
}

int32_t bcCmdCheatInitReq() { return send(qbb::kCmdCheatInit, {}); }
int32_t bcCmdCheatStartReq(uint32_t a, uint32_t b) { return send(qbb::kCmdCheatStart, {a, b}); }
int32_t bcCmdCheatStopReq() { return send(qbb::kCmdCheatStop, {}); }

int32_t bcCmdLogRestoreSectorReq(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    return send(qbb::kCmdLogRestoreSector, {a, b, c, d});
}
int32_t bcCmdLogRestoreSectorRet(int32_t id, uint32_t* out) { return bcWaitAck(id, out, BC_WAIT_POLL); }
int32_t bcCmdLogEraseUsedSectorReq(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    return send(qbb::kCmdLogEraseUsedSector, {a, b, c, d});
}
int32_t bcCmdLogEraseUsedSectorRet(int32_t id, uint32_t* out) { return bcWaitAck(id, out, BC_WAIT_POLL); }
int32_t bcCmdLogPutLogReq(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { return send(qbb::kCmdLogPutLog, {a, b, c, d}); }
int32_t bcCmdLogPutLogRet(int32_t id, uint32_t* out) { return bcWaitAck(id, out, BC_WAIT_POLL); }
int32_t bcCmdLogGetLogReq(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e) {
    return send(qbb::kCmdLogGetLog, {a, b, c, d, e});
}
int32_t bcCmdLogGetLogRet(int32_t id, uint32_t* first, uint32_t* second) { return twoWords(id, first, second); }
int32_t bcCmdLogGetLogNumReq(uint32_t a, uint32_t b, uint32_t c) { return send(qbb::kCmdLogGetLogNum, {a, b, c}); }
int32_t bcCmdLogGetLogNumRet(int32_t id, uint32_t* first, uint32_t* second) { return twoWords(id, first, second); }
int32_t bcCmdLogGetFreeLogNumReq(uint32_t a, uint32_t b, uint32_t c) { return send(qbb::kCmdLogGetFreeLogNum, {a, b, c}); }
int32_t bcCmdLogGetFreeLogNumRet(int32_t id, uint32_t* first, uint32_t* second) { return twoWords(id, first, second); }
int32_t bcCmdLogGetTotalLogNumReq(uint32_t a, uint32_t b, uint32_t c) {
    return send(qbb::kCmdLogGetTotalLogNum, {a, b, c});
}
int32_t bcCmdLogGetTotalLogNumRet(int32_t id, uint32_t* first, uint32_t* second) { return twoWords(id, first, second); }

int32_t bcCmdTestEtherReq() { return send(qbb::kCmdTestEther, {}); }
int32_t bcCmdTestEtherRet(int32_t id) { return bcWaitAck(id, nullptr, BC_WAIT_POLL); }
int32_t bcCmdTestUsbReq() { return send(qbb::kCmdTestUsb, {}); }
int32_t bcCmdTestUsbRet(int32_t id) { return bcWaitAck(id, nullptr, BC_WAIT_POLL); }
int32_t bcCmdTestUart1Req() { return send(qbb::kCmdTestUart1, {}); }
int32_t bcCmdTestUart1Ret(int32_t id) { return bcWaitAck(id, nullptr, BC_WAIT_POLL); }
int32_t bcCmdTestUart2Req() { return send(qbb::kCmdTestUart2, {}); }
int32_t bcCmdTestUart2Ret(int32_t id) { return bcWaitAck(id, nullptr, BC_WAIT_POLL); }

// The arguments change places on the way out: b travels in word 1 and a in word 2.
int32_t bcCmdDebugCommandReq(uint32_t a, uint32_t b) { return send(qbb::kCmdDebugCommand, {b, a}); }

int32_t bcCmdDbgMemCopyReq(uint32_t destination, uint32_t source, uint32_t length) {
    return send(qbb::kCmdDbgMemCopy, {destination, source, length});
}

// Collects three answer words in the manner of twoWords: null pointers are skipped, and nothing is
// stored unless the result is positive.
int32_t bcCmdDbgMemCopyRet(int32_t id, uint32_t* first, uint32_t* second, uint32_t* third) {
    uint32_t ret[3] = {0, 0, 0};
    int32_t r = bcWaitAck(id, ret, BC_WAIT_POLL | 3);
    if (r > 0) {
        if (first) *first = ret[0];
        if (second) *second = ret[1];
        if (third) *third = ret[2];
    }
    return r;
}

// ---- composites -----------------------------------------------------------------

int32_t bcCmdSysInfoGet(BC_SYSINFO* record) {
    // Returns 1 or 0, and writes to the record only after the answer and the copy have both
    // succeeded. The board is offered 1024 bytes, of which the first 240 form the record.
    if (!record) return 0;
    uint32_t shm = bcShmAlloc(1024);
    if (!shm) return 0;
    int32_t id = bcCmdSysInfoGetReq(shm, 1024);
    int32_t r = id < 0 ? id : bcWaitAck(id, nullptr, 0);
    if (r > 0) {
        uint8_t raw[sizeof(BC_SYSINFO)];
        if (bcShmCopyFrom(raw, shm, sizeof(raw)) != static_cast<int32_t>(sizeof(raw))) {
            r = -1;
        } else {
            // The board's words are big-endian.
            for (uint32_t at : {32u, 36u, 40u, 64u, 68u, 72u}) {
                // Reverses the four bytes of each word in firmA (32, 36, 40) and firmB (64, 68,
                // 72), so 12 34 56 78 becomes 78 56 34 12. The first two bytes are saved because
                // they are overwritten before they are needed.
                uint8_t t0 = raw[at], t1 = raw[at + 1];
                raw[at] = raw[at + 3];
                raw[at + 1] = raw[at + 2];
                raw[at + 2] = t1;
                raw[at + 3] = t0;
            }
            std::memcpy(record, raw, sizeof(raw));
        }
    }
    bcShmFree(shm);
    return r > 0 ? 1 : 0;
}

int32_t bcCmdMemReadReq(uint32_t shm, uint32_t address, uint32_t length) {
    // Combining the three values with OR tests them at once: a low bit set in one of them shows in
    // the result. A length of 6 leaves 2 after the mask and is refused before anything is sent.
    if ((shm | address | length) & 3) return -1;
    // The read is a copy made by the board from its own memory into the window. Adding
    // kWindowBoardAddress turns the window offset into the address the board uses as destination.
    int32_t id = bcCmdDbgMemCopyReq(shm + qbb::kWindowBoardAddress, address, length);
    sleepMs(kSettleMs);
    return id;
}

// The answer words of the copy command are ignored; only its result counts. The pause after a
// positive result comes before the caller goes on to read the window.
int32_t bcCmdMemReadRet(int32_t id) {
    int32_t r = bcWaitAck(id, nullptr, BC_WAIT_POLL);
    if (r > 0) sleepMs(kSettleMs);
    return r;
}

// Changes the stored settings only. The board gets them when bcCmdSysNetworkPropertyWrite next
// builds the boot line.
void bcCmdSetNetworkBootSettings(const char* hostName, const char* fileName, const uint8_t* hostAddress,
                                 const char* user, const char* password) {
    setText(s_boot.hostName, hostName);
    setText(s_boot.fileName, fileName);
    if (hostAddress) std::memcpy(s_boot.hostAddress, hostAddress, 4);
    setText(s_boot.user, user);
    if (password) {
        // setText writes only as far as the new terminator, so without this step a shorter
        // password would leave the tail of the former one in the buffer.
        wipe(s_boot.password, sizeof(s_boot.password));
        setText(s_boot.password, password);
    }
}

int32_t bcCmdSysNetworkPropertyWrite(const BC_NETWORK_PROPERTY* record) {
    if (!record) return 0;
    return changeSector([record](uint32_t shm) {
        char line[256];
        makeBootLine(*record, line);
        bool ok = bcShmCopyTo(shm + qbb::kSectorBootLine, line, sizeof(line)) == static_cast<int32_t>(sizeof(line));
        // The copy's result is kept in ok first, so that the local line is wiped whether or not
        // the copy worked.
        wipe(line, sizeof(line));
        ok = ok && bcShmWritel(record->property, shm + qbb::kSectorNetProperty) == 4;
        // Five steps of four bytes (0, 4, 8, 12, 16) cover the 20 address bytes. The first failed
        // step ends the loop, and the false result stops changeSector from writing a half-edited
        // image.
        for (uint32_t i = 0; ok && i < 20; i += 4)
            ok = bcShmCopyTo(shm + qbb::kSectorNetAddress + i, record->address + i, 4) == 4;
        return ok;
    });
}

int32_t bcCmdSysNetworkPropertyRead(BC_NETWORK_PROPERTY* record) {
    if (!record) return 0;
    uint32_t shm = bcShmAlloc(qbb::kFlashSectorSize);
    if (!shm) return 0;
    int32_t ok = 0;
    // The values are gathered in a local record, so the caller receives either the complete
    // properties or all zeros.
    BC_NETWORK_PROPERTY r{};
    if (memRead(shm, qbb::kFlashSectorAddress, qbb::kFlashSectorSize) > 0) {
        uint8_t bytes[24];
        if (bcShmCopyFrom(bytes, shm + qbb::kSectorNetProperty, 4) == 4 &&
            bcShmCopyFrom(bytes + 4, shm + qbb::kSectorNetAddress, 20) == 20) {
            std::memcpy(&r.property, bytes, 4);
            std::memcpy(r.address, bytes + 4, 20);
            ok = 1;
        }
    }
    *record = ok ? r : BC_NETWORK_PROPERTY{};
    bcShmFree(shm);
    return ok;
}

int32_t bcCmdSysMacWrite(const uint8_t* mac) {
    if (!mac) return 0;
    // Only the six MAC bytes of the image are replaced.
    return changeSector([mac](uint32_t shm) { return bcShmCopyTo(shm + qbb::kSectorMac, mac, 6) == 6; });
}

int32_t bcCmdSysProductSerialWrite(const char* text) {
    if (!text) return 0;
    char serial[32];
    std::memset(serial, 0, sizeof(serial));
    // strncpy fills the rest of the array with zeros, and all 32 bytes are written, so a shorter
    // serial leaves nothing of a longer one behind. The last byte is then forced to zero, which
    // limits the text to 31 characters.
    std::strncpy(serial, text, sizeof(serial));
    serial[31] = 0;
    return changeSector([&serial](uint32_t shm) {
        return bcShmCopyTo(shm + qbb::kSectorSerial, serial, sizeof(serial)) == static_cast<int32_t>(sizeof(serial));
    });
}

// Makes three board reads through one window block, which means at least 1800 ms of pauses. Serial
// and MAC are stored before the information blocks are read, so the record is complete only when
// the result is 1.
int32_t bcCmdSysBaseboardPropertyRead(BC_BASEBOARD_PROPERTY* record) {
    if (!record) return 0;
    uint32_t shm = bcShmAlloc(512);
    if (!shm) return 0;
    int32_t ok = 0;
    do {
        if (memRead(shm, qbb::kFlashSectorAddress, 512) <= 0) break;
        uint8_t sector[512];
        if (bcShmCopyFrom(sector, shm, sizeof(sector)) != static_cast<int32_t>(sizeof(sector))) break;
        for (uint32_t i = 0; i < 32; ++i) {
            // Bytes with the top bit set become terminators, so a field full of 0xFF gives an
            // empty serial.
            uint8_t c = sector[qbb::kSectorSerial + i];
            record->serial[i] = (c & 0x80) ? 0 : static_cast<char>(c);
        }
        record->serial[31] = 0;
        std::memcpy(record->mac, sector + qbb::kSectorMac, 6);

        const uint32_t blocks[2] = {qbb::kInfoBlockA, qbb::kInfoBlockB};
        bool read = true;
        for (uint32_t k = 0; k < 2 && read; ++k) {
            uint8_t info[256];
            // Each block must be copied out before the next read, because both use the same place
            // in the window.
            read = memRead(shm, blocks[k], 256) > 0 &&
                   bcShmCopyFrom(info, shm, sizeof(info)) == static_cast<int32_t>(sizeof(info));
            if (read) {
                // Block A supplies word[0] and word[1], block B word[2] and word[3], both from
                // offsets 192 and 196.
                std::memcpy(&record->word[k * 2], info + 192, 4);
                std::memcpy(&record->word[k * 2 + 1], info + 196, 4);
            }
        }
        ok = read ? 1 : 0;
    } while (false);
    bcShmFree(shm);
    return ok;
}

// Passes on the result of bcWaitAck itself instead of reducing it to 1 or 0. With no count in the
// flags, one answer word is copied to out.
int32_t bcCmdJvsSense(uint32_t* out) {
    int32_t id = bcCmdJvsSenseReq();
    if (id < 0) return id;
    return bcWaitAck(id, out, 0);
}

int32_t bcCmdMemEepromWrite(uint32_t a, uint32_t b, uint32_t c) {
    int32_t id = bcCmdMemEepromWriteReq(a, b, c);
    if (id < 0) return 0;
    // Timeouts and negative codes both become 0 here, so callers cannot tell them apart.
    return untilAnswered([id] { return bcCmdMemEepromWriteRet(id); }) > 0 ? 1 : 0;
}

int32_t bcCmdMemEepromRead(uint32_t a, uint32_t b, uint32_t c) {
    int32_t id = bcCmdMemEepromReadReq(a, b, c);
    if (id < 0) return 0;
    return untilAnswered([id] { return bcCmdMemEepromReadRet(id); }) > 0 ? 1 : 0;
}

namespace {

// Takes the id straight from a test request, so a failed send arrives as a negative number and
// counts as a failed test.
int32_t selfTest(int32_t id) {
    if (id < 0) return 0;
    return untilAnswered([id] { return bcWaitAck(id, nullptr, BC_WAIT_POLL); }) > 0 ? 1 : 0;
}

}  // namespace

int32_t bcCmdTestEther() { return selfTest(bcCmdTestEtherReq()); }
int32_t bcCmdTestUsb() { return selfTest(bcCmdTestUsbReq()); }
int32_t bcCmdTestUart1() { return selfTest(bcCmdTestUart1Req()); }
int32_t bcCmdTestUart2() { return selfTest(bcCmdTestUart2Req()); }

int32_t bcCmdTestSdramSetup() {
    // The 4-byte alignment is needed because bcSramCopyTo refuses other buffers. The twelve bytes
    // cover 0x40 to 0x4B, which includes the word that bcCmdTestSdramResult reads at 0x44.
    alignas(4) uint16_t words[6] = {0xFFFF, 0xFFFF, 0x0200, 0, 0, 0};
    return bcSramCopyTo(0x40, words, sizeof(words));
}

int32_t bcCmdTestSdramResult() {
    alignas(4) uint8_t b[4] = {0, 0, 0, 0};
    if (bcSramCopyFrom(b, 0x44, 4) < 0) return -1;
    // The first two bytes form a signed big-endian number: 00 02 gives 2, and 80 00 gives -32768.
    return static_cast<int16_t>(static_cast<uint16_t>(b[0] << 8 | b[1]));
}
