// Fuzz target: any bytes as a player card's data. The first byte picks
// whether they are taken as the plain tag list or deciphered first as the
// card path does. Decoding must stay inside the image, leave the name
// terminated, and what it decoded must survive encoding and decoding again;
// the read judgement of the same bytes as a card of this game must give one
// of its results and keep the card's serial; the developer card editor's
// judgement of them likewise, and what it writes back reads as its record.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "device/serial/CardLayout.h"
#include "game/data/Card.h"
#include "game/data/CardCipher.h"
#include "game/data/CardManager.h"
#include "game/screen/option/CardEditLoop.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool enciphered = data[0] & 1;
    ++data;
    --size;
    // A heap image of exactly 1920 bytes, so a read past it is caught.
    std::vector<uint8_t> bytes(card::kIMAGE_SIZE, 0);
    std::memcpy(bytes.data(), data, size < bytes.size() ? size : bytes.size());
    if (enciphered) {
        CSerialDataConvert cipher;
        cipher.set_parameter(1, 6, 50);
        cipher.set_card_serial(0x12345678);
        fuzz::require(cipher.decode(bytes.data(), bytes.data(), card::kCIPHER_SIZE, bytes.size()) ==
                      card::kCIPHER_SIZE);
    }
    auto holder = std::make_unique<card>();
    std::memcpy(holder->image[0], bytes.data(), bytes.size());
    holder->decode_card_data_tag(0);
    fuzz::require(std::memchr(holder->slotData[0].acName, 0, sizeof(holder->slotData[0].acName)) != nullptr);

    holder->slotData[1] = holder->slotData[0];
    holder->life[1] = holder->life[0];
    holder->penalty[1] = holder->penalty[0];
    holder->encode_card_data_tag(1, false);
    std::memset(&holder->slotData[1], 0, sizeof(CARD_DATA));
    holder->decode_card_data_tag(1);
    fuzz::require(std::memcmp(&holder->slotData[0], &holder->slotData[1], sizeof(CARD_DATA)) == 0);
    fuzz::require(holder->life[0] == holder->life[1] && holder->penalty[0] == holder->penalty[1]);

    // The judgement, over the bytes as the reader found them.
    static card sides[2];
    static card* ptrs[2] = {&sides[0], &sides[1]};
    static cardManager manager(nullptr, ptrs, nullptr);
    IccdSearchResult& found = cardManager::m_r_result_[0];
    std::memset(&found, 0, sizeof(found));
    found.count = 1;
    found.first.bytes = card::kIMAGE_SIZE;
    std::memcpy(found.first.data, data, size < card::kIMAGE_SIZE ? size : card::kIMAGE_SIZE);
    found.first.header.code[0] = device::card::kGameCode0;
    found.first.header.code[1] = device::card::kGameCode1;
    found.first.header.serial = 0x12345678;
    const int32_t r = manager.read_judge_card_data(0, 0);
    fuzz::require(r >= 1 && r <= 6 && sides[0].serial[0] == 0x12345678);
    fuzz::require(std::memchr(sides[0].slotData[0].acName, 0, sizeof(sides[0].slotData[0].acName)) != nullptr);

    static usrCardEditLoop editor(nullptr);
    editor.useCards(&manager);
    editor.searchResult() = found;
    const int32_t j = editor.read_judge_card_data(0, 0);
    fuzz::require(j >= 1 && j <= 6);
    fuzz::require(std::memchr(editor.record().acName, 0, sizeof(editor.record().acName)) != nullptr);
    if (j <= 3) {
        const CARD_DATA read = editor.record();
        const int32_t tag7 = editor.getTag7();
        fuzz::require(editor.write_judge_card_data(0, 0, enciphered) == 3);
        uint8_t back[card::kIMAGE_SIZE];
        std::memcpy(back, editor.writeRequest().area(0).data, sizeof(back));
        manager.cardCipher(0, 0x12345678).decode(back, back, card::kCIPHER_SIZE, sizeof(back));
        CARD_DATA again{};
        int32_t tag7Again = 0;
        decode_card_tags(back, &again, nullptr, &tag7Again);
        fuzz::require(std::memcmp(&again, &read, sizeof(read)) == 0 && tag7Again == tag7);
    }
    return 0;
}

extern "C" void courtsideFuzzSeeds(std::vector<std::string>* seeds) {
    auto holder = std::make_unique<card>();
    reset_card_data_defaults(&holder->slotData[0]);
    holder->life[0] = card::kNEW_LIFE;
    holder->encode_card_data_tag(0, false);
    std::string plain(1, '\0');
    plain.append(reinterpret_cast<const char*>(holder->image[0]), card::kIMAGE_SIZE);
    seeds->push_back(plain);
    holder->encode_card_data_tag(0, true);
    plain.assign(1, '\0');
    plain.append(reinterpret_cast<const char*>(holder->image[0]), 800);
    seeds->push_back(plain);
    CSerialDataConvert cipher;
    cipher.set_parameter(1, 6, 50);
    cipher.set_card_serial(0x12345678);
    cipher.encode(holder->image[0], holder->image[0], card::kCIPHER_SIZE, card::kIMAGE_SIZE);
    std::string coded(1, '\1');
    coded.append(reinterpret_cast<const char*>(holder->image[0]), card::kIMAGE_SIZE);
    seeds->push_back(coded);
}
