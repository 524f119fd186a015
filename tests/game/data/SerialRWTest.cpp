// The card readers' serial lines on pseudo-terminals: the line settings and
// their restore, replies joined over frames, and the request's errors.
#include <gtest/gtest.h>
#include <termios.h>

#include "game/data/SerialRW.h"
#include "game/data/SerialRequest.h"
#include "tests/game/data/PtyLines.h"

namespace {

using cardtest::Bytes;
using cardtest::PtyLines;
using cardtest::reply;
using Rw = CSerialRWCommon;

// Drives one serial line frame by frame, with the test itself as the reader at the other end.
// protocol_ is declared after lines_, so the pseudo-terminals are there before the back end is
// chosen and are destroyed after it. Choosing the Unix back end sets the shared object that rw()
// returns.
class SerialLine : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(lines_.ok());
        ASSERT_EQ(rw()->ser_ic_init(0), 0);
    }
    CSerialRWCommon* rw() { return CSerialRequestCommon::cls_serial_rw; }
    void step(int n = 1) {
        // One call is one frame: it sends what is still unsent, takes in what has arrived and
        // counts towards the time-out.
        for (int i = 0; i < n; ++i) rw()->ser_ic_ctrl(0, 1);
    }
    const Rw::IC_CTRL& request() { return Rw::m_ic_ctrl[0]; }

    PtyLines lines_;
    CSerialRequestToppan protocol_{CSerialRequest::SERIAL_REQUEST_EXEC_UNIX};
};

TEST_F(SerialLine, SettingsAtEachRateAndTheirRestore) {
    // lines_.asked holds the settings the code asked for, while settings(0) reads back what the
    // terminal has. Both are checked, since a terminal need not take over everything asked of it.
    termios t = lines_.asked;
    EXPECT_EQ(t.c_iflag, static_cast<tcflag_t>(IGNBRK | BRKINT | INPCK));
    EXPECT_EQ(t.c_oflag, 0u);
    // CSTOPB is in the mask but not in the expected value, so this also checks that one stop bit
    // is used.
    EXPECT_EQ(t.c_cflag & (CSIZE | CREAD | PARENB | CLOCAL | CSTOPB), static_cast<tcflag_t>(CS8 | CREAD | PARENB | CLOCAL));
    EXPECT_EQ(t.c_lflag, static_cast<tcflag_t>(NOFLSH));
    EXPECT_EQ(t.c_cc[VTIME], 30);
    EXPECT_EQ(t.c_cc[VMIN], 1);
    EXPECT_EQ(cfgetispeed(&t), static_cast<speed_t>(B9600));
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B9600));
    t = lines_.settings(0);
    EXPECT_EQ(cfgetispeed(&t), static_cast<speed_t>(B9600));
    EXPECT_EQ(rw()->ser_ic_get_baudrate(0), 0);

    EXPECT_EQ(rw()->ser_ic_change_baudrate(0, true), 0);
    EXPECT_EQ(rw()->ser_ic_get_baudrate(0), 1);
    t = lines_.settings(0);
    EXPECT_EQ(cfgetispeed(&t), static_cast<speed_t>(B38400));
    EXPECT_EQ(t.c_lflag, static_cast<tcflag_t>(NOFLSH));

    // Closing puts back the local modes and drops CLOCAL but leaves the speed at 38400. The
    // descriptor becomes -1, which is how the second close below is recognised.
    EXPECT_EQ(rw()->ser_ic_dest(0), 0);
    EXPECT_EQ(CSerialRWUnix::m_ic_port_fd[0], -1);
    t = lines_.asked;
    EXPECT_EQ(t.c_lflag, static_cast<tcflag_t>(ISIG | ICANON | FLUSHO));
    EXPECT_EQ(t.c_cflag & (CSIZE | CREAD | PARENB | CLOCAL), static_cast<tcflag_t>(CS8 | CREAD | PARENB));
    EXPECT_EQ(t.c_cc[VTIME], 0);
    EXPECT_EQ(t.c_cc[VMIN], 1);
    EXPECT_EQ(cfgetispeed(&t), static_cast<speed_t>(B38400));
    // A closed line is not closed twice.
    EXPECT_EQ(rw()->ser_ic_dest(0), -1);
}

TEST_F(SerialLine, AFailedRateChangeKeepsTheRate) {
    lines_.failSettings = true;
    EXPECT_EQ(rw()->ser_ic_change_baudrate(0, true), -2);
    EXPECT_EQ(rw()->ser_ic_get_baudrate(0), 0);
    termios t = lines_.settings(0);
    EXPECT_EQ(cfgetispeed(&t), static_cast<speed_t>(B9600));
    lines_.failSettings = false;
    EXPECT_EQ(rw()->ser_ic_change_baudrate(0, true), 0);
    lines_.failSettings = true;
    // The same failure on the way back from 38400: the remembered rate follows only a change that
    // succeeded.
    EXPECT_EQ(rw()->ser_ic_change_baudrate(0, false), -2);
    EXPECT_EQ(rw()->ser_ic_get_baudrate(0), 1);
}

TEST_F(SerialLine, AReplyInPiecesIsJoinedOverFrames) {
    ASSERT_EQ(protocol_.ic_request_READ_PAGES(0, 0x0102, 8, 20), 0);
    EXPECT_EQ(lines_.take(0), (Bytes{0x00, 0x34, 0x00, 0x08, 0x01, 0x02, 0x00, 0x08, 0x00, 0x14, 0x00, 0x00, 0x23}));
    Bytes pages(160);
    for (size_t i = 0; i < pages.size(); ++i) pages[i] = static_cast<uint8_t>(i * 7);
    Bytes r = reply(0x0034, 0x0000, pages);
    ASSERT_EQ(r.size(), 167u);
    // The reply is 160 bytes of data and 7 around them. The cuts fall inside the leading fields,
    // inside the data and just before the check byte, so after 166 bytes the request still has to
    // be busy.
    const size_t cuts[] = {0, 5, 90, 166, 167};
    for (size_t i = 0; i + 1 < std::size(cuts); ++i) {
        EXPECT_EQ(request().result, Rw::RESULT_BUSY) << i;
        lines_.put(0, Bytes(r.begin() + cuts[i], r.begin() + cuts[i + 1]));
        step();
    }
    EXPECT_EQ(request().result, Rw::RESULT_DONE);
    EXPECT_EQ(request().state, Rw::STATE_IDLE);
    uint8_t got[160];
    ASSERT_EQ(protocol_.ic_response_get_read_pages(0, got), 0);
    EXPECT_EQ(Bytes(got, got + 160), pages);
}

TEST_F(SerialLine, NoReplyEndsTheRequestAtFrame101) {
    ASSERT_EQ(protocol_.ic_request_RW_POLLING(0), 0);
    step(100);
    EXPECT_EQ(request().result, Rw::RESULT_BUSY);
    step();
    EXPECT_EQ(request().result, Rw::RESULT_FAILED);
    EXPECT_EQ(request().error, Rw::ERROR_NO_REPLY);
}

TEST_F(SerialLine, AReaderThatStopsReadingEndsTheRequestAfterFiveSends) {
    lines_.fill(0);
    // Counted from here so that refusals met while filling the line are left out. The request
    // itself tries the first send and each of the four steps tries again, which gives five.
    lines_.refusedSends = 0;
    ASSERT_EQ(protocol_.ic_request_RW_POLLING(0), 0);
    step(3);
    EXPECT_EQ(request().result, Rw::RESULT_BUSY);
    EXPECT_EQ(request().state, Rw::STATE_SEND);
    step();
    EXPECT_EQ(request().result, Rw::RESULT_FAILED);
    EXPECT_EQ(request().error, Rw::ERROR_SEND);
    EXPECT_EQ(lines_.refusedSends, 5u);
}

TEST_F(SerialLine, ARepliedLengthOf512IsDropped) {
    // Zero bytes never make a reply of RW_POLLING, so they pile up.
    struct Case {
        size_t bytes;
        uint8_t result;
        uint8_t error;
    };
    for (const Case& c : {Case{511, Rw::RESULT_BUSY, Rw::ERROR_NONE}, Case{512, Rw::RESULT_FAILED, Rw::ERROR_TOO_LONG}}) {
        ASSERT_EQ(rw()->ser_ic_init(0), 0);
        lines_.take(0);
        ASSERT_EQ(protocol_.ic_request_RW_POLLING(0), 0);
        lines_.put(0, Bytes(c.bytes, 0));
        // A step takes in at most 255 bytes, so three are needed: 255 + 255 + 1 make 511, which is
        // kept, and 255 + 255 + 2 make 512, which is dropped with the length set back to 0.
        step(3);
        EXPECT_EQ(request().result, c.result) << c.bytes;
        EXPECT_EQ(request().error, c.error) << c.bytes;
        EXPECT_EQ(Rw::m_ser_ctrl[0].replyLength, c.result == Rw::RESULT_BUSY ? c.bytes : 0u) << c.bytes;
    }
}

TEST_F(SerialLine, TheReceiveBufferTakesAtMost255BytesACall) {
    Bytes sent(300);
    for (size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<uint8_t>(i);
    lines_.put(0, sent);
    Bytes got;
    for (uint32_t expected : {255u, 45u, 0u}) {
        // Starts at a value that is not expected, so the last 0 must have been written by the
        // call. acSciGetRecvSize fetches the bytes and acSciRecv hands them out one by one, with a
        // negative value once none are left.
        uint32_t count = 99;
        rw()->acSciGetRecvSize(0, &count);
        EXPECT_EQ(count, expected);
        for (int32_t b; (b = rw()->acSciRecv(0)) >= 0;) got.push_back(static_cast<uint8_t>(b));
    }
    EXPECT_EQ(got, sent);
}

TEST_F(SerialLine, AReplyWithAWrongCheckByteIsBad) {
    ASSERT_EQ(protocol_.ic_request_RW_POLLING(0), 0);
    Bytes r = reply(0x0010, 0x0000);
    // The length is right and only the check byte is wrong, so the request fails in this very step
    // instead of waiting for more bytes until frame 101.
    r.back() ^= 0x01;
    lines_.put(0, r);
    step();
    EXPECT_EQ(request().result, Rw::RESULT_FAILED);
    EXPECT_EQ(request().error, Rw::ERROR_BAD_REPLY);
}

TEST_F(SerialLine, OnlyPorts0And1) {
    // Each call refuses a bad port with its own value, and ser_ic_get_baudrate gives 0, the same
    // as for a line at 9600. The static arrays hold two ports, so the port has to be checked
    // before it is used as an index.
    for (int32_t port : {-1, 2, 1000}) {
        EXPECT_EQ(rw()->ser_ic_init(port), -1);
        EXPECT_EQ(rw()->ser_ic_change_baudrate(port, true), -2);
        EXPECT_EQ(rw()->ser_ic_get_baudrate(port), 0);
        EXPECT_EQ(rw()->ser_ic_port_init(port), -1);
        EXPECT_EQ(rw()->ser_ic_dest(port), -1);
        EXPECT_EQ(rw()->ic_request_stack_end(port), 1);
        EXPECT_EQ(rw()->serial_send(port, reinterpret_cast<const uint8_t*>("x"), 1), 1);
        EXPECT_EQ(protocol_.ic_request_RW_POLLING(port), 1);
        CSerialRequest::IC_RESPONSE_ERR err{};
        EXPECT_EQ(protocol_.ic_response_get_normal(port, &err), Rw::RESULT_FAILED);
        rw()->ser_ic_ctrl(port, 1);
    }
    EXPECT_EQ(rw()->ser_ic_init(1), 0);
}

TEST(SerialLineWithout, TheDoNothingBackEnd) {
    CSerialRequestToppan protocol(CSerialRequest::SERIAL_REQUEST_EXEC_WIN);
    CSerialRWCommon* rw = CSerialRequestCommon::cls_serial_rw;
    ASSERT_NE(dynamic_cast<CSerialRWWin*>(rw), nullptr);
    EXPECT_EQ(rw->ser_ic_init(0), -1);
    // Opening fails here, yet rate changes and sends report success and the rate reads as 1 even
    // after 9600 was asked for. Requests therefore run their usual course up to the time-out at
    // frame 101.
    EXPECT_EQ(rw->ser_ic_change_baudrate(0, false), 0);
    EXPECT_EQ(rw->ser_ic_get_baudrate(0), 1);
    EXPECT_EQ(rw->serial_send(0, reinterpret_cast<const uint8_t*>("abc"), 3), 0);
    // A request goes out without going anywhere and is never answered.
    ASSERT_EQ(protocol.ic_request_RW_POLLING(0), 0);
    for (int i = 0; i < 100; ++i) rw->ser_ic_ctrl(0, 1);
    EXPECT_EQ(Rw::m_ic_ctrl[0].result, Rw::RESULT_BUSY);
    rw->ser_ic_ctrl(0, 1);
    EXPECT_EQ(Rw::m_ic_ctrl[0].error, Rw::ERROR_NO_REPLY);
}

}  // namespace
