// The player card sequences of the two cabinet sides: a state machine per
// side that locks a card put in the slot, reads and judges it, offers a
// blank card as a new card, writes the card back after a play once the same
// card is found still in the slot (keeping the images in the card store when
// the write fails) and unlocks it. Screens start the jobs with cue bits; the
// game root steps the cues and the lock outputs every frame.
#pragma once

#include <cstdint>
#include <memory>

#include "game/data/Card.h"
#include "game/data/CardCipher.h"
#include "game/data/CardWindow.h"
#include "game/data/CardGame.h"
#include "game/data/CardPlayers.h"
#include "game/data/SerialManager.h"

class backup;
class pad;

class cardManager {
public:
    enum CRWSM : int32_t {
        kCRWSM_STANDBY = 0,
        kCRWSM_CLOSED_MESSAGE_WAIT,
        kCRWSM_CLOSED_MESSAGE_WAIT2,
        kCRWSM_CLOSE_WARNNING_MESSAGE_WAIT,
        kCRWSM_CLOSE_WARNNING_MESSAGE_WAIT2,
        kCRWSM_STANDBY2,
        kCRWSM_LOCK_WAIT,
        kCRWSM_LOCK_WAIT2,
        kCRWSM_READ_INIT,
        kCRWSM_READ_EXEC,
        kCRWSM_READ_JUDGE,
        kCRWSM_NEW_CARD_MESSAGE_WAIT,
        kCRWSM_NEW_CARD_MESSAGE_WAIT2,
        kCRWSM_NEW_CARD_MESSAGE_WAIT_YESNO_STANDBY,
        kCRWSM_NEW_CARD_MESSAGE_WAIT_YESNO,
        kCRWSM_NEW_CARD_MESSAGE_WAIT_YES,
        kCRWSM_NEW_CARD_MESSAGE_WAIT_NO,
        kCRWSM_READ_MESSAGE_WAIT,
        kCRWSM_READ_UNLOCK_MESSAGE_WAIT,
        kCRWSM_READ_DONE,
        kCRWSM_WRITE_STAY_CARD_CHECK_STANDBY,
        kCRWSM_WRITE_STAY_CARD_CHECK_INIT,
        kCRWSM_WRITE_STAY_CARD_CHECK_EXEC,
        kCRWSM_WRITE_STAY_CARD_CHECK_JUDGE,
        kCRWSM_WRITE_STAY_CARD_CHECK_DONE,
        kCRWSM_WRITE_JUDGE,
        kCRWSM_WRITE_INIT,
        kCRWSM_WRITE_EXEC,
        kCRWSM_WRITE_ERROR_MESSAGE_WAIT,
        kCRWSM_WRITE_ERROR_MESSAGE_WAIT2,
        kCRWSM_WRITE_MESSAGE_WAIT,
        kCRWSM_WRITE_UNLOCK_MESSAGE_WAIT,
        kCRWSM_WRITE_DONE,
        kCRWSM_UNLOCK_WAIT,
        kCRWSM_UNLOCK_WAIT2,
    };

    static constexpr uint32_t kCUE_PAIR_MASK = 0x000F;
    static constexpr uint32_t kCUE_UNIT_MASK[2] = {0x1550, 0x2AA0};
    static constexpr uint32_t kCUE_READ[2] = {16, 32};
    static constexpr uint32_t kCUE_WRITE[2] = {64, 128};
    static constexpr uint32_t kCUE_WRITE_KEEP[2] = {256, 512};
    static constexpr uint32_t kCUE_UPDATE[2] = {1024, 2048};
    static constexpr uint32_t kCUE_EJECT[2] = {4096, 8192};
    static constexpr uint32_t kLOCK_SWITCH = 0x400000;

    // cards: the two sides' card holders; game: the facts of the game (none:
    // no side plays or lost, game type, loop modes and country 0), asked
    // when needed, the country once here.
    cardManager(backup* store, card* cards[2], const CardGame* game,
                CSerialRequest::SERIAL_REQUEST_EXEC_TYPE backEnd = CSerialRequest::SERIAL_REQUEST_EXEC_UNIX);
    ~cardManager();
    void finish();
    // The sides' players. None: no player has decided a character, plays
    // with a card, ended its play or marks its card for a play.
    void setPlayers(CardPlayers* players) { m_players = players; }
    // The game's sound for the sequences' and the windows' cues.
    void setSound(sound* se) { m_windowFacts.se = se; }
    // The root's pads; side n reads pad n. None: nothing is pressed.
    void setPads(const pad* const* pads) {
        for (int32_t side = 0; side < 2; ++side) m_pads[side] = pads != nullptr ? pads[side] : nullptr;
    }

    void exec_common_card_seq(int32_t side);
    void exec_charselect_card_seq_all_slot();
    void exec_write_card_seq(int32_t side) { exec_common_card_seq(side); }
    void exec_eject_card_seq(int32_t side) { exec_common_card_seq(side); }

    uint32_t set_card_cue(uint32_t cue);
    bool isFinishedCue(uint32_t cue) const { return cue != 0 && (m_finished & cue) == cue; }
    bool isFinishedCue_unit_slot();
    void reset_one_card_cue(uint32_t cue);
    void reset_card_cue();
    void exec_automatic_all_slot();
    void exec_automatic_slot(int32_t side);
    void exec_automatic_pair_slot(int32_t side);
    void exec_automatic_unit_slot(int32_t side);
    int32_t automaticState(int32_t side) const { return m_side[clamp(side)].automatic; }

    void init_write_card_seq(int32_t side);
    void set_update(int32_t side) { init_write_card_seq(side); }
    void init_eject_card_seq(int32_t side) { set_eject(side); }
    void set_eject(int32_t side);
    void set_eject_not_samecard(int32_t side);
    void set_eject_not_samecard_auto(int32_t side);

    int32_t get_mode(int32_t side) const { return m_side[clamp(side)].state; }
    int32_t get_result_status(int32_t side) const { return m_side[clamp(side)].judge; }
    bool isNextSlot(int32_t side) const;
    bool isNext() const { return isNextSlot(0) && isNextSlot(1); }
    bool isLockCard(int32_t side) const;
    int32_t get_slot_ID(int32_t side) const { return clamp(side); }
    bool hasLife(int32_t side) const;
    void ask_decrement(int32_t side);
    void decrement(int32_t side);
    void not_decrement(int32_t side);
    void set_penalty_flag(int32_t side, bool on);
    void set_character_select_init();
    void set_nameentry_flag(int32_t side) { m_side[clamp(side)].nameEntry = true; }
    void set_NoLifeContinue_flag();
    void reset_ResultEjectDisplay_flag();
    bool isWriteFailed(int32_t side) const { return m_side[clamp(side)].writeFailed; }
    bool isEjectDisplay(int32_t side) const { return m_side[clamp(side)].ejectDisplay; }
    bool isNoLife(int32_t side) const { return m_side[clamp(side)].noLife; }
    bool isNewCardAccepted(int32_t side) const { return m_side[clamp(side)].newAccepted; }
    // What the character select reads of a side: the name-entry flag, the
    // lock requested for the card in the slot, the new-card question's
    // cursor (1 yes) and the unit cue it runs (0 none).
    bool isNameentry_flag(int32_t side) const { return m_side[clamp(side)].nameEntry; }
    bool isLockRequested(int32_t side) const { return m_side[clamp(side)].lockRequested; }
    int32_t get_newcard_yesno(int32_t side) const { return m_side[clamp(side)].cursor; }
    uint32_t get_unit_cue(int32_t side) const { return m_side[clamp(side)].unitCue; }
    // The new-card question answered for the side (the character select's
    // time-out), its window closed as after a player's answer; nothing
    // unless the question is being asked.
    void answer_new_card(int32_t side, bool yes) {
        Side& s = m_side[clamp(side)];
        if (s.state != kCRWSM_NEW_CARD_MESSAGE_WAIT_YESNO) return;
        closeMessage(clamp(side));
        s.frames = 0;
        s.state = yes ? kCRWSM_NEW_CARD_MESSAGE_WAIT_YES : kCRWSM_NEW_CARD_MESSAGE_WAIT_NO;
    }

    int32_t read_judge_card_data(int32_t side, int32_t which);
    int32_t write_judge_card_data(int32_t side, int32_t which, bool single);
    // The judge kind of two cards from their read judgements (0: unchanged)
    // and the message to show (0: none).
    static int32_t judge_two_cards(int32_t r0, int32_t r1, int32_t* message);
    static void serial_to_key(uint32_t serial, uint8_t* key, int32_t length) {
        ::serial_to_key(serial, key, length);
    }

    void reset_previous_data(int32_t side);
    void make_previous_data(int32_t side, int32_t which);
    void make_previous_read_data(int32_t side, int32_t which);
    void reset_backup_data(int32_t side);
    void make_backup_data(int32_t side, int32_t which);
    void set_backup_data(int32_t side, int32_t which, int32_t type);
    void update_backup_data();
    void preset_backup_data(int32_t side);

    void startup();
    void startup_exec();
    void adv_exec();
    void ac_stats_exec();
    void disp_slot_window_access_message(int32_t side) { slot(side, 2); }
    void disp_slot_window_success_message(int32_t side) { slot(side, 4); }
    void disp_slot_window_failed_message(int32_t side) { slot(side, 5); }
    void disp_slot_window_pulled_message(int32_t side) { slot(side, 7); }
    void not_disp_slot_window_message(int32_t side);

    void exec_jvs_output();
    void reset_count_jvs_output() { m_outputSent = false; }
    bool isRequest() const { return m_shutdown; }
    bool isJVSFinish();

    CSerialManagerToppan* jobs() { return m_jobs.get(); }
    // The developer card pages drive the reader themselves: the side's lock
    // wait counter, and the side's cipher keyed for the card data of a card.
    int32_t& lockCounter(int32_t side) { return m_side[clamp(side)].lockCount; }
    CSerialDataConvert& cardCipher(int32_t side, uint32_t serial);
    // The window managers, for the screens that open and close some of them
    // directly; null once finished.
    CCardYesNoWindowManager* messageWindow() { return m_message.get(); }
    CCardInfoWindowManager* infoWindow() { return m_info.get(); }
    CCardSlotWindowManager* slotWindow() { return m_slot.get(); }
    CCardResultWindowManager* resultWindow() { return m_result.get(); }
    CCardAccessWindowManager* accessWindow() { return m_access.get(); }
    CCardYesNoWindowManager* writeErrorWindow() { return m_writeError.get(); }

    static IccdSearchReq m_r_req_[2];
    static IccdSearchResult m_r_result_[2];
    static IccdWriteReq m_w_req_[2];
    static uint8_t m_isJVSLock_[2];
    static uint8_t m_backup_data_[2][2][2048];
    static uint8_t m_previous_data_[2][2][2048];

private:
    struct Side {
        int32_t state;
        int32_t judge;
        int32_t lockCount;
        int32_t retry;
        int32_t errors;
        int32_t wait;
        int32_t frames;
        bool nameEntry;
        bool writeFailed;
        bool ejectDisplay;
        bool noLife;
        bool newQuestion;
        bool newAccepted;
        int32_t cursor;
        bool lockRequested;
        int32_t writeMode;
        uint32_t backupSerial[2];
        uint32_t backupValue[2];
        int32_t slotMessage;
        bool lastReadFound;
        bool retried;
        uint32_t unitCue;
        int32_t automatic;
        uint32_t job;           // what the running cue started
    };

    static int32_t clamp(int32_t side) { return side == 1 ? 1 : 0; }
    bool closed() const;
    // The side's player facts (false without players).
    bool decided(int32_t side) const { return m_players != nullptr && m_players->isDecided_chartype(side); }
    bool usesCard(int32_t side) const { return m_players != nullptr && m_players->isUse_card(side); }
    bool playEnded(int32_t side) const { return m_players != nullptr && m_players->isPlay_end(side); }
    bool warned() const;
    bool event() const;
    bool outOfService(int32_t side) const;
    bool works(int32_t side);
    bool lockSwitch(int32_t side) const;
    void lock(int32_t side);
    void unlockOutput(int32_t side);
    bool messageActive() const;
    bool slotActive() const;
    // Opens the side's message window with text n.
    void message(int32_t side, int32_t n);
    void closeMessage(int32_t side);
    void writeErrorMessage(int32_t side, int32_t n, bool button);
    void cardPicture(int32_t side);
    void access(int32_t side, int32_t kind);
    void closeAccess(int32_t side);
    void slot(int32_t side, int32_t message);
    void screenSlots(bool stats);
    void playSe(int32_t sheet, int32_t cue) { m_windowFacts.playSe(sheet, cue); }
    uint32_t padHeld(int32_t side) const;
    uint32_t padTrigger(int32_t side) const;
    void errorPath(int32_t side, int32_t message);
    void readJudge(int32_t side);
    void writeExec(int32_t side);
    void clearUnlocked(int32_t side);
    int32_t searchPoll(int32_t side, int32_t timeout, int32_t back);
    bool sameCards(int32_t side) const;
    void startWrite(int32_t side, int32_t mode, bool penalty, bool take);
    void startJob(int32_t side, uint32_t cue);
    bool cueDone(int32_t side, uint32_t cue) const;
    static int32_t resultBit(int32_t r);
    bool plays(int32_t side) const { return m_game != nullptr && m_game->isGameplaying(side); }
    bool lost(int32_t side) const { return m_game != nullptr && m_game->isLoser(side); }
    int32_t gameType() const { return m_game != nullptr ? m_game->getGameType() : 0; }
    int32_t menuMode() const { return m_game != nullptr ? m_game->getMenuMode() : 0; }
    int32_t advMode() const { return m_game != nullptr ? m_game->getAdvMode() : 0; }

    backup* m_store;
    card* m_cards[2];
    const CardGame* m_game;
    CardPlayers* m_players = nullptr;
    const pad* m_pads[2] = {nullptr, nullptr};
    std::unique_ptr<CSerialManagerToppan> m_jobs;
    CSerialDataConvert m_cipher[2];
    Side m_side[2];
    uint32_t m_requested;
    uint32_t m_finished;
    uint32_t m_pairCue;
    int32_t m_pairAutomatic;
    int32_t m_nodes;
    bool m_shutdown;
    int32_t m_shutdownCount;
    bool m_outputSent;
    CardWindowFacts m_windowFacts;
    std::unique_ptr<CCardYesNoWindowManager> m_message;
    std::unique_ptr<CCardInfoWindowManager> m_info;
    std::unique_ptr<CCardSlotWindowManager> m_slot;
    std::unique_ptr<CCardResultWindowManager> m_result;
    std::unique_ptr<CCardAccessWindowManager> m_access;
    std::unique_ptr<CCardYesNoWindowManager> m_writeError;
};
