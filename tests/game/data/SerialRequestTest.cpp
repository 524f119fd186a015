// The card reader's frames, the reply check and the reply readers.
#include <gtest/gtest.h>

#include <cstring>

#include "game/data/SerialManager.h"
#include "game/data/SerialRequest.h"
#include "tests/game/data/PtyLines.h"

namespace {

using cardtest::Bytes;
using cardtest::PtyLines;
using cardtest::reply;
using Rw = CSerialRWCommon;
using Toppan = CSerialRequestToppan;

// The frame on the line after a command was stacked, through the back end
// that sends nothing.
class Frames : public ::testing::Test {
protected:
    // Reads the port's static frame buffer, which keeps the last frame after it was sent. A
    // refused request leaves the earlier frame in place, so a test has to check the return value
    // too.
    Bytes sent(int32_t port = 0) {
        const Rw::SER_CTRL& line = Rw::m_ser_ctrl[port];
        return Bytes(line.frame, line.frame + line.frameLength);
    }
    // No reply ever comes through this back end, so a port stays busy after a command and has to
    // be cleared before the next one can be stacked.
    void idle(int32_t port = 0) { Rw::ic_request_clear(port, 0); }
    Toppan protocol_{CSerialRequest::SERIAL_REQUEST_EXEC_WIN};
};

// The check byte is the XOR of all bytes before it, so callers pass the frame's size less one.
uint8_t xorOf(const Bytes& b, size_t n) {
    uint8_t x = 0;
    for (size_t i = 0; i < n; ++i) x ^= b[i];
    return x;
}

TEST_F(Frames, EachCommandsBytes) {
    const uint8_t id[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const uint8_t page[8] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7};
    struct Case {
        const char* what;
        // A plain function pointer, which the lambdas in the table convert to because they capture
        // nothing. All take the id and the page so that one loop can call them, whether they use
        // them or not.
        int32_t (*send)(Toppan&, const uint8_t*, const uint8_t*);
        Bytes head;   // the frame without its check byte
    };
    // Each frame is two bytes of command, two bytes of data length and the data, high byte first.
    // The data is filled up with zeros to a multiple of 8: HALT carries just the two bytes 0x1234
    // but has a length of 8, and WRITE carries 2 bytes of handle, a page number at its own offset
    // and 8 bytes of page, in 16.
    const Case cases[] = {
        {"RW_POLLING", [](Toppan& t, const uint8_t*, const uint8_t*) { return t.ic_request_RW_POLLING(0); },
         {0x00, 0x10, 0x00, 0x00}},
        {"CHANGE_BAUDRATE 38400",
         [](Toppan& t, const uint8_t*, const uint8_t*) { return t.ic_request_CHANGE_BAUDRATE(0, true); },
         {0x00, 0x11, 0x00, 0x08, 0x00, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {"CHANGE_BAUDRATE 9600",
         [](Toppan& t, const uint8_t*, const uint8_t*) { return t.ic_request_CHANGE_BAUDRATE(0, false); },
         {0x00, 0x11, 0x00, 0x08, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {"RF_ON", [](Toppan& t, const uint8_t*, const uint8_t*) { return t.ic_request_RF_ON(0); },
         {0x00, 0x14, 0x00, 0x00}},
        {"RF_OFF", [](Toppan& t, const uint8_t*, const uint8_t*) { return t.ic_request_RF_OFF(0); },
         {0x00, 0x15, 0x00, 0x00}},
        {"RW_RESET", [](Toppan& t, const uint8_t*, const uint8_t*) { return t.ic_request_RW_RESET(0); },
         {0x00, 0x16, 0x00, 0x00}},
        {"REQUEST", [](Toppan& t, const uint8_t*, const uint8_t*) { return t.ic_request_REQUEST(0, 1); },
         {0x00, 0x20, 0x00, 0x08, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {"ANTICOLLISION", [](Toppan& t, const uint8_t*, const uint8_t*) { return t.ic_request_ANTICOLLISION(0); },
         {0x00, 0x21, 0x00, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"SELECT", [](Toppan& t, const uint8_t* i, const uint8_t*) { return t.ic_request_SELECT(0, i); },
         {0x00, 0x22, 0x00, 0x08, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"WRITE", [](Toppan& t, const uint8_t*, const uint8_t* p) { return t.ic_request_WRITE(0, 0xBEEF, 9, p); },
         {0x00, 0x25, 0x00, 0x10, 0xBE, 0xEF, 0x00, 0x00, 0x00, 0x09, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7,
          0x00, 0x00}},
        {"DECREMENT",
         [](Toppan& t, const uint8_t*, const uint8_t*) { return t.ic_request_DECREMENT(0, 0x1234, 5, 1); },
         {0x00, 0x26, 0x00, 0x08, 0x12, 0x34, 0x00, 0x05, 0x00, 0x01, 0x00, 0x00}},
        {"HALT", [](Toppan& t, const uint8_t*, const uint8_t*) { return t.ic_request_HALT(0, 0x1234); },
         {0x00, 0x27, 0x00, 0x08, 0x12, 0x34, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {"READ_VALUE", [](Toppan& t, const uint8_t*, const uint8_t*) { return t.ic_request_READ_VALUE(0, 0x1234, 5); },
         {0x00, 0x33, 0x00, 0x08, 0x12, 0x34, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00}},
        {"READ_PAGES",
         [](Toppan& t, const uint8_t*, const uint8_t*) { return t.ic_request_READ_PAGES(0, 0x1234, 8, 20); },
         {0x00, 0x34, 0x00, 0x08, 0x12, 0x34, 0x00, 0x08, 0x00, 0x14, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        idle();
        ASSERT_EQ(c.send(protocol_, id, page), 0) << c.what;
        Bytes f = sent();
        ASSERT_EQ(f.size(), c.head.size() + 1) << c.what;
        EXPECT_EQ(Bytes(f.begin(), f.end() - 1), c.head) << c.what;
        EXPECT_EQ(f.back(), xorOf(f, f.size() - 1)) << c.what;
    }
    idle();
    ASSERT_EQ(protocol_.ic_request_RW_POLLING(0), 0);
    // The XOR of 0x00, 0x10, 0x00 and 0x00 is 0x10, the last byte.
    EXPECT_EQ(sent(), (Bytes{0x00, 0x10, 0x00, 0x00, 0x10}));
    // READ_PAGES says how many pages its reply carries.
    idle();
    ASSERT_EQ(protocol_.ic_request_READ_PAGES(0, 1, 8, 20), 0);
    // The count is kept with the request because the length of the reply depends on it: 20 pages
    // make 160 bytes of data.
    EXPECT_EQ(Rw::m_ic_ctrl[0].pages, 20u);
}

TEST_F(Frames, WritePagesUpToTheFrameSize) {
    // One page more than a frame can hold, so that the refused request of 31 pages at the end
    // still has a full buffer to read from.
    uint8_t data[8 * 31];
    for (size_t i = 0; i < sizeof data; ++i) data[i] = static_cast<uint8_t>(i * 3 + 1);
    ASSERT_EQ(protocol_.ic_request_WRITE_PAGES(0, 0x0102, 28, 20, data), 0);
    Bytes f = sent();
    ASSERT_EQ(f.size(), 4u + 8 + 160 + 1);
    // The length 0xA8 is 168: 2 bytes each for handle, first page and count, 160 bytes of pages
    // and 2 zeros at the end. With the 4 bytes before it and the check byte the frame has 173
    // bytes.
    EXPECT_EQ(Bytes(f.begin(), f.begin() + 10), (Bytes{0x00, 0x35, 0x00, 0xA8, 0x01, 0x02, 0x00, 0x1C, 0x00, 0x14}));
    EXPECT_EQ(Bytes(f.begin() + 10, f.begin() + 170), Bytes(data, data + 160));
    EXPECT_EQ(f[170], 0);
    EXPECT_EQ(f[171], 0);
    EXPECT_EQ(f.back(), xorOf(f, f.size() - 1));

    // 30 pages make a frame of 253 bytes; one page more passes the 254
    // and nothing goes out.
    idle();
    // 4 + 8 + 240 + 1 = 253 bytes. With 31 pages it would be 261.
    ASSERT_EQ(protocol_.ic_request_WRITE_PAGES(0, 1, 8, 30, data), 0);
    EXPECT_EQ(sent().size(), 253u);
    // Stacked by hand: a frame of exactly 254 bytes stands, a byte more
    // leaves it incomplete and it is not sent.
    idle();
    // 2 bytes of command, these 251 and the check byte make exactly 254.
    uint8_t fill[251] = {};
    ASSERT_EQ(protocol_.ic_request_stack_start16(0, Toppan::RW_POLLING), 0);
    EXPECT_EQ(protocol_.ic_request_stack_strm(0, fill, sizeof fill), 0);
    EXPECT_EQ(protocol_.ic_request_stack_uint8(0, protocol_.ic_request_calc_bcc(0)), 0);
    EXPECT_EQ(Rw::m_ic_ctrl[0].frameLength, 254u);
    // Stacking past the limit returns 1, and ic_request_stack_end then refuses the frame as well,
    // so a caller that ignored the first error still sends nothing.
    EXPECT_EQ(protocol_.ic_request_stack_uint8(0, 0), 1);
    EXPECT_EQ(CSerialRequestCommon::cls_serial_rw->ic_request_stack_end(0), 1);

    idle();
    // Set to 0 by hand, because the buffer keeps the last frame sent; if the refused request did
    // go out, the length would show it.
    Rw::m_ser_ctrl[0].frameLength = 0;
    EXPECT_NE(protocol_.ic_request_WRITE_PAGES(0, 1, 8, 31, data), 0);
    // A refused request leaves the port idle, so the next command can be stacked without clearing
    // it first.
    EXPECT_EQ(Rw::m_ic_ctrl[0].state, Rw::STATE_IDLE);
    EXPECT_EQ(Rw::m_ic_ctrl[0].frameComplete, 0);
    EXPECT_EQ(Rw::m_ser_ctrl[0].frameLength, 0u);
}

TEST_F(Frames, OneRequestAtATimeButTheRateChange) {
    ASSERT_EQ(protocol_.ic_request_RW_POLLING(0), 0);
    EXPECT_NE(protocol_.ic_request_RF_ON(0), 0);
    // The refused RF_ON must not have touched the frame of the poll that is still waiting.
    EXPECT_EQ(sent(), (Bytes{0x00, 0x10, 0x00, 0x00, 0x10}));
    // The other port is free.
    EXPECT_EQ(protocol_.ic_request_RF_ON(1), 0);
    // The rate change is taken although the poll has had no reply, and its frame replaces the
    // poll's on the line. iccd_dest counts on a rate change when it leaves the line at 9600.
    EXPECT_EQ(protocol_.ic_request_CHANGE_BAUDRATE(0, false), 0);
    EXPECT_EQ(sent()[1], 0x11);
}

// Verdict 0 is a whole and good reply, 1 means the bytes are not the reply yet and 2 that it is
// complete but bad. The line goes on waiting on 1 and fails the request on 2. The length is looked
// at before the status, so a short reply with a bad status gives 1.
TEST(ReplyCheck, Table) {
    Bytes pages20(160, 0x5A);
    struct Case {
        const char* what;
        uint16_t command;
        uint32_t pages;
        Bytes reply;
        int32_t verdict;
    };
    Bytes badXor = reply(Toppan::RW_POLLING, 0);
    badXor.back() ^= 0x80;
    Bytes wrongCommand = reply(Toppan::RW_POLLING, 0);
    wrongCommand[1] = 0x11;
    // The check byte is corrected for the changed command, so the command is the one thing wrong
    // and the verdict cannot come from the XOR.
    wrongCommand.back() ^= 0x10 ^ 0x11;
    Bytes longer = reply(Toppan::RW_POLLING, 0);
    longer.push_back(0);
    // The expected length comes from the page count: 20 pages need 167 bytes, and without the last
    // one the reply is still incomplete. Three pages need 31.
    Bytes short20 = reply(Toppan::READ_PAGES, 0, pages20);
    short20.pop_back();
    const Case cases[] = {
        {"READ_PAGES 20 pages whole", Toppan::READ_PAGES, 20, reply(Toppan::READ_PAGES, 0, pages20), 0},
        {"READ_PAGES a byte short", Toppan::READ_PAGES, 20, short20, 1},
        {"READ_PAGES 3 pages", Toppan::READ_PAGES, 3, reply(Toppan::READ_PAGES, 0, Bytes(24)), 0},
        {"ANTICOLLISION 0x8003", Toppan::ANTICOLLISION, 0, reply(Toppan::ANTICOLLISION, 0x8003, Bytes(8)), 2},
        {"ANTICOLLISION 0x8000", Toppan::ANTICOLLISION, 0, reply(Toppan::ANTICOLLISION, 0x8000, Bytes(8)), 0},
        {"ANTICOLLISION short with a bad status", Toppan::ANTICOLLISION, 0, reply(Toppan::ANTICOLLISION, 0x8003), 1},
        {"SELECT", Toppan::SELECT, 0, reply(Toppan::SELECT, 0x0001, Bytes(8)), 0},
        {"DECREMENT", Toppan::DECREMENT, 0, reply(Toppan::DECREMENT, 0xFFFF, Bytes(8)), 0},
        {"READ_VALUE", Toppan::READ_VALUE, 0, reply(Toppan::READ_VALUE, 0x0050, Bytes(8)), 0},
        {"HALT with data", Toppan::HALT, 0, reply(Toppan::HALT, 0, Bytes(8)), 1},
        {"wrong command", Toppan::RW_POLLING, 0, wrongCommand, 1},
        {"check byte", Toppan::RW_POLLING, 0, badXor, 2},
        {"longer than the reply", Toppan::RW_POLLING, 0, longer, 1},
        {"six bytes", Toppan::RW_POLLING, 0, Bytes(6, 0), 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Toppan::check_packet_data(c.command, c.reply.data(), static_cast<uint32_t>(c.reply.size()), c.pages),
                  c.verdict)
            << c.what;
    // The statuses that pass the check. Each reply is 7 bytes with a right check byte, so the
    // status alone decides the verdict, and the temporary reply lives until the call has returned.
    for (uint16_t status : {0x0000, 0x0001, 0x0020, 0x0030, 0x0040, 0x0050, 0x8000, 0x800E, 0xFFFF})
        EXPECT_EQ(Toppan::check_packet_data(Toppan::RF_ON, reply(Toppan::RF_ON, status).data(), 7, 0), 0) << status;
    for (uint16_t status : {0x0002, 0x8001, 0x800C, 0xFFFE})
        EXPECT_EQ(Toppan::check_packet_data(Toppan::RF_ON, reply(Toppan::RF_ON, status).data(), 7, 0), 2) << status;
}

// The readers, over replies that came through a line.
class Readers : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(lines_.ok());
        // The request's state is static, and one left waiting by an earlier test would make the
        // sends below fail.
        ASSERT_EQ(Rw::m_ic_ctrl[0].state, 0);
        ASSERT_EQ(CSerialRequestCommon::cls_serial_rw->ser_ic_init(0), 0);
    }
    // Sends a command, answers it with r and steps the line once.
    template <typename Send>
    void answered(Send send, const Bytes& r) {
        ASSERT_EQ(send(), 0);
        // The command is thrown away so that only the next one is on the line later. One step is
        // enough because the replies used here are shorter than the 255 bytes it can take in.
        lines_.take(0);
        lines_.put(0, r);
        CSerialRequestCommon::cls_serial_rw->ser_ic_ctrl(0, 1);
    }
    PtyLines lines_;
    Toppan protocol_{CSerialRequest::SERIAL_REQUEST_EXEC_UNIX};
};

TEST_F(Readers, FieldsOfEachReply) {
    Bytes id = {0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8};
    answered([&] { return protocol_.ic_request_ANTICOLLISION(0); }, reply(Toppan::ANTICOLLISION, 0x0001, id));
    CSerialRequest::IC_RESPONSE_ERR err{};
    uint8_t got[160] = {};
    // The reader for ANTICOLLISION copies the 8 bytes of id after the status. Reading does not use
    // the reply up, so ic_response_get_normal and the refused readers below look at the same one.
    ASSERT_EQ(protocol_.ic_response_get_req2(0, &err, got), 0);
    EXPECT_EQ(Bytes(got, got + 8), id);
    EXPECT_EQ(err.status, 0x0001);
    ASSERT_EQ(protocol_.ic_response_get_normal(0, &err), 0);
    EXPECT_EQ(err.known, 1);
    // Another command's reader refuses this reply.
    uint16_t handle = 0;
    EXPECT_EQ(protocol_.ic_response_get_select(0, &err, &handle), 2);
    EXPECT_EQ(protocol_.ic_response_get_read_pages(0, got), 2);

    answered([&] { return protocol_.ic_request_SELECT(0, id.data()); },
             reply(Toppan::SELECT, 0, {0xAB, 0xCD, 0, 0, 0, 0, 0, 0}));
    ASSERT_EQ(protocol_.ic_response_get_select(0, &err, &handle), 0);
    // The handle is the first two data bytes, high byte first; the later commands carry it to name
    // the selected card.
    EXPECT_EQ(handle, 0xABCD);

    answered([&] { return protocol_.ic_request_READ_VALUE(0, handle, 5); },
             reply(Toppan::READ_VALUE, 0, {0x12, 0x34, 0, 0, 0, 0, 0, 0}));
    uint16_t value = 0;
    ASSERT_EQ(protocol_.ic_response_get_header1(0, &value), 0);
    EXPECT_EQ(value, 0x1234);

    Bytes header(24);
    for (size_t i = 0; i < header.size(); ++i) header[i] = static_cast<uint8_t>(0x10 + i);
    // Three pages from page 4 are the 24 bytes of the header. Each byte is 0x10 plus its offset,
    // so a value read shows where it came from.
    answered([&] { return protocol_.ic_request_READ_PAGES(0, handle, 4, 3); }, reply(Toppan::READ_PAGES, 0, header));
    uint16_t code0 = 0, code1 = 0;
    uint32_t zero = 0, serial = 0;
    ASSERT_EQ(protocol_.ic_response_get_header2(0, &code0, &code1, &zero, &serial), 0);
    EXPECT_EQ(code0, 0x1011);
    EXPECT_EQ(code1, 0x1213);
    EXPECT_EQ(zero, 0x14151617u);
    // 0x24 is 0x10 + 20, so the serial is the four bytes from offset 20, while the codes and the
    // zero field fill the first eight.
    EXPECT_EQ(serial, 0x24252627u);
    ASSERT_EQ(protocol_.ic_response_get_header0(0, got), 0);
    EXPECT_EQ(Bytes(got, got + 24), header);
    // Three pages are not the twenty a page read gives.
    EXPECT_EQ(protocol_.ic_response_get_read_pages(0, got), 2);
}

TEST_F(Readers, OnlyInsideTheReplyReceived) {
    // Without the packet check any reply is taken, however short.
    CSerialRWCommon::m_check_serial_type = CSerialRW::SERIAL_RW_CHECK_RESPONSE_NONE;
    // The command, a length of 2, the status and a check byte, then one byte too many. The id
    // would need 8 bytes after the status, so ic_response_get_req2 has to refuse with 2 rather
    // than read past the 8 bytes received. The plain reader needs just the status and succeeds.
    answered([&] { return protocol_.ic_request_ANTICOLLISION(0); }, {0x10, 0x21, 0x00, 0x02, 0x00, 0x00, 0x33, 0x01});
    ASSERT_EQ(Rw::m_ic_ctrl[0].result, Rw::RESULT_DONE);
    EXPECT_EQ(Rw::m_ic_ctrl[0].replyLength, 8u);
    uint8_t id[8] = {};
    CSerialRequest::IC_RESPONSE_ERR err{};
    EXPECT_EQ(protocol_.ic_response_get_req2(0, &err, id), 2);
    EXPECT_EQ(protocol_.ic_response_get_normal(0, &err), 0);
    // 100 bytes of data where 160 were asked for. Without the check the reply counts as done, so
    // the length has to be tested again by the reader before it copies.
    answered([&] { return protocol_.ic_request_READ_PAGES(0, 1, 8, 20); }, reply(Toppan::READ_PAGES, 0, Bytes(100)));
    uint8_t pages[160];
    EXPECT_EQ(protocol_.ic_response_get_read_pages(0, pages), 2);
    // Busy while the reply has not come.
    ASSERT_EQ(protocol_.ic_request_RW_POLLING(0), 0);
    // 1 is still busy and 2 is a reply that does not fit, so a caller can wait on the one and give
    // up on the other.
    EXPECT_EQ(protocol_.ic_response_get_normal(0, &err), 1);
}

// The pointer is a number kept for each port, so setting and moving it works through the back end
// that sends nothing. Moving it returns the new value, 8 + 20 = 28, and port 1 is not affected.
TEST(PagePointer, SetMovedAndCompared) {
    Toppan protocol(CSerialRequest::SERIAL_REQUEST_EXEC_WIN);
    EXPECT_EQ(protocol.ic_request_PT_MV(0, 8), 0);
    EXPECT_EQ(protocol.ic_response_get_pointer(0), 8);
    EXPECT_EQ(protocol.ic_response_increment_pointer(0, 20), 28);
    EXPECT_EQ(protocol.ic_response_get_pointer(1), 0);
    EXPECT_EQ(protocol.ic_request_PT_ST(0), 0);
    EXPECT_EQ(protocol.ic_response_get_pointer(0), 0);
    // 0xFFFF is compared as if it were 128, whichever side it stands on: 127 comes before it and
    // 129 after it.
    EXPECT_EQ(CSerialManagerCommon::cmp_pointer(0xFFFF, 128), 0);
    EXPECT_LT(CSerialManagerCommon::cmp_pointer(127, 0xFFFF), 0);
    EXPECT_GT(CSerialManagerCommon::cmp_pointer(129, 0xFFFF), 0);
    EXPECT_EQ(CSerialManagerCommon::cmp_pointer(13, 13), 0);
}

}  // namespace
