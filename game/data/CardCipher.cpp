/*
 * Enciphers and deciphers byte buffers with a sixteen-round cipher on 64-bit blocks. Both
 * directions go through coding(), which checks the settings and sizes, derives the round keys,
 * works on a scratch copy and passes it to the mode loop, which calls the block function. Mode,
 * key and initial vector have to be set first and persist from call to call, while the round keys
 * and feedback register are rebuilt on each run. The expanded key bits live in a per-thread array
 * that instances on the same thread share.
 */
#include "game/data/CardCipher.h"

#include <bit>
#include <cstring>
#include <vector>

namespace {

// Our own tables; every card writer and reader must share them.
const uint8_t serial_convert_map_id[56] = {
    27, 13, 42, 33, 41, 31, 25, 50, 4,  20, 8,  52, 58, 18, 34, 61, 35, 60, 6,
    64, 32, 45, 37, 29, 14, 48, 44, 15, 62, 28, 23, 30, 47, 53, 51, 26, 11, 56,
    21, 22, 57, 2,  10, 40, 39, 24, 63, 19, 16, 38, 5,  12, 3,  46, 55, 43,
};
const uint8_t serial_convert_map_id_LR[16] = {1, 2, 4, 6, 8, 9, 11, 13, 15, 17, 18, 20, 22, 24, 26, 28};
const uint8_t serial_convert_key_matrix[256] = {
    0x86, 0xCB, 0xA3, 0x57, 0x01, 0xE2, 0xDF, 0x94, 0x1D, 0x69, 0xF4, 0x02, 0x83, 0xAB, 0xCE, 0x57,
    0x4D, 0xEC, 0xB0, 0x7F, 0x25, 0x68, 0x3A, 0x19, 0x38, 0x04, 0x7D, 0x51, 0xE2, 0xA9, 0xC6, 0xBF,
    0x6C, 0x9B, 0x32, 0x1F, 0x8A, 0x7D, 0x45, 0x0E, 0x31, 0x08, 0x46, 0x5D, 0xF7, 0xCA, 0xBE, 0x92,
    0xE4, 0x09, 0xDF, 0x6C, 0x3B, 0xA1, 0x72, 0x85, 0xFC, 0x8B, 0x60, 0x3E, 0x52, 0x79, 0x41, 0xDA,
    0x8B, 0xD9, 0x32, 0xEA, 0x7C, 0xF0, 0x41, 0x65, 0xF5, 0xAB, 0x98, 0x6E, 0xD4, 0x27, 0x1C, 0x30,
    0xCF, 0x47, 0xBA, 0x16, 0x5E, 0x0D, 0x92, 0x83, 0x84, 0x53, 0xF7, 0x02, 0x16, 0x9A, 0xCB, 0xDE,
    0x57, 0x91, 0x4D, 0xE6, 0x30, 0x82, 0xAF, 0xCB, 0xA1, 0xE6, 0x47, 0x39, 0x5B, 0x08, 0x2D, 0xCF,
    0xBC, 0x64, 0x01, 0xD5, 0xA3, 0xFE, 0x78, 0x29, 0xBD, 0x67, 0xEC, 0xFA, 0x51, 0x98, 0x32, 0x04,
    0xEC, 0xBF, 0x39, 0xD4, 0x81, 0x57, 0x20, 0xA6, 0x79, 0x28, 0xE5, 0x3D, 0x6C, 0x1A, 0xBF, 0x40,
    0x47, 0xE2, 0xCD, 0x50, 0x9F, 0x38, 0xB1, 0x6A, 0xFB, 0xC2, 0x07, 0x4D, 0x3E, 0x18, 0x5A, 0x69,
    0xC8, 0xB5, 0x2A, 0xD4, 0x39, 0x70, 0x1E, 0xF6, 0x3E, 0xC8, 0x6D, 0xA4, 0x2F, 0xB7, 0x09, 0x15,
    0x2B, 0xA6, 0x37, 0x4F, 0x91, 0x58, 0xCE, 0x0D, 0xA5, 0x01, 0x3E, 0x2D, 0x6C, 0x8F, 0xB7, 0x49,
    0x4C, 0xA9, 0x3E, 0xF6, 0x2D, 0x81, 0xB0, 0x75, 0x93, 0x60, 0xFB, 0xAD, 0x8C, 0x27, 0x15, 0x4E,
    0x6A, 0x2C, 0xF4, 0xDE, 0x13, 0x09, 0x7B, 0x85, 0xF5, 0x9C, 0x32, 0x04, 0xAB, 0x68, 0x7D, 0x1E,
    0x7E, 0x8C, 0x35, 0x1A, 0xBF, 0x26, 0x40, 0xD9, 0x9B, 0x70, 0x58, 0xF2, 0xAC, 0x14, 0x6E, 0xD3,
    0x98, 0xB1, 0x64, 0xF0, 0xD3, 0xCA, 0x5E, 0x72, 0x0D, 0x97, 0xF3, 0x61, 0x5E, 0x2B, 0x48, 0xCA,
};

// The fixed permutations of the round code (bit 1 = most significant).
const uint8_t kInitial[64] = {
    58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4, 62, 54, 46, 38, 30, 22,
    14, 6,  64, 56, 48, 40, 32, 24, 16, 8, 57, 49, 41, 33, 25, 17, 9,  1,  59, 51, 43, 35,
    27, 19, 11, 3,  61, 53, 45, 37, 29, 21, 13, 5,  63, 55, 47, 39, 31, 23, 15, 7,
};
const uint8_t kFinal[64] = {
    40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31, 38, 6, 46, 14, 54, 22,
    62, 30, 37, 5, 45, 13, 53, 21, 61, 29, 36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11,
    51, 19, 59, 27, 34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25,
};
const uint8_t kExpansion[48] = {
    32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11, 12, 13, 12, 13, 14, 15, 16, 17,
    16, 17, 18, 19, 20, 21, 20, 21, 22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1,
};
const uint8_t kCompression[48] = {
    14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,  26, 8,  16, 7,  27, 20, 13, 2,
    41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32,
};
const uint8_t kPermutation[32] = {
    16, 7, 20, 21, 29, 12, 28, 17, 1, 15, 23, 26, 5, 18, 31, 10,
    2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6, 22, 11, 4,  25,
};

// Builds the output from its top bit down: entry i names the input bit, numbered from 1 at the
// most significant end, that becomes output bit i. With inBits 64, entry 58 is fetched by a right
// shift of 6. Entries must lie in 1..inBits, or the shift count leaves its range.
uint64_t permute(uint64_t in, const uint8_t* table, int32_t count, int32_t inBits) {
    uint64_t out = 0;
    for (int32_t i = 0; i < count; ++i) out = (out << 1) | ((in >> (inBits - table[i])) & 1);
    return out;
}

uint32_t rotl28(uint32_t v, int32_t n) {
    // A rotation of 28 is a full turn and becomes 0. The right shift is then by 28, which yields 0
    // because v holds no more than 28 bits, so v comes back unchanged.
    n %= 28;
    return ((v << n) | (v >> (28 - n))) & 0x0FFFFFFF;
}

}  // namespace

// Each value 0..15 occurs once, so different nibbles stay different after substitution. A zero
// nibble becomes 3, so a zero serial byte gives the key byte 0x33.
const uint32_t rst_encode_tbl[16] = {3, 11, 6, 15, 2, 8, 9, 0, 7, 5, 1, 4, 12, 14, 10, 13};

const CSerialDataConvert::Tables CSerialDataConvert::kCARD_TABLES = {
    serial_convert_map_id, serial_convert_map_id_LR, serial_convert_key_matrix};

thread_local uint32_t CSerialDataConvert::m_convert_key[64];

// Fills at most four bytes, the size of a serial; a larger length is cut and the remaining key
// bytes are left untouched. For serial 0x12345678 the first byte is 0x78: nibble 7 maps to 0 and 8
// maps to 7, giving 0x07.
void serial_to_key(uint32_t serial, uint8_t* key, int32_t length) {
    if (length > 4) length = 4;
    for (int32_t i = 0; i < length; ++i) {
        const uint32_t b = (serial >> (8 * i)) & 0xFF;
        key[i] = static_cast<uint8_t>(((rst_encode_tbl[b >> 4] & 15) << 4) | (rst_encode_tbl[b & 15] & 15));
    }
}

// Type 0 is no valid mode, so coding() returns 0 until set_parameter() has been called.
CSerialDataConvert::CSerialDataConvert()
    : tables_(kCARD_TABLES), type_(0), steps_(0), rest_(0), bits_(0), key_{}, iv_{}, register_(0),
      registerMask_(0), roundKey_{}, direction_(0) {
    reset();
}

// Clears only what a run builds up. Key, initial vector and mode survive, which lets coding() call
// this at the start of each run.
void CSerialDataConvert::reset() {
    register_ = 0;
    std::memset(m_convert_key, 0, sizeof(m_convert_key));
}

// Out-of-range values are replaced by the maximum, not refused: 9 steps become 8, and 0 bits
// become 64. The type is stored unchecked and is judged later by isBitLengthOK().
void CSerialDataConvert::set_parameter(int32_t type, int32_t steps, int32_t bits) {
    type_ = type;
    steps_ = steps >= 1 && steps <= 8 ? steps : 8;
    rest_ = 8 - steps_;
    bits_ = bits >= 1 && bits <= 64 ? bits : 64;
    // A width of 64 needs its own case because shifting a 64-bit value by 64 is undefined.
    if (type_ == kTYPE_OUTPUT_FEEDBACK || type_ == kTYPE_CIPHER_FEEDBACK)
        registerMask_ = bits_ == 64 ? ~uint64_t{0} : (uint64_t{1} << bits_) - 1;
}

// In cipher feedback the register must hold at least one whole step of ciphertext. Six step bytes
// need 48 bits, so a width of 50 passes and 40 fails.
bool CSerialDataConvert::isBitLengthOK() const {
    if (type_ < kTYPE_BLOCK || type_ > kTYPE_CIPHER_FEEDBACK) return false;
    return type_ != kTYPE_CIPHER_FEEDBACK || bits_ >= 8 * steps_;
}

void CSerialDataConvert::set_key(const uint8_t key[16]) { std::memcpy(key_, key, sizeof(key_)); }

void CSerialDataConvert::set_initial_vector(const uint8_t iv[8]) { std::memcpy(iv_, iv, sizeof(iv_)); }

void CSerialDataConvert::set_card_serial(uint32_t serial) {
    // serial_to_key() writes four bytes of each array, so both are cleared first; otherwise the
    // tail of an earlier key would remain in use.
    std::memset(key_, 0, sizeof(key_));
    std::memset(iv_, 0, sizeof(iv_));
    serial_to_key(serial, key_, 4);
    serial_to_key(serial, iv_, 4);
}

size_t CSerialDataConvert::encode(const uint8_t* src, uint8_t* dst, size_t length, size_t capacity) {
    return coding(src, dst, length, capacity, 0);
}

size_t CSerialDataConvert::decode(const uint8_t* src, uint8_t* dst, size_t length, size_t capacity) {
    return coding(src, dst, length, capacity, 1);
}

uint64_t CSerialDataConvert::u8_to_u32(const uint8_t* bytes) {
    uint64_t v = 0;
    for (int32_t i = 0; i < 8; ++i) v = (v << 8) | bytes[i];
    return v;
}

void CSerialDataConvert::u32_to_u8(uint64_t value, uint8_t* bytes) {
    for (int32_t i = 7; i >= 0; --i, value >>= 8) bytes[i] = static_cast<uint8_t>(value);
}

void CSerialDataConvert::makekey() {
    uint64_t key = 0;
    // Only the low nibble of each of the sixteen key bytes enters the 64-bit key, first byte at
    // the top.
    for (int32_t i = 0; i < 16; ++i) key = (key << 4) | (key_[i] & 15);
    for (int32_t i = 0; i < 64; ++i) m_convert_key[i] = static_cast<uint32_t>((key >> (63 - i)) & 1);
    const uint64_t halves = permute(key, tables_.mapId, 56, 64);
    const uint32_t c = static_cast<uint32_t>(halves >> 28) & 0x0FFFFFFF;
    const uint32_t d = static_cast<uint32_t>(halves) & 0x0FFFFFFF;
    // Deciphering in the block modes takes the rounds backwards; the
    // feedback modes only ever encipher.
    const bool backwards = direction_ == 1 && (type_ == kTYPE_BLOCK || type_ == kTYPE_CHAIN);
    // The rotation table holds running totals, so each round turns the original halves and not the
    // previous round's result. That is why walking the table from its end is enough to reverse the
    // rounds.
    for (int32_t r = 0; r < 16; ++r) {
        const int32_t shift = tables_.mapIdLR[backwards ? 15 - r : r];
        const uint64_t cd = (uint64_t{rotl28(c, shift)} << 28) | rotl28(d, shift);
        roundKey_[r] = permute(cd, kCompression, 48, 56);
    }
}

uint64_t CSerialDataConvert::des(uint64_t block) const {
    const uint64_t ip = permute(block, kInitial, 64, 64);
    uint32_t left = static_cast<uint32_t>(ip >> 32);
    uint32_t right = static_cast<uint32_t>(ip);
    for (int32_t r = 0; r < 16; ++r) {
        const uint64_t e = permute(right, kExpansion, 48, 32) ^ roundKey_[r];
        uint32_t s = 0;
        for (int32_t box = 0; box < 8; ++box) {
            // Box 0 takes the top six bits. The outer two choose the row and the inner four the
            // column: 100001 gives row 3, column 0, index 48, which is the high nibble of byte 24
            // in that box.
            const uint32_t six = static_cast<uint32_t>(e >> (42 - 6 * box)) & 63;
            const uint32_t index = (((six >> 4) & 2) | (six & 1)) * 16 + ((six >> 1) & 15);
            const uint8_t pair = tables_.keyMatrix[box * 32 + index / 2];
            s = (s << 4) | ((index & 1) ? (pair & 15) : (pair >> 4));
        }
        const uint32_t f = static_cast<uint32_t>(permute(s, kPermutation, 32, 32));
        const uint32_t next = left ^ f;
        left = right;
        right = next;
    }
    // No exchange after the last round.
    return permute((uint64_t{right} << 32) | left, kFinal, 64, 64);
}

void CSerialDataConvert::initial_shift() {
    // Feedback modes start from the leading bits of the initial vector, right-aligned: a width of
    // 50 shifts out the low 14 bits.
    register_ = u8_to_u32(iv_);
    if (bits_ < 64) register_ >>= 64 - bits_;
}

void CSerialDataConvert::rotate_initial(uint64_t enciphered) { register_ = std::rotl(enciphered, bits_); }

void CSerialDataConvert::calc_XOR(uint8_t* data, uint64_t stream) const {
    uint8_t bytes[8];
    u32_to_u8(stream, bytes);
    for (int32_t i = 0; i < steps_; ++i) data[i] ^= bytes[i];
}

void CSerialDataConvert::calc(uint8_t* buf, size_t length) {
    uint8_t reg[8];
    switch (type_) {
    case kTYPE_BLOCK:
        for (size_t at = 0; at < length; at += 8) u32_to_u8(des(u8_to_u32(buf + at)), buf + at);
        break;
    case kTYPE_CHAIN:
        for (size_t at = 0; at < length; at += 8) {
            u32_to_u8(register_, reg);
            uint8_t* block = buf + at;
            if (direction_ == 0) {
                // Only the first steps_ bytes are chained, though the block function still covers
                // all eight. Both directions must use the same step count.
                for (int32_t i = 0; i < steps_; ++i) block[i] ^= reg[i];
                register_ = des(u8_to_u32(block));
                u32_to_u8(register_, block);
            } else {
                // The ciphertext is kept before the block is overwritten, since it is the chaining
                // value for the next block.
                const uint64_t in = u8_to_u32(block);
                u32_to_u8(des(in), block);
                for (int32_t i = 0; i < steps_; ++i) block[i] ^= reg[i];
                register_ = in;
            }
        }
        break;
    case kTYPE_OUTPUT_FEEDBACK:
        for (size_t at = 0; at < length; at += steps_) {
            const uint64_t e = des(register_);
            calc_XOR(buf + at, e);
            rotate_initial(e);
        }
        break;
    case kTYPE_CIPHER_FEEDBACK:
        for (size_t at = 0; at < length; at += steps_) {
            const uint64_t e = des(register_);
            uint8_t* step = buf + at;
            uint64_t cipher = 0;
            // The register is fed with ciphertext in both directions. When deciphering, it has to
            // be collected before calc_XOR() replaces it in place; when enciphering, it exists
            // only afterwards.
            if (direction_ == 1)
                for (int32_t i = 0; i < steps_; ++i) cipher = (cipher << 8) | step[i];
            calc_XOR(step, e);
            if (direction_ == 0)
                for (int32_t i = 0; i < steps_; ++i) cipher = (cipher << 8) | step[i];
            // With eight step bytes the shift would be by 64, which is undefined, so the
            // ciphertext replaces the register outright.
            register_ = steps_ == 8 ? cipher : ((register_ << (8 * steps_)) | cipher);
            register_ &= registerMask_;
        }
        break;
    default:
        break;
    }
}

size_t CSerialDataConvert::coding(const uint8_t* src, uint8_t* dst, size_t length, size_t capacity,
                                  int32_t mode) {
    if (!isBitLengthOK()) return 0;
    const size_t unit = type_ == kTYPE_BLOCK || type_ == kTYPE_CHAIN ? 8 : static_cast<size_t>(steps_);
    // Rounds up to whole units: 10 bytes become 16 in the block modes and 12 with a step of 6. The
    // capacity must cover the rounded size, and a refused call leaves dst untouched.
    const size_t padded = (length + unit - 1) / unit * unit;
    if (padded == 0 || padded > capacity || !src || !dst) return 0;
    reset();
    direction_ = mode;
    makekey();
    // The zero-filled scratch buffer supplies the padding and lets src and dst overlap.
    // Deciphering also returns the padded length, so a caller has to remember the original one.
    std::vector<uint8_t> work(padded, 0);
    std::memcpy(work.data(), src, length);
    register_ = u8_to_u32(iv_);
    if (type_ == kTYPE_OUTPUT_FEEDBACK || type_ == kTYPE_CIPHER_FEEDBACK) initial_shift();
    calc(work.data(), padded);
    std::memcpy(dst, work.data(), padded);
    return padded;
}
