/*
 * Holds the library's stand-alone helpers: table-driven CRCs, MD5, hex dumps and debug text on
 * stderr, clock stamps, and the checking and counting of serial ids and MAC addresses. Most work
 * purely on what the caller passes in; the stamps read the device clock. For a checksum the caller
 * owns the state: a CRC needs its table built first, and an MD5 runs from amMd5SumCreate through
 * amMd5SumGet to amMd5SumResult.
 */
#include "cabinet/amMisc.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "device/board/Devices.h"

const char* amMiscVersion = "\namMisc Ver.0.03 Build:" __DATE__ " " __TIME__ "\n";
int32_t amMiscDebugLevel = 0;

// Locally administered, so it can never clash with a registered maker.
const uint8_t amMacVendorPrefix[3] = {0x02, 0x43, 0x53};

// ---- CRC ----------------------------------------------------------------------

void amCrc32RCreateTable(uint32_t* table) {
    if (!table) return;
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        // Reflected CRC-32, lowest bit first. Index 0x80 shifts down to 1 in seven steps, and the
        // eighth leaves the polynomial itself, 0xEDB88320.
        for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        table[i] = c;
    }
}

// Neither start value nor final inversion is applied here. Passing a result back in as initial
// continues the sum over the next piece; the usual CRC-32 starts from 0xFFFFFFFF and inverts the
// end result.
uint32_t amCrc32RGet(const uint32_t* table, uint32_t count, const void* data, uint32_t initial) {
    uint32_t reg = initial;
    if (!table || !data) return reg;
    auto* p = static_cast<const uint8_t*>(data);
    for (uint32_t i = 0; i < count; ++i) reg = (reg >> 8) ^ table[(reg ^ p[i]) & 0xFF];
    return reg;
}

void amCrc16RCreateTable(uint16_t* table) {
    if (!table) return;
    for (uint32_t i = 0; i < 256; ++i) {
        uint16_t c = static_cast<uint16_t>(i);
        // 0x8408 is the polynomial 0x1021 with its bits reversed, to match the lowest-bit-first
        // order.
        for (int k = 0; k < 8; ++k) c = static_cast<uint16_t>((c & 1) ? (c >> 1) ^ 0x8408u : c >> 1);
        table[i] = c;
    }
}

uint16_t amCrc16RGet(const uint16_t* table, uint32_t count, const void* data, uint16_t initial) {
    uint16_t reg = initial;
    if (!table || !data) return reg;
    auto* p = static_cast<const uint8_t*>(data);
    for (uint32_t i = 0; i < count; ++i) reg = static_cast<uint16_t>((reg >> 8) ^ table[(reg ^ p[i]) & 0xFF]);
    return reg;
}

// ---- MD5 (RFC 1321) -----------------------------------------------------------

namespace {

// T[i] = floor(2^32 * |sin(i + 1)|).
const uint32_t kT[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

const uint8_t kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// n must lie in 1..31, since a shift by 32 is undefined; kShift stays within 4..23.
uint32_t rotl(uint32_t x, uint32_t n) { return (x << n) | (x >> (32 - n)); }

void md5Block(AM_MD5_CONTEXT* c, const uint8_t* block) {
    uint32_t x[16];
    // Words are put together byte by byte, low byte first, so the result does not depend on the
    // machine's byte order.
    for (int i = 0; i < 16; ++i)
        x[i] = static_cast<uint32_t>(block[i * 4]) | static_cast<uint32_t>(block[i * 4 + 1]) << 8 |
               static_cast<uint32_t>(block[i * 4 + 2]) << 16 | static_cast<uint32_t>(block[i * 4 + 3]) << 24;
    uint32_t a = c->a, b = c->b, cc = c->c, d = c->d;
    for (uint32_t i = 0; i < 64; ++i) {
        uint32_t round = i / 16, f, k;
        switch (round) {
        case 0:
            f = (b & cc) | (~b & d);
            k = i;
            break;
        case 1:
            f = (b & d) | (cc & ~d);
            // Each round takes the 16 words in another order: step 16 uses word (5 * 16 + 1) % 16
            // = 1, step 17 word 6.
            k = (5 * i + 1) % 16;
            break;
        case 2:
            f = b ^ cc ^ d;
            k = (3 * i + 5) % 16;
            break;
        default:
            f = cc ^ (b | ~d);
            k = (7 * i) % 16;
            break;
        }
        uint32_t t = d;
        d = cc;
        cc = b;
        // The old a is still needed here, so it is replaced only afterwards.
        b = b + rotl(a + f + kT[i] + x[k], kShift[round][i % 4]);
        a = t;
    }
    c->a += a;
    c->b += b;
    c->c += cc;
    c->d += d;
}

void addCount(AM_MD5_CONTEXT* c, uint32_t n) {
    uint32_t low = c->countLow + n;
    // A sum smaller than what it started from has wrapped, which carries into the high half.
    if (low < c->countLow) ++c->countHigh;
    c->countLow = low;
}

void putLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

void amMd5SumCreate(AM_MD5_CONTEXT* c) {
    if (!c) return;
    std::memset(c, 0, sizeof(*c));
    c->a = 0x67452301;
    c->b = 0xefcdab89;
    c->c = 0x98badcfe;
    c->d = 0x10325476;
}

// Takes whole 64-byte blocks only. The remainder belongs in c->tail, with its size in tailLength,
// before amMd5SumResult is called.
int32_t amMd5SumGet(AM_MD5_CONTEXT* c, uint32_t count, const void* data) {
    if (!c || (count & 63) != 0 || (count && !data)) return -1;
    addCount(c, count);
    auto* p = static_cast<const uint8_t*>(data);
    for (uint32_t i = 0; i < count; i += 64) md5Block(c, p + i);
    return 0;
}

int32_t amMd5SumResult(AM_MD5_CONTEXT* c) {
    if (!c) return -1;
    uint32_t t = c->tailLength;
    if (t > 119) {
        // The padding and the length would not fit behind such a tail.
        std::memset(c->digest, 0, sizeof(c->digest));
        return -1;
    }
    addCount(c, t);
    // The 0x80 mark and the 8 length bytes must fit behind the tail: 55 + 1 + 8 = 64 is the most
    // for one block, 119 + 1 + 8 = 128 for two. end is where the length goes.
    uint32_t end = t > 55 ? 120 : 56;
    c->tail[t] = 0x80;
    std::memset(c->tail + t + 1, 0, end - t - 1);
    uint32_t bitsLow = c->countLow << 3;
    // Bytes become bits by a shift of 3; the three bits pushed out of the low half move into the
    // high one.
    uint32_t bitsHigh = c->countHigh << 3 | c->countLow >> 29;
    putLe32(c->tail + end, bitsLow);
    putLe32(c->tail + end + 4, bitsHigh);
    // This changes the running state, so another sum needs amMd5SumCreate first.
    md5Block(c, c->tail);
    if (end == 120) md5Block(c, c->tail + 64);
    putLe32(c->digest, c->a);
    putLe32(c->digest + 4, c->b);
    putLe32(c->digest + 8, c->c);
    putLe32(c->digest + 12, c->d);
    return 0;
}

// ---- hex dumps -----------------------------------------------------------------

void amDebugDumpEx(const char* title, const char* prefix, uint32_t base, const void* data, uint32_t count) {
    if (title) std::fprintf(stderr, "%s\n", title);
    if (!data) return;
    auto* p = static_cast<const uint8_t*>(data);
    for (uint32_t i = 0; i < count; ++i) {
        // prefix is itself the printf format and gets the offset, so it may hold at most one
        // conversion, for an unsigned value.
        if (i % 16 == 0 && prefix) std::fprintf(stderr, prefix, base + i);
        std::fprintf(stderr, "%02X ", p[i]);
        if (i % 16 == 15) std::fputc('\n', stderr);
    }
    if (count % 16 != 0) std::fputc('\n', stderr);
}

void amDebugDump(const char* title, const void* data, uint32_t count) { amDebugDumpEx(title, "  ", 0, data, count); }

void amDebugSay(int32_t level, const char* format, ...) {
    if (level <= 0) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}

// ---- time stamps ----------------------------------------------------------------

// The cabinet clock's steady microseconds: stamps are only ever compared,
// and a test's virtual clock moves them on without waiting.
AM_TIMEVAL* amTimerGet(AM_TIMEVAL* destination) {
    if (!destination) return nullptr;
    uint64_t us = device::devices().clock->nowUs();
    destination->tv_sec = static_cast<int32_t>(us / 1000000u);
    destination->tv_usec = static_cast<int32_t>(us % 1000000u);
    return destination;
}

// The result holds about 2147 seconds; a longer span wraps and can come out negative.
int32_t amTimerDiffUsec(const AM_TIMEVAL* earlier, const AM_TIMEVAL* later) {
    if (!earlier || !later) return -1;
    // 32-bit arithmetic, wrapping rather than overflowing.
    uint32_t sec = static_cast<uint32_t>(later->tv_sec) - static_cast<uint32_t>(earlier->tv_sec);
    // May wrap below zero, which the final sum evens out: from 1 s 900000 to 3 s 100000 is 2000000
    // - 800000 = 1200000.
    uint32_t usec = static_cast<uint32_t>(later->tv_usec) - static_cast<uint32_t>(earlier->tv_usec);
    return static_cast<int32_t>(sec * 1000000u + usec);
}

int32_t amTimerDiffSec(const AM_TIMEVAL* earlier, const AM_TIMEVAL* later) {
    if (!earlier || !later) return -1;
    uint32_t sec = static_cast<uint32_t>(later->tv_sec) - static_cast<uint32_t>(earlier->tv_sec);
    // Counts full seconds only: from 1 s 900000 to 3 s 100000 gives 1, not 2.
    if (later->tv_usec < earlier->tv_usec) --sec;
    return static_cast<int32_t>(sec);
}

// ---- serial ids -----------------------------------------------------------------

namespace {

bool idChar(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z' && c != 'I' && c != 'O'); }
bool digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// The form is four id characters, a dash, three more, then eight digits, such as ABCD-12E00010001.
int32_t amSerialIdIsValid(const char* s) {
    if (!s) return 0;
    // Checked in order, so a short string stops at its terminator.
    for (int i = 0; i < 16; ++i) {
        char c = s[i];
        bool ok = i < 4 || (i >= 5 && i < 8) ? idChar(c) : i == 4 ? c == '-' : digit(c);
        if (!ok) return 0;
    }
    return s[16] == 0 ? 1 : 0;
}

// Counts up the four digits at 8 to 11 and returns their new value; the last four stay. 0099
// becomes 0100 and returns 100. At 9999 it returns -1, with destination holding an unchanged copy.
int32_t amSerialIdIncrement(const char* serial, char* destination) {
    if (!destination || !amSerialIdIsValid(serial)) return -1;
    std::memcpy(destination, serial, 17);
    if (std::memcmp(serial + 8, "9999", 4) == 0) return -1;
    for (int i = 11; i >= 8; --i) {
        if (destination[i] == '9') {
            destination[i] = '0';
        } else {
            ++destination[i];
            break;
        }
    }
    int32_t value = 0;
    for (int i = 8; i < 12; ++i) value = value * 10 + (destination[i] - '0');
    return value;
}

int32_t amSerialIdEncodeTerm(int32_t year, int32_t month, char* destination) {
    if (!destination) return -1;
    destination[0] = 0;
    if (month < 1 || month > 12) return -1;
    // A period runs from April to March, so January to March belong to the year before: April 2005
    // gives 4801 and March 2006 gives 4816.
    int32_t period = month >= 4 ? year - 1957 : year - 1958;
    // Two digits is all the term has room for.
    if (period < 0 || period > 99) return -1;
    int32_t half = (month >= 4 && month <= 9) ? 0 : 1;
    int32_t inHalf = (month + 2) % 6 + 1;
    return std::snprintf(destination, 5, "%2d%1d%1d", period, half, inHalf);
}

int32_t amSerialIdDecodeTerm(const char* term, int32_t* year, int32_t* month) {
    if (!term || !year || !month) return -1;
    for (int i = 0; i < 4; ++i)
        if (!digit(term[i])) return -1;
    // Undoes the encoding: 4816 has p 48, h 1, m 6. Months 4 to 6 of the second half fall in the
    // next calendar year, so the year is 2006, and the month is (6 + 6 + 2) % 12 + 1 = 3.
    int32_t p = (term[0] - '0') * 10 + (term[1] - '0');
    int32_t h = term[2] - '0';
    int32_t m = term[3] - '0';
    *year = p + 1957 + (h == 1 && m > 3 ? 1 : 0);
    *month = (6 * h + m + 2) % 12 + 1;
    return *month;
}

int32_t amSerialIdAddTerm(const char* serial, int32_t year, int32_t month, char* destination) {
    if (!destination || !amSerialIdIsValid(serial)) return -1;
    char term[5];
    if (amSerialIdEncodeTerm(year, month, term) != 4) return -1;
    std::memcpy(destination, serial, 8);
    // The term replaces the eight digits and brings its terminator, so destination needs 13 bytes.
    std::memcpy(destination + 8, term, 5);
    return 0;
}

int32_t amSerialIdConvert(const char* serial, char* destination) {
    if (!serial || !destination || strnlen(serial, 12) <= 11 || !amSerialIdIsValid(serial)) return -1;
    std::memset(destination, 0, 12);
    std::memcpy(destination, serial, 4);
    // Drops the dash and the last four digits: ABCD-12E00010001 becomes ABCD12E0001, 11 characters
    // and a terminator.
    std::memcpy(destination + 4, serial + 5, 7);
    return 0;
}

// ---- MAC addresses ----------------------------------------------------------------

int32_t amMacAddressIsValid(const uint8_t* address) {
    return address && std::memcmp(address, amMacVendorPrefix, 3) == 0 ? 1 : 0;
}

int32_t amMacAddressIncrement(const uint8_t* address, uint8_t* destination) {
    if (!destination || !amMacAddressIsValid(address)) return -1;
    std::memcpy(destination, address, 6);
    // The last three bytes are the counter; when it is used up, carrying on would wrap to 0 and
    // repeat addresses.
    if (address[3] == 0xFF && address[4] == 0xFF && address[5] == 0xFF) return -1;
    for (int i = 5; i >= 3; --i) {
        // A byte that wraps to 0 carries into the one before it: 00 01 FF becomes 00 02 00, and
        // 512 is returned.
        if (++destination[i] != 0) break;
    }
    return destination[3] << 16 | destination[4] << 8 | destination[5];
}
