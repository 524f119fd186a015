// The card message windows of the two cabinet sides, each an effect of the
// start-up file list whose branches are switched on and off: the slot
// window, the access window, the info window, the yes/no window (in two
// instances) and the result window. Texts come from one language row whose
// variants are set by message number. Nothing works before init has made
// the effect (the window is inactive), on a side whose card reader/writer is
// off, and nothing is opened twice or closed when it is not open.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "src/scene/FontDef.h"

namespace KScene {
class VkHandle;
class VkResource;
}  // namespace KScene

class backup;
class sound;

// The effect, handle, text row and sides that each window manager keeps.
class CardWindowEffect {
public:
    CardWindowEffect(int entry, int rowJapan, int rowOther) : entry_(entry), rows_{rowJapan, rowOther} {}
    ~CardWindowEffect() { finish(); }
    CardWindowEffect(const CardWindowEffect&) = delete;
    CardWindowEffect& operator=(const CardWindowEffect&) = delete;

    // Makes the effect on the first call; every call plays it, hides the
    // branches and enables the sides; true on the first call only.
    bool init(const backup* store, long country, std::initializer_list<int> hidden, bool eitherSide);
    void finish();
    bool active() const { return handle_ != nullptr; }
    bool enabled(int32_t side) const { return active() && side >= 0 && side <= 1 && enabled_[side]; }
    int row() const { return row_; }
    KScene::VkHandle* handle() const { return handle_; }
    const _sFontDef::Variant* variants() const { return variants_; }

    void start(int branch);
    void hide(int branch);
    void momentum(int branch, int n);
    // Variant v of the row takes the text of the replace record (v, n).
    void text(int variant, int n);
    // Variant v of the row becomes a string variant over text, which must
    // outlive the window's use of it.
    void string(int variant, const char* text);

private:
    int entry_;
    int rows_[2];
    int row_ = -1;
    KScene::VkResource* resource_ = nullptr;
    KScene::VkHandle* handle_ = nullptr;
    _sFontDef::Variant* variants_ = nullptr;
    unsigned long count_ = 0;
    bool enabled_[2] = {false, false};
};

// Window facts the managers read at the time of use.
struct CardWindowFacts {
    const backup* store = nullptr;
    long country = 0;
    // The game's sound; none: the windows are silent.
    sound* se = nullptr;
    bool closed() const;
    void playSe(int32_t sheet, int32_t cue) const;
};

class CCardSlotWindowManager {
public:
    CCardSlotWindowManager();
    virtual ~CCardSlotWindowManager();
    void setFacts(const CardWindowFacts* facts) { facts_ = facts; }
    void init();
    void finish();
    void exec() {}
    void draw() {}
    int32_t get_slot_ID(int32_t side) const { return side == 1 ? 1 : 0; }
    bool isActive() const { return fx_.active(); }
    bool isEnabled(int32_t side) const { return fx_.enabled(side); }

    void window_open(int32_t side);
    void window_close(int32_t side);
    void set_message_mode(int32_t side, int32_t n);
    void window_slot(int32_t side, bool available);
    void window_slot_usecard(int32_t side, bool on);
    // The side's name line (text variant 2 / 3) shows name, a buffer that
    // outlives the window (the players' name buffers).
    void set_player_name(int32_t side, const char* name);
    int32_t get_message_mode(int32_t side) const { return message_[get_slot_ID(side)]; }
    const CardWindowEffect& effect() const { return fx_; }

private:
    CardWindowEffect fx_;
    const CardWindowFacts* facts_ = nullptr;
    bool open_[2] = {};
    bool slot_[2] = {};
    bool unavailable_[2] = {};
    bool useCard_[2] = {};
    int32_t message_[2] = {};
};

class CCardAccessWindowManager {
public:
    enum kCardMomentumAccessType { kREAD = 0, kWRITE = 1 };
    CCardAccessWindowManager();
    virtual ~CCardAccessWindowManager();
    void setFacts(const CardWindowFacts* facts) { facts_ = facts; }
    void init();
    void finish();
    void exec() {}
    void draw() {}
    int32_t get_slot_ID(int32_t side) const { return side == 1 ? 1 : 0; }
    bool isActive() const { return fx_.active(); }

    void window_open(int32_t side, int32_t kind);
    void window_close(int32_t side);
    const CardWindowEffect& effect() const { return fx_; }

private:
    CardWindowEffect fx_;
    const CardWindowFacts* facts_ = nullptr;
    bool open_[2] = {};
    bool reading_[2] = {};
};

class CCardInfoWindowManager {
public:
    CCardInfoWindowManager();
    virtual ~CCardInfoWindowManager();
    void setFacts(const CardWindowFacts* facts) { facts_ = facts; }
    void init();
    void finish();
    void exec() {}
    void draw() {}
    int32_t get_slot_ID(int32_t side) const { return side == 1 ? 1 : 0; }
    bool isActive() const { return fx_.active(); }

    void window_open(int32_t side);
    void window_close(int32_t side);
    void set_message_mode(int32_t side, int32_t n);
    int32_t get_message_mode() const { return message_; }
    const CardWindowEffect& effect() const { return fx_; }

private:
    CardWindowEffect fx_;
    const CardWindowFacts* facts_ = nullptr;
    bool open_ = false;
    int32_t message_ = 0;
};

class CCardYesNoWindowManager {
public:
    enum kCardMomentunLineYNType { kLINE_1 = 1, kLINE_2 = 2 };
    explicit CCardYesNoWindowManager(bool withText);
    virtual ~CCardYesNoWindowManager();
    void setFacts(const CardWindowFacts* facts) { facts_ = facts; }
    void init();
    void finish();
    void exec() {}
    void draw() {}
    int32_t get_slot_ID(int32_t side) const { return side == 1 ? 1 : 0; }
    bool isActive() const { return fx_.active(); }
    bool hasText() const { return withText_; }

    void window_open(int32_t side, bool boxed);
    void window_close(int32_t side);
    void set_message_mode(int32_t side, int32_t n);
    void yesno_open(int32_t side, bool boxed);
    void yesno_close(int32_t side);
    void select_yesno(int32_t side, bool yes, bool decided);
    void select_yesno_line(int32_t side, int32_t line);
    void button_open(int32_t side);
    void button_close(int32_t side);
    bool isOpen(int32_t side) const { return open_[get_slot_ID(side)]; }
    int32_t get_message_mode(int32_t side) const { return message_[get_slot_ID(side)]; }
    const CardWindowEffect& effect() const { return fx_; }

private:
    bool withText_;
    CardWindowEffect fx_;
    const CardWindowFacts* facts_ = nullptr;
    bool open_[2] = {};
    int branch_[2] = {};
    bool boxed_[2] = {};
    bool yesno_[2] = {};
    bool button_[2] = {};
    int32_t message_[2] = {};
};

class CCardResultWindowManager {
public:
    static constexpr int32_t kLINES = 3;
    CCardResultWindowManager();
    virtual ~CCardResultWindowManager();
    void setFacts(const CardWindowFacts* facts) { facts_ = facts; }
    void init();
    void finish();
    void exec() {}
    void draw() {}
    int32_t get_slot_ID(int32_t side) const { return side == 1 ? 1 : 0; }
    bool isActive() const { return fx_.active(); }

    void set_message_mode(int32_t side, int32_t type, int32_t line, bool hold);
    void window_open(int32_t side, int32_t count);
    void window_close(int32_t side);
    void window_open_card(int32_t side);
    void window_close_card(int32_t side);
    // Handed over by the card sequences' no-life continue.
    void setNoLife(int32_t side, bool on) { noLife_[get_slot_ID(side)] = on; }
    int32_t openLines(int32_t side) const;
    bool isCardOpen(int32_t side) const { return card_[get_slot_ID(side)]; }
    const CardWindowEffect& effect() const { return fx_; }

private:
    bool closed() const { return facts_ != nullptr && facts_->closed(); }
    CardWindowEffect fx_;
    const CardWindowFacts* facts_ = nullptr;
    bool noLife_[2] = {};
    bool line_[2][kLINES] = {};
    int typeBranch_[2][kLINES] = {};
    bool card_[2] = {};
    bool common_ = false;
};
