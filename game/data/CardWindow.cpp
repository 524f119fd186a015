/*
 * Turns open, close and text calls into branch starts, branch finishes and momentum changes on one
 * effect per window manager. Each manager holds a CardWindowEffect, which owns the resource, the
 * handle and the text variants, and checks fx_.enabled before it touches a branch. The managers'
 * own flags record which branches were started, so each init resets them just before fx_.init
 * hides those branches. Facts have to be set before init, because the store decides the enabled
 * sides there and the country picks the text row.
 */
#include "game/data/CardWindow.h"

#include "game/data/Backup.h"
#include "game/effect/VkUtil.h"
#include "game/lang/LanguageReplaceManager.h"
#include "game/sound/Sound.h"
#include "sceneframe/VkManager.h"

namespace {

// Folds every value but 1 to side 0, so the result can always index the two-entry arrays.
int32_t sideOf(int32_t side) { return side == 1 ? 1 : 0; }

constexpr int32_t kSHEET_WINDOW = 7;
constexpr int32_t kCUE_YESNO_OPEN = 22;
constexpr int32_t kCUE_RESULT_LINE = 19;
constexpr int32_t kSHEET_ACCESS = 9;
constexpr int32_t kCUE_ACCESS = 34;
// The yes/no buttons of each side: the row, YES, NO and the choice line.
constexpr int kYESNO_BRANCHES[2][4] = {{3, 4, 5, 10}, {6, 7, 8, 11}};

void windowSe(const CardWindowFacts* facts, int32_t sheet, int32_t cue) {
    if (facts != nullptr) facts->playSe(sheet, cue);
}

}  // namespace

// ---- the common effect -----------------------------------------------------------------

bool CardWindowFacts::closed() const { return store != nullptr && store->isClose_setting_time(); }

void CardWindowFacts::playSe(int32_t sheet, int32_t cue) const {
    // Negative numbers are dropped before the casts, which would turn them into huge unsigned
    // values.
    if (se != nullptr && sheet >= 0 && cue >= 0)
        se->playSe(static_cast<unsigned long>(sheet), static_cast<unsigned long>(cue), false, false);
}

bool CardWindowEffect::init(const backup* store, long country, std::initializer_list<int> hidden, bool eitherSide) {
    bool made = false;
    // Only the first successful call builds the effect and picks the text row. A later call with
    // another country keeps the old row, while the branches and the enabled sides below are set
    // anew each time.
    if (!active()) {
        vk_util::createResource(entry_, &resource_);
        KScene::VkManager* manager = KScene::VkManager::instance_.load(std::memory_order_acquire);
        if (resource_ != nullptr && manager != nullptr) handle_ = manager->createHandle(resource_, 0);
        // Covers a missing resource, manager or handle alike. finish releases a resource left
        // without a handle, so the next init tries again from nothing.
        if (handle_ == nullptr) {
            finish();
            return false;
        }
        row_ = country == 0 ? rows_[0] : rows_[1];
        // A negative row means a window without texts; variants_ then stays null and text and
        // string do nothing.
        if (row_ >= 0) {
            vk_util::setupDefaultFont(static_cast<unsigned long>(row_), variants_, handle_);
            count_ = CLanguageReplaceManager::current_ ? CLanguageReplaceManager::current_->getNbVariant(row_) : 0;
            // count_ is the bound for every variant access, so it must be 0 when there is no array
            // behind it.
            if (variants_ == nullptr) count_ = 0;
        }
        made = true;
    }
    handle_->play();
    for (int b : hidden) hide(b);
    // Without a store both readers count as usable; otherwise a setting of -1 switches the side
    // off.
    const bool use[2] = {store == nullptr || store->getCard_rw_1p_use() != -1,
                         store == nullptr || store->getCard_rw_2p_use() != -1};
    // A window shared by both sides works through side 0 alone, so side 0 is enabled when either
    // reader is. With 1P at -1 and 2P in use, use is {false, true} and enabled_[0] still becomes
    // true.
    enabled_[0] = eitherSide ? use[0] || use[1] : use[0];
    enabled_[1] = use[1];
    return made;
}

// May run more than once: the managers' destructors call it and the effect's own destructor does
// so again. Clearing the pointers makes the second call harmless. row_ keeps its value, but the
// null variants_ and zero count_ stop further text changes.
void CardWindowEffect::finish() {
    if (handle_ != nullptr || resource_ != nullptr) {
        KScene::VkHandle* handles[1] = {handle_};
        KScene::VkResource* resources[1] = {resource_};
        vk_util::destroyVelkoraData(1, handles, resources);
    }
    handle_ = nullptr;
    resource_ = nullptr;
    delete[] variants_;
    variants_ = nullptr;
    count_ = 0;
    enabled_[0] = enabled_[1] = false;
}

void CardWindowEffect::start(int branch) {
    if (handle_) handle_->startBranch(branch);
}

void CardWindowEffect::hide(int branch) {
    if (handle_) handle_->finishBranch(branch);
}

void CardWindowEffect::momentum(int branch, int n) {
    if (handle_) handle_->setCurrentMomentumId(branch, -1, n);
}

void CardWindowEffect::text(int variant, int n) {
    const CLanguageReplaceManager* lang = CLanguageReplaceManager::current_;
    // The sign test comes before the cast, as a negative variant would otherwise wrap to a large
    // unsigned number.
    if (lang == nullptr || variants_ == nullptr || row_ < 0 || variant < 0 ||
        static_cast<unsigned long>(variant) >= count_)
        return;
    lang->setVariantData(static_cast<unsigned long>(row_), static_cast<unsigned long>(variant),
                         static_cast<unsigned long>(n), &variants_[variant]);
}

namespace {

// Null facts give a null store and country 0, that is both sides enabled and the first text row.
const backup* storeOf(const CardWindowFacts* f) { return f ? f->store : nullptr; }
long countryOf(const CardWindowFacts* f) { return f ? f->country : 0; }

}  // namespace

void CardWindowEffect::string(int variant, const char* text) {
    // A null text leaves the variant as it was, so the previous string stays in place.
    if (variants_ == nullptr || text == nullptr || variant < 0 || static_cast<unsigned long>(variant) >= count_) return;
    variants_[variant].type = _sFontDef::kTYPE_STRING;
    variants_[variant].value.str = text;
}

// ---- slot window -----------------------------------------------------------------------

CCardSlotWindowManager::CCardSlotWindowManager() : fx_(226, 31, 35) {}
CCardSlotWindowManager::~CCardSlotWindowManager() { finish(); }

// The branches come in pairs, the even one for side 0 and the odd one for side 1: 0 to 3 the
// window, 4/5 the slot, 6/7 the unavailable mark, 8/9 the card in use. Flags left over from before
// a finish are dropped here; without that a window would count as open and refuse to open again.
void CCardSlotWindowManager::init() {
    for (int32_t s = 0; s < 2; ++s) open_[s] = slot_[s] = unavailable_[s] = useCard_[s] = false;
    fx_.init(storeOf(facts_), countryOf(facts_), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, false);
}

void CCardSlotWindowManager::finish() { fx_.finish(); }

void CCardSlotWindowManager::window_open(int32_t side) {
    side = sideOf(side);
    if (!fx_.enabled(side) || open_[side]) return;
    fx_.start(side);
    fx_.start(2 + side);
    open_[side] = true;
}

void CCardSlotWindowManager::window_close(int32_t side) {
    side = sideOf(side);
    if (!fx_.enabled(side) || !open_[side]) return;
    fx_.hide(side);
    fx_.hide(2 + side);
    open_[side] = false;
}

// Works on a closed window too, so the text can be set before opening. On a disabled side the
// stored number does not change either.
void CCardSlotWindowManager::set_message_mode(int32_t side, int32_t n) {
    side = sideOf(side);
    if (!fx_.enabled(side)) return;
    message_[side] = n;
    fx_.text(side, n);
}

void CCardSlotWindowManager::window_slot(int32_t side, bool available) {
    side = sideOf(side);
    if (!fx_.enabled(side)) return;
    // The slot branch starts on the first call and stays on until the next init; window_close does
    // not hide it. For side 1, a call with false starts 5 and 7, and a following call with true
    // hides 7 only.
    if (!slot_[side]) {
        fx_.start(4 + side);
        slot_[side] = true;
    }
    if (!available && !unavailable_[side]) fx_.start(6 + side);
    if (available && unavailable_[side]) fx_.hide(6 + side);
    unavailable_[side] = !available;
}

void CCardSlotWindowManager::set_player_name(int32_t side, const char* name) {
    side = sideOf(side);
    if (!fx_.enabled(side)) return;
    fx_.string(2 + side, name);
}

void CCardSlotWindowManager::window_slot_usecard(int32_t side, bool on) {
    side = sideOf(side);
    if (!fx_.enabled(side) || on == useCard_[side]) return;
    if (on) fx_.start(8 + side);
    else fx_.hide(8 + side);
    useCard_[side] = on;
}

// ---- access window ---------------------------------------------------------------------

CCardAccessWindowManager::CCardAccessWindowManager() : fx_(236, -1, -1) {}
CCardAccessWindowManager::~CCardAccessWindowManager() { finish(); }

void CCardAccessWindowManager::init() {
    for (int32_t s = 0; s < 2; ++s) open_[s] = reading_[s] = false;
    fx_.init(storeOf(facts_), countryOf(facts_), {3, 4, 5, 6}, false);
}

void CCardAccessWindowManager::finish() { fx_.finish(); }

// An open window ignores a second call even with another kind, so going from read to write needs a
// window_close first. A read on side 1 starts branches 6 and 5; a write on side 0 starts 4 alone
// and sets bar 1 to momentum 1.
void CCardAccessWindowManager::window_open(int32_t side, int32_t kind) {
    side = sideOf(side);
    if (!fx_.enabled(side) || open_[side]) return;
    const int frame = side ? 6 : 4;
    const int bar = side ? 2 : 1;
    windowSe(facts_, kSHEET_ACCESS, kCUE_ACCESS);
    fx_.start(frame);
    if (kind == kREAD) {
        const int reading = side ? 5 : 3;
        fx_.start(reading);
        fx_.momentum(bar, 0);
        fx_.momentum(reading, 0);
        reading_[side] = true;
    } else {
        fx_.momentum(bar, 1);
    }
    // The kind is used directly as the momentum number, so the values of kREAD and kWRITE must
    // match the effect's.
    fx_.momentum(frame, kind);
    open_[side] = true;
}

void CCardAccessWindowManager::window_close(int32_t side) {
    side = sideOf(side);
    if (!fx_.enabled(side) || !open_[side]) return;
    // The reading branch was started for kREAD only, so the flag decides whether there is one to
    // hide. The bar is left as it is.
    if (reading_[side]) fx_.hide(side ? 5 : 3);
    fx_.hide(side ? 6 : 4);
    open_[side] = reading_[side] = false;
}

// ---- info window -----------------------------------------------------------------------

CCardInfoWindowManager::CCardInfoWindowManager() : fx_(228, 32, 36) {}
CCardInfoWindowManager::~CCardInfoWindowManager() { finish(); }

void CCardInfoWindowManager::init() {
    open_ = false;
    fx_.init(storeOf(facts_), countryOf(facts_), {1}, true);
}

void CCardInfoWindowManager::finish() { fx_.finish(); }

void CCardInfoWindowManager::window_open(int32_t side) {
    // Tests the raw side instead of folding it, so a caller looping over both sides opens the one
    // shared window through side 0 only.
    if (side != 0 || !fx_.enabled(0) || open_) return;
    fx_.start(1);
    fx_.momentum(1, 0);
    open_ = true;
}

void CCardInfoWindowManager::window_close(int32_t side) {
    if (side != 0 || !fx_.enabled(0) || !open_) return;
    // Closing switches to momentum 9 instead of finishing the branch; the next window_open starts
    // it again with momentum 0.
    fx_.momentum(1, 9);
    open_ = false;
}

void CCardInfoWindowManager::set_message_mode(int32_t side, int32_t n) {
    if (side != 0 || !fx_.enabled(0)) return;
    message_ = n;
    fx_.text(0, n);
}

// ---- yes/no window ---------------------------------------------------------------------

CCardYesNoWindowManager::CCardYesNoWindowManager(bool withText) : withText_(withText), fx_(withText ? 230 : 232, 29, 33) {}
CCardYesNoWindowManager::~CCardYesNoWindowManager() { finish(); }

void CCardYesNoWindowManager::init() {
    for (int32_t s = 0; s < 2; ++s) open_[s] = yesno_[s] = button_[s] = false;
    fx_.init(storeOf(facts_), countryOf(facts_), {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 15, 16, 21, 22}, false);
}

void CCardYesNoWindowManager::finish() { fx_.finish(); }

void CCardYesNoWindowManager::window_open(int32_t side, bool boxed) {
    side = sideOf(side);
    if (!fx_.enabled(side) || open_[side]) return;
    // Boxed windows use branch 1 or 2, the others 21 or 22. The choice is kept because
    // window_close gets no boxed argument and must reach the same branch.
    branch_[side] = (boxed ? 1 : 21) + side;
    boxed_[side] = boxed;
    fx_.start(branch_[side]);
    fx_.momentum(branch_[side], 0);
    windowSe(facts_, kSHEET_WINDOW, kCUE_YESNO_OPEN);
    open_[side] = true;
}

// Closes the window branch only. The yes/no row and the button have their own flags and stay up
// until yesno_close and button_close.
void CCardYesNoWindowManager::window_close(int32_t side) {
    side = sideOf(side);
    if (!fx_.enabled(side) || !open_[side]) return;
    fx_.momentum(branch_[side], 9);
    open_[side] = false;
}

void CCardYesNoWindowManager::set_message_mode(int32_t side, int32_t n) {
    side = sideOf(side);
    if (!fx_.enabled(side)) return;
    message_[side] = n;
    // The variant follows the style of the last window_open, so open the window before setting its
    // text. For side 1 that is variant 1 when boxed and 7 when not.
    fx_.text((boxed_[side] ? 0 : 6) + side, n);
}

void CCardYesNoWindowManager::yesno_open(int32_t side, bool boxed) {
    side = sideOf(side);
    if (!fx_.enabled(side)) return;
    // Runs before the yesno_ test, so a window closed while its buttons stayed up is opened again.
    // If the window is already open its style stays, and boxed affects only the momentum of the
    // button row.
    window_open(side, boxed);
    if (yesno_[side]) return;
    for (int b : kYESNO_BRANCHES[side]) fx_.start(b);
    fx_.momentum(side ? 6 : 3, boxed ? 0 : 1);
    yesno_[side] = true;
}

void CCardYesNoWindowManager::yesno_close(int32_t side) {
    side = sideOf(side);
    if (!fx_.enabled(side) || !yesno_[side]) return;
    for (int b : kYESNO_BRANCHES[side]) fx_.hide(b);
    yesno_[side] = false;
}

// The chosen button gets momentum 0, or 2 once decided, and the other one gets 1. The line changes
// only on a decision, to 3 for yes or 4 for no. Deciding no on side 1 sets branch 7 to 1, 8 to 2
// and 11 to 4.
void CCardYesNoWindowManager::select_yesno(int32_t side, bool yes, bool decided) {
    side = sideOf(side);
    if (!fx_.enabled(side) || !yesno_[side]) return;
    const int a = side ? 7 : 4, b = side ? 8 : 5, c = side ? 11 : 10;
    if (yes) {
        fx_.momentum(a, decided ? 2 : 0);
        if (decided) fx_.momentum(c, 3);
        fx_.momentum(b, 1);
    } else {
        fx_.momentum(a, 1);
        fx_.momentum(b, decided ? 2 : 0);
        if (decided) fx_.momentum(c, 4);
    }
}

void CCardYesNoWindowManager::select_yesno_line(int32_t side, int32_t line) {
    side = sideOf(side);
    // Other values are refused because momentum 3 and 4 of the same branch belong to the decisions
    // in select_yesno.
    if (!fx_.enabled(side) || !yesno_[side] || (line != kLINE_1 && line != kLINE_2)) return;
    fx_.momentum(side ? 11 : 10, line);
}

void CCardYesNoWindowManager::button_open(int32_t side) {
    side = sideOf(side);
    if (!fx_.enabled(side)) return;
    // Opens the boxed window if none is open. button_close takes away the button but leaves this
    // window, which needs its own window_close.
    window_open(side, true);
    if (button_[side]) return;
    fx_.start(15 + side);
    fx_.momentum(15 + side, 1);
    button_[side] = true;
}

void CCardYesNoWindowManager::button_close(int32_t side) {
    side = sideOf(side);
    if (!fx_.enabled(side) || !button_[side]) return;
    fx_.momentum(15 + side, 9);
    button_[side] = false;
}

// ---- result window ---------------------------------------------------------------------

CCardResultWindowManager::CCardResultWindowManager() : fx_(234, 30, 34) {}
CCardResultWindowManager::~CCardResultWindowManager() { finish(); }

// noLife_ is not reset here, so a no-life mark outlasts a new init.
void CCardResultWindowManager::init() {
    for (int32_t s = 0; s < 2; ++s) {
        card_[s] = false;
        for (int32_t l = 0; l < kLINES; ++l) {
            line_[s][l] = false;
            typeBranch_[s][l] = 0;
        }
    }
    common_ = false;
    // Branches 2 to 10 are side 0's type marks and 11 to 19 side 1's, three for each row; 20 to 25
    // are the lines, 26 and 27 the card parts and 28 the part common to both sides.
    std::initializer_list<int> hidden = {2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                                         16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28};
    fx_.init(storeOf(facts_), countryOf(facts_), hidden, false);
}

void CCardResultWindowManager::finish() { fx_.finish(); }

int32_t CCardResultWindowManager::openLines(int32_t side) const {
    int32_t n = 0;
    for (bool open : line_[sideOf(side)]) n += open;
    return n;
}

void CCardResultWindowManager::set_message_mode(int32_t side, int32_t type, int32_t line, bool hold) {
    side = sideOf(side);
    if (!fx_.enabled(side) || closed() || hold || noLife_[side] || line < 0 || line >= kLINES) return;
    fx_.text(side * 3 + (2 - line), type);
    // The text above is set even for a closed line, but a type mark needs an open one. As
    // window_open starts no type marks, call it before this method.
    if (!line_[side][line]) return;
    // Types 1 to 3 share a mark, while 4 and 5 have their own. Any other type changes the text and
    // leaves the old mark standing.
    const int group = type >= 1 && type <= 3 ? 0 : type == 4 ? 1 : type == 5 ? 2 : -1;
    if (group < 0) return;
    const int branch = 2 + side * 9 + (2 - line) * 3 + group;
    if (typeBranch_[side][line] != 0 && typeBranch_[side][line] != branch) fx_.hide(typeBranch_[side][line]);
    fx_.start(branch);
    fx_.momentum(branch, 1);
    typeBranch_[side][line] = branch;
}

void CCardResultWindowManager::window_open(int32_t side, int32_t count) {
    side = sideOf(side);
    if (!fx_.enabled(side)) return;
    count = count < 1 ? 1 : count > kLINES ? kLINES : count;
    const bool lines = !closed() && !(side == 0 && noLife_[0]);
    // Message line n shows in the window's row 2 - n, as its texts and
    // type branches do; the open flags are kept by message line.
    for (int32_t n = 0; n < count && lines; ++n) {
        if (line_[side][n]) continue;
        const int branch = (side ? 23 : 20) + (2 - n);
        fx_.start(branch);
        fx_.momentum(branch, 1);
        if (n == 0) windowSe(facts_, kSHEET_WINDOW, kCUE_RESULT_LINE);
        line_[side][n] = true;
    }
    // The card part opens even when the lines are held back.
    window_open_card(side);
}

void CCardResultWindowManager::window_close(int32_t side) {
    side = sideOf(side);
    if (!fx_.enabled(side)) return;
    for (int32_t line = 0; line < kLINES; ++line) {
        if (line_[side][line]) fx_.momentum((side ? 23 : 20) + (2 - line), 2);
        if (typeBranch_[side][line] != 0) fx_.momentum(typeBranch_[side][line], 2);
        line_[side][line] = false;
        // Forgetting the mark keeps a later set_message_mode from hiding a branch that belongs to
        // the closed window.
        typeBranch_[side][line] = 0;
    }
    window_close_card(side);
}

void CCardResultWindowManager::window_open_card(int32_t side) {
    side = sideOf(side);
    if (!fx_.enabled(side) || card_[side]) return;
    fx_.start(26 + side);
    fx_.momentum(26 + side, 1);
    // Variants 0 to 5 are the lines of the two sides, so 6 is the first one free for the shared
    // text.
    fx_.text(6, 6);
    if (!common_) {
        fx_.start(28);
        common_ = true;
    }
    card_[side] = true;
}

void CCardResultWindowManager::window_close_card(int32_t side) {
    side = sideOf(side);
    if (!fx_.enabled(side) || !card_[side]) return;
    fx_.hide(26 + side);
    // Cleared before the test below, so that the last side to close also ends the common branch;
    // while the other side's card part is open, branch 28 stays.
    card_[side] = false;
    if (common_ && !card_[0] && !card_[1]) {
        fx_.momentum(28, 2);
        common_ = false;
    }
}
