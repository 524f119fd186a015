// The eight pages of the in-game test mode, ids 0 to 7 of its page
// manager: the menu, the input, output and card tests, the backup data
// clear, and the settings and bookkeeping pages over the game's backup.
#pragma once

#include <cstdint>

#include "game/screen/option/TestmodeLoop.h"

// 0: "GAME TEST MODE", rows 1 to 7 the pages, 8 EXIT.
class usrTestmodeMenuLoop : public usrTestmodePageLoop {
public:
    using usrTestmodePageLoop::usrTestmodePageLoop;
    void init() override;
    void exec() override;
    void finish() override {}
    void draw();

    long getCursor() const { return slCursor_; }

private:
    long slCursor_ = 1;
};

// 1: the held switches of both panels; left by TEST with SERVICE.
class usrTestmodeInputLoop : public usrTestmodePageLoop {
public:
    static constexpr int kSWITCHES = 9;
    explicit usrTestmodeInputLoop(usrTestmodeLoop& root);
    void init() override;
    void exec() override;
    void finish() override {}
    void draw();

private:
    uint8_t aaucOn_[2][kSWITCHES];
};

// 2: three check rows that drive nothing, and EXIT.
class usrTestmodeOutputLoop : public usrTestmodePageLoop {
public:
    static constexpr long kEXIT = 3;
    using usrTestmodePageLoop::usrTestmodePageLoop;
    void init() override;
    void exec() override;
    void finish() override {}
    void draw();

private:
    long slCursor_ = kEXIT;
};

// 3: the operator settings of the EEPROM image.
class usrTestmodeGameAssignmentLoop : public usrTestmodePageLoop {
public:
    static constexpr long kEXIT = 10;
    using usrTestmodePageLoop::usrTestmodePageLoop;
    ~usrTestmodeGameAssignmentLoop() override { finish(); }
    void init() override;
    void exec() override;
    // Stores a change not yet stored.
    void finish() override;
    void draw();

private:
    void change();
    void leave();

    long slCursor_ = kEXIT;
    bool bChanged_ = false;
};

// 4: a fixed timed sequence per side in place of the card reader's tests.
class usrTestmodeCardtestLoop : public usrTestmodePageLoop {
public:
    static constexpr long kEXIT = 4;
    // Frames a timed step waits past its first.
    static constexpr long kSTEP_FRAMES = 60;
    explicit usrTestmodeCardtestLoop(usrTestmodeLoop& root);
    void init() override;
    void exec() override;
    void finish() override {}
    void draw();

private:
    void reset();
    void step();

    long aslRw_step_[2];
    long aslLock_step_[2];
    uint8_t aucLock_[2];
    bool bBusy_;
    long slCounter_;
    long slCursor_;
};

// 5: the closing schedule.
class usrTestmodeCloseSettingLoop : public usrTestmodePageLoop {
public:
    using usrTestmodePageLoop::usrTestmodePageLoop;
    ~usrTestmodeCloseSettingLoop() override { finish(); }
    void init() override;
    void exec() override;
    // Stores a change not yet stored.
    void finish() override;
    void draw();

    // The EXIT row of a schedule type: 1 off, 2 every day, 8 week.
    static long exitIndex(int32_t type);

private:
    long slCursor_ = 1;
    bool bChanged_ = false;
};

// 6: five read-only pages of counters.
class usrTestmodeBookkeepingLoop : public usrTestmodePageLoop {
public:
    static constexpr long kLAST_PAGE = 4;
    using usrTestmodePageLoop::usrTestmodePageLoop;
    void init() override;
    void exec() override;
    void finish() override {}
    void draw();

    static void getDHMS(unsigned long seconds, unsigned long& days, unsigned long& hours, unsigned long& minutes,
                        unsigned long& secs);

private:
    void drawCoins(const backup& b);
    void drawGames(const backup& b);
    void drawHistogram(const backup& b);
    void drawModes(const backup& b);
    void drawCharacters(const backup& b);

    long slPage_ = 0;
};

// 7: YES and NO; YES clears nothing here.
class usrTestmodeBackupDataClearLoop : public usrTestmodePageLoop {
public:
    using usrTestmodePageLoop::usrTestmodePageLoop;
    void init() override;
    void exec() override;
    void finish() override {}
    void draw();

private:
    long slCursor_ = 1;   // 0 YES, 1 NO
};
