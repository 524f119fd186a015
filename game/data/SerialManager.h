// The card reader jobs: reset, search (find cards and read them) and write
// (find the cards again and write the pages that changed, with
// verification), each turned into reader commands one step per frame on
// each port. A caller asks for a job, then polls for its result each frame;
// iccd_ctrl advances the port's job after the serial step
// wrapped_ser_ic_ctrl(port, 1). Every job has a time-out in frames and ends
// with 1 (done) or a negative code.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/data/SerialRequest.h"

// A search request.
struct IccdSearchReq {
    uint8_t maxCards;      // most cards to find (at most 2)
    uint8_t wantedCount;   // wanted card ids (at most 2)
    uint8_t spare0[10];
    uint8_t wanted[2][8];
    uint16_t bytes;        // card data to read per card (at most 1920)
    uint8_t anyCard;       // 1 any card, 0 only the wanted ids
    uint8_t spare1;
};
static_assert(sizeof(IccdSearchReq) == 32 && offsetof(IccdSearchReq, wanted) == 12 &&
                  offsetof(IccdSearchReq, bytes) == 28 && offsetof(IccdSearchReq, anyCard) == 30,
              "search request layout");

// The header fields of a card as the access sequence reads them.
struct IccdCardHeader {
    uint8_t id[8];         // from ANTICOLLISION
    uint8_t idPages[8];    // the id as page 0 gives it
    uint16_t handle;
    uint8_t spare0[54];
    uint16_t value;        // block 5
    uint16_t code[2];      // application codes
    uint8_t spare1[2];
    uint32_t zero;
    uint32_t serial;
};
static_assert(sizeof(IccdCardHeader) == 88 && offsetof(IccdCardHeader, value) == 72 &&
                  offsetof(IccdCardHeader, code) == 74 && offsetof(IccdCardHeader, zero) == 80 &&
                  offsetof(IccdCardHeader, serial) == 84,
              "card header layout");

// One card of a search result, without the 4 spare bytes that end every
// card's 2024-byte stride but the last.
struct IccdSearchCard {
    uint8_t id[8];
    uint16_t bytes;        // card data read
    uint8_t data[1920];
    uint8_t spare[2];
    IccdCardHeader header;
};
static_assert(sizeof(IccdSearchCard) == 2020 && offsetof(IccdSearchCard, header) == 1932, "search card layout");

struct IccdSearchResult {
    uint8_t count;         // cards found (0-2)
    uint8_t spare0[7];
    IccdSearchCard first;
    uint8_t spare1[4];
    IccdSearchCard second;

    IccdSearchCard& card(int32_t k) { return k <= 0 ? first : second; }
    const IccdSearchCard& card(int32_t k) const { return k <= 0 ? first : second; }
};
static_assert(sizeof(IccdSearchResult) == 4052 && offsetof(IccdSearchResult, first) == 8 &&
                  offsetof(IccdSearchResult, second) == 8 + 2024,
              "search result layout");

struct IccdWriteArea {
    uint8_t id[8];
    uint16_t length;       // bytes to write (at most 1920)
    uint8_t data[1920];
};
static_assert(sizeof(IccdWriteArea) == 1930, "write area layout");

struct IccdWriteReq {
    uint8_t areas;         // cards to write (1 or 2)
    uint8_t spare0[7];
    IccdWriteArea first;
    uint8_t spare1[94];
    IccdWriteArea second;
    uint8_t spare2[90];
    uint8_t verifyOff;     // 1 no verification
    uint8_t skip[2];       // per area: write without comparing first
    uint8_t spare3;

    IccdWriteArea& area(int32_t k) { return k <= 0 ? first : second; }
    const IccdWriteArea& area(int32_t k) const { return k <= 0 ? first : second; }
};
static_assert(sizeof(IccdWriteReq) == 4056 && offsetof(IccdWriteReq, second) == 8 + 2024 &&
                  offsetof(IccdWriteReq, verifyOff) == 4052 && offsetof(IccdWriteReq, skip) == 4053,
              "write request layout");

// Whether card k of a search result is a card of this game (or, when asked,
// a card of the development line).
bool isGameCardHeader(const IccdSearchResult& result, int32_t card, bool orDevelopment = false);

enum ICCD_MODE : int32_t {
    ICCD_ALL_MODE_START,
    ICCD_ALL_MODE_FINISH,
    ICCD_ALL_MODE_STATUS_REQ,
    ICCD_ALL_MODE_STATUS_POL,
    ICCD_ALL_MODE_CARRIER_OFF_REQ,
    ICCD_ALL_MODE_CARRIER_OFF_POL,
    ICCD_ALL_MODE_CARRIER_ON_REQ,
    ICCD_ALL_MODE_CARRIER_ON_POL,
    ICCD_ALL_MODE_FIND_INIT,
    ICCD_ALL_MODE_REQ2_REQ,
    ICCD_ALL_MODE_REQ2_POL,
    ICCD_ALL_MODE_SEL2_REQ,
    ICCD_ALL_MODE_SEL2_POL,
    ICCD_ALL_MODE_HEADER_REQ,
    ICCD_ALL_MODE_HEADER_POL,
    ICCD_ALL_MODE_HALT2_REQ,
    ICCD_ALL_MODE_HALT2_POL,
    ICCD_ALL_MODE_CLOSE_REQ,
    ICCD_ALL_MODE_CLOSE_POL,
    ICCD_ALL_MODE_WAIT_REQ,
    ICCD_ALL_MODE_WAIT_POL,
    ICCD_ALL_MODE_ANALOG_REQ,
    ICCD_ALL_MODE_ANALOG_POL,
    ICCD_ALL_MODE_RESET_REQ,
    ICCD_ALL_MODE_RESET_POL,
    ICCD_ALL_MODE_ERROR,
    ICCD_ALL_MODE_ERROR_NOT_FOUND,
    ICCD_ALL_MODE_ERROR_CRITICAL,
    ICCD_RESET_MODE_RESET_REQ,
    ICCD_RESET_MODE_RESET_POL,
    ICCD_RESET_MODE_TIMESLOT_REQ,
    ICCD_RESET_MODE_TIMESLOT_POL,
    ICCD_RESET_MODE_ANALOG_REQ,
    ICCD_RESET_MODE_ANALOG_POL,
    ICCD_RESET_MODE_STATUS_REQ,
    ICCD_RESET_MODE_STATUS_POL,
    ICCD_RESET_MODE_BAUDRATE_REQ,
    ICCD_RESET_MODE_BAUDRATE_POL,
    ICCD_SEARCH_MODE_FIND_INIT,
    ICCD_SEARCH_MODE_JUDGE_NEXT,
    ICCD_SEARCH_MODE_JUDGE_READ,
    ICCD_SEARCH_MODE_READ2_REQ,
    ICCD_SEARCH_MODE_READ2_POL,
    ICCD_SEARCH_MODE_NEXT_CARD,
    ICCD_WRITE_MODE_SEARCH_REQ,
    ICCD_WRITE_MODE_SEARCH_POL,
    ICCD_WRITE_MODE_FIND_INIT,
    ICCD_WRITE_MODE_JUDGE_NEXT,
    ICCD_WRITE_MODE_FIND_CARD,
    ICCD_WRITE_MODE_PT_ST_REQ,
    ICCD_WRITE_MODE_PT_ST_POL,
    ICCD_WRITE_MODE_READ2_REQ,
    ICCD_WRITE_MODE_READ2_POL,
    ICCD_WRITE_MODE_CHECK_SKIP,
    ICCD_WRITE_MODE_PT_MV_REQ,
    ICCD_WRITE_MODE_PT_MV_POL,
    ICCD_WRITE_MODE_WRITE2_REQ,
    ICCD_WRITE_MODE_WRITE2_POL,
    ICCD_WRITE_MODE_VERIFY_CHECK,
    ICCD_WRITE_MODE_VERIFY_REQ,
    ICCD_WRITE_MODE_VERIFY_POL,
    ICCD_WRITE_MODE_NEXT_CARD,
    ICCD_WRITE_MODE_JUDGE_SUCCESS,
    ICCD_ALL_MODE_TOPPAN_PRE_REQ2_REQ,
    ICCD_ALL_MODE_TOPPAN_PRE_REQ2_POL,
    ICCD_ALL_MODE_TOPPAN_PRE_HEADER0_REQ,
    ICCD_ALL_MODE_TOPPAN_PRE_HEADER0_POL,
    ICCD_ALL_MODE_TOPPAN_PRE_HEADER1_REQ,
    ICCD_ALL_MODE_TOPPAN_PRE_HEADER1_POL,
};
static_assert(ICCD_ALL_MODE_ERROR_CRITICAL == 27 && ICCD_RESET_MODE_RESET_REQ == 28 &&
                  ICCD_RESET_MODE_BAUDRATE_POL == 37 && ICCD_SEARCH_MODE_FIND_INIT == 38 &&
                  ICCD_SEARCH_MODE_NEXT_CARD == 43 && ICCD_WRITE_MODE_SEARCH_REQ == 44 &&
                  ICCD_WRITE_MODE_JUDGE_SUCCESS == 62 && ICCD_ALL_MODE_TOPPAN_PRE_REQ2_REQ == 63 &&
                  ICCD_ALL_MODE_TOPPAN_PRE_HEADER1_POL == 68,
              "job state numbers");

class CSerialManager {
public:
    virtual ~CSerialManager() = default;
};

class CSerialManagerCommon : public CSerialManager {
public:
    using ICCD_CALLBACK = void (*)(int32_t port);

    static constexpr int32_t kPorts = CSerialRW::kPorts;
    static constexpr int32_t kLogSize = 100;
    static constexpr int32_t kResetFrames = 600;
    static constexpr int32_t kSearchFrames = 1200;
    static constexpr int32_t kWriteFrames = 2400;
    static constexpr int32_t kWriteFramesTwoCards = 4800;
    static constexpr int32_t kRetries = 20;
    static constexpr int32_t kBackOffs = 8;
    static constexpr int32_t kWaitFrames = 10;
    static constexpr int32_t kWriteRetries = 16;
    static constexpr int32_t kPointerRetries = 8;

    // Job results.
    static constexpr int32_t ICCD_RESULT_RUNNING = 0;
    static constexpr int32_t ICCD_RESULT_DONE = 1;
    static constexpr int32_t ICCD_RESULT_NOT_FOUND = -97;
    static constexpr int32_t ICCD_RESULT_TIMEOUT = -98;
    static constexpr int32_t ICCD_RESULT_CRITICAL = -99;
    static constexpr int32_t ICCD_RESULT_ERROR = -100;

    // Job modes.
    enum : uint8_t {
        ICCD_JOB_RESET_REQUEST = 0,
        ICCD_JOB_RESETTING = 1,
        ICCD_JOB_SEARCH_REQUEST = 2,
        ICCD_JOB_SEARCHING = 3,
        ICCD_JOB_WRITE_REQUEST = 4,
        ICCD_JOB_WRITING = 5,
        ICCD_JOB_IDLE = 6,
    };

    // Reply kinds of iccd_check_response.
    enum : int32_t {
        ICCD_KIND_NONE = 0,
        ICCD_KIND_GOOD = 1,
        ICCD_KIND_NO_FIELD = 2,      // 0x0020, 0x800E
        ICCD_KIND_NO_ANSWER = 3,     // 0x0040, 0x0050
        ICCD_KIND_NO_CARD = 6,       // 0x8000
        ICCD_KIND_FAILED = 9,        // not sent, no reply, bad reply
        ICCD_KIND_READER_ERROR = 10,
    };

    struct IccdInfo {
        uint8_t works;
        uint8_t mode;
        int8_t result;
        uint8_t spare;
        int32_t framesLeft;
        ICCD_CALLBACK callback;
    };

    // Job control.
    struct IccdCtrl {
        int32_t state;
        int32_t retState;
        int32_t wait;
        int32_t retry;
        int32_t backOff;
        IccdCardHeader header;
    };

    struct IccdSearchInfo {
        IccdCtrl ctrl;
        IccdSearchResult result;
    };

    struct IccdWriteInfo {
        IccdCtrl ctrl;
        uint8_t cardsDone;
        int8_t cardFound;   // area of the selected card, -1 none
        uint16_t offset;
        uint16_t pagesToMove;
        uint16_t chunkStart;
        uint8_t skip[2];
        uint16_t verifyLength;
        uint16_t verifyStart;
        uint8_t chunkWritten;   // a step written in this chunk since its last verify
        int32_t writeRetry;
        int32_t pointerRetry;
    };

    struct IccdErrLog {
        uint32_t waits;
        uint32_t backOffSteps;
        uint32_t backOffCycles;
        uint32_t resets;
    };

    static IccdInfo m_iccd_info[kPorts];
    static IccdCtrl m_iccd_reset_info[kPorts];
    static IccdSearchInfo m_iccd_search_info[kPorts];
    static IccdWriteInfo m_iccd_write_info[kPorts];
    static IccdSearchReq m_iccd_search_req[kPorts];
    static IccdWriteReq m_iccd_write_req[kPorts];
    static int32_t m_iccd_log[kPorts][kLogSize];
    static int32_t m_iccd_log_now[kPorts];
    static IccdErrLog m_iccd_err_log[kPorts];

    // Where a reply kind that a step does not handle leads from state.
    static int32_t iccd_mode_err_jump(int32_t kind, int32_t state);
    // Compares two page pointers (0xFFFF counts as 128): <0, 0 or >0.
    static int32_t cmp_pointer(uint16_t a, uint16_t b);
    static void iccd_reset_search_req(IccdSearchReq* req);
    static void iccd_reset_write_req(IccdWriteReq* req);

protected:
    static void logState(int32_t port, int32_t state);
};

class CSerialManagerToppan : public CSerialManagerCommon {
public:
    static constexpr uint16_t kPagesPerRead = 20;
    static constexpr uint16_t kChunkBytes = 160;

    static CSerialRequestToppan* cls_serial_request;
    static uint8_t m_iccd_toppan_request_all[kPorts];
    static uint16_t m_write_byte_size[kPorts];
    static uint8_t m_check_data[kPorts][kChunkBytes];

    explicit CSerialManagerToppan(CSerialRequest::SERIAL_REQUEST_EXEC_TYPE type);
    ~CSerialManagerToppan() override;

    void iccd_init(int32_t port, ICCD_CALLBACK callback);
    int32_t iccd_check_system(int32_t port);
    // -100 when the reader does not work, 1 idle, 0 busy.
    int32_t iccd_check_request(int32_t port);
    int32_t iccd_request_search(int32_t port, const IccdSearchReq* req);
    int32_t iccd_response_search(int32_t port, IccdSearchResult* result);
    int32_t iccd_request_write(int32_t port, const IccdWriteReq* req);
    int32_t iccd_response_write(int32_t port);
    // One step of the port's job.
    int32_t iccd_ctrl(int32_t port);
    int32_t iccd_dest(int32_t port);
    bool iccd_check_search_uid(int32_t port, const uint8_t id[8]);
    // The kind of the port's last reply.
    int32_t iccd_check_response(int32_t port);

    int32_t wrapped_ser_ic_init(int32_t port);
    int32_t wrapped_ser_ic_ctrl(int32_t port, int32_t run);
    int32_t wrapped_ser_ic_dest(int32_t port);
    int32_t wrapped_serial_send(int32_t port, const uint8_t* bytes, uint32_t length);
    int32_t wrapped_acSciGetRecvSize(int32_t port, uint32_t* count);
    int32_t wrapped_acSciRecv(int32_t port);

    int32_t iccd_ctrl_reset(int32_t port);
    int32_t iccd_ctrl_search(int32_t port);
    int32_t iccd_ctrl_write(int32_t port);
    // One step of the card access sequence shared by search and write;
    // next follows a finished sequence.
    void iccd_ctrl_all(int32_t port, IccdCtrl* control, int32_t next);

private:
    static int32_t resultOf(int32_t state);
    void switchRate(int32_t port, bool fast);
    // One state of a job; false when the job waits for the next frame.
    bool searchStep(int32_t port);
    bool writeStep(int32_t port);
    // Runs a job's states until one waits for the line, a frame went out
    // or the job ended; the job's result.
    int32_t runSteps(int32_t port, IccdCtrl& control, bool (CSerialManagerToppan::*step)(int32_t));
    // The poll of a 20-page read: 0 while its reply has not come, -1 when it
    // failed (the state moved on), 1 with the pages.
    int32_t pagesRead(int32_t port, IccdCtrl* control, uint8_t* pages);
    void failed(IccdCtrl* control, int32_t kind);
    void sent(IccdCtrl* control, int32_t frameResult);
};
