// One emulated card reader/writer: the reader's frame protocol over the bytes
// of its line, and the slot with up to two cards. It answers only frames
// sent at its own rate, and changes rate after answering CHANGE_BAUDRATE.
// Not thread-safe by itself: CardReaders serialises every call.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "emu/cardrw/CardFile.h"

namespace emu {

class CardReader {
public:
    static constexpr uint32_t kMaxCards = 2;
    static constexpr uint32_t kMaxFrame = 254;
    static constexpr uint32_t kMaxPages = 30;
    static constexpr uint32_t kLogSize = 4096;

    // Statuses the reader answers with.
    static constexpr uint16_t kGood = 0x0000;
    static constexpr uint16_t kNoCard = 0x8000;
    static constexpr uint16_t kCardSilent = 0x0040;   // the addressed card does not answer
    static constexpr uint16_t kBadParameter = 0xFFFE;
    static constexpr uint16_t kUnknownCommand = 0xFFFD;

    // A frame the reader answered, as a test sees it.
    struct Command {
        uint16_t code;
        uint16_t first;    // first page of a page command; REQUEST's all-cards flag
        uint16_t count;    // its page count
        uint16_t status;   // of the answer
        bool stored;       // a write that changed the card
    };

    // Takes bytes of the line received at the line's rate (baud); answers
    // go to replies.
    void receive(const uint8_t* bytes, uint32_t length, uint32_t lineRate, std::vector<uint8_t>* replies);

    uint32_t rate() const { return rate_; }
    void setRate(uint32_t baud) { rate_ = baud; }
    void setSilent(bool silent) { silent_ = silent; }
    void failWrites(uint32_t count) { failWrites_ = count; }
    void answerStatus(uint16_t status, uint32_t count) {
        status_ = status;
        statusCount_ = count;
    }

    // The slot. A card's fd (or -1) is where its changes are written; the
    // reader closes it when the card leaves.
    bool full() const { return cards_.size() >= kMaxCards; }
    bool holds(std::string_view name) const;
    bool empty() const { return cards_.empty(); }
    void insert(std::string_view name, const CardImage& image, int fd);
    void removeAll();
    // Damages a page of the card: its bytes inverted. false when the card
    // is not in the slot.
    bool damage(std::string_view name, uint32_t page);
    bool image(std::string_view name, CardImage* out) const;

    std::vector<Command> commands() const { return log_; }
    void clearCommands() { log_.clear(); }

    CardReader() = default;
    CardReader(const CardReader&) = delete;
    CardReader& operator=(const CardReader&) = delete;
    ~CardReader() { removeAll(); }

private:
    enum class CardState : uint8_t { kIdle, kReady, kActive, kHalted };
    struct Card {
        std::string name;
        CardImage image;
        CardState state = CardState::kIdle;
        uint16_t handle = 0;
        int fd = -1;
    };

    void frame(const uint8_t* f, uint32_t length, std::vector<uint8_t>* replies);
    Card* active(uint16_t handle);
    void store(Card& card);
    void allIdle();

    uint32_t rate_ = 9600;
    bool silent_ = false;
    bool field_ = false;
    uint32_t failWrites_ = 0;
    uint16_t status_ = 0;
    uint32_t statusCount_ = 0;
    uint16_t nextHandle_ = 0;
    std::vector<uint8_t> pending_;
    std::vector<Card> cards_;
    std::vector<Command> log_;
};

}  // namespace emu
