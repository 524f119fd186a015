// The test mode's pages over the game's backup: game assignment, close
// setting and bookkeeping. A setting changes in backup's image at once and
// is stored in the EEPROM when the page is left after a change.
#include "game/data/Backup.h"
#include "game/data/BackupFigures.h"
#include "game/screen/option/TestmodePages.h"

namespace {

// Both texts are three characters wide, which keeps the closing bracket in its column.
const char* onOff(bool on) { return on ? " ON" : "OFF"; }

// texts[value], or "" for a value that has no text.
const char* pick(const char* const* texts, long count, long value) {
    // Protects the text tables from a stored value outside their range.
    return value >= 0 && value < count ? texts[value] : "";
}

}  // namespace

// ---- GAME ASSIGNMENT -----------------------------------------------------------

namespace {

// Indexed by the negated setting, as the stored values run downwards.
const char* const kCardUse[] = {"ON", "OFF", "OUT OF SERVICE"};   // 0, -1, -2
const char* const kDifficulty[] = {"EASY", "NORMAL", "HARD", "VERY HARD"};
const char* const kDeuce[] = {"4TIMES", "9TIMES", "14TIMES", "19TIMES", "24TIMES", "29TIMES", "ON ", "OFF"};

// Steps 0, -1, -2 and back to 0.
int32_t nextCardUse(int32_t use) { return use - 1 < -2 ? 0 : use - 1; }
// Cycles through 1 to 6: 5 gives 6, and 6 gives 7 % 7 = 0, which is replaced by 1, so a match of
// no games cannot be chosen.
int32_t nextMatch(int32_t games) { return (games + 1) % 7 == 0 ? 1 : (games + 1) % 7; }

}  // namespace

// The cursor starts on EXIT, so a decide pressed at once leaves without changing a setting.
void usrTestmodeGameAssignmentLoop::init() {
    slCursor_ = kEXIT;
    bChanged_ = false;
}

// Moves the cursor, draws, then acts, so a changed setting is seen on the next frame. The cursor
// wraps at both ends, and up wins over next if both come together.
void usrTestmodeGameAssignmentLoop::exec() {
    if (isUp())
        slCursor_ = slCursor_ <= 0 ? kEXIT : slCursor_ - 1;
    else if (isNext())
        slCursor_ = slCursor_ >= kEXIT ? 0 : slCursor_ + 1;
    procCamera();
    draw();
    if (isDecide()) {
        if (slCursor_ >= kEXIT)
            leave();
        else
            change();
    }
    if (isLeave()) leave();
}

// Steps the setting under the cursor to its next value, back to the first after the last. With no
// backup, or on a row without a setting, it returns before bChanged_ is set, so nothing is stored
// for it.
void usrTestmodeGameAssignmentLoop::change() {
    backup* b = data();
    if (b == nullptr) return;
    // The case number plus 7 is the screen row in draw(), so the absent case 5 is the empty row
    // 12.
    switch (slCursor_) {
    case 0: b->setDoubles(!b->isDoubles()); break;
    case 1: b->setDifficulty((b->getDifficulty() + 1) % 4); break;
    case 2: b->setMatch_cpu(nextMatch(b->getMatch_cpu())); break;
    case 3: b->setMatch_vs(nextMatch(b->getMatch_vs())); break;
    case 4: b->setMatch_doubles(nextMatch(b->getMatch_doubles())); break;
    // Eight codes, 0 to 7, one for each text in kDeuce.
    case 6: b->setDeuce(b->getDeuce() + 1 > 7 ? 0 : b->getDeuce() + 1); break;
    case 7: b->setEvent(!b->isEvent()); break;
    case 8: b->setCard_rw_1p_use(nextCardUse(b->getCard_rw_1p_use())); break;
    case 9: b->setCard_rw_2p_use(nextCardUse(b->getCard_rw_2p_use())); break;
    default: return;   // row 12 stays empty
    }
    bChanged_ = true;
}

// finish() stores the change before the menu is asked for.
void usrTestmodeGameAssignmentLoop::leave() {
    finish();
    toMenu();
}

void usrTestmodeGameAssignmentLoop::finish() {
    backup* b = data();
    // The setters change only memory: without this a change would be gone
    // at power-off.
    if (bChanged_ && b != nullptr) b->updateBackup_eeprom_data();
    // Cleared so that a second finish() does not write the EEPROM again.
    bChanged_ = false;
}

void usrTestmodeGameAssignmentLoop::draw() {
    put(30, 5, "GAME ASSIGNMENT");
    if (const backup* b = data()) {
        put(20, 7, "DOUBLES           [ %s ]", onOff(b->isDoubles()));
        put(20, 8, "DIFFICULTY        [ %s ]", pick(kDifficulty, 4, b->getDifficulty()));
        put(20, 9, "MATCH COUNT (CPU) [ %d ]", static_cast<int>(b->getMatch_cpu()));
        put(20, 10, "MATCH COUNT (VS)  [ %d ]", static_cast<int>(b->getMatch_vs()));
        put(20, 11, "MATCH COUNT (DBL) [ %d ]", static_cast<int>(b->getMatch_doubles()));
        put(20, 13, "DEAUCE            [ %s ]", pick(kDeuce, 8, b->getDeuce()));
        put(20, 14, "EVENT MODE        [ %s ]", onOff(b->isEvent()));
        // The minus sign turns 0, -1 and -2 into the indexes 0, 1 and 2 of kCardUse.
        put(20, 15, "CARD R/W 1P USE   [ %s ]", pick(kCardUse, 3, -b->getCard_rw_1p_use()));
        put(20, 16, "CARD R/W 2P USE   [ %s ]", pick(kCardUse, 3, -b->getCard_rw_2p_use()));
    }
    put(20, 18, "EXIT");
    guides();
    // Settings sit at cursor + 7, so cursor 4 marks row 11; EXIT stands apart on row 18.
    mark(17, slCursor_ >= kEXIT ? 18 : slCursor_ + 7);
}

// ---- CLOSE SETTING -------------------------------------------------------------

namespace {

// 0 is OFF and also the answer without a backup, so a type of 1 or 2 proves that the backup
// exists.
int32_t scheduleType(const backup* b) { return b != nullptr ? b->getClose_setting_everyday() : 0; }

}  // namespace

// The cursor position of EXIT, one past the lines that the type shows. OFF has the type line
// alone, so 1; EVERY DAY adds one time, so 2; WEEK adds seven days at 1 to 7, so 8.
long usrTestmodeCloseSettingLoop::exitIndex(int32_t type) { return type == 1 ? 2 : type == 2 ? 8 : 1; }

// Starts on EXIT, whose position depends on the stored type.
void usrTestmodeCloseSettingLoop::init() {
    slCursor_ = exitIndex(scheduleType(data()));
    bChanged_ = false;
}

// The cursor's range follows the schedule type, so both are worked out afresh each frame. Position
// 0 steps the type, the last leaves, and those between step a closing time.
void usrTestmodeCloseSettingLoop::exec() {
    backup* b = data();
    int32_t type = scheduleType(b);
    long exit = exitIndex(type);
    if (isUp())
        slCursor_ = slCursor_ <= 0 ? exit : slCursor_ - 1;
    else if (isNext())
        slCursor_ = slCursor_ >= exit ? 0 : slCursor_ + 1;
    procCamera();
    draw();
    if (!isDecide()) return;
    if (slCursor_ >= exit) {
        finish();
        toMenu();
    } else if (b != nullptr && slCursor_ == 0) {
        // Steps OFF, EVERY DAY, WEEK and back to OFF. The type can change just while the cursor is
        // at 0, a position that exists for each type, so the cursor stays valid when EXIT moves.
        b->setClose_setting_everyday((type + 1) % 3);
        bChanged_ = true;
    } else if (b != nullptr) {
        // In WEEK positions 1 to 7 are days 0 to 6, Sunday first. EVERY DAY uses slot 0, the same
        // one as Sunday, so changing either changes both.
        int32_t day = type == 2 ? static_cast<int32_t>(slCursor_ - 1) : 0;
        // A stored code past the last reads as the last and so steps to 0.
        int32_t code = b->getClose_setting_time(day);
        b->setClose_setting_time(code >= backupFigures::kLAST_CLOSE_CODE ? 0 : code + 1, day);
        bChanged_ = true;
    }
}

// Writes the EEPROM just after a change, then clears the mark so that a repeated call does not
// write again.
void usrTestmodeCloseSettingLoop::finish() {
    backup* b = data();
    if (bChanged_ && b != nullptr) b->updateBackup_eeprom_data();
    bChanged_ = false;
}

void usrTestmodeCloseSettingLoop::draw() {
    static const char* const kTypes[] = {"OFF", "EVERY DAY", "WEEK"};
    static const char* const kDays[] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
    const backup* b = data();
    int32_t type = scheduleType(b);
    put(30, 5, "CLOSE SETTING");
    put(25, 7, "SCHEDULE TYPE    %s", pick(kTypes, 3, type));
    if (type != 0) put(30, 8, "CLOSE");
    // b needs no test here or below, because scheduleType() gives 0 without a backup.
    if (type == 1) put(30, 9, "%s", backupFigures::closeTimeText(b->getClose_setting_time(0)));
    if (type == 2)
        for (int32_t day = 0; day < 7; ++day)
            put(20, 9 + day, "%s %s", kDays[day], backupFigures::closeTimeText(b->getClose_setting_time(day)));
    put(20, 17, "EXIT");
    guides();
    long exit = exitIndex(type);
    // The type is on row 7, EXIT on row 17, and times are at 8 + cursor: Saturday, cursor 7, is
    // row 15, the same as 9 + day 6 above.
    mark(17, slCursor_ == 0 ? 7 : slCursor_ >= exit ? 17 : 8 + slCursor_);
}

// ---- BOOKKEEPING ---------------------------------------------------------------

namespace {

// The time lines' and rates' texts.
struct Dhms {
    // unsigned long to fit both getDHMS()'s reference parameters and the %lu formats in
    // drawGames().
    unsigned long d, h, m, s;
};
Dhms dhms(uint32_t seconds) {
    Dhms t;
    backupFigures::getDHMS(seconds, t.d, t.h, t.m, t.s);
    return t;
}

// Indexed by the same character number as the backup's counters, so the order must not change on
// its own.
const char* const kCharacters[backup::kCHARACTER_NUM] = {
    "VANTRELL   (CHE)", "KOBRISK    (USA)", "MORVO      (ESP)", "TESKAVIRON (ARG)",
    "GULLFEN    (GBR)", "PRUK       (GER)", "STRELL     (USA)", "JAVORNE    (AUS)",
    "OBREL      (HRY)", "WISK       (USA)", "CALVANTO   (ESP)", "BREMOULIN  (FRA)",
};

}  // namespace

void usrTestmodeBookkeepingLoop::getDHMS(unsigned long seconds, unsigned long& days, unsigned long& hours,
                                         unsigned long& minutes, unsigned long& secs) {
    backupFigures::getDHMS(seconds, days, hours, minutes, secs);
}

void usrTestmodeBookkeepingLoop::init() { slPage_ = 0; }

// Pages go forward only: each decide shows the next one, and on the last it returns to the menu.
// The page was drawn before the step, so the new one appears a frame later. The backup is just
// read here, so there is nothing to store on leaving.
void usrTestmodeBookkeepingLoop::exec() {
    procCamera();
    draw();
    if (isDecide()) {
        if (slPage_ >= kLAST_PAGE)
            toMenu();
        else
            ++slPage_;
    }
    if (isLeave()) toMenu();
}

void usrTestmodeBookkeepingLoop::draw() {
    // Page number and button guide come before the null test, so the page can still be followed
    // and left without a backup.
    put(30, 2, "BOOKKEEPING (%d/%d)", static_cast<int>(slPage_ + 1), static_cast<int>(kLAST_PAGE + 1));
    put(25, 26, "%s", slPage_ >= kLAST_PAGE ? "PRESS TEST BUTTON TO EXIT" : "PRESS TEST BUTTON TO CONTINUE");
    const backup* b = data();
    if (b == nullptr) return;
    switch (slPage_) {
    case 0: drawCoins(*b); break;
    case 1: drawGames(*b); break;
    case 2: drawHistogram(*b); break;
    case 3: drawModes(*b); break;
    default: drawCharacters(*b); break;
    }
}

// Counters are unsigned: a count past 2^31 must not read as negative.
void usrTestmodeBookkeepingLoop::drawCoins(const backup& b) {
    // The total below names four entries and stands on row 8, right after rows 4 to 7, so the
    // layout is made for exactly four chutes.
    uint32_t coins[backup::kCOIN_CHUTE_NUM];
    for (int32_t chute = 0; chute < static_cast<int32_t>(backup::kCOIN_CHUTE_NUM); ++chute) {
        coins[chute] = b.getCoin(chute);
        put(30, 4 + chute, "COIN%d             %u", static_cast<int>(chute + 1), static_cast<unsigned>(coins[chute]));
    }
    put(30, 8, "TOTAL COINS       %u", static_cast<unsigned>(backupFigures::sum({coins[0], coins[1], coins[2], coins[3]})));
    uint32_t credit = b.getCredit(), service = b.getService_credit();
    put(30, 10, "COIN    CREDIT    %u", static_cast<unsigned>(credit));
    put(30, 11, "SERVICE CREDIT    %u", static_cast<unsigned>(service));
    put(30, 12, "TOTAL   CREDIT    %u", static_cast<unsigned>(backupFigures::sum({credit, service})));
}

void usrTestmodeBookkeepingLoop::drawGames(const backup& b) {
    // The format must take exactly one unsigned value.
    auto count = [](long row, const char* format, uint32_t value) {
        put(30, row, format, static_cast<unsigned>(value));
    };
    // Splits seconds into days, hours, minutes and seconds in fixed widths, so that the time lines
    // share their columns.
    auto timed = [](long row, const char* label, uint32_t seconds) {
        Dhms t = dhms(seconds);
        put(30, row, "%s%4lud%2luh%2lum%2lus", label, t.d, t.h, t.m, t.s);
    };
    auto rated = [](long row, const char* label, uint32_t part, uint32_t total) {
        // The rate comes in tenths of a percent: 375 prints as 37.5%.
        int tenths = backupFigures::rateTenths(part, total);
        put(30, row, "%s%3d.%d%%", label, tenths / 10, tenths % 10);
    };
    uint32_t games = b.getNum_of_play();
    count(4, "NUMBER OF GAMES           %8u", games);
    count(5, "1P ALL CARD PLAY          %8u", b.getCard_play(0));
    count(6, "2P ALL CARD PLAY          %8u", b.getCard_play(1));
    count(7, "NEW    CARD PLAY          %8u", b.getNew_card());
    count(8, "PULLING CARD OUT          %8u", b.getPulling_card_out());
    // Summed without a 32-bit wrap.
    rated(10, "CARD PLAYER                 ", backupFigures::sum({b.getCard_play(0), b.getCard_play(1)}), games);
    uint32_t all = b.getTotal_time(), play = b.getTotal_play_time();
    uint32_t ai = b.getAi_play_time(), vs = b.getVs_play_time();
    timed(12, "TOTAL TIME          ", all);
    timed(14, "TOTAL PLAY TIME     ", play);
    timed(15, "   1P PLAY TIME     ", ai);
    timed(16, "   2P PLAY TIME     ", vs);
    // All three rates are shares of the total time, so the 1P and 2P lines are not shares of the
    // play time.
    rated(18, "PLAY TIME RATE              ", play, all);
    rated(19, "  1P TIME RATE              ", ai, all);
    rated(20, "  2P TIME RATE              ", vs, all);
    // With no games played this shows 0 instead of dividing by zero. The division drops the
    // fraction: 1000 seconds over 3 games is 333, shown as 5m33s.
    timed(22, "AVERATE  PLAY TIME  ", games == 0 ? 0 : play / games);
    timed(23, "LONGEST  PLAY TIME  ", b.getLongest_play_time());
    timed(24, "SHORTEST PLAY TIME  ", b.getShortest_play_time());
}

// One line per zone of play time. Zone 0 takes everything up to 3'59, the last everything from
// 20'00, and those between cover one minute each.
void usrTestmodeBookkeepingLoop::drawHistogram(const backup& b) {
    put(30, 4, "[TIME HISTGRAM]");
    for (uint32_t zone = 0; zone < backup::kPLAY_TIME_ZONE_NUM; ++zone) {
        unsigned count = b.getPlay_time_zone(zone);
        long row = 5 + static_cast<long>(zone);
        // Zone 5 gives 8, so its line reads 8'00 - 8'59. The fixed 20 on the last line fits a last
        // zone of 17, that is 18 zones; with another number of zones that text has to change as
        // well.
        int minute = static_cast<int>(zone) + 3;
        if (zone == 0)
            put(30, row, "      - %2d'59 %8u", 3, count);
        else if (zone + 1 == backup::kPLAY_TIME_ZONE_NUM)
            put(30, row, "%2d'00 -       %8u", 20, count);
        else
            put(30, row, "%2d'00 - %2d'59 %8u", minute, minute, count);
    }
}

void usrTestmodeBookkeepingLoop::drawModes(const backup& b) {
    put(30, 4, "[CPU GAME DATA]");
    put(20, 5, "TOURNAMENT MODE PLAY COUNT  %8u", static_cast<unsigned>(b.getTournament_mode_play_count()));
    put(20, 6, "CHALLENGE  MODE PLAY COUNT  %8u", static_cast<unsigned>(b.getChallenge_mode_play_count()));
}

// One row per character from row 6 down. Each character needs an entry in kCharacters, as the name
// goes straight to %s.
void usrTestmodeBookkeepingLoop::drawCharacters(const backup& b) {
    put(30, 4, "[CHARACTER DATA]");
    put(30, 5, "         SELECT   VS WIN  VS LOSE");
    for (int32_t c = 0; c < static_cast<int32_t>(backup::kCHARACTER_NUM); ++c)
        put(20, 6 + c, "%s %8u %8u %8u", kCharacters[c], static_cast<unsigned>(b.getSelect_player(c)),
            static_cast<unsigned>(b.getVs_win_player(c)), static_cast<unsigned>(b.getVs_lose_player(c)));
}
