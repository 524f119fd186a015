// usrCardEditLoop: the card editor, child 3 of the option mode: locks the
// card in side 0's reader, reads and judges its record, lets the record be
// changed through player slot 0's card record (EDIT) and encodes and writes
// it back (WRITE). Holding button 0x80 of the keyboard's first port while WRITE
// starts writes the record last edited instead, so one card's record can be
// copied onto another. EXIT leaves only in STANDBY with both modes off.
#pragma once

#include <cstdint>

#include "game/data/Card.h"
#include "game/screen/option/CardPage.h"

// What a developer would change a record with; nothing yet.
class card_edit_player {
public:
    void init() {}
    void exec() {}
    void finish() {}
    void draw() {}
};

class usrCardEditLoop : public usrOpCardPage {
public:
    enum : int32_t { kMENU_EDIT, kMENU_WRITE, kMENU_EXIT, kMENU_LINES };
    enum : int32_t {
        kCARD_EDIT_EXEC_STANDBY,
        kCARD_EDIT_EXEC_LOCK_WAIT,
        kCARD_EDIT_EXEC_READ_INIT,
        kCARD_EDIT_EXEC_READ_EXEC,
        kCARD_EDIT_EXEC_READ_DONE,
        kCARD_EDIT_EXEC_READ_JUDGE,
        kCARD_EDIT_EXEC_SELECT,
        kCARD_EDIT_EXEC_EDIT_INIT,
        kCARD_EDIT_EXEC_EDIT_EXEC,
        kCARD_EDIT_EXEC_EDIT_DONE,
        kCARD_EDIT_EXEC_WRITE_INIT,
        kCARD_EDIT_EXEC_WRITE_EXEC,
        kCARD_EDIT_EXEC_WRITE_DONE,
        kCARD_EDIT_EXEC_UNLOCK_WAIT,
        kCARD_EDIT_EXEC_STATES,
    };
    static const char* const astrState_[kCARD_EDIT_EXEC_STATES];
    // The keyboard button that writes the saved record.
    static constexpr unsigned long kSAVED_RECORD_BUTTON = 0x80;

    explicit usrCardEditLoop(mtrLoopManager* pages);
    ~usrCardEditLoop() override;
    void init() override;
    void exec() override;
    void finish() override;
    void draw();
    void exec_card_edit() {}
    int32_t getCursorLine() const;

    bool isGameCard(long port, long area) const;
    // 1 blank, 2 lives 1-10, 3 other lives, 4 disabled, 5 no life, 6 not a
    // game card or a record without its format.
    int32_t read_judge_card_data(long port, long area);
    int32_t write_judge_card_data(long port, long area, bool half);
    void decode_card_data_tag();
    void encode_card_data_tag(bool half);

    bool isEditMode() const { return bEdit_mode_ != 0; }
    bool isWriteMode() const { return bWrite_mode_ != 0; }
    int32_t getTag7() const { return slTag7_; }
    const CARD_DATA& record() const { return record_; }
    const CARD_DATA& savedRecord() const { return saved_; }
    // The search result the page works on (tests plant a card's header).
    IccdSearchResult& searchResult() { return result_; }

private:
    void menu();
    void forceCursor();
    void step();
    void select();
    void toCardsAndPlayer();
    void fromPlayerAndCards();

    uint8_t bEdit_mode_ = 0;
    uint8_t bWrite_mode_ = 0;
    int32_t slTag7_ = 0;
    uint8_t aucImage_[card::kIMAGE_SIZE] = {};
    CARD_DATA record_{};
    CARD_DATA saved_{};
    card_edit_player* pEditor_ = nullptr;
};
