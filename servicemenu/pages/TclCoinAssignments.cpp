/*
 * Lets an operator edit the credit record byte by byte and shows its counters. A menu takes the
 * record into its own TclCreditCopy on entry, its items hold pointers into that copy and change it
 * on TEST, and each edit raises a changed flag that the menu reads on exit to decide whether to
 * save. The main page hands edits to its two child menus through the record in memory: it puts its
 * copy there before a child opens and compares the two when the child closes. With no record
 * loaded the pages still work on their copies, but nothing is stored.
 */
#include "servicemenu/pages/TclCoinAssignments.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "cabinet/amChunkData.h"
#include "cabinet/amCredit.h"
#include "servicemenu/pages/TclBootFiles.h"
#include "servicemenu/pages/TclData.h"
#include "servicemenu/tcl/TclTest.h"

namespace {

const char* kChuteTypes[] = {"COMMON", "INDIVIDUAL", nullptr};
constexpr const char* kGUIDE = "SELECT WITH SERVICE AND PRESS TEST";

// Null while no TCL_DATA exists, and also when the bundle was built without a credit record. The
// helpers below test for both cases through this one call.
AM_SYSDATAwH_CREDIT* creditRecord() {
    return TCL_DATA::m_this != nullptr ? TCL_DATA::m_this->m_CreditConfig.m_pRecord : nullptr;
}

// The record into the copy; the copy untouched without a record.
void takeRecord(TclCreditCopy* copy) {
    if (AM_SYSDATAwH_CREDIT* record = creditRecord()) std::memcpy(copy->bytes, record, sizeof(copy->bytes));
}

// Changes the record in memory only; nothing reaches the backup storage until saveRecord.
void putRecord(const TclCreditCopy& copy) {
    if (AM_SYSDATAwH_CREDIT* record = creditRecord()) std::memcpy(record, copy.bytes, sizeof(copy.bytes));
}

// A missing record counts as no difference, so OnCoExit then leaves the copy and its flags alone.
bool differsFromRecord(const TclCreditCopy& copy) {
    AM_SYSDATAwH_CREDIT* record = creditRecord();
    return record != nullptr && std::memcmp(record, copy.bytes, sizeof(copy.bytes)) != 0;
}

// The copy into the record and both records saved.
void saveRecord(const TclCreditCopy& copy) {
    // Must come before Save(), which writes from the record and knows nothing of the copy.
    putRecord(copy);
    if (TCL_DATA::m_this != nullptr) TCL_DATA::m_this->m_CreditConfig.Save();
}

// Exactly 1 means INDIVIDUAL, the second entry of kChuteTypes; any other stored value is treated
// as COMMON.
bool individual(TclCreditCopy* copy) { return (*copy)[kTCL_CREDIT_CHUTE_TYPE] == 1; }

// Up by one, to reset past the maximum.
void step(uint8_t& value, int maximum, uint8_t reset) { value = value + 1 > maximum ? reset : uint8_t(value + 1); }

// The cursor mark and a caption of the program's own.
const char* markedCaption(TCL_CURSOR_ITEM* item, const char* caption) {
    item->SetCaption(caption);
    return item->GetCaption();
}

}  // namespace

// The bonus byte is left out because 0 is a valid setting there, "NO BONUS ADDER".
void TclCreditCopy::Raise() {
    // The casts give all three entries the type int; a mix of enum and int would not compile in a
    // braced loop list.
    for (int offset : {int(kTCL_CREDIT_MULTIPLIER), kTCL_CREDIT_MULTIPLIER + 1, int(kTCL_CREDIT_COINS)})
        if (bytes[offset] == 0) bytes[offset] = 1;
}

// ---- standard rate item ---------------------------------------------------------

TCL_COIN_ASSIGNMENTS_COINRATE_ITEM::TCL_COIN_ASSIGNMENTS_COINRATE_ITEM(const char* caption, TclCreditCopy* copy,
                                                                       int chute)
    : TCL_CURSOR_ITEM(caption), m_pCopy(copy), m_chute(chute) {}

// Evaluated afresh on each call from the shared copy, so toggling the chute type on the main page
// enables or disables the chute #2 row at once.
long TCL_COIN_ASSIGNMENTS_COINRATE_ITEM::GetDisabled() {
    return m_chute == 1 && individual(m_pCopy) ? 1 : TCL_CURSOR_ITEM::GetDisabled();
}

// Reads byte 40 for chute #1 and byte 41 for chute #2, with the second falling back to 40 when
// chute types are INDIVIDUAL.
int TCL_COIN_ASSIGNMENTS_COINRATE_ITEM::ShownMultiplier() {
    int chute = m_chute == 1 && individual(m_pCopy) ? 0 : m_chute;
    return (*m_pCopy)[kTCL_CREDIT_MULTIPLIER + chute];
}

// A hidden item returns the position it was given, so it takes up no rows and the next item moves
// up into its place.
TCL_LOCATOR TCL_COIN_ASSIGNMENTS_COINRATE_ITEM::RenderWithValue(const TCL_LOCATOR& at, const char* value) {
    if (!GetVisible()) return at;
    TCL_LOCATOR next(at);
    DrawRow(next, GetCaption());
    DrawRow(next.Move(0, 1), value);
    return next.Move(0, 1);
}

// Walks one fixed cycle per press. On chute #1, written as coins/credits, ten presses lead from
// 1/1 through 2/1 to 5/1, then 1/2 to 1/5, then free play and back to 1/1. Chute #2 only changes
// its own multiplier, because the coins per credit are shared by both chutes.
void TCL_COIN_ASSIGNMENTS_COINRATE_ITEM::OnDecide() {
    TclCreditCopy& c = *m_pCopy;
    uint8_t& coins = c[kTCL_CREDIT_COINS];
    uint8_t& rate1 = c[kTCL_CREDIT_MULTIPLIER];
    uint8_t& rate2 = c[kTCL_CREDIT_MULTIPLIER + 1];
    // A detail setting or free play has no place in the cycle, so the first press on either chute
    // restarts it at 1/1 and drops the bonus.
    if (c[kTCL_CREDIT_STANDARD] == 0 || c[kTCL_CREDIT_FREE_PLAY] == 1) {
        // Back to one coin for one credit.
        c[kTCL_CREDIT_STANDARD] = 1;
        c[kTCL_CREDIT_FREE_PLAY] = 0;
        rate1 = rate2 = coins = 1;
        c[kTCL_CREDIT_BONUS] = 0;
    } else if (m_chute == 0) {
        // 1/1 .. 5/1, then 1/2 .. 1/5, then free play.
        if (rate1 == 1) {
            // From 5/1 the coins would become 6, so they return to 1 and the credits start to
            // rise: the next value is 1/2.
            if (++coins > 5) {
                coins = 1;
                rate1 = 2;
            }
        } else if (++rate1 > 5) {
            // Past 1/5 both multipliers return to 1 and free play begins. The standard flag stays
            // 1, which is why OnRender has to test free play first.
            rate1 = rate2 = 1;
            c[kTCL_CREDIT_FREE_PLAY] = 1;
        }
    } else if (coins == 1) {
        // Chute #2 runs 1 to 5 and back to 1, and only while one coin makes a credit; with 2/1 or
        // more its multiplier stays put.
        step(rate2, 5, 1);
    }
    // Raised on each press, so the menu saves on exit even if the presses led back to the starting
    // value.
    SetChanged(1);
}

TCL_LOCATOR TCL_COIN_ASSIGNMENTS_COINRATE_ITEM::OnRender(const TCL_LOCATOR& at) {
    TclCreditCopy& c = *m_pCopy;
    char value[kCAPTION_SIZE];
    // Free play wins over the standard flag, since both are set after the cycle enters free play.
    // With neither set, the rates come from the detail page and cannot be shown as one of the
    // standard ones.
    if (c[kTCL_CREDIT_FREE_PLAY])
        std::snprintf(value, sizeof(value), "    FREE PLAY");
    else if (c[kTCL_CREDIT_STANDARD])
        std::snprintf(value, sizeof(value), "    %d COIN(S) COUNT AS %d CREDIT(S)", c[kTCL_CREDIT_COINS],
                      ShownMultiplier());
    else
        std::snprintf(value, sizeof(value), "    DETAIL SETTING");
    return RenderWithValue(at, value);
}

// ---- detail items ---------------------------------------------------------------

void TCL_COIN_DETAIL_SETTING_COINRATE_ITEM::OnDecide() {
    // Goes from 9 back to 1, never to 0, which would make coins at this chute count for nothing.
    step((*m_pCopy)[kTCL_CREDIT_MULTIPLIER + m_chute], 9, 1);
    SetChanged(1);
}

TCL_LOCATOR TCL_COIN_DETAIL_SETTING_COINRATE_ITEM::OnRender(const TCL_LOCATOR& at) {
    char value[kCAPTION_SIZE];
    std::snprintf(value, sizeof(value), "    1 COIN COUNT AS %d COIN(S)", ShownMultiplier());
    return RenderWithValue(at, value);
}

TCL_COIN_DETAIL_SETTING_BONUS_ADDER_ITEM::TCL_COIN_DETAIL_SETTING_BONUS_ADDER_ITEM(TclCreditCopy* copy)
    : TCL_CURSOR_ITEM(""), m_pCopy(copy) {}

// Nine presses make the full cycle: 0, 2, 3 and so on to 9, then 0 again. The value 1 is skipped,
// and GetLines likewise gives no extra coin below 2.
void TCL_COIN_DETAIL_SETTING_BONUS_ADDER_ITEM::OnDecide() {
    uint8_t& bonus = (*m_pCopy)[kTCL_CREDIT_BONUS];
    if (bonus == 0)
        bonus = 2;
    else
        step(bonus, 9, 0);
    SetChanged(1);
}

TCL_LOCATOR TCL_COIN_DETAIL_SETTING_BONUS_ADDER_ITEM::OnRender(const TCL_LOCATOR& at) {
    if (!GetVisible()) return at;
    int bonus = (*m_pCopy)[kTCL_CREDIT_BONUS];
    char caption[kCAPTION_SIZE];
    if (bonus != 0)
        std::snprintf(caption, sizeof(caption), "BONUS ADDER       %d COINS GIVE", bonus);
    else
        std::snprintf(caption, sizeof(caption), "BONUS ADDER       NO BONUS ADDER");
    TCL_LOCATOR next(at);
    // This item draws its rows itself instead of calling the base OnRender, so it has to fetch the
    // marked caption here.
    DrawRow(next, markedCaption(this, caption));
    next.Move(0, 1);
    // The second row is left blank without a bonus but still counted, so the items below do not
    // jump when the bonus is switched on or off.
    if (bonus != 0) DrawRow(next, "                    1 EXTRA COIN");
    return next.Move(0, 1);
}

TCL_COIN_DETAIL_SETTING_CREDITRATE_ITEM::TCL_COIN_DETAIL_SETTING_CREDITRATE_ITEM(TclCreditCopy* copy)
    : TCL_CURSOR_ITEM(""), m_pCopy(copy) {}

void TCL_COIN_DETAIL_SETTING_CREDITRATE_ITEM::OnDecide() {
    uint8_t& coins = (*m_pCopy)[kTCL_CREDIT_COINS];
    if (coins == 0)
        coins = 1;
    else
        step(coins, 9, 1);
    SetChanged(1);
}

TCL_LOCATOR TCL_COIN_DETAIL_SETTING_CREDITRATE_ITEM::OnRender(const TCL_LOCATOR& at) {
    char caption[kCAPTION_SIZE];
    std::snprintf(caption, sizeof(caption), "COIN TO CREDIT    %d COIN(S) 1 CREDIT", (*m_pCopy)[kTCL_CREDIT_COINS]);
    // The value is part of the caption, so the caption is rebuilt on each draw and the base class
    // then draws it like any other row.
    SetCaption(caption);
    return TCL_CURSOR_ITEM::OnRender(at);
}

// ---- rate table -----------------------------------------------------------------

TCL_COIN_DATEAL_SETTING_SHOW_RATE::TCL_COIN_DATEAL_SETTING_SHOW_RATE(TclCreditCopy* copy, int chute)
    : TCL_ITEM(""), m_pCopy(copy), m_chute(chute) {
    std::puts("TCL_COIN_DATEAL_SETTING_SHOW_RATE - GetCoinInfo()");
    SetCaptionAlign(TCL_TEXT_ALIGN_CENTER);
}

long TCL_COIN_DATEAL_SETTING_SHOW_RATE::GetDisabled() {
    return m_chute == 1 && individual(m_pCopy) ? 1 : TCL_ITEM::GetDisabled();
}

// For n coins the multiplier is applied first, then the bonus, then the division into credits.
// With multiplier 1, bonus 4 and 2 coins per credit, 4 coins count as 4 + 1 = 5, giving 2 credits
// and the remainder 1/2; 5 coins count as 6, giving 3 credits and a blank remainder.
void TCL_COIN_DATEAL_SETTING_SHOW_RATE::GetLines(char lines[4][kCAPTION_SIZE]) {
    TclCreditCopy& c = *m_pCopy;
    // A disabled chute #2 takes over chute #1's multiplier and number, so its heading also reads
    // #1.
    int chute = m_chute == 1 && individual(m_pCopy) ? 0 : m_chute;
    int multiplier = c[kTCL_CREDIT_MULTIPLIER + chute];
    int bonus = c[kTCL_CREDIT_BONUS];
    // A stored 0 is raised on entry; never divide by it.
    int coins = c[kTCL_CREDIT_COINS] != 0 ? c[kTCL_CREDIT_COINS] : 1;
    std::snprintf(lines[0], kCAPTION_SIZE, "COIN CHUTE #%d OPERATION                    ", chute + 1);
    std::snprintf(lines[1], kCAPTION_SIZE, "COIN     1   2   3   4   5   6   7   8   9 ");
    // The starting widths put each credit's last digit and each remainder's slash under the coin
    // number: the first of them falls in column 10 on all three lines.
    std::string credits = "CREDIT", remainders = "       ";
    for (int n = 1; n <= 9; ++n) {
        int counted = multiplier * n;
        // One extra coin for every full group of bonus coins; the integer division drops an
        // incomplete group.
        if (bonus > 1) counted += counted / bonus;
        char cell[16];
        std::snprintf(cell, sizeof(cell), "%4d", counted / coins);
        credits += cell;
        if (counted % coins != 0)
            std::snprintf(cell, sizeof(cell), " %d/%d", counted % coins, coins);
        else
            std::snprintf(cell, sizeof(cell), "    ");
        remainders += cell;
    }
    // Brings this line to 43 characters, as wide as the remainder line. The lines are centred one
    // by one, so unequal widths would shift the columns against each other.
    credits += ' ';
    std::snprintf(lines[2], kCAPTION_SIZE, "%s", credits.c_str());
    std::snprintf(lines[3], kCAPTION_SIZE, "%s", remainders.c_str());
}

TCL_LOCATOR TCL_COIN_DATEAL_SETTING_SHOW_RATE::OnRender(const TCL_LOCATOR& at) {
    if (!GetVisible()) return at;
    char lines[4][kCAPTION_SIZE];
    GetLines(lines);
    TCL_LOCATOR next(at);
    for (const char* line : lines) DrawRow(next.Move(0, 1), line);
    return next.Move(0, 1);
}

// ---- DETAIL SETTING -------------------------------------------------------------

TCL_COIN_DETAIL_SETTING_MENU::TCL_COIN_DETAIL_SETTING_MENU()
    : m_Title("COIN ASSIGNMENTS", "DETAIL SETTING"),
      m_Rate1("COIN CHUTE #1 MULTIPLIER", &m_Copy, 0),
      m_Rate2("COIN CHUTE #2 MULTIPLIER", &m_Copy, 1),
      m_Bonus(&m_Copy),
      m_Coins(&m_Copy),
      m_Exit("EXIT", nullptr),
      m_Show1(&m_Copy, 0),
      m_Show2(&m_Copy, 1),
      m_Guide(kGUIDE, 0) {
    // The items keep the address of m_Copy, so the menu must not be moved or copied once built.
    // Raising here gives them usable values before the first OnEnter.
    m_Copy.Raise();
    for (TCL_ITEM* item : std::initializer_list<TCL_ITEM*>{&m_Title, &m_Rate1, &m_Rate2, &m_Bonus, &m_Coins, &m_Exit,
                                                           &m_Show1, &m_Show2, &m_Guide})
        AddItem(item);
    SetCursor(-1);
}

// Zeros raised to 1 here do not count as an edit: the flags are cleared afterwards, so they reach
// the record only together with a real change.
void TCL_COIN_DETAIL_SETTING_MENU::OnEnter() {
    std::puts("TCL_COIN_DETAIL_SETTING_MENU::OnEnter");
    takeRecord(&m_Copy);
    m_Copy.Raise();
    for (TCL_CURSOR_ITEM* item : std::initializer_list<TCL_CURSOR_ITEM*>{&m_Rate1, &m_Rate2, &m_Bonus, &m_Coins})
        item->SetChanged(0);
}

void TCL_COIN_DETAIL_SETTING_MENU::OnExit() {
    std::puts("TCL_COIN_DETAIL_SETTING_MENU::OnExit");
    if (!m_Rate1.GetChanged() && !m_Rate2.GetChanged() && !m_Bonus.GetChanged() && !m_Coins.GetChanged()) return;
    // Views the configuration inside the copy in place, so the preset check judges the edited
    // bytes and not the record's old ones.
    auto* config = reinterpret_cast<const AM_CREDIT_CONFIG*>(m_Copy.bytes + offsetof(AM_SYSDATAwH_CREDIT, m_Config));
    // Rates that match a preset are marked standard and appear as a rate on the main page; others
    // appear there as "DETAIL SETTING".
    m_Copy[kTCL_CREDIT_STANDARD] = amCreditIsPresetConfig(config) ? 1 : 0;
    // Any edit on this page ends free play. Both flags must be set before saveRecord, which stores
    // the whole copy.
    m_Copy[kTCL_CREDIT_FREE_PLAY] = 0;
    std::puts("TCL_COIN_DETAIL_SETTING_MENU::OnExit save setting");
    saveRecord(m_Copy);
}

// ---- GAME COST SETTING ----------------------------------------------------------

TCL_GAME_COST_SETTING_MENU::TCL_GAME_COST_SETTING_MENU()
    : m_Title("COIN ASSIGNMENTS", "GAME COST SETTING"),
      m_Status("\tCHECKING\t", m_Empty),
      m_Cost0("%d CREDIT(S) AS COST1", &m_Copy[kTCL_CREDIT_COST + 0], 1, 9),
      m_Cost1("%d CREDIT(S) AS COST2", &m_Copy[kTCL_CREDIT_COST + 1], 1, 9),
      m_Cost2("%d CREDIT(S) AS COST3", &m_Copy[kTCL_CREDIT_COST + 2], 1, 9),
      m_Cost3("%d CREDIT(S) AS COST4", &m_Copy[kTCL_CREDIT_COST + 3], 1, 9),
      m_Cost4("%d CREDIT(S) AS COST5", &m_Copy[kTCL_CREDIT_COST + 4], 1, 9),
      m_Cost5("%d CREDIT(S) AS COST6", &m_Copy[kTCL_CREDIT_COST + 5], 1, 9),
      m_Cost6("%d CREDIT(S) AS COST7", &m_Copy[kTCL_CREDIT_COST + 6], 1, 9),
      m_Cost7("%d CREDIT(S) AS COST8", &m_Copy[kTCL_CREDIT_COST + 7], 1, 9),
      m_Exit("EXIT", nullptr),
      m_Guide(kGUIDE, 0) {
    m_Status.SetCaptionAlign(TCL_TEXT_ALIGN_TITLE);
    AddItem(&m_Title);
    AddItem(&m_Status);
    for (int i = 0; i < kCOST_COUNT; ++i) {
        // Hidden until OnTick has read the game's header, so that only the status line shows in
        // the meantime.
        Cost(i)->SetVisible(0);
        AddItem(Cost(i));
    }
    AddItem(&m_Exit);
    AddItem(&m_Guide);
    SetCursor(-1);
}

// Valid for n from 0 to 7; there is no range check.
TCL_INTEGER_ITEM* TCL_GAME_COST_SETTING_MENU::Cost(int n) {
    TCL_INTEGER_ITEM* items[kCOST_COUNT] = {&m_Cost0, &m_Cost1, &m_Cost2, &m_Cost3,
                                            &m_Cost4, &m_Cost5, &m_Cost6, &m_Cost7};
    return items[n];
}

void TCL_GAME_COST_SETTING_MENU::OnEnter() {
    std::puts("TCL_GAME_COST_SETTING_MENU::OnEnter");
    takeRecord(&m_Copy);
    for (int i = 0; i < kCOST_COUNT; ++i) Cost(i)->SetChanged(0);
}

// Reads the header chunk on each tick. While the read fails, the function returns early, the
// "CHECKING" line stays, and the next tick tries again.
void TCL_GAME_COST_SETTING_MENU::OnTick(unsigned long events) {
    TCL_MENU::OnTick(events);
    std::memset(m_Header, 0, sizeof(m_Header));
    // Goes in as the buffer's capacity and is tested below as the length of the chunk, so it has
    // to be set again before each read.
    uint32_t length = sizeof(m_Header);
    if (amChunkDataGet(tclboot::kBOOT_FILE, "GBID", m_Header, &length) != 0) return;
    m_Status.SetVisible(0);
    m_Exit.SetVisible(1);
    for (int i = 0; i < kCOST_COUNT; ++i) {
        TCL_INTEGER_ITEM* cost = Cost(i);
        cost->SetVisible(1);
        // With an empty chunk the rows stay visible under the general captions given in the
        // constructor.
        if (length == 0) continue;
        // The names are the installed game's text: a caption only with every '%' doubled.
        std::string name = tclboot::headerCostName(m_Header, i);
        cost->SetCaption(tclboot::costCaption(name, TCL_ITEM::kCAPTION_SIZE).c_str());
        // A cost without a name is not offered. The row was made visible just above, so it comes
        // back once a later read has a name for it.
        if (name.empty()) cost->SetVisible(0);
    }
}

void TCL_GAME_COST_SETTING_MENU::OnExit() {
    std::puts("TCL_GAME_COST_SETTING_MENU::OnExit");
    bool changed = false;
    for (int i = 0; i < kCOST_COUNT; ++i) changed = changed || Cost(i)->GetChanged();
    if (!changed) return;
    std::puts("TCL_GAME_COST_SETTING_MENU::OnExit save setting");
    saveRecord(m_Copy);
}

// ---- COIN ASSIGNMENTS -----------------------------------------------------------

TCL_COIN_ASSIGNMENTS_MENU::TCL_COIN_ASSIGNMENTS_MENU()
    : m_Title("COIN ASSIGNMENTS", " "),
      m_ChuteType("COIN CHUTE TYPE        ", &m_Copy[kTCL_CREDIT_CHUTE_TYPE], kChuteTypes),
      m_ServiceType("SERVICE TYPE           ", &m_Copy[kTCL_CREDIT_SERVICE_TYPE], kChuteTypes),
      m_Rate1("COIN CHUTE #1 COIN TO CREDIT RATE", &m_Copy, 0),
      m_Rate2("COIN CHUTE #2 COIN TO CREDIT RATE", &m_Copy, 1),
      m_DetailLink("DETAIL SETTING", &m_Detail),
      m_GameCostLink("GAME COST SETTING", &m_GameCost),
      m_Exit("EXIT", nullptr),
      m_Guide(kGUIDE, 0) {
    AddItem(&m_Title);
    AddItem(&m_ChuteType);
    AddItem(&m_ServiceType);
    AddItem(&m_Rate1);
    AddItem(&m_Rate2);
    // The position is kept so that OnTick can tell whether the cursor is on a link that opens a
    // child.
    m_DetailIndex = AddItem(&m_DetailLink);
    m_GameCostIndex = AddItem(&m_GameCostLink);
    AddItem(&m_Exit);
    AddItem(&m_Guide);
    SetCursor(-1);
}

// The four items that edit the copy directly, for n from 0 to 3; the links are left out because
// the children keep their own flags.
TCL_CURSOR_ITEM* TCL_COIN_ASSIGNMENTS_MENU::Editing(int n) {
    TCL_CURSOR_ITEM* items[] = {&m_ChuteType, &m_ServiceType, &m_Rate1, &m_Rate2};
    return items[n];
}

void TCL_COIN_ASSIGNMENTS_MENU::OnEnter() {
    std::puts("TCL_COIN_ASSIGNMENTS_MENU::OnEnter");
    takeRecord(&m_Copy);
    m_Copy.Raise();
    for (int i = 0; i < 4; ++i) Editing(i)->SetChanged(0);
}

void TCL_COIN_ASSIGNMENTS_MENU::OnTick(unsigned long events) {
    // Has to run before the base tick, which handles the press: the child takes the record in its
    // OnEnter and would otherwise miss the unsaved edits.
    if ((events & kTCL_EVENT_DECIDE) && (m_cursor == m_DetailIndex || m_cursor == m_GameCostIndex)) {
        // The child starts from the edits made so far.
        std::puts("TCL_COIN_ASSIGNMENTS_MENU::OnTick Enter co-menu");
        putRecord(m_Copy);
    }
    TCL_MENU::OnTick(events);
}

// If the child changed nothing, the record still equals the copy, and this page's flags stay up so
// that its own edits are saved on exit. If it differs, the child has saved the whole record, this
// page's edits included, so the flags can be cleared.
void TCL_COIN_ASSIGNMENTS_MENU::OnCoExit() {
    if (!differsFromRecord(m_Copy)) return;
    // The child saved its own change.
    std::puts("TCL_COIN_ASSIGNMENTS_MENU::OnCoExit changed setting");
    takeRecord(&m_Copy);
    for (int i = 0; i < 4; ++i) Editing(i)->SetChanged(0);
}

void TCL_COIN_ASSIGNMENTS_MENU::OnExit() {
    bool changed = false;
    for (int i = 0; i < 4; ++i) changed = changed || Editing(i)->GetChanged();
    if (!changed) return;
    std::puts("TCL_COIN_ASSIGNMENTS_MENU::OnExit save setting");
    saveRecord(m_Copy);
}

// ---- BOOKKEEPING 1/2 ------------------------------------------------------------

TCL_BOOKKEEPING_CREDIT_MENU::TCL_BOOKKEEPING_CREDIT_MENU()
    : m_Title("BOOKKEEPING 1/2"),
      m_Coin1("COIN1", m_text[0]),
      m_Coin2("COIN2", m_text[1]),
      m_Coin3("COIN3", m_text[2]),
      m_Coin4("COIN4", m_text[3]),
      m_TotalCoins("TOTAL COINS", m_text[4]),
      m_Blank(" ", ""),
      m_CoinCredits("COIN CREDITS", m_text[5]),
      m_ServiceCredits("SERVICE CREDITS", m_text[6]),
      m_TotalCredits("TOTAL CREDITS", m_text[7]),
      m_Guide("PRESS TEST TO NEXT", 1) {
    AddItem(&m_Title);
    for (TCL_STRING_ITEM* line : {&m_Coin1, &m_Coin2, &m_Coin3, &m_Coin4, &m_TotalCoins, &m_Blank, &m_CoinCredits,
                                  &m_ServiceCredits, &m_TotalCredits}) {
        // The blank line only separates coins from credits and has no number to line up.
        if (line != &m_Blank) line->SetCaptionAlign(TCL_TEXT_ALIGN_TITLE);
        AddItem(line);
    }
    AddItem(&m_Guide);
}

void TCL_BOOKKEEPING_CREDIT_MENU::OnEnter() {
    std::puts("TCL_BOOKKEEPING_CREDIT_MENU::OnEnter");
    // Padded so that the numbers line up under the centred captions.
    static const char* const kFormats[8] = {"          %5u", "          %5u", "          %5u", "          %5u",
                                            "    %5u",        "   %5u",        "%5u",            "  %5u"};
    // Without a backup record all counters show as 0. The texts are made once per entry, so counts
    // that change while the page is open do not appear.
    AM_SYSDATAwH_BACKUP* backup = TCL_DATA::m_this != nullptr ? TCL_DATA::m_this->m_BackupInfo.m_pRecord : nullptr;
    // Counter order and line order must match: 0 to 3 are the coin chutes, 4 their total, 5 to 7
    // the coin, service and total credits.
    for (int i = 0; i < 8; ++i)
        std::snprintf(m_text[i], sizeof(m_text[i]), kFormats[i],
                      backup != nullptr ? unsigned(backup->m_Bookkeeping.counter[i]) : 0u);
}
