// The card reader's frame protocol: request frames stacked field by field
// (command, payload length, payload, check byte; big-endian fields; the
// check byte the XOR of every byte before it; 254 bytes at most), the check
// whether the bytes received so far are the awaited reply (command + 0x1000,
// length, 16-bit status, data, check byte), and the readers of the reply
// fields the reader jobs use.
#pragma once

#include <cstdint>

#include "game/data/SerialRW.h"

class CSerialRequest {
public:
    enum SERIAL_REQUEST_EXEC_TYPE : int32_t {
        SERIAL_REQUEST_EXEC_WIN = 1,    // CSerialRWWin
        SERIAL_REQUEST_EXEC_UNIX = 2,   // CSerialRWUnix
    };

    // What a finished request's reply says: whether the command last sent
    // is one of the reader's, and the reply's status.
    struct IC_RESPONSE_ERR {
        int32_t known;
        uint16_t status;
    };

    virtual ~CSerialRequest() = default;
};

class CSerialRequestCommon : public CSerialRequest {
public:
    static CSerialRWCommon* cls_serial_rw;
    static uint32_t m_send_packet_max;

    // Begin a frame; refused (1, the frame marked incomplete) while the port
    // is not idle.
    int32_t ic_request_stack_start(int32_t port, uint8_t byte);
    int32_t ic_request_stack_start16(int32_t port, uint16_t command);
    // Append a field; one that would pass the frame's end marks the frame
    // incomplete (1).
    int32_t ic_request_stack_uint8(int32_t port, uint8_t value);
    int32_t ic_request_stack_uint16(int32_t port, uint16_t value);
    int32_t ic_request_stack_uint32(int32_t port, uint32_t value);
    int32_t ic_request_stack_strm(int32_t port, const uint8_t* bytes, uint32_t length);
    // The XOR of the frame's bytes so far.
    uint8_t ic_request_calc_bcc(int32_t port);

    // Reverse 2 or 4 bytes: host order to the line's big-endian and back.
    static void endian_copy_uint16(void* to, const void* from);
    static void endian_copy_uint32(void* to, const void* from);

protected:
    virtual uint8_t* sendPacket(int32_t port) = 0;
    virtual uint8_t* recvPacket(int32_t port) = 0;
    virtual uint32_t recvPacketMax() const = 0;
    int32_t stackBegin(int32_t port);
    int32_t stackBytes(int32_t port, const uint8_t* bytes, uint32_t length);
};

class CSerialRequestToppan : public CSerialRequestCommon {
public:
    enum COMMAND : uint16_t {
        RW_POLLING = 0x0010,
        CHANGE_BAUDRATE = 0x0011,
        RF_ON = 0x0014,
        RF_OFF = 0x0015,
        RW_RESET = 0x0016,
        REQUEST = 0x0020,
        ANTICOLLISION = 0x0021,
        SELECT = 0x0022,
        WRITE = 0x0025,
        DECREMENT = 0x0026,
        HALT = 0x0027,
        READ_VALUE = 0x0033,
        READ_PAGES = 0x0034,
        WRITE_PAGES = 0x0035,
    };
    static constexpr uint16_t kReplyBit = 0x1000;
    static constexpr uint32_t kSendPacket = 254;
    static constexpr uint32_t kRecvPacket = 247;
    static constexpr uint32_t kReplyHead = 6;   // command, length, status
    static constexpr uint8_t kRate38400 = 6;
    static constexpr uint8_t kRate9600 = 4;

    static int32_t m_create_serial_type;
    static uint8_t m_send_packet[CSerialRW::kPorts][kSendPacket];
    static uint8_t m_recv_packet[CSerialRW::kPorts][kRecvPacket];
    static uint16_t m_g_write_pointer[CSerialRW::kPorts];

    explicit CSerialRequestToppan(SERIAL_REQUEST_EXEC_TYPE type);
    ~CSerialRequestToppan() override;

    // Each builds its frame and starts it: 0 when it went out, else refused.
    int32_t ic_request_RW_POLLING(int32_t port);
    int32_t ic_request_CHANGE_BAUDRATE(int32_t port, bool fast);
    int32_t ic_request_RF_ON(int32_t port);
    int32_t ic_request_RF_OFF(int32_t port);
    int32_t ic_request_RW_RESET(int32_t port);
    int32_t ic_request_REQUEST(int32_t port, uint16_t allCards);
    int32_t ic_request_ANTICOLLISION(int32_t port);
    int32_t ic_request_SELECT(int32_t port, const uint8_t id[8]);
    int32_t ic_request_WRITE(int32_t port, uint16_t handle, uint16_t page, const uint8_t data[8]);
    int32_t ic_request_DECREMENT(int32_t port, uint16_t handle, uint16_t block, uint16_t amount);
    int32_t ic_request_HALT(int32_t port, uint16_t handle);
    int32_t ic_request_READ_VALUE(int32_t port, uint16_t handle, uint16_t block);
    int32_t ic_request_READ_PAGES(int32_t port, uint16_t handle, uint16_t first, uint16_t count);
    int32_t ic_request_WRITE_PAGES(int32_t port, uint16_t handle, uint16_t first, uint16_t count,
                                   const uint8_t* data);
    // The host's page pointer: set to 0, moved on by pages.
    int32_t ic_request_PT_ST(int32_t port);
    int32_t ic_request_PT_MV(int32_t port, uint16_t pages);

    // 1 incomplete, 0 the awaited reply, 2 bad.
    static int32_t check_packet_data(uint16_t command, const uint8_t* reply, uint32_t length, uint32_t pages);
    // Whether command is one of the reader's.
    static bool isReaderCommand(uint16_t command);
    // Whether the command last sent on the port is one of the reader's.
    static bool ic_check_response(int32_t port);

    // Reply readers: the request's result (0 done, 1 busy, 2 failed); the
    // named ones give 2 also when the frame last sent was another command
    // or the reply lacks the field.
    int32_t ic_response_get_normal(int32_t port, IC_RESPONSE_ERR* err);
    int32_t ic_response_get_req2(int32_t port, IC_RESPONSE_ERR* err, uint8_t id[8]);
    int32_t ic_response_get_select(int32_t port, IC_RESPONSE_ERR* err, uint16_t* handle);
    int32_t ic_response_get_header0(int32_t port, uint8_t data[24]);
    int32_t ic_response_get_header1(int32_t port, uint16_t* value);
    int32_t ic_response_get_header2(int32_t port, uint16_t* code0, uint16_t* code1, uint32_t* zero,
                                    uint32_t* serial);
    int32_t ic_response_get_read_pages(int32_t port, uint8_t data[160]);
    uint16_t ic_response_get_pointer(int32_t port);
    uint16_t ic_response_increment_pointer(int32_t port, uint16_t pages);

    // The command of the frame last sent on the port (0 when none).
    static uint16_t lastCommand(int32_t port);

protected:
    uint8_t* sendPacket(int32_t port) override { return m_send_packet[port]; }
    uint8_t* recvPacket(int32_t port) override { return m_recv_packet[port]; }
    uint32_t recvPacketMax() const override { return kRecvPacket; }

private:
    int32_t stackEnd(int32_t port);
    int32_t withoutPayload(int32_t port, uint16_t command);
    // The reply's data bytes from offset when the frame last sent was
    // command and the reply holds them; else null with the result to give.
    const uint8_t* replyData(int32_t port, uint16_t command, uint32_t offset, uint32_t length, int32_t* result);
};
