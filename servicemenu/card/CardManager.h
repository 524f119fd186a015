// The service menu's card test engine: steps both card readers, runs one
// card test a side (read, write back, restore from the card store), draws
// each side's status through the current text engine, and owns the card
// slots' lock outputs with their orderly switch-off at the end.
//
// Not the game's card manager: this class lives in the service menu only.
#pragma once

#include <cstdint>

#include "game/data/SerialManager.h"

class backup;

class cardManager {
public:
    static constexpr long kSides = 2;
    static constexpr unsigned long kReaderWait = 5400;   // calls (45 s at two calls a frame)
    static constexpr unsigned long kLockCalls = 8;
    static constexpr unsigned long kSearchWait = 800;
    static constexpr unsigned long kWriteWait = 3000;
    static constexpr unsigned long kErrors = 5;
    static constexpr unsigned long kBlink = 240;
    static constexpr unsigned long kCallsPerSecond = 120;
    static constexpr uint32_t kLockSwitch = 0x400000;
    static constexpr uint16_t kCardBytes = 1920;

    enum MODE : long { MODE_NONE = 0, MODE_READ = 1, MODE_WRITE = 2, MODE_RESTORE = 3 };

    cardManager();
    ~cardManager();
    cardManager(const cardManager&) = delete;
    cardManager& operator=(const cardManager&) = delete;

    void exec(long side);
    bool isExit() const;
    static long get_slot_ID(long n);
    static bool isLockCard(long side);
    bool isGameCard(long side, long card) const;
    long get_repair_data_id(long side, long card) const;
    void set_repair_data_clear(long slot);
    static void wrapped_put(long column, long row, const char* text);
    void exec_jvs_output();
    void reset_count_jvs_output() { m_output_count = 0; }
    bool isRequest() const { return m_request != 0; }
    bool isJVSFinish();

    static IccdSearchReq m_r_req_[kSides];
    static IccdSearchResult m_r_result_[kSides];
    static IccdWriteReq m_w_req_[kSides];
    static uint8_t m_isJVSLock_[kSides];
    static uint8_t m_isJVSOutput_[kSides];

    // Per side; the pages set the mode and reset state, wait and lock counters.
    long m_state[kSides];
    long m_mode;
    unsigned long m_wait[kSides];
    unsigned long m_lock[kSides];
    unsigned long m_checking[kSides];
    long m_restore[kSides][2];
    unsigned long m_errors[kSides];
    // A failed write is being retried: the search before the retry does not
    // clear the errors, so that failing writes end the test.
    uint8_t m_write_retry[kSides];
    uint8_t m_game_flag[kSides][2];
    unsigned long m_game_cards[kSides];
    unsigned long m_read_count[kSides];
    unsigned long m_written_count[kSides];
    unsigned long m_restored_count[kSides];
    long m_finish_step;
    long m_finish_count;
    uint8_t m_request;
    long m_nodes;
    long m_output_count;
    CSerialManagerToppan* m_serial;

private:
    void clear();
    void resetSide(long side);
    void step(long side, long port, bool up, bool locked);
    void buildWrite(long side);
    // The backup image of slot, or the card's read data, into area.
    void fillArea(long side, long card, IccdWriteArea& area);
    void drawNotice(long row) const;
    void drawResult(long side, long row) const;
    void sendOutputs(uint8_t first, uint8_t second) const;
};

// The program's card manager (not an owner), and its game data.
extern cardManager* ref_pCardManager;
extern backup* g_pBackup;
