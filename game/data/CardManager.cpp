/*
 * Runs the card slots of two sides as per-frame state machines: lock a card, search and judge it,
 * ask the player, write it back and unlock it. Screens request work as cue bits; a cue starts a
 * job on a side, the automatic steps drive the common sequence until that job's end state, and the
 * cue then moves to the finished set. Reader requests are asynchronous, so one state sends a
 * request and the next polls for its answer with a timeout. Search results feed the judgements,
 * which fill the card object and later the write request, and writes that keep failing end in the
 * backup store. The request, result, image and lock arrays are static, hence shared by the whole
 * class.
 */
#include "game/data/CardManager.h"

#include <cstring>

#include "game/core/Pad.h"
#include "game/data/Backup.h"
#include "src/system/InterfaceJvs.h"
#include "src/system/InterfaceJvsManager.h"

IccdSearchReq cardManager::m_r_req_[2];
IccdSearchResult cardManager::m_r_result_[2];
IccdWriteReq cardManager::m_w_req_[2];
// One byte per side saying whether the card should be held. The state machine only sets these;
// exec_jvs_output() turns them into output bits.
uint8_t cardManager::m_isJVSLock_[2];
uint8_t cardManager::m_backup_data_[2][2][2048];
// Last known images as they stand on the card, enciphered, indexed by side and card.
// make_backup_data() copies from here in write modes other than 2.
uint8_t cardManager::m_previous_data_[2][2][2048];

namespace {

constexpr uint32_t kDECIDE = 0x400;
// Two bits per direction; either one moves the cursor in the yes/no question.
constexpr uint32_t kLEFT = 0x04 | 0x40;
constexpr uint32_t kRIGHT = 0x08 | 0x80;
constexpr int32_t kSOUND_BANK = 7;
constexpr int32_t kSOUND_UNLOCK = 7;
constexpr int32_t kSOUND_ERROR = 18;
constexpr int32_t kMESSAGE_FRAMES = 1800;
constexpr int32_t kWRITE_ERROR_FRAMES = 18000;
constexpr int32_t kSEARCH_TIMEOUT = 800;
constexpr int32_t kWRITE_TIMEOUT = 1000;
// The count is compared with "greater than", so starting from zero the fifth failure ends the
// attempt.
constexpr int32_t kMAX_ERRORS = 4;
constexpr int32_t kMAX_RETRIES = 5;
constexpr int32_t kLOCK_FRAMES = 8;

enum Job : uint32_t { kJOB_NONE, kJOB_READ, kJOB_WRITE, kJOB_EJECT };

bool isOutOfServiceMessage(int32_t m) { return m == 9 || m == 10; }

}  // namespace

cardManager::cardManager(backup* store, card* cards[2], const CardGame* game,
                         CSerialRequest::SERIAL_REQUEST_EXEC_TYPE backEnd)
    : m_store(store), m_cards{cards[0], cards[1]}, m_game(game),
      m_jobs(std::make_unique<CSerialManagerToppan>(backEnd)), m_side{}, m_requested(0), m_finished(0),
      m_pairCue(0), m_pairAutomatic(0), m_nodes(_sInterfaceJvsManager::_nDetectNodes), m_shutdown(false),
      m_shutdownCount(0), m_outputSent(false) {
    // The arrays cleared here are static and outlive any one object, so a new manager must not
    // inherit requests or locks from an earlier one.
    for (int32_t side = 0; side < 2; ++side) {
        m_jobs->wrapped_ser_ic_init(side);
        m_jobs->iccd_init(side, nullptr);
        std::memset(&m_r_req_[side], 0, sizeof(m_r_req_[side]));
        std::memset(&m_r_result_[side], 0, sizeof(m_r_result_[side]));
        std::memset(&m_w_req_[side], 0, sizeof(m_w_req_[side]));
        m_isJVSLock_[side] = 0;
        m_side[side].job = kJOB_NONE;
    }
    std::memset(m_backup_data_, 0, sizeof(m_backup_data_));
    std::memset(m_previous_data_, 0, sizeof(m_previous_data_));
    m_windowFacts.store = store;
    // The country is read once here, and a missing game object counts as country 0.
    m_windowFacts.country = game != nullptr ? game->getCountry() : 0;
    m_message = std::make_unique<CCardYesNoWindowManager>(true);
    m_info = std::make_unique<CCardInfoWindowManager>();
    m_slot = std::make_unique<CCardSlotWindowManager>();
    m_result = std::make_unique<CCardResultWindowManager>();
    m_access = std::make_unique<CCardAccessWindowManager>();
    m_writeError = std::make_unique<CCardYesNoWindowManager>(false);
    m_message->setFacts(&m_windowFacts);
    m_info->setFacts(&m_windowFacts);
    m_slot->setFacts(&m_windowFacts);
    m_result->setFacts(&m_windowFacts);
    m_access->setFacts(&m_windowFacts);
    m_writeError->setFacts(&m_windowFacts);
}

cardManager::~cardManager() {
    // The windows go first, then each side's reader layers are closed in the reverse of the order
    // in which the constructor opened them.
    finish();
    for (int32_t side = 0; side < 2; ++side) {
        m_jobs->iccd_dest(side);
        m_jobs->wrapped_ser_ic_dest(side);
        m_isJVSLock_[side] = 0;
    }
}

void cardManager::finish() {
    // Everything else tests the window pointers before using them, so the sequence can still run
    // after this. It then takes the branches without windows, for example unlocking at once
    // instead of showing a message.
    m_message.reset();
    m_info.reset();
    m_slot.reset();
    m_result.reset();
    m_access.reset();
    m_writeError.reset();
}

// ---- facts ---------------------------------------------------------------------------

bool cardManager::closed() const { return m_store && m_store->isClose_setting_time(); }
uint32_t cardManager::padHeld(int32_t side) const {
    const pad* p = m_pads[clamp(side)];
    return p != nullptr ? p->getHold() : 0;
}
uint32_t cardManager::padTrigger(int32_t side) const {
    const pad* p = m_pads[clamp(side)];
    return p != nullptr ? p->getTrigger() : 0;
}
bool cardManager::warned() const { return m_store && m_store->isClose_setting_time_warning(); }
bool cardManager::event() const { return m_store && m_store->isEvent(); }

bool cardManager::outOfService(int32_t side) const {
    // Without a store no side counts as out of service. The setting is read per side, and a
    // nonzero value takes that side out of use.
    if (!m_store) return false;
    return (side == 0 ? m_store->getCard_rw_1p_use() : m_store->getCard_rw_2p_use()) != 0;
}

bool cardManager::works(int32_t side) { return m_jobs->iccd_check_system(side) == 1; }

bool cardManager::lockSwitch(int32_t side) const {
    // The port information may be null, which reads as no card in the lock.
    const auto* port = _sInterfaceJvs::getPortInfo(side == 0 ? _sInterfaceJvs::PORT_0 : _sInterfaceJvs::PORT_1);
    return port && (port->ulStatus & kLOCK_SWITCH) != 0;
}

// The switch alone is not enough: a side taken out of service never reports a lockable card.
bool cardManager::isLockCard(int32_t side) const { return lockSwitch(clamp(side)) && !outOfService(clamp(side)); }

bool cardManager::hasLife(int32_t side) const {
    const card* c = m_cards[clamp(side)];
    return c->life[c->get_current_card_no()] != 0;
}

void cardManager::lock(int32_t side) {
    m_isJVSLock_[side] = 1;
    // A new lock cancels what is left of an earlier new-card question and restarts the debounce
    // count.
    m_side[side].newQuestion = m_side[side].newAccepted = false;
    m_side[side].lockCount = 0;
}

void cardManager::unlockOutput(int32_t side) {
    m_isJVSLock_[side] = 0;
    m_side[side].newQuestion = m_side[side].newAccepted = false;
}

bool cardManager::messageActive() const { return m_message && m_message->isActive(); }
bool cardManager::slotActive() const { return m_slot && m_slot->isActive(); }

void cardManager::message(int32_t side, int32_t n) {
    // The window is opened before its text is chosen. Callers that pass no side check rely on side
    // already being 0 or 1.
    if (!m_message) return;
    m_message->window_open(side, true);
    m_message->set_message_mode(side, n);
}

void cardManager::closeMessage(int32_t side) {
    if (!m_message) return;
    m_message->yesno_close(side);
    m_message->button_close(side);
    m_message->window_close(side);
}

void cardManager::writeErrorMessage(int32_t side, int32_t n, bool button) {
    if (!m_writeError) return;
    if (button) m_writeError->button_open(side);
    else m_writeError->window_open(side, true);
    m_writeError->set_message_mode(side, n);
}

void cardManager::cardPicture(int32_t side) {
    if (m_result) m_result->window_open_card(side);
}

void cardManager::access(int32_t side, int32_t kind) {
    if (m_access) m_access->window_open(side, kind);
}

void cardManager::closeAccess(int32_t side) {
    if (m_access) m_access->window_close(side);
}

void cardManager::slot(int32_t side, int32_t message) {
    side = clamp(side);
    if (!m_slot) return;
    m_slot->window_open(side);
    m_slot->set_message_mode(side, message);
    // The number is remembered only if the window really is active, because later code uses
    // slotMessage to decide whether there is something to take down.
    if (m_slot->isActive()) m_side[side].slotMessage = message;
}

void cardManager::not_disp_slot_window_message(int32_t side) {
    side = clamp(side);
    const int32_t m = m_side[side].slotMessage;
    // Messages 7, 9 and 10 stay up. 9 and 10 are removed by exec_common_card_seq() once the side
    // can be used again.
    if (m == 7 || isOutOfServiceMessage(m)) return;
    m_side[side].slotMessage = 0;
    if (m != 0 && m_slot) {
        m_slot->set_message_mode(side, 0);
        m_slot->window_close(side);
    }
}

// ---- the frame step --------------------------------------------------------------------

void cardManager::exec_charselect_card_seq_all_slot() {
    exec_common_card_seq(0);
    exec_common_card_seq(1);
}

// Common end for a read that cannot be used. With windows, the text and slot message stay up for
// the unlock wait; without them there is nothing to show, so the eject starts at once.
void cardManager::errorPath(int32_t side, int32_t message) {
    Side& s = m_side[side];
    if (message) this->message(side, message);
    if (!messageActive() && !slotActive()) {
        set_eject(side);
        return;
    }
    slot(side, 6);
    playSe(kSOUND_BANK, kSOUND_ERROR);
    s.frames = 0;
    s.state = kCRWSM_READ_UNLOCK_MESSAGE_WAIT;
}

// Returns 1 when the search has succeeded, 0 while it is pending and -1 when it failed or timed
// out, in which case the state is already set to back for another try. Callers must therefore test
// the error limit only after -1, and may then replace that state.
int32_t cardManager::searchPoll(int32_t side, int32_t timeout, int32_t back) {
    Side& s = m_side[side];
    const int32_t r = m_jobs->iccd_response_search(side, &m_r_result_[side]);
    if (r == 1) {
        // The check before a write keeps the count, so that failed writes
        // between good checks still end the attempt.
        if (back == kCRWSM_READ_INIT) s.errors = 0;
        return 1;
    }
    if (r == 0) {
        // The count is raised before the comparison: with a limit of 800 the 801st pending poll is
        // the one that fails. The states that lead back to a request clear wait.
        if (++s.wait <= timeout) return 0;
    } else {
        slot(side, 5);
    }
    ++s.errors;
    // From here until the flag is cleared, writes use the small block size chosen in the write
    // setup.
    s.retried = true;
    s.state = back;
    return -1;
}

void cardManager::exec_common_card_seq(int32_t side) {
    side = clamp(side);
    Side& s = m_side[side];
    card* c = m_cards[side];
    // Both reader layers are stepped before any state looks at them, so works() and the responses
    // polled below reflect this frame.
    m_jobs->wrapped_ser_ic_ctrl(side, 1);
    m_jobs->iccd_ctrl(side);
    const bool working = works(side);
    // Slot message 9 + side, so 9 for side 0 and 10 for side 1, marks a side that cannot take
    // cards: the reader does not work, it is closing time or the side is out of service. It is put
    // up once, renewed if the window is no longer active, and taken down here when all three
    // causes are gone.
    if (working && !closed() && !outOfService(side)) {
        if (s.slotMessage == 9 + side) {
            s.slotMessage = 0;
            if (m_slot) {
                m_slot->set_message_mode(side, 0);
                m_slot->window_close(side);
                m_slot->window_slot(side, true);
            }
        }
    } else if (s.slotMessage != 9 + side || !slotActive()) {
        slot(side, 9 + side);
        if (m_slot) m_slot->window_slot(side, false);
    }
    const bool decide = (padTrigger(side) & kDECIDE) != 0;

    switch (s.state) {
    case kCRWSM_STANDBY:
    case kCRWSM_STANDBY2: {
        const bool second = s.state == kCRWSM_STANDBY2;
        s.newQuestion = s.newAccepted = false;
        // Standby wipes both requests, the judgement and the cursor each frame, so nothing from
        // the previous card can reach the next one.
        std::memset(&m_r_req_[side], 0, sizeof(m_r_req_[side]));
        std::memset(&m_w_req_[side], 0, sizeof(m_w_req_[side]));
        s.judge = 0;
        s.cursor = 0;
        if (plays(side) && !decided(side)) {
            s.noLife = false;
            if (isLockCard(side) && working) {
                if (!second) {
                    // At closing time the first standby does not lock; it only notes the request
                    // and moves on. The second standby sees lockRequested and locks, whereas
                    // without that note a closed side ejects.
                    if (closed()) {
                        s.state = kCRWSM_STANDBY2;
                    } else {
                        lock(side);
                        // During the warning period the lock is followed by a warning message and
                        // the second standby, which locks again and goes on through the ordinary
                        // lock wait to the read.
                        s.state = warned() ? kCRWSM_LOCK_WAIT2 : kCRWSM_LOCK_WAIT;
                    }
                    s.lockRequested = true;
                } else if (closed() && !s.lockRequested) {
                    set_eject(side);
                } else {
                    lock(side);
                    s.state = kCRWSM_LOCK_WAIT;
                }
            }
        } else if (plays(side) && decided(side)) {
            // A side that has already decided reads no further card.
            s.state = kCRWSM_READ_DONE;
        }
        break;
    }
    case kCRWSM_CLOSED_MESSAGE_WAIT:
    case kCRWSM_CLOSE_WARNNING_MESSAGE_WAIT:
        // Without the message window nothing can end the wait.
        if (!messageActive()) {
            s.state = kCRWSM_STANDBY2;
            break;
        }
        // Frame 0 is the cue to open the window, so whoever enters this state must have cleared
        // frames, or the text would never appear.
        if (s.frames == 0) {
            m_message->button_open(side);
            message(side, s.state == kCRWSM_CLOSED_MESSAGE_WAIT ? 1 : 23);
        }
        if (++s.frames >= kMESSAGE_FRAMES || decide) {
            closeMessage(side);
            s.frames = 0;
            s.state = s.state == kCRWSM_CLOSED_MESSAGE_WAIT ? kCRWSM_CLOSED_MESSAGE_WAIT2
                                                            : kCRWSM_CLOSE_WARNNING_MESSAGE_WAIT2;
        }
        break;
    case kCRWSM_CLOSED_MESSAGE_WAIT2:
    case kCRWSM_CLOSE_WARNNING_MESSAGE_WAIT2:
        if (!messageActive() || ++s.frames >= 7) {
            s.frames = 0;
            s.state = kCRWSM_STANDBY2;
        }
        break;
    case kCRWSM_LOCK_WAIT:
    case kCRWSM_LOCK_WAIT2:
        // Debounces the lock switch: eight frames with the switch on are needed. Frames with it
        // off do not reset the count.
        if (lockSwitch(side)) ++s.lockCount;
        if (s.lockCount >= kLOCK_FRAMES) {
            if (m_slot) m_slot->window_slot_usecard(side, true);
            s.lockCount = 0;
            s.frames = 0;
            s.state = s.state == kCRWSM_LOCK_WAIT ? kCRWSM_READ_INIT : kCRWSM_CLOSE_WARNNING_MESSAGE_WAIT;
        }
        break;
    case kCRWSM_READ_INIT:
        s.wait = 0;
        // A reader that is not working, or a request that is not accepted, keeps the state here,
        // so the request is tried again on the next frame.
        if (working) {
            IccdSearchReq& q = m_r_req_[side];
            std::memset(&q, 0, sizeof(q));
            // Two cards are allowed because a transfer needs an old and a new card in the reader
            // together.
            q.maxCards = 2;
            q.anyCard = 1;
            q.bytes = card::kIMAGE_SIZE;
            if (m_jobs->iccd_request_search(side, &q) == 1) {
                access(side, CCardAccessWindowManager::kREAD);
                slot(side, 2);
                s.state = kCRWSM_READ_EXEC;
            }
        }
        break;
    case kCRWSM_READ_EXEC: {
        const int32_t r = searchPoll(side, kSEARCH_TIMEOUT, kCRWSM_READ_INIT);
        if (r == 1) {
            closeAccess(side);
            slot(side, 4);
            s.state = kCRWSM_READ_JUDGE;
        } else if (r < 0 && s.errors > kMAX_ERRORS) {
            // Too many failed searches. searchPoll() has already pointed the state back at the
            // request, and this overrides it with the way out.
            closeAccess(side);
            if (!messageActive() && !slotActive()) {
                set_eject(side);
            } else {
                message(side, 2);
                slot(side, 6);
                s.frames = 0;
                s.state = kCRWSM_READ_UNLOCK_MESSAGE_WAIT;
            }
        }
        break;
    }
    case kCRWSM_READ_JUDGE:
        readJudge(side);
        break;
    case kCRWSM_NEW_CARD_MESSAGE_WAIT:
        s.newQuestion = s.newAccepted = false;
        s.frames = 0;
        s.state = kCRWSM_NEW_CARD_MESSAGE_WAIT2;
        break;
    case kCRWSM_NEW_CARD_MESSAGE_WAIT2:
        // The slot message stays up for 120 frames before the question replaces it, with the
        // cursor starting on yes.
        if (++s.frames >= 120) {
            not_disp_slot_window_message(side);
            s.cursor = 1;
            s.state = kCRWSM_NEW_CARD_MESSAGE_WAIT_YESNO_STANDBY;
        }
        break;
    case kCRWSM_NEW_CARD_MESSAGE_WAIT_YESNO_STANDBY:
        if (m_message) {
            m_message->yesno_open(side, true);
            m_message->set_message_mode(side, 16);
            m_message->select_yesno(side, true, false);
        }
        s.newQuestion = true;
        s.cursor = 1;
        s.state = kCRWSM_NEW_CARD_MESSAGE_WAIT_YESNO;
        break;
    case kCRWSM_NEW_CARD_MESSAGE_WAIT_YESNO:
        // The held buttons are read, not the trigger, so the comparison with the cursor is what
        // keeps a held button from repeating the sound every frame.
        if ((padHeld(side) & kLEFT) && s.cursor != 1) {
            s.cursor = 1;
            if (m_message) m_message->select_yesno(side, true, false);
            playSe(kSOUND_BANK, 1);
        } else if ((padHeld(side) & kRIGHT) && s.cursor != 0) {
            s.cursor = 0;
            if (m_message) m_message->select_yesno(side, false, false);
            playSe(kSOUND_BANK, 1);
        }
        if (decide) {
            if (m_message) m_message->select_yesno(side, s.cursor == 1, true);
            closeMessage(side);
            if (s.cursor == 1) playSe(kSOUND_BANK, 2);
            s.frames = 0;
            s.state = s.cursor == 1 ? kCRWSM_NEW_CARD_MESSAGE_WAIT_YES : kCRWSM_NEW_CARD_MESSAGE_WAIT_NO;
        }
        break;
    case kCRWSM_NEW_CARD_MESSAGE_WAIT_YES:
        // newAccepted is set only after the closing delay of 47 frames; until then the answer is
        // not visible to others.
        if (++s.frames >= 47) {
            s.newAccepted = true;
            s.state = kCRWSM_READ_DONE;
        }
        break;
    case kCRWSM_NEW_CARD_MESSAGE_WAIT_NO:
        if (++s.frames >= 7) {
            message(side, 22);
            slot(side, 6);
            s.frames = 0;
            s.state = kCRWSM_READ_UNLOCK_MESSAGE_WAIT;
        }
        break;
    case kCRWSM_READ_MESSAGE_WAIT: {
        // A card with the penalty flag shows its message twice as long. The window starts closing
        // five frames before the end: at 115 of 120, or at 235 of 240.
        const int32_t frames = c->penalty[c->get_current_card_no()] ? 240 : 120;
        if (++s.frames == frames - 5) closeMessage(side);
        if (s.frames >= frames) s.state = kCRWSM_READ_DONE;
        break;
    }
    case kCRWSM_READ_UNLOCK_MESSAGE_WAIT:
    case kCRWSM_WRITE_UNLOCK_MESSAGE_WAIT:
        // The lock is held for 120 frames while the unlock message shows, and only then is the
        // output released. The read and write variants differ in the wait that follows.
        if (++s.frames >= 120) {
            const bool write = s.state == kCRWSM_WRITE_UNLOCK_MESSAGE_WAIT;
            if (slotActive() && (!write || c->cardsInUse > 0)) playSe(kSOUND_BANK, kSOUND_UNLOCK);
            unlockOutput(side);
            s.lockCount = 0;
            s.state = write ? kCRWSM_UNLOCK_WAIT2 : kCRWSM_UNLOCK_WAIT;
        }
        break;
    case kCRWSM_READ_DONE:
    case kCRWSM_WRITE_DONE:
        not_disp_slot_window_message(side);
        break;
    case kCRWSM_WRITE_STAY_CARD_CHECK_STANDBY:
        s.wait = 0;
        // Before a write the reader must be searched again, because the card may have been moved
        // since it was read. Without a locked, decided card the check still runs if the last read
        // found one; otherwise there is nothing to write and the job is done.
        if (lockSwitch(side) && c->cardsInUse > 0 && plays(side) && decided(side)) {
            std::memset(&m_r_req_[side], 0, sizeof(m_r_req_[side]));
            s.state = kCRWSM_WRITE_STAY_CARD_CHECK_INIT;
        } else {
            s.state = s.lastReadFound ? kCRWSM_WRITE_STAY_CARD_CHECK_INIT : kCRWSM_WRITE_DONE;
        }
        break;
    case kCRWSM_WRITE_STAY_CARD_CHECK_INIT:
        // No card is written during an event; the job simply counts as done.
        if (event()) {
            s.state = kCRWSM_WRITE_DONE;
            break;
        }
        {
            IccdSearchReq& q = m_r_req_[side];
            std::memset(&q, 0, sizeof(q));
            q.maxCards = 2;
            q.anyCard = 1;
            // Only the identity of the cards matters here, so 32 bytes are enough, unlike the
            // whole image asked for when reading.
            q.bytes = 32;
            if (m_jobs->iccd_request_search(side, &q) == 1) s.state = kCRWSM_WRITE_STAY_CARD_CHECK_EXEC;
        }
        break;
    case kCRWSM_WRITE_STAY_CARD_CHECK_EXEC: {
        // Going back to the check's standby and not to the read keeps the error count, which
        // failed writes share.
        const int32_t r = searchPoll(side, kSEARCH_TIMEOUT, kCRWSM_WRITE_STAY_CARD_CHECK_STANDBY);
        if (r == 1) {
            s.state = kCRWSM_WRITE_STAY_CARD_CHECK_JUDGE;
        } else if (r < 0 && s.errors > kMAX_ERRORS) {
            if (!messageActive() && !slotActive()) {
                set_eject_not_samecard(side);
            } else {
                message(side, 22);
                slot(side, 6);
                s.frames = 0;
                s.state = kCRWSM_WRITE_UNLOCK_MESSAGE_WAIT;
            }
        }
        break;
    }
    case kCRWSM_WRITE_STAY_CARD_CHECK_JUDGE:
        if (sameCards(side)) {
            s.state = kCRWSM_WRITE_STAY_CARD_CHECK_DONE;
            break;
        }
        // A wrong or missing card gets up to five more searches before the side gives up. This
        // count is separate from the reader errors.
        if (s.retry < kMAX_RETRIES) {
            ++s.retry;
            s.retried = true;
            if (m_r_result_[side].count == 0) slot(side, 7);
            s.state = kCRWSM_WRITE_STAY_CARD_CHECK_STANDBY;
            break;
        }
        // Only an empty reader is counted in the store as a pulled-out card; a different card is
        // not.
        if (m_r_result_[side].count == 0 && m_store) m_store->addPulling_card_out();
        // With one card and a menu mode of 1 to 10 the write is dropped quietly. Otherwise the
        // player sees an error and the slot unlocks.
        if (c->cardsInUse != 2 && menuMode() >= 1 && menuMode() <= 10) {
            not_disp_slot_window_message(side);
            s.state = kCRWSM_WRITE_DONE;
        } else {
            message(side, 2);
            slot(side, 6);
            playSe(kSOUND_BANK, kSOUND_ERROR);
            s.frames = 0;
            s.state = kCRWSM_WRITE_UNLOCK_MESSAGE_WAIT;
        }
        break;
    case kCRWSM_WRITE_STAY_CARD_CHECK_DONE:
        s.state = kCRWSM_WRITE_JUDGE;
        break;
    case kCRWSM_WRITE_JUDGE: {
        std::memset(&m_w_req_[side], 0, sizeof(m_w_req_[side]));
        if (c->cardsInUse == 2) {
            // The swap has to come before the two judgements, since they encode the images into
            // the write request.
            if (c->transfer[1]) c->swap_row_card_data();
            const int32_t a = write_judge_card_data(side, 0, true);
            const int32_t b = write_judge_card_data(side, 1, true);
            // The judgement selects the layout in the next state: 9 writes two cards, 1 a new or
            // freshly named card, 3 an existing one, and 6 means no matching card was found.
            s.judge = a == 6 || b == 6 ? 6 : 9;
        } else {
            const int32_t k = c->get_current_card_no();
            const bool fresh = c->isNew[k] || s.nameEntry;
            const int32_t r = write_judge_card_data(side, k, fresh);
            s.judge = r == 6 ? 6 : (fresh ? 1 : 3);
        }
        s.writeFailed = false;
        not_disp_slot_window_message(side);
        s.state = kCRWSM_WRITE_INIT;
        break;
    }
    case kCRWSM_WRITE_INIT: {
        IccdWriteReq& w = m_w_req_[side];
        uint16_t size = 8;
        if (s.judge == 1 || s.judge == 3) {
            w.areas = 1;
            w.first.length = card::kIMAGE_SIZE;
            if (s.judge == 1) {
                // A new card gets 960 bytes in blocks of 160, an existing one its full image in
                // blocks of 8. After any failure the new card also falls back to blocks of 8.
                w.first.length = 960;
                size = s.retried ? 8 : 160;
            }
        } else if (s.judge == 9) {
            w.areas = 2;
            w.first.length = w.second.length = 960;
            size = s.retried ? 8 : 160;
            // transfer[0] is set once a transfer has been written, so the images kept from before
            // it no longer match these cards.
            if (c->transfer[0]) std::memset(m_previous_data_[side], 0, sizeof(m_previous_data_[side]));
        } else {
            // No card to write: unlock rather than keep the card locked.
            slot(side, 6);
            s.frames = 0;
            s.state = kCRWSM_WRITE_UNLOCK_MESSAGE_WAIT;
            break;
        }
        // The block size is a static per-side setting of the reader layer and has to be in place
        // before the request is made.
        CSerialManagerToppan::m_write_byte_size[side] = size;
        if (m_jobs->iccd_request_write(side, &w) == 1) {
            access(side, CCardAccessWindowManager::kWRITE);
            s.wait = 0;
            s.state = kCRWSM_WRITE_EXEC;
        }
        break;
    }
    case kCRWSM_WRITE_EXEC:
        writeExec(side);
        break;
    case kCRWSM_WRITE_ERROR_MESSAGE_WAIT:
        // As with the closing messages, frame 0 opens the window. It stays until the player
        // decides, the window goes away or 18000 frames have passed.
        if (s.frames == 0) writeErrorMessage(side, 27, true);
        if (!m_writeError || !m_writeError->isActive() || ++s.frames >= kWRITE_ERROR_FRAMES || decide) {
            if (m_writeError) {
                m_writeError->button_close(side);
                m_writeError->window_close(side);
            }
            s.frames = 0;
            s.state = kCRWSM_WRITE_ERROR_MESSAGE_WAIT2;
        }
        break;
    case kCRWSM_WRITE_ERROR_MESSAGE_WAIT2:
        if (!m_writeError || !m_writeError->isActive() || ++s.frames >= 7) {
            writeErrorMessage(side, 22, false);
            slot(side, 6);
            s.frames = 0;
            s.state = kCRWSM_WRITE_UNLOCK_MESSAGE_WAIT;
        }
        break;
    case kCRWSM_WRITE_MESSAGE_WAIT:
        if (++s.frames == 115) closeMessage(side);
        if (s.frames >= 120) s.state = kCRWSM_WRITE_DONE;
        break;
    case kCRWSM_UNLOCK_WAIT:
    case kCRWSM_UNLOCK_WAIT2:
        // Eight frames are allowed for the lock to open before the side forgets the card. A read
        // path returns to a standby, a write path ends as done.
        if (++s.lockCount >= kLOCK_FRAMES) {
            const bool write = s.state == kCRWSM_UNLOCK_WAIT2;
            clearUnlocked(side);
            if (write) {
                s.writeFailed = false;
                s.state = kCRWSM_WRITE_DONE;
            } else {
                s.state = closed() || warned() ? kCRWSM_STANDBY2 : kCRWSM_STANDBY;
            }
        }
        break;
    default:
        s.state = kCRWSM_STANDBY;
        break;
    }
}

// Drops everything tied to the card that has just been released. It must run only after the lock
// output is off, because cardsInUse 0 tells the rest of the code that the side holds no card.
void cardManager::clearUnlocked(int32_t side) {
    Side& s = m_side[side];
    card* c = m_cards[side];
    s.nameEntry = false;
    c->transfer[0] = c->transfer[1] = 0;
    c->cardsInUse = 0;
    c->currentSerial = 0;
    s.newAccepted = true;
    s.judge = 0;
    s.lockCount = 0;
    s.lockRequested = false;
    s.lastReadFound = false;
    s.retry = 0;
    s.retried = false;
    if (m_slot) m_slot->window_slot_usecard(side, false);
    closeMessage(side);
    if (m_writeError) m_writeError->window_close(side);
    if (m_result) m_result->window_close_card(side);
}

int32_t cardManager::resultBit(int32_t r) { return r >= 1 && r <= 6 ? 1 << (r - 1) : 0; }

// Turns the results of two cards into one judgement and a message number. Each result 1..6 becomes
// a bit, so the order of the cards does not matter: a new card (1) and a good one (3) give 1 | 4 =
// 5, hence kind 9, the transfer. It is the only kind without a message, which is how the caller
// tells it from the errors.
int32_t cardManager::judge_two_cards(int32_t r0, int32_t r1, int32_t* message) {
    int32_t kind = 0, text = 0;
    switch (resultBit(r0) | resultBit(r1)) {
    case 1: kind = 7; text = 11; break;
    case 2: case 4: case 6: case 16: case 18: case 20: kind = 8; text = 9; break;
    case 34: case 36: case 48: kind = 10; text = 9; break;
    case 3: case 5: case 17: kind = 9; break;
    case 8: case 40: kind = 12; text = 10; break;
    case 9: kind = 11; text = 10; break;
    case 10: case 12: case 24: kind = 10; text = 10; break;
    case 32: kind = 12; text = 12; break;
    case 33: kind = 11; text = 12; break;
    default: break;
    }
    if (message) *message = text;
    return kind;
}

void cardManager::readJudge(int32_t side) {
    Side& s = m_side[side];
    card* c = m_cards[side];
    const IccdSearchResult& res = m_r_result_[side];
    const bool ev = event();
    const bool windows = messageActive() || slotActive();
    // Without windows there is no message to wait for, so the read is done at once.
    int32_t next = windows ? kCRWSM_READ_MESSAGE_WAIT : kCRWSM_READ_DONE;
    s.frames = 0;
    // Kept for the check before a write, which uses it when the lock switch no longer reports a
    // card.
    s.lastReadFound = res.count > 0;
    if (res.count == 0) {
        s.judge = 0;
        errorPath(side, 3);
        return;
    }
    if (res.count == 1) {
        const int32_t r = read_judge_card_data(side, 0);
        // Set before the result is looked at, so even a refused card leaves its serial as the
        // current one.
        c->currentSerial = c->serial[0];
        int32_t message = 0;
        bool error = false;
        switch (r) {
        case 1:
            // A new card is refused during an event; otherwise it leads to the yes/no question,
            // provided the message window is active.
            if (ev) {
                s.judge = 6;
                message = 24;
                error = true;
            } else {
                s.judge = 1;
                c->cardsInUse = 1;
                if (messageActive()) next = kCRWSM_NEW_CARD_MESSAGE_WAIT;
            }
            break;
        case 2: s.judge = 3; c->cardsInUse = 1; message = 7; break;
        case 3: s.judge = 3; c->cardsInUse = 1; break;
        case 4: s.judge = 4; message = 5; error = true; break;
        case 5: s.judge = 5; message = ev ? 26 : 6; error = true; break;
        default: s.judge = 6; message = 4; error = true; break;
        }
        if (error) {
            errorPath(side, message);
            return;
        }
        if (message) this->message(side, message);
        if (c->cardsInUse == 1 && !ev) {
            // Keeps the raw image as read, still enciphered, as the fallback for a failed write.
            // The second card's entries are cleared so that an earlier pair leaves nothing behind.
            make_previous_read_data(side, 0);
            std::memset(m_backup_data_[side][1], 0, sizeof(m_backup_data_[side][1]));
            std::memset(m_previous_data_[side][1], 0, sizeof(m_previous_data_[side][1]));
        }
    } else {
        const int32_t r0 = read_judge_card_data(side, 0);
        const int32_t r1 = read_judge_card_data(side, 1);
        if (ev) {
            s.judge = 12;
            errorPath(side, 25);
            return;
        }
        int32_t message = 0;
        const int32_t kind = judge_two_cards(r0, r1, &message);
        if (kind) s.judge = kind;
        if (s.judge == 9) {
            // The new card is the target and the other one the source. With r0 = 3 and r1 = 1 the
            // target is card 1. The source stays current, since the player's data are still on it.
            const int32_t target = r0 == 1 ? 0 : 1;
            c->cardsInUse = 2;
            c->targetSerial = c->serial[target];
            c->sourceSerial = c->serial[1 - target];
            c->currentSerial = c->sourceSerial;
            c->transfer[0] = 0;
            // Marks the transfer as pending. The write judgement swaps the data on this flag, and
            // a successful write moves it to transfer[0].
            c->transfer[1] = 1;
            make_previous_read_data(side, 0);
            make_previous_read_data(side, 1);
        } else if (message) {
            errorPath(side, message);
            return;
        }
    }
    // The penalty text replaces the message chosen above, and the message wait doubles its time
    // for it.
    if (next == kCRWSM_READ_MESSAGE_WAIT && c->penalty[c->get_current_card_no()]) message(side, 8);
    s.state = next;
}

void cardManager::writeExec(int32_t side) {
    Side& s = m_side[side];
    card* c = m_cards[side];
    const int32_t r = m_jobs->iccd_response_write(side);
    if (r == 1) {
        // An image written with the penalty flag is not kept as the previous one. A backup made
        // after it, in modes other than 2, therefore still holds the earlier image.
        if (!c->penalty[c->get_current_card_no()]) {
            make_previous_data(side, 0);
            if (m_w_req_[side].areas == 2) make_previous_data(side, 1);
        }
        closeAccess(side);
        s.errors = 0;
        s.frames = 0;
        s.state = messageActive() || slotActive() ? kCRWSM_WRITE_MESSAGE_WAIT : kCRWSM_WRITE_DONE;
        // The transfer counts as complete only here, after both areas have been written; a failure
        // before this leaves transfer[1] set for the retry.
        if (c->cardsInUse == 2 && c->transfer[1]) {
            c->transfer[0] = 1;
            c->transfer[1] = 0;
            CSerialManagerToppan::m_write_byte_size[side] = 8;
            message(side, 14);
        }
        return;
    }
    if (r == 0) {
        // A write may stay pending for 1000 polls; the next one counts as an error, just like a
        // reported failure.
        if (++s.wait <= kWRITE_TIMEOUT) return;
    } else {
        slot(side, 5);
    }
    ++s.errors;
    s.retried = true;
    if (s.errors <= kMAX_ERRORS) {
        // A retry goes back through the card check and the write judgement, so the request is
        // built afresh and a card that was swapped meanwhile is not written.
        s.state = kCRWSM_WRITE_STAY_CARD_CHECK_STANDBY;
        return;
    }
    closeAccess(side);
    // The images are stored before the messages start. This relies on the last search result,
    // which is still in place, for the serials and values.
    preset_backup_data(side);
    s.writeFailed = true;
    s.frames = 0;
    // With no card in the reader there is nobody to confirm the error for, so the slot unlocks
    // directly.
    if (m_r_result_[side].count == 0) {
        slot(side, 6);
        if (c->cardsInUse == 2) message(side, 15);
        s.state = kCRWSM_WRITE_UNLOCK_MESSAGE_WAIT;
    } else {
        s.state = kCRWSM_WRITE_ERROR_MESSAGE_WAIT;
    }
}

bool cardManager::sameCards(int32_t side) const {
    const IccdSearchResult& res = m_r_result_[side];
    const card* c = m_cards[side];
    // The number of cards must match exactly; one card of a pair is not enough.
    if (res.count == 0 || res.count != c->cardsInUse) return false;
    for (int32_t k = 0; k < res.count; ++k) {
        if (!isGameCardHeader(res, k)) return false;
        const uint32_t serial = res.card(k).header.serial;
        bool known = false;
        for (int32_t j = 0; j < c->cardsInUse; ++j) known |= c->serial[j] == serial;
        if (!known) return false;
    }
    // Each card being known is not sufficient for a pair: if serials A and B are in use, finding A
    // twice passes the loop and is refused here.
    return res.count < 2 || res.card(0).header.serial != res.card(1).header.serial;
}

// ---- judgements ----------------------------------------------------------------------------

CSerialDataConvert& cardManager::cardCipher(int32_t side, uint32_t serial) {
    // The key depends on the card's serial, so this must be called again for each card before
    // coding. Type 1 is the block mode, in which the step count 6 and the width 50 have no effect.
    CSerialDataConvert& cipher = m_cipher[clamp(side)];
    cipher.set_card_serial(serial);
    cipher.set_parameter(1, 6, 50);
    return cipher;
}

int32_t cardManager::read_judge_card_data(int32_t side, int32_t which) {
    side = clamp(side);
    which = which == 1 ? 1 : 0;
    card* c = m_cards[side];
    const IccdSearchResult& res = m_r_result_[side];
    // Result codes: 6 is not a usable game card, 1 is a blank one, 5 has no life left, 4 has a
    // life value at the very top of the range, 2 has 1 to 10 left and 3 is an ordinary card.
    if (!isGameCardHeader(res, which)) return 6;
    const IccdSearchCard& found = res.card(which);
    c->serial[which] = found.header.serial;
    std::memcpy(c->image[which], found.data, card::kIMAGE_SIZE);
    uint32_t nonZero = 0;
    for (uint8_t b : c->image[which]) nonZero += b != 0;
    reset_card_data_defaults(&c->slotData[which]);
    c->penalty[which] = 0;
    // Blankness is judged on the raw bytes, before deciphering, and up to nine stray nonzero bytes
    // are tolerated. Deciphering an empty image would fill it with noise.
    if (nonZero <= 9) {
        c->life[which] = card::kNEW_LIFE;
        // In name entry a blank card counts as ordinary, so the new-card question is not asked
        // again.
        if (m_side[side].nameEntry) return 3;
        c->isNew[which] = 1;
        return 1;
    }
    c->life[which] = 0;
    CSerialDataConvert& cipher = cardCipher(side, c->serial[which]);
    cipher.decode(c->image[which], c->image[which], card::kCIPHER_SIZE, card::kIMAGE_SIZE);
    // The bytes past the enciphered part are not card data, so they are zeroed before the tags are
    // decoded.
    std::memset(c->image[which] + card::kCIPHER_SIZE, 0, card::kIMAGE_SIZE - card::kCIPHER_SIZE);
    c->decode_card_data_tag(which);
    // The unsigned view puts negative counts at the top: -1 to -16 become 0xFFFFFFFF down to
    // 0xFFFFFFF0 and give 4. A count of 10 gives 2 and 11 gives 3.
    const uint32_t life = static_cast<uint32_t>(c->life[which]);
    int32_t r = 3;
    if (life == 0) r = 5;
    else if (life >= 0xFFFFFFF0u) r = 4;
    else if (life <= 10) r = 2;
    // Checked last so that it overrides whatever the life count said.
    if (c->slotData[which].slFormat == 0 || c->slotData[which].slFormat == 1) r = 6;
    return r;
}

int32_t cardManager::write_judge_card_data(int32_t side, int32_t which, bool single) {
    side = clamp(side);
    which = which == 1 ? 1 : 0;
    card* c = m_cards[side];
    const IccdSearchResult& res = m_r_result_[side];
    // Matches by serial, not by position, because the search before the write may list the cards
    // in another order than the read did. Without a match the request stays as it was and the
    // result is 6.
    int32_t found = -1;
    for (int32_t k = 0; k < res.count && k < 2; ++k)
        if (isGameCardHeader(res, k) && res.card(k).header.serial == c->serial[which]) found = k;
    if (found < 0) return 6;
    c->encode_card_data_tag(which, single);
    // A lone card uses the first area whichever index it has; a pair uses one area each.
    IccdWriteArea& area = m_w_req_[side].area(c->cardsInUse == 2 ? which : 0);
    std::memcpy(area.data, c->image[which], card::kIMAGE_SIZE);
    // Only the copy in the request is enciphered. The card object keeps its plain image, so a
    // retry can encode it again.
    CSerialDataConvert& cipher = cardCipher(side, c->serial[which]);
    cipher.encode(area.data, area.data, card::kCIPHER_SIZE, sizeof(area.data));
    std::memset(area.data + card::kCIPHER_SIZE, 0, card::kIMAGE_SIZE - card::kCIPHER_SIZE);
    // The identifier comes from the reader's latest result and ties this area to one physical
    // card.
    std::memcpy(area.id, res.card(found).id, sizeof(area.id));
    return 3;
}

// ---- lives, flags ------------------------------------------------------------------------------

void cardManager::decrement(int32_t side) {
    side = clamp(side);
    card* c = m_cards[side];
    const int32_t k = c->get_current_card_no();
    // The count stops at 0; going below would produce the high unsigned values that a later read
    // judges as 4.
    if (c->life[k] > 0) --c->life[k];
    not_decrement(side);
}

void cardManager::ask_decrement(int32_t side) {
    side = clamp(side);
    // The life is taken only if the players object asks for it, and the request is then
    // acknowledged so that it is not charged again. The current data are copied to the slot either
    // way.
    if (m_players != nullptr && m_players->isDecrement_card_rest_num(side)) {
        card* c = m_cards[side];
        const int32_t k = c->get_current_card_no();
        if (c->life[k] > 0) --c->life[k];
        m_players->execDecrement_card_rest_num(side);
    }
    not_decrement(side);
}

void cardManager::not_decrement(int32_t side) {
    card* c = m_cards[clamp(side)];
    c->slotData[c->get_current_card_no()] = c->data;
}

void cardManager::set_penalty_flag(int32_t side, bool on) {
    card* c = m_cards[clamp(side)];
    // Both flags are cleared first, so at most the current card carries the penalty.
    c->penalty[0] = c->penalty[1] = 0;
    if (on) c->penalty[c->get_current_card_no()] = 1;
}

void cardManager::set_NoLifeContinue_flag() {
    for (int32_t side = 0; side < 2; ++side)
        if (m_result) m_result->setNoLife(side, m_side[side].noLife);
}

void cardManager::reset_ResultEjectDisplay_flag() { m_side[0].ejectDisplay = m_side[1].ejectDisplay = false; }

// ---- unlocking and writing ------------------------------------------------------------------

void cardManager::set_eject(int32_t side) {
    side = clamp(side);
    Side& s = m_side[side];
    s.frames = 0;
    s.lockCount = 0;
    // With no window to show, the lock opens immediately and only the short unlock wait follows.
    // Otherwise the message wait releases it after 120 frames.
    if (!messageActive() && !slotActive()) {
        unlockOutput(side);
        s.state = kCRWSM_UNLOCK_WAIT;
        return;
    }
    message(side, 22);
    slot(side, 6);
    if (m_cards[side]->cardsInUse > 0 || usesCard(side)) cardPicture(side);
    s.state = kCRWSM_READ_UNLOCK_MESSAGE_WAIT;
}

void cardManager::set_eject_not_samecard(int32_t side) {
    side = clamp(side);
    Side& s = m_side[side];
    s.frames = 0;
    s.lockCount = 0;
    // The write-side counterpart of set_eject(): it looks at the slot window alone, and its waits
    // end in the write-done state instead of a standby.
    if (!slotActive()) {
        unlockOutput(side);
        s.state = kCRWSM_UNLOCK_WAIT2;
        return;
    }
    if (m_cards[side]->cardsInUse > 0 || usesCard(side)) {
        slot(side, 6);
        cardPicture(side);
    }
    s.state = kCRWSM_WRITE_UNLOCK_MESSAGE_WAIT;
}

void cardManager::set_eject_not_samecard_auto(int32_t side) {
    side = clamp(side);
    if (m_side[side].state <= kCRWSM_WRITE_UNLOCK_MESSAGE_WAIT) set_eject_not_samecard(side);
    else exec_common_card_seq(side);
}

void cardManager::init_write_card_seq(int32_t side) {
    side = clamp(side);
    // Each write starts with fresh retry and error counts, and with the large block size allowed
    // again.
    m_side[side].retry = 0;
    m_side[side].errors = 0;
    m_side[side].retried = false;
    m_side[side].state = kCRWSM_WRITE_STAY_CARD_CHECK_STANDBY;
}

// The order matters: the penalty flag and the life are set first, then the data are copied to the
// current slot, and only after that does the sequence that encodes them start. mode is kept for
// the backup, which uses it to pick the image and the group.
void cardManager::startWrite(int32_t side, int32_t mode, bool penalty, bool take) {
    m_side[side].writeMode = mode;
    set_penalty_flag(side, penalty);
    if (take) decrement(side);
    else not_decrement(side);
    init_write_card_seq(side);
    m_side[side].job = kJOB_WRITE;
}

void cardManager::set_character_select_init() {
    for (int32_t side = 0; side < 2; ++side) {
        Side& s = m_side[side];
        const card* c = m_cards[side];
        if (c->cardsInUse == 0) {
            s.state = decided(side) ? kCRWSM_READ_DONE : kCRWSM_STANDBY;
        } else if (c->cardsInUse == 1) {
            if (s.nameEntry && s.unitCue == kCUE_WRITE[side]) s.state = kCRWSM_WRITE_STAY_CARD_CHECK_STANDBY;
        } else if (c->transfer[1] && s.unitCue == kCUE_WRITE_KEEP[side]) {
            s.state = kCRWSM_WRITE_STAY_CARD_CHECK_STANDBY;
        }
    }
}

bool cardManager::isNextSlot(int32_t side) const {
    side = clamp(side);
    const int32_t st = m_side[side].state;
    // A side with a card is ready in a resting state, or during a write if that write came from
    // its own write cue. An empty side is ready unless it is in the middle of unlocking.
    if (m_cards[side]->cardsInUse > 0) {
        if (st == kCRWSM_STANDBY || st == kCRWSM_STANDBY2 || st == kCRWSM_READ_DONE || st == kCRWSM_WRITE_DONE)
            return true;
        const uint32_t cue = m_side[side].unitCue;
        return st >= kCRWSM_WRITE_STAY_CARD_CHECK_STANDBY && st <= kCRWSM_WRITE_EXEC &&
               (cue == kCUE_WRITE[side] || cue == kCUE_WRITE_KEEP[side]);
    }
    return st != kCRWSM_READ_UNLOCK_MESSAGE_WAIT && st != kCRWSM_WRITE_UNLOCK_MESSAGE_WAIT &&
           st != kCRWSM_UNLOCK_WAIT && st != kCRWSM_UNLOCK_WAIT2;
}

// ---- cues -------------------------------------------------------------------------------------

uint32_t cardManager::set_card_cue(uint32_t cue) {
    const uint32_t pair = cue & kCUE_PAIR_MASK;
    const uint32_t unit[2] = {cue & kCUE_UNIT_MASK[0], cue & kCUE_UNIT_MASK[1]};
    // Only one pair cue can be active, and one unit cue a side. A refused request returns 0 and
    // changes nothing, so the caller can simply ask again later.
    if (pair && m_pairCue) return 0;
    for (int32_t side = 0; side < 2; ++side)
        if (unit[side] && m_side[side].unitCue) return 0;
    if (cue == 0 || (m_requested & cue) == cue) return m_requested;
    m_requested |= cue;
    // A cue asked for again must not look finished because of its previous run.
    m_finished &= ~cue;
    if (pair) {
        m_pairCue = pair;
        m_side[0].automatic = m_side[1].automatic = 1;
    }
    for (int32_t side = 0; side < 2; ++side) {
        if (!unit[side]) continue;
        // One job a side: the lowest cue bit asked for.
        m_side[side].unitCue = unit[side] & (~unit[side] + 1);
        m_side[side].automatic = 1;
    }
    return m_requested;
}

bool cardManager::isFinishedCue_unit_slot() {
    bool pending = false;
    for (int32_t side = 0; side < 2; ++side) {
        pending |= m_side[side].unitCue != 0;
        // Finished unit cues are consumed here, so their bits are gone after this call. The result
        // is true when no unit cue is pending, which includes the case where none was ever asked
        // for.
        const uint32_t done = m_finished & (kCUE_WRITE[side] | kCUE_WRITE_KEEP[side] | kCUE_UPDATE[side] |
                                            kCUE_EJECT[side]);
        m_finished &= ~done;
        m_requested &= ~done;
    }
    return !pending;
}

void cardManager::reset_one_card_cue(uint32_t cue) {
    m_requested &= ~cue;
    m_finished &= ~cue;
    // Only the cue bookkeeping is dropped. The side's state stays where it was, so a card that is
    // locked remains locked.
    if (m_pairCue & cue) {
        m_pairCue = 0;
        m_side[0].automatic = m_side[1].automatic = 0;
    }
    for (int32_t side = 0; side < 2; ++side) {
        if (m_side[side].unitCue & cue) {
            m_side[side].unitCue = 0;
            m_side[side].automatic = 0;
        }
    }
}

void cardManager::reset_card_cue() {
    m_requested = m_finished = m_pairCue = 0;
    for (Side& s : m_side) {
        s.unitCue = 0;
        s.automatic = 0;
    }
}

void cardManager::startJob(int32_t side, uint32_t cue) {
    Side& s = m_side[side];
    card* c = m_cards[side];
    const bool withCard = c->cardsInUse > 0 && usesCard(side);
    // An empty, unlocked slot has nothing to give back: its job is done at
    // once rather than waiting for a standby that a read-done side never
    // reaches.
    auto eject = [&](bool* flag) {
        // The flag is raised even when there is nothing to unlock; the job then stays at kJOB_NONE
        // and cueDone() needs only a ready slot.
        if (flag) *flag = true;
        if (m_isJVSLock_[side] || c->cardsInUse > 0) {
            m_side[side].job = kJOB_EJECT;
            if (s.state >= kCRWSM_WRITE_STAY_CARD_CHECK_STANDBY) set_eject_not_samecard(side);
            else set_eject(side);
        }
    };
    m_side[side].job = kJOB_NONE;
    if (cue == kCUE_READ[side]) {
        s.writeMode = 0;
        // A read begins a new card session, so the fallback images and penalty flags of the last
        // one are cleared.
        reset_backup_data(side);
        reset_previous_data(side);
        c->penalty[0] = c->penalty[1] = 0;
        m_side[side].job = kJOB_READ;
    } else if (cue == kCUE_WRITE[side]) {
        startWrite(side, 1, true, true);
    } else if (cue == kCUE_WRITE_KEEP[side]) {
        startWrite(side, 5, true, false);
    } else if (cue == kCUE_UPDATE[side]) {
        startWrite(side, 4, false, false);
    } else if (cue == kCUE_EJECT[side] || cue == 4) {
        eject(nullptr);
    } else if (cue == 1) {
        if (withCard && !closed()) {
            // While the store is open, only the loser's card is given back here, and only in game
            // types 1 and 3.
            if ((gameType() == 1 || gameType() == 3) && lost(side)) eject(&s.ejectDisplay);
        } else if (withCard) {
            eject(&s.ejectDisplay);
        }
    } else if (cue == 2) {
        set_penalty_flag(side, false);
        if (withCard && plays(side)) {
            // If play goes on, the card is written with the penalty flag and keeps its life; if it
            // has ended or it is closing time, the write clears the flag.
            if (!playEnded(side) && !closed()) startWrite(side, 5, true, false);
            else startWrite(side, 2, false, false);
        }
    } else if (cue == 8) {
        // Continuing costs a life. A card without one, or any card at closing time, is ejected and
        // noLife is noted for the result window.
        if (withCard && hasLife(side) && !closed()) startWrite(side, 3, true, true);
        else if (withCard) eject(&s.noLife);
    }
}

bool cardManager::cueDone(int32_t side, uint32_t) const {
    const Side& s = m_side[side];
    if (!isNextSlot(side)) return false;
    switch (m_side[side].job) {
    case kJOB_READ:
        if (s.state != kCRWSM_READ_DONE) return false;
        // After a new card the read counts as done only when the side has decided; other cards
        // need no further step.
        return s.judge != 1 || decided(side);
    case kJOB_WRITE: return s.state == kCRWSM_WRITE_DONE;
    case kJOB_EJECT: return s.state == kCRWSM_STANDBY || s.state == kCRWSM_STANDBY2;
    default: return true;
    }
}

void cardManager::exec_automatic_pair_slot(int32_t side) {
    Side& s = m_side[side];
    // automatic runs 1, 2, 3: start the job, step it, done. The start takes a call of its own, so
    // the sequence is first stepped on the next one.
    if (s.automatic == 1) {
        startJob(side, m_pairCue);
        s.automatic = 2;
    } else if (s.automatic == 2) {
        exec_common_card_seq(side);
        if (cueDone(side, m_pairCue)) s.automatic = 3;
    }
}

void cardManager::exec_automatic_unit_slot(int32_t side) {
    Side& s = m_side[side];
    if (s.automatic == 1) {
        startJob(side, s.unitCue);
        s.automatic = 2;
    } else if (s.automatic == 2) {
        exec_common_card_seq(side);
        if (cueDone(side, s.unitCue)) s.automatic = 3;
    }
}

void cardManager::exec_automatic_slot(int32_t side) {
    side = clamp(side);
    // Steps one side only. Moving a done cue to the finished set is left to
    // exec_automatic_all_slot().
    if (m_pairCue) exec_automatic_pair_slot(side);
    else if (m_side[side].unitCue) exec_automatic_unit_slot(side);
}

void cardManager::exec_automatic_all_slot() {
    if (m_pairCue) {
        exec_automatic_pair_slot(0);
        exec_automatic_pair_slot(1);
        // A pair cue is finished for both sides together: the side that ends first waits at 3 and
        // is not stepped meanwhile.
        if (m_side[0].automatic == 3 && m_side[1].automatic == 3) {
            m_finished |= m_pairCue;
            m_pairCue = 0;
            m_side[0].automatic = m_side[1].automatic = 0;
        }
        return;
    }
    for (int32_t side = 0; side < 2; ++side) {
        Side& s = m_side[side];
        if (!s.unitCue) continue;
        exec_automatic_unit_slot(side);
        if (s.automatic == 3) {
            m_finished |= s.unitCue;
            s.unitCue = 0;
            s.automatic = 0;
        }
    }
}

// ---- previous and backup images, the card store ------------------------------------------------

void cardManager::reset_previous_data(int32_t side) {
    std::memset(m_previous_data_[clamp(side)], 0, sizeof(m_previous_data_[0]));
}

void cardManager::make_previous_data(int32_t side, int32_t which) {
    side = clamp(side);
    which = which == 1 ? 1 : 0;
    // Taken from the write request, so this must run before the request is cleared by a standby or
    // the next write judgement.
    std::memcpy(m_previous_data_[side][which], m_w_req_[side].area(which).data, card::kIMAGE_SIZE);
}

void cardManager::make_previous_read_data(int32_t side, int32_t which) {
    side = clamp(side);
    which = which == 1 ? 1 : 0;
    std::memcpy(m_previous_data_[side][which], m_r_result_[side].card(which).data, card::kIMAGE_SIZE);
}

void cardManager::reset_backup_data(int32_t side) {
    side = clamp(side);
    std::memset(m_backup_data_[side], 0, sizeof(m_backup_data_[0]));
    for (int32_t k = 0; k < 2; ++k) m_side[side].backupSerial[k] = m_side[side].backupValue[k] = 0;
}

void cardManager::make_backup_data(int32_t side, int32_t which) {
    side = clamp(side);
    which = which == 1 ? 1 : 0;
    // Mode 2 saves the image that was meant to be written; the other modes save the last image
    // known to be on the card.
    const uint8_t* from = m_side[side].writeMode == 2 ? m_w_req_[side].area(which).data
                                                       : m_previous_data_[side][which];
    std::memcpy(m_backup_data_[side][which], from, card::kIMAGE_SIZE);
    const IccdSearchCard& found = m_r_result_[side].card(which);
    m_side[side].backupSerial[which] = found.header.serial;
    m_side[side].backupValue[which] = found.header.value;
}

static void storeBackup(backup* store, const uint8_t* image, uint32_t serial, uint32_t value, int32_t group,
                        int32_t type) {
    // A zero serial or value means there is no card to identify the image by, so nothing is
    // stored.
    if (!store || serial == 0 || value == 0) return;
    const int32_t slot = store->getBackup_card_currentID(group);
    store->setBackup_card_data(slot, image);
    store->setBackup_card_card_data_type(slot, static_cast<uint8_t>(type));
    store->setBackup_card_serial_id(slot, serial);
    store->setBackup_card_value_data(slot, value);
    // Called last, once image, type, serial and value are all in the slot that was current for
    // this group.
    store->setBackup_card_currentID(group);
}

void cardManager::set_backup_data(int32_t side, int32_t which, int32_t type) {
    side = clamp(side);
    which = which == 1 ? 1 : 0;
    const Side& s = m_side[side];
    // Each side has two groups, one per card: 0 and 1 for side 0, 2 and 3 for side 1.
    storeBackup(m_store, m_backup_data_[side][which], s.backupSerial[which], s.backupValue[which],
                2 * side + which, type);
}

void cardManager::update_backup_data() {
    if (!m_store) return;
    m_store->updateBackup_sram_card_data();
    m_store->updateBackup_sram_card_data_type();
    m_store->updateBackup_sram_card_serial_id();
    m_store->updateBackup_sram_card_value_data();
}

void cardManager::preset_backup_data(int32_t side) {
    side = clamp(side);
    const Side& s = m_side[side];
    const int32_t mode = s.writeMode;
    // Only cards the last search found are saved, with the count held to the two entries the
    // arrays have.
    const int32_t found = m_r_result_[side].count > 2 ? 2 : m_r_result_[side].count;
    for (int32_t k = 0; k < found; ++k) {
        make_backup_data(side, k);
        int32_t group = 2 * side;
        // Modes 2 and 3 file under the current card's group. Modes 4 and 5 use one group per card
        // when a pair is in use, and the side's first group otherwise.
        if (mode == 2 || mode == 3) group += m_cards[side]->get_current_card_no();
        else if ((mode == 4 || mode == 5) && m_cards[side]->cardsInUse == 2) group += k;
        storeBackup(m_store, m_backup_data_[side][k], s.backupSerial[k], s.backupValue[k], group, mode);
    }
    update_backup_data();
}

// ---- screens ------------------------------------------------------------------------------------

void cardManager::startup() {
    if (m_slot) m_slot->init();
    for (int32_t side = 0; side < 2; ++side) {
        if (!works(side) || outOfService(side)) {
            slot(side, 9 + side);
            if (m_slot) m_slot->window_slot(side, false);
        } else if (m_slot) {
            m_slot->window_slot(side, true);
        }
    }
}

void cardManager::startup_exec() {
    for (int32_t side = 0; side < 2; ++side) {
        // Keeps the readers running while no card sequence is being stepped.
        m_jobs->wrapped_ser_ic_ctrl(side, 1);
        m_jobs->iccd_ctrl(side);
    }
}

// The slot of each side on the attract and statistics screens.
void cardManager::screenSlots(bool stats) {
    for (int32_t side = 0; side < 2; ++side) {
        if (!works(side) || outOfService(side)) {
            if (m_info) m_info->window_close(0);
            slot(side, 9 + side);
        } else if (closed() && !(stats && m_isJVSLock_[side] && m_cards[side]->cardsInUse > 0)) {
            slot(side, 9 + side);
            if (m_slot) m_slot->window_slot(side, false);
        } else if (m_slot) {
            m_slot->window_slot(side, true);
        }
    }
}

void cardManager::adv_exec() {
    screenSlots(false);
    if (advMode() != 1 && m_info) {
        if (closed() || warned()) {
            m_info->window_open(0);
            // Closing time takes precedence: message 5 when closed, 4 while only the warning
            // applies.
            m_info->set_message_mode(0, closed() ? 5 : 4);
        }
    }
}

void cardManager::ac_stats_exec() { screenSlots(true); }

// ---- lock outputs --------------------------------------------------------------------------------

static void sendLockBytes(int32_t nodes, uint8_t side0, uint8_t side1) {
    using M = _sInterfaceJvsManager;
    // With two nodes each side has its own output byte, side 0 on the second node. A single node
    // carries both sides, so the bytes are merged and must use different bits.
    if (nodes >= 2) {
        M::setGeneralOutput(M::NODE_2, 1, &side0);
        M::setGeneralOutput(M::NODE_1, 1, &side1);
    } else {
        const uint8_t both = static_cast<uint8_t>(side0 | side1);
        M::setGeneralOutput(M::NODE_1, 1, &both);
    }
}

void cardManager::exec_jvs_output() {
    // Sends once until m_outputSent is cleared, and never after shutdown has begun, so a lock
    // cannot be switched back on behind isJVSFinish().
    if (m_shutdown || m_outputSent) return;
    m_outputSent = true;
    const uint8_t side0 = m_isJVSLock_[0] ? 0x40 : 0;
    // Side 1 moves to bit 0x10 when it shares a node: both sides locked then give 0x50.
    const uint8_t side1 = m_isJVSLock_[1] ? (m_nodes >= 2 ? 0x40 : 0x10) : 0;
    sendLockBytes(m_nodes, side0, side1);
}

bool cardManager::isJVSFinish() {
    // Call this repeatedly until it returns true. The first call only arms the counter at 5, the
    // next six each send both locks off, and the eighth reports the end.
    if (!m_shutdown) {
        m_shutdown = true;
        m_shutdownCount = 5;
        return false;
    }
    if (m_shutdownCount < 0) return true;
    sendLockBytes(m_nodes, 0, 0);
    --m_shutdownCount;
    return false;
}
