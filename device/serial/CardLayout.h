// The contactless player card as both ends of the reader's line see it: 248
// pages of 8 bytes. Pages 0-2 hold the card's id (page 0) and the maker's
// data, pages 4-6 the header (the two 16-bit application codes, a 32-bit
// word that is zero, and the card serial at header bytes 20-23, all
// big-endian), page 5 doubles as value block 5 (its first two bytes), and
// pages 8-247 the 1920 bytes of card data.
#pragma once

#include <cstdint>

namespace device {
namespace card {

constexpr uint32_t kPageSize = 8;
constexpr uint32_t kPages = 248;
constexpr uint32_t kIdPages = 3;
constexpr uint32_t kHeaderPage = 4;
constexpr uint32_t kHeaderPages = 3;
constexpr uint32_t kValueBlock = 5;
constexpr uint32_t kDataPage = 8;
constexpr uint32_t kDataBytes = 1920;
constexpr uint32_t kSerialOffset = 20;   // in the header
static_assert(kDataPage * kPageSize + kDataBytes == kPages * kPageSize, "the data fills the card");

// The application codes that mark a card of this game.
constexpr uint16_t kGameCode0 = 0x4353;
constexpr uint16_t kGameCode1 = 0x0001;
// The pair of the development line's cards, which the developer card editor
// also takes.
constexpr uint16_t kDevCode0 = 0x4353;
constexpr uint16_t kDevCode1 = 0x0000;

// Whether a card read with its header fields is a card of this game: data
// was read, both codes are the game's and the word after them is zero.
constexpr bool isGameCardHeader(uint32_t bytesRead, uint16_t code0, uint16_t code1, uint32_t zero) {
    return bytesRead > 0 && code0 == kGameCode0 && code1 == kGameCode1 && zero == 0;
}
constexpr bool isDevCardHeader(uint32_t bytesRead, uint16_t code0, uint16_t code1, uint32_t zero) {
    return bytesRead > 0 && code0 == kDevCode0 && code1 == kDevCode1 && zero == 0;
}

}  // namespace card
}  // namespace device
