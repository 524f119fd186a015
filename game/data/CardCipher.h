// The card cipher: a 64-bit block cipher with the structure of DES over
// tables of our own, with block, chained-block, output-feedback and
// cipher-feedback modes. The card path keys one instance per side from the
// card's serial and codes the first 1912 bytes of the image in block mode.
#pragma once

#include <cstddef>
#include <cstdint>

class CSerialDataConvert {
public:
    enum SERIAL_CONVERT_DATA_TYPE : int32_t {
        kTYPE_BLOCK = 1,
        kTYPE_CHAIN = 2,
        kTYPE_OUTPUT_FEEDBACK = 3,
        kTYPE_CIPHER_FEEDBACK = 4,
    };

    // The three cipher tables: 56 key-bit numbers (1 = most significant),
    // 16 cumulative left rotations, eight substitution boxes of 64 entries
    // packed two to a byte (high nibble first), rows as the outer bits.
    struct Tables {
        const uint8_t* mapId;
        const uint8_t* mapIdLR;
        const uint8_t* keyMatrix;
    };
    static const Tables kCARD_TABLES;

    CSerialDataConvert();

    void reset();
    void set_parameter(int32_t type, int32_t steps, int32_t bits);
    bool isBitLengthOK() const;
    // Codes length bytes of src into dst, which holds capacity bytes; src and
    // dst may be the same. Returns the padded length written, or 0.
    size_t encode(const uint8_t* src, uint8_t* dst, size_t length, size_t capacity);
    size_t decode(const uint8_t* src, uint8_t* dst, size_t length, size_t capacity);

    void set_key(const uint8_t key[16]);
    void set_initial_vector(const uint8_t iv[8]);
    // Keys the instance for a card: key and initial vector from the serial.
    void set_card_serial(uint32_t serial);
    // Another set of tables (tests check the round code against known ones).
    void set_tables(const Tables& tables) { tables_ = tables; }

    int32_t dataType() const { return type_; }
    int32_t stepBytes() const { return steps_; }
    int32_t registerBits() const { return bits_; }

    static thread_local uint32_t m_convert_key[64];

private:
    size_t coding(const uint8_t* src, uint8_t* dst, size_t length, size_t capacity, int32_t mode);
    void makekey();
    uint64_t des(uint64_t block) const;
    void calc(uint8_t* buf, size_t length);
    void calc_XOR(uint8_t* data, uint64_t stream) const;
    void initial_shift();
    void rotate_initial(uint64_t enciphered);
    static uint64_t u8_to_u32(const uint8_t* bytes);
    static void u32_to_u8(uint64_t value, uint8_t* bytes);

    Tables tables_;
    int32_t type_;
    int32_t steps_;
    int32_t rest_;
    int32_t bits_;
    uint8_t key_[16];
    uint8_t iv_[8];
    uint64_t register_;
    uint64_t registerMask_;
    uint64_t roundKey_[16];
    int32_t direction_;
};

// Key bytes from the low length bytes of a serial (low byte first), each
// nibble through the key substitution table.
void serial_to_key(uint32_t serial, uint8_t* key, int32_t length);
extern const uint32_t rst_encode_tbl[16];
