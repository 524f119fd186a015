/*
 * Checks the helpers of amMisc against fixed values: CRCs, MD5, serial ids, time differences, MAC
 * addresses and hex dumps. Many cases sit in tables of input, expected return value and expected
 * output, and several buffers are filled beforehand so that a write, or its absence, shows. Both
 * checksums work in steps: a table or context is created first and the data is fed in afterwards.
 * The closing fixture runs the timer on the emulated cabinet's clock.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cabinet/amMisc.h"
#include "tests/cabinet/EmuFixture.h"

namespace {

std::string hex(const uint8_t* p, size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

TEST(Crc, CheckValues) {
    uint32_t t32[256];
    amCrc32RCreateTable(t32);
    EXPECT_EQ(t32[1], 0x77073096u);
    EXPECT_EQ(t32[255], 0x2D02EF8Du);
    const char* check = "123456789";
    EXPECT_EQ(amCrc32RGet(t32, 9, check, 0xFFFFFFFFu), 0x340BC6D9u);   // CRC-32/JAMCRC
    // The function returns the raw register without the final inversion; inverting 0x340BC6D9
    // gives 0xCBF43926, the usual CRC-32 of these nine digits.
    EXPECT_EQ(amCrc32RGet(t32, 9, check, 0xFFFFFFFFu) ^ 0xFFFFFFFFu, 0xCBF43926u);
    EXPECT_EQ(amCrc32RGet(t32, 0, check, 0x12345678u), 0x12345678u);
    // Split anywhere, the register carries on.
    uint32_t part = amCrc32RGet(t32, 4, check, 0xFFFFFFFFu);
    EXPECT_EQ(amCrc32RGet(t32, 5, check + 4, part), 0x340BC6D9u);

    uint16_t t16[256];
    amCrc16RCreateTable(t16);
    EXPECT_EQ(t16[1], 0x1189u);
    EXPECT_EQ(amCrc16RGet(t16, 9, check, 0), 0x2189u);        // CRC-16/KERMIT
    EXPECT_EQ(amCrc16RGet(t16, 9, check, 0xFFFF), 0x6F91u);
}

// Digest of data handed over as whole blocks plus a tail in the context.
std::string md5(const std::string& data) {
    AM_MD5_CONTEXT c;
    amMd5SumCreate(&c);
    // Rounds down to a multiple of 64, since amMd5SumGet takes whole blocks: 80 bytes go in as 64
    // plus a tail of 16.
    uint32_t whole = static_cast<uint32_t>(data.size()) & ~63u;
    EXPECT_EQ(amMd5SumGet(&c, whole, data.data()), 0);
    c.tailLength = static_cast<uint32_t>(data.size()) - whole;
    std::memcpy(c.tail, data.data() + whole, c.tailLength);
    EXPECT_EQ(amMd5SumResult(&c), 0);
    return hex(c.digest, 16);
}

TEST(Md5, KnownDigests) {
    struct Case {
        std::string input;
        const char* digest;
    };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        {std::string(64, '\0'), "3b5d3c7d207e37dceeedd301e35e2e58"},
        {std::string(128, '\0'), "f09f35a5637839458e462e6350ecbce4"},
        {std::string(64, 'y') + std::string(56, 'x'), "39204406d390cb4ed934633aed3875af"},   // tail of 56: two blocks
    };
    for (const Case& c : cases) EXPECT_EQ(md5(c.input), c.digest) << c.input.size();
}

TEST(Md5, TailsUpTo119BytesAndWholeReads) {
    // The helper splits 119 into 64 and a tail of 55; with one padding byte and the 8-byte length,
    // 55 + 1 + 8 = 64 just fills the last block.
    EXPECT_EQ(md5(std::string(119, 'x')), "ab347a5f68c8a443cfcddc633f12c24f");
    // The service menu's case: many whole 2048-byte reads, empty tail.
    std::string data;
    for (int i = 0; i < 2048; ++i) data += static_cast<char>(i & 0xFF);
    AM_MD5_CONTEXT c;
    amMd5SumCreate(&c);
    for (int i = 0; i < 8; ++i) ASSERT_EQ(amMd5SumGet(&c, 2048, data.data()), 0);
    ASSERT_EQ(amMd5SumResult(&c), 0);
    EXPECT_EQ(hex(c.digest, 16), "3df67097cee5e4cea36e0f941c134ffc");
    EXPECT_EQ(c.countLow, 8u * 2048u);
}

TEST(Md5, RefusesWhatItCannotDigest) {
    AM_MD5_CONTEXT c;
    amMd5SumCreate(&c);
    char data[100] = {};
    EXPECT_EQ(amMd5SumGet(&c, 100, data), -1);
    EXPECT_EQ(c.countLow, 0u);
    // A tail of 119 would fit two blocks with its padding (119 + 1 + 8 = 128); 120 would need a
    // third and is refused with the digest left at zeros.
    c.tailLength = 120;
    EXPECT_EQ(amMd5SumResult(&c), -1);
    for (uint8_t b : c.digest) EXPECT_EQ(b, 0);
}

TEST(SerialId, Validity) {
    struct Case {
        const char* s;
        int32_t valid;
    };
    const Case cases[] = {
        {"KZTW-01A00009999", 1}, {"0123-ABZ00000000", 1}, {"KITW-01A00009999", 0},   // I
        {"KZTW-01O00009999", 0},                                                     // O
        {"KZTW-01A0000999A", 0},   {"KZTW01A000099999", 0}, {"KZTW-01A00009999X", 0},
        {"KZTW-01A0000999", 0},    {"kZTW-01A00009999", 0}, {"", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(amSerialIdIsValid(c.s), c.valid) << c.s;
    EXPECT_EQ(amSerialIdIsValid(nullptr), 0);
}

TEST(SerialId, Increment) {
    struct Case {
        const char* in;
        int32_t result;
        const char* out;
    };
    // The four digits after the first eight characters are the counter, and the last four are
    // carried over as they are: 0009 9999 becomes 0010 9999 and the call returns 10. A counter at
    // 9999 cannot go up, so the call returns -1 with the id copied unchanged.
    const Case cases[] = {
        {"KZTW-01A00009999", 1, "KZTW-01A00019999"},
        {"KZTW-01A00099999", 10, "KZTW-01A00109999"},
        {"KZTW-01A09999999", 1000, "KZTW-01A10009999"},
        {"KZTW-01A99990000", -1, "KZTW-01A99990000"},
    };
    for (const Case& c : cases) {
        char out[17];
        std::memset(out, '#', sizeof(out));
        EXPECT_EQ(amSerialIdIncrement(c.in, out), c.result) << c.in;
        EXPECT_STREQ(out, c.out);
    }
    char out[17] = "untouched";
    // An id that fails the format check leaves the output buffer alone, unlike the full counter
    // above.
    EXPECT_EQ(amSerialIdIncrement("KZTW-01A0000999", out), -1);
    EXPECT_STREQ(out, "untouched");
}

TEST(SerialId, TermTable) {
    struct Case {
        int32_t year, month;
        const char* term;
    };
    // A term is a two-place period and a two-digit month code. The period counts years from 1957,
    // each starting in April, so 2008/3 still belongs to 50 and 2008/4 opens 51. April to
    // September are 01 to 06, October to March are 11 to 16. A one-digit period is padded with a
    // blank, as in " 016" for 1958/3.
    const Case cases[] = {
        {2007, 4, "5001"}, {2007, 9, "5006"}, {2007, 10, "5011"}, {2007, 12, "5013"},
        {2008, 1, "5014"}, {2008, 3, "5016"}, {2008, 4, "5101"}, {1958, 3, " 016"},
        {1957, 4, " 001"}, {2056, 12, "9913"},
    };
    for (const Case& c : cases) {
        char term[5];
        EXPECT_EQ(amSerialIdEncodeTerm(c.year, c.month, term), 4) << c.year << "/" << c.month;
        EXPECT_STREQ(term, c.term);
        int32_t y = 0, m = 0;
        // Terms of period 0 start with a blank and are left out of the way back.
        if (c.term[0] != ' ') {
            EXPECT_EQ(amSerialIdDecodeTerm(c.term, &y, &m), c.month);
            EXPECT_EQ(y, c.year);
            EXPECT_EQ(m, c.month);
        }
    }
    char term[5];
    EXPECT_EQ(amSerialIdEncodeTerm(2007, 0, term), -1);
    EXPECT_EQ(amSerialIdEncodeTerm(2007, 13, term), -1);
    EXPECT_EQ(amSerialIdEncodeTerm(2057, 4, term), -1);   // period 100
    EXPECT_EQ(amSerialIdEncodeTerm(1957, 3, term), -1);   // period -1
    int32_t y = 7, m = 7;
    EXPECT_EQ(amSerialIdDecodeTerm("50x1", &y, &m), -1);
    EXPECT_EQ(amSerialIdDecodeTerm("50", &y, &m), -1);
    EXPECT_EQ(y, 7);
}

TEST(SerialId, AddTermAndConvert) {
    char out[17];
    std::memset(out, '#', sizeof(out));
    EXPECT_EQ(amSerialIdAddTerm("KZTW-01A00009999", 2008, 3, out), 0);
    EXPECT_STREQ(out, "KZTW-01A5016");
    EXPECT_EQ(amSerialIdAddTerm("KZTW-01A0000999", 2008, 3, out), -1);
    EXPECT_EQ(amSerialIdAddTerm("KZTW-01A00009999", 2008, 13, out), -1);

    char id[12];
    std::memset(id, '#', sizeof(id));
    EXPECT_EQ(amSerialIdConvert("KZTW-01A00009999", id), 0);
    // Drops the dash and the last four digits. The whole input is still checked: the X below sits
    // in the part that would be dropped and is refused all the same.
    EXPECT_STREQ(id, "KZTW01A0000");
    EXPECT_EQ(amSerialIdConvert("KZTW-01A000", id), -1);
    EXPECT_EQ(amSerialIdConvert("KZTW-01A0000999X", id), -1);
    EXPECT_EQ(amSerialIdConvert(nullptr, id), -1);
}

TEST(Timer, Differences) {
    AM_TIMEVAL a{10, 900000}, b{12, 100000};
    // From 10.9 s to 12.1 s is 1.2 s, cut to 1; subtracting the seconds fields alone would give 2.
    EXPECT_EQ(amTimerDiffSec(&a, &b), 1);
    EXPECT_EQ(amTimerDiffUsec(&a, &b), 1200000);
    EXPECT_EQ(amTimerDiffUsec(&b, &a), -1200000);
    AM_TIMEVAL c{10, 0}, d{12, 0};
    EXPECT_EQ(amTimerDiffSec(&c, &d), 2);
    EXPECT_EQ(amTimerDiffSec(nullptr, &d), -1);
    EXPECT_EQ(amTimerDiffUsec(&c, nullptr), -1);
    // 32-bit arithmetic: about 35 minutes before it wraps.
    AM_TIMEVAL far{10 + 2200, 0};
    EXPECT_LT(amTimerDiffUsec(&c, &far), 0);
    AM_TIMEVAL now{};
    EXPECT_EQ(amTimerGet(&now), &now);
    EXPECT_GT(now.tv_sec, 0);
    EXPECT_EQ(amTimerGet(nullptr), nullptr);
}

TEST(MacAddress, VendorPrefixAndIncrement) {
    uint8_t own[6] = {amMacVendorPrefix[0], amMacVendorPrefix[1], amMacVendorPrefix[2], 0x00, 0xFF, 0xFF};
    const uint8_t foreign[6] = {0x00, 0x11, 0x22, 0, 0, 1};
    EXPECT_EQ(amMacAddressIsValid(own), 1);
    EXPECT_EQ(amMacAddressIsValid(foreign), 0);
    EXPECT_EQ(amMacAddressIsValid(nullptr), 0);
    uint8_t out[6];
    // The lower three bytes count up from 0x00FFFF to 0x010000, and the return value is that new
    // number; the prefix is copied.
    EXPECT_EQ(amMacAddressIncrement(own, out), 0x010000);
    EXPECT_EQ(out[3], 0x01);
    EXPECT_EQ(out[4], 0x00);
    EXPECT_EQ(out[5], 0x00);
    EXPECT_EQ(std::memcmp(out, amMacVendorPrefix, 3), 0);
    EXPECT_EQ(amMacAddressIncrement(foreign, out), -1);
    own[3] = own[4] = own[5] = 0xFF;
    // At 0xFFFFFF there is no next address: the result is -1 and the output repeats the input.
    EXPECT_EQ(amMacAddressIncrement(own, out), -1);
    EXPECT_EQ(std::memcmp(out, own, 6), 0);
}

TEST(DebugDump, SixteenBytesALine) {
    uint8_t data[20];
    for (uint8_t i = 0; i < 20; ++i) data[i] = static_cast<uint8_t>(i * 17);
    cabinettest::StderrCapture err;
    amDebugDumpEx("title", "%04X: ", 0x100, data, 20);
    amDebugDump("t2", data, 16);
    std::string text = err.stop();
    EXPECT_EQ(text,
              "title\n"
              "0100: 00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF \n"
              "0110: 10 21 32 43 \n"
              "t2\n"
              "  00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF \n");
}

}  // namespace

namespace {

class CabinetTimer : public cabinettest::EmuFixture {};

TEST_F(CabinetTimer, StampsFollowTheCabinetClock) {
    AM_TIMEVAL a{}, b{};
    amTimerGet(&a);
    // Time is moved by hand on the emulated clock, so the difference can be compared to the
    // microsecond.
    cabinet_.clock().advanceUs(1499999);
    amTimerGet(&b);
    EXPECT_EQ(amTimerDiffUsec(&a, &b), 1499999);
    EXPECT_EQ(amTimerDiffSec(&a, &b), 1);
}

}  // namespace
