/*
 * Sends request frames to a card reader over two non-blocking serial lines and gathers the replies
 * a step at a time. ic_request_stack_end takes the request set up in the port's m_ic_ctrl and
 * tries a first send; later ser_ic_ctrl calls take in bytes and move the request on until
 * ic_request_clear makes it idle with a result. m_ser_ctrl keeps the frame and the growing reply,
 * while the Unix class below does the byte input and output. ser_ic_init must open a port before
 * anything can go out. The state is static, so instances share it.
 */
#include "game/data/SerialRW.h"

#include <fcntl.h>
#include <termios.h>

#include <cstring>

#include "device/serial/SerialLines.h"
#include "game/data/SerialRequest.h"

CSerialRWCommon::IC_CTRL CSerialRWCommon::m_ic_ctrl[CSerialRW::kPorts];
CSerialRWCommon::SER_CTRL CSerialRWCommon::m_ser_ctrl[CSerialRW::kPorts];
int32_t CSerialRWCommon::m_check_serial_type = CSerialRW::SERIAL_RW_CHECK_RESPONSE_PACKET;

// -1 marks a closed port, because 0 is a valid descriptor.
int32_t CSerialRWUnix::m_ic_port_fd[CSerialRW::kPorts] = {-1, -1};
int32_t CSerialRWUnix::m_g_port_setting[CSerialRW::kPorts] = {kSlowRate, kSlowRate};
uint8_t CSerialRWUnix::m_g_recv_buff[CSerialRW::kPorts][CSerialRWUnix::kRecvBytes];
uint32_t CSerialRWUnix::m_g_recv_size[CSerialRW::kPorts];
// Read index into m_g_recv_buff; it never passes m_g_recv_size.
uint32_t CSerialRWUnix::m_g_recv_taken[CSerialRW::kPorts];

namespace {

const char* const kPortPath[CSerialRW::kPorts] = {"/dev/tts/0", "/dev/tts/1"};

}  // namespace

// ---- request control -----------------------------------------------------------

CSerialRWCommon::CSerialRWCommon(SERIAL_RW_CHECK_RESPONSE_TYPE type) { m_check_serial_type = type; }

void CSerialRWCommon::ic_request_clear(int32_t port, int32_t error) {
    if (!validPort(port)) return;
    IC_CTRL& c = m_ic_ctrl[port];
    c.state = STATE_IDLE;
    c.result = error == 0 ? RESULT_DONE : RESULT_FAILED;
    c.error = static_cast<uint8_t>(error);
}

// Returns 0 once the request is accepted, even if the first send fails: the state then stays
// STATE_SEND and ic_ctrl_request tries again. Returns 1 and changes nothing while another request
// runs or the frame is incomplete, empty or too long.
int32_t CSerialRWCommon::ic_request_stack_end(int32_t port) {
    if (!validPort(port)) return 1;
    IC_CTRL& request = m_ic_ctrl[port];
    SER_CTRL& line = m_ser_ctrl[port];
    if (request.state != STATE_IDLE || !request.frameComplete || request.frame == nullptr ||
        request.frameLength == 0 || request.frameLength > kLineBytes)
        return 1;
    // Retries send from this copy, so the caller's frame buffer is free at once. The reply buffer
    // is different: it is filled when the request ends, so it must stay valid until then.
    std::memcpy(line.frame, request.frame, request.frameLength);
    line.frameLength = request.frameLength;
    line.replyLength = 0;
    request.replyLength = 0;
    request.count = kSendTries;
    request.state = STATE_SEND;
    request.result = RESULT_BUSY;
    request.error = ERROR_NONE;
    serial_request_exec(port, &line, &request);
    return 0;
}

int32_t CSerialRWCommon::serial_request_exec(int32_t port, SER_CTRL* line, IC_CTRL* request) {
    if (serial_send(port, line->frame, line->frameLength) != 0) return 1;
    request->state = STATE_WAIT;
    request->count = kReplyFrames;
    return 0;
}

int32_t CSerialRWCommon::ic_ctrl_recv(int32_t port, SER_CTRL* line, IC_CTRL* request) {
    uint32_t count = 0;
    acSciGetRecvSize(port, &count);
    if (count > 0) {
        line->pages = request->pages;
        // A total of exactly kLineBytes is refused too. The bytes left unread here vanish when the
        // next acSciGetRecvSize call resets the buffer.
        if (line->replyLength + count >= kLineBytes) {
            line->replyLength = 0;
            // Bytes that come after a request ended are dropped; its result stays.
            if (request->state != STATE_IDLE) ic_request_clear(port, ERROR_TOO_LONG);
            return 0;
        }
        for (uint32_t i = 0; i < count; ++i) {
            int32_t b = acSciRecv(port);
            if (b < 0) break;
            line->reply[line->replyLength++] = static_cast<uint8_t>(b);
        }
    }
    if (request->state != STATE_WAIT || line->replyLength == 0) return 0;

    int32_t verdict = 0;
    if (m_check_serial_type == SERIAL_RW_CHECK_RESPONSE_PACKET) {
        // The command is the frame's first two bytes, high byte first: 0x12, 0x34 gives 0x1234.
        // With the packet check off, verdict stays 0 and whatever bytes have come in complete the
        // request.
        uint16_t command = line->frameLength >= 2 ? static_cast<uint16_t>(line->frame[0] << 8 | line->frame[1]) : 0;
        verdict = CSerialRequestToppan::check_packet_data(command, line->reply, line->replyLength, line->pages);
    }
    // 1 means the reply is still incomplete, so the bytes stay and the next step appends to them.
    if (verdict == 1) return 0;
    if (verdict != 0) {
        ic_request_clear(port, ERROR_BAD_REPLY);
        return 0;
    }
    uint32_t n = line->replyLength;
    // Without a reply buffer the request still succeeds, with length 0; a reply longer than the
    // buffer is cut to its capacity.
    if (request->reply == nullptr) n = 0;
    if (n > request->replyCapacity) n = request->replyCapacity;
    if (n) std::memcpy(request->reply, line->reply, n);
    request->replyLength = n;
    ic_request_clear(port, ERROR_NONE);
    return 0;
}

int32_t CSerialRWCommon::ic_ctrl_request(int32_t port, SER_CTRL* line, IC_CTRL* request) {
    if (request->state == STATE_SEND) {
        // The count drops only after a failed send, since a successful one has just reloaded it
        // with kReplyFrames. A count of 3 survives three failures and the fourth ends the request.
        if (serial_request_exec(port, line, request) != 0 && --request->count < 0) ic_request_clear(port, ERROR_SEND);
    } else if (request->state == STATE_WAIT) {
        if (--request->count < 0) ic_request_clear(port, ERROR_NO_REPLY);
    }
    return 0;
}

int32_t CSerialRWCommon::ser_ic_ctrl(int32_t port, int32_t run) {
    if (!validPort(port) || !run) return 0;
    // Receiving comes first, so a reply that arrives on the last waiting frame completes the
    // request before the time-out below can end it.
    ic_ctrl_recv(port, &m_ser_ctrl[port], &m_ic_ctrl[port]);
    ic_ctrl_request(port, &m_ser_ctrl[port], &m_ic_ctrl[port]);
    return 0;
}

// ---- the serial lines ------------------------------------------------------------

CSerialRWUnix::CSerialRWUnix(SERIAL_RW_CHECK_RESPONSE_TYPE type) : CSerialRWCommon(type) {}

// The descriptors are static, so destroying one instance closes the lines for any other.
CSerialRWUnix::~CSerialRWUnix() {
    for (int32_t port = 0; port < kPorts; ++port)
        if (m_ic_port_fd[port] >= 0) ser_ic_port_dest(port);
}

int32_t CSerialRWUnix::ser_ic_init(int32_t port) {
    if (!validPort(port)) return -1;
    // A second init does not leave the first descriptor open.
    if (m_ic_port_fd[port] >= 0) ser_ic_port_dest(port);
    std::memset(&m_ic_ctrl[port], 0, sizeof(IC_CTRL));
    m_g_recv_size[port] = m_g_recv_taken[port] = 0;
    // Set after the old descriptor is closed, because ser_ic_port_dest still uses the old rate,
    // and before ser_ic_port_init, which reads the new one.
    m_g_port_setting[port] = kSlowRate;
    int32_t fd = device::serialLines().open(kPortPath[port], O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return -1;
    m_ic_port_fd[port] = fd;
    if (ser_ic_port_init(port) != 0) {
        device::serialLines().close(fd);
        m_ic_port_fd[port] = -1;
        return -1;
    }
    return 0;
}

int32_t CSerialRWUnix::ser_ic_dest(int32_t port) { return ser_ic_port_dest(port); }

int32_t CSerialRWUnix::ser_ic_change_baudrate(int32_t port, bool fast) {
    if (!validPort(port)) return -2;
    int32_t old = m_g_port_setting[port];
    // ser_ic_port_init takes the rate from this setting, so it changes first and is put back if
    // the line refuses it.
    m_g_port_setting[port] = fast ? kFastRate : kSlowRate;
    if (ser_ic_port_init(port) != 0) {
        m_g_port_setting[port] = old;
        return -2;
    }
    return 0;
}

int32_t CSerialRWUnix::ser_ic_get_baudrate(int32_t port) {
    return validPort(port) && m_g_port_setting[port] == kFastRate ? 1 : 0;
}

// Puts an open line into raw mode, 8 data bits with even parity, at 38400 or 9600 baud. It also
// runs on a rate change, where the flush discards input not yet read.
int32_t CSerialRWUnix::ser_ic_port_init(int32_t port) {
    if (!validPort(port) || m_ic_port_fd[port] < 0) return -1;
    device::SerialLines& lines = device::serialLines();
    int32_t fd = m_ic_port_fd[port];
    termios t;
    if (lines.getAttributes(fd, &t) != 0) return -1;
    speed_t speed = m_g_port_setting[port] == kFastRate ? B38400 : B9600;
    t.c_iflag = IGNBRK | BRKINT | INPCK;
    t.c_oflag = 0;
    t.c_cflag = CS8 | CREAD | PARENB | CLOCAL;
    t.c_lflag = NOFLSH;
    t.c_cc[VTIME] = 30;
    t.c_cc[VMIN] = 1;
    // The speed must follow the c_cflag assignment: on Linux the speed bits live in c_cflag, and
    // the assignment clears them.
    if (cfsetispeed(&t, speed) != 0 || cfsetospeed(&t, speed) != 0) return -1;
    if (lines.flush(fd, TCIFLUSH) != 0) return -1;
    return lines.setAttributes(fd, TCSANOW, &t) == 0 ? 0 : -1;
}

int32_t CSerialRWUnix::ser_ic_port_dest(int32_t port) {
    if (!validPort(port) || m_ic_port_fd[port] < 0) return -1;
    device::SerialLines& lines = device::serialLines();
    int32_t fd = m_ic_port_fd[port];
    // Cleared before the steps that can fail, so the port counts as closed whatever happens next.
    // The descriptor is closed even when restoring line mode fails; the result is then -1.
    m_ic_port_fd[port] = -1;
    int32_t result = 0;
    termios t;
    if (lines.getAttributes(fd, &t) != 0) {
        result = -1;
    } else {
        speed_t speed = m_g_port_setting[port] == kFastRate ? B38400 : B9600;
        t.c_lflag = ISIG | ICANON | FLUSHO;
        t.c_cflag = CS8 | CREAD | PARENB;
        t.c_cc[VTIME] = 0;
        t.c_cc[VMIN] = 1;
        if (cfsetispeed(&t, speed) != 0 || cfsetospeed(&t, speed) != 0 ||
            lines.setAttributes(fd, TCSANOW, &t) != 0)
            result = -1;
    }
    if (lines.close(fd) != 0) result = -1;
    return result;
}

int32_t CSerialRWUnix::acSciSend(int32_t port, uint8_t byte) {
    if (!validPort(port) || m_ic_port_fd[port] < 0) return 1;
    device::SerialLines& lines = device::serialLines();
    if (lines.writableNow(m_ic_port_fd[port]) != 1) return 1;
    return lines.write(m_ic_port_fd[port], &byte, 1) == 1 ? 0 : 1;
}

// Returns 0 when all bytes were written and 1 at the first byte the line does not take.
int32_t CSerialRWUnix::serial_send(int32_t port, const uint8_t* bytes, uint32_t length) {
    if (bytes == nullptr && length > 0) return 1;
    for (uint32_t i = 0; i < length; ++i)
        if (acSciSend(port, bytes[i]) != 0) return 1;
    return 0;
}

int32_t CSerialRWUnix::acSciGetRecvSize(int32_t port, uint32_t* count) {
    if (count) *count = 0;
    if (!validPort(port)) return 0;
    // Each call starts the buffer afresh, so bytes not yet taken with acSciRecv are lost; drain it
    // before calling again.
    m_g_recv_size[port] = m_g_recv_taken[port] = 0;
    int32_t fd = m_ic_port_fd[port];
    if (fd < 0) return 0;
    device::SerialLines& lines = device::serialLines();
    // At most the buffer's worth a call; the rest waits for the next.
    while (m_g_recv_size[port] < kRecvBytes && lines.readableNow(fd) == 1) {
        int32_t n = lines.read(fd, m_g_recv_buff[port] + m_g_recv_size[port], kRecvBytes - m_g_recv_size[port]);
        if (n <= 0) break;
        m_g_recv_size[port] += static_cast<uint32_t>(n);
    }
    if (count) *count = m_g_recv_size[port];
    return static_cast<int32_t>(m_g_recv_size[port]);
}

// Returns the next byte as 0 to 255, or -1 when none is left. It does not read the line itself;
// acSciGetRecvSize must have filled the buffer.
int32_t CSerialRWUnix::acSciRecv(int32_t port) {
    if (!validPort(port) || m_g_recv_taken[port] >= m_g_recv_size[port]) return -1;
    return m_g_recv_buff[port][m_g_recv_taken[port]++];
}
