/*
 * Rebuilds command frames from the bytes a line delivers, runs them against the cards in the slot
 * and appends the answers. receive() gathers bytes in pending_ and hands complete frames to
 * frame(), which judges the command, changes reader or card state and answers through one local
 * helper that also keeps the log. Cards move from idle to ready by REQUEST, to active by SELECT
 * and to halted by HALT; page and value commands need the handle SELECT gave out. Changes go to
 * the image in memory first, then to the card's file through store().
 */
#include "emu/cardrw/CardReader.h"

#include <unistd.h>

#include <cstring>

namespace emu {
namespace {

// Added to the command's code in its answer: SELECT, 0x0022, is answered as 0x1022.
constexpr uint16_t kReplyBit = 0x1000;
constexpr uint32_t kPages = device::card::kPages;
constexpr uint32_t kPage = device::card::kPageSize;
// The id pages cannot be written.
constexpr uint32_t kFirstWritable = device::card::kIdPages;

enum : uint16_t {
    kRwPolling = 0x0010,
    kChangeBaudrate = 0x0011,
    kRfOn = 0x0014,
    kRfOff = 0x0015,
    kRwReset = 0x0016,
    kRequest = 0x0020,
    kAnticollision = 0x0021,
    kSelect = 0x0022,
    kWrite = 0x0025,
    kDecrement = 0x0026,
    kHalt = 0x0027,
    kReadValue = 0x0033,
    kReadPages = 0x0034,
    kWritePages = 0x0035,
};

// Numbers on the line have their high byte first: 0x01 0x2C is 300.
uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// Data bytes of the answer to a command, whatever its status: the host
// judges an answer by its length.
uint32_t answerData(uint16_t code, const uint8_t* payload, uint32_t length) {
    switch (code) {
    case kAnticollision:
    case kSelect:
    case kDecrement:
    case kReadValue:
        return 8;
    case kReadPages: {
        // A payload too short to hold the count, or a count over the limit, gets an answer without
        // data; a count of 2 gets 16 bytes even when the pages are then refused.
        uint32_t count = length >= 6 ? be16(payload + 4) : 0;
        return count <= CardReader::kMaxPages ? 8 * count : 0;
    }
    default:
        return 0;
    }
}

// Appends one answer: code, length, status, data and a checksum. The length covers the status as
// well as the data, so SELECT's 8 bytes give length 10 and 15 bytes in all. Without data, n zeros
// stand in its place, which keeps a refused command's answer as long as a good one.
void answer(uint16_t code, uint16_t status, const uint8_t* data, uint32_t n, std::vector<uint8_t>* out) {
    size_t start = out->size();
    uint16_t length = static_cast<uint16_t>(2 + n);
    const uint8_t head[6] = {static_cast<uint8_t>((code + kReplyBit) >> 8), static_cast<uint8_t>(code + kReplyBit),
                             static_cast<uint8_t>(length >> 8),         static_cast<uint8_t>(length),
                             static_cast<uint8_t>(status >> 8),         static_cast<uint8_t>(status)};
    out->insert(out->end(), head, head + 6);
    if (data)
        out->insert(out->end(), data, data + n);
    else
        out->insert(out->end(), n, 0);
    uint8_t x = 0;
    // Starts at this answer's own first byte, because out may already hold earlier answers.
    for (size_t i = start; i < out->size(); ++i) x ^= (*out)[i];
    out->push_back(x);
}

}  // namespace

void CardReader::receive(const uint8_t* bytes, uint32_t length, uint32_t lineRate, std::vector<uint8_t>* replies) {
    // Bytes at another rate arrive as noise, and a silent reader hears nothing.
    if (lineRate != rate_ || silent_) {
        // A half-received frame is lost too, so its tail cannot join bytes that arrive later.
        pending_.clear();
        return;
    }
    pending_.insert(pending_.end(), bytes, bytes + length);
    // Four bytes are enough to know the code and the length. One call can complete several frames,
    // and an unfinished one waits in pending_ for the next call.
    while (pending_.size() >= 4) {
        // Code and length, then the payload, then the checksum: a payload of 16 bytes makes a
        // frame of 21.
        uint32_t total = 4u + be16(pending_.data() + 2) + 1u;
        // A length this large is taken as garbage; waiting for so many bytes would swallow the
        // good frames after it.
        if (total > kMaxFrame) {
            pending_.clear();
            return;
        }
        if (pending_.size() < total) return;
        uint8_t x = 0;
        for (uint32_t i = 0; i + 1 < total; ++i) x ^= pending_[i];
        if (x != pending_[total - 1]) {
            // Out of step with the host: everything heard so far goes.
            pending_.clear();
            return;
        }
        std::vector<uint8_t> f(pending_.begin(), pending_.begin() + total);
        pending_.erase(pending_.begin(), pending_.begin() + total);
        frame(f.data(), total, replies);
    }
}

// Handle 0 finds nothing, since SELECT never gives it out. REQUEST takes the active state away, so
// an old handle stops working there even though the card still stores it.
CardReader::Card* CardReader::active(uint16_t handle) {
    for (Card& c : cards_)
        if (c.state == CardState::kActive && c.handle == handle) return &c;
    return nullptr;
}

void CardReader::allIdle() {
    for (Card& c : cards_) {
        c.state = CardState::kIdle;
        c.handle = 0;
    }
}

void CardReader::store(Card& card) {
    // A card without a file lives in memory alone.
    if (card.fd >= 0) writeCardFile(card.fd, card.image);
}

void CardReader::frame(const uint8_t* f, uint32_t total, std::vector<uint8_t>* replies) {
    const uint16_t code = be16(f);
    const uint8_t* p = f + 4;
    // The payload without code, length and checksum; receive() guarantees a total of at least 5,
    // so this cannot wrap.
    const uint32_t n = total - 5;
    uint32_t dataLength = answerData(code, p, n);
    Command logged{code, 0, 0, kGood, false};
    if (code == kReadPages || code == kWritePages) {
        logged.first = n >= 4 ? be16(p + 2) : 0;
        logged.count = n >= 6 ? be16(p + 4) : 0;
    } else if (code == kRequest) {
        logged.first = n >= 2 ? be16(p) : 0;
    } else if (code == kWrite) {
        logged.first = n >= 6 ? be16(p + 4) : 0;
        logged.count = 1;
    }
    // Logs a copy of the command, so logged must be complete, stored included, before this is
    // called. A full log keeps its oldest entries and drops new ones.
    auto finish = [&](uint16_t status, const uint8_t* data) {
        logged.status = status;
        answer(code, status, data, dataLength, replies);
        if (log_.size() < kLogSize) log_.push_back(logged);
    };

    // A forced status comes before any handling: the command has no effect on rate, field or
    // cards, and its data is zeros of the usual length.
    if (statusCount_ > 0) {
        --statusCount_;
        finish(status_, nullptr);
        return;
    }

    uint8_t data[8 * kMaxPages] = {};
    switch (code) {
    case kRwPolling:
        finish(kGood, nullptr);
        return;
    case kChangeBaudrate: {
        // The second payload byte alone chooses the rate: 6 for 38400, 4 for 9600. Anything else
        // is refused and leaves the rate as it was.
        uint32_t to = n >= 2 && p[1] == 6 ? 38400 : n >= 2 && p[1] == 4 ? 9600 : 0;
        finish(to ? kGood : kBadParameter, nullptr);
        if (to) rate_ = to;
        return;
    }
    case kRfOn:
        field_ = true;
        finish(kGood, nullptr);
        return;
    case kRfOff:
    case kRwReset:
        // Without the field every card falls back to its start.
        field_ = false;
        allIdle();
        finish(kGood, nullptr);
        return;
    case kRequest: {
        if (n < 2) {
            finish(kBadParameter, nullptr);
            return;
        }
        // Nonzero also wakes halted cards. With zero they stay out, which is how the host reaches
        // a second card: select and halt the first, then REQUEST again.
        bool all = be16(p) != 0;
        bool any = false;
        for (Card& c : cards_) {
            if (c.state == CardState::kActive) c.state = CardState::kIdle;
            if (field_ && (c.state == CardState::kIdle || (all && c.state == CardState::kHalted))) {
                c.state = CardState::kReady;
                any = true;
            }
        }
        finish(any ? kGood : kNoCard, nullptr);
        return;
    }
    case kAnticollision:
        // The first ready card in slot order answers and no state changes, so asking again gives
        // the same id.
        for (Card& c : cards_) {
            if (c.state == CardState::kReady) {
                finish(kGood, c.image.page(0));
                return;
            }
        }
        finish(kNoCard, nullptr);
        return;
    case kSelect: {
        Card* chosen = nullptr;
        for (Card& c : cards_)
            if (!chosen && n >= 8 && c.state == CardState::kReady && std::memcmp(c.image.page(0), p, 8) == 0)
                chosen = &c;
        if (!chosen) {
            finish(kCardSilent, nullptr);
            return;
        }
        // The card not chosen drops out until the next REQUEST, so at most one card is active at a
        // time.
        for (Card& c : cards_)
            if (c.state == CardState::kReady) c.state = CardState::kIdle;
        // The counter wraps from 0xFFFF to 0, and 0 is skipped because it means no handle.
        if (++nextHandle_ == 0) ++nextHandle_;
        chosen->state = CardState::kActive;
        chosen->handle = nextHandle_;
        data[0] = static_cast<uint8_t>(nextHandle_ >> 8);
        data[1] = static_cast<uint8_t>(nextHandle_);
        finish(kGood, data);
        return;
    }
    default:
        break;
    }

    // The commands to the selected card: its handle first.
    bool cardCommand = code == kWrite || code == kDecrement || code == kHalt || code == kReadValue ||
                       code == kReadPages || code == kWritePages;
    // Checked before the handle, so an unknown code is not reported as a silent card.
    if (!cardCommand) {
        finish(kUnknownCommand, nullptr);
        return;
    }
    Card* card = n >= 2 ? active(be16(p)) : nullptr;
    if (!card) {
        finish(kCardSilent, nullptr);
        return;
    }
    switch (code) {
    case kHalt:
        card->state = CardState::kHalted;
        card->handle = 0;
        finish(kGood, nullptr);
        return;
    case kReadValue: {
        // A missing block number becomes kPages, which the range check refuses.
        uint32_t block = n >= 4 ? be16(p + 2) : kPages;
        if (block >= kPages) {
            finish(kBadParameter, nullptr);
            return;
        }
        // Two bytes as they lie on the page; the other six of the answer stay zero.
        std::memcpy(data, card->image.page(block), 2);
        finish(kGood, data);
        return;
    }
    case kDecrement: {
        uint32_t block = n >= 4 ? be16(p + 2) : 0;
        uint32_t amount = n >= 6 ? be16(p + 4) : 0;
        if (block != device::card::kValueBlock || n < 6) {
            finish(kBadParameter, nullptr);
            return;
        }
        uint16_t value = card->image.value();
        // Stops at zero instead of wrapping: 3 less 5 leaves 0. The answer then carries the new
        // value.
        card->image.setValue(static_cast<uint16_t>(value > amount ? value - amount : 0));
        store(*card);
        logged.stored = true;
        uint16_t now = card->image.value();
        data[0] = static_cast<uint8_t>(now >> 8);
        data[1] = static_cast<uint8_t>(now);
        finish(kGood, data);
        return;
    }
    case kReadPages: {
        uint32_t first = n >= 4 ? be16(p + 2) : kPages;
        uint32_t count = n >= 6 ? be16(p + 4) : 0;
        // Both numbers are 16 bits wide held in 32, so the sum cannot overflow: page 247 with
        // count 1 passes, with count 2 it makes 249 and is refused.
        if (count == 0 || count > kMaxPages || first + count > kPages) {
            finish(kBadParameter, nullptr);
            return;
        }
        std::memcpy(data, card->image.page(first), count * kPage);
        finish(kGood, data);
        return;
    }
    default:
        break;
    }
    // WRITE (handle, 0, page, 8 bytes, 0) or WRITE_PAGES (handle, first,
    // count, 8 x count bytes, 0).
    uint32_t first = code == kWrite ? (n >= 6 ? be16(p + 4) : 0) : (n >= 4 ? be16(p + 2) : 0);
    uint32_t count = code == kWrite ? 1 : (n >= 6 ? be16(p + 4) : 0);
    const uint32_t at = 6;
    // Two pages need 6 + 16 + 2 = 24 payload bytes. The two closing bytes must be there, but their
    // value is not looked at.
    if (count == 0 || count > kMaxPages || first < kFirstWritable || first + count > kPages ||
        n < at + count * kPage + 2) {
        finish(kBadParameter, nullptr);
        return;
    }
    // The host is told the write worked while image and file stay unchanged; the log entry's
    // stored flag, left false, tells the difference.
    if (failWrites_ > 0) {
        --failWrites_;
        finish(kGood, nullptr);
        return;
    }
    std::memcpy(card->image.page(first), p + at, count * kPage);
    store(*card);
    logged.stored = true;
    finish(kGood, nullptr);
}

bool CardReader::holds(std::string_view name) const {
    for (const Card& c : cards_)
        if (c.name == name) return true;
    return false;
}

// Takes over fd in either case, closing it when the slot is full. Duplicate names are for the
// caller to rule out with holds(). The new card starts idle, so it needs a REQUEST before it can
// be selected.
void CardReader::insert(std::string_view name, const CardImage& image, int fd) {
    if (full()) {
        if (fd >= 0) ::close(fd);
        return;
    }
    Card c;
    c.name.assign(name.data(), name.size());
    c.image = image;
    c.fd = fd;
    cards_.push_back(std::move(c));
}

void CardReader::removeAll() {
    for (Card& c : cards_)
        if (c.fd >= 0) ::close(c.fd);
    cards_.clear();
}

bool CardReader::damage(std::string_view name, uint32_t page) {
    if (page >= kPages) return false;
    for (Card& c : cards_) {
        if (c.name != name) continue;
        // Inverting twice restores the page. The id pages can be damaged this way as well, though
        // write commands refuse them.
        for (uint32_t i = 0; i < kPage; ++i) c.image.page(page)[i] ^= 0xFF;
        store(c);
        return true;
    }
    return false;
}

bool CardReader::image(std::string_view name, CardImage* out) const {
    for (const Card& c : cards_) {
        if (c.name != name) continue;
        *out = c.image;
        return true;
    }
    return false;
}

}  // namespace emu
