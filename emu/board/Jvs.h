// The JVS link behind the base board and the emulated I/O boards on it.
//
// The boards form a daisy chain: board 1 sits next to the base board, board
// 2 behind it, and so on. Addresses are given by the sense line, so the board
// at the far end takes address 1 and board 1 the highest address. Each board
// answers the JVS protocol (frames with SYNC, escape and SUM; reset, address
// set, identification, revisions, the function list, switch, coin and analog
// inputs, coin counters and general outputs) from the state that the control
// channel and the keyboard set (see Panel.h).
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace emu {

// The JVS bus as the base board sees it.
class JvsLink {
public:
    virtual ~JvsLink() = default;
    // The sense line: 1 every node has an address, 2 no I/O board, 3 a node
    // without an address remains.
    virtual uint32_t sense() = 0;
    // One escaped request frame in, the escaped answer frame out. Returns the
    // answer's length (at most capacity), or 0 when no node answered.
    virtual uint32_t exchange(const uint8_t* request, uint32_t length, uint8_t* answer, uint32_t capacity) = 0;
};

namespace jvs {

constexpr uint8_t kSync = 0xE0;
constexpr uint8_t kMark = 0xD0;
constexpr uint8_t kBroadcast = 0xFF;

// Escapes bytes 1..n-1 of a frame (the SYNC byte stays as it is). The escaped
// length, or 0 when it would pass capacity.
uint32_t escape(const uint8_t* frame, uint32_t n, uint8_t* out, uint32_t capacity);
// The reverse; 0 when the input ends inside an escape or passes capacity.
uint32_t unescape(const uint8_t* in, uint32_t n, uint8_t* out, uint32_t capacity);

// Switch indexes of a player: byte i / 8, bit 7 - i % 8 of the player's
// switch bytes (START is byte 0 bit 7, PUSH1 byte 0 bit 1, PUSH3 byte 1 bit 7).
constexpr uint32_t kStart = 0;
constexpr uint32_t kService = 1;
constexpr uint32_t kUp = 2;
constexpr uint32_t kDown = 3;
constexpr uint32_t kLeft = 4;
constexpr uint32_t kRight = 5;
constexpr uint32_t kPush1 = 6;   // PUSHn is kPush1 + n - 1

// Coin slot conditions, the top two bits of a slot's first report byte.
constexpr uint8_t kCoinNormal = 0;
constexpr uint8_t kCoinJam = 1;
constexpr uint8_t kCoinDisconnected = 2;
constexpr uint8_t kCoinBusy = 3;

}  // namespace jvs

// Side 1 or 2 of the cabinet on a link of boards: the first player of board
// side when there are two boards or more, else player side of board 1.
inline void cabinetSide(uint32_t boards, uint32_t side, uint32_t* board, uint32_t* player) {
    *board = boards >= 2 ? side : 1;
    *player = boards >= 2 ? 1 : side;
}

// What a board is and offers. The defaults satisfy the game's check: two
// players of 16 switches (START, SERVICE, four directions, PUSH1..PUSH10),
// two coin slots, 8 analog channels of 10 bits and 8 general outputs.
struct JvsBoardConfig {
    std::string id = "COURTSIDE;JVS I/O EMULATOR;Ver1.00;2P 16SW 2COIN";
    uint8_t commandRevision = 0x13;
    uint8_t jvsRevision = 0x30;
    uint8_t commVersion = 0x10;
    uint8_t players = 2;
    uint8_t switches = 16;
    uint8_t coinSlots = 2;
    uint8_t analogChannels = 8;
    uint8_t analogBits = 10;
    uint8_t generalOutputs = 8;
};

class JvsBus final : public JvsLink {
public:
    static constexpr uint32_t kMaxBoards = 31;
    static constexpr uint32_t kMaxPlayers = 4;
    static constexpr uint32_t kSwitchBytes = 4;     // per player
    static constexpr uint32_t kMaxSlots = 4;
    static constexpr uint32_t kMaxAnalog = 8;
    static constexpr uint32_t kOutputBytes = 16;    // 128 general outputs
    static constexpr uint16_t kCounterMask = 0x3FFF;

    JvsBus() = default;
    JvsBus(const JvsBus&) = delete;
    JvsBus& operator=(const JvsBus&) = delete;

    // Replaces the chain with count boards of the default kind (at most
    // kMaxBoards), none of them addressed.
    void setBoards(uint32_t count);
    uint32_t boards() const;
    // Boards are counted from 1. false when there is no such board or the
    // configuration asks for more than the board can hold.
    bool configure(uint32_t board, const JvsBoardConfig& config);
    JvsBoardConfig config(uint32_t board) const;
    // A silent board hears everything and answers nothing (a lost link).
    bool setSilent(uint32_t board, bool silent);

    // JvsLink
    uint32_t sense() override;
    uint32_t exchange(const uint8_t* request, uint32_t length, uint8_t* answer, uint32_t capacity) override;

    // Inputs. Players and slots count from 1, channels from 0; switch indexes
    // as in jvs::. false when out of range for the board.
    bool setSwitch(uint32_t board, uint32_t player, uint32_t index, bool on);
    // Holds a switch for the next reports switch reports of its board, then
    // lets it go.
    bool tapSwitch(uint32_t board, uint32_t player, uint32_t index, uint32_t reports);
    bool setTest(uint32_t board, bool on);
    bool tapTest(uint32_t board, uint32_t reports);
    // Let a switch (the TEST switch) go, but one pressed since the board's
    // last switch report stays pressed for the next, so that a press and
    // release between two polls is seen once.
    bool releaseSwitchSeen(uint32_t board, uint32_t player, uint32_t index);
    bool releaseTestSeen(uint32_t board);
    bool addCoins(uint32_t board, uint32_t slot, uint32_t count);
    bool setCoinCondition(uint32_t board, uint32_t slot, uint8_t condition);
    // value is left-aligned: the board reports its top analogBits bits.
    bool setAnalog(uint32_t board, uint32_t channel, uint16_t value);

    // Observation.
    uint8_t address(uint32_t board) const;
    bool switchOn(uint32_t board, uint32_t player, uint32_t index) const;
    bool testOn(uint32_t board) const;
    uint16_t coinCounter(uint32_t board, uint32_t slot) const;
    // The general output bytes, (generalOutputs + 7) / 8 of them; output 1 is
    // bit 7 of the first byte.
    std::vector<uint8_t> outputs(uint32_t board) const;
    // Switch reports the board has given since the chain was set up.
    uint32_t switchReports(uint32_t board) const;
    // Frames the bus has seen and answered.
    uint32_t framesSeen() const;
    uint32_t framesAnswered() const;

    // Called before each exchange (to take in new input) and after one that
    // changed what the boards show (outputs, counters, addresses). Never
    // called with the bus's lock held.
    void setHooks(std::function<void()> beforeExchange, std::function<void()> afterChange);

private:
    struct Tap {
        uint32_t player;   // 0: the TEST switch
        uint32_t index;
        uint32_t reports;
    };
    struct Board {
        JvsBoardConfig config;
        uint8_t address = 0;
        bool silent = false;
        bool test = false;
        uint8_t switches[kMaxPlayers][kSwitchBytes] = {};
        // Pressed since the last switch report.
        uint8_t unseen[kMaxPlayers][kSwitchBytes] = {};
        bool testUnseen = false;
        uint16_t coins[kMaxSlots] = {};
        uint8_t coinCondition[kMaxSlots] = {};
        uint16_t analog[kMaxAnalog] = {};
        uint8_t outputs[kOutputBytes] = {};
        std::vector<Tap> taps;
        uint32_t switchReports = 0;
        std::vector<uint8_t> lastAnswer;
    };

    Board* boardLocked(uint32_t board);
    const Board* boardLocked(uint32_t board) const;
    // Builds the unescaped answer of one board to the commands of frame
    // f[3..n-1); true when something a watcher sees changed.
    bool answerLocked(Board& b, const uint8_t* f, uint32_t n, std::vector<uint8_t>& answer);
    void switchReportedLocked(Board& b);

    mutable std::mutex mutex_;
    std::vector<Board> boards_;
    uint32_t seen_ = 0;
    uint32_t answered_ = 0;
    std::function<void()> before_;
    std::function<void()> after_;
};

}  // namespace emu
