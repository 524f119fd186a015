/*
 * Turns a set-up file, appended control lines and key presses into calls on the bus and Gpio, and
 * writes the resulting state to an outputs file. open comes before poll: it resets the reading
 * position and applies the set-up, after which each poll reads new control bytes, runs whole lines
 * and writes the outputs. Control lines pass through partial_ and pending_ to applyLocked, which
 * execute also uses for a line that skips the queue. Functions ending in Locked expect mutex_ to
 * be held; it is not recursive, so nothing they call may come back into a locking method on the
 * same thread.
 */
#include "emu/board/Panel.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "emu/board/Jvs.h"
#include "emu/board/MainBoard.h"
#include "emu/board/StateFiles.h"

namespace emu {
namespace {

// The most bytes one poll reads from the control file, so the lock is let go between parts of a
// long file. 150000 new bytes need at least three polls: 65536, 65536 and 18928.
constexpr uint32_t kReadChunk = 64 * 1024;
// Checked before a chunk is read, not for each line: at 4096 waiting lines reading pauses, but a
// chunk read at 4095 can still take the queue past it. Unread bytes stay in the file past offset_.
constexpr uint32_t kMaxPending = 4096;

// Says a file's problem once, until it changes; an empty problem ends it.
void sayOnce(std::string& said, const std::string& problem, const char* what) {
    if (problem == said) return;
    said = problem;
    if (!problem.empty()) std::fprintf(stderr, "emu: %s: %s\n", what, problem.c_str());
}

// What a key does: a player's switch on one side of the cabinet, a coin on
// one side, TEST, or one of the base board's push switches.
enum class KeyKind : uint8_t { kSwitch, kCoin, kTest, kPush };

struct Binding {
    uint32_t keysym;
    KeyKind kind;
    uint32_t side;    // 1 or 2
    uint32_t index;   // switch index, or push switch bit
};

// Searched from the top, and the first match wins. Letters must be listed by their lower-case
// symbols, since key folds capitals before it looks. Coin and TEST rows do not use the index.
const Binding kKeyMap[] = {
    {Panel::kKey1, KeyKind::kSwitch, 1, jvs::kStart},
    {Panel::kKey2, KeyKind::kSwitch, 2, jvs::kStart},
    {Panel::kKey9, KeyKind::kSwitch, 1, jvs::kService},
    {Panel::kKey0, KeyKind::kSwitch, 2, jvs::kService},
    {Panel::kKeyUp, KeyKind::kSwitch, 1, jvs::kUp},
    {Panel::kKeyDown, KeyKind::kSwitch, 1, jvs::kDown},
    {Panel::kKeyLeft, KeyKind::kSwitch, 1, jvs::kLeft},
    {Panel::kKeyRight, KeyKind::kSwitch, 1, jvs::kRight},
    {Panel::kKeyZ, KeyKind::kSwitch, 1, jvs::kPush1},
    {Panel::kKeyX, KeyKind::kSwitch, 1, jvs::kPush1 + 1},
    {Panel::kKeyC, KeyKind::kSwitch, 1, jvs::kPush1 + 2},
    {Panel::kKeyV, KeyKind::kSwitch, 1, jvs::kPush1 + 3},
    {Panel::kKeyR, KeyKind::kSwitch, 2, jvs::kUp},
    {Panel::kKeyF, KeyKind::kSwitch, 2, jvs::kDown},
    {Panel::kKeyD, KeyKind::kSwitch, 2, jvs::kLeft},
    {Panel::kKeyG, KeyKind::kSwitch, 2, jvs::kRight},
    {Panel::kKeyA, KeyKind::kSwitch, 2, jvs::kPush1},
    {Panel::kKeyS, KeyKind::kSwitch, 2, jvs::kPush1 + 1},
    {Panel::kKeyQ, KeyKind::kSwitch, 2, jvs::kPush1 + 2},
    {Panel::kKeyW, KeyKind::kSwitch, 2, jvs::kPush1 + 3},
    {Panel::kKey5, KeyKind::kCoin, 1, 0},
    {Panel::kKey6, KeyKind::kCoin, 2, 0},
    {Panel::kKeyF2, KeyKind::kTest, 1, 0},
    {Panel::kKeyF5, KeyKind::kPush, 1, 0},
    {Panel::kKeyF6, KeyKind::kPush, 1, 1},
};

}  // namespace

Panel::Panel(JvsBus& bus, Gpio& gpio) : bus_(bus), gpio_(gpio) {}

bool Panel::open(const std::string& stateDir, uint32_t defaultBoards) {
    std::lock_guard<std::mutex> lock(mutex_);
    dir_ = stateDir;
    open_ = true;
    develop_.store(false);
    // Offset 0 makes the first poll take the control file from its first byte, and text left in
    // partial_ or pending_ by an earlier opening must not join the new lines.
    inode_ = 0;
    offset_ = 0;
    partial_.clear();
    skipping_ = false;
    pending_.clear();
    waiting_ = false;
    lineNumber_ = taken_ = refused_ = 0;
    written_.clear();
    controlProblem_.clear();
    outputsProblem_.clear();
    readConfigLocked(defaultBoards);
    writeOutputsLocked();
    return true;
}

void Panel::close() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = false;
    pending_.clear();
}

// The whole file is parsed first, then the board count is set, then the other entries are applied
// in file order. So a per-board line may stand above the line that sets the number of boards, and
// of two lines for the same setting the last one wins. A missing file leaves defaultBoards and no
// entries.
void Panel::readConfigLocked(uint32_t defaultBoards) {
    std::string text, why;
    uint32_t boards = defaultBoards;
    std::vector<ConfigEntry> entries;
    StateRead read = readStateFile(dir_, kConfigFile, kMaxConfig, &text, &why);
    if (read == StateRead::kRefused) std::fprintf(stderr, "emu: %s not read: %s\n", kConfigFile, why.c_str());
    if (read == StateRead::kCut) {
        // Never a cut line read as a shorter value.
        size_t end = text.rfind('\n');
        // With no newline within the limit nothing is kept. If the last newline is at index 3, the
        // first 4 bytes stay.
        text.resize(end == std::string::npos ? 0 : end + 1);
        std::fprintf(stderr, "emu: %s is longer than %u bytes: read up to its last whole line before that\n",
                     kConfigFile, kMaxConfig);
    }
    if (read == StateRead::kRead || read == StateRead::kCut) {
        std::string_view rest(text);
        uint32_t number = 0;
        while (!rest.empty()) {
            size_t nl = rest.find('\n');
            std::string_view line = rest.substr(0, nl);
            rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
            ++number;
            ConfigEntry e;
            if (const char* error = parseConfigLine(line, &e)) {
                std::fprintf(stderr, "emu: %s line %u: %s\n", kConfigFile, number, error);
                continue;
            }
            if (e.key == ConfigKey::kBoards)
                boards = e.value;
            else if (e.key != ConfigKey::kNone)
                entries.push_back(e);
        }
    }
    bus_.setBoards(boards);
    for (const ConfigEntry& e : entries) {
        if (e.key == ConfigKey::kDevelop) {
            develop_.store(e.value != 0);
            continue;
        }
        if (e.key == ConfigKey::kDip) {
            gpio_.setSwitches(static_cast<uint8_t>(e.value));
            continue;
        }
        // Starts from the board's present settings and changes one field, so several lines for one
        // board add up instead of resetting each other.
        JvsBoardConfig c = bus_.config(e.board);
        uint8_t v = static_cast<uint8_t>(e.value);
        switch (e.key) {
        case ConfigKey::kId: c.id.assign(e.text.data(), e.text.size()); break;
        case ConfigKey::kPlayers: c.players = v; break;
        case ConfigKey::kSwitches: c.switches = v; break;
        case ConfigKey::kCoins: c.coinSlots = v; break;
        case ConfigKey::kAnalog: c.analogChannels = v; break;
        case ConfigKey::kAnalogBits: c.analogBits = v; break;
        case ConfigKey::kOutputs: c.generalOutputs = v; break;
        default: break;
        }
        if (!bus_.configure(e.board, c))
            std::fprintf(stderr, "emu: %s: board %u is not on the link\n", kConfigFile, e.board);
    }
}

// ---- the control channel ------------------------------------------------------

void Panel::poll() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!open_) return;
    readControlLocked();
    runPendingLocked();
    writeOutputsLocked();
}

// Keeps inode_ and offset_ between calls but opens the file anew each time, so that a replaced
// file is noticed by its inode number and a shortened one by a size below offset_. Whole lines go
// to pending_; an unfinished tail stays in partial_ until a later read brings its newline.
void Panel::readControlLocked() {
    if (pending_.size() >= kMaxPending) return;
    std::string why;
    bool missing = false;
    int fd = openStateFile(dir_, kControlFile, &why, &missing);
    sayOnce(controlProblem_, why, "control not read");
    if (fd < 0) {
        // A file that is there but refused keeps the position, so reading goes on where it stopped
        // once the file can be used again. A missing one drops it, and the next file of that name
        // is read from byte 0.
        if (!missing) return;
        inode_ = 0;
        offset_ = 0;
        partial_.clear();
        skipping_ = false;
        return;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        ::close(fd);
        return;
    }
    uint64_t size = static_cast<uint64_t>(st.st_size);
    if (static_cast<uint64_t>(st.st_ino) != inode_ || size < offset_) {
        // A new or shortened file is read from its start.
        inode_ = static_cast<uint64_t>(st.st_ino);
        offset_ = 0;
        partial_.clear();
        skipping_ = false;
    }
    if (size > offset_) {
        std::string chunk(static_cast<size_t>(size - offset_ < kReadChunk ? size - offset_ : kReadChunk), '\0');
        ssize_t got = pread(fd, chunk.data(), chunk.size(), static_cast<off_t>(offset_));
        if (got > 0) {
            offset_ += static_cast<uint64_t>(got);
            std::string_view data(chunk.data(), static_cast<size_t>(got));
            while (!data.empty()) {
                size_t nl = data.find('\n');
                std::string_view piece = data.substr(0, nl);
                if (!skipping_) {
                    // The newline is not counted: 512 bytes still pass, while 500 kept bytes and a
                    // piece of 20 make 520 and start skipping. The rest of that line is thrown
                    // away up to its newline, so partial_ never grows past kMaxLine.
                    if (partial_.size() + piece.size() > kMaxLine) {
                        skipping_ = true;
                        partial_.clear();
                    } else {
                        partial_.append(piece);
                    }
                }
                if (nl == std::string_view::npos) break;
                data.remove_prefix(nl + 1);
                if (skipping_) {
                    ++lineNumber_;
                    ++refused_;
                    std::fprintf(stderr, "emu: control line %u: line too long\n", lineNumber_);
                    skipping_ = false;
                } else {
                    pending_.push_back(partial_);
                }
                partial_.clear();
            }
        }
    }
    ::close(fd);
}

void Panel::runPendingLocked() {
    while (!pending_.empty()) {
        if (waiting_) {
            // Counts board 1's reports since the wait began: from 100 with waitFor_ 3, lines go on
            // when the count reaches 103, and until then the queue keeps its order. With no boards
            // there is nothing to report, so the wait ends at once.
            if (bus_.boards() > 0 && bus_.switchReports(1) - waitFrom_ < waitFor_) return;
            waiting_ = false;
        }
        std::string line = std::move(pending_.front());
        pending_.pop_front();
        takeLineLocked(line);
    }
}

void Panel::takeLineLocked(std::string_view line) {
    ++lineNumber_;
    ControlCommand c;
    const char* error = parseControlLine(line, &c);
    if (!error && c.op == ControlOp::kNone) return;
    if (!error) error = applyLocked(c);
    if (error) {
        ++refused_;
        std::fprintf(stderr, "emu: control line %u: %s\n", lineNumber_, error);
        return;
    }
    ++taken_;
    // The wait starts here and not in applyLocked, so that execute, which shares applyLocked,
    // never holds anything up. A wait of 0 is taken without effect.
    if (c.op == ControlOp::kWait && c.value > 0) {
        waiting_ = true;
        waitFrom_ = bus_.switchReports(1);
        waitFor_ = c.value;
    }
}

const char* Panel::applyLocked(const ControlCommand& c) {
    bool ok = true;
    switch (c.op) {
    case ControlOp::kNone:
    case ControlOp::kWait:
        break;
    case ControlOp::kPress:
    case ControlOp::kRelease:
        // Player 0 stands for the board's TEST switch, which takes no switch index.
        if (c.player == 0)
            ok = bus_.setTest(c.board, c.op == ControlOp::kPress);
        else
            ok = bus_.setSwitch(c.board, c.player, c.index, c.op == ControlOp::kPress);
        if (!ok) return "no such board, player or switch";
        break;
    case ControlOp::kTap:
        ok = c.player == 0 ? bus_.tapTest(c.board, c.value) : bus_.tapSwitch(c.board, c.player, c.index, c.value);
        if (!ok) return "no such board, player or switch";
        break;
    case ControlOp::kCoin:
        if (!bus_.addCoins(c.board, c.index, c.value)) return "no such board or coin slot";
        break;
    case ControlOp::kCoinCondition:
        if (!bus_.setCoinCondition(c.board, c.index, static_cast<uint8_t>(c.value)))
            return "no such board or coin slot";
        break;
    case ControlOp::kAnalog:
        if (!bus_.setAnalog(c.board, c.index, static_cast<uint16_t>(c.value))) return "no such board or channel";
        break;
    case ControlOp::kSilent:
        if (!bus_.setSilent(c.board, c.value != 0)) return "no such board";
        break;
    case ControlOp::kDip:
        gpio_.setSwitch(c.index, c.value != 0);
        break;
    case ControlOp::kDipSet:
        gpio_.setSwitches(static_cast<uint8_t>(c.value));
        break;
    case ControlOp::kCardInsert:
    case ControlOp::kCardRemove:
    case ControlOp::kCardNew:
    case ControlOp::kCardForeign:
    case ControlOp::kCardDamage:
    case ControlOp::kCardSilent:
    case ControlOp::kCardFailWrites:
    case ControlOp::kCardStatus:
        return cards_ ? cards_->cardCommand(c) : "no card readers";
    }
    return nullptr;
}

void Panel::setCardSlots(CardSlots* slots) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Only the pointer is kept, so the slots must outlive their use here or be taken out with null
    // first. Because of the lock, no card command is still running through the old pointer when
    // this returns.
    cards_ = slots;
}

// Answers the caller directly: the line number and the taken and refused counts do not change, and
// lines waiting in pending_ are overtaken. It also acts while the panel is not open, but then
// leaves the outputs file alone.
const char* Panel::execute(std::string_view line) {
    std::lock_guard<std::mutex> lock(mutex_);
    ControlCommand c;
    const char* error = parseControlLine(line, &c);
    if (!error) error = applyLocked(c);
    if (open_) writeOutputsLocked();
    return error;
}

// ---- keys ---------------------------------------------------------------------

bool Panel::key(uint32_t keysym, bool pressed) {
    if (keysym >= 'A' && keysym <= 'Z') keysym += 'a' - 'A';
    const Binding* b = nullptr;
    for (const Binding& k : kKeyMap) {
        if (k.keysym == keysym) {
            b = &k;
            break;
        }
    }
    if (!b) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    bool twoBoards = bus_.boards() >= 2;
    uint32_t board, player;
    cabinetSide(bus_.boards(), b->side, &board, &player);
    switch (b->kind) {
    // A key let go before the game polled its switch still counts as one
    // press: the switch opens after the next poll.
    case KeyKind::kSwitch:
        if (pressed)
            bus_.setSwitch(board, player, b->index, true);
        else
            bus_.releaseSwitchSeen(board, player, b->index);
        break;
    case KeyKind::kCoin:
        // With two or more boards each side's coin goes to slot 1 of the board chosen above; with
        // fewer, the side number is the slot, so side 2 pays into slot 2. Letting the key go does
        // nothing.
        if (pressed) bus_.addCoins(board, twoBoards ? 1 : b->side, 1);
        break;
    case KeyKind::kTest:
        if (pressed)
            bus_.setTest(1, true);
        else
            bus_.releaseTestSeen(1);
        break;
    case KeyKind::kPush:
        if (pressed)
            gpio_.setSwitch(b->index, true);
        else
            gpio_.releaseSeen(b->index);
        break;
    }
    if (open_) writeOutputsLocked();
    return true;
}

// ---- the outputs file ---------------------------------------------------------

void Panel::outputsChanged() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (open_) writeOutputsLocked();
}

// Builds the full text each time and compares it with the last one written, so a call after which
// nothing differs costs no file work.
void Panel::writeOutputsLocked() {
    std::string text = "# The emulated cabinet's outputs.\n";
    char line[160];
    std::snprintf(line, sizeof(line), "led=%u\n", gpio_.led());
    text += line;
    uint32_t boards = bus_.boards();
    std::snprintf(line, sizeof(line), "boards=%u\n", boards);
    text += line;
    for (uint32_t b = 1; b <= boards; ++b) {
        std::snprintf(line, sizeof(line), "board%u.address=%u\nboard%u.outputs=", b, bus_.address(b), b);
        text += line;
        for (uint8_t o : bus_.outputs(b)) {
            std::snprintf(line, sizeof(line), "%02X", o);
            text += line;
        }
        text += "\n";
        uint32_t slots = bus_.config(b).coinSlots;
        for (uint32_t s = 1; s <= slots; ++s) {
            std::snprintf(line, sizeof(line), "board%u.coin%u=%u\n", b, s, bus_.coinCounter(b, s));
            text += line;
        }
    }
    std::snprintf(line, sizeof(line), "control.taken=%u\ncontrol.refused=%u\n", taken_, refused_);
    text += line;
    if (text == written_) return;

    std::string why;
    // written_ moves only on success, so after a failure the next call with the same text tries
    // again. why stays empty on success, which also ends the problem that sayOnce remembers.
    if (replaceStateFile(dir_, kOutputsFile, kOutputsTempFile, text, &why)) written_ = text;
    sayOnce(outputsProblem_, why, "outputs not written");
}

uint32_t Panel::linesTaken() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return taken_;
}

uint32_t Panel::linesRefused() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return refused_;
}

}  // namespace emu
