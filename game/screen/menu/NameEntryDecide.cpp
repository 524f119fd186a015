// nameEntry's decisions: the shots on keys and buttons, the warning of a
// refused name, the confirmation with the name written to the side's name
// buffer and card record, and the defaults taken at time-out.
#include <cstring>

#include "game/core/Pad.h"
#include "game/core/Tennis.h"
#include "game/core/Vs.h"
#include "game/data/CardManager.h"
#include "game/data/CardWindow.h"
#include "game/effect/VkUtil.h"
#include "game/lang/LanguageReplaceManager.h"
#include "game/player/Player.h"
#include "game/player/RosterName.h"
#include "game/screen/menu/CostumeModel.h"
#include "game/screen/menu/MenuLoop.h"
#include "game/screen/menu/NameEntry.h"
#include "game/sound/Sound.h"
#include "sceneframe/VkManager.h"

namespace {

// Bits of the pad's trigger word. Shot 1 presses the key or button under the cursor, shot 2 erases
// a character wherever the cursor stands.
constexpr uint32_t kSHOT1 = 0x2000;
constexpr uint32_t kSHOT2 = 0x4000;
constexpr unsigned long kSHEET_SYSTEM = 9;
constexpr unsigned long kCUE_KEY = 9;
constexpr unsigned long kCUE_BUTTON = 8;
constexpr int32_t kMESSAGE_REFUSED = 28;
// Started on the board once the name is taken; init2DVelkoraData ends the same branch at set-up.
constexpr int kBR_FINISHED = 72;
constexpr int kBR_WINDOW_WARNING[2] = {21, 22};
constexpr int kBR_WAIT_PLEASE_SIDE1 = 50;
// Rows of the name texts with a country setting other than 0: the
// capitals, small letters and signs of their own, and the signs these rows
// do not hold.
constexpr unsigned long kROW_CAPITAL_OTHER = 37;
constexpr unsigned long kROW_SMALL_OTHER = 38;
constexpr unsigned long kROW_SIGN_OTHER = 39;
constexpr unsigned long kROW_SIGN = 5;
constexpr int32_t kSIGNS_OTHER[] = {1,   2,   3,   4,   5,   6,   7,   9,   100, 101, 104, 105, 106,
                                    107, 109, 200, 201, 202, 203, 208, 209, 300, 301};

// A missing pad reads as 0, so each test of a shot bit then fails and the side simply does
// nothing.
uint32_t trigger(int side) {
    const pad* const* pads = vk_util::pads_;
    return pads != nullptr && pads[side] != nullptr ? pads[side]->getTrigger() : 0;
}

// Null when the match object or its player array is missing, or the side's slot lies outside 0 to
// slPlayerNum_ - 1. Callers test for it: the defaults then ask the roster for character -1.
player* playerOf(int side) {
    const tennis* t = g_pTennis;
    const long slot = vs::getPlno(side);
    if (t == nullptr || t->pPlayer_ == nullptr || slot < 0 || slot >= t->slPlayerNum_) return nullptr;
    return t->pPlayer_[slot];
}

// The side's costume preview would hold the confirmation back: it is set up
// and not loaded yet. A side without one has nothing to wait for.
bool previewPending(int side) {
    const usrMenuLoop* menu = usrMenuLoop::get();
    const costume_model_manager* models = menu != nullptr ? menu->getModelManager() : nullptr;
    if (models == nullptr || models->pModel == nullptr || side >= models->ucNum) return false;
    const costume_model& m = models->pModel[side];
    return m.slChara >= 0 && !m.isReady();
}

// A letter A to Z of either case as its capital's index; -1 for any other.
int letterIndex(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a';
    return -1;
}

// Ten letters to a row, matching the keys' row x 100 + column. K has index 10 and gives 100; Z has
// index 25 and gives 205. lookUp turns 205 back into 20 + 5 = 25.
int32_t letterCode(int index) { return (index / 10) * 100 + index % 10; }

// The first letter of a word; -1 for none.
int firstLetter(const std::string& word) {
    for (char c : word)
        if (const int i = letterIndex(c); i >= 0) return i;
    return -1;
}

// The language row a slot's text is read from. With country 0 the board number is itself the row;
// otherwise capitals, small letters and the listed signs move to rows 37 to 39, while the kana
// boards keep their own number.
unsigned long nameRow(uint8_t board, int32_t code) {
    if (tennis::slCountry_ == 0) return board;
    switch (board) {
    case nameEntry::kBOARD_CAPITAL: return kROW_CAPITAL_OTHER;
    case nameEntry::kBOARD_SMALL: return kROW_SMALL_OTHER;
    case nameEntry::kBOARD_SIGN:
        for (int32_t c : kSIGNS_OTHER)
            if (c == code) return kROW_SIGN_OTHER;
        // A sign that row 39 does not hold is still read from row 5, which is also the sign
        // board's number.
        return kROW_SIGN;
    default: return board;
    }
}

}  // namespace

// Counts down from the value decideNameEntry sets. The window closes on the step from 1 to 0; the
// next call takes 0 to -1, the idle value, so the close is asked for once per warning.
void nameEntry::warningMsgCheck(int side) {
    if (side < 0 || side >= kSIDES || aslWarning[side] < 0) return;
    --aslWarning[side];
    if (aslWarning[side] != 0) return;
    cardManager* cards = g_pTennis != nullptr ? g_pTennis->pCardManager_ : nullptr;
    if (CCardYesNoWindowManager* w = cards != nullptr ? cards->messageWindow() : nullptr) w->window_close(side);
}

// Exactly one branch runs per press. OK has none here: decideNameEntry tests the same trigger for
// it later in the frame.
void nameEntry::decideInputChar(int side) {
    if (side < 0 || side >= kSIDES || (trigger(side) & kSHOT1) == 0) return;
    sound* se = g_pTennis != nullptr ? g_pTennis->pSound_ : nullptr;
    auto cue = [se](unsigned long n) {
        if (se != nullptr) se->playSe(kSHEET_SYSTEM, n);
    };
    const uint8_t button = aucButton[side];
    if (button == kBUTTON_KEY) {
        inputChar(side);
        cue(kCUE_KEY);
    } else if (button >= kBOARD_CAPITAL && button <= kBOARD_SIGN) {
        // Buttons 1 to 5 carry their board's number, so selectCharBoard reads the new board from
        // aucButton.
        selectCharBoard(side);
        cue(kCUE_BUTTON);
    } else if (button == kBUTTON_SMALL) {
        changeSmallChar(side);
        cue(kCUE_BUTTON);
    } else if (button == kBUTTON_BLANK) {
        // The blank is a typed character with its own slot. It counts towards the length, but
        // checkEmptyName and the banned-word search pass over it.
        doCharInput(kBOARD_CAPITAL, kCODE_BLANK, side);
        cue(kCUE_KEY);
    } else if (button == kBUTTON_DELETE) {
        doBackSpace(side);
        sound::playSe_cancel();
    }
}

// Runs after decideInputChar, so with both shots in one frame the character is typed first and
// then erased.
void nameEntry::cancelBackSpace(int side) {
    if (side < 0 || side >= kSIDES || (trigger(side) & kSHOT2) == 0) return;
    doBackSpace(side);
    sound::playSe_cancel();
}

bool nameEntry::checkEmptyName(int side) const {
    if (side < 0 || side >= kSIDES) return true;
    for (const Slot& s : aaSlot[side]) {
        // Typing and erasing work at the end of the name, so the first empty slot ends it.
        if (s.slCode == kCODE_EMPTY) break;
        if (s.slCode != kCODE_BLANK) return false;
    }
    return true;
}

// Gives an empty string for a side out of range or when no language manager exists. Otherwise
// joins the slot texts up to the first empty slot.
std::string nameEntry::makeNameText(int side) const {
    std::string name;
    const CLanguageReplaceManager* lang = CLanguageReplaceManager::current_;
    if (side < 0 || side >= kSIDES || lang == nullptr) return name;
    for (const Slot& s : aaSlot[side]) {
        if (s.slCode == kCODE_EMPTY) break;
        const std::string text =
            lang->setVariantDataString(nameRow(s.ucBoard, s.slCode), 1, static_cast<unsigned long>(s.slCode));
        // The texts are content of any length: the buffer keeps its
        // terminator and takes no character in part.
        if (name.size() + text.size() > static_cast<std::size_t>(kNAME_BYTES - 1)) break;
        // With texts of two bytes ten slots need 20 of the 31 bytes. With texts of four bytes
        // seven fit (28), and the eighth ends the name.
        name += text;
    }
    return name;
}

// Runs last in the side's frame. It decides whether the name is due, refuses a bad one while time
// is left, replaces it by the default at time-out, and then writes the result to the name buffer,
// the player's card data and the text variant.
void nameEntry::decideNameEntry(int side, long timer, uint8_t* finished, int32_t* frames) {
    if (side < 0 || side >= kSIDES) return;
    const bool ranking = isRankingMode();
    const bool onOk = (trigger(side) & kSHOT1) != 0 && aucButton[side] == kBUTTON_OK;
    bool due;
    bool timeLeft;
    if (ranking) {
        // The timer counts up here: OK works from frame 61, and from frame 3601 the name is due
        // without a press.
        due = timer > kRANKING_DUE_AFTER && aucJustFilled[side] == 0 && (onOk || timer > kRANKING_TIME_UP);
        timeLeft = timer <= kRANKING_TIME_UP;
    } else {
        // A preview that never loads holds OK back, never the time-out.
        due = timer < kCARD_DUE_BELOW && aucJustFilled[side] == 0 && ((onOk && !previewPending(side)) || timer <= 0);
        // The timer counts down here, so zero or less is the time-out, the same bound that makes
        // the name due above.
        timeLeft = timer > 0;
    }
    if (!due) {
        // The just-filled mark holds a decision back for this one call. Without it, the press that
        // typed the last character would also confirm the name, because doCharInput has already
        // moved the cursor to OK.
        aucJustFilled[side] = 0;
        return;
    }
    tennis* t = g_pTennis;
    cardManager* cards = t != nullptr ? t->pCardManager_ : nullptr;
    if (checkErrorName(side) || checkEmptyName(side)) {
        if (timeLeft) {
            if (CCardYesNoWindowManager* w = cards != nullptr ? cards->messageWindow() : nullptr) {
                w->window_open(side, false);
                if (KScene::VkHandle* h = w->effect().handle()) h->setCurrentMomentumId(kBR_WINDOW_WARNING[side], -1, 2);
                w->set_message_mode(side, kMESSAGE_REFUSED);
            }
            // Starts the count that warningMsgCheck runs down to close the window opened above.
            aslWarning[side] = kWARNING_FRAMES;
            if (t != nullptr && t->pSound_ != nullptr) t->pSound_->playSe(kSHEET_SYSTEM, kCUE_BUTTON);
            aucJustFilled[side] = 0;
            return;
        }
        // At time-out there is no refusal. The default overwrites the slots, and makeNameText
        // below reads the name from them.
        if (ranking) entryDefaultInitial(side);
        else entryDefaultName(side);
    }

    if (frames != nullptr) frames[side] = 0;
    if (finished != nullptr) finished[side] = 1;
    // After a time-out the cursor may still be on a key, so it is brought to OK here.
    moveOkButton(side);
    if (apBoard[side] != nullptr) apBoard[side]->startBranch(kBR_FINISHED);
    const vs* sides = vk_util::sides_;
    const bool both = sides != nullptr && sides->isGameplaying(0) && sides->isGameplaying(1);
    // The wait message is for the side that finishes first; when the other side has already
    // finished it is not started.
    if (both && finished != nullptr && finished[1 - side] == 0) {
        const usrMenuLoop* menu = usrMenuLoop::get();
        if (KScene::VkHandle* wait = menu != nullptr ? menu->pHandle_[usrMenuLoop::kWAIT_PLEASE] : nullptr) {
            wait->play();
            if (side == 1) wait->setCurrentMomentumId(kBR_WAIT_PLEASE_SIDE1, -1, 20);
        }
    }
    sound::playSe_ok();

    char* buffer = vk_util::str_player_name_[side];
    // Cleared first because the copy below brings no terminator; makeNameText's limit of 31 bytes
    // leaves room for one.
    std::memset(buffer, 0, vk_util::kNAME_SIZE);
    const std::string name = makeNameText(side);
    std::memcpy(buffer, name.data(), name.size());
    if (player* p = playerOf(side)) {
        std::memset(p->card_data.acName, 0, sizeof p->card_data.acName);
        std::memcpy(p->card_data.acName, name.data(), name.size());
        p->setName_entry_finish();
    }
    _sFontDef::Variant* variant = side == 0 ? vk_util::pStr_name_1p_ : vk_util::pStr_name_2p_;
    variant->type = _sFontDef::kTYPE_STRING;
    // Points at the lasting name buffer and not at the local string, which ends with this
    // function.
    variant->value.str = buffer;
    if (cards != nullptr) cards->set_nameentry_flag(side);
    aucJustFilled[side] = 0;
}

// ---- defaults -------------------------------------------------------------------

int nameEntry::spellDefaultName(const tnsRosterName& name, Slot* slots) {
    // Emptying the slots first removes what was typed, so a shorter default leaves no old
    // characters behind it.
    for (int i = 0; i < kSLOTS; ++i) slots[i] = {kBOARD_SMALL, kCODE_EMPTY};
    slots[0].ucBoard = kBOARD_CAPITAL;
    int count = 0;
    for (char c : name.surname) {
        const int letter = letterIndex(c);
        if (letter < 0) continue;
        if (count == kSLOTS) break;
        // The first letter goes on the capitals board, the rest on the small one. "Lee" becomes
        // code 101 as a capital, then 4 and 4 as small letters.
        slots[count] = {count == 0 ? kBOARD_CAPITAL : kBOARD_SMALL, letterCode(letter)};
        ++count;
    }
    return count;
}

// One first name gives its initial, the separator and the surname's initial: A and B become 0,
// 207, 1. Two or more give the first two initials and the surname's: A, B and C become 0, 1, 2.
// With no first name the surname's initial stands alone.
int nameEntry::spellDefaultInitial(const tnsRosterName& name, Slot* slots) {
    for (int i = 0; i < kSLOTS; ++i) slots[i] = {kBOARD_CAPITAL, kCODE_EMPTY};
    std::vector<int32_t> codes;
    std::vector<int> first;
    // Words without a letter A to Z are dropped here, so they do not count when one first name is
    // told from several.
    for (const std::string& w : name.first)
        if (const int l = firstLetter(w); l >= 0) first.push_back(l);
    if (first.size() == 1) {
        codes = {letterCode(first[0]), kCODE_SEPARATOR};
    } else {
        for (std::size_t i = 0; i < first.size() && i < 2; ++i) codes.push_back(letterCode(first[i]));
    }
    if (const int l = firstLetter(name.surname); l >= 0) codes.push_back(letterCode(l));
    int count = 0;
    for (int32_t code : codes) {
        if (count > kLAST_RANKING) break;
        slots[count++] = {kBOARD_CAPITAL, code};
    }
    return count;
}

void nameEntry::entryDefaultName(int side) {
    if (side < 0 || side >= kSIDES) return;
    const player* p = playerOf(side);
    const int count = spellDefaultName(tnsRosterName::of(p != nullptr ? p->slChara : -1), aaSlot[side]);
    // The count must match the slots just written, since typing and erasing find the end of the
    // name by it.
    aucCount[side] = static_cast<uint8_t>(count);
    showSlots(side);
}

void nameEntry::entryDefaultInitial(int side) {
    if (side < 0 || side >= kSIDES) return;
    const player* p = playerOf(side);
    const int count = spellDefaultInitial(tnsRosterName::of(p != nullptr ? p->slChara : -1), aaSlot[side]);
    aucCount[side] = static_cast<uint8_t>(count);
    showSlots(side);
}
