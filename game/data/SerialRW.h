// The card readers' serial lines, one per cabinet side (ports 0 and 1). A
// request frame goes out without waiting; reply bytes are collected once per
// frame until the reply is whole, and send failures, missing replies and
// malformed replies end the request with an error code. Nothing here waits.
#pragma once

#include <cstdint>

class CSerialRW {
public:
    enum SERIAL_RW_CHECK_RESPONSE_TYPE : int32_t {
        SERIAL_RW_CHECK_RESPONSE_NONE = 0,
        // Replies must pass the reader protocol's packet check.
        SERIAL_RW_CHECK_RESPONSE_PACKET = 1,
    };

    static constexpr int32_t kPorts = 2;

    virtual int32_t ser_ic_init(int32_t port) = 0;
    virtual int32_t ser_ic_dest(int32_t port) = 0;
    virtual int32_t ser_ic_change_baudrate(int32_t port, bool fast) = 0;
    virtual int32_t ser_ic_get_baudrate(int32_t port) = 0;
    virtual int32_t ser_ic_port_init(int32_t port) = 0;
    virtual int32_t ser_ic_port_dest(int32_t port) = 0;
    virtual int32_t serial_send(int32_t port, const uint8_t* bytes, uint32_t length) = 0;
    virtual ~CSerialRW() = default;

    static bool validPort(int32_t port) { return port == 0 || port == 1; }
};

class CSerialRWCommon : public CSerialRW {
public:
    static constexpr uint32_t kLineBytes = 512;
    static constexpr uint32_t kSendTries = 3;
    static constexpr int32_t kReplyFrames = 100;

    enum : uint8_t { STATE_IDLE = 0, STATE_SEND = 1, STATE_WAIT = 2 };
    enum : uint8_t { RESULT_DONE = 0, RESULT_BUSY = 1, RESULT_FAILED = 2 };
    enum : uint8_t {
        ERROR_NONE = 0,
        ERROR_SEND = 1,
        ERROR_NO_REPLY = 2,
        ERROR_TOO_LONG = 4,
        ERROR_BAD_REPLY = 5,
    };

    // Request control: the frame being stacked and the reply handed up live
    // in the reader protocol's buffers, which it names here.
    struct IC_CTRL {
        uint8_t state;
        uint8_t result;
        uint8_t error;
        uint8_t frameComplete;
        int32_t count;   // send tries or reply frames left
        uint8_t* frame;
        uint32_t frameLength;
        uint32_t frameCapacity;
        uint8_t* reply;
        uint32_t replyLength;
        uint32_t replyCapacity;
        uint32_t pages;   // pages the reply must carry
    };
    // Line control: the frame on the line and the reply bytes collected.
    struct SER_CTRL {
        uint32_t frameLength;
        uint32_t replyLength;
        uint8_t frame[kLineBytes];
        uint8_t reply[kLineBytes];
        uint32_t pages;
    };

    static IC_CTRL m_ic_ctrl[kPorts];
    static SER_CTRL m_ser_ctrl[kPorts];
    static int32_t m_check_serial_type;

    explicit CSerialRWCommon(SERIAL_RW_CHECK_RESPONSE_TYPE type);

    // Starts sending the stacked frame; 1 when refused.
    int32_t ic_request_stack_end(int32_t port);
    int32_t serial_request_exec(int32_t port, SER_CTRL* line, IC_CTRL* request);
    int32_t ic_ctrl_request(int32_t port, SER_CTRL* line, IC_CTRL* request);
    int32_t ic_ctrl_recv(int32_t port, SER_CTRL* line, IC_CTRL* request);
    // The per-frame step: receive, then request.
    int32_t ser_ic_ctrl(int32_t port, int32_t run);
    static void ic_request_clear(int32_t port, int32_t error);

    // The receive buffer: emptied and filled with what the line has ready
    // (the count in *count), then taken a byte at a time (-1 when empty).
    virtual int32_t acSciGetRecvSize(int32_t port, uint32_t* count) = 0;
    virtual int32_t acSciRecv(int32_t port) = 0;
};

class CSerialRWUnix : public CSerialRWCommon {
public:
    static constexpr uint32_t kRecvBytes = 255;
    static constexpr int32_t kSlowRate = 9600;
    static constexpr int32_t kFastRate = 38400;

    static int32_t m_ic_port_fd[kPorts];
    static int32_t m_g_port_setting[kPorts];
    static uint8_t m_g_recv_buff[kPorts][kRecvBytes];
    static uint32_t m_g_recv_size[kPorts];

    explicit CSerialRWUnix(SERIAL_RW_CHECK_RESPONSE_TYPE type);
    ~CSerialRWUnix() override;

    int32_t ser_ic_init(int32_t port) override;
    int32_t ser_ic_dest(int32_t port) override;
    int32_t ser_ic_change_baudrate(int32_t port, bool fast) override;
    int32_t ser_ic_get_baudrate(int32_t port) override;
    int32_t ser_ic_port_init(int32_t port) override;
    int32_t ser_ic_port_dest(int32_t port) override;
    int32_t serial_send(int32_t port, const uint8_t* bytes, uint32_t length) override;

    // One byte when the line takes it right now; 0, or 1 when not.
    int32_t acSciSend(int32_t port, uint8_t byte);
    int32_t acSciGetRecvSize(int32_t port, uint32_t* count) override;
    int32_t acSciRecv(int32_t port) override;

private:
    static uint32_t m_g_recv_taken[kPorts];
};

// A back end without lines: nothing opens, sending succeeds without sending
// and nothing is ever received.
class CSerialRWWin : public CSerialRWCommon {
public:
    explicit CSerialRWWin(SERIAL_RW_CHECK_RESPONSE_TYPE type) : CSerialRWCommon(type) {}

    int32_t ser_ic_init(int32_t) override { return -1; }
    int32_t ser_ic_dest(int32_t) override { return 0; }
    int32_t ser_ic_change_baudrate(int32_t, bool) override { return 0; }
    int32_t ser_ic_get_baudrate(int32_t) override { return 1; }
    int32_t ser_ic_port_init(int32_t) override { return 0; }
    int32_t ser_ic_port_dest(int32_t) override { return 0; }
    int32_t serial_send(int32_t, const uint8_t*, uint32_t) override { return 0; }
    int32_t acSciGetRecvSize(int32_t, uint32_t* count) override {
        if (count) *count = 0;
        return 0;
    }
    int32_t acSciRecv(int32_t) override { return -1; }
};
