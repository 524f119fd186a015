#include "servicemenu/pages/Qx4TestPages.h"

#include <cstdio>
#include <cstring>

#include "cabinet/amCredit.h"
#include "game/data/Backup.h"
#include "servicemenu/card/CardManager.h"
#include "src/system/InterfaceJvs.h"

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

int32_t nextCardUse(int32_t v) { return v - 1 < -2 ? 0 : v - 1; }
int32_t nextMatch(int32_t v) { return (v + 1) % 7 == 0 ? 1 : (v + 1) % 7; }

}  // namespace

void qx4_game_assignment_item::exec() {
    backup* b = g_pBackup;
    if (!b) return;
    bool doublesOff = !b->isDoubles();
    bool tiebreakOnly = b->getTiebreak() == 2;
    if (isUp()) {
        if (m_cursor == 0) {
            m_cursor = kEXIT;
        } else {
            --m_cursor;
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
        put(9, "CARD R/W 1P USE   [ %s ]", pick(kCardUse, 3, -b->getCard_rw_1p_use()));
        put(10, "CARD R/W 2P USE   [ %s ]", pick(kCardUse, 3, -b->getCard_rw_2p_use()));
        put(12, "SPEED INDICATOR   [ %s ]", b->isMph() ? "mph" : "km/h");
        put(13, "DOUBLES           [ %s ]", kOnOff[b->isDoubles()]);
        put(14, "DIFFICULTY        [ %s ]", pick(kDifficulty, 4, b->getDifficulty()));
        putNumber(15, "MATCH COUNT (CPU) [ %d ]", b->getMatch_cpu());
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

const char* qx4_close_setting_item::timeText(int32_t code) {
    static char texts[kLAST_CODE + 1][6];
    if (code < 0 || code > kLAST_CODE) return "--:--";
    if (texts[0][0] == '\0')
        for (int c = 0; c <= kLAST_CODE; ++c) std::snprintf(texts[c], sizeof texts[c], "%02d:%02d", 19 + c / 4, c % 4 * 15);
    return texts[code];
}

int qx4_close_setting_item::exitLine(int32_t type) { return type == 1 ? 2 : type == 2 ? 8 : 1; }

void qx4_close_setting_item::exec() {
    backup* b = g_pBackup;
    if (!b) return;
    int32_t type = b->getClose_setting_everyday();
    int exit = exitLine(type);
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
        int32_t day = type == 2 ? m_cursor - 1 : 0;
        int32_t code = b->getClose_setting_time(day);
        // A code past the last time (a damaged image) restarts at the first.
        b->setClose_setting_time(code < 0 || code >= kLAST_CODE ? 0 : code + 1, day);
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
    int32_t type = b ? b->getClose_setting_everyday() : 0;
    char line[64];
    std::snprintf(line, sizeof line, "SCHEDULE TYPE    %s", pick(kTypes, 3, type));
    qx4put(10, 7, line);
    if (type != 0) qx4put(15, 8, "CLOSE");
    if (type == 1) qx4put(15, 9, timeText(b->getClose_setting_time(0)));
    if (type == 2)
        for (int day = 0; day < 7; ++day) {
            std::snprintf(line, sizeof line, "%s %s", kDays[day], timeText(b->getClose_setting_time(day)));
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
    if (m_done) {
        leave();
        m_cursor = 1;
        m_done = false;
    } else if (m_cursor == 0) {
        // The operator is told when the cleared image did not reach the SRAM.
        m_failed = !g_pBackup || g_pBackup->clearSram() != 0;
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
