// JVS packets: request frames built command by command, and the reports of
// an answer found and decoded. Answers come from outside: every read of an
// answer stays inside its frame and before its SUM.
#include <atomic>
#include <cstring>
#include <initializer_list>

#include "cabinet/amJvs.h"
#include "cabinet/amJvsInternal.h"

namespace {

// Atomic so that a handler can be installed while another thread indexes an answer: the release
// store pairs with the acquire load, and what the handler relies on is visible along with its
// pointer. Null means that none is set.
std::atomic<AM_JVS_MAKER_UNIQUE> s_makerUnique{nullptr};

// The SUM's position: every report byte lies before it.
uint32_t reportEnd(const AM_JVS_ACK* a) { return a->length >= 1 ? a->length - 1u : 0u; }

// count bytes from first lie inside the answer's reports.
bool fits(const AM_JVS_ACK* a, uint32_t first, uint32_t count) { return first + count <= reportEnd(a); }

// Parameter i of the command at position pos of the request; 0 when the
// request's frame ends before it.
uint8_t param(const AM_JVS_REQ* r, uint32_t pos, uint32_t i) {
    // The last frame byte is the SUM, hence the + 1. With {0x21, 2} as the sole command, length is
    // 6 and pos 3: parameter 1 reads frame[4] = 2, while parameter 2 would be the SUM and gives 0.
    return pos + i + 1 < r->length ? r->frame[pos + i] : 0;
}

// Finds code's report: its command's frame position and the report's status
// position.
int32_t find(const AM_JVS_REQ* r, const AM_JVS_ACK* a, uint8_t code, uint32_t* pos, uint32_t* at) {
    // The answer must have been indexed by amJvspMakeReportIndex beforehand. pos and at are
    // written on success alone, so callers must not use them after an error.
    int32_t position = 0, report = 0;
    int32_t e = amJvspCheckAcknowledge(r, a, code, &position, &report);
    if (e != 0) return e;
    *pos = r->cmdIndex[position];
    *at = static_cast<uint32_t>(report);
    return 0;
}

int32_t statusOnly(const AM_JVS_REQ* r, const AM_JVS_ACK* a, uint8_t code) {
    uint32_t pos, at;
    return find(r, a, code, &pos, &at);
}

int32_t firstByte(const AM_JVS_REQ* r, const AM_JVS_ACK* a, uint8_t code, uint8_t* out) {
    if (!out) return AM_JVS_ERR_PARAM;
    uint32_t pos, at;
    int32_t e = find(r, a, code, &pos, &at);
    if (e != 0) return e;
    // A good status does not prove that the data came: a frame cut short can end right after it.
    if (!fits(a, at + 1, 1)) return AM_JVS_ERR_ACK;
    *out = a->frame[at + 1];
    return 0;
}

// A 16-bit word of a channel or slot: its two report bytes as they stand.
int32_t channelWord(const AM_JVS_REQ* r, const AM_JVS_ACK* a, uint8_t code, uint32_t index, bool fromOne,
                    int32_t outOfRange, uint16_t* word) {
    if (!word) return AM_JVS_ERR_PARAM;
    uint32_t pos, at;
    int32_t e = find(r, a, code, &pos, &at);
    if (e != 0) return e;
    // The report carries no count of its own, so the number of channels comes from the request.
    // Without this limit an index too high would read into the next command's report.
    uint32_t count = param(r, pos, 1);
    if (fromOne) {
        // Slots counted from 1 are moved to 0..count-1; 0 must be refused first, because
        // subtracting from it would wrap.
        if (index == 0 || index > count) return outOfRange;
        index -= 1;
    } else if (index >= count) {
        return outOfRange;
    }
    // Skips the status, then two bytes per channel: with the status at 4, index 1 starts at 4 + 1
    // + 2 = 7.
    uint32_t first = at + 1 + index * 2;
    if (!fits(a, first, 2)) return AM_JVS_ERR_ACK;
    // The copy keeps the frame's byte order, so the bytes 0x12, 0x34 read as 0x3412 on a
    // little-endian machine.
    std::memcpy(word, a->frame + first, 2);
    return 0;
}

int32_t add(AM_JVS_REQ* r, std::initializer_list<uint8_t> bytes) {
    return amJvspAddCommand(r, bytes.begin(), static_cast<int32_t>(bytes.size()));
}

// code, then a count byte, then count × unit bytes.
int32_t addCounted(AM_JVS_REQ* r, uint8_t code, uint8_t count, uint32_t unit, const uint8_t* bytes) {
    if (!r || (!bytes && count > 0)) return AM_JVS_ERR_PARAM;
    // Sized for the largest call, 255 pairs, so the copy fits; amJvspAddCommand then refuses what
    // is too long for a packet.
    uint8_t buf[2 + 255 * 2];
    buf[0] = code;
    buf[1] = count;
    uint32_t n = count * unit;
    if (n) std::memcpy(buf + 2, bytes, n);
    return amJvspAddCommand(r, buf, static_cast<int32_t>(2 + n));
}

}  // namespace

namespace amjvsinternal {

void setMakerUnique(AM_JVS_MAKER_UNIQUE handler) { s_makerUnique.store(handler, std::memory_order_release); }

}  // namespace amjvsinternal

// ---- building --------------------------------------------------------------------

int32_t amJvspClearPacket(AM_JVS_REQ* request, uint8_t node) {
    // Has to come before the first command: length 0 marks an empty packet and a zero cmdIndex
    // entry ends the command list, so leftovers would be taken for a packet under construction.
    if (!request) return AM_JVS_ERR_PARAM;
    std::memset(request, 0, sizeof(*request));
    request->node = node;
    return 0;
}

// Gives the length of a command's report when its status is good, status byte included and capped
// at 255. amJvspMakeReportIndex steps over fixed-size reports by this value, so a wrong length
// here shifts the reports behind it.
int32_t amJvspMakeReportLen(const uint8_t* bytes, int32_t length, uint8_t* reportLength) {
    if (!bytes || !reportLength || length < 1) return AM_JVS_ERR_PARAM;
    auto p = [&](int32_t i) -> uint32_t { return i < length ? bytes[i] : 0u; };
    auto cap = [](uint32_t n) { return static_cast<uint8_t>(n > 255 ? 255 : n); };
    uint8_t code = bytes[0];
    uint8_t len = 0;
    switch (code) {
    case 0x10:
    case 0x14:
    case 0x15:
        // These are treated as running to a terminator, so the size is unknown beforehand; the
        // indexer searches for the end instead of using this value.
        len = 255;
        break;
    case 0x11:
    case 0x12:
    case 0x13:
    case 0x24:
        len = 2;
        break;
    case 0x20:
        // Status, one byte ahead of the players, then the players' bytes: 2 players with 2 bytes
        // each give 2 * 2 + 2 = 6.
        len = cap(p(1) * p(2) + 2);
        break;
    case 0x21:
    case 0x22:
    case 0x23:
        // Two bytes per slot or channel behind the status, so 2 slots give 5.
        len = cap(2 * p(1) + 1);
        break;
    case 0x25:
    case 0x2E:
        len = 5;
        break;
    case 0x26:
        len = cap(p(1) + 2);
        break;
    case 0x30:
    case 0x31:
    case 0x32:
    case 0x33:
    case 0x34:
    case 0x35:
    case 0x36:
    case 0x37:
    case 0x38:
    case 0xF1:
        len = 1;
        break;
    default:
        // Codes without a report and maker-specific ones land here; the indexer does not use
        // reportLength for them.
        len = 0;
        break;
    }
    *reportLength = len;
    return 0;
}

// Builds the new frame in a local copy and stores it once nothing can fail, so a refused command
// leaves the request as it was. The command goes where the old SUM stood, and length and SUM are
// worked out afresh. A first command {0x21, 2} gives SYNC, node, 3, 0x21, 2, SUM.
int32_t amJvspAddCommand(AM_JVS_REQ* request, const uint8_t* bytes, int32_t length) {
    if (!request || !bytes || length < 1) return AM_JVS_ERR_PARAM;
    uint8_t f[256];
    uint32_t n;
    if (request->length == 0) {
        f[0] = AM_JVS_SYNC;
        // The node enters the frame with the first command and is not copied again, so
        // request->node must be set by then.
        f[1] = request->node;
        f[2] = 1;
        n = 4;
    } else {
        // A packet with commands holds at least SYNC, node, length, one
        // command byte and the SUM.
        if (request->length < 5) return AM_JVS_ERR_PARAM;
        n = request->length;
        std::memcpy(f, request->frame, n);
    }
    uint32_t at = n - 1;
    if (n + static_cast<uint32_t>(length) > 255) return AM_JVS_ERR_OVERFLOW;
    std::memcpy(f + at, bytes, static_cast<size_t>(length));
    n += static_cast<uint32_t>(length);
    f[2] = static_cast<uint8_t>(n - 3);
    uint8_t sum = 0;
    uint32_t escapes = 0;
    // The SUM covers node, length and commands modulo 256, but neither SYNC nor itself.
    for (uint32_t i = 1; i + 1 < n; ++i) sum = static_cast<uint8_t>(sum + f[i]);
    f[n - 1] = sum;
    // A SYNC or MARK value behind the first byte takes two bytes once escaped, so the limit of 255
    // is applied to the escaped size too. The SUM itself can need escaping.
    for (uint32_t i = 1; i < n; ++i)
        if (f[i] == AM_JVS_SYNC || f[i] == AM_JVS_MARK) ++escapes;
    if (n + escapes > 255) return AM_JVS_ERR_OVERFLOW;

    // Commands start at position 3 or later, which leaves 0 free to mark the end of the list.
    uint32_t k = 0;
    while (k < 256 && request->cmdIndex[k] != 0) ++k;
    if (k == 256) return AM_JVS_ERR_OVERFLOW;
    uint8_t reportLength = 0;
    amJvspMakeReportLen(bytes, length, &reportLength);

    std::memcpy(request->frame, f, n);
    request->length = static_cast<uint8_t>(n);
    request->cmdIndex[k] = static_cast<uint8_t>(at);
    request->reportLength[k] = reportLength;
    return 0;
}

// Returns the command's place in the list, not its frame position. If a code was added twice the
// first one is found, so the decoders read the first report of that code.
int32_t amJvspCheckCommand(const AM_JVS_REQ* request, uint8_t code) {
    if (!request) return AM_JVS_ERR_PARAM;
    for (uint32_t k = 0; k < 256 && request->cmdIndex[k] != 0; ++k)
        if (request->frame[request->cmdIndex[k]] == code) return static_cast<int32_t>(k);
    return AM_JVS_ERR_NO_COMMAND;
}

// Command k and report k share an index, which is how a code leads to its report. position is
// written even when the code is missing and then holds the negative error; report is written only
// when the code was found.
int32_t amJvspCheckAcknowledge(const AM_JVS_REQ* request, const AM_JVS_ACK* answer, uint8_t code,
                               int32_t* position, int32_t* report) {
    if (!request || !answer || !position || !report) return AM_JVS_ERR_PARAM;
    int32_t k = amJvspCheckCommand(request, code);
    *position = k;
    if (k < 0) return k;
    uint32_t at = answer->reportIndex[k];
    *report = static_cast<int32_t>(at);
    // A report must start after the answer's status and before its SUM.
    if (at < 4 || at >= reportEnd(answer)) return AM_JVS_ERR_ACK;
    // The report is there, but its status is not the good one; the separate error keeps that apart
    // from a report that did not come.
    return answer->frame[at] == 1 ? 0 : AM_JVS_ERR_REPORT;
}

// Walks request and answer side by side: reports bear no code, so their order and expected lengths
// tell where each one starts. A short answer is no error here; its absent reports get index 0,
// which amJvspCheckAcknowledge turns into AM_JVS_ERR_ACK.
int32_t amJvspMakeReportIndex(const AM_JVS_REQ* request, AM_JVS_ACK* answer) {
    if (!request || !answer) return AM_JVS_ERR_PARAM;
    const uint32_t end = reportEnd(answer);
    const uint8_t* f = answer->frame;
    uint32_t p = 4;
    for (uint32_t k = 0; k < 256 && request->cmdIndex[k] != 0; ++k) {
        uint32_t pos = request->cmdIndex[k];
        uint8_t code = request->frame[pos];
        // Reports the frame ends before are marked absent.
        answer->reportIndex[k] = static_cast<uint8_t>(p < end ? p : 0);
        switch (code) {
        case 0x10:
        case 0x14:
        case 0x15:
            if (p >= end) break;
            // A report with another status is taken as that one byte, with no data behind it.
            if (f[p] != 1) {
                p += 1;
                break;
            }
            // Looks for the terminating zero. For 0x14 it moves by whole four-byte entries,
            // because parameters may be 0: in 01 02 0D 00 00 the fourth byte is a parameter and
            // the fifth ends the list.
            p += 1;
            while (p < end && f[p] != 0) p += code == 0x14 ? 4 : 1;
            p = p < end ? p + 1 : end;
            break;
        case 0x11:
        case 0x12:
        case 0x13:
        case 0x20:
        case 0x21:
        case 0x22:
        case 0x23:
        case 0x24:
        case 0x25:
        case 0x26:
        case 0x2E:
        case 0x30:
        case 0x31:
        case 0x32:
        case 0x33:
        case 0x34:
        case 0x35:
        case 0x36:
        case 0x37:
        case 0x38:
        case 0xF1:
            if (p >= end) break;
            // With 0x21 for 2 slots first, the next report starts at 4 + 5 = 9. A cut-off answer
            // can carry p past end; the commands that follow are then marked absent.
            p += f[p] == 1 ? request->reportLength[k] : 1;
            break;
        case 0x2F:
        case 0xF0:
        case 0xF2:
            break;
        default: {
            AM_JVS_MAKER_UNIQUE handler = s_makerUnique.load(std::memory_order_acquire);
            // Without a handler the report's length is unknown and nothing behind it can be found,
            // so the walk stops; later entries of reportIndex keep what they held.
            if (!handler) return AM_JVS_ERR_UNKNOWN;
            if (p >= end) break;
            // The handler sees command and report up to the end of their frames, SUM included, and
            // returns the report's length.
            int32_t len = handler(request->frame + pos, static_cast<int32_t>(request->length) - static_cast<int32_t>(pos),
                                  f + p, static_cast<int32_t>(answer->length) - static_cast<int32_t>(p));
            // A negative result counts as a bare status. Comparing with the room left, instead of
            // adding first, keeps p from passing end.
            if (len < 0)
                p += 1;
            else
                p = static_cast<uint32_t>(len) >= end - p ? end : p + static_cast<uint32_t>(len);
            break;
        }
        }
    }
    return 0;
}

int32_t amJvspAckSetMakerUnique(AM_JVS_MAKER_UNIQUE handler) {
    if (!handler) return AM_JVS_ERR_PARAM;
    amjvsinternal::setMakerUnique(handler);
    return 0;
}

// For a code that amJvspMakeReportIndex does not list, a handler must be set before the answer is
// indexed.
int32_t amJvspReqMakerUnique(AM_JVS_REQ* request, const uint8_t* bytes, int32_t length) {
    if (!request || !bytes || length < 1) return AM_JVS_ERR_PARAM;
    return amJvspAddCommand(request, bytes, length);
}

// ---- commands ----------------------------------------------------------------------

int32_t amJvspReqReset(AM_JVS_REQ* request) {
    if (!request) return AM_JVS_ERR_PARAM;
    request->node = AM_JVS_BROADCAST;
    return add(request, {0xF0, 0xD9});
}

int32_t amJvspReqAddressSet(AM_JVS_REQ* request, uint8_t address) {
    if (!request) return AM_JVS_ERR_PARAM;
    request->node = AM_JVS_BROADCAST;
    return add(request, {0xF1, address});
}

int32_t amJvspAckAddressSet(const AM_JVS_REQ* request, const AM_JVS_ACK* answer) {
    return statusOnly(request, answer, 0xF1);
}

int32_t amJvspReqIoId(AM_JVS_REQ* request) { return add(request, {0x10}); }

// text comes without a size, so it needs room for as many bytes as can lie between the status and
// the SUM, and a terminator.
int32_t amJvspAckIoId(const AM_JVS_REQ* request, const AM_JVS_ACK* answer, char* text) {
    if (!text) return AM_JVS_ERR_PARAM;
    uint32_t pos, at;
    int32_t e = find(request, answer, 0x10, &pos, &at);
    if (e != 0) return e;
    uint32_t i = 0;
    for (uint32_t q = at + 1; q < reportEnd(answer); ++q) {
        text[i++] = static_cast<char>(answer->frame[q]);
        if (answer->frame[q] == 0) return 0;
    }
    // The text runs to the frame's end: keep what came, terminated.
    text[i] = 0;
    return AM_JVS_ERR_RANGE;
}

int32_t amJvspReqCommandRevision(AM_JVS_REQ* request) { return add(request, {0x11}); }
int32_t amJvspAckCommandRevision(const AM_JVS_REQ* request, const AM_JVS_ACK* answer, uint8_t* revision) {
    return firstByte(request, answer, 0x11, revision);
}

int32_t amJvspReqJvRevision(AM_JVS_REQ* request) { return add(request, {0x12}); }
int32_t amJvspAckJvRevision(const AM_JVS_REQ* request, const AM_JVS_ACK* answer, uint8_t* revision) {
    return firstByte(request, answer, 0x12, revision);
}

int32_t amJvspReqTransVersion(AM_JVS_REQ* request) { return add(request, {0x13}); }
int32_t amJvspAckTransVersion(const AM_JVS_REQ* request, const AM_JVS_ACK* answer, uint8_t* version) {
    return firstByte(request, answer, 0x13, version);
}

int32_t amJvspReqNodeFunctionInfo(AM_JVS_REQ* request) { return add(request, {0x14}); }

int32_t amJvspAckNodeFunctionInfo(const AM_JVS_REQ* request, const AM_JVS_ACK* answer,
                                  AM_JVS_FUNCTION_INFO* functions) {
    if (!functions) return AM_JVS_ERR_PARAM;
    // Cleared before the report is looked up, so after an error the functions read as absent,
    // except those decoded ahead of a broken entry.
    std::memset(functions, 0, sizeof(*functions));
    uint32_t pos, at;
    int32_t e = find(request, answer, 0x14, &pos, &at);
    if (e != 0) return e;
    const uint32_t end = reportEnd(answer);
    const uint8_t* f = answer->frame;
    for (uint32_t q = at + 1;; q += 4) {
        if (q >= end) return AM_JVS_ERR_RANGE;
        if (f[q] == 0) return 0;
        // An entry is read only whole: its code and three parameters must lie before the SUM.
        if (q + 3 >= end) return AM_JVS_ERR_RANGE;
        uint8_t a = f[q + 1], b = f[q + 2], c = f[q + 3];
        auto set = [](AM_JVS_FUNCTION_GROUP& g, uint8_t p0, uint8_t p1, uint8_t p2) {
            g.present = 1;
            g.param[0] = p0;
            g.param[1] = p1;
            g.param[2] = p2;
        };
        switch (f[q]) {
        // Parameters that a function does not use are stored as 0, whatever the board sent.
        case 0x01: set(functions->swInput, a, b, 0); break;
        case 0x02: set(functions->coinInput, a, 0, 0); break;
        case 0x03: set(functions->analogInput, a, b, 0); break;
        case 0x04: set(functions->rotaryInput, a, 0, 0); break;
        case 0x05: functions->keycodeInput = 1; break;
        case 0x06: set(functions->displayPosInput, a, b, c); break;
        case 0x07: set(functions->generalSwInput, a, b, 0); break;
        case 0x10: set(functions->cardSystem, a, 0, 0); break;
        case 0x11: set(functions->medalHopper, a, 0, 0); break;
        case 0x12: set(functions->generalDriver, a, 0, 0); break;
        case 0x13: set(functions->analogOutput, a, 0, 0); break;
        case 0x14: set(functions->characterOutput, a, b, c); break;
        case 0x15: functions->backup = 1; break;
        default: return AM_JVS_ERR_RANGE;
        }
    }
}

int32_t amJvspReqMainId(AM_JVS_REQ* request, const uint8_t* id, int32_t length) {
    if (!request || !id || length < 0) return AM_JVS_ERR_PARAM;
    // Four frame bytes, the code and 250 bytes of id make 255, the most a packet can hold. The
    // check also keeps the copy inside buf.
    if (length > 250) return AM_JVS_ERR_OVERFLOW;
    uint8_t buf[256];
    buf[0] = 0x15;
    std::memcpy(buf + 1, id, static_cast<size_t>(length));
    return amJvspAddCommand(request, buf, length + 1);
}

int32_t amJvspAckMainId(const AM_JVS_REQ* request, const AM_JVS_ACK* answer) {
    return statusOnly(request, answer, 0x15);
}

int32_t amJvspReqSwInput(AM_JVS_REQ* request, uint8_t players, uint8_t bytes) {
    return add(request, {0x20, players, bytes});
}

// Player 0xFF picks the single byte ahead of the players' data; other values count players from 0.
// The layout comes from the request's own parameters, and out is cleared once the report is found.
int32_t amJvspAckSwInput(const AM_JVS_REQ* request, const AM_JVS_ACK* answer, uint8_t player, uint32_t size,
                         uint8_t* out) {
    if (!out) return AM_JVS_ERR_PARAM;
    uint32_t pos, at;
    int32_t e = find(request, answer, 0x20, &pos, &at);
    if (e != 0) return e;
    uint32_t players = param(request, pos, 1), bytes = param(request, pos, 2);
    std::memset(out, 0, size);
    if (player == 0xFF) {
        if (!fits(answer, at + 1, 1)) return AM_JVS_ERR_ACK;
        if (size > 0) out[0] = answer->frame[at + 1];
        return 0;
    }
    if (player >= players) return AM_JVS_ERR_PARAM;
    // A smaller out gets the leading bytes; a larger one keeps zeros behind them.
    uint32_t n = size < bytes ? size : bytes;
    // With the status at 4 and 2 bytes per player, player 1 begins at 4 + 2 + 2 = 8.
    uint32_t first = at + 2 + player * bytes;
    if (!fits(answer, first, n)) return AM_JVS_ERR_ACK;
    std::memcpy(out, answer->frame + first, n);
    return 0;
}

int32_t amJvspReqCoinInput(AM_JVS_REQ* request, uint8_t slots) { return add(request, {0x21, slots}); }
// Slots count from 1, unlike the channels of the analog and rotary inputs, which count from 0.
int32_t amJvspAckCoinInput(const AM_JVS_REQ* request, const AM_JVS_ACK* answer, uint8_t slot, uint16_t* word) {
    return channelWord(request, answer, 0x21, slot, true, AM_JVS_ERR_PARAM, word);
}

int32_t amJvspReqAnalogInput(AM_JVS_REQ* request, uint8_t channels) { return add(request, {0x22, channels}); }
int32_t amJvspAckAnalogInput(const AM_JVS_REQ* request, const AM_JVS_ACK* answer, uint8_t channel,
                             uint16_t* word) {
    return channelWord(request, answer, 0x22, channel, false, AM_JVS_ERR_PARAM, word);
}

int32_t amJvspReqRotaryInput(AM_JVS_REQ* request, uint8_t channels) { return add(request, {0x23, channels}); }
// A channel that was not asked for gives AM_JVS_ERR_RANGE here, where coin and analog inputs give
// AM_JVS_ERR_PARAM.
int32_t amJvspAckRotaryInput(const AM_JVS_REQ* request, const AM_JVS_ACK* answer, uint8_t channel,
                             uint16_t* word) {
    return channelWord(request, answer, 0x23, channel, false, AM_JVS_ERR_RANGE, word);
}

int32_t amJvspReqKeyCodeInput(AM_JVS_REQ* request) { return add(request, {0x24}); }
int32_t amJvspAckKeyCodeInput(const AM_JVS_REQ* request, const AM_JVS_ACK* answer, uint8_t* code) {
    return firstByte(request, answer, 0x24, code);
}

int32_t amJvspReqDispPosInput(AM_JVS_REQ* request, uint8_t channel) { return add(request, {0x25, channel}); }
int32_t amJvspAckDispPosInput(const AM_JVS_REQ* request, const AM_JVS_ACK* answer, uint32_t* position) {
    if (!position) return AM_JVS_ERR_PARAM;
    uint32_t pos, at;
    int32_t e = find(request, answer, 0x25, &pos, &at);
    if (e != 0) return e;
    if (!fits(answer, at + 1, 4)) return AM_JVS_ERR_ACK;
    std::memcpy(position, answer->frame + at + 1, 4);
    return 0;
}

int32_t amJvspReqGeneralSwInput(AM_JVS_REQ* request, uint8_t bytes) { return add(request, {0x26, bytes}); }
int32_t amJvspAckGeneralSwInput(const AM_JVS_REQ* request, const AM_JVS_ACK* answer, uint32_t size,
                                uint8_t* out) {
    if (!out) return AM_JVS_ERR_PARAM;
    uint32_t pos, at;
    int32_t e = find(request, answer, 0x26, &pos, &at);
    if (e != 0) return e;
    std::memset(out, 0, size);
    uint32_t bytes = param(request, pos, 1);
    uint32_t n = size < bytes ? size : bytes;
    if (!fits(answer, at + 2, n)) return AM_JVS_ERR_ACK;
    std::memcpy(out, answer->frame + at + 2, n);
    return 0;
}

int32_t amJvspReqPayoutBalance(AM_JVS_REQ* request, uint8_t slot) { return add(request, {0x2E, slot}); }
// Splits the four bytes behind the report's status: the first goes to status, the other three to
// balance, which must have room for them.
int32_t amJvspAckPayoutBalance(const AM_JVS_REQ* request, const AM_JVS_ACK* answer, uint8_t* status,
                               uint8_t* balance) {
    if (!status || !balance) return AM_JVS_ERR_PARAM;
    uint32_t pos, at;
    int32_t e = find(request, answer, 0x2E, &pos, &at);
    if (e != 0) return e;
    if (!fits(answer, at + 1, 4)) return AM_JVS_ERR_ACK;
    *status = answer->frame[at + 1];
    std::memcpy(balance, answer->frame + at + 2, 3);
    return 0;
}

namespace {

// The amount goes out high byte first: 300 becomes 0x01, 0x2C.
int32_t addAmount(AM_JVS_REQ* request, uint8_t code, uint8_t slot, uint16_t amount) {
    return add(request, {code, slot, static_cast<uint8_t>(amount >> 8), static_cast<uint8_t>(amount)});
}

}  // namespace

int32_t amJvspReqCoinDecrement(AM_JVS_REQ* request, uint8_t slot, uint16_t amount) {
    return addAmount(request, 0x30, slot, amount);
}
int32_t amJvspAckCoinDecrement(const AM_JVS_REQ* request, const AM_JVS_ACK* answer) {
    return statusOnly(request, answer, 0x30);
}

int32_t amJvspReqPayoutIncrement(AM_JVS_REQ* request, uint8_t slot, uint16_t amount) {
    return addAmount(request, 0x31, slot, amount);
}
int32_t amJvspAckPayoutIncrement(const AM_JVS_REQ* request, const AM_JVS_ACK* answer) {
    return statusOnly(request, answer, 0x31);
}

int32_t amJvspReqGeneralOutput1(AM_JVS_REQ* request, uint8_t count, const uint8_t* bytes) {
    return addCounted(request, 0x32, count, 1, bytes);
}
int32_t amJvspAckGeneralOutput1(const AM_JVS_REQ* request, const AM_JVS_ACK* answer) {
    return statusOnly(request, answer, 0x32);
}

// values holds two bytes per channel, sent in the order given.
int32_t amJvspReqAnalogOutput(AM_JVS_REQ* request, uint8_t channels, const uint8_t* values) {
    return addCounted(request, 0x33, channels, 2, values);
}
int32_t amJvspAckAnalogOutput(const AM_JVS_REQ* request, const AM_JVS_ACK* answer) {
    return statusOnly(request, answer, 0x33);
}

int32_t amJvspReqCharacterOutput(AM_JVS_REQ* request, uint8_t count, const uint8_t* text) {
    return addCounted(request, 0x34, count, 1, text);
}
int32_t amJvspAckCharacterOutput(const AM_JVS_REQ* request, const AM_JVS_ACK* answer) {
    return statusOnly(request, answer, 0x34);
}

int32_t amJvspReqCoinIncrement(AM_JVS_REQ* request, uint8_t slot, uint16_t amount) {
    return addAmount(request, 0x35, slot, amount);
}
int32_t amJvspAckCoinIncrement(const AM_JVS_REQ* request, const AM_JVS_ACK* answer) {
    return statusOnly(request, answer, 0x35);
}

int32_t amJvspReqPayoutDecrement(AM_JVS_REQ* request, uint8_t slot, uint16_t amount) {
    return addAmount(request, 0x36, slot, amount);
}
int32_t amJvspAckPayoutDecrement(const AM_JVS_REQ* request, const AM_JVS_ACK* answer) {
    return statusOnly(request, answer, 0x36);
}

int32_t amJvspReqGeneralOutput2(AM_JVS_REQ* request, uint8_t first, uint8_t second) {
    return add(request, {0x37, first, second});
}
int32_t amJvspAckGeneralOutput2(const AM_JVS_REQ* request, const AM_JVS_ACK* answer) {
    return statusOnly(request, answer, 0x37);
}

int32_t amJvspReqGeneralOutput3(AM_JVS_REQ* request, uint8_t first, uint8_t second) {
    return add(request, {0x38, first, second});
}
int32_t amJvspAckGeneralOutput3(const AM_JVS_REQ* request, const AM_JVS_ACK* answer) {
    return statusOnly(request, answer, 0x38);
}

// ---- bundles -------------------------------------------------------------------------

int32_t amJvspReqNodeInfo(AM_JVS_REQ* request) {
    // The first failure ends the bundle, but commands added before it stay in the request.
    int32_t e = amJvspReqCommandRevision(request);
    if (e == 0) e = amJvspReqJvRevision(request);
    if (e == 0) e = amJvspReqTransVersion(request);
    if (e == 0) e = amJvspReqNodeFunctionInfo(request);
    return e;
}

int32_t amJvspAckNodeInfo(const AM_JVS_REQ* request, const AM_JVS_ACK* answer, _AM_JVS_NODE_INFO* info) {
    if (!info) return AM_JVS_ERR_PARAM;
    int32_t e = amJvspAckCommandRevision(request, answer, &info->commandRevision);
    if (e == 0) e = amJvspAckJvRevision(request, answer, &info->jvRevision);
    if (e == 0) e = amJvspAckTransVersion(request, answer, &info->transVersion);
    if (e == 0) e = amJvspAckNodeFunctionInfo(request, answer, &info->functions);
    return e;
}

// Turns the functions decoded by amJvspAckNodeFunctionInfo into the matching input commands. A
// function that is absent or has a count of 0 is skipped, and 0 is returned even if nothing was
// added.
int32_t amJvspReqNodeInput(AM_JVS_REQ* request, const AM_JVS_FUNCTION_INFO* functions) {
    if (!request || !functions) return AM_JVS_ERR_PARAM;
    const AM_JVS_FUNCTION_INFO& f = *functions;
    int32_t e = 0;
    // The board tells switches per player, the command wants bytes, so the count is rounded up: 13
    // switches give (13 + 7) / 8 = 2.
    if (f.swInput.present && f.swInput.param[0] && f.swInput.param[1])
        e = amJvspReqSwInput(request, f.swInput.param[0], static_cast<uint8_t>((f.swInput.param[1] + 7) / 8));
    if (e == 0 && f.coinInput.present && f.coinInput.param[0]) e = amJvspReqCoinInput(request, f.coinInput.param[0]);
    if (e == 0 && f.analogInput.present && f.analogInput.param[0])
        e = amJvspReqAnalogInput(request, f.analogInput.param[0]);
    if (e == 0 && f.rotaryInput.present && f.rotaryInput.param[0])
        e = amJvspReqRotaryInput(request, f.rotaryInput.param[0]);
    if (e == 0 && f.keycodeInput) e = amJvspReqKeyCodeInput(request);
    return e;
}
