/*
 * Runs reset, search and write jobs for the card reader on each port as state machines stepped by
 * iccd_ctrl, which does one slice of work per call and returns. A caller starts with iccd_init,
 * calls iccd_ctrl until the reset is done, then hands in a search or write request and polls the
 * matching response. The two jobs keep only their own states and pass field control, card finding,
 * halts, waits and resets to iccd_ctrl_all, which comes back to them through a next state. A write
 * first runs a search inside itself to see that its cards are there. Job state lives in static
 * arrays indexed by port, and frames go out through the shared CSerialRequestToppan.
 */
#include "game/data/SerialManager.h"

#include <cstring>

#include "device/serial/CardLayout.h"

// Static, so a second manager object works on the same ports and jobs as the first. The reset has
// a control of its own because it also runs in the middle of a search or write, whose control must
// survive it.
CSerialManagerCommon::IccdInfo CSerialManagerCommon::m_iccd_info[kPorts];
CSerialManagerCommon::IccdCtrl CSerialManagerCommon::m_iccd_reset_info[kPorts];
CSerialManagerCommon::IccdSearchInfo CSerialManagerCommon::m_iccd_search_info[kPorts];
CSerialManagerCommon::IccdWriteInfo CSerialManagerCommon::m_iccd_write_info[kPorts];
// Copies of the callers' requests, so the caller's struct need not outlive the call. A write job
// overwrites its port's search request with the one for its inner search.
IccdSearchReq CSerialManagerCommon::m_iccd_search_req[kPorts];
IccdWriteReq CSerialManagerCommon::m_iccd_write_req[kPorts];
int32_t CSerialManagerCommon::m_iccd_log[kPorts][kLogSize];
int32_t CSerialManagerCommon::m_iccd_log_now[kPorts];
CSerialManagerCommon::IccdErrLog CSerialManagerCommon::m_iccd_err_log[kPorts];

// Owned by this class: the constructor replaces it and the destructor deletes it. While it is null
// the wrappers below answer with fixed values.
CSerialRequestToppan* CSerialManagerToppan::cls_serial_request = nullptr;
uint8_t CSerialManagerToppan::m_iccd_toppan_request_all[kPorts];
// Bytes per write step. writeStep takes kChunkBytes as it is and treats other values as 8.
uint16_t CSerialManagerToppan::m_write_byte_size[kPorts] = {8, 8};
// The chunk last read back from the card in a write job; IccdWriteInfo::chunkStart tells which
// card offset its first byte has.
uint8_t CSerialManagerToppan::m_check_data[kPorts][kChunkBytes];

namespace {

constexpr uint32_t kCardBytes = device::card::kDataBytes;
// Data offsets count from this page in pages of 8 bytes: offset 16 is page kDataPage + 2.
constexpr uint16_t kDataPage = device::card::kDataPage;
constexpr uint16_t kValueBlock = device::card::kValueBlock;
constexpr int32_t kMaxCards = 2;
// More states than any job runs through in one call.
constexpr int32_t kStepsPerCall = 512;

bool validPort(int32_t port) { return CSerialRW::validPort(port); }

// Clears the card header, wait count and return state along with the rest, so a job that starts
// over must find its card again. The retry counts are filled in last because the memset would wipe
// them.
void clearControl(CSerialManagerCommon::IccdCtrl& c, int32_t state) {
    std::memset(&c, 0, sizeof c);
    c.state = state;
    c.retry = CSerialManagerCommon::kRetries;
    c.backOff = CSerialManagerCommon::kBackOffs;
}

// Whether a state of the card access sequence.
bool accessState(int32_t s) {
    // The ranges lean on the order of the enum: a state added between two of these ends is sent to
    // iccd_ctrl_all and never reaches the job's own switch.
    return (s >= ICCD_ALL_MODE_STATUS_REQ && s <= ICCD_ALL_MODE_CARRIER_ON_POL) ||
           (s >= ICCD_ALL_MODE_REQ2_REQ && s <= ICCD_ALL_MODE_ANALOG_POL) ||
           s == ICCD_ALL_MODE_RESET_REQ || s == ICCD_ALL_MODE_RESET_POL ||
           (s >= ICCD_ALL_MODE_TOPPAN_PRE_REQ2_REQ && s <= ICCD_ALL_MODE_TOPPAN_PRE_HEADER1_POL);
}

// The states that find and identify a card: from REQUEST to the header.
bool findState(int32_t s) {
    // Also tied to the enum's order. nextOf tests the halt and close states before it asks this,
    // so those keep their own successors.
    return (s >= ICCD_ALL_MODE_REQ2_REQ && s <= ICCD_ALL_MODE_HEADER_POL) ||
           (s >= ICCD_ALL_MODE_TOPPAN_PRE_REQ2_REQ && s <= ICCD_ALL_MODE_TOPPAN_PRE_HEADER1_POL);
}

// What follows a finished access sequence in a job: the state after the
// halt, after the close, after finding a card, else after the carrier.
int32_t nextOf(int32_t s, int32_t afterHalt, int32_t afterClose, int32_t afterFind, int32_t afterCarrier) {
    // Called before the step with the current state, though only the last poll of a sequence uses
    // the result. In a search, for example, CARRIER_ON_POL is given FIND_INIT and HEADER_POL is
    // given JUDGE_READ.
    if (s == ICCD_ALL_MODE_HALT2_REQ || s == ICCD_ALL_MODE_HALT2_POL) return afterHalt;
    if (s == ICCD_ALL_MODE_CLOSE_REQ || s == ICCD_ALL_MODE_CLOSE_POL) return afterClose;
    if (findState(s)) return afterFind;
    return afterCarrier;
}

// Whether the step may go on to the next state within the same frame.
bool runsOn(int32_t s) {
    // The two waiting polls are listed so that they end the call; run on at once, a wait of
    // several calls would be counted down within one.
    return s != ICCD_ALL_MODE_FINISH && s != ICCD_ALL_MODE_ERROR && s != ICCD_ALL_MODE_ERROR_NOT_FOUND &&
           s != ICCD_ALL_MODE_ERROR_CRITICAL && s != ICCD_ALL_MODE_WAIT_POL && s != ICCD_ALL_MODE_ANALOG_POL;
}

// Set while a job step has put a frame on the line; one frame a call.
bool g_sent[CSerialRW::kPorts];

}  // namespace

// An index outside the cards found gives false, not a read of an empty slot. The number of data
// bytes read takes part in the test, so a card that was found but not read is judged with 0 bytes.
bool isGameCardHeader(const IccdSearchResult& result, int32_t card, bool orDevelopment) {
    if (card < 0 || card >= result.count || card >= kMaxCards) return false;
    const IccdSearchCard& c = result.card(card);
    const IccdCardHeader& h = c.header;
    return device::card::isGameCardHeader(c.bytes, h.code[0], h.code[1], h.zero) ||
           (orDevelopment && device::card::isDevCardHeader(c.bytes, h.code[0], h.code[1], h.zero));
}

// ---- common ------------------------------------------------------------------

int32_t CSerialManagerCommon::iccd_mode_err_jump(int32_t kind, int32_t state) {
    // Turns a response kind into the state to go to. Kind 0 keeps the state, so the same poll is
    // asked again on the next call; the others lead to a reader reset, a quick retry through
    // ANALOG_REQ, or the end of the job.
    switch (kind) {
    case 0: return state;
    case 3:
    case 9: return ICCD_ALL_MODE_RESET_REQ;
    case 4:
    case 5: return ICCD_ALL_MODE_ANALOG_REQ;
    case 8:
    case 10: return ICCD_ALL_MODE_ERROR_CRITICAL;
    default: return ICCD_ALL_MODE_ERROR;
    }
}

// Gives the distance between two page pointers, with 0xFFFF counted as 128. Thus 0xFFFF against
// page 10 gives 118, which the write job takes as a pointer that is too far ahead.
int32_t CSerialManagerCommon::cmp_pointer(uint16_t a, uint16_t b) {
    int32_t x = a == 0xFFFF ? 128 : a;
    int32_t y = b == 0xFFFF ? 128 : b;
    return x - y;
}

void CSerialManagerCommon::iccd_reset_search_req(IccdSearchReq* req) {
    if (req) std::memset(req, 0, sizeof *req);
}

void CSerialManagerCommon::iccd_reset_write_req(IccdWriteReq* req) {
    if (req) std::memset(req, 0, sizeof *req);
}

// A ring of the latest states per port. A state equal to the newest entry is dropped, so long
// polling does not push out the history.
void CSerialManagerCommon::logState(int32_t port, int32_t state) {
    int32_t& now = m_iccd_log_now[port];
    if (now < 0 || now >= kLogSize) now = 0;
    // The newest entry is the one before the write position; adding kLogSize first keeps the
    // remainder from going negative when the position is 0.
    int32_t last = (now + kLogSize - 1) % kLogSize;
    if (m_iccd_log[port][last] == state) return;
    m_iccd_log[port][now] = state;
    now = (now + 1) % kLogSize;
}

// ---- the job engine ------------------------------------------------------------

CSerialManagerToppan::CSerialManagerToppan(CSerialRequest::SERIAL_REQUEST_EXEC_TYPE type) {
    // The pointer is shared by all managers, so the old request object is freed here before it is
    // replaced.
    delete cls_serial_request;
    cls_serial_request = new CSerialRequestToppan(type);
    for (int32_t port = 0; port < kPorts; ++port) {
        std::memset(&m_iccd_info[port], 0, sizeof(IccdInfo));
        // Idle but with works at 0, so requests are refused until iccd_init has been called and
        // its reset has succeeded.
        m_iccd_info[port].mode = ICCD_JOB_IDLE;
        m_write_byte_size[port] = 8;
    }
}

CSerialManagerToppan::~CSerialManagerToppan() {
    delete cls_serial_request;
    // Nulled because the static functions can still be called afterwards; they test the pointer
    // and fall back.
    cls_serial_request = nullptr;
}

// Drops whatever job the port had and queues a reset, which iccd_ctrl then carries out. Nothing is
// sent from here.
void CSerialManagerToppan::iccd_init(int32_t port, ICCD_CALLBACK callback) {
    if (!validPort(port)) return;
    std::memset(&m_iccd_info[port], 0, sizeof(IccdInfo));
    m_iccd_info[port].mode = ICCD_JOB_RESET_REQUEST;
    m_iccd_info[port].callback = callback;
    clearControl(m_iccd_reset_info[port], ICCD_RESET_MODE_RESET_REQ);
    clearControl(m_iccd_search_info[port].ctrl, ICCD_ALL_MODE_START);
    std::memset(&m_iccd_search_info[port].result, 0, sizeof(IccdSearchResult));
    std::memset(&m_iccd_write_info[port], 0, sizeof(IccdWriteInfo));
    iccd_reset_search_req(&m_iccd_search_req[port]);
    iccd_reset_write_req(&m_iccd_write_req[port]);
    // With -1 in each slot the first state logged is not mistaken for a repeat.
    for (int32_t& s : m_iccd_log[port]) s = -1;
    m_iccd_log_now[port] = 0;
    std::memset(&m_iccd_err_log[port], 0, sizeof(IccdErrLog));
    m_iccd_toppan_request_all[port] = 1;
}

int32_t CSerialManagerToppan::iccd_check_system(int32_t port) { return validPort(port) ? m_iccd_info[port].works : 0; }

// Returns 1 when a request can be taken, 0 while a job runs, and an error before the first good
// reset. The request functions hand the same answers on.
int32_t CSerialManagerToppan::iccd_check_request(int32_t port) {
    if (!validPort(port) || !m_iccd_info[port].works) return ICCD_RESULT_ERROR;
    return m_iccd_info[port].mode == ICCD_JOB_IDLE ? 1 : 0;
}

int32_t CSerialManagerToppan::iccd_request_search(int32_t port, const IccdSearchReq* req) {
    int32_t r = iccd_check_request(port);
    // A busy or unready port reports that first; a null request is an error of its own only when
    // the port is free.
    if (r != 1 || req == nullptr) return req == nullptr && r == 1 ? ICCD_RESULT_ERROR : r;
    IccdSearchReq& q = m_iccd_search_req[port];
    q = *req;
    // Limits are applied to the copy, since these counts later index the id and card arrays and
    // bound the copy into the card's data.
    if (q.maxCards > kMaxCards) q.maxCards = kMaxCards;
    if (q.wantedCount > kMaxCards) q.wantedCount = kMaxCards;
    if (q.bytes > kCardBytes) q.bytes = kCardBytes;
    // Set at once, so a response asked for before the next iccd_ctrl does not return the previous
    // job's result.
    m_iccd_info[port].result = ICCD_RESULT_RUNNING;
    m_iccd_info[port].mode = ICCD_JOB_SEARCH_REQUEST;
    return r;
}

// The output is zeroed first and filled only when the job is done, so the caller never sees a
// half-built list. The result is kept until the next request or init, and can be asked for
// repeatedly.
int32_t CSerialManagerToppan::iccd_response_search(int32_t port, IccdSearchResult* result) {
    if (result) std::memset(result, 0, sizeof *result);
    if (!validPort(port)) return ICCD_RESULT_ERROR;
    if (m_iccd_info[port].result == ICCD_RESULT_DONE && result) *result = m_iccd_search_info[port].result;
    return m_iccd_info[port].result;
}

// Queues a write of up to two areas, each aimed at the card with the area's id. The caller's data
// is copied, and the job goes by these copies throughout.
int32_t CSerialManagerToppan::iccd_request_write(int32_t port, const IccdWriteReq* req) {
    int32_t r = iccd_check_request(port);
    if (r != 1 || req == nullptr) return req == nullptr && r == 1 ? ICCD_RESULT_ERROR : r;
    IccdWriteReq& q = m_iccd_write_req[port];
    q = *req;
    if (q.areas > kMaxCards) q.areas = kMaxCards;
    for (int32_t k = 0; k < q.areas; ++k) {
        IccdWriteArea& a = q.area(k);
        if (a.length > kCardBytes) a.length = kCardBytes;
        // Writes go in whole steps, so the tail is zeroed to make the last step well defined: a
        // length of 20 with 8-byte steps ends with a step of 4 data bytes and 4 zeros.
        std::memset(a.data + a.length, 0, kCardBytes - a.length);
    }
    m_iccd_info[port].result = ICCD_RESULT_RUNNING;
    m_iccd_info[port].mode = ICCD_JOB_WRITE_REQUEST;
    return r;
}

int32_t CSerialManagerToppan::iccd_response_write(int32_t port) {
    return validPort(port) ? m_iccd_info[port].result : ICCD_RESULT_ERROR;
}

// Steps the port's job once and returns 0 while it goes on, or its result in the call that ends
// it. A request mode spends one call on setting the job up, and the first real step comes on the
// next.
int32_t CSerialManagerToppan::iccd_ctrl(int32_t port) {
    if (!validPort(port)) return 0;
    IccdInfo& info = m_iccd_info[port];
    int32_t r = 0;
    switch (info.mode) {
    case ICCD_JOB_RESET_REQUEST:
        info.framesLeft = kResetFrames;
        clearControl(m_iccd_reset_info[port], ICCD_RESET_MODE_RESET_REQ);
        info.mode = ICCD_JOB_RESETTING;
        return 0;
    case ICCD_JOB_RESETTING:
        r = iccd_ctrl_reset(port);
        // The one place that lets requests through. After a failed reset works stays 0 and the
        // port goes idle, so only a new iccd_init can bring it into use.
        if (r == 1) info.works = 1;
        break;
    case ICCD_JOB_SEARCH_REQUEST:
        info.framesLeft = kSearchFrames;
        clearControl(m_iccd_search_info[port].ctrl, ICCD_ALL_MODE_START);
        std::memset(&m_iccd_search_info[port].result, 0, sizeof(IccdSearchResult));
        info.mode = ICCD_JOB_SEARCHING;
        return 0;
    case ICCD_JOB_SEARCHING:
        r = iccd_ctrl_search(port);
        break;
    case ICCD_JOB_WRITE_REQUEST: {
        const IccdWriteReq& q = m_iccd_write_req[port];
        // A longer limit for two cards, because they are found, written and verified one after the
        // other within the same job.
        info.framesLeft = q.areas == 2 ? kWriteFramesTwoCards : kWriteFrames;
        IccdWriteInfo& w = m_iccd_write_info[port];
        std::memset(&w, 0, sizeof w);
        clearControl(w.ctrl, ICCD_ALL_MODE_START);
        // -1 means no area matches the card now selected; a zero from the memset would point at
        // the first area.
        w.cardFound = -1;
        w.writeRetry = kWriteRetries;
        w.pointerRetry = kPointerRetries;
        // Copied because the job clears a card's flag once that card is done, while the request
        // itself stays as given.
        w.skip[0] = q.skip[0];
        w.skip[1] = q.skip[1];
        info.mode = ICCD_JOB_WRITING;
        return 0;
    }
    case ICCD_JOB_WRITING:
        r = iccd_ctrl_write(port);
        break;
    default:
        return 0;
    }
    // The result is tested before the time limit, so a job that ends on its last permitted call
    // still counts.
    if (r != 0) {
        info.result = static_cast<int8_t>(r);
        info.mode = ICCD_JOB_IDLE;
        return r;
    }
    // The limit is checked after the step, so a count of 3 allows three unfinished calls and the
    // fourth times out. This also ends retries that refill their own counters.
    if (--info.framesLeft < 0) {
        info.result = static_cast<int8_t>(ICCD_RESULT_TIMEOUT);
        info.mode = ICCD_JOB_IDLE;
        return ICCD_RESULT_TIMEOUT;
    }
    return 0;
}

int32_t CSerialManagerToppan::iccd_dest(int32_t port) {
    if (!validPort(port) || !cls_serial_request) return -1;
    // The reader is told to go to the slow rate first and our side follows; the other way round,
    // the command would go out at a rate the reader is not using. The answer to the command is not
    // awaited.
    cls_serial_request->ic_request_CHANGE_BAUDRATE(port, false);
    CSerialRWCommon* rw = CSerialRequestCommon::cls_serial_rw;
    return rw ? rw->ser_ic_change_baudrate(port, false) : -1;
}

// Looks in the port's last search result, which the write job fills anew with its inner search. It
// compares the full 8 bytes of the id.
bool CSerialManagerToppan::iccd_check_search_uid(int32_t port, const uint8_t id[8]) {
    if (!validPort(port) || id == nullptr) return false;
    const IccdSearchResult& r = m_iccd_search_info[port].result;
    for (int32_t k = 0; k < r.count && k < kMaxCards; ++k)
        if (std::memcmp(r.card(k).id, id, 8) == 0) return true;
    return false;
}

// Sorts the reader's answer into the kinds that the state machines branch on. No answer yet is a
// kind of its own, distinct from a failed exchange, so that pollers can simply ask again.
int32_t CSerialManagerToppan::iccd_check_response(int32_t port) {
    if (!cls_serial_request) return ICCD_KIND_FAILED;
    CSerialRequest::IC_RESPONSE_ERR err{};
    int32_t r = cls_serial_request->ic_response_get_normal(port, &err);
    if (r == CSerialRWCommon::RESULT_BUSY) return ICCD_KIND_NONE;
    if (r != CSerialRWCommon::RESULT_DONE) return ICCD_KIND_FAILED;
    uint16_t s = err.status;
    if (s == 0x0020 || s == 0x800E) return ICCD_KIND_NO_FIELD;
    if (s == 0x0040 || s == 0x0050) return ICCD_KIND_NO_ANSWER;
    if (s == 0x8000) return ICCD_KIND_NO_CARD;
    if (s == 0x8001 || (s >= 0x8003 && s <= 0x800C) || (s >= 0xFFF6 && s <= 0xFFF8) || s == 0xFFFD || s == 0xFFFE)
        return ICCD_KIND_READER_ERROR;
    // A status not listed above is taken as good only if the response layer knows it; otherwise
    // the exchange counts as failed.
    return err.known ? ICCD_KIND_GOOD : ICCD_KIND_FAILED;
}

// ---- the serial back end ---------------------------------------------------------

int32_t CSerialManagerToppan::wrapped_ser_ic_init(int32_t port) {
    CSerialRWCommon* rw = cls_serial_request ? CSerialRequestCommon::cls_serial_rw : nullptr;
    return rw ? rw->ser_ic_init(port) : -1;
}

int32_t CSerialManagerToppan::wrapped_ser_ic_ctrl(int32_t port, int32_t run) {
    CSerialRWCommon* rw = cls_serial_request ? CSerialRequestCommon::cls_serial_rw : nullptr;
    return rw ? rw->ser_ic_ctrl(port, run) : 0;
}

int32_t CSerialManagerToppan::wrapped_ser_ic_dest(int32_t port) {
    CSerialRWCommon* rw = cls_serial_request ? CSerialRequestCommon::cls_serial_rw : nullptr;
    return rw ? rw->ser_ic_dest(port) : 0;
}

// Without a serial object this returns 1, since 0 would read as a frame sent.
int32_t CSerialManagerToppan::wrapped_serial_send(int32_t port, const uint8_t* bytes, uint32_t length) {
    CSerialRWCommon* rw = cls_serial_request ? CSerialRequestCommon::cls_serial_rw : nullptr;
    return rw ? rw->serial_send(port, bytes, length) : 1;
}

int32_t CSerialManagerToppan::wrapped_acSciGetRecvSize(int32_t port, uint32_t* count) {
    CSerialRWCommon* rw = cls_serial_request ? CSerialRequestCommon::cls_serial_rw : nullptr;
    if (rw) return rw->acSciGetRecvSize(port, count);
    // The count is written even without a serial object, so the caller does not go on with an
    // uninitialised value.
    if (count) *count = 0;
    return 0;
}

int32_t CSerialManagerToppan::wrapped_acSciRecv(int32_t port) {
    CSerialRWCommon* rw = cls_serial_request ? CSerialRequestCommon::cls_serial_rw : nullptr;
    return rw ? rw->acSciRecv(port) : -1;
}

// Changes our side of the line only; the reader is told separately by a CHANGE_BAUDRATE request.
void CSerialManagerToppan::switchRate(int32_t port, bool fast) {
    CSerialRWCommon* rw = cls_serial_request ? CSerialRequestCommon::cls_serial_rw : nullptr;
    if (rw) rw->ser_ic_change_baudrate(port, fast);
}

// ---- steps -----------------------------------------------------------------------

int32_t CSerialManagerToppan::resultOf(int32_t state) {
    switch (state) {
    case ICCD_ALL_MODE_FINISH: return ICCD_RESULT_DONE;
    case ICCD_ALL_MODE_ERROR: return ICCD_RESULT_ERROR;
    case ICCD_ALL_MODE_ERROR_NOT_FOUND: return ICCD_RESULT_NOT_FOUND;
    case ICCD_ALL_MODE_ERROR_CRITICAL: return ICCD_RESULT_CRITICAL;
    default: return ICCD_RESULT_RUNNING;
    }
}

// Moves on after a request: to its poll if the frame went out, else to a wait that comes back to
// the same request. The increment needs each request state in the enum to be followed directly by
// its poll.
void CSerialManagerToppan::sent(IccdCtrl* c, int32_t frameResult) {
    if (frameResult == 0) {
        ++c->state;   // every request state is followed by its poll
    } else {
        c->retState = c->state;
        c->state = ICCD_ALL_MODE_WAIT_REQ;
    }
}

// Call this from a poll state only, since the state to repeat is found by subtracting one. A
// failed SEL2_POL, for example, stores SEL2_REQ, and ANALOG_REQ later returns to it.
void CSerialManagerToppan::failed(IccdCtrl* c, int32_t kind) {
    // The request state before the poll that failed is the one to repeat.
    c->retState = c->state - 1;
    c->state = iccd_mode_err_jump(kind, c->state);
}

// Gets the reader answering and on the fast rate: poll it, trying the other rate if there is no
// proper answer, check its status, then change the rate. It is run by the reset job and by
// iccd_ctrl_all's RESET_POL, both on m_iccd_reset_info, which must be cleared before a new run.
int32_t CSerialManagerToppan::iccd_ctrl_reset(int32_t port) {
    if (!validPort(port) || !cls_serial_request) return ICCD_RESULT_ERROR;
    CSerialRequestToppan& rq = *cls_serial_request;
    IccdCtrl& c = m_iccd_reset_info[port];
    for (int32_t step = 0; step < kStepsPerCall; ++step) {
        int32_t before = c.state;
        logState(port, c.state);
        int32_t kind = 0;
        switch (c.state) {
        case ICCD_RESET_MODE_RESET_REQ:
        case ICCD_RESET_MODE_STATUS_REQ:
            sent(&c, rq.ic_request_RW_POLLING(port));
            // The call ends here even if the frame was refused; the wait that sent() has then set
            // up begins on the next call.
            return 0;
        case ICCD_RESET_MODE_RESET_POL:
            kind = iccd_check_response(port);
            if (kind == ICCD_KIND_NONE) return 0;
            if (kind == ICCD_KIND_GOOD) {
                c.state = ICCD_RESET_MODE_TIMESLOT_REQ;
                break;
            }
            // No answer at this rate: the reader may run at the other.
            if (kind == ICCD_KIND_FAILED) switchRate(port, rq.cls_serial_rw && rq.cls_serial_rw->ser_ic_get_baudrate(port) != 1);
            // Other kinds keep the rate and just wait before asking again.
            c.retState = ICCD_RESET_MODE_RESET_REQ;
            c.state = ICCD_ALL_MODE_WAIT_REQ;
            break;
        // These four states send nothing and are stepped through by increment, so the enum's order
        // must lead from them to STATUS_REQ.
        case ICCD_RESET_MODE_TIMESLOT_REQ:
        case ICCD_RESET_MODE_TIMESLOT_POL:
        case ICCD_RESET_MODE_ANALOG_REQ:
        case ICCD_RESET_MODE_ANALOG_POL:
            ++c.state;
            break;
        case ICCD_RESET_MODE_STATUS_POL:
            kind = iccd_check_response(port);
            if (kind == ICCD_KIND_NONE) return 0;
            // No field is good enough here: the reader has answered, and the access sequence turns
            // the field on later.
            if (kind == ICCD_KIND_GOOD || kind == ICCD_KIND_NO_FIELD) {
                c.state = ICCD_RESET_MODE_BAUDRATE_REQ;
            } else {
                c.retState = ICCD_RESET_MODE_STATUS_REQ;
                c.state = ICCD_ALL_MODE_WAIT_REQ;
            }
            break;
        case ICCD_RESET_MODE_BAUDRATE_REQ:
            // Already on the fast rate, so the change and its answer are skipped.
            if (rq.cls_serial_rw && rq.cls_serial_rw->ser_ic_get_baudrate(port) == 1) {
                c.state = ICCD_ALL_MODE_FINISH;
                break;
            }
            sent(&c, rq.ic_request_CHANGE_BAUDRATE(port, true));
            return 0;
        case ICCD_RESET_MODE_BAUDRATE_POL: {
            CSerialRequest::IC_RESPONSE_ERR err{};
            // Asks the response layer directly, since only the arrival of an answer matters here
            // and not the status that iccd_check_response would sort.
            int32_t r = rq.ic_response_get_normal(port, &err);
            if (r == CSerialRWCommon::RESULT_BUSY) return 0;
            if (r == CSerialRWCommon::RESULT_DONE) {
                // Our side changes only once the reader has answered the command; changed earlier,
                // the line could miss that answer.
                switchRate(port, true);
                c.state = ICCD_ALL_MODE_FINISH;
            } else {
                c.retState = ICCD_RESET_MODE_BAUDRATE_REQ;
                c.state = ICCD_ALL_MODE_WAIT_REQ;
            }
            break;
        }
        case ICCD_ALL_MODE_WAIT_REQ:
            // Tested before the decrement, so a retry count of 1 allows two waits. iccd_ctrl_all
            // decrements first and would allow one.
            if (c.retry-- < 0) {
                c.state = ICCD_ALL_MODE_ERROR;
            } else {
                c.wait = kWaitFrames;
                c.state = ICCD_ALL_MODE_WAIT_POL;
            }
            return resultOf(c.state);
        case ICCD_ALL_MODE_WAIT_POL:
            // A wait of 3 spends three calls here and goes back to the stored request on the
            // fourth.
            if (c.wait-- < 1) c.state = c.retState;
            else return 0;
            break;
        case ICCD_ALL_MODE_FINISH:
        case ICCD_ALL_MODE_ERROR:
            return resultOf(c.state);
        default:
            c.state = ICCD_ALL_MODE_ERROR;
            break;
        }
        if (c.state == before || !runsOn(c.state)) break;
    }
    logState(port, c.state);
    return c.state == ICCD_ALL_MODE_FINISH || c.state == ICCD_ALL_MODE_ERROR ? resultOf(c.state) : 0;
}

// One step of the sequences that search and write share: status, field off and on, finding and
// identifying a card, halt, close and error recovery. It changes only the control, the error log
// and g_sent, and leaves through next after the field is on, a header is read, a card is halted or
// the field is closed.
void CSerialManagerToppan::iccd_ctrl_all(int32_t port, IccdCtrl* control, int32_t next) {
    if (!validPort(port) || !cls_serial_request || !control) return;
    CSerialRequestToppan& rq = *cls_serial_request;
    IccdCtrl& c = *control;
    IccdErrLog& log = m_iccd_err_log[port];
    int32_t kind = 0;
    // Keeps the answer in kind, so the branches of one state all judge the same response without
    // asking twice.
    auto poll = [&]() {
        kind = iccd_check_response(port);
        return kind;
    };
    switch (c.state) {
    case ICCD_ALL_MODE_STATUS_REQ:
        sent(&c, rq.ic_request_RW_POLLING(port));
        g_sent[port] = true;
        break;
    case ICCD_ALL_MODE_STATUS_POL:
        // A field that is already on goes through off and on again, so that cards in it start
        // afresh; one that is off needs only switching on.
        if (poll() == ICCD_KIND_NO_FIELD)
            c.state = ICCD_ALL_MODE_CARRIER_ON_REQ;
        else if (kind == ICCD_KIND_GOOD)
            c.state = ICCD_ALL_MODE_CARRIER_OFF_REQ;
        else
            failed(&c, kind);
        break;
    case ICCD_ALL_MODE_CARRIER_OFF_REQ:
    // Both send the same frame, but the increment in sent() leads to different polls: one goes on
    // to switch the field back on, the other to the job's next state.
    case ICCD_ALL_MODE_CLOSE_REQ:
        sent(&c, rq.ic_request_RF_OFF(port));
        g_sent[port] = true;
        break;
    case ICCD_ALL_MODE_CARRIER_OFF_POL:
        if (poll() == ICCD_KIND_GOOD)
            c.state = ICCD_ALL_MODE_CARRIER_ON_REQ;
        else
            failed(&c, kind);
        break;
    case ICCD_ALL_MODE_CARRIER_ON_REQ:
        sent(&c, rq.ic_request_RF_ON(port));
        g_sent[port] = true;
        break;
    case ICCD_ALL_MODE_CARRIER_ON_POL:
    case ICCD_ALL_MODE_HALT2_POL:
    case ICCD_ALL_MODE_CLOSE_POL:
        if (poll() == ICCD_KIND_GOOD)
            c.state = next;
        else
            failed(&c, kind);
        break;
    case ICCD_ALL_MODE_TOPPAN_PRE_REQ2_REQ:
        // The flag decides whether halted cards answer as well. It is set for the first card of a
        // round and cleared after each one, so that finished cards keep quiet.
        sent(&c, rq.ic_request_REQUEST(port, m_iccd_toppan_request_all[port]));
        g_sent[port] = true;
        break;
    case ICCD_ALL_MODE_TOPPAN_PRE_REQ2_POL:
        // No card is the normal end of a round, not an error: the field is closed, and the job
        // then judges what it has found.
        if (poll() == ICCD_KIND_NO_CARD)
            c.state = ICCD_ALL_MODE_CLOSE_REQ;
        else if (kind == ICCD_KIND_NO_FIELD && m_iccd_toppan_request_all[port])
            c.state = ICCD_ALL_MODE_TOPPAN_PRE_REQ2_REQ;
        else if (kind == ICCD_KIND_GOOD)
            c.state = ICCD_ALL_MODE_REQ2_REQ;
        else
            failed(&c, kind);
        break;
    case ICCD_ALL_MODE_REQ2_REQ:
        sent(&c, rq.ic_request_ANTICOLLISION(port));
        g_sent[port] = true;
        break;
    case ICCD_ALL_MODE_REQ2_POL:
        if (poll() == ICCD_KIND_NO_CARD) {
            c.state = ICCD_ALL_MODE_CLOSE_REQ;
        } else if (kind == ICCD_KIND_GOOD) {
            // The id goes into the control's header, where the select below, the search result and
            // the write job's matching take it from.
            if (rq.ic_response_get_req2(port, nullptr, c.header.id) != 0)
                failed(&c, ICCD_KIND_FAILED);
            else
                c.state = ICCD_ALL_MODE_SEL2_REQ;
        } else {
            failed(&c, kind);
        }
        break;
    case ICCD_ALL_MODE_SEL2_REQ:
        sent(&c, rq.ic_request_SELECT(port, c.header.id));
        g_sent[port] = true;
        break;
    case ICCD_ALL_MODE_SEL2_POL:
        if (poll() != ICCD_KIND_GOOD)
            failed(&c, kind);
        else if (rq.ic_response_get_select(port, nullptr, &c.header.handle) != 0)
            failed(&c, ICCD_KIND_FAILED);
        else
            c.state = ICCD_ALL_MODE_TOPPAN_PRE_HEADER0_REQ;
        break;
    case ICCD_ALL_MODE_TOPPAN_PRE_HEADER0_REQ:
        sent(&c, rq.ic_request_READ_PAGES(port, c.header.handle, 0, device::card::kIdPages));
        g_sent[port] = true;
        break;
    case ICCD_ALL_MODE_TOPPAN_PRE_HEADER0_POL: {
        uint8_t pages[24];
        if (poll() != ICCD_KIND_GOOD) {
            failed(&c, kind);
        } else if (rq.ic_response_get_header0(port, pages) != 0) {
            failed(&c, ICCD_KIND_FAILED);
        } else {
            // Only the first 8 bytes of the pages read are kept.
            std::memcpy(c.header.idPages, pages, 8);
            c.state = ICCD_ALL_MODE_TOPPAN_PRE_HEADER1_REQ;
        }
        break;
    }
    case ICCD_ALL_MODE_TOPPAN_PRE_HEADER1_REQ:
        sent(&c, rq.ic_request_READ_VALUE(port, c.header.handle, kValueBlock));
        g_sent[port] = true;
        break;
    case ICCD_ALL_MODE_TOPPAN_PRE_HEADER1_POL:
        if (poll() != ICCD_KIND_GOOD)
            failed(&c, kind);
        else if (rq.ic_response_get_header1(port, &c.header.value) != 0)
            failed(&c, ICCD_KIND_FAILED);
        else
            c.state = ICCD_ALL_MODE_HEADER_REQ;
        break;
    case ICCD_ALL_MODE_HEADER_REQ:
        sent(&c, rq.ic_request_READ_PAGES(port, c.header.handle, device::card::kHeaderPage,
                                          device::card::kHeaderPages));
        g_sent[port] = true;
        break;
    case ICCD_ALL_MODE_HEADER_POL:
        if (poll() != ICCD_KIND_GOOD) {
            failed(&c, kind);
        } else if (rq.ic_response_get_header2(port, &c.header.code[0], &c.header.code[1], &c.header.zero,
                                              &c.header.serial) != 0) {
            failed(&c, ICCD_KIND_FAILED);
        } else {
            // A fully read header shows the link works, so the quick retries start afresh for what
            // follows.
            c.backOff = kBackOffs;
            c.state = next;
        }
        break;
    case ICCD_ALL_MODE_HALT2_REQ:
        sent(&c, rq.ic_request_HALT(port, c.header.handle));
        g_sent[port] = true;
        break;
    case ICCD_ALL_MODE_WAIT_REQ:
        ++log.waits;
        // Shares the retry count with resets and with used-up back-offs, so the three draw on one
        // allowance.
        if (--c.retry >= 0) {
            c.wait = kWaitFrames;
            c.state = ICCD_ALL_MODE_WAIT_POL;
        } else {
            c.state = ICCD_ALL_MODE_ERROR;
        }
        break;
    case ICCD_ALL_MODE_WAIT_POL:
        if (c.wait-- < 1) c.state = c.retState;
        break;
    case ICCD_ALL_MODE_ANALOG_REQ:
        // Quick retries go straight back to the failed request within the call. When they run out,
        // one retry buys a fresh set that starts on the next call, and when the retries are gone
        // too, the reader is reset.
        if (--c.backOff >= 0) {
            ++log.backOffSteps;
            c.state = c.retState;
        } else {
            c.backOff = kBackOffs;
            if (--c.retry < 0) {
                // Refilled because RESET_REQ takes a retry itself; left below zero, it would end
                // the job without resetting.
                c.retry = kRetries;
                c.state = ICCD_ALL_MODE_RESET_REQ;
            } else {
                ++log.backOffCycles;
                c.state = ICCD_ALL_MODE_ANALOG_POL;
            }
        }
        break;
    case ICCD_ALL_MODE_ANALOG_POL:
        c.state = c.retState;
        break;
    case ICCD_ALL_MODE_RESET_REQ:
        ++log.resets;
        if (--c.retry < 0) {
            c.state = ICCD_ALL_MODE_ERROR;
        } else {
            // The reset runs on its own control, so its retries do not use up those of the job.
            clearControl(m_iccd_reset_info[port], ICCD_RESET_MODE_RESET_REQ);
            c.state = ICCD_ALL_MODE_RESET_POL;
        }
        break;
    case ICCD_ALL_MODE_RESET_POL:
        // Goes back to the start of the job whether or not the reset succeeded; if the reader is
        // still not answering, the status check that follows finds out.
        if (iccd_ctrl_reset(port) != 0) c.state = ICCD_ALL_MODE_START;
        // The reset may have put a frame on the line without setting the flag, so the call is
        // ended in any case.
        g_sent[port] = true;
        break;
    default:
        c.state = ICCD_ALL_MODE_ERROR;
        break;
    }
}

// Runs one job's step function over and over until it has to wait, a frame has been sent, a
// waiting state is reached or the job ends. States that only decide something therefore cost no
// extra call. The step limit guards against states that keep leading to each other.
int32_t CSerialManagerToppan::runSteps(int32_t port, IccdCtrl& c, bool (CSerialManagerToppan::*step)(int32_t)) {
    g_sent[port] = false;
    for (int32_t n = 0; n < kStepsPerCall && resultOf(c.state) == ICCD_RESULT_RUNNING; ++n) {
        logState(port, c.state);
        if (!(this->*step)(port) || g_sent[port] || !runsOn(c.state)) break;
    }
    logState(port, c.state);
    return resultOf(c.state);
}

// Returns 1 with the pages filled, 0 if no answer has come, or -1 after moving the control to its
// recovery state. The buffer must hold kChunkBytes.
int32_t CSerialManagerToppan::pagesRead(int32_t port, IccdCtrl* c, uint8_t* pages) {
    int32_t kind = iccd_check_response(port);
    if (kind == ICCD_KIND_NONE) return 0;
    if (kind != ICCD_KIND_GOOD) {
        failed(c, kind);
        return -1;
    }
    if (cls_serial_request->ic_response_get_read_pages(port, pages) != 0) {
        failed(c, ICCD_KIND_FAILED);
        return -1;
    }
    // A good read refills the quick retries, so faults spread over a long transfer do not add up
    // to a reset.
    c->backOff = kBackOffs;
    return 1;
}

int32_t CSerialManagerToppan::iccd_ctrl_search(int32_t port) {
    if (!validPort(port)) return ICCD_RESULT_ERROR;
    return runSteps(port, m_iccd_search_info[port].ctrl, &CSerialManagerToppan::searchStep);
}

// One step of the search. For each card it finds, it copies the header, reads data if the card is
// wanted, halts it and looks for the next, until none answers or maxCards is reached. It returns
// false when the caller should stop for this call. A round that finds nothing still finishes as
// done, with a count of 0.
bool CSerialManagerToppan::searchStep(int32_t port) {
    IccdCtrl& c = m_iccd_search_info[port].ctrl;
    IccdSearchResult& res = m_iccd_search_info[port].result;
    const IccdSearchReq& req = m_iccd_search_req[port];
    const int32_t s = c.state;
    if (accessState(s)) {
        iccd_ctrl_all(port, &c, nextOf(s, ICCD_SEARCH_MODE_NEXT_CARD, ICCD_ALL_MODE_FINISH, ICCD_SEARCH_MODE_JUDGE_READ,
                                       ICCD_SEARCH_MODE_FIND_INIT));
        return c.state != s;
    }
    IccdSearchCard& card = res.card(res.count);
    switch (s) {
    case ICCD_ALL_MODE_START:
        c.state = ICCD_ALL_MODE_STATUS_REQ;
        return true;
    case ICCD_SEARCH_MODE_FIND_INIT:
        // The field also comes on again after a reset, so the list is emptied here lest cards be
        // entered twice.
        res.count = 0;
        // Only the first REQUEST wakes halted cards; after a card is done the
        // next finds only cards not yet halted.
        m_iccd_toppan_request_all[port] = 1;
        c.state = ICCD_SEARCH_MODE_JUDGE_NEXT;
        return true;
    case ICCD_SEARCH_MODE_JUDGE_NEXT:
        c.state = res.count < req.maxCards && res.count < kMaxCards ? ICCD_ALL_MODE_TOPPAN_PRE_REQ2_REQ
                                                                     : ICCD_ALL_MODE_CLOSE_REQ;
        return true;
    case ICCD_SEARCH_MODE_JUDGE_READ: {
        // Fills the slot at res.count without counting it yet; that waits until the card is
        // halted, so a card lost in the middle is not listed as found. Unwanted cards are listed
        // too, with their header and 0 bytes.
        std::memcpy(card.id, c.header.id, 8);
        card.header = c.header;
        card.bytes = 0;
        bool wanted = req.anyCard != 0;
        for (int32_t k = 0; !wanted && k < req.wantedCount && k < kMaxCards; ++k)
            wanted = std::memcmp(req.wanted[k], c.header.id, 8) == 0;
        c.state = wanted ? ICCD_SEARCH_MODE_READ2_REQ : ICCD_ALL_MODE_HALT2_REQ;
        return true;
    }
    case ICCD_SEARCH_MODE_READ2_REQ:
        // card.bytes is both the amount read and the place to go on from: with 160 bytes in, the
        // next read starts 20 pages after kDataPage. A failed read leaves it alone, so the retry
        // asks for the same pages.
        sent(&c, cls_serial_request ? cls_serial_request->ic_request_READ_PAGES(
                                          port, c.header.handle, static_cast<uint16_t>(kDataPage + card.bytes / 8),
                                          kPagesPerRead)
                                    : 1);
        g_sent[port] = true;
        return true;
    case ICCD_SEARCH_MODE_READ2_POL: {
        uint8_t pages[kChunkBytes];
        int32_t read = pagesRead(port, &c, pages);
        if (read > 0) {
            uint32_t wantedBytes = req.bytes > kCardBytes ? kCardBytes : req.bytes;
            // Whole chunks are read but only what was asked for is kept: for 200 bytes and chunks
            // of 160, the first read adds 160 and the second 40. A request for 0 bytes from a
            // wanted card still does one read and keeps nothing.
            uint32_t n = wantedBytes > card.bytes ? wantedBytes - card.bytes : 0;
            if (n > kChunkBytes) n = kChunkBytes;
            std::memcpy(card.data + card.bytes, pages, n);
            card.bytes = static_cast<uint16_t>(card.bytes + n);
            c.state = card.bytes < wantedBytes ? ICCD_SEARCH_MODE_READ2_REQ : ICCD_ALL_MODE_HALT2_REQ;
        }
        return read != 0;
    }
    case ICCD_SEARCH_MODE_NEXT_CARD:
        if (res.count < kMaxCards) ++res.count;
        // From here on only cards not yet halted answer, so this one is not found again.
        m_iccd_toppan_request_all[port] = 0;
        c.state = ICCD_SEARCH_MODE_JUDGE_NEXT;
        return true;
    default:
        c.state = ICCD_ALL_MODE_ERROR_CRITICAL;
        return false;
    }
}

int32_t CSerialManagerToppan::iccd_ctrl_write(int32_t port) {
    if (!validPort(port)) return ICCD_RESULT_ERROR;
    return runSteps(port, m_iccd_write_info[port].ctrl, &CSerialManagerToppan::writeStep);
}

// One step of the write. After the inner search it finds each card, compares the area with the
// card chunk by chunk, writes only the steps that differ and verifies finished chunks. The write
// offset and the reader's page pointer must agree before each write, and pagesToMove holds how far
// the pointer lags behind.
bool CSerialManagerToppan::writeStep(int32_t port) {
    IccdWriteInfo& w = m_iccd_write_info[port];
    IccdCtrl& c = w.ctrl;
    const IccdWriteReq& req = m_iccd_write_req[port];
    const int32_t s = c.state;
    const uint16_t size = m_write_byte_size[port] == kChunkBytes ? kChunkBytes : 8;
    const uint16_t pages = size / 8;
    auto pageOf = [](uint32_t offset) { return static_cast<uint16_t>(kDataPage + offset / 8); };
    // Chunks are compared whole, from a multiple of 160 bytes, so that none
    // reaches past the card's last page.
    auto chunkOf = [](uint32_t offset) { return static_cast<uint16_t>(offset - offset % kChunkBytes); };

    if (accessState(s)) {
        iccd_ctrl_all(port, &c, nextOf(s, ICCD_WRITE_MODE_NEXT_CARD, ICCD_WRITE_MODE_JUDGE_SUCCESS,
                                       ICCD_WRITE_MODE_FIND_CARD, ICCD_WRITE_MODE_FIND_INIT));
        return c.state != s;
    }
    if (!cls_serial_request) {
        c.state = ICCD_ALL_MODE_ERROR;
        return false;
    }
    CSerialRequestToppan& rq = *cls_serial_request;
    const int32_t k = w.cardFound;
    // Null until FIND_CARD has matched the selected card to an area; the states that use it test
    // for that.
    const IccdWriteArea* area = k >= 0 && k < req.areas ? &req.area(k) : nullptr;

    // The pointer fell behind the page the offset needs: set it again, and
    // after too many tries reset the reader.
    auto pointerBehind = [&]() {
        // The count is refilled whenever the pointer is found right, so only misses in a row lead
        // to a reset: a count of 3 allows two new tries, and the third miss resets.
        if (--w.pointerRetry <= 0) {
            w.pointerRetry = kPointerRetries;
            c.state = ICCD_ALL_MODE_RESET_REQ;
        } else {
            c.state = ICCD_WRITE_MODE_PT_ST_REQ;
        }
    };

    switch (s) {
    case ICCD_ALL_MODE_START:
    case ICCD_WRITE_MODE_SEARCH_REQ: {
        // Asks for any card and 0 data bytes, since only the ids matter here. A reset also leads
        // back to this state, so the cards are searched for again before more is written.
        IccdSearchReq& q = m_iccd_search_req[port];
        iccd_reset_search_req(&q);
        q.maxCards = kMaxCards;
        q.anyCard = 1;
        clearControl(m_iccd_search_info[port].ctrl, ICCD_ALL_MODE_START);
        std::memset(&m_iccd_search_info[port].result, 0, sizeof(IccdSearchResult));
        c.state = ICCD_WRITE_MODE_SEARCH_POL;
        return true;
    }
    case ICCD_WRITE_MODE_SEARCH_POL: {
        int32_t r = iccd_ctrl_search(port);
        if (r == 0) return false;
        if (r < 0) {
            c.state = ICCD_ALL_MODE_ERROR;
            return false;
        }
        bool all = true;
        // Nothing is written unless the card of every area is present, so a two-card write does
        // not begin with one card missing.
        for (int32_t a = 0; a < req.areas; ++a) all = all && iccd_check_search_uid(port, req.area(a).id);
        if (all) {
            c.state = ICCD_ALL_MODE_STATUS_REQ;
        } else if (w.writeRetry-- < 1) {
            c.state = ICCD_ALL_MODE_ERROR_NOT_FOUND;
        } else {
            // Goes through the quick retry state, which brings it back to a new search.
            c.retState = ICCD_WRITE_MODE_SEARCH_REQ;
            c.state = ICCD_ALL_MODE_ANALOG_REQ;
        }
        return true;
    }
    case ICCD_WRITE_MODE_FIND_INIT:
        w.cardsDone = 0;
        m_iccd_toppan_request_all[port] = 1;
        c.state = ICCD_WRITE_MODE_JUDGE_NEXT;
        return true;
    case ICCD_WRITE_MODE_JUDGE_NEXT:
        if (w.cardsDone >= req.areas) {
            c.state = ICCD_ALL_MODE_CLOSE_REQ;
        } else {
            // Each card starts at offset 0, whatever the card before it reached.
            w.offset = 0;
            w.cardFound = -1;
            c.state = ICCD_ALL_MODE_TOPPAN_PRE_REQ2_REQ;
        }
        return true;
    case ICCD_WRITE_MODE_FIND_CARD:
        w.cardFound = -1;
        for (int32_t a = 0; a < req.areas && w.cardFound < 0; ++a)
            if (std::memcmp(req.area(a).id, c.header.id, 8) == 0) w.cardFound = static_cast<int8_t>(a);
        // A card that belongs to no area is halted untouched, and NEXT_CARD does not count it.
        c.state = w.cardFound < 0 ? ICCD_ALL_MODE_HALT2_REQ : ICCD_WRITE_MODE_PT_ST_REQ;
        return true;
    case ICCD_WRITE_MODE_PT_ST_REQ:
        rq.ic_request_PT_ST(port);
        c.state = ICCD_WRITE_MODE_PT_ST_POL;
        return true;
    case ICCD_WRITE_MODE_PT_ST_POL:
        // The pointer must read 0, because the distance worked out next is counted from page 0.
        if (rq.ic_response_get_pointer(port) != 0) {
            c.state = ICCD_WRITE_MODE_PT_ST_REQ;
            return true;
        }
        // From page 0 to the page of the offset (8 when starting a card).
        w.pagesToMove = pageOf(w.offset);
        // A card marked skip goes on without a read: its steps are written without being compared
        // first.
        c.state = area && w.skip[k] ? ICCD_WRITE_MODE_CHECK_SKIP : ICCD_WRITE_MODE_READ2_REQ;
        return true;
    case ICCD_WRITE_MODE_READ2_REQ:
        // Reads from the start of the chunk that holds the offset: offset 200 with chunks of 160
        // reads from 160.
        sent(&c, rq.ic_request_READ_PAGES(port, c.header.handle, pageOf(chunkOf(w.offset)), kPagesPerRead));
        g_sent[port] = true;
        return true;
    case ICCD_WRITE_MODE_READ2_POL:
    case ICCD_WRITE_MODE_VERIFY_POL: {
        int32_t read = pagesRead(port, &c, m_check_data[port]);
        if (read <= 0) return read != 0;
        if (s == ICCD_WRITE_MODE_READ2_POL) {
            w.chunkStart = chunkOf(w.offset);
            c.state = ICCD_WRITE_MODE_CHECK_SKIP;
            return true;
        }
        // The data read for the check now stands in m_check_data, so chunkStart must name that
        // chunk; later comparisons would otherwise use the wrong bytes.
        w.chunkStart = w.verifyStart;
        c.state = ICCD_WRITE_MODE_CHECK_SKIP;
        for (uint32_t at = 0; area && at < w.verifyLength; at += size) {
            if (std::memcmp(area->data + w.verifyStart + at, m_check_data[port] + at, size) != 0) {
                // Written again from the first step that did not take; the
                // pointer is set anew for it.
                w.offset = static_cast<uint16_t>(w.verifyStart + at);
                c.state = ICCD_WRITE_MODE_PT_ST_REQ;
                break;
            }
        }
        return true;
    }
    case ICCD_WRITE_MODE_CHECK_SKIP:
        if (!area) {
            c.state = ICCD_ALL_MODE_ERROR_CRITICAL;
            return false;
        }
        // The area is finished, so the card's value is lowered by one and the card halted. If the
        // request is refused, the wait comes back to this state and tries it again.
        if (w.offset >= area->length) {
            int32_t r = rq.ic_request_DECREMENT(port, c.header.handle, kValueBlock, 1);
            g_sent[port] = true;
            if (r != 0) {
                c.retState = s;
                c.state = ICCD_ALL_MODE_WAIT_REQ;
            } else {
                c.state = ICCD_ALL_MODE_HALT2_REQ;
            }
            return true;
        }
        if (w.offset + size > kCardBytes) {
            c.state = ICCD_ALL_MODE_ERROR_CRITICAL;
            return false;
        }
        if (!w.skip[k]) {
            // The step lies outside the chunk in memory, so the right one is read first. After
            // offset 152 with 8-byte steps and chunks of 160, offset 160 leads here.
            if (w.offset < w.chunkStart || w.offset + size > w.chunkStart + kChunkBytes) {
                c.state = ICCD_WRITE_MODE_READ2_REQ;
                return true;
            }
            if (std::memcmp(area->data + w.offset, m_check_data[port] + (w.offset - w.chunkStart), size) == 0) {
                // An equal step is passed over and its pages are added to the lag. With data from
                // page 8 and 8-byte steps, two equal steps raise pagesToMove from 8 to 10, which
                // is the page of offset 16.
                w.offset = static_cast<uint16_t>(w.offset + size);
                w.pagesToMove = static_cast<uint16_t>(w.pagesToMove + pages);
                // A chunk written part-way and ended by equal steps is
                // verified too, or a step the card did not take would pass.
                if (w.chunkWritten && (w.offset % kChunkBytes == 0 || w.offset >= area->length))
                    c.state = ICCD_WRITE_MODE_VERIFY_CHECK;
                return true;
            }
        }
        // Without a lag the pointer already stands on the page, as it does after a write directly
        // before, and the move is left out.
        c.state = w.pagesToMove ? ICCD_WRITE_MODE_PT_MV_REQ : ICCD_WRITE_MODE_WRITE2_REQ;
        return true;
    case ICCD_WRITE_MODE_PT_MV_REQ:
        rq.ic_request_PT_MV(port, w.pagesToMove);
        c.state = ICCD_WRITE_MODE_PT_MV_POL;
        return true;
    case ICCD_WRITE_MODE_PT_MV_POL: {
        // The pointer must be exactly on the offset's page, since the write takes its page from
        // the pointer and its data from the offset. Too far ahead leads to a reset; behind, to
        // setting it again.
        int32_t cmp = cmp_pointer(rq.ic_response_get_pointer(port), pageOf(w.offset));
        if (cmp == 0) {
            w.pointerRetry = kPointerRetries;
            c.state = ICCD_WRITE_MODE_WRITE2_REQ;
        } else if (cmp > 0) {
            c.state = ICCD_ALL_MODE_RESET_REQ;
        } else {
            pointerBehind();
        }
        return true;
    }
    case ICCD_WRITE_MODE_WRITE2_REQ:
        if (!area || w.offset + size > kCardBytes) {
            c.state = ICCD_ALL_MODE_ERROR_CRITICAL;
            return false;
        }
        sent(&c, rq.ic_request_WRITE_PAGES(port, c.header.handle, rq.ic_response_get_pointer(port), pages,
                                           area->data + w.offset));
        g_sent[port] = true;
        return true;
    case ICCD_WRITE_MODE_WRITE2_POL: {
        int32_t kind = iccd_check_response(port);
        if (kind == ICCD_KIND_NONE) return false;
        if (kind != ICCD_KIND_GOOD) {
            failed(&c, kind);
            return true;
        }
        // Moved only after a good answer: a failed write leaves pointer and offset as they were,
        // and the retry writes the same step to the same page.
        uint16_t p = rq.ic_response_increment_pointer(port, pages);
        if (cmp_pointer(p, pageOf(w.offset + size)) != 0) {
            pointerBehind();
            return true;
        }
        w.pagesToMove = 0;
        w.pointerRetry = kPointerRetries;
        w.offset = static_cast<uint16_t>(w.offset + size);
        // Marks that the chunk needs checking, even if its remaining steps turn out equal and no
        // further write follows.
        w.chunkWritten = 1;
        c.state = ICCD_WRITE_MODE_VERIFY_CHECK;
        return true;
    }
    case ICCD_WRITE_MODE_VERIFY_CHECK:
        c.state = ICCD_WRITE_MODE_CHECK_SKIP;
        // Verifies at the end of a chunk or of the area, not after each step; in between, the next
        // step is looked at directly.
        if (area && (w.offset % kChunkBytes == 0 || w.offset >= area->length)) {
            w.chunkWritten = 0;
            if (!req.verifyOff) {
                // The chunk just finished: whole, or the part of it up to the end.
                w.verifyLength = w.offset % kChunkBytes ? w.offset % kChunkBytes : kChunkBytes;
                if (w.verifyLength > w.offset) w.verifyLength = w.offset;
                // Steps back from the offset to the start of the chunk just done: offset 160 gives
                // 0 to 160, and offset 200 gives a length of 40 from 160.
                w.verifyStart = static_cast<uint16_t>(w.offset - w.verifyLength);
                c.state = ICCD_WRITE_MODE_VERIFY_REQ;
            }
        }
        return true;
    case ICCD_WRITE_MODE_VERIFY_REQ:
        sent(&c, rq.ic_request_READ_PAGES(port, c.header.handle, pageOf(w.verifyStart), kPagesPerRead));
        g_sent[port] = true;
        return true;
    case ICCD_WRITE_MODE_NEXT_CARD:
        if (w.cardFound >= 0 && w.cardFound < kMaxCards) {
            ++w.cardsDone;
            // If the job has to go round again, this card is compared instead of written blindly.
            w.skip[w.cardFound] = 0;
        }
        w.chunkWritten = 0;
        w.cardFound = -1;
        m_iccd_toppan_request_all[port] = 0;
        c.state = ICCD_WRITE_MODE_JUDGE_NEXT;
        return true;
    case ICCD_WRITE_MODE_JUDGE_SUCCESS:
        // Reached once the field is closed. If a card went missing on the way, the job starts over
        // with its search, at a cost of two from the count a failed search takes one from: 3
        // allows one new round, and the second shortfall ends as not found.
        if (w.cardsDone >= req.areas) {
            c.state = ICCD_ALL_MODE_FINISH;
        } else if ((w.writeRetry -= 2) < 0) {
            c.state = ICCD_ALL_MODE_ERROR_NOT_FOUND;
        } else {
            m_iccd_toppan_request_all[port] = 1;
            c.state = ICCD_ALL_MODE_START;
        }
        return true;
    default:
        c.state = ICCD_ALL_MODE_ERROR_CRITICAL;
        return false;
    }
}
