/*
 * Edits a card image in memory through chained setters and hands it to the emulator's card file
 * functions to be stored or read back. The setters work on the same image in call order, so
 * data(), pattern() and game() overwrite one another where their bytes overlap.
 */
#include "tests/support/CardBuilder.h"

#include <unistd.h>

#include <cstring>
#include <memory>

#include "game/data/Card.h"
#include "game/data/CardCipher.h"

namespace testsupport {

CardBuilder::CardBuilder(std::string_view name) : name_(name), image_(emu::blankCard(name, false)) {}

CardBuilder& CardBuilder::id(const uint8_t id[8]) {
    image_.setId(id);
    return *this;
}

CardBuilder& CardBuilder::header(uint16_t code0, uint16_t code1, uint32_t zero, uint32_t serial) {
    image_.setHeader(code0, code1, zero, serial);
    return *this;
}

CardBuilder& CardBuilder::data(const uint8_t* bytes, uint32_t count, uint32_t at) {
    // The offset is clamped first, so the subtraction below cannot wrap; an offset at or past the
    // end copies nothing.
    if (at > device::card::kDataBytes) at = device::card::kDataBytes;
    if (count > device::card::kDataBytes - at) count = device::card::kDataBytes - at;
    std::memcpy(image_.data() + at, bytes, count);
    return *this;
}

// Bytes wrap modulo 256: seed 250 with step 3 gives 250, 253, 0, 3.
CardBuilder& CardBuilder::pattern(uint8_t seed, uint8_t step) {
    for (uint32_t i = 0; i < device::card::kDataBytes; ++i)
        image_.data()[i] = static_cast<uint8_t>(i * step + seed);
    return *this;
}

CardBuilder& CardBuilder::value(uint16_t value) {
    image_.setValue(value);
    return *this;
}

CardBuilder& CardBuilder::game(const CARD_DATA& record, int32_t life, uint8_t penalty) {
    auto holder = std::make_unique<card>();
    holder->slotData[0] = record;
    holder->life[0] = life;
    holder->penalty[0] = penalty;
    holder->encode_card_data_tag(0, false);
    CSerialDataConvert cipher;
    cipher.set_parameter(1, 6, 50);
    // The cipher takes the serial the image has now, so id() and header() belong before game(); a
    // serial changed later would no longer match the enciphered data.
    cipher.set_card_serial(image_.serial());
    uint8_t* out = image_.data();
    cipher.encode(holder->image[0], out, card::kCIPHER_SIZE, card::kCIPHER_SIZE);
    std::memset(out + card::kCIPHER_SIZE, 0, card::kIMAGE_SIZE - card::kCIPHER_SIZE);
    return *this;
}

bool CardBuilder::write(const std::string& stateDir) const {
    int fd = emu::openCardFile(stateDir, name_, true, &image_, nullptr);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

bool CardBuilder::read(const std::string& stateDir, std::string_view name, emu::CardImage* out) {
    // A card that cannot be opened leaves out untouched.
    int fd = emu::openCardFile(stateDir, name, false, nullptr, nullptr);
    if (fd < 0) return false;
    bool ok = emu::readCardFile(fd, out);
    ::close(fd);
    return ok;
}

}  // namespace testsupport
