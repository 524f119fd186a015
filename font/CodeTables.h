// The constant tables under dalvent::CodeUtils. Codes are 16-bit; 0 means
// that the character has no counterpart. The Shift_JIS side of every table is
// Shift_JIS-2004 (JIS X 0213, planes 1 and 2). CodeTables.cpp is written by
// tools/CodeTableGenerator.cpp.
#pragma once

#include <cstdint>

namespace dalvent {

// Shift_JIS to Unicode: row r is the lead byte 0x81 + r (r < 31) or
// 0xC1 + r; column c the trail byte 0x40 + c (c < 63) or 0x41 + c.
constexpr int kSjisRows = 60;
constexpr int kSjisColumns = 188;
extern const uint16_t tb_sjis_to_unicode[kSjisRows * kSjisColumns];

// Unicode to Shift_JIS: a page of 256 entries by the value's high byte, null
// where the whole page maps to 0; the page's entry by the low byte.
extern const uint16_t* const tb_unicode_to_sjis[256];

// Half-width katakana 0xA1 to 0xDF as full-width Shift_JIS: alone (kha),
// followed by the voiced mark 0xDE (kba) or the semi-voiced mark 0xDF (kpa).
constexpr int kHalfWidthKana = 63;
extern const uint16_t tb_x0201_kha[kHalfWidthKana];
extern const uint16_t tb_x0201_kba[kHalfWidthKana];
extern const uint16_t tb_x0201_kpa[kHalfWidthKana];

// JIS X 0212 kanji rows 0x31 to 0x6D, cells 0x21 to 0x7D, to Shift_JIS.
constexpr int kX0212Rows = 0x6D - 0x31 + 1;
constexpr int kX0212Cells = 0x7D - 0x21 + 1;
extern const uint16_t tb_x0212_to_sjis[kX0212Rows * kX0212Cells];

// Code page 932 extensions to Shift_JIS: 0x8790 to 0x879C; 0xED40 to 0xEEFC
// and 0xFA40 to 0xFC4B, 188 entries a lead byte with the trail 0x7F skipped.
constexpr int kCp932Win = 13;
constexpr int kCp932Nec = 376;
constexpr int kCp932Ibm = 388;
extern const uint16_t tb_cp932_win[kCp932Win];
extern const uint16_t tb_cp932_nec[kCp932Nec];
extern const uint16_t tb_cp932_ibm[kCp932Ibm];

// UTF-8: trailing bytes by lead byte, the offset to take off by that count,
// the lead byte's mark by sequence length, and the lead-byte pattern test by
// trailing-byte count (byte & test == indicator).
extern const uint8_t tb_utf_bytes[256];
extern const uint32_t tb_utf_offsets[6];
extern const uint8_t tb_utf_first_byte_mark[7];
extern const uint8_t tb_utf_byte_indicator[6];
extern const uint8_t tb_utf_byte_indicator_test[6];

}  // namespace dalvent
