/*
 * Runs the service menu's test pages: exec() reads the switches on each tick, and draw() puts the
 * page's state on the screen. Two pages also act while drawing: the output test switches the card
 * locks there, and the card page steps the card engine. The settings pages change the shared
 * backup image at once but write it to the EEPROM only on EXIT. Leaving is a request, so code
 * after leave() still runs and can reset the page.
 */
#include "servicemenu/pages/Qx4TestPages.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "cabinet/amCredit.h"
#include "servicemenu/tcl/TclItem.h"
#include "game/data/Backup.h"
#include "game/data/BackupFigures.h"
#include "servicemenu/card/CardManager.h"
#include "src/system/InterfaceJvs.h"
#include "src/system/InterfaceJvsManager.h"

namespace {

using J = _sInterfaceJvs;

constexpr unsigned long kTEST = 0x1;
constexpr unsigned long kSERVICE = 0x40000000;
constexpr unsigned long kSHOT1 = 0x02000000;
constexpr unsigned long kBOARD_TEST = 0x2;
constexpr unsigned long kBOARD_SERVICE = 0x4;

bool held(unsigned long mask) { return J::checkStsOn(J::PORT_0, mask) || J::checkStsOn(J::PORT_1, mask); }
bool triggered(unsigned long mask) { return J::checkTrgOn(J::PORT_0, mask) || J::checkTrgOn(J::PORT_1, mask); }

// texts[value], or "--" for a value that has no text.
const char* pick(const char* const* texts, int count, int32_t value) {
    return value >= 0 && value < count ? texts[value] : "--";
}

const char* const kOnOff[] = {"OFF", " ON"};

}  // namespace

// ---- INPUT TEST --------------------------------------------------------------------

namespace {

struct InputSwitch {
    const char* label;
    unsigned long bit;
};
// The order matters: an entry's index gives its row, 6 + index, and its place in m_state, and the
// two indices below must point at TEST and SERVICE.
const InputSwitch kInputSwitches[qx4_input_test_item::kSWITCHES] = {
    {"UP", 0x20000000},    {"DOWN", 0x10000000},  {"RIGHT", 0x04000000},
    {"LEFT", 0x08000000},  {"SHOT1", 0x02000000}, {"SHOT2", 0x01000000},
    {"START", 0x80000000}, {"CARD INSERTED SW", 0x00400000}, {"TEST", kTEST},
    {"SERVICE", kSERVICE},
};
constexpr int kTEST_INDEX = 8;
constexpr int kSERVICE_INDEX = 9;

}  // namespace

qx4_input_test_item::qx4_input_test_item() { std::memset(m_state, 0, sizeof(m_state)); }

void qx4_input_test_item::exec() {
    std::memset(m_state, 0, sizeof(m_state));
    const J::PORT_NUMBER ports[2] = {J::PORT_0, J::PORT_1};
    for (int p = 0; p < 2; ++p)
        for (int i = 0; i < kSWITCHES; ++i) m_state[p][i] = J::checkStsOn(ports[p], kInputSwitches[i].bit) ? 1 : 0;

    bool testTrg = J::checkTrgOn(J::PORT_0, kBOARD_TEST) || triggered(kTEST);
    bool testHeld = J::checkStsOn(J::PORT_0, kBOARD_TEST) || held(kTEST);
    bool serviceTrg = J::checkTrgOn(J::PORT_0, kBOARD_SERVICE) || triggered(kSERVICE);
    bool serviceHeld = J::checkStsOn(J::PORT_0, kBOARD_SERVICE) || held(kSERVICE);
    // TEST and SERVICE are themselves under test, so neither alone ends the page. One has to
    // trigger while the other is held: holding SERVICE and pressing TEST leaves, and so does the
    // other order.
    if ((testTrg && serviceHeld) || (testHeld && serviceTrg)) leave();
}

void qx4_input_test_item::draw() {
    qx4put(10, 3, "INPUT TEST");
    qx4put(10, 5, "PLAYER");
    qx4put(28, 5, "1P");
    qx4put(33, 5, "2P");
    for (int i = 0; i < kSWITCHES; ++i) {
        long row = 6 + i;
        qx4put(10, row, kInputSwitches[i].label);
        // TEST and SERVICE belong to no player, so only their labels are drawn here. One value
        // each goes between the two columns below, at rows 6 + 8 and 6 + 9.
        if (i < kTEST_INDEX) {
            qx4put(28, row, kOnOff[m_state[0][i]]);
            qx4put(33, row, kOnOff[m_state[1][i]]);
        }
    }
    bool test = m_state[0][kTEST_INDEX] || m_state[1][kTEST_INDEX] || J::checkStsOn(J::PORT_0, kBOARD_TEST);
    bool service =
        m_state[0][kSERVICE_INDEX] || m_state[1][kSERVICE_INDEX] || J::checkStsOn(J::PORT_0, kBOARD_SERVICE);
    qx4put(31, 14, kOnOff[test]);
    qx4put(31, 15, kOnOff[service]);
    qx4put(10, 20, "PRESS TEST AND SERVICE BUTTON TO EXIT");
}

// ---- OUTPUT TEST -------------------------------------------------------------------

void qx4_output_test_item::exec() {
    // Once EXIT is chosen the cursor is frozen and the board's TEST is ignored until the wait is
    // over. TEST or SHOT1 from a port still gets through below and starts the wait again.
    if (!m_leaving) {
        if (isUp())
            m_cursor = m_cursor <= 1 ? 3 : m_cursor - 1;
        else if (isDown())
            m_cursor = m_cursor >= 3 ? 1 : m_cursor + 1;
        if (J::checkTrgOn(J::PORT_0, kBOARD_TEST)) {
            m_leaveCount = 0;
            m_leaving = m_cursor == 3;
            return;
        }
    }
    if (triggered(kTEST | kSHOT1)) {
        m_leaveCount = 0;
        m_leaving = m_cursor == 3;
        return;
    }
    // The count rises only while leaving, and the comparison is greater-than, so the page goes on
    // tick kLEAVE_TICKS + 1 after the last press.
    if (m_leaving && ++m_leaveCount > kLEAVE_TICKS && m_cursor == 3) {
        m_leaving = false;
        m_leaveCount = 0;
        cardManager::m_isJVSOutput_[0] = cardManager::m_isJVSOutput_[1] = 0;
        leave();
    }
}

void qx4_output_test_item::draw() {
    qx4put(10, 4, "OUTPUT TEST");
    qx4put(13, 10, "LOCK CARD [1P]");
    qx4put(13, 11, "LOCK CARD [2P]");
    qx4put(13, 18, "EXIT");
    qx4put(10, 25, "SELECT WITH SERVICE BUTTON");
    qx4put(10, 26, "  AND PRESS TEST BUTTON");
    qx4put(10, m_cursor == 3 ? 18 : 9 + m_cursor, "->");

    if (m_cursor == 1 || m_cursor == 2) {
        int side = m_cursor - 1;
        // A toggle sets the side's guard to kGUARD, and each draw, this one included, takes one
        // off until it is 0. A trigger still seen by the following draws therefore does not switch
        // the lock back.
        if (isDecide() && m_guard[side] == 0) {
            cardManager::m_isJVSOutput_[side] = cardManager::m_isJVSOutput_[side] ? 0 : 1;
            m_guard[side] = kGUARD;
        }
    }
    for (int side = 0; side < 2; ++side) {
        bool on = cardManager::m_isJVSOutput_[side] == 1;
        qx4put(29, 10 + side, kOnOff[on]);
        cardManager::m_isJVSLock_[side] = on ? 1 : 0;
    }
    for (int& g : m_guard)
        if (g > 0) --g;
}

// ---- GAME ASSIGNMENT ---------------------------------------------------------------

namespace {

const char* const kCardUse[] = {"ON", "OFF", "OUT OF SERVICE"};   // 0, -1, -2
const char* const kDifficulty[] = {"EASY", "NORMAL", "HARD", "VERY HARD"};
const char* const kTiebreak[] = {"OFF", "ON", "ONLY"};
const char* const kServer[] = {"RANDOM", "CHALLENGER"};
const char* const kDeuce[] = {"4TIMES", "9TIMES", "14TIMES", "19TIMES", "24TIMES", "29TIMES", "ON ", "OFF"};

// Card use is stored as 0, -1 or -2 and steps downward: 0 to -1, -1 to -2, and -2, which would
// give -3, back to 0.
int32_t nextCardUse(int32_t v) { return v - 1 < -2 ? 0 : v - 1; }
// Match counts run from 1 to 6 and skip 0: 5 gives 6, while 6 gives 7 % 7 = 0 and so returns 1.
int32_t nextMatch(int32_t v) { return (v + 1) % 7 == 0 ? 1 : (v + 1) % 7; }

}  // namespace

void qx4_game_assignment_item::exec() {
    backup* b = g_pBackup;
    if (!b) return;
    // Two rows can be out of use: 9, the doubles match count, while doubles are off, and 8, the
    // versus match count, while the tie break is ONLY.
    bool doublesOff = !b->isDoubles();
    bool tiebreakOnly = b->getTiebreak() == 2;
    if (isUp()) {
        if (m_cursor == 0) {
            m_cursor = kEXIT;
        } else {
            --m_cursor;
            // The order of the two checks lets one step cross both rows: from 10 the cursor goes
            // to 9, then 8, then 7. On the way down they stand the other way round for the same
            // reason.
            if (m_cursor == 9 && doublesOff) --m_cursor;
            if (m_cursor == 8 && tiebreakOnly) --m_cursor;
        }
    } else if (isDown()) {
        if (m_cursor == kEXIT) {
            m_cursor = 0;
        } else {
            ++m_cursor;
            if (m_cursor == 8 && tiebreakOnly) ++m_cursor;
            if (m_cursor == 9 && doublesOff) ++m_cursor;
        }
    }
    if (!isDecide()) return;
    // m_changed holds the EEPROM write back until EXIT, so a run of steps costs one write. It
    // stays set even when a setting is stepped round to its old value.
    if (m_cursor < kEXIT) {
        change();
        m_changed = true;
        return;
    }
    leave();
    // The write's result is not shown; the image in RAM stays as set.
    if (m_changed) b->updateBackup_eeprom_data();
    m_changed = false;
}

void qx4_game_assignment_item::change() {
    backup* b = g_pBackup;
    switch (m_cursor) {
    case 0: b->setAdvertise_sound(!b->isAdvertise_sound()); break;
    case 1: b->setEvent(!b->isEvent()); break;
    case 2: b->setCard_rw_1p_use(nextCardUse(b->getCard_rw_1p_use())); break;
    case 3: b->setCard_rw_2p_use(nextCardUse(b->getCard_rw_2p_use())); break;
    case 4: b->setMph(!b->isMph()); break;
    case 5: b->setDoubles(!b->isDoubles()); break;
    case 6: b->setDifficulty((b->getDifficulty() + 1) % 4); break;
    case 7: b->setMatch_cpu(nextMatch(b->getMatch_cpu())); break;
    case 8: b->setMatch_vs(nextMatch(b->getMatch_vs())); break;
    case 9: b->setMatch_doubles(nextMatch(b->getMatch_doubles())); break;
    case 10: b->setTiebreak((b->getTiebreak() + 1) % 3); break;
    // Server and deuce wrap by comparison, so a stored value past the end also restarts at 0:
    // deuce 7 and deuce 9 both become 0.
    case 11: b->setServer(b->getServer() >= 1 ? 0 : b->getServer() + 1); break;
    case 12: b->setDeuce(b->getDeuce() >= 7 ? 0 : b->getDeuce() + 1); break;
    default: break;
    }
}

void qx4_game_assignment_item::draw() {
    qx4put(15, 5, "GAME ASSIGNMENT");
    backup* b = g_pBackup;
    if (b) {
        char line[64];
        auto put = [&](long row, const char* format, const char* value) {
            std::snprintf(line, sizeof line, format, value);
            qx4put(5, row, line);
        };
        auto putNumber = [&](long row, const char* format, int32_t value) {
            std::snprintf(line, sizeof line, format, static_cast<int>(value));
            qx4put(5, row, line);
        };
        put(7, "ADVERTISE SOUND   [ %s ]", kOnOff[b->isAdvertise_sound()]);
        put(8, "EVENT MODE        [ %s ]", kOnOff[b->isEvent()]);
        // The stored value is negated to index the texts: -2 becomes 2, OUT OF SERVICE, while a
        // positive value becomes negative and shows as dashes.
        put(9, "CARD R/W 1P USE   [ %s ]", pick(kCardUse, 3, -b->getCard_rw_1p_use()));
        put(10, "CARD R/W 2P USE   [ %s ]", pick(kCardUse, 3, -b->getCard_rw_2p_use()));
        put(12, "SPEED INDICATOR   [ %s ]", b->isMph() ? "mph" : "km/h");
        put(13, "DOUBLES           [ %s ]", kOnOff[b->isDoubles()]);
        put(14, "DIFFICULTY        [ %s ]", pick(kDifficulty, 4, b->getDifficulty()));
        putNumber(15, "MATCH COUNT (CPU) [ %d ]", b->getMatch_cpu());
        // The grey rows follow the same conditions as the cursor skips in exec(). If the two drift
        // apart, the cursor rests on a grey row or skips a live one.
        if (b->getTiebreak() == 2)
            qx4put_disabled(5, 16, "MATCH COUNT (VS)  [ - ]");
        else
            putNumber(16, "MATCH COUNT (VS)  [ %d ]", b->getMatch_vs());
        if (!b->isDoubles())
            qx4put_disabled(5, 17, "MATCH COUNT (DBL) [ - ]");
        else
            putNumber(17, "MATCH COUNT (DBL) [ %d ]", b->getMatch_doubles());
        put(18, "TIE BREAK (VS)    [ %s ]", pick(kTiebreak, 3, b->getTiebreak()));
        put(19, "SERVER (VS)       [ %s ]", pick(kServer, 2, b->getServer()));
        put(20, "DEUCE             [ %s ]", pick(kDeuce, 8, b->getDeuce()));
    }
    qx4put(5, 22, "EXIT");
    qx4put(10, 25, "SELECT WITH SERVICE BUTTON");
    qx4put(10, 26, "   AND PRESS TEST BUTTON");
    qx4put(2, m_cursor + 7 + (m_cursor > 3 ? 1 : 0) + (m_cursor == kEXIT ? 1 : 0), "->");
}

// ---- CLOSE SETTING -----------------------------------------------------------------

int qx4_close_setting_item::exitLine(int32_t type) { return type == 1 ? 2 : type == 2 ? 8 : 1; }

void qx4_close_setting_item::exec() {
    backup* b = g_pBackup;
    if (!b) return;
    int32_t type = b->getClose_setting_everyday();
    // The number of lines follows the schedule type: OFF has EXIT on 1, EVERY DAY has one time and
    // EXIT on 2, WEEK has its days on 1 to 7 and EXIT on 8.
    int exit = exitLine(type);
    // A negative cursor means that no line has been chosen yet. It starts on EXIT, whose line is
    // known only once the type has been read.
    if (m_cursor < 0) m_cursor = exit;
    if (isUp())
        m_cursor = m_cursor == 0 ? exit : m_cursor - 1;
    else if (isDown())
        m_cursor = m_cursor >= exit ? 0 : m_cursor + 1;

    // Holding SHOT1 keeps stepping a time.
    bool decide = isDecide() || J::checkRepOn(J::PORT_0, kSHOT1) || J::checkRepOn(J::PORT_1, kSHOT1);
    if (!decide) return;
    if (m_cursor == 0) {
        b->setClose_setting_everyday((type + 1) % 3);
        m_changed = true;
    } else if (m_cursor < exit) {
        // EVERY DAY keeps its time in day 0, the entry WEEK shows as SUN, so setting one changes
        // the other.
        int32_t day = type == 2 ? m_cursor - 1 : 0;
        int32_t code = b->getClose_setting_time(day);
        // A code past the last time (a damaged image) restarts at the first.
        b->setClose_setting_time(code < 0 || code >= backupFigures::kLAST_CLOSE_CODE ? 0 : code + 1, day);
        m_changed = true;
    } else {
        leave();
        if (m_changed) b->updateBackup_eeprom_data();
        m_changed = false;
    }
}

void qx4_close_setting_item::draw() {
    static const char* const kTypes[] = {"OFF", "EVERY DAY", "WEEK"};
    static const char* const kDays[] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
    qx4put(15, 5, "CLOSE SETTING");
    backup* b = g_pBackup;
    // With no backup the type reads as 0, OFF, which also keeps the branches below from using the
    // null pointer.
    int32_t type = b ? b->getClose_setting_everyday() : 0;
    char line[64];
    std::snprintf(line, sizeof line, "SCHEDULE TYPE    %s", pick(kTypes, 3, type));
    qx4put(10, 7, line);
    if (type != 0) qx4put(15, 8, "CLOSE");
    if (type == 1) qx4put(15, 9, backupFigures::closeTimeText(b->getClose_setting_time(0)));
    if (type == 2)
        for (int day = 0; day < 7; ++day) {
            std::snprintf(line, sizeof line, "%s %s", kDays[day],
                          backupFigures::closeTimeText(b->getClose_setting_time(day)));
            qx4put(5, 9 + day, line);
        }
    qx4put(5, 17, "EXIT");
    qx4put(10, 25, "SELECT WITH SERVICE BUTTON");
    qx4put(10, 26, "   AND PRESS TEST BUTTON");
    if (m_cursor >= 0) {
        int exit = exitLine(type);
        long row = m_cursor == 0 ? 7 : m_cursor >= exit ? 17 : 8 + m_cursor;
        qx4put(2, row, "->");
    }
}

// ---- BACKUP DATA CLEAR -------------------------------------------------------------

void qx4_backup_data_clear_item::exec() {
    if (!m_done && (isUp() || isDown())) m_cursor = 1 - m_cursor;
    if (!isDecide()) return;
    // The press on YES clears and shows the result; the next press leaves. The cursor then goes
    // back to NO, so another visit does not open on YES.
    if (m_done) {
        leave();
        m_cursor = 1;
        m_done = false;
    } else if (m_cursor == 0) {
        // The operator is told when the cleared image did not reach the SRAM.
        m_failed = !g_pBackup || g_pBackup->clearSram() != 0;
        // The credits are cleared and the page counts as done whether or not the backup clear
        // worked; m_failed only picks the text shown.
        amCreditClear();
        m_done = true;
    } else {
        leave();
        m_done = false;
    }
}

void qx4_backup_data_clear_item::draw() {
    qx4put(15, 5, "BACKUP DATA CLEAR");
    qx4put(15, 7, "YES (CLEAR)");
    qx4put(15, 8, m_done ? (m_failed ? "FAILED" : "COMPLETED") : "NO  (CANCEL)");
    if (m_done) {
        qx4put(10, 25, "PRESS TEST BUTTON TO EXIT");
    } else {
        qx4put(10, 25, "SELECT WITH SERVICE BUTTON");
        qx4put(10, 26, "   AND PRESS TEST BUTTON");
    }
    qx4put(12, 7 + m_cursor, "->");
}

// ---- BOOKKEEPING -------------------------------------------------------------------

namespace {

constexpr uint32_t kOVERFLOW = backupFigures::kOVERFLOW;

// label followed by the number in its format, or by OVERFLOW.
std::string counted(const std::string& label, const char* format, uint32_t value) {
    // The overflow mark is caught before formatting, or it would print as an ordinary count. The
    // word has eight characters, the width of the %8u columns, so they still line up.
    if (value == kOVERFLOW) return label + "OVERFLOW";
    char number[32];
    std::snprintf(number, sizeof number, format, static_cast<unsigned>(value));
    return label + number;
}

std::string timed(const std::string& label, uint32_t seconds) {
    if (seconds == kOVERFLOW) return label + "OVERFLOW";
    unsigned long d, h, m, s;
    backupFigures::getDHMS(seconds, d, h, m, s);
    char text[40];
    std::snprintf(text, sizeof text, "%4lud%2luh%2lum%2lus", d, h, m, s);
    return label + text;
}

std::string rated(const std::string& label, uint32_t part, uint32_t total) {
    // The rate comes in tenths of a percent and is split without floating point: 457 prints as
    // 45.7% and 1000 as 100.0%.
    int tenths = backupFigures::rateTenths(part, total);
    char text[40];
    std::snprintf(text, sizeof text, "%3d.%d%%", tenths / 10, tenths % 10);
    return label + text;
}

const char* const kCharacters[backup::kCHARACTER_NUM] = {
    "VANTRELL   (SUI)", "KOBRISK    (USA)", "MORVO      (ESP)", "TESKAVIRON (ARG)",
    "GULLFEN    (GBR)", "PRUK       (GER)", "STRELL     (USA)", "JAVORNE    (AUS)",
    "OBREL      (CRO)", "WISK       (USA)", "CALVANTO   (ESP)", "BREMOULIN  (FRA)",
};

}  // namespace

void qx4_bookkeeping_item::exec() {
    // Leaving from the last page parks m_page one past it. The next tick to run turns that into
    // page 0, so a later visit starts at the beginning.
    if (m_page > kLAST_PAGE) m_page = 0;
    if (g_pBackup) g_pBackup->updateCredit();
    if (!isDecide()) return;
    if (m_page == kLAST_PAGE) {
        m_page = kLAST_PAGE + 1;
        leave();
    } else {
        // The page numbers have a gap: 0 is followed by 21, and from there they count up by one.
        // The header in draw() closes it by showing 0 as 1 and 21 as 2.
        m_page = m_page == 0 ? 21 : (m_page + 1) % 25;
    }
}

void qx4_bookkeeping_item::draw() {
    int page = m_page > kLAST_PAGE ? kLAST_PAGE : m_page;
    char header[32];
    std::snprintf(header, sizeof header, "BOOKKEEPING (%d/%d)", page == 0 ? 1 : page - 19, 5);
    qx4put(15, 1, header);
    if (g_pBackup) {
        switch (page) {
        case 0: drawCoins(); break;
        case 21: drawGames(); break;
        case 22: drawHistogram(); break;
        case 23: drawModes(); break;
        default: drawCharacters(); break;
        }
    }
    qx4put(10, 27, page == kLAST_PAGE ? "PRESS TEST BUTTON TO EXIT" : "PRESS TEST BUTTON TO CONTINUE");
}

void qx4_bookkeeping_item::drawCoins() {
    const backup& b = *g_pBackup;
    // More than one detected JVS node means four chutes instead of two. Chutes that are not read
    // keep their 0, so the sum below can take all four.
    int chutes = _sInterfaceJvsManager::_nDetectNodes > 1 ? 4 : 2;
    uint32_t coins[4] = {};
    for (int c = 0; c < chutes; ++c) {
        coins[c] = b.getCoin(c);
        char label[40];
        std::snprintf(label, sizeof label, "COIN%d             ", c + 1);
        qx4put(15, 3 + c, counted(label, "%u", coins[c]).c_str());
    }
    uint32_t coinTotal = backupFigures::sum({coins[0], coins[1], coins[2], coins[3]});
    qx4put(15, 7, counted("TOTAL COINS       ", "%u", coinTotal).c_str());
    uint32_t credit = b.getCredit(), service = b.getService_credit();
    qx4put(15, 9, counted("COIN    CREDIT    ", "%u", credit).c_str());
    qx4put(15, 10, counted("SERVICE CREDIT    ", "%u", service).c_str());
    qx4put(15, 11, counted("TOTAL   CREDIT    ", "%u", backupFigures::sum({credit, service})).c_str());
}

void qx4_bookkeeping_item::drawGames() {
    const backup& b = *g_pBackup;
    uint32_t games = b.getNum_of_play();
    qx4put(15, 3, counted("NUMBER OF GAMES           ", "%8u", games).c_str());
    qx4put(15, 4, counted("1P ALL CARD PLAY          ", "%8u", b.getCard_play(0)).c_str());
    qx4put(15, 5, counted("2P ALL CARD PLAY          ", "%8u", b.getCard_play(1)).c_str());
    qx4put(15, 6, counted("NEW    CARD PLAY          ", "%8u", b.getNew_card()).c_str());
    qx4put(15, 7, counted("PULLING CARD OUT          ", "%8u", b.getPulling_card_out()).c_str());
    uint32_t cardPlays = backupFigures::sum({b.getCard_play(0), b.getCard_play(1)});
    qx4put(15, 9, rated("CARD PLAYER                 ", cardPlays, games).c_str());

    uint32_t all = b.getTotal_time(), play = b.getTotal_play_time();
    uint32_t ai = b.getAi_play_time(), vs = b.getVs_play_time(), dbl = b.getDoubles_play_time();
    qx4put(15, 11, timed("TOTAL TIME          ", all).c_str());
    qx4put(15, 13, timed("TOTAL PLAY TIME     ", play).c_str());
    qx4put(15, 14, timed("   1P PLAY TIME     ", ai).c_str());
    qx4put(15, 15, timed("   VS  PLAY TIME    ", vs).c_str());
    qx4put(15, 16, timed("   DBL PLAY TIME    ", dbl).c_str());
    // All four rates are taken against the total time, not the play time, so the three mode rates
    // need not add up to 100%.
    qx4put(15, 18, rated("PLAY TIME RATE              ", play, all).c_str());
    qx4put(15, 19, rated("  1P TIME RATE              ", ai, all).c_str());
    qx4put(15, 20, rated("  VS  TIME RATE             ", vs, all).c_str());
    qx4put(15, 21, rated("  DBL TIME RATE             ", dbl, all).c_str());
    uint32_t average =
        backupFigures::averagePlayTime(b.getTotal_play_time_player(0), b.getTotal_play_time_player(1), games);
    qx4put(15, 23, timed("AVERAGE  PLAY TIME  ", average).c_str());
    qx4put(15, 24, timed("LONGEST  PLAY TIME  ", b.getLongest_play_time()).c_str());
    qx4put(15, 25, timed("SHORTEST PLAY TIME  ", b.getShortest_play_time()).c_str());
}

void qx4_bookkeeping_item::drawHistogram() {
    const backup& b = *g_pBackup;
    qx4put(15, 3, "[TIME HISTOGRAM]");
    for (uint32_t zone = 0; zone < backup::kPLAY_TIME_ZONE_NUM; ++zone) {
        char label[40];
        // The first and last zones are open-ended; in between the minute is zone + 3, so zone 1
        // reads 4'00 to 4'59. The 20 is written out and does not follow a change of the zone
        // count.
        if (zone == 0)
            std::snprintf(label, sizeof label, "      - %2d'59 ", 3);
        else if (zone + 1 == backup::kPLAY_TIME_ZONE_NUM)
            std::snprintf(label, sizeof label, "%2d'00 -       ", 20);
        else
            std::snprintf(label, sizeof label, "%2u'00 - %2u'59 ", zone + 3, zone + 3);
        qx4put(15, 4 + zone, counted(label, "%8u", b.getPlay_time_zone(zone)).c_str());
    }
}

void qx4_bookkeeping_item::drawModes() {
    const backup& b = *g_pBackup;
    qx4put(15, 3, "[1P GAME DATA]");
    qx4put(15, 4, counted("TOURNAMENT MODE PLAY COUNT  ", "%8u", b.getTournament_mode_play_count()).c_str());
    qx4put(15, 5, counted("CHALLENGE  MODE PLAY COUNT  ", "%8u", b.getChallenge_mode_play_count()).c_str());
    qx4put(15, 7, "[2P GAME DATA]");
    qx4put(15, 8, counted("VS  MODE PLAY COUNT  ", "%8u", b.getVs_mode_play_count()).c_str());
    qx4put(15, 9, counted("DBL MODE PLAY COUNT  ", "%8u", b.getDoubles_mode_play_count()).c_str());
}

void qx4_bookkeeping_item::drawCharacters() {
    const backup& b = *g_pBackup;
    qx4put(15, 3, "[CHARACTER DATA]");
    qx4put(15, 4, "         SELECT   VS WIN  VS LOSE");
    for (uint32_t c = 0; c < backup::kCHARACTER_NUM; ++c) {
        int32_t i = static_cast<int32_t>(c);
        // Name and space fill 17 cells from column 5, so the first eight-digit field ends at
        // column 29, right under the end of SELECT. The names must therefore stay 16 characters
        // long.
        std::string line = counted(std::string(kCharacters[c]) + " ", "%8u", b.getSelect_player(i)) +
                           counted(" ", "%8u", b.getVs_win_player(i)) + counted(" ", "%8u", b.getVs_lose_player(i));
        qx4put(5, 5 + c, line.c_str());
    }
}

// ---- CARD TEST ---------------------------------------------------------------------

TCL_LOCATOR QX4_CARD_TCL_MENU::OnRender(const TCL_LOCATOR& at) {
    // Calling TCL_MENU directly leaves out the guides QX4_TCL_MENU would draw at row 14; here they
    // go to row 24.
    TCL_LOCATOR next = TCL_MENU::OnRender(at);
    qx4_put_guides(24);
    return next;
}

qx4_card_common::qx4_card_common()
    : m_pItem{new TCL_TITLE_ITEM("CARD TEST"),      new TCL_LINK_ITEM(" READ TEST", &m_read),
              new TCL_LINK_ITEM(" WRITE TEST", &m_write), new TCL_STRING_ITEM(" ", ""),
              new TCL_LINK_ITEM(" CARD DATA RESTORE MODE", &m_repair), new TCL_STRING_ITEM(" ", ""),
              new TCL_LINK_ITEM(" EXIT", nullptr),  new TCL_STRING_ITEM(" ", "")} {
    for (TCL_ITEM* item : m_pItem) AddItem(item);
    SetCursor(3);
}

qx4_card_common::~qx4_card_common() {
    for (TCL_ITEM* item : m_pItem) delete item;
}

qx4_card_item::qx4_card_item(const char* title, long mode) : m_title(title), m_mode(mode) { resetCardManager(); }

void qx4_card_item::resetCardManager() {
    // The card pages share one manager. Its mode and its per-side state, wait and lock counters
    // are zeroed so that a page does not take up a test where another one stopped.
    cardManager* m = ref_pCardManager;
    if (!m) return;
    m->m_mode = cardManager::MODE_NONE;
    for (long s = 0; s < cardManager::kSides; ++s) m->m_state[s] = m->m_wait[s] = m->m_lock[s] = 0;
}

void qx4_card_item::exec() {
    bool decide = false;
    // While the page waits to leave, the board's TEST is no longer read, but TEST or SHOT1 on a
    // port still is: it restarts the wait and asks again whether both sides are idle.
    if (!m_leaving) {
        // One row: UP and DOWN keep the cursor on EXIT.
        if (isUp() || isDown()) m_cursor = 1;
        decide = J::checkTrgOn(J::PORT_0, kBOARD_TEST);
    }
    if (triggered(kTEST | kSHOT1)) decide = true;
    if (decide) {
        // A press while a side is busy is dropped, not remembered, so the operator has to press
        // again once the cards are done.
        m_leaveCount = 0;
        // Leaving waits until both sides are idle.
        if (m_cursor == 1) m_leaving = !ref_pCardManager || ref_pCardManager->isExit();
        return;
    }
    if (m_leaving && ++m_leaveCount > kLEAVE_TICKS) {
        m_leaving = false;
        m_leaveCount = 0;
        leave();
        resetCardManager();
    }
}

void qx4_card_item::draw() {
    qx4put(10, 2, m_title);
    qx4put(13, 24, "EXIT");
    qx4put(10, 25, "");
    qx4put(10, 26, "PRESS TEST TO EXIT");
    qx4put(10, 24, "->");
    // The card test is driven from here: each draw sets the page's mode again and steps the engine
    // once a side. The engine's waits count calls, so their real length depends on how often the
    // page is drawn.
    if (cardManager* m = ref_pCardManager) {
        m->m_mode = m_mode;
        m->exec(0);
        m->exec(1);
    }
}
