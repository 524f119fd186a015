// The emulated JVS I/O boards.
#include "emu/board/Jvs.h"

#include <algorithm>
#include <cstring>

namespace emu {

namespace jvs {

uint32_t escape(const uint8_t* frame, uint32_t n, uint8_t* out, uint32_t capacity) {
    if (!frame || !out || n == 0 || capacity == 0) return 0;
    uint32_t o = 0;
    out[o++] = frame[0];
    for (uint32_t i = 1; i < n; ++i) {
        uint8_t b = frame[i];
        if (b == kSync || b == kMark) {
            if (o + 2 > capacity) return 0;
            out[o++] = kMark;
            out[o++] = static_cast<uint8_t>(b - 1);
        } else {
            if (o + 1 > capacity) return 0;
            out[o++] = b;
        }
    }
    return o;
}

uint32_t unescape(const uint8_t* in, uint32_t n, uint8_t* out, uint32_t capacity) {
    if (!in || !out || n == 0 || capacity == 0) return 0;
    uint32_t o = 0;
    out[o++] = in[0];
    for (uint32_t i = 1; i < n;) {
        uint8_t b = in[i++];
        if (b == kMark) {
            if (i >= n) return 0;
            b = static_cast<uint8_t>(in[i++] + 1);
        }
        if (o >= capacity) return 0;
        out[o++] = b;
    }
    return o;
}

}  // namespace jvs

namespace {

// Answers longer than this (unescaped) are refused with the overflow status.
constexpr uint32_t kMaxAnswer = 255;

std::vector<uint8_t> frameOf(const std::vector<uint8_t>& body) {
    // body: the status and the reports.
    std::vector<uint8_t> f;
    f.reserve(body.size() + 4);
    f.push_back(jvs::kSync);
    f.push_back(0x00);
    f.push_back(static_cast<uint8_t>(body.size() + 1));
    f.insert(f.end(), body.begin(), body.end());
    uint8_t sum = 0;
    for (size_t i = 1; i < f.size(); ++i) sum = static_cast<uint8_t>(sum + f[i]);
    f.push_back(sum);
    return f;
}

uint8_t switchMask(uint32_t switches, uint32_t byte) {
    // Switches beyond the board's count read open.
    if (switches >= (byte + 1) * 8) return 0xFF;
    if (switches <= byte * 8) return 0x00;
    uint32_t have = switches - byte * 8;
    return static_cast<uint8_t>(0xFF << (8 - have));
}

}  // namespace

void JvsBus::setBoards(uint32_t count) {
    std::lock_guard<std::mutex> lock(mutex_);
    boards_.clear();
    boards_.resize(std::min(count, kMaxBoards));
}

uint32_t JvsBus::boards() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<uint32_t>(boards_.size());
}

JvsBus::Board* JvsBus::boardLocked(uint32_t board) {
    if (board < 1 || board > boards_.size()) return nullptr;
    return &boards_[board - 1];
}

const JvsBus::Board* JvsBus::boardLocked(uint32_t board) const {
    if (board < 1 || board > boards_.size()) return nullptr;
    return &boards_[board - 1];
}

bool JvsBus::configure(uint32_t board, const JvsBoardConfig& config) {
    if (config.players > kMaxPlayers || config.switches > kSwitchBytes * 8 || config.coinSlots > kMaxSlots ||
        config.analogChannels > kMaxAnalog || config.analogBits > 16 || config.generalOutputs > kOutputBytes * 8 ||
        config.id.size() > 100)
        return false;
    std::lock_guard<std::mutex> lock(mutex_);
    Board* b = boardLocked(board);
    if (!b) return false;
    b->config = config;
    return true;
}

JvsBoardConfig JvsBus::config(uint32_t board) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const Board* b = boardLocked(board);
    return b ? b->config : JvsBoardConfig{};
}

bool JvsBus::setSilent(uint32_t board, bool silent) {
    std::lock_guard<std::mutex> lock(mutex_);
    Board* b = boardLocked(board);
    if (!b) return false;
    b->silent = silent;
    return true;
}

void JvsBus::setHooks(std::function<void()> beforeExchange, std::function<void()> afterChange) {
    std::lock_guard<std::mutex> lock(mutex_);
    before_ = std::move(beforeExchange);
    after_ = std::move(afterChange);
}

// ---- the sense line and the exchange ---------------------------------------

uint32_t JvsBus::sense() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (boards_.empty()) return 2;
    for (const Board& b : boards_)
        if (b.address == 0) return 3;
    return 1;
}

uint32_t JvsBus::exchange(const uint8_t* request, uint32_t length, uint8_t* answer, uint32_t capacity) {
    std::function<void()> before, after;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        before = before_;
        after = after_;
    }
    if (before) before();

    uint32_t result = 0;
    bool changed = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++seen_;
        uint8_t f[512];
        uint32_t n = 0;
        if (request && length > 0 && request[0] == jvs::kSync) n = jvs::unescape(request, length, f, sizeof(f));
        // SYNC, destination, length, at least the SUM; a frame cut short
        // leaves every node waiting for the rest.
        if (n >= 4 && f[2] != 0 && n >= 3u + f[2]) {
            n = 3u + f[2];
            uint8_t sum = 0;
            for (uint32_t i = 1; i + 1 < n; ++i) sum = static_cast<uint8_t>(sum + f[i]);
            bool sumOk = sum == f[n - 1];

            Board* who = nullptr;
            std::vector<uint8_t> reply;
            if (f[1] == jvs::kBroadcast) {
                // Only reset and address set are heard by every node.
                for (uint32_t p = 3; sumOk && p < n - 1;) {
                    if (f[p] == 0xF0 && p + 1 < n - 1 && f[p + 1] == 0xD9) {
                        for (Board& b : boards_) {
                            if (b.address != 0) changed = true;
                            b.address = 0;
                            std::memset(b.outputs, 0, sizeof(b.outputs));
                            b.lastAnswer.clear();
                        }
                        p += 2;
                    } else if (f[p] == 0xF1 && p + 1 < n - 1) {
                        // The node whose sense input says every node behind
                        // it has an address: the farthest one without.
                        Board* target = nullptr;
                        for (size_t i = boards_.size(); i-- > 0;) {
                            if (boards_[i].address == 0) {
                                target = &boards_[i];
                                break;
                            }
                        }
                        if (target && f[p + 1] != 0 && f[p + 1] != jvs::kBroadcast) {
                            target->address = f[p + 1];
                            changed = true;
                            who = target;
                            reply = frameOf({0x01, 0x01});
                        }
                        p += 2;
                    } else {
                        break;
                    }
                }
            } else if (f[1] != 0) {
                for (Board& b : boards_) {
                    if (b.address == f[1]) {
                        who = &b;
                        break;
                    }
                }
                if (who) {
                    if (!sumOk) {
                        reply = frameOf({0x03});
                    } else {
                        changed = answerLocked(*who, f, n, reply) || changed;
                    }
                }
            }

            if (who && !who->silent && !reply.empty()) {
                uint32_t m = jvs::escape(reply.data(), static_cast<uint32_t>(reply.size()), answer, capacity);
                if (m == 0) {
                    // The answer does not fit: the overflow status instead.
                    reply = frameOf({0x04});
                    m = jvs::escape(reply.data(), static_cast<uint32_t>(reply.size()), answer, capacity);
                }
                if (m > 0) {
                    who->lastAnswer = reply;
                    ++answered_;
                    result = m;
                }
            }
        }
    }
    if (changed && after) after();
    return result;
}

void JvsBus::switchReportedLocked(Board& b) {
    ++b.switchReports;
    std::memset(b.unseen, 0, sizeof b.unseen);
    b.testUnseen = false;
    for (size_t i = 0; i < b.taps.size();) {
        Tap& t = b.taps[i];
        if (t.reports > 0) --t.reports;
        if (t.reports == 0) {
            if (t.player == 0)
                b.test = false;
            else
                b.switches[t.player - 1][t.index / 8] &= static_cast<uint8_t>(~(0x80u >> (t.index % 8)));
            b.taps.erase(b.taps.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

bool JvsBus::answerLocked(Board& b, const uint8_t* f, uint32_t n, std::vector<uint8_t>& reply) {
    const JvsBoardConfig& c = b.config;
    const uint32_t end = n - 1;   // the SUM
    std::vector<uint8_t> body{0x01};
    bool changed = false;
    bool stop = false;
    uint32_t p = 3;
    // Parameters of the command at p: k bytes must lie before the SUM.
    auto has = [&](uint32_t k) { return p + 1 + k <= end; };
    auto paramError = [&] {
        body.push_back(0x02);
        stop = true;
    };

    while (p < end && !stop) {
        if (body.size() > kMaxAnswer) break;
        uint8_t code = f[p];
        switch (code) {
        case 0x10:
            body.push_back(0x01);
            body.insert(body.end(), c.id.begin(), c.id.end());
            body.push_back(0x00);
            p += 1;
            break;
        case 0x11:
            body.insert(body.end(), {0x01, c.commandRevision});
            p += 1;
            break;
        case 0x12:
            body.insert(body.end(), {0x01, c.jvsRevision});
            p += 1;
            break;
        case 0x13:
            body.insert(body.end(), {0x01, c.commVersion});
            p += 1;
            break;
        case 0x14:
            body.push_back(0x01);
            if (c.players && c.switches) body.insert(body.end(), {0x01, c.players, c.switches, 0x00});
            if (c.coinSlots) body.insert(body.end(), {0x02, c.coinSlots, 0x00, 0x00});
            if (c.analogChannels) body.insert(body.end(), {0x03, c.analogChannels, c.analogBits, 0x00});
            if (c.generalOutputs) body.insert(body.end(), {0x12, c.generalOutputs, 0x00, 0x00});
            body.push_back(0x00);
            p += 1;
            break;
        case 0x15: {
            // The main board's id text, up to its 0.
            uint32_t q = p + 1;
            while (q < end && f[q] != 0) ++q;
            if (q >= end) {
                paramError();
                break;
            }
            body.push_back(0x01);
            p = q + 1;
            break;
        }
        case 0x20: {
            if (!has(2)) {
                paramError();
                break;
            }
            uint32_t players = f[p + 1], bytes = f[p + 2];
            body.push_back(0x01);
            body.push_back(b.test ? 0x80 : 0x00);
            for (uint32_t pl = 0; pl < players && body.size() <= kMaxAnswer; ++pl) {
                for (uint32_t by = 0; by < bytes && body.size() <= kMaxAnswer; ++by) {
                    uint8_t v = 0;
                    if (pl < c.players && by < kSwitchBytes) v = b.switches[pl][by] & switchMask(c.switches, by);
                    body.push_back(v);
                }
            }
            switchReportedLocked(b);
            p += 3;
            break;
        }
        case 0x21: {
            if (!has(1)) {
                paramError();
                break;
            }
            uint32_t slots = f[p + 1];
            body.push_back(0x01);
            for (uint32_t s = 0; s < slots && body.size() <= kMaxAnswer; ++s) {
                if (s < c.coinSlots) {
                    body.push_back(static_cast<uint8_t>(b.coinCondition[s] << 6 | (b.coins[s] >> 8 & 0x3F)));
                    body.push_back(static_cast<uint8_t>(b.coins[s]));
                } else {
                    body.insert(body.end(), {0x00, 0x00});
                }
            }
            p += 2;
            break;
        }
        case 0x22: {
            if (!has(1)) {
                paramError();
                break;
            }
            uint32_t channels = f[p + 1];
            uint16_t keep = c.analogBits >= 16 ? 0xFFFF : static_cast<uint16_t>(0xFFFF << (16 - c.analogBits));
            body.push_back(0x01);
            for (uint32_t ch = 0; ch < channels && body.size() <= kMaxAnswer; ++ch) {
                uint16_t v = ch < c.analogChannels ? static_cast<uint16_t>(b.analog[ch] & keep) : 0;
                body.push_back(static_cast<uint8_t>(v >> 8));
                body.push_back(static_cast<uint8_t>(v));
            }
            p += 2;
            break;
        }
        case 0x23:
        case 0x25:
        case 0x26:
        case 0x2E: {
            // Inputs this board does not have read as zeros.
            if (!has(1)) {
                paramError();
                break;
            }
            uint32_t count = code == 0x23 ? 2u * f[p + 1] : code == 0x26 ? 1u + f[p + 1] : 4u;
            body.push_back(0x01);
            body.insert(body.end(), std::min<uint32_t>(count, kMaxAnswer + 1), 0x00);
            p += 2;
            break;
        }
        case 0x24:
            body.insert(body.end(), {0x01, 0x00});
            p += 1;
            break;
        case 0x30:
        case 0x35: {
            if (!has(3)) {
                paramError();
                break;
            }
            uint32_t slot = f[p + 1];
            uint32_t amount = static_cast<uint32_t>(f[p + 2]) << 8 | f[p + 3];
            if (slot < 1 || slot > c.coinSlots) {
                body.push_back(0x03);
            } else {
                uint16_t& counter = b.coins[slot - 1];
                uint32_t now = counter;
                if (code == 0x30)
                    now = amount > now ? 0 : now - amount;
                else
                    now = std::min<uint32_t>(now + amount, kCounterMask);
                changed = changed || now != counter;
                counter = static_cast<uint16_t>(now);
                body.push_back(0x01);
            }
            p += 4;
            break;
        }
        case 0x31:
        case 0x36:
            if (!has(3)) {
                paramError();
                break;
            }
            body.push_back(0x01);
            p += 4;
            break;
        case 0x32: {
            if (!has(1) || !has(1u + f[p + 1])) {
                paramError();
                break;
            }
            uint32_t count = f[p + 1];
            for (uint32_t i = 0; i < count && i < kOutputBytes; ++i) {
                changed = changed || b.outputs[i] != f[p + 2 + i];
                b.outputs[i] = f[p + 2 + i];
            }
            body.push_back(0x01);
            p += 2 + count;
            break;
        }
        case 0x33:
        case 0x34: {
            uint32_t count = has(1) ? (code == 0x33 ? 2u * f[p + 1] : f[p + 1]) : 0;
            if (!has(1) || !has(1 + count)) {
                paramError();
                break;
            }
            body.push_back(0x01);
            p += 2 + count;
            break;
        }
        case 0x37:
        case 0x38: {
            if (!has(2)) {
                paramError();
                break;
            }
            uint32_t index = f[p + 1];
            uint8_t data = f[p + 2];
            if (code == 0x37 && index < (c.generalOutputs + 7u) / 8u) {
                changed = changed || b.outputs[index] != data;
                b.outputs[index] = data;
                body.push_back(0x01);
            } else if (code == 0x38 && index < c.generalOutputs) {
                uint8_t bit = static_cast<uint8_t>(0x80u >> (index % 8));
                uint8_t was = b.outputs[index / 8];
                b.outputs[index / 8] = data & 1 ? was | bit : was & static_cast<uint8_t>(~bit);
                changed = changed || was != b.outputs[index / 8];
                body.push_back(0x01);
            } else {
                body.push_back(0x03);
            }
            p += 3;
            break;
        }
        case 0x2F:
            // Send the last answer again, as it was.
            if (!b.lastAnswer.empty()) {
                reply = b.lastAnswer;
                return changed;
            }
            p += 1;
            break;
        case 0xF0:
            if (has(1) && f[p + 1] == 0xD9) {
                // A reset addressed to one node: it forgets its address and
                // says nothing.
                b.address = 0;
                std::memset(b.outputs, 0, sizeof(b.outputs));
                b.lastAnswer.clear();
                reply.clear();
                return true;
            }
            paramError();
            break;
        case 0xF1:
            if (!has(1)) {
                paramError();
                break;
            }
            body.push_back(0x01);
            p += 2;
            break;
        case 0xF2:
            if (!has(1)) {
                paramError();
                break;
            }
            p += 2;
            break;
        default:
            // Unknown command: the whole answer says so.
            body.assign(1, 0x02);
            stop = true;
            break;
        }
    }
    if (body.size() > kMaxAnswer - 4) body.assign(1, 0x04);
    reply = frameOf(body);
    return changed;
}

// ---- inputs and observation ----------------------------------------------------

bool JvsBus::setSwitch(uint32_t board, uint32_t player, uint32_t index, bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    Board* b = boardLocked(board);
    if (!b || player < 1 || player > b->config.players || index >= b->config.switches) return false;
    uint8_t bit = static_cast<uint8_t>(0x80u >> (index % 8));
    uint8_t& byte = b->switches[player - 1][index / 8];
    byte = on ? byte | bit : byte & static_cast<uint8_t>(~bit);
    uint8_t& unseen = b->unseen[player - 1][index / 8];
    unseen = on ? unseen | bit : unseen & static_cast<uint8_t>(~bit);
    // An explicit press or release ends a tap of the same switch.
    b->taps.erase(std::remove_if(b->taps.begin(), b->taps.end(),
                                 [&](const Tap& t) { return t.player == player && t.index == index; }),
                  b->taps.end());
    return true;
}

bool JvsBus::tapSwitch(uint32_t board, uint32_t player, uint32_t index, uint32_t reports) {
    if (!setSwitch(board, player, index, true)) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    boardLocked(board)->taps.push_back(Tap{player, index, std::max<uint32_t>(reports, 1)});
    return true;
}

bool JvsBus::setTest(uint32_t board, bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    Board* b = boardLocked(board);
    if (!b) return false;
    b->test = on;
    b->testUnseen = on;
    b->taps.erase(std::remove_if(b->taps.begin(), b->taps.end(), [](const Tap& t) { return t.player == 0; }),
                  b->taps.end());
    return true;
}

bool JvsBus::tapTest(uint32_t board, uint32_t reports) {
    if (!setTest(board, true)) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    boardLocked(board)->taps.push_back(Tap{0, 0, std::max<uint32_t>(reports, 1)});
    return true;
}

bool JvsBus::releaseSwitchSeen(uint32_t board, uint32_t player, uint32_t index) {
    bool unseen = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Board* b = boardLocked(board);
        if (!b || player < 1 || player > b->config.players || index >= b->config.switches) return false;
        unseen = b->unseen[player - 1][index / 8] & (0x80u >> (index % 8));
    }
    // Held through the next report, like a tap of one report.
    return unseen ? tapSwitch(board, player, index, 1) : setSwitch(board, player, index, false);
}

bool JvsBus::releaseTestSeen(uint32_t board) {
    bool unseen = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Board* b = boardLocked(board);
        if (!b) return false;
        unseen = b->testUnseen;
    }
    return unseen ? tapTest(board, 1) : setTest(board, false);
}

bool JvsBus::addCoins(uint32_t board, uint32_t slot, uint32_t count) {
    std::lock_guard<std::mutex> lock(mutex_);
    Board* b = boardLocked(board);
    if (!b || slot < 1 || slot > b->config.coinSlots) return false;
    // The counter is 14 bits wide and wraps.
    b->coins[slot - 1] = static_cast<uint16_t>((b->coins[slot - 1] + count) & kCounterMask);
    return true;
}

bool JvsBus::setCoinCondition(uint32_t board, uint32_t slot, uint8_t condition) {
    std::lock_guard<std::mutex> lock(mutex_);
    Board* b = boardLocked(board);
    if (!b || slot < 1 || slot > b->config.coinSlots || condition > 3) return false;
    b->coinCondition[slot - 1] = condition;
    return true;
}

bool JvsBus::setAnalog(uint32_t board, uint32_t channel, uint16_t value) {
    std::lock_guard<std::mutex> lock(mutex_);
    Board* b = boardLocked(board);
    if (!b || channel >= b->config.analogChannels) return false;
    b->analog[channel] = value;
    return true;
}

uint8_t JvsBus::address(uint32_t board) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const Board* b = boardLocked(board);
    return b ? b->address : 0;
}

bool JvsBus::switchOn(uint32_t board, uint32_t player, uint32_t index) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const Board* b = boardLocked(board);
    if (!b || player < 1 || player > kMaxPlayers || index >= kSwitchBytes * 8) return false;
    return (b->switches[player - 1][index / 8] & (0x80u >> (index % 8))) != 0;
}

bool JvsBus::testOn(uint32_t board) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const Board* b = boardLocked(board);
    return b && b->test;
}

uint16_t JvsBus::coinCounter(uint32_t board, uint32_t slot) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const Board* b = boardLocked(board);
    if (!b || slot < 1 || slot > kMaxSlots) return 0;
    return b->coins[slot - 1];
}

std::vector<uint8_t> JvsBus::outputs(uint32_t board) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const Board* b = boardLocked(board);
    if (!b) return {};
    return std::vector<uint8_t>(b->outputs, b->outputs + (b->config.generalOutputs + 7u) / 8u);
}

uint32_t JvsBus::switchReports(uint32_t board) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const Board* b = boardLocked(board);
    return b ? b->switchReports : 0;
}

uint32_t JvsBus::framesSeen() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
}

uint32_t JvsBus::framesAnswered() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return answered_;
}

}  // namespace emu
