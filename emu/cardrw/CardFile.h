// The emulated readers' cards: each card's 248 pages as a file of its own,
// "cards/NAME.card" in the state directory, exactly 1984 bytes. Nothing
// here follows a symbolic link or writes into a file with another name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "device/serial/CardLayout.h"

namespace emu {

struct CardImage {
    static constexpr uint32_t kBytes = device::card::kPages * device::card::kPageSize;
    uint8_t bytes[kBytes] = {};

    uint8_t* page(uint32_t p) { return bytes + p * device::card::kPageSize; }
    const uint8_t* page(uint32_t p) const { return bytes + p * device::card::kPageSize; }
    uint8_t* data() { return page(device::card::kDataPage); }
    const uint8_t* data() const { return page(device::card::kDataPage); }

    // Page 0.
    void setId(const uint8_t id[8]);
    // The header pages: codes, the word after them and the serial.
    void setHeader(uint16_t code0, uint16_t code1, uint32_t zero, uint32_t serial);
    uint32_t serial() const;
    // Value block 5.
    uint16_t value() const;
    void setValue(uint16_t value);
};

// A blank card whose id and serial come from its name, with the game's
// application codes or (foreign) another application's.
CardImage blankCard(std::string_view name, bool foreign);
constexpr uint16_t kBlankCardValue = 0x4000;
constexpr uint16_t kForeignCode0 = 0x4F54;
constexpr uint16_t kForeignCode1 = 0x4852;

constexpr const char* kCardFolder = "cards";

// Opens the file of card name in stateDir's card folder read-write (made
// when create; then the card must not exist yet, and image is written to
// it). -1 with why set when it cannot be used: a link, not a plain file, a
// file with another name or of another size.
int openCardFile(const std::string& stateDir, std::string_view name, bool create, const CardImage* image,
                 std::string* why);
bool readCardFile(int fd, CardImage* image);
bool writeCardFile(int fd, const CardImage& image);

}  // namespace emu
