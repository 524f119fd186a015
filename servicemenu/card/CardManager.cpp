/*
 * Runs the card reader test of the service menu for two sides, each with its own state machine
 * that exec moves by at most one state per call. A side waits for its reader and for a closed
 * lock, searches for up to two cards, then, by m_mode, counts them, writes their data back or
 * writes a stored backup. Search and write answers are polled from call to call, and failures are
 * retried up to a limit. The lock flags set on the way become JVS outputs in exec_jvs_output, and
 * isJVSFinish turns those outputs off before the test is left.
 */
#include "servicemenu/card/CardManager.h"

#include <cstdio>
#include <cstring>

#include "game/data/Backup.h"
#include "servicemenu/tcl/TclDraw.h"
#include "src/system/InterfaceJvs.h"
#include "src/system/InterfaceJvsManager.h"

cardManager* ref_pCardManager = nullptr;
backup* g_pBackup = nullptr;

// Static and indexed by side. clear resets the JVS flags but not the requests or results; state 3
// resets the requests before a new round.
IccdSearchReq cardManager::m_r_req_[kSides];
IccdSearchResult cardManager::m_r_result_[kSides];
IccdWriteReq cardManager::m_w_req_[kSides];
uint8_t cardManager::m_isJVSLock_[kSides];
uint8_t cardManager::m_isJVSOutput_[kSides];

namespace {

using Jvs = _sInterfaceJvs;
using JvsManager = _sInterfaceJvsManager;

// Side 0 draws in rows 4 to 12 and side 1 in rows 14 to 22, so the two blocks do not overlap.
constexpr long kRowsPerSide = 10;
constexpr long kStoredCards = static_cast<long>(backup::kCARD_NUM);
// A backup whose value is above this is passed over by get_repair_data_id.
constexpr uint32_t kMostValue = 65535;

// Relies on the failure codes lying side by side from ERROR to NOT_FOUND. Running and done are
// tested before this is asked.
bool jobFailed(int32_t r) {
    return r >= CSerialManagerCommon::ICCD_RESULT_ERROR && r <= CSerialManagerCommon::ICCD_RESULT_NOT_FOUND;
}

// The cards a search result counts: 1 or 2, anything else none.
long cardsOf(const IccdSearchResult& result) { return result.count == 1 || result.count == 2 ? result.count : 0; }

// The formats passed here hold one %d, so the value is converted to int to match.
void putf(long column, long row, const char* format, unsigned long value) {
    char text[96];
    std::snprintf(text, sizeof text, format, static_cast<int>(value));
    cardManager::wrapped_put(column, row, text);
}

const char* const kDetected[3] = {
    "DETECTED CARD(S) : [%d]  COULD NOT DETECT CARD.",
    "DETECTED CARD(S) : [%d]  DETECTED 1 CARD.",
    "DETECTED CARD(S) : [%d]  DETECTED 2 CARDS.",
};
// The first index is m_mode - 1, so the rows have to keep the order read, write, restore; the
// second is the number of cards.
const char* const kModeResult[3][3] = {
    {"READ CARD(S)     : [%d]  COULD NOT READ DATA.", "READ CARD(S)     : [%d]  READ DATA FROM 1 CARD.",
     "READ CARD(S)     : [%d]  READ DATA FROM 2 CARDS."},
    {"WRITTEN CARD(S)  : [%d]  COULD NOT WRITE DATA.", "WRITTEN CARD(S)  : [%d]  WROTE DATA TO 1 CARD.",
     "WRITTEN CARD(S)  : [%d]  WROTE DATA TO 2 CARDS."},
    {"RESTORED CARD(S) : [%d]  NO RESTORABLE DATA", "RESTORED CARD(S) : [%d]  RESTORED 1 CARD.",
     "RESTORED CARD(S) : [%d]  RESTORED 2 CARDS."},
};

}  // namespace

cardManager::cardManager() {
    m_serial = nullptr;
    m_serial = new CSerialManagerToppan(CSerialRequest::SERIAL_REQUEST_EXEC_UNIX);
    for (int32_t port = 0; port < kSides; ++port) {
        m_serial->wrapped_ser_ic_init(port);
        m_serial->iccd_init(port, nullptr);
    }
    clear();
    // Taken once here, so a node count that changes later does not alter how sendOutputs shares
    // out the bits.
    m_nodes = JvsManager::_nDetectNodes;
}

cardManager::~cardManager() {
    if (m_serial) {
        for (int32_t port = 0; port < kSides; ++port) {
            // The reader is closed before its port, the reverse of the constructor's order.
            m_serial->iccd_dest(port);
            m_serial->wrapped_ser_ic_dest(port);
            m_serial->wrapped_ser_ic_init(port);
            m_serial->iccd_dest(port);
            m_serial->wrapped_ser_ic_dest(port);
        }
        delete m_serial;
        m_serial = nullptr;
    }
    clear();
    m_nodes = 0;
}

void cardManager::clear() {
    for (long s = 0; s < kSides; ++s) {
        m_isJVSLock_[s] = 0;
        m_isJVSOutput_[s] = 0;
        m_state[s] = 0;
        m_wait[s] = 0;
        m_lock[s] = 0;
        resetSide(s);
    }
    m_mode = MODE_NONE;
    m_finish_step = 0;
    m_finish_count = 0;
    m_request = 0;
    m_output_count = 0;
}

// Clears what one round of cards leaves behind; state 3 calls it again before each new round. The
// state, the lock count and the JVS flags are not touched here.
void cardManager::resetSide(long side) {
    m_checking[side] = 0;
    m_errors[side] = 0;
    m_write_retry[side] = 0;
    m_game_cards[side] = 0;
    m_read_count[side] = 0;
    m_written_count[side] = 0;
    m_restored_count[side] = 0;
    for (long k = 0; k < 2; ++k) {
        m_game_flag[side][k] = 0;
        // -1 means no backup, because slot 0 is a valid one.
        m_restore[side][k] = -1;
    }
}

// Clamps to the two sides, so -3 gives 0 and 5 gives 1, and the result can index the per-side
// arrays.
long cardManager::get_slot_ID(long n) { return n < 0 ? 0 : n > 1 ? 1 : n; }

bool cardManager::isLockCard(long side) {
    // The first port reads player 1, the second player 2.
    return Jvs::checkStsOn(get_slot_ID(side) == 0 ? Jvs::PORT_0 : Jvs::PORT_1, kLockSwitch);
}

// Leaving is allowed when both sides rest: no reader found (2), waiting for the lock to close (3)
// or showing a result (16). In other states a search, a write or a lock change may still be
// pending.
bool cardManager::isExit() const {
    for (long s = 0; s < kSides; ++s) {
        if (m_state[s] != 2 && m_state[s] != 3 && m_state[s] != 16) return false;
    }
    return true;
}

bool cardManager::isGameCard(long side, long card) const {
    side = get_slot_ID(side);
    if (card < 0 || card > 1) return false;
    const IccdSearchResult& result = m_r_result_[side];
    // A length the reader could not have read is not a card of ours.
    if (result.card(static_cast<int32_t>(card)).bytes > kCardBytes) return false;
    return isGameCardHeader(result, static_cast<int32_t>(card));
}

// Finds the backup with the card's serial and the lowest value; on a tie the later slot wins. With
// 500 in slot 2 and 300 in slots 5 and 9, it returns 9. Slots with type 0 or serial 0 are skipped,
// and -1 means none fits.
long cardManager::get_repair_data_id(long side, long card) const {
    side = get_slot_ID(side);
    if (!g_pBackup || card < 0 || card > 1) return -1;
    const uint32_t serial = m_r_result_[side].card(static_cast<int32_t>(card)).header.serial;
    long best = -1;
    uint32_t bestValue = 0;
    for (long slot = 0; slot < kStoredCards; ++slot) {
        const auto s = static_cast<int32_t>(slot);
        uint32_t stored = g_pBackup->getBackup_card_serial_id(s);
        if (g_pBackup->getBackup_card_data_type(s) == 0 || stored == 0 || stored != serial) continue;
        uint32_t value = g_pBackup->getBackup_card_value_data(s);
        if (value > kMostValue) continue;
        if (best < 0 || value <= bestValue) {
            best = slot;
            bestValue = value;
        }
    }
    return best;
}

void cardManager::set_repair_data_clear(long slot) {
    if (!g_pBackup || slot < 0 || slot >= kStoredCards) return;
    uint32_t serial = g_pBackup->getBackup_card_serial_id(static_cast<int32_t>(slot));
    // Serial 0 is what get_repair_data_id treats as no card, so it must not be matched against the
    // other slots.
    if (serial == 0) return;
    for (int32_t s = 0; s < kStoredCards; ++s) {
        // Clears every slot with this serial, not just the one restored, so that another copy of
        // the same card is not offered later.
        if (g_pBackup->getBackup_card_serial_id(s) == serial) g_pBackup->setBackup_card_card_data_type(s, 0);
    }
}

void cardManager::wrapped_put(long column, long row, const char* text) {
    if (TCL_DRAW::m_this)
        TCL_DRAW::m_this->DrawText(static_cast<int>(column), static_cast<int>(row), kTCL_COLOR_WHITE, text);
}

void cardManager::drawNotice(long row) const {
    wrapped_put(10, row + 6, "INSERT CARD SPECIFICALLY FOR THIS GAME.");
    wrapped_put(10, row + 7, "DATA ON CARD MAY BE LOST.");
    wrapped_put(10, row + 8, "DO NOT INSERT CARD CONTAINING IMPORTANT DATA.");
}

void cardManager::drawResult(long side, long row) const {
    // m_checking counts calls of exec, so dividing by the calls per second gives whole seconds.
    putf(14, row + 10, "CHECKING TIME : %d [SEC]", m_checking[side] / kCallsPerSecond);
    const unsigned long found = m_game_cards[side];
    if (found <= 2) putf(14, row + 11, kDetected[found], found);
    if (m_mode >= MODE_READ && m_mode <= MODE_RESTORE) {
        const unsigned long counts[3] = {m_read_count[side], m_written_count[side], m_restored_count[side]};
        const unsigned long n = counts[m_mode - 1];
        if (n <= 2) putf(14, row + 12, kModeResult[m_mode - 1][n], n);
    }
}

void cardManager::exec(long side) {
    side = get_slot_ID(side);
    const auto port = static_cast<int32_t>(side);
    if (m_serial) {
        // The port and the reader are served on each call, whatever the state, before step asks
        // for an answer.
        m_serial->wrapped_ser_ic_ctrl(port, 1);
        m_serial->iccd_ctrl(port);
    }
    const long row = side * kRowsPerSide;
    wrapped_put(10, 4 + row, side == 0 ? "[1P]" : "[2P]");
    // The busy states. The time goes on counting through state 15, until the lock has been open
    // long enough to show the result.
    if (m_state[side] >= 4 && m_state[side] <= 15) {
        ++m_checking[side];
        if (m_checking[side] % kBlink > kBlink / 2) wrapped_put(10, row + 6, "CHECKING NUMBER OF CARDS AND DATA ...");
        putf(14, row + 10, "CHECKING TIME : %d [SEC]", m_checking[side] / kCallsPerSecond);
    }
    // Without a serial object the reader counts as down, so state 1 runs out its wait and ends in
    // state 2.
    const bool up = m_serial && m_serial->iccd_check_system(port) != 0;
    step(side, port, up, isLockCard(side));
}

// States: 0 start, 1 wait for reader, 2 no reader, 3 wait for lock, 4 lock held, 5 send search, 6
// await it, 7 count cards, 9 pick backups, 10 and 11 prepare and send the write, 12 await it, 14
// release, 15 wait for the open lock, 16 show the result. The numbers 8 and 13 have no case.
void cardManager::step(long side, long port, bool up, bool locked) {
    const long row = side * kRowsPerSide;
    const auto p = static_cast<int32_t>(port);
    long& state = m_state[side];
    unsigned long& wait = m_wait[side];
    unsigned long& errors = m_errors[side];
    switch (state) {
    case 0:
        state = 1;
        break;
    case 1:
        if (up) {
            wait = 0;
            state = 3;
        } else if (++wait >= kReaderWait) {
            state = 2;
        }
        if (wait % kBlink < kBlink / 2) wrapped_put(10, row + 6, "INITIALIZING CARD R/W ...");
        putf(37, row + 6, "WAIT TIME : %d", kReaderWait - wait);
        break;
    case 2:
        wrapped_put(10, row + 6, "CANNOT CONNECT TO CARD R/W");
        break;
    case 3:
        resetSide(side);
        if (locked && up) {
            CSerialManagerCommon::iccd_reset_search_req(&m_r_req_[side]);
            CSerialManagerCommon::iccd_reset_write_req(&m_w_req_[side]);
            m_lock[side] = 0;
            m_isJVSLock_[side] = 1;
            state = 4;
        }
        drawNotice(row);
        break;
    case 4:
        m_isJVSLock_[side] = 1;
        // Counts the calls that find the lock closed, not necessarily in a row, before the search
        // starts.
        if (locked && ++m_lock[side] >= kLockCalls) {
            m_lock[side] = 0;
            state = 5;
        }
        break;
    case 5:
        m_isJVSLock_[side] = 1;
        wait = 0;
        if (up) {
            IccdSearchReq& q = m_r_req_[side];
            CSerialManagerCommon::iccd_reset_search_req(&q);
            q.maxCards = 2;
            q.bytes = kCardBytes;
            q.anyCard = 1;
            m_serial->iccd_request_search(p, &q);
        }
        state = 6;
        break;
    case 6: {
        m_isJVSLock_[side] = 1;
        int32_t r = m_serial ? m_serial->iccd_response_search(p, &m_r_result_[side])
                             : CSerialManagerCommon::ICCD_RESULT_ERROR;
        if (r == CSerialManagerCommon::ICCD_RESULT_RUNNING) {
            // No answer within kSearchWait calls counts as an error, like a failed job, and the
            // search is sent again from state 5.
            if (++wait >= kSearchWait) {
                ++errors;
                wait = 0;
                state = 5;
            }
        } else if (r == CSerialManagerCommon::ICCD_RESULT_DONE) {
            wait = 0;
            // A write retry goes through the search again. If a good search cleared the errors
            // then, a card that reads well but refuses writes would be retried without end.
            if (!m_write_retry[side]) errors = 0;
            state = 7;
        } else if (jobFailed(r)) {
            ++errors;
            state = 5;
        }
        // Checked after the branches above, so that giving up overrides their return to state 5.
        if (errors >= kErrors) {
            errors = 0;
            m_read_count[side] = m_written_count[side] = m_restored_count[side] = 0;
            state = 14;
        }
        break;
    }
    case 7: {
        m_isJVSLock_[side] = 1;
        m_game_cards[side] = 0;
        m_read_count[side] = m_written_count[side] = m_restored_count[side] = 0;
        const long cards = cardsOf(m_r_result_[side]);
        for (long k = 0; k < 2; ++k) {
            // A card counts if the search covers it and it is one of ours; a second foreign card
            // leaves found at 1.
            m_game_flag[side][k] = k < cards && isGameCard(side, k) ? 1 : 0;
            m_game_cards[side] += m_game_flag[side][k];
        }
        const unsigned long found = m_game_cards[side];
        switch (m_mode) {
        case MODE_READ:
            // The search has already read the data, so there is nothing more to do than count.
            m_read_count[side] = found;
            state = 14;
            break;
        case MODE_WRITE:
            // Set before the write is tried; state 12 puts it back to 0 if the write is given up.
            // Restored cards are counted in fillArea instead.
            m_written_count[side] = found;
            state = found ? 10 : 14;
            break;
        case MODE_RESTORE:
            state = found ? 9 : 14;
            break;
        default:
            state = 14;
            break;
        }
        break;
    }
    case 9: {
        m_isJVSLock_[side] = 1;
        const long cards = cardsOf(m_r_result_[side]);
        for (long k = 0; k < 2; ++k) {
            // Only a card of ours is restored, so only its backup is used.
            m_restore[side][k] = k < cards && m_game_flag[side][k] ? get_repair_data_id(side, k) : -1;
        }
        state = 10;
        break;
    }
    case 10:
        m_isJVSLock_[side] = 1;
        if (up) CSerialManagerCommon::iccd_reset_write_req(&m_w_req_[side]);
        state = 11;
        break;
    case 11:
        m_isJVSLock_[side] = 1;
        wait = 0;
        CSerialManagerToppan::m_write_byte_size[port] = 8;
        buildWrite(side);
        if (m_serial) m_serial->iccd_request_write(p, &m_w_req_[side]);
        state = m_game_cards[side] != 0 ? 12 : 14;
        break;
    case 12: {
        m_isJVSLock_[side] = 1;
        int32_t r = m_serial ? m_serial->iccd_response_write(p) : CSerialManagerCommon::ICCD_RESULT_ERROR;
        if (r == CSerialManagerCommon::ICCD_RESULT_RUNNING) {
            // A late or failed write starts over from the search, so the cards are read afresh
            // before the next try.
            if (++wait >= kWriteWait) {
                ++errors;
                wait = 0;
                m_write_retry[side] = 1;
                state = 5;
            }
        } else if (r == CSerialManagerCommon::ICCD_RESULT_DONE) {
            wait = 0;
            errors = 0;
            m_write_retry[side] = 0;
            state = 15;
            if (m_mode == MODE_RESTORE) {
                for (long k = 0; k < 2; ++k) {
                    // Backups are marked as used after the write is confirmed, so a failed restore
                    // leaves them for another attempt.
                    if (m_restore[side][k] != -1) set_repair_data_clear(m_restore[side][k]);
                }
                if (g_pBackup) g_pBackup->updateBackup_sram_card_data_type();
            }
        } else if (jobFailed(r)) {
            ++errors;
            m_write_retry[side] = 1;
            state = 5;
        }
        if (errors >= kErrors) {
            errors = 0;
            m_read_count[side] = m_written_count[side] = m_restored_count[side] = 0;
            state = 14;
        }
        break;
    }
    case 14:
        // Drops the lock flag and starts the open-lock count of state 15 from zero.
        m_isJVSLock_[side] = 0;
        m_lock[side] = 0;
        state = 15;
        break;
    case 15:
        if (!locked && ++m_lock[side] >= kLockCalls) {
            m_lock[side] = 0;
            state = 16;
        }
        break;
    case 16:
        // Closing the lock again starts a new round through state 3, which resets the side's
        // results.
        if (locked && up) {
            m_game_cards[side] = 0;
            m_read_count[side] = m_written_count[side] = m_restored_count[side] = 0;
            state = 3;
            break;
        }
        drawResult(side, row);
        drawNotice(row);
        break;
    default:
        break;
    }
}

void cardManager::fillArea(long side, long card, IccdWriteArea& area) {
    const IccdSearchCard& read = m_r_result_[side].card(static_cast<int32_t>(card));
    const long slot = m_restore[side][card];
    if (m_mode == MODE_RESTORE && slot != -1 && g_pBackup) {
        // Holds a whole stored card, of which the first kCardBytes are copied; kCARD_SIZE must not
        // be smaller than that.
        uint8_t image[backup::kCARD_SIZE];
        g_pBackup->getBackup_card_data(static_cast<int32_t>(slot), image);
        std::memcpy(area.data, image, kCardBytes);
        // Counted before the write has succeeded. State 7 zeroes it on a retry and state 12 when
        // it gives up.
        ++m_restored_count[side];
    } else {
        // Puts back the bytes the search read, as in a write test or when a card has no matching
        // backup.
        std::memcpy(area.data, read.data, kCardBytes);
    }
}

void cardManager::buildWrite(long side) {
    IccdWriteReq& w = m_w_req_[side];
    const IccdSearchResult& result = m_r_result_[side];
    const long cards = cardsOf(result);
    if (cards == 0) return;
    w.areas = static_cast<uint8_t>(cards);
    for (long k = 0; k < 2; ++k) {
        IccdWriteArea& area = w.area(static_cast<int32_t>(k));
        std::memcpy(area.id, result.card(static_cast<int32_t>(k)).id, sizeof area.id);
        // Length 0 keeps a card of another kind out of the write. With two cards and a foreign
        // second one, there are two areas, with lengths kCardBytes and 0.
        area.length = k < cards && m_game_flag[side][k] ? kCardBytes : 0;
        if (k < cards) fillArea(side, k, area);
    }
}

void cardManager::sendOutputs(uint8_t first, uint8_t second) const {
    // One node carries both sides in a single byte. With two nodes the first side goes to NODE_2
    // and the second to NODE_1; other counts send nothing.
    if (m_nodes == 1) {
        uint8_t both = static_cast<uint8_t>(first | second);
        JvsManager::setGeneralOutput(JvsManager::NODE_1, 1, &both);
    } else if (m_nodes == 2) {
        JvsManager::setGeneralOutput(JvsManager::NODE_2, 1, &first);
        JvsManager::setGeneralOutput(JvsManager::NODE_1, 1, &second);
    }
}

void cardManager::exec_jvs_output() {
    // Sends once, until m_output_count is 0 again, and not after isJVSFinish has begun to switch
    // the outputs off.
    if (m_output_count != 0 || m_request) return;
    const uint8_t first = m_isJVSLock_[0] ? 0x40 : 0;
    // On one shared node the second side needs its own bit: with both sides locked the byte is
    // 0x40 | 0x10 = 0x50. With two nodes each side has 0x40 on its own node.
    const uint8_t second = m_isJVSLock_[1] ? (m_nodes == 2 ? 0x40 : 0x10) : 0;
    sendOutputs(first, second);
    ++m_output_count;
}

// To be called until it returns true. The first call sets m_request, so that exec_jvs_output stays
// quiet; calls 2 to 7 send zeros, as the count runs from 5 to -1; call 8 returns true.
bool cardManager::isJVSFinish() {
    switch (m_finish_step) {
    case 0:
        m_request = 1;
        m_finish_count = 5;
        m_finish_step = 1;
        return false;
    case 1:
        sendOutputs(0, 0);
        if (--m_finish_count < 0) m_finish_step = 2;
        return false;
    default:
        return true;
    }
}
