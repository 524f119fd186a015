// Fuzz target: any bytes as the card reader's reply on the serial line. The
// first byte picks the command sent (and for READ_PAGES the page count), the
// second how the bytes arrive (pieces of 1 to 16 bytes a frame); the rest is
// the reply. The line's collection, the reply check and every reader must
// stay inside what arrived, and a reply judged good must be exactly the
// command's length with a right check byte.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "game/data/SerialManager.h"
#include "game/data/SerialRequest.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

// A line that takes every byte and hands in the fuzz bytes a piece a frame.
class ScriptedLine final : public CSerialRWWin {
public:
    // The base class is told to check reply packets, so the bytes handed in here pass through its
    // own reply check as they are collected.
    ScriptedLine() : CSerialRWWin(SERIAL_RW_CHECK_RESPONSE_PACKET) {}
    // Each call moves on to the next piece and drops whatever was left unread of the one before. A
    // reply of 10 bytes in pieces of 4 gives 4, 4, 2 and then 0 on every later call.
    int32_t acSciGetRecvSize(int32_t, uint32_t* count) override {
        // Comparing before subtracting keeps the unsigned difference from wrapping once the script
        // is used up.
        size_t n = at_ < size_ ? size_ - at_ : 0;
        if (n > piece_) n = piece_;
        held_.assign(data_ + at_, data_ + at_ + n);
        at_ += n;
        taken_ = 0;
        if (count) *count = static_cast<uint32_t>(n);
        return static_cast<int32_t>(n);
    }
    // Bytes come back as 0 to 255, so -1 can only mean that the current piece is used up; the next
    // piece needs another acSciGetRecvSize call.
    int32_t acSciRecv(int32_t) override { return taken_ < held_.size() ? held_[taken_++] : -1; }

    // Only the pointer is kept, so the reply must outlive the frames that read it. The piece must
    // be at least 1, or at_ would never advance and done() would stay false for a reply that has
    // bytes. A piece still held from an earlier input is replaced at the next size call.
    void script(const uint8_t* data, size_t size, size_t piece) {
        data_ = data;
        size_ = size;
        at_ = 0;
        piece_ = piece;
    }
    // True as soon as the last piece has been handed over, even if its bytes are still unread, and
    // at once for an empty reply.
    bool done() const { return at_ >= size_; }

private:
    const uint8_t* data_ = nullptr;
    size_t size_ = 0, at_ = 0, piece_ = 1;
    std::vector<uint8_t> held_;
    size_t taken_ = 0;
};

// The order matters: the low three bits of an input's first byte index this table, and the seeds
// count on READ_PAGES being entry 5. The modulo where it is used must match the number of entries.
const uint16_t kCommands[] = {
    CSerialRequestToppan::RW_POLLING, CSerialRequestToppan::ANTICOLLISION, CSerialRequestToppan::SELECT,
    CSerialRequestToppan::DECREMENT,  CSerialRequestToppan::READ_VALUE,    CSerialRequestToppan::READ_PAGES,
    CSerialRequestToppan::HALT,       CSerialRequestToppan::RF_ON,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    static CSerialRequestToppan* protocol = new CSerialRequestToppan(CSerialRequest::SERIAL_REQUEST_EXEC_WIN);
    // Runs once for the process, after the protocol object has been made: the line held at that
    // time is deleted and the scripted one takes its place for all later inputs.
    static ScriptedLine* line = [] {
        delete CSerialRequestCommon::cls_serial_rw;
        auto* l = new ScriptedLine;
        CSerialRequestCommon::cls_serial_rw = l;
        return l;
    }();
    const uint16_t command = kCommands[data[0] % 8];
    // The command uses the low three bits and the page count the other five, so 0xA5 (165) is
    // entry 5, READ_PAGES, with 20 pages.
    const uint16_t pages = static_cast<uint16_t>(data[0] >> 3);   // 0..31
    const uint8_t* reply = data + 2;
    const size_t n = size - 2;

    const int32_t verdict = CSerialRequestToppan::check_packet_data(command, reply, static_cast<uint32_t>(n), pages);
    fuzz::require(verdict >= 0 && verdict <= 2);
    if (verdict == 0) {
        // Seven bytes frame every reply: two each for code, length and status, and one check byte.
        // READ_PAGES adds 8 a page, so 20 pages make 167; the commands that fall through to 15
        // carry 8 bytes of data.
        uint32_t expected = command == CSerialRequestToppan::READ_PAGES ? 7u + 8u * pages
                            : command == CSerialRequestToppan::RW_POLLING || command == CSerialRequestToppan::HALT ||
                                      command == CSerialRequestToppan::RF_ON
                                ? 7u
                                : 15u;
        uint8_t x = 0;
        // Written as i + 1 < n because n - 1 would wrap for an empty reply.
        for (size_t i = 0; i + 1 < n; ++i) x ^= reply[i];
        // The length test has to come first: it proves n is at least 7 before reply[n - 1] is
        // read.
        fuzz::require(n == expected && x == reply[n - 1]);
    }

    // The same bytes through the line, a piece a frame.
    CSerialRWCommon::ic_request_clear(0, 0);
    int32_t sent = 1;
    const uint8_t id[8] = {};
    switch (command) {
    case CSerialRequestToppan::RW_POLLING: sent = protocol->ic_request_RW_POLLING(0); break;
    case CSerialRequestToppan::ANTICOLLISION: sent = protocol->ic_request_ANTICOLLISION(0); break;
    case CSerialRequestToppan::SELECT: sent = protocol->ic_request_SELECT(0, id); break;
    case CSerialRequestToppan::DECREMENT: sent = protocol->ic_request_DECREMENT(0, 1, 5, 1); break;
    case CSerialRequestToppan::READ_VALUE: sent = protocol->ic_request_READ_VALUE(0, 1, 5); break;
    case CSerialRequestToppan::READ_PAGES: sent = protocol->ic_request_READ_PAGES(0, 1, 8, pages); break;
    case CSerialRequestToppan::HALT: sent = protocol->ic_request_HALT(0, 1); break;
    default: sent = protocol->ic_request_RF_ON(0); break;
    }
    // The request must be accepted for every page count from 0 to 31, before any reply byte is
    // offered.
    fuzz::require(sent == 0);
    line->script(reply, n, 1 + data[1] % 16);
    // The limit ends the loop when the line stops asking for bytes, since done() only advances
    // through its size calls.
    for (int frame = 0; frame < 1000 && !line->done(); ++frame) line->ser_ic_ctrl(0, 1);
    // One more frame, because done() already turns true when the last piece is handed over.
    line->ser_ic_ctrl(0, 1);

    const CSerialRWCommon::IC_CTRL& c = CSerialRWCommon::m_ic_ctrl[0];
    fuzz::require(c.replyLength <= c.replyCapacity && CSerialRWCommon::m_ser_ctrl[0].replyLength < 512);
    // Each reader writes no more than its field and reads inside the reply.
    struct Guarded {
        // 160 bytes is the largest field read below, 20 pages of 8, and the 8 behind it are a
        // fence. A request for 31 pages can bring 248 bytes of data, so the page reader has to
        // stop at its field's end.
        uint8_t bytes[160 + 8];
        Guarded() { std::memset(bytes, 0xA5, sizeof bytes); }
        bool intact(size_t from) const {
            for (size_t i = from; i < sizeof bytes; ++i)
                if (bytes[i] != 0xA5) return false;
            return true;
        }
    };
    Guarded id8, h24, p160;
    CSerialRequest::IC_RESPONSE_ERR err{};
    uint16_t handle = 0, value = 0, code0 = 0, code1 = 0;
    uint32_t zero = 0, serial = 0;
    // All the readers run whatever the command was, so each also meets replies shaped for another
    // command.
    protocol->ic_response_get_normal(0, &err);
    protocol->ic_response_get_req2(0, &err, id8.bytes);
    protocol->ic_response_get_select(0, &err, &handle);
    protocol->ic_response_get_header0(0, h24.bytes);
    protocol->ic_response_get_header1(0, &value);
    protocol->ic_response_get_header2(0, &code0, &code1, &zero, &serial);
    protocol->ic_response_get_read_pages(0, p160.bytes);
    fuzz::require(id8.intact(8) && h24.intact(24) && p160.intact(160));
    return 0;
}

extern "C" void courtsideFuzzSeeds(std::vector<std::string>* seeds) {
    auto reply = [](uint8_t selector, uint8_t piece, uint16_t command, uint16_t status, size_t data) {
        std::string r = {static_cast<char>(selector), static_cast<char>(piece)};
        // The length field counts the status and the data but not the check byte: 160 data bytes
        // give 162, sent high byte first as 00 A2.
        uint16_t code = static_cast<uint16_t>(command + 0x1000);
        std::string body = {static_cast<char>(code >> 8),
                            static_cast<char>(code),
                            static_cast<char>((2 + data) >> 8),
                            static_cast<char>(2 + data),
                            static_cast<char>(status >> 8),
                            static_cast<char>(status)};
        for (size_t i = 0; i < data; ++i) body.push_back(static_cast<char>(i * 13));
        char x = 0;
        // The check byte covers the reply alone; the selector and piece bytes are put in front
        // afterwards.
        for (char c : body) x = static_cast<char>(x ^ c);
        body.push_back(x);
        return r + body;
    };
    seeds->push_back(reply(0, 3, 0x0010, 0x0000, 0));
    seeds->push_back(reply(1, 5, 0x0021, 0x8000, 8));
    seeds->push_back(reply(2, 16, 0x0022, 0x0001, 8));
    // The page count in the selector must agree with the data: 20 pages go with 160 bytes here,
    // and 3 pages with 24 in the next seed.
    seeds->push_back(reply(5 | (20 << 3), 7, 0x0034, 0x0000, 160));
    seeds->push_back(reply(5 | (3 << 3), 1, 0x0034, 0x0000, 24));
    seeds->push_back(reply(4, 2, 0x0033, 0xFFFF, 8));
}
