// Builds the emulated readers' card files for tests: a card's id, header
// (application codes, the word after them, serial), data and the value of
// block 5, written as "cards/NAME.card" of a state directory by the
// emulator's own card file writer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "emu/cardrw/CardFile.h"

struct CARD_DATA;

namespace testsupport {

class CardBuilder {
public:
    // A blank card of this game named name (id and serial from the name).
    explicit CardBuilder(std::string_view name);

    CardBuilder& id(const uint8_t id[8]);
    CardBuilder& header(uint16_t code0, uint16_t code1, uint32_t zero, uint32_t serial);
    // count bytes of card data from offset at.
    CardBuilder& data(const uint8_t* bytes, uint32_t count, uint32_t at = 0);
    // Every data byte from the pattern (i * step + seed) & 0xFF.
    CardBuilder& pattern(uint8_t seed, uint8_t step = 1);
    CardBuilder& value(uint16_t value);
    // A game card holding record with life and penalty, as the game writes
    // it (both blocks of the tag list, enciphered with the card's serial).
    CardBuilder& game(const CARD_DATA& record, int32_t life, uint8_t penalty = 0);

    const std::string& name() const { return name_; }
    const emu::CardImage& image() const { return image_; }
    // Makes the card's file; false when it exists already or cannot be made.
    bool write(const std::string& stateDir) const;

    // The card file as it stands.
    static bool read(const std::string& stateDir, std::string_view name, emu::CardImage* out);

private:
    std::string name_;
    emu::CardImage image_;
};

}  // namespace testsupport
