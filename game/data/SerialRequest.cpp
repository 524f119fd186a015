/*
 * Builds request frames in static per-port buffers and reads the fields of finished replies,
 * sharing CSerialRWCommon's per-port control blocks with the line code. A builder opens a frame
 * through stackBegin and appends fields through stackBytes; stackEnd adds the check byte and hands
 * the port to the back end. Builders ignore the return codes in between, because a refused start
 * or append leaves frameComplete at 0 and later appends then fail too. check_packet_data judges
 * received bytes, and replyData gives out data only when the result is done and the last command
 * sent matches.
 */
#include "game/data/SerialRequest.h"

#include <bit>
#include <cstring>

// endian_copy_uint16 and endian_copy_uint32 swap bytes unconditionally, so on a big-endian host
// the fields would go out low byte first.
static_assert(std::endian::native == std::endian::little, "frame fields are reversed from the host's order");

CSerialRWCommon* CSerialRequestCommon::cls_serial_rw = nullptr;
uint32_t CSerialRequestCommon::m_send_packet_max = CSerialRequestToppan::kSendPacket;

int32_t CSerialRequestToppan::m_create_serial_type = 0;
uint8_t CSerialRequestToppan::m_send_packet[CSerialRW::kPorts][CSerialRequestToppan::kSendPacket];
uint8_t CSerialRequestToppan::m_recv_packet[CSerialRW::kPorts][CSerialRequestToppan::kRecvPacket];
uint16_t CSerialRequestToppan::m_g_write_pointer[CSerialRW::kPorts];

namespace {

constexpr uint16_t kGoodStatus[] = {0x0000, 0x0001, 0x0020, 0x0030, 0x0040, 0x0050, 0x8000, 0x800E, 0xFFFF};

uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
// Each byte is widened before the shift, since a byte of 0x80 or more shifted left by 24 would not
// fit a signed int.
uint32_t be32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           p[3];
}

}  // namespace

// ---- frame building --------------------------------------------------------------

void CSerialRequestCommon::endian_copy_uint16(void* to, const void* from) {
    const uint8_t* f = static_cast<const uint8_t*>(from);
    uint8_t* t = static_cast<uint8_t*>(to);
    // Both bytes are read before either is written, so to and from may be the same address.
    // 0x0034, held in memory as 34 00, becomes 00 34.
    uint8_t b[2] = {f[1], f[0]};
    std::memcpy(t, b, 2);
}

void CSerialRequestCommon::endian_copy_uint32(void* to, const void* from) {
    const uint8_t* f = static_cast<const uint8_t*>(from);
    uint8_t b[4] = {f[3], f[2], f[1], f[0]};
    std::memcpy(to, b, 4);
}

int32_t CSerialRequestCommon::stackBegin(int32_t port) {
    if (!CSerialRW::validPort(port)) return 1;
    CSerialRWCommon::IC_CTRL& c = CSerialRWCommon::m_ic_ctrl[port];
    // Cleared before the idle test, so that after a refusal the caller's later appends fail
    // instead of writing into the frame of the request in progress.
    c.frameComplete = 0;
    if (c.state != CSerialRWCommon::STATE_IDLE) return 1;
    c.frame = sendPacket(port);
    c.frameCapacity = m_send_packet_max;
    c.frameLength = 0;
    c.reply = recvPacket(port);
    c.replyCapacity = recvPacketMax();
    c.pages = 0;
    c.frameComplete = 1;
    return 0;
}

int32_t CSerialRequestCommon::stackBytes(int32_t port, const uint8_t* bytes, uint32_t length) {
    if (!CSerialRW::validPort(port)) return 1;
    CSerialRWCommon::IC_CTRL& c = CSerialRWCommon::m_ic_ctrl[port];
    if (!c.frameComplete || c.frame == nullptr) return 1;
    // Comparing with the space left avoids overflow for a huge length, and this function keeps
    // frameLength within frameCapacity. With 250 of 254 bytes used, 4 more fit and 5 mark the
    // frame incomplete, which lasts until the next successful start.
    if ((bytes == nullptr && length > 0) || length > c.frameCapacity - c.frameLength) {
        c.frameComplete = 0;
        return 1;
    }
    if (length) std::memcpy(c.frame + c.frameLength, bytes, length);
    c.frameLength += length;
    return 0;
}

int32_t CSerialRequestCommon::ic_request_stack_start(int32_t port, uint8_t byte) {
    if (stackBegin(port) != 0) return 1;
    return ic_request_stack_uint8(port, byte);
}

int32_t CSerialRequestCommon::ic_request_stack_start16(int32_t port, uint16_t command) {
    if (stackBegin(port) != 0) return 1;
    return ic_request_stack_uint16(port, command);
}

int32_t CSerialRequestCommon::ic_request_stack_uint8(int32_t port, uint8_t value) {
    return stackBytes(port, &value, 1);
}

int32_t CSerialRequestCommon::ic_request_stack_uint16(int32_t port, uint16_t value) {
    uint8_t b[2];
    endian_copy_uint16(b, &value);
    return stackBytes(port, b, 2);
}

int32_t CSerialRequestCommon::ic_request_stack_uint32(int32_t port, uint32_t value) {
    uint8_t b[4];
    endian_copy_uint32(b, &value);
    return stackBytes(port, b, 4);
}

int32_t CSerialRequestCommon::ic_request_stack_strm(int32_t port, const uint8_t* bytes, uint32_t length) {
    return stackBytes(port, bytes, length);
}

// The result covers only what is stacked so far, so it must be taken before the check byte is
// appended. An RF_ON frame of 00 14 00 00 gives 14.
uint8_t CSerialRequestCommon::ic_request_calc_bcc(int32_t port) {
    if (!CSerialRW::validPort(port)) return 0;
    const CSerialRWCommon::IC_CTRL& c = CSerialRWCommon::m_ic_ctrl[port];
    uint8_t x = 0;
    if (c.frame)
        for (uint32_t i = 0; i < c.frameLength && i < c.frameCapacity; ++i) x ^= c.frame[i];
    return x;
}

// ---- the reader's commands -------------------------------------------------------

CSerialRequestToppan::CSerialRequestToppan(SERIAL_REQUEST_EXEC_TYPE type) {
    m_create_serial_type = type;
    // The back end is static, so a new object replaces the one an earlier object set up. A type
    // other than the two below leaves it null, and stackEnd then returns 1.
    delete cls_serial_rw;
    cls_serial_rw = nullptr;
    if (type == SERIAL_REQUEST_EXEC_WIN)
        cls_serial_rw = new CSerialRWWin(CSerialRW::SERIAL_RW_CHECK_RESPONSE_PACKET);
    else if (type == SERIAL_REQUEST_EXEC_UNIX)
        cls_serial_rw = new CSerialRWUnix(CSerialRW::SERIAL_RW_CHECK_RESPONSE_PACKET);
    std::memset(m_g_write_pointer, 0, sizeof m_g_write_pointer);
}

CSerialRequestToppan::~CSerialRequestToppan() {
    delete cls_serial_rw;
    cls_serial_rw = nullptr;
}

int32_t CSerialRequestToppan::stackEnd(int32_t port) {
    // The argument is worked out before the append, so the check byte does not cover itself. On an
    // incomplete frame this append is refused too, and frameComplete stays 0 for
    // ic_request_stack_end to see.
    ic_request_stack_uint8(port, ic_request_calc_bcc(port));
    return cls_serial_rw ? cls_serial_rw->ic_request_stack_end(port) : 1;
}

int32_t CSerialRequestToppan::withoutPayload(int32_t port, uint16_t command) {
    ic_request_stack_start16(port, command);
    ic_request_stack_uint16(port, 0);
    return stackEnd(port);
}

int32_t CSerialRequestToppan::ic_request_RW_POLLING(int32_t port) { return withoutPayload(port, RW_POLLING); }

int32_t CSerialRequestToppan::ic_request_CHANGE_BAUDRATE(int32_t port, bool fast) {
    // Goes out over a request still waiting for its reply.
    if (CSerialRW::validPort(port)) CSerialRWCommon::m_ic_ctrl[port].state = CSerialRWCommon::STATE_IDLE;
    ic_request_stack_start16(port, CHANGE_BAUDRATE);
    ic_request_stack_uint16(port, 8);
    ic_request_stack_uint8(port, 0);
    ic_request_stack_uint8(port, fast ? kRate38400 : kRate9600);
    ic_request_stack_uint16(port, 0);
    ic_request_stack_uint16(port, 0);
    ic_request_stack_uint16(port, 0);
    return stackEnd(port);
}

int32_t CSerialRequestToppan::ic_request_RF_ON(int32_t port) { return withoutPayload(port, RF_ON); }

int32_t CSerialRequestToppan::ic_request_RF_OFF(int32_t port) { return withoutPayload(port, RF_OFF); }

int32_t CSerialRequestToppan::ic_request_RW_RESET(int32_t port) { return withoutPayload(port, RW_RESET); }

int32_t CSerialRequestToppan::ic_request_REQUEST(int32_t port, uint16_t allCards) {
    ic_request_stack_start16(port, REQUEST);
    ic_request_stack_uint16(port, 8);
    ic_request_stack_uint16(port, allCards);
    ic_request_stack_uint32(port, 0);
    ic_request_stack_uint16(port, 0);
    return stackEnd(port);
}

// The payload is 16 zero bytes, stacked as 2 + 4 + 4 + 2 + 2 + 2. The stated length and the fields
// must be changed together, as nothing here compares them.
int32_t CSerialRequestToppan::ic_request_ANTICOLLISION(int32_t port) {
    ic_request_stack_start16(port, ANTICOLLISION);
    ic_request_stack_uint16(port, 16);
    ic_request_stack_uint16(port, 0);
    ic_request_stack_uint32(port, 0);
    ic_request_stack_uint32(port, 0);
    ic_request_stack_uint16(port, 0);
    ic_request_stack_uint16(port, 0);
    ic_request_stack_uint16(port, 0);
    return stackEnd(port);
}

int32_t CSerialRequestToppan::ic_request_SELECT(int32_t port, const uint8_t id[8]) {
    ic_request_stack_start16(port, SELECT);
    ic_request_stack_uint16(port, 8);
    // The id goes out in the byte order it has in memory. ic_response_get_req2 copies it out of
    // the reply the same way, so its result can be passed on unchanged.
    ic_request_stack_strm(port, id, 8);
    return stackEnd(port);
}

int32_t CSerialRequestToppan::ic_request_WRITE(int32_t port, uint16_t handle, uint16_t page, const uint8_t data[8]) {
    ic_request_stack_start16(port, WRITE);
    ic_request_stack_uint16(port, 16);
    ic_request_stack_uint16(port, handle);
    ic_request_stack_uint16(port, 0);
    ic_request_stack_uint16(port, page);
    ic_request_stack_strm(port, data, 8);
    ic_request_stack_uint16(port, 0);
    return stackEnd(port);
}

int32_t CSerialRequestToppan::ic_request_DECREMENT(int32_t port, uint16_t handle, uint16_t block, uint16_t amount) {
    ic_request_stack_start16(port, DECREMENT);
    ic_request_stack_uint16(port, 8);
    ic_request_stack_uint16(port, handle);
    ic_request_stack_uint16(port, block);
    ic_request_stack_uint16(port, amount);
    ic_request_stack_uint16(port, 0);
    return stackEnd(port);
}

int32_t CSerialRequestToppan::ic_request_HALT(int32_t port, uint16_t handle) {
    ic_request_stack_start16(port, HALT);
    ic_request_stack_uint16(port, 8);
    ic_request_stack_uint16(port, handle);
    ic_request_stack_uint32(port, 0);
    ic_request_stack_uint16(port, 0);
    return stackEnd(port);
}

int32_t CSerialRequestToppan::ic_request_READ_VALUE(int32_t port, uint16_t handle, uint16_t block) {
    ic_request_stack_start16(port, READ_VALUE);
    ic_request_stack_uint16(port, 8);
    ic_request_stack_uint16(port, handle);
    ic_request_stack_uint16(port, block);
    ic_request_stack_uint32(port, 0);
    return stackEnd(port);
}

int32_t CSerialRequestToppan::ic_request_READ_PAGES(int32_t port, uint16_t handle, uint16_t first, uint16_t count) {
    // Set after the start because stackBegin zeroes it, and only if the start succeeded: otherwise
    // the port may be out of range, or still waiting for a reply sized by the older count.
    if (ic_request_stack_start16(port, READ_PAGES) == 0) CSerialRWCommon::m_ic_ctrl[port].pages = count;
    ic_request_stack_uint16(port, 8);
    ic_request_stack_uint16(port, handle);
    ic_request_stack_uint16(port, first);
    ic_request_stack_uint16(port, count);
    ic_request_stack_uint16(port, 0);
    return stackEnd(port);
}

int32_t CSerialRequestToppan::ic_request_WRITE_PAGES(int32_t port, uint16_t handle, uint16_t first, uint16_t count,
                                                     const uint8_t* data) {
    ic_request_stack_start16(port, WRITE_PAGES);
    // The payload is 8 fixed bytes plus 8 per page. The whole frame takes 13 + 8 * count bytes, so
    // at most 30 pages (253 bytes) fit in 254; from 31 on, the data append fails and marks the
    // frame incomplete.
    ic_request_stack_uint16(port, static_cast<uint16_t>(8 + 8 * static_cast<uint32_t>(count)));
    ic_request_stack_uint16(port, handle);
    ic_request_stack_uint16(port, first);
    ic_request_stack_uint16(port, count);
    ic_request_stack_strm(port, data, 8 * static_cast<uint32_t>(count));
    ic_request_stack_uint16(port, 0);
    return stackEnd(port);
}

int32_t CSerialRequestToppan::ic_request_PT_ST(int32_t port) {
    if (!CSerialRW::validPort(port)) return 1;
    m_g_write_pointer[port] = 0;
    return 0;
}

int32_t CSerialRequestToppan::ic_request_PT_MV(int32_t port, uint16_t pages) {
    if (!CSerialRW::validPort(port)) return 1;
    m_g_write_pointer[port] = static_cast<uint16_t>(m_g_write_pointer[port] + pages);
    return 0;
}

// ---- replies ---------------------------------------------------------------------

bool CSerialRequestToppan::isReaderCommand(uint16_t command) {
    // Takes request codes only: a reply code such as 0x1034 is not accepted, nor is the 0 that
    // lastCommand gives when no frame was sent.
    switch (command) {
    case RW_POLLING: case CHANGE_BAUDRATE: case RF_ON: case RF_OFF: case RW_RESET: case REQUEST:
    case ANTICOLLISION: case SELECT: case WRITE: case DECREMENT: case HALT: case READ_VALUE:
    case READ_PAGES: case WRITE_PAGES:
        return true;
    default:
        return false;
    }
}

int32_t CSerialRequestToppan::check_packet_data(uint16_t command, const uint8_t* reply, uint32_t length,
                                                uint32_t pages) {
    if (reply == nullptr || length < 7) return 1;
    uint32_t expected = 7;
    // The size is derived from the command, not from the reply's length field. These four carry 8
    // data bytes, so 7 + 8 = 15; READ_PAGES of 3 pages needs 7 + 24 = 31, and other commands stay
    // at 7.
    if (command == ANTICOLLISION || command == SELECT || command == DECREMENT || command == READ_VALUE)
        expected = 15;
    else if (command == READ_PAGES)
        expected = 7 + 8 * pages;
    // Too few bytes is the normal case while a reply is still arriving, so this test comes before
    // anything is judged bad.
    if (length < expected) return 1;
    uint16_t status = be16(reply + 4);
    bool known = false;
    for (uint16_t s : kGoodStatus) known = known || s == status;
    if (!known) return 2;
    // Excess bytes or another command's reply count as incomplete, not bad. For READ_PAGES,
    // 0x0034, the reply must begin with 0x1034.
    if (length != expected || be16(reply) != static_cast<uint16_t>(command + kReplyBit)) return 1;
    uint8_t x = 0;
    for (uint32_t i = 0; i + 1 < length; ++i) x ^= reply[i];
    return x == reply[length - 1] ? 0 : 2;
}

uint16_t CSerialRequestToppan::lastCommand(int32_t port) {
    if (!CSerialRW::validPort(port)) return 0;
    // This is the line's copy of the frame, not the one being stacked, so appending fields to a
    // new request does not by itself change the answer.
    const CSerialRWCommon::SER_CTRL& line = CSerialRWCommon::m_ser_ctrl[port];
    return line.frameLength >= 2 ? be16(line.frame) : 0;
}

bool CSerialRequestToppan::ic_check_response(int32_t port) { return isReaderCommand(lastCommand(port)); }

int32_t CSerialRequestToppan::ic_response_get_normal(int32_t port, IC_RESPONSE_ERR* err) {
    if (!CSerialRW::validPort(port)) return CSerialRWCommon::RESULT_FAILED;
    const CSerialRWCommon::IC_CTRL& c = CSerialRWCommon::m_ic_ctrl[port];
    if (c.result != CSerialRWCommon::RESULT_DONE) return c.result;
    // RESULT_DONE is 0, so a zeroed control block looks done; without this test its null reply
    // would be read.
    if (c.reply == nullptr || c.replyLength < kReplyHead + 1) return CSerialRWCommon::RESULT_FAILED;
    if (err) {
        err->known = ic_check_response(port) ? 1 : 0;
        err->status = be16(c.reply + 4);
    }
    return CSerialRWCommon::RESULT_DONE;
}

// The pointer leads into the port's reply buffer, which later replies reuse, so callers copy what
// they need at once. *result is set on every path, also when null is returned.
const uint8_t* CSerialRequestToppan::replyData(int32_t port, uint16_t command, uint32_t offset, uint32_t length,
                                               int32_t* result) {
    *result = CSerialRWCommon::RESULT_FAILED;
    if (!CSerialRW::validPort(port)) return nullptr;
    const CSerialRWCommon::IC_CTRL& c = CSerialRWCommon::m_ic_ctrl[port];
    if (c.result != CSerialRWCommon::RESULT_DONE) {
        *result = c.result;
        return nullptr;
    }
    // Offset and length count from the end of the head: 24 data bytes need 30 in all, which a
    // 3-page reply of 31 has.
    if (lastCommand(port) != command || c.reply == nullptr || c.replyLength < kReplyHead + offset + length)
        return nullptr;
    *result = CSerialRWCommon::RESULT_DONE;
    return c.reply + kReplyHead + offset;
}

int32_t CSerialRequestToppan::ic_response_get_req2(int32_t port, IC_RESPONSE_ERR* err, uint8_t id[8]) {
    int32_t result;
    const uint8_t* data = replyData(port, ANTICOLLISION, 0, 8, &result);
    if (!data) return result;
    const uint8_t* reply = CSerialRWCommon::m_ic_ctrl[port].reply;
    if (err) {
        err->known = 1;
        err->status = be16(reply + 4);
    }
    if (id) std::memcpy(id, data, 8);
    return result;
}

int32_t CSerialRequestToppan::ic_response_get_select(int32_t port, IC_RESPONSE_ERR* err, uint16_t* handle) {
    int32_t result;
    const uint8_t* data = replyData(port, SELECT, 0, 2, &result);
    if (!data) return result;
    if (err) {
        err->known = 1;
        err->status = be16(CSerialRWCommon::m_ic_ctrl[port].reply + 4);
    }
    if (handle) *handle = be16(data);
    return result;
}

int32_t CSerialRequestToppan::ic_response_get_header0(int32_t port, uint8_t data[24]) {
    int32_t result;
    // 24 bytes are three pages, so after a shorter READ_PAGES this gives RESULT_FAILED and leaves
    // data untouched.
    const uint8_t* d = replyData(port, READ_PAGES, 0, 24, &result);
    if (d && data) std::memcpy(data, d, 24);
    return result;
}

int32_t CSerialRequestToppan::ic_response_get_header1(int32_t port, uint16_t* value) {
    int32_t result;
    const uint8_t* d = replyData(port, READ_VALUE, 0, 2, &result);
    if (d && value) *value = be16(d);
    return result;
}

int32_t CSerialRequestToppan::ic_response_get_header2(int32_t port, uint16_t* code0, uint16_t* code1, uint32_t* zero,
                                                      uint32_t* serial) {
    int32_t result;
    const uint8_t* d = replyData(port, READ_PAGES, 0, 24, &result);
    if (!d) return result;
    // The first three values come from bytes 0 to 7 and the last from bytes 20 to 23; bytes 8 to
    // 19 are not handed out.
    if (code0) *code0 = be16(d);
    if (code1) *code1 = be16(d + 2);
    if (zero) *zero = be32(d + 4);
    if (serial) *serial = be32(d + 20);
    return result;
}

int32_t CSerialRequestToppan::ic_response_get_read_pages(int32_t port, uint8_t data[160]) {
    int32_t result;
    // 160 bytes are 20 pages. A 3-page reply fails here although its command matches, because it
    // is too short.
    const uint8_t* d = replyData(port, READ_PAGES, 0, 160, &result);
    if (d && data) std::memcpy(data, d, 160);
    return result;
}

uint16_t CSerialRequestToppan::ic_response_get_pointer(int32_t port) {
    return CSerialRW::validPort(port) ? m_g_write_pointer[port] : 0;
}

uint16_t CSerialRequestToppan::ic_response_increment_pointer(int32_t port, uint16_t pages) {
    if (!CSerialRW::validPort(port)) return 0;
    // Wraps at 16 bits as ic_request_PT_MV does: 65535 moved by 2 becomes 1. A returned 0 can mean
    // an invalid port as well as a pointer at 0.
    m_g_write_pointer[port] = static_cast<uint16_t>(m_g_write_pointer[port] + pages);
    return m_g_write_pointer[port];
}
