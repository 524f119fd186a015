// The game test pages of the root menu: each a one-item page menu whose item
// reads the switches itself and draws at fixed cells.
#pragma once

#include <cstdint>

#include "servicemenu/pages/Qx4Page.h"

class qx4_input_test_item : public qx4_testitem {
public:
    static constexpr int kSWITCHES = 10;
    qx4_input_test_item();
    void exec() override;
    void draw() override;

private:
    uint8_t m_state[2][kSWITCHES];
};

class qx4_output_test_item : public qx4_testitem {
public:
    // Draws that a lock flip blocks the next one (draw runs twice a frame).
    static constexpr int kGUARD = 7;
    static constexpr int kLEAVE_TICKS = 30;
    void exec() override;
    void draw() override;

private:
    int m_cursor = 3;   // 1 and 2 the locks, 3 EXIT
    int m_leaveCount = 0;
    bool m_leaving = false;
    int m_guard[2] = {0, 0};
};

class qx4_game_assignment_item : public qx4_testitem {
public:
    static constexpr int kEXIT = 13;
    void exec() override;
    void draw() override;

private:
    void change();

    bool m_changed = false;
    int m_cursor = kEXIT;
};

class qx4_close_setting_item : public qx4_testitem {
public:
    void exec() override;
    void draw() override;

private:
    static int exitLine(int32_t type);

    bool m_changed = false;
    int m_cursor = -1;
};

class qx4_backup_data_clear_item : public qx4_testitem {
public:
    void exec() override;
    void draw() override;

private:
    int m_cursor = 1;   // 0 YES, 1 NO
    bool m_done = false;
    bool m_failed = false;
};

class qx4_bookkeeping_item : public qx4_testitem {
public:
    static constexpr int kLAST_PAGE = 24;
    void exec() override;
    void draw() override;

private:
    void drawCoins();
    void drawGames();
    void drawHistogram();
    void drawModes();
    void drawCharacters();

    int m_page = 0;   // 0, 21 to 24 while shown; 25 a finished visit
};

class qx4_input_test : public qx4_pagemenu<qx4_input_test_item> {};
class qx4_output_test : public qx4_pagemenu<qx4_output_test_item> {};
class qx4_game_assignment : public qx4_pagemenu<qx4_game_assignment_item> {};
class qx4_close_setting : public qx4_pagemenu<qx4_close_setting_item> {};
class qx4_backup_data_clear : public qx4_pagemenu<qx4_backup_data_clear_item> {};
class qx4_bookkeeping : public qx4_pagemenu<qx4_bookkeeping_item> {};

// ---- the card test -----------------------------------------------------------------

// The card test menu's class: the guide lines at rows 24 and 25.
class QX4_CARD_TCL_MENU : public TCL_MENU {
public:
    TCL_LOCATOR OnRender(const TCL_LOCATOR& at) override;
    int getCursor() { return m_cursor; }
    int getCursorMax() { return GetCursorAvailableItemCount(); }
};

// A card page: both sides run the card manager's test of one mode; EXIT
// leaves 31 ticks after a decide taken while both sides are idle.
class qx4_card_item : public qx4_testitem {
public:
    static constexpr long kLEAVE_TICKS = 30;
    qx4_card_item(const char* title, long mode);
    void exec() override;
    void draw() override;

private:
    static void resetCardManager();

    const char* m_title;
    long m_mode;
    long m_cursor = 1;   // EXIT, the only row
    long m_leaveCount = 0;
    bool m_leaving = false;
};

class qx4_card_read_item : public qx4_card_item {
public:
    qx4_card_read_item() : qx4_card_item("READ TEST", 1) {}
};
class qx4_card_write_item : public qx4_card_item {
public:
    qx4_card_write_item() : qx4_card_item("WRITE TEST", 2) {}
};
class qx4_card_repair_item : public qx4_card_item {
public:
    qx4_card_repair_item() : qx4_card_item("CARD DATA RESTORE MODE", 3) {}
};

class qx4_card_read : public qx4_pagemenu<qx4_card_read_item> {};
class qx4_card_write : public qx4_pagemenu<qx4_card_write_item> {};
class qx4_card_repair : public qx4_pagemenu<qx4_card_repair_item> {};

class qx4_card_common : public QX4_CARD_TCL_MENU {
public:
    qx4_card_common();
    ~qx4_card_common() override;
    qx4_card_common(const qx4_card_common&) = delete;
    qx4_card_common& operator=(const qx4_card_common&) = delete;

private:
    qx4_card_read m_read;
    qx4_card_write m_write;
    qx4_card_repair m_repair;
    TCL_ITEM* m_pItem[8];
};
