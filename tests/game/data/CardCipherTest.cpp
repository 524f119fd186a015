/*
 * Drives CSerialDataConvert through its four modes and compares the output with fixed bytes or
 * with the input after a round trip. A converter gets its tables first, if not the built-in ones,
 * then its parameters, then a key or card serial, and for the chained and feedback modes a start
 * vector. encode and decode return the count of bytes written, padding included, or 0 when they
 * refuse the call. Later tests cover the refusals, the padding, the use of one buffer for input
 * and output, and the way a card serial becomes key bytes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/data/Card.h"
#include "game/data/CardCipher.h"

namespace {

// The i >> 8 term keeps the pattern from repeating each 256 bytes: i * 31 is 0 modulo 256 at i =
// 256, so v[0] is 5 but v[256] is 6. A block written 256 bytes off its place would therefore show.
std::vector<uint8_t> patternBytes(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 31 + (i >> 8) + 5);
    return v;
}

// Uses the built-in tables, since set_tables is not called. The key holds one four-bit value per
// byte, sixteen in total, so no entry goes above 15.
CSerialDataConvert keyed(int32_t type, int32_t steps, int32_t bits) {
    CSerialDataConvert c;
    c.set_parameter(type, steps, bits);
    const uint8_t key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0};
    const uint8_t iv[8] = {0xA5, 0x5A, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
    c.set_key(key);
    c.set_initial_vector(iv);
    return c;
}

// The published DES tables in the cipher's table form.
CSerialDataConvert::Tables desTables() {
    // Bit numbers count from 1, and the multiples of 8, the parity bits of a DES key, are left
    // out, which leaves 56 of 64. The arrays here are static so that pointers held by the returned
    // Tables stay valid after the call.
    static const uint8_t pc1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
                                    10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
                                    63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
                                    14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};
    // These are running totals, not the shift of each round: the DES rounds shift by 1, 1, 2, 2
    // and so on, which adds up to 1, 2, 4, 6. The last total is 28, a full turn of a 28-bit key
    // half.
    static const uint8_t shifts[16] = {1, 2, 4, 6, 8, 10, 12, 14, 15, 17, 19, 21, 23, 25, 27, 28};
    // Each box is written as four rows of sixteen, so the entry for a row and column is at row *
    // 16 + column.
    static const uint8_t s[8][64] = {
        {14, 4,  13, 1,  2,  15, 11, 8,  3,  10, 6,  12, 5,  9,  0,  7,  0,  15, 7,  4,  14, 2,
         13, 1,  10, 6,  12, 11, 9,  5,  3,  8,  4,  1,  14, 8,  13, 6,  2,  11, 15, 12, 9,  7,
         3,  10, 5,  0,  15, 12, 8,  2,  4,  9,  1,  7,  5,  11, 3,  14, 10, 0,  6,  13},
        {15, 1,  8,  14, 6,  11, 3,  4,  9,  7,  2,  13, 12, 0,  5,  10, 3,  13, 4,  7,  15, 2,
         8,  14, 12, 0,  1,  10, 6,  9,  11, 5,  0,  14, 7,  11, 10, 4,  13, 1,  5,  8,  12, 6,
         9,  3,  2,  15, 13, 8,  10, 1,  3,  15, 4,  2,  11, 6,  7,  12, 0,  5,  14, 9},
        {10, 0,  9,  14, 6,  3,  15, 5,  1,  13, 12, 7,  11, 4,  2,  8,  13, 7,  0,  9,  3,  4,
         6,  10, 2,  8,  5,  14, 12, 11, 15, 1,  13, 6,  4,  9,  8,  15, 3,  0,  11, 1,  2,  12,
         5,  10, 14, 7,  1,  10, 13, 0,  6,  9,  8,  7,  4,  15, 14, 3,  11, 5,  2,  12},
        {7,  13, 14, 3,  0,  6,  9,  10, 1,  2, 8,  5,  11, 12, 4,  15, 13, 8,  11, 5,  6,  15,
         0,  3,  4,  7,  2,  12, 1,  10, 14, 9, 10, 6,  9,  0,  12, 11, 7,  13, 15, 1,  3,  14,
         5,  2,  8,  4,  3,  15, 0,  6,  10, 1, 13, 8,  9,  4,  5,  11, 12, 7,  2,  14},
        {2,  12, 4,  1,  7,  10, 11, 6,  8,  5,  3,  15, 13, 0,  14, 9,  14, 11, 2,  12, 4,  7,
         13, 1,  5,  0,  15, 10, 3,  9,  8,  6,  4,  2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,
         6,  3,  0,  14, 11, 8,  12, 7,  1,  14, 2,  13, 6,  15, 0,  9,  10, 4,  5,  3},
        {12, 1,  10, 15, 9,  2,  6,  8,  0,  13, 3,  4,  14, 7,  5,  11, 10, 15, 4,  2,  7,  12,
         9,  5,  6,  1,  13, 14, 0,  11, 3,  8,  9,  14, 15, 5,  2,  8,  12, 3,  7,  0,  4,  10,
         1,  13, 11, 6,  4,  3,  2,  12, 9,  5,  15, 10, 11, 14, 1,  7,  6,  0,  8,  13},
        {4,  11, 2,  14, 15, 0,  8,  13, 3,  12, 9,  7,  5,  10, 6,  1,  13, 0,  11, 7,  4,  9,
         1,  10, 14, 3,  5,  12, 2,  15, 8,  6,  1,  4,  11, 13, 12, 3,  7,  14, 10, 15, 6,  8,
         0,  5,  9,  2,  6,  11, 13, 8,  1,  4,  10, 7,  9,  5,  0,  15, 14, 2,  3,  12},
        {13, 2,  8,  4,  6,  15, 11, 1,  10, 9,  3,  14, 5,  0,  12, 7,  1,  15, 13, 8,  10, 3,
         7,  4,  12, 5,  6,  11, 0,  14, 9,  2,  7,  11, 4,  1,  9,  12, 14, 2,  0,  6,  10, 13,
         15, 3,  5,  8,  2,  1,  14, 7,  4,  10, 8,  13, 15, 12, 9,  0,  3,  5,  6,  11}};
    static uint8_t packed[256];
    // Two four-bit entries share a byte, the even one in the high half, so a box takes 32 bytes
    // and box b starts at b * 32. Box 0 begins 14, 4, 13, 1, which packs to 0xE4, 0xD1.
    for (int b = 0; b < 8; ++b)
        for (int i = 0; i < 32; ++i) packed[b * 32 + i] = static_cast<uint8_t>(s[b][2 * i] << 4 | s[b][2 * i + 1]);

    return {pc1, shifts, packed};
}

TEST(CardCipher, StandardTablesGiveTheKnownVector) {
    CSerialDataConvert c;
    c.set_tables(desTables());
    // Type 1 enciphers each block by itself, so no start vector is set in this test.
    c.set_parameter(1, 8, 64);
    // The 64-bit key 133457799BBCDFF1, split into one hex digit per byte as set_key expects.
    const uint8_t key[16] = {1, 3, 3, 4, 5, 7, 7, 9, 9, 0xB, 0xB, 0xC, 0xD, 0xF, 0xF, 1};
    c.set_key(key);
    const uint8_t plain[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    const uint8_t want[8] = {0x85, 0xE8, 0x13, 0x54, 0x0F, 0x0A, 0xB4, 0x05};
    uint8_t out[8];
    // ASSERT rather than EXPECT: out is uninitialised, so after a refused call the comparison
    // below would read bytes that were never written.
    ASSERT_EQ(8u, c.encode(plain, out, 8, sizeof(out)));
    EXPECT_EQ(0, std::memcmp(want, out, 8));
    uint8_t back[8];
    ASSERT_EQ(8u, c.decode(out, back, 8, sizeof(back)));
    EXPECT_EQ(0, std::memcmp(plain, back, 8));
}

// The chained and feedback modes over the DES tables: the published
// examples of key 0123456789ABCDEF, vector 1234567890ABCDEF and the text
// "Now is the time for all ".
TEST(CardCipher, ModesGiveThePublishedDesExamples) {
    const uint8_t key[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0xA, 0xB, 0xC, 0xD, 0xE, 0xF};
    const uint8_t iv[8] = {0x12, 0x34, 0x56, 0x78, 0x90, 0xAB, 0xCD, 0xEF};
    const std::string text = "Now is the time for all ";
    // Output feedback and 64-bit cipher feedback share their first eight bytes, because both
    // combine the first block with the enciphered vector; they part at byte 8, where one feeds
    // back cipher output and the other feeds back ciphertext. The 8-bit row shares only its first
    // byte, 0xF3, since its register already moves on after one byte.
    const struct {
        const char* name;
        int32_t type, steps;
        uint8_t want[24];
    } rows[] = {
        {"chained block", 2, 8, {0xE5, 0xC7, 0xCD, 0xDE, 0x87, 0x2B, 0xF2, 0x7C, 0x43, 0xE9, 0x34, 0x00,
                                 0x8C, 0x38, 0x9C, 0x0F, 0x68, 0x37, 0x88, 0x49, 0x9A, 0x7C, 0x05, 0xF6}},
        {"output feedback", 3, 8, {0xF3, 0x09, 0x62, 0x49, 0xC7, 0xF4, 0x6E, 0x51, 0x35, 0xF2, 0x4A, 0x24,
                                   0x2E, 0xEB, 0x3D, 0x3F, 0x3D, 0x6D, 0x5B, 0xE3, 0x25, 0x5A, 0xF8, 0xC3}},
        {"64-bit cipher feedback", 4, 8, {0xF3, 0x09, 0x62, 0x49, 0xC7, 0xF4, 0x6E, 0x51, 0xA6, 0x9E, 0x83, 0x9B,
                                          0x1A, 0x92, 0xF7, 0x84, 0x03, 0x46, 0x71, 0x33, 0x89, 0x8E, 0xA6, 0x22}},
        {"8-bit cipher feedback", 4, 1, {0xF3, 0x1F, 0xDA, 0x07, 0x01, 0x14, 0x62, 0xEE, 0x18, 0x7F, 0x43, 0xD8,
                                         0x0A, 0x7C, 0xD9, 0xB5, 0xB0, 0xD2, 0x90, 0xDA, 0x6E, 0x5B, 0x9A, 0x87}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // A new converter for each row, so that no register or key state from one mode can reach
        // the next.
        CSerialDataConvert c;
        c.set_tables(desTables());
        c.set_parameter(r.type, r.steps, 64);
        c.set_key(key);
        // Set once for both directions: decode has to start again from this vector and not from
        // the register that encode left behind, or the text would not come back.
        c.set_initial_vector(iv);
        uint8_t out[24];
        ASSERT_EQ(24u, c.encode(reinterpret_cast<const uint8_t*>(text.data()), out, 24, sizeof out));
        EXPECT_EQ(0, std::memcmp(r.want, out, 24));
        uint8_t back[24];
        ASSERT_EQ(24u, c.decode(out, back, 24, sizeof back));
        // back has no terminator, so the length is given explicitly; the text is exactly three
        // 8-byte blocks.
        EXPECT_EQ(text, std::string(reinterpret_cast<const char*>(back), 24));
    }
}

TEST(CardCipher, FrozenCardVector) {
    // A default record's image, enciphered as a card of serial 0x12345678.
    auto holder = std::make_unique<card>();
    reset_card_data_defaults(&holder->slotData[0]);
    holder->life[0] = card::kNEW_LIFE;
    // With false the encode writes two blocks and stops before byte 1444, so the zero tail
    // compared below comes from the freshly made card.
    holder->encode_card_data_tag(0, false);
    CSerialDataConvert c;
    // The step of 6 does not change the block size in this mode: 1912 is 239 blocks of 8 but no
    // multiple of 6, and the result is still 1912 bytes.
    c.set_parameter(1, 6, 50);
    c.set_card_serial(0x12345678);
    std::vector<uint8_t> out(card::kCIPHER_SIZE);
    ASSERT_EQ(1912u, c.encode(holder->image[0], out.data(), card::kCIPHER_SIZE, out.size()));
    const uint8_t first[16] = {0x17, 0x50, 0x0E, 0x93, 0xD4, 0xA2, 0xFD, 0x1F,
                               0x43, 0x8E, 0x67, 0xDA, 0xC7, 0x9D, 0x15, 0x80};
    // the zero tail: block mode gives equal blocks
    const uint8_t last[16] = {0xE3, 0xA9, 0x55, 0x79, 0x34, 0x53, 0xFF, 0x99,
                              0xE3, 0xA9, 0x55, 0x79, 0x34, 0x53, 0xFF, 0x99};
    EXPECT_EQ(0, std::memcmp(first, out.data(), 16));
    // 1896 is 1912 - 16, the start of the last two cipher blocks.
    EXPECT_EQ(0, std::memcmp(last, out.data() + 1896, 16));
}

TEST(CardCipher, SerialToKey) {
    uint8_t key[4] = {};
    serial_to_key(0x12345678, key, 4);
    for (int i = 0; i < 4; ++i) {
        // Takes the serial low byte first: key[0] comes from 0x78 and key[3] from 0x12.
        const uint32_t b = (0x12345678u >> (8 * i)) & 0xFF;
        // Each half of the byte is looked up on its own, and only the low four bits of the table
        // entry are used. For 0x78, entry 7 gives the high half of key[0] and entry 8 the low
        // half.
        EXPECT_EQ(((rst_encode_tbl[b >> 4] & 15) << 4) | (rst_encode_tbl[b & 15] & 15), key[i]);
    }
}

TEST(CardCipher, ParameterCases) {
    struct Case {
        int32_t type, steps, bits;
        int32_t wantSteps, wantBits;
        bool ok;
    };
    // Steps of 0 or 9 become 8, and bits of 0 or 65 become 64, without a refusal. Type 4 is
    // refused when a step holds more bits than the register: 8 bytes are 64 bits against 32, while
    // 4 bytes just fit. Types 0 and 5 are refused whatever the other values are.
    const Case cases[] = {
        {4, 8, 32, 8, 32, false}, {4, 4, 32, 4, 32, true}, {2, 0, 0, 8, 64, true},
        {3, 9, 65, 8, 64, true},  {1, 6, 50, 6, 50, true}, {5, 8, 64, 8, 64, false},
        {0, 8, 64, 8, 64, false},
    };
    for (const Case& k : cases) {
        CSerialDataConvert c = keyed(k.type, k.steps, k.bits);
        EXPECT_EQ(k.wantSteps, c.stepBytes());
        EXPECT_EQ(k.wantBits, c.registerBits());
        EXPECT_EQ(k.ok, c.isBitLengthOK());
        uint8_t in[32] = {1}, out[32];
        // 32 is a multiple of the block and of the steps in the accepted rows, so no padding
        // enters the count.
        EXPECT_EQ(k.ok ? 32u : 0u, c.encode(in, out, 32, sizeof(out))) << k.type << k.steps << k.bits;
    }
}

TEST(CardCipher, PaddingAndTooSmallDestination) {
    CSerialDataConvert c = keyed(1, 6, 50);
    uint8_t in[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    uint8_t out[16];
    // Ten bytes pad up to 16, so a destination of 15 is refused as a whole instead of being filled
    // in part.
    EXPECT_EQ(0u, c.encode(in, out, 10, 15));
    EXPECT_EQ(0u, c.decode(in, out, 10, 8));
    ASSERT_EQ(16u, c.encode(in, out, 10, sizeof(out)));
    uint8_t back[16];
    ASSERT_EQ(16u, c.decode(out, back, 16, sizeof(back)));
    EXPECT_EQ(0, std::memcmp(in, back, 10));
    // The fill is zeros and the original length is not stored: decode returns 16 for what was 10
    // bytes, so a caller has to know the real length.
    for (int i = 10; i < 16; ++i) EXPECT_EQ(0, back[i]);
    // the feedback modes pad to the step
    CSerialDataConvert f = keyed(4, 3, 64);
    // With steps of 3, ten bytes need four steps, which makes 12 and not 16.
    EXPECT_EQ(12u, f.encode(in, out, 10, sizeof(out)));
}

TEST(CardCipher, RoundTripInEveryMode) {
    const std::vector<uint8_t> plain = patternBytes(1912);
    struct Case {
        int32_t type, steps, bits;
    };
    // Type 3 with steps of 4 and 20 bits is accepted although a step is 32 bits wide, so the limit
    // on step against register does not hold for output feedback. Type 2 with steps of 5 still
    // returns 1912, which 5 does not divide, because the chained mode also works in 8-byte blocks.
    for (const Case& k : {Case{1, 6, 50}, Case{2, 8, 64}, Case{2, 5, 64}, Case{3, 8, 64}, Case{3, 4, 20},
                          Case{4, 8, 64}, Case{4, 2, 16}, Case{4, 1, 50}}) {
        CSerialDataConvert c = keyed(k.type, k.steps, k.bits);
        std::vector<uint8_t> coded(1912), back(1912);
        ASSERT_EQ(1912u, c.encode(plain.data(), coded.data(), plain.size(), coded.size())) << k.type;
        EXPECT_NE(plain, coded) << k.type;
        ASSERT_EQ(1912u, c.decode(coded.data(), back.data(), coded.size(), back.size())) << k.type;
        EXPECT_EQ(plain, back) << k.type << " " << k.steps << " " << k.bits;
    }
}

TEST(CardCipher, ChainAndFeedbackDependOnEarlierBytes) {
    // Equal plaintext blocks, so a difference between the first two coded blocks can only come
    // from chaining or feedback.
    const std::vector<uint8_t> plain(64, 0);
    for (int32_t type : {2, 4}) {
        CSerialDataConvert c = keyed(type, 8, 64);
        std::vector<uint8_t> coded(64);
        c.encode(plain.data(), coded.data(), 64, 64);
        EXPECT_NE(0, std::memcmp(coded.data(), coded.data() + 8, 8)) << type;
    }
    // The counterpart: block mode has no memory, so equal input blocks give equal output blocks.
    CSerialDataConvert block = keyed(1, 8, 64);
    std::vector<uint8_t> coded(64);
    block.encode(plain.data(), coded.data(), 64, 64);
    EXPECT_EQ(0, std::memcmp(coded.data(), coded.data() + 8, 8));
}

TEST(CardCipher, InPlaceCardPath) {
    std::vector<uint8_t> image = patternBytes(1912);
    const std::vector<uint8_t> plain = image;
    CSerialDataConvert c;
    c.set_parameter(1, 6, 50);
    c.set_card_serial(0xCAFEF00D);
    // Source and destination are the same buffer, so each input block has to be read before its
    // place is overwritten.
    ASSERT_EQ(1912u, c.encode(image.data(), image.data(), image.size(), image.size()));
    CSerialDataConvert other;
    other.set_parameter(1, 6, 50);
    // The serial differs by one, and the wrong result goes to a separate buffer so that image is
    // still intact for the proper decode below.
    other.set_card_serial(0xCAFEF00E);
    std::vector<uint8_t> wrong(1912);
    other.decode(image.data(), wrong.data(), 1912, 1912);
    EXPECT_NE(plain, wrong);
    ASSERT_EQ(1912u, c.decode(image.data(), image.data(), image.size(), image.size()));
    EXPECT_EQ(plain, image);
}

}  // namespace
