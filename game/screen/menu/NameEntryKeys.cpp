// nameEntry's keyboard: the effects of both sides, the keys and buttons, the
// cursor's moves and places.
#include <cmath>

#include "game/core/Tennis.h"
#include "game/effect/VkUtil.h"
#include "game/lang/LanguageReplaceManager.h"
#include "game/screen/ScreenParent.h"
#include "game/screen/menu/NameEntry.h"
#include "game/sound/Sound.h"
#include "sceneframe/VkManager.h"

using KScene::VkHandle;

namespace {

// Start-up file list pair of the boards and cursors.
constexpr int kPAIR_ENTRY = 62;
constexpr unsigned long kROW_SLOTS = 1;
// Slot i is variant 5 + i, so the ten slots take variants 5 to 14.
constexpr unsigned long kVARIANT_SLOT0 = 5;

// Board handle branches, side 0 / side 1.
constexpr int kBR_TAB_A = 30;  // + board
// Boards 1 to 5 give branches 31 to 35 in the first group and 36 to 40 in this one, so the two do
// not overlap.
constexpr int kBR_TAB_B = 35;  // + board
// Indexed by side. Each board effect holds the branches of both sides, and init2DVelkoraData ends
// the other side's.
constexpr int kBR_INPUT[2] = {41, 42};
constexpr int kBR_SLOT_CURSOR[2] = {43, 44};
constexpr int kBR_NOT_PLAYING = 49;
constexpr int kBR_WAITING = 50;
// One mark per slot, slot 0 first: 51 to 60. Typing into a slot ends its mark and erasing starts
// it again.
constexpr int kBR_EMPTY_MARK0 = 51;
constexpr int kBR_ALPHA_EXTRAS = 70;
// Runs while the small/large button cannot be used; see checkSmallKey.
constexpr int kBR_SMALL_MASK = 71;
constexpr int kBR_FINISHED = 72;
// Cursor handle branches: key, button, OK.
constexpr int kCUR_KEY[2] = {11, 21};
constexpr int kCUR_BUTTON[2] = {12, 22};
constexpr int kCUR_OK[2] = {13, 23};

// These values index the branch array in placeCursor and are kept in aucCursorKind_.
constexpr int kCURSOR_KEY = 0, kCURSOR_BUTTON = 1, kCURSOR_OK = 2;

// Rows of the kana and sign boards, and of the alphabet boards.
constexpr int kLAST_ROW = 4;
constexpr int kLAST_ROW_ALPHA = 3;
// The alphabet's short row and its last column.
constexpr int kALPHA_SHORT_ROW = 2;
// Row 2 of the alphabet has keys 200 to 207, so columns 8 and 9 have no key there.
constexpr int kALPHA_SHORT_LAST = 7;

// Large kana that own a small form (the small one is + 10).
constexpr int32_t kLARGE_KANA[] = {0, 100, 200, 300, 400, 7, 107, 207, 203, 9};

// May be null, so entry and finish test the result before using it.
KScene::VkManager* manager() { return KScene::VkManager::instance_.load(std::memory_order_acquire); }

bool isKana(uint8_t board) { return board == nameEntry::kBOARD_HIRAGANA || board == nameEntry::kBOARD_KATAKANA; }
bool isAlpha(uint8_t board) { return board == nameEntry::kBOARD_CAPITAL || board == nameEntry::kBOARD_SMALL; }
bool otherCountry() { return tennis::slCountry_ != 0; }

long roundedIndex(float v) { return std::lround(v); }

// Where a board is left through its top edge, by column.
uint8_t topButton(int column) {
    // Each button spans two columns: 0 and 1 give pair 0, 8 and 9 give pair 4.
    const int pair = column / 2;
    if (nameEntry::isRankingMode()) {
        // Ranking mode reaches just buttons 1 and 2 of the boards. The other columns lead to
        // delete or OK.
        static constexpr uint8_t kRANKING[5] = {1, 2, 8, 9, 9};
        return kRANKING[pair];
    }
    static constexpr uint8_t kHOME[5] = {1, 2, 3, 4, 5};
    // With another country setting the kana boards 3 and 4 are passed over, and delete and OK
    // stand in for them.
    static constexpr uint8_t kOTHER[5] = {1, 2, 8, 9, 5};
    return otherCountry() ? kOTHER[pair] : kHOME[pair];
}

// Where a board is left through its bottom edge, by column.
uint8_t bottomButton(int column, bool smallUsable) {
    static constexpr uint8_t kBOTTOM[5] = {6, 7, 8, 9, 9};
    const uint8_t b = kBOTTOM[column / 2];
    // While the small/large button is unusable, columns 0 and 1 wrap past it to the capitals
    // button.
    return b == nameEntry::kBUTTON_SMALL && !smallUsable ? 1 : b;
}

}  // namespace

// finish nulls the pointers it frees, so an earlier call to it does no harm here.
nameEntry::~nameEntry() { finish(); }

bool nameEntry::isRankingMode() { return screen::inTopMode(3); }

// The position is kept as floats; rounding to the nearest whole number gives the column, which a
// plain cast could cut one too low.
int nameEntry::column(int side) const { return static_cast<int>(roundedIndex(avPos[side].x)); }
int nameEntry::row(int side) const { return static_cast<int>(roundedIndex(avPos[side].y)); }

// The helpers from here to listCursor ignore a missing handle, so the name logic goes on working
// when an effect was not created.
void nameEntry::startBoard(int side, int branch) {
    if (VkHandle* h = apBoard[side]) h->startBranch(branch);
}
void nameEntry::endBoard(int side, int branch) {
    if (VkHandle* h = apBoard[side]) h->finishBranch(branch);
}
void nameEntry::listBoard(int side, int branch, int list) {
    if (VkHandle* h = apBoard[side]) h->setCurrentMomentumId(branch, -1, list);
}
void nameEntry::startCursor(int side, int branch) {
    if (VkHandle* h = apCursor[side]) h->startBranch(branch);
}
void nameEntry::endCursor(int side, int branch) {
    if (VkHandle* h = apCursor[side]) h->finishBranch(branch);
}
void nameEntry::listCursor(int side, int branch, int list) {
    if (VkHandle* h = apCursor[side]) h->setCurrentMomentumId(branch, -1, list);
}

// ---- set-up ---------------------------------------------------------------------

void nameEntry::entry() {
    // Frees the handles and the resource of an earlier call before their pointers are overwritten
    // below.
    finish();
    KScene::VkManager* m = manager();
    vk_util::createResource(kPAIR_ENTRY, &pResource);
    for (int s = 0; s < kSIDES; ++s) {
        // Both effects come from one resource: index 0 is the board, index 1 the cursor. Without
        // the resource or the manager the handles stay null.
        apBoard[s] = pResource != nullptr && m != nullptr ? m->createHandle(pResource, 0) : nullptr;
        apCursor[s] = pResource != nullptr && m != nullptr ? m->createHandle(pResource, 1) : nullptr;
    }
    initNameEntryData();
    for (int s = 0; s < kSIDES; ++s) {
        // Needs the board handle made above and must come before showSlot, which writes into this
        // row's variants.
        aText[s].setup(kROW_SLOTS, apBoard[s]);
        for (int i = 0; i < kSLOTS; ++i) showSlot(s, i, kBOARD_CAPITAL, kCODE_BLANK);
        // -1 means that no warning runs; 0 would still be counted down by warningMsgCheck.
        aslWarning[s] = -1;
        aucJustFilled[s] = 0;
        aucCursorKind_[s] = kCURSOR_KEY;
    }
    entryErrorStr();
}

// Resets the typing state and touches no effect: cursor on key (0, 0) of the capitals board, no
// characters, each slot {1, 999}.
void nameEntry::initNameEntryData() {
    for (int s = 0; s < kSIDES; ++s) {
        avPos[s] = {0.0f, 0.0f};
        aucButton[s] = kBUTTON_KEY;
        aucCount[s] = 0;
        aucSmallUsable[s] = 0;
        aucBoard[s] = kBOARD_CAPITAL;
        for (Slot& slot : aaSlot[s]) slot = {kBOARD_CAPITAL, kCODE_EMPTY};
    }
}

// The settings build on each other: country first, then ranking mode, then side 1. Several set the
// same branch again, so their order matters. Branch 12 gets list 2 for another country and then 1
// in ranking mode; branch 1 gets 11 in ranking mode and then 21 on side 1.
void nameEntry::init(const long* roles) {
    if (roles == nullptr) return;
    const bool ranking = isRankingMode();
    const bool other = otherCountry();
    for (int s = 0; s < kSIDES; ++s) {
        if (roles[s] != 0) continue;
        if (apBoard[s] != nullptr) apBoard[s]->play();
        if (apCursor[s] != nullptr) apCursor[s]->play();
        if (other) {
            listBoard(s, 15, 1);
            listBoard(s, 73, 2);
            listBoard(s, 12, 2);
        }
        if (ranking) {
            // Branches 54 to 60 are the empty marks of slots 3 to 9, which a three-character name
            // does not use. The marks of slots 0 to 2, 51 to 53, are restyled below.
            for (int b = 54; b <= 60; ++b) endBoard(s, b);
            for (int b : {22, 51, 52, 53}) vk_util::changeCurrentModel(apBoard[s], b, -1, 1);
            listBoard(s, 1, 11);
            listBoard(s, 12, 1);
            listBoard(s, 14, 1);
            // List 11 is the ranking mode's input position for slot 0, the same value doBackSpace
            // reaches with 0 + 11. Side 1 gets it on branch 42 further down.
            listBoard(s, 41, 11);
            for (int b = 51; b <= 53; ++b) listBoard(s, b, 1);
            listBoard(s, 73, other ? 2 : 1);
            listCursor(s, 1, 11);
            listBoard(s, 15, other ? 11 : 10);
            listBoard(s, 21, 1);
            listBoard(s, 23, 1);
        }
        if (s == 1) {
            for (int b : {11, 21, 23}) vk_util::changeCurrentModel(apBoard[s], b, -1, 1);
            const int list = ranking ? 21 : 20;
            listBoard(s, 1, list);
            if (ranking) listBoard(s, 42, 11);
            listCursor(s, 1, list);
            listBoard(s, 22, 2);
            listBoard(s, kBR_NOT_PLAYING, 20);
            listBoard(s, kBR_WAITING, 20);
        }
        // The other side's role picks the notice on this board: none when it enters a name too,
        // the waiting one when it needs no entry, the not-playing one when it does not play. The
        // notice that stays is the one not ended here.
        switch (roles[1 - s]) {
        case 0:
            endBoard(s, kBR_NOT_PLAYING);
            endBoard(s, kBR_WAITING);
            break;
        case 1: endBoard(s, kBR_NOT_PLAYING); break;
        case 2: endBoard(s, kBR_WAITING); break;
        default: break;
        }
        init2DVelkoraData(s);
    }
}

void nameEntry::init2DVelkoraData(int side) {
    if (side < 0 || side >= kSIDES) return;
    // Starts at 2 so that the tabs of board 1, the capitals, go on running to match aucBoard.
    for (int b = 2; b <= 5; ++b) {
        endBoard(side, kBR_TAB_A + b);
        endBoard(side, kBR_TAB_B + b);
    }
    endBoard(side, kBR_FINISHED);
    endCursor(side, kCUR_BUTTON[side]);
    endCursor(side, kCUR_OK[side]);
    // Ends the other side's input mark, slot cursor and key cursor in this side's own effects.
    const int other = 1 - side;
    endBoard(side, kBR_INPUT[other]);
    endBoard(side, kBR_SLOT_CURSOR[other]);
    endCursor(side, kCUR_KEY[other]);
    // Must name the cursor branch left running above, because placeCursor ends the branch of this
    // kind when the kind changes.
    aucCursorKind_[side] = kCURSOR_KEY;
}

// Swaps the not-playing notice for the waiting one on this side's board.
void nameEntry::showWaitPlease(int side) {
    if (side < 0 || side >= kSIDES) return;
    endBoard(side, kBR_NOT_PLAYING);
    startBoard(side, kBR_WAITING);
    // Side 1 uses list 20 for this branch, as init sets it; it is given again after the start.
    if (side == 1) listBoard(side, kBR_WAITING, 20);
}

void nameEntry::finish() {
    KScene::VkManager* m = manager();
    for (int s = 0; s < kSIDES; ++s) {
        for (VkHandle** h : {&apBoard[s], &apCursor[s]}) {
            if (*h == nullptr) continue;
            // Without a manager the handle is destroyed directly, so finish also works once the
            // manager is gone.
            if (m != nullptr) m->destroyHandle(*h);
            else VkHandle::destroy(*h);
            *h = nullptr;
        }
        aText[s].release();
    }
    // The resource goes last, after the handles created from it.
    if (pResource != nullptr) {
        if (m != nullptr) m->destroyResource(pResource);
        else KScene::VkResource::destroy(pResource);
        pResource = nullptr;
    }
}

// ---- slots ----------------------------------------------------------------------

void nameEntry::showSlot(int side, int slot, uint8_t board, int32_t code) {
    _sFontDef::Variant* v = aText[side].at(kVARIANT_SLOT0 + static_cast<unsigned long>(slot));
    if (v == nullptr) return;
    // Type and value are set before the lookup, since the lookup is skipped when there is no
    // language manager.
    v->type = _sFontDef::kTYPE_STRING;
    v->value.str = "";
    if (const CLanguageReplaceManager* lang = CLanguageReplaceManager::current_)
        lang->setVariantData(board, 1, static_cast<unsigned long>(code), v);
}

// Brings the display in line with the slots after they were filled as a whole by a default name.
// Empty slots are shown as the blank because 999 is a marker and not a key.
void nameEntry::showSlots(int side) {
    for (int i = 0; i < kSLOTS; ++i) {
        const Slot& s = aaSlot[side][i];
        if (s.slCode == kCODE_EMPTY) showSlot(side, i, kBOARD_CAPITAL, kCODE_BLANK);
        else showSlot(side, i, s.ucBoard, s.slCode);
    }
}

// Looks at the last character alone. Either form counts: 0 and its small form 10 both give true,
// so the button can switch back and forth.
bool nameEntry::hasSmallForm(int side) const {
    const int count = aucCount[side];
    if (count == 0) return false;
    const Slot& last = aaSlot[side][count - 1];
    if (!isKana(last.ucBoard)) return false;
    for (int32_t large : kLARGE_KANA)
        if (last.slCode == large || last.slCode == large + 10) return true;
    return false;
}

// To be called whenever the last character changes. changeSmallChar needs no call, since both
// forms of a pair count as usable.
void nameEntry::checkSmallKey(int side) {
    aucSmallUsable[side] = hasSmallForm(side) ? 1 : 0;
    if (aucSmallUsable[side] != 0) endBoard(side, kBR_SMALL_MASK);
    else startBoard(side, kBR_SMALL_MASK);
}

void nameEntry::inputChar(int side) {
    if (side < 0 || side >= kSIDES) return;
    const uint8_t board = aucBoard[side];
    // Row 2, column 7 gives 207.
    const int32_t code = static_cast<int32_t>(row(side) * 100 + column(side));
    if (isKana(board) && (code == kCODE_VOICED || code == kCODE_SEMI_VOICED)) {
        const int count = aucCount[side];
        // A mark key never adds a character. With no character, or a last one that is not kana,
        // the press changes nothing.
        if (count > 0 && isKana(aaSlot[side][count - 1].ucBoard)) {
            Slot& last = aaSlot[side][count - 1];
            const int32_t c = last.slCode;
            // Codes below 500 are unvoiced kana, including the small forms. Voicing adds 500,
            // semi-voicing adds 510.
            const bool plain = c < 500;
            const int32_t column = c % 100;
            int32_t changed = c;
            if (code == kCODE_VOICED) {
                // Columns 1, 2, 3 and 5 are the k, s, t and h kana: 101 becomes 601. Small forms
                // do not match, as small 213 has column 13. The next cases turn the katakana u,
                // 200, into 700, and a semi-voiced 515 into the voiced 505.
                if (plain && (column == 1 || column == 2 || column == 3 || column == 5)) changed = c + 500;
                else if (last.ucBoard == kBOARD_KATAKANA && c == 200) changed = c + 500;
                else if (!plain && column == 15) changed = c - 10;
            } else {
                // Only column 5 takes this mark: plain 5 becomes 515, and voiced 505 also becomes
                // 515.
                if (plain && column == 5) changed = c + 510;
                else if (!plain && column == 5) changed = c + 10;
            }
            if (changed != c) {
                // The character is changed in place, so the count and the input mark stay as they
                // are.
                last.slCode = changed;
                showSlot(side, count - 1, last.ucBoard, changed);
            }
        }
    } else {
        doCharInput(board, code, side);
    }
    // A mark can take the small form away: 203 has one, 703 has none, so the button is masked
    // again.
    checkSmallKey(side);
}

// Appends a character at the count. A full name ignores it, and the caller's sound still plays.
void nameEntry::doCharInput(uint8_t board, int32_t code, int side) {
    if (side < 0 || side >= kSIDES) return;
    const int last = lastSlot();
    const bool ranking = isRankingMode();
    const int count = aucCount[side];
    if (count <= last) {
        aaSlot[side][count] = {board, code};
        showSlot(side, count, board, code);
        if (count == last) {
            aucCount[side] = static_cast<uint8_t>(last + 1);
            // A full name has no next slot, so its input mark and slot cursor end. doBackSpace
            // starts them again.
            endBoard(side, kBR_INPUT[side]);
            endBoard(side, kBR_SLOT_CURSOR[side]);
            endBoard(side, kBR_EMPTY_MARK0 + last);
            moveOkButton(side);
            // Keeps decideNameEntry from reading this same press as OK, now that the cursor stands
            // there.
            aucJustFilled[side] = 1;
        } else {
            aucCount[side] = static_cast<uint8_t>(count + 1);
            // The list follows the next slot to fill: after the first character the count is 1,
            // giving list 2 in card mode and 12 in ranking mode. doBackSpace uses the same
            // offsets.
            listBoard(side, kBR_INPUT[side], aucCount[side] + (ranking ? 11 : 1));
            endBoard(side, kBR_EMPTY_MARK0 + count);
        }
    }
    checkSmallKey(side);
}

// Erases the last character and leaves the cursor where it is. An empty name stays as it is.
void nameEntry::doBackSpace(int side) {
    if (side < 0 || side >= kSIDES) return;
    if (aucCount[side] > 0) {
        const bool ranking = isRankingMode();
        const int at = aucCount[side] - 1;
        showSlot(side, at, kBOARD_CAPITAL, kCODE_BLANK);
        aucCount[side] = static_cast<uint8_t>(at);
        aaSlot[side][at] = {kBOARD_CAPITAL, kCODE_EMPTY};
        // These two are ended when the name becomes full, so they are started again before the
        // input list is set back.
        startBoard(side, kBR_INPUT[side]);
        startBoard(side, kBR_SLOT_CURSOR[side]);
        listBoard(side, kBR_INPUT[side], at + (ranking ? 11 : 1));
        startBoard(side, kBR_EMPTY_MARK0 + at);
        // In ranking mode the marks use list 1, as set in init, and it is given again after the
        // start.
        if (ranking) listBoard(side, kBR_EMPTY_MARK0 + at, 1);
    }
    checkSmallKey(side);
}

// Large 203 becomes 213, and 213 goes back to 203.
void nameEntry::changeSmallChar(int side) {
    if (side < 0 || side >= kSIDES || !hasSmallForm(side)) return;
    Slot& last = aaSlot[side][aucCount[side] - 1];
    bool large = false;
    for (int32_t l : kLARGE_KANA) large = large || last.slCode == l;
    // hasSmallForm has let through only a large code or a large code + 10, so a code that is not
    // large is a small form and 10 may be taken off.
    last.slCode += large ? 10 : -10;
    showSlot(side, aucCount[side] - 1, last.ucBoard, last.slCode);
}

// Takes the board from the button under the cursor, and does nothing when that is not one of
// buttons 1 to 5.
void nameEntry::selectCharBoard(int side) {
    if (side < 0 || side >= kSIDES) return;
    const uint8_t board = aucButton[side];
    if (board < kBOARD_CAPITAL || board > kBOARD_SIGN) return;
    // Ends the tabs of the five boards without asking which one ran, then starts the chosen pair.
    // The cursor stays on the button.
    for (int b = 1; b <= 5; ++b) {
        endBoard(side, kBR_TAB_A + b);
        endBoard(side, kBR_TAB_B + b);
    }
    startBoard(side, kBR_TAB_A + board);
    startBoard(side, kBR_TAB_B + board);
    aucBoard[side] = board;
    // Branch 40 is the second tab branch of the sign board, 35 + 5.
    if (otherCountry() && board == kBOARD_SIGN) vk_util::changeCurrentModel(apBoard[side], 40, -1, 1);
    if (isAlpha(board)) startBoard(side, kBR_ALPHA_EXTRAS);
    else endBoard(side, kBR_ALPHA_EXTRAS);
}

// avPos keeps the last key. It is overwritten when the lever leads back onto the board.
void nameEntry::moveOkButton(int side) {
    if (side < 0 || side >= kSIDES) return;
    aucButton[side] = kBUTTON_OK;
    placeCursor(side);
}

// ---- cursor ---------------------------------------------------------------------

void nameEntry::placeCursor(int side) {
    // Turns aucButton and avPos into what is seen. Code that changes them must call this
    // afterwards, or the cursor effect stays at its old place.
    const uint8_t button = aucButton[side];
    const int kind = button == kBUTTON_KEY ? kCURSOR_KEY : button == kBUTTON_OK ? kCURSOR_OK : kCURSOR_BUTTON;
    const int branches[3] = {kCUR_KEY[side], kCUR_BUTTON[side], kCUR_OK[side]};
    // The branch changes only with the kind; a move from key to key just alters the matrix below.
    if (kind != aucCursorKind_[side]) {
        endCursor(side, branches[aucCursorKind_[side]]);
        startCursor(side, branches[kind]);
        aucCursorKind_[side] = static_cast<uint8_t>(kind);
    }
    // The OK cursor keeps this zero offset.
    float x = 0.0f, y = 0.0f;
    if (kind == kCURSOR_KEY) {
        // The key spacing is uneven: 35 for the steps to columns 1 and 9, 36 between. Column 3
        // gives 35 + 36 + 36 = 107, column 9 gives 322. Rows go down by 37 once and then by 38, so
        // row 4 gives -151.
        for (int c = 1; c <= column(side); ++c) x += c == 1 || c == 9 ? 35.0f : 36.0f;
        for (int r = 1; r <= row(side); ++r) y -= r == 1 ? 37.0f : 38.0f;
    } else if (kind == kCURSOR_BUTTON) {
        // Buttons 1 to 5 lie in the upper row, 6 to 8 in the lower one at -234, each 72 apart.
        // Button 3 has x = 144, button 8 also 144.
        x = 72.0f * static_cast<float>(button <= 5 ? button - 1 : button - 6);
        y = button <= 5 ? 0.0f : -234.0f;
    }
    if (VkHandle* h = apCursor[side]) {
        _sSerial::_sMatrix44 m = _sSerial::_sMatrix44::unit;
        // The offset goes into the fourth column of the unit matrix, its translation part.
        m.m[0][3] = x;
        m.m[1][3] = y;
        h->setMatrix(m);
    }
}

// Left and right wrap within the row. Leaving by the top or bottom edge sets the button and
// returns early, so avPos keeps the key that was left.
void nameEntry::calcNormalCursorPos(int side, long direction) {
    int c = column(side), r = row(side);
    switch (direction) {
    case kLEFT: c = c == 0 ? 9 : c - 1; break;
    case kRIGHT: c = c == 9 ? 0 : c + 1; break;
    case kUP:
        if (r == 0) {
            aucButton[side] = topButton(c);
            return;
        }
        --r;
        break;
    case kDOWN:
        if (r == kLAST_ROW) {
            aucButton[side] = bottomButton(c, aucSmallUsable[side] != 0);
            return;
        }
        ++r;
        break;
    default: return;
    }
    avPos[side] = {static_cast<float>(c), static_cast<float>(r)};
}

void nameEntry::calcAlphaNormalCursorPos(int side, long direction) {
    int c = column(side), r = row(side);
    // In row 2 the wrap is at column 7: right from 207 leads to 200, and left from 200 to 207.
    const int lastColumn = r == kALPHA_SHORT_ROW ? kALPHA_SHORT_LAST : 9;
    switch (direction) {
    case kLEFT: c = c == 0 ? lastColumn : c - 1; break;
    case kRIGHT: c = c >= lastColumn ? 0 : c + 1; break;
    case kUP:
        if (r == 0) {
            aucButton[side] = topButton(c);
            return;
        }
        // Columns 8 and 9 have no key in row 2, so up from row 3 lands in row 1. Down from row 1
        // skips it the same way.
        r = c >= 8 && r == kLAST_ROW_ALPHA ? 1 : r - 1;
        break;
    case kDOWN:
        if (r == kLAST_ROW_ALPHA) {
            aucButton[side] = bottomButton(c, aucSmallUsable[side] != 0);
            return;
        }
        r = c >= 8 && r == 1 ? kLAST_ROW_ALPHA : r + 1;
        break;
    default: return;
    }
    avPos[side] = {static_cast<float>(c), static_cast<float>(r)};
}

void nameEntry::calcSpecialCursorPos(int side, long direction) {
    const bool ranking = isRankingMode();
    // Ranking mode has its own layout whatever the country, so the country's rule is switched off
    // there.
    const bool other = !ranking && otherCountry();
    const bool small = aucSmallUsable[side] != 0;
    const int lastRow = isAlpha(aucBoard[side]) ? kLAST_ROW_ALPHA : kLAST_ROW;
    const uint8_t b = aucButton[side];
    // A move onto the board: the key at (column, row).
    auto toKey = [&](int c, int r) {
        // Setting both the button and the position puts the cursor back on the board.
        aucButton[side] = kBUTTON_KEY;
        avPos[side] = {static_cast<float>(c), static_cast<float>(r)};
    };
    auto to = [&](uint8_t button) { aucButton[side] = button; };
    switch (direction) {
    case kLEFT: {
        // Indexed by the button; two rings, 1 to 5 and 6 to 9. The tests below cut buttons out of
        // them: ranking mode keeps 1 and 2, another country keeps 1, 2 and 5, and an unusable
        // small/large button leaves 7, 8 and 9.
        static constexpr uint8_t kLEFT_OF[10] = {0, 5, 1, 2, 3, 4, 9, 6, 7, 8};
        if (b == 1 && ranking) to(2);
        else if (b == 5 && other) to(2);
        else if (b == 7 && !small) to(9);
        else if (b >= 1 && b <= 9) to(kLEFT_OF[b]);
        break;
    }
    case kRIGHT: {
        // The mirror of the table above, with the same buttons cut out: 2 to 1, 2 to 5, and 9 to
        // 7.
        static constexpr uint8_t kRIGHT_OF[10] = {0, 2, 3, 4, 5, 1, 7, 8, 9, 6};
        if (b == 2 && ranking) to(1);
        else if (b == 2 && other) to(5);
        else if (b == 9 && !small) to(7);
        else if (b >= 1 && b <= 9) to(kRIGHT_OF[b]);
        break;
    }
    case kUP:
        // Up from the upper row wraps to the lower one: 1 to 6, 4 and 5 both to 9. With button 6
        // unusable, 1 goes straight to the key at column 0 of the last row. Buttons 6 to 9 lead to
        // columns 0, 2, 4 and 6 there.
        if (b == 1 && !small) toKey(0, lastRow);
        else if (b >= 1 && b <= 5) to(static_cast<uint8_t>(b == 5 ? 9 : b + 5));
        else if (b >= 6 && b <= 9) toKey(2 * (b - 6), lastRow);
        break;
    case kDOWN:
        // Buttons 1 to 5 enter the top row at columns 0, 2, 4, 6 and 8, the reverse of topButton.
        // Where boards 3 and 4 are left out, 8 and 9 enter at columns 4 and 6 instead of stopping
        // on those buttons.
        if (b >= 1 && b <= 5) toKey(2 * (b - 1), 0);
        else if (b == 6 || b == 7) to(static_cast<uint8_t>(b - 5));
        else if (b == 8) (other || ranking) ? toKey(4, 0) : to(3);
        else if (b == 9) (other || ranking) ? toKey(6, 0) : to(4);
        break;
    default: break;
    }
}

// One lever step: the move that fits the cursor's place, then the display. The side's frame count
// restarts on any direction.
void nameEntry::checkLeverInput(int side, int32_t* frames) {
    if (side < 0 || side >= kSIDES) return;
    const long direction = vk_util::checkLeverDirection(side);
    if (direction == 0) return;
    if (frames != nullptr) frames[side] = 0;
    // Off the keys the buttons' moves apply; on them the board decides, since the alphabet boards
    // have fewer rows and a short one.
    if (aucButton[side] != kBUTTON_KEY) calcSpecialCursorPos(side, direction);
    else if (isAlpha(aucBoard[side])) calcAlphaNormalCursorPos(side, direction);
    else calcNormalCursorPos(side, direction);
    // The moves above change just aucButton and avPos, so the cursor effect is updated here.
    placeCursor(side);
    sound::playSe_cursor();
}
