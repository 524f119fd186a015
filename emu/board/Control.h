// The language of the emulated cabinet's control channel: one command a
// line, words separated by blanks, '#' to the end of the line a comment,
// keywords in any case.
//
//   [@B] press P SWITCH          hold a switch of player P (1..) of board B (1..)
//   [@B] release P SWITCH
//   [@B] tap P SWITCH [N]        hold it for the board's next N switch reports (1)
//   [@B] press|release test      the board's TEST switch
//   [@B] tap test [N]
//   [@B] coin SLOT [N]           N coins (1) into slot SLOT (1..)
//   [@B] coin-condition SLOT normal|jam|disconnected|busy
//   [@B] analog CHANNEL VALUE    channel 0..7, VALUE 0..65535 (left-aligned)
//   [@B] silent on|off           the board stops (or starts again) answering
//   dip K on|off                 switch K (1..8) of the main board's switch
//                                byte; 1 and 2 are the base board's push switches
//   dip set VALUE                the whole switch byte, a set bit closed
//   wait N                       hold the following lines back until board 1
//                                has given N more switch reports
//   card S insert NAME           the card readers of sides S (1, 2): put the
//   card S remove                card kept as NAME in the slot, take every
//   card S new NAME              card out, make a blank card of this game (or
//   card S foreign NAME          of another) and put it in, damage a page of
//   card S damage NAME PAGE      a card in the slot, make the reader keep
//   card S silent on|off         silent, answer the next N page writes good
//   card S fail-writes N         without storing them, or answer the next N
//   card S status VALUE N        frames with the status word VALUE
//
// SWITCH: START, SERVICE, UP, DOWN, LEFT, RIGHT, PUSH1 .. PUSH26. NAME: 1 to
// 32 letters, digits, '-' and '_'. Numbers are decimal or 0x hexadecimal.
#pragma once

#include <cstdint>
#include <string_view>

namespace emu {

enum class ControlOp : uint8_t {
    kNone,        // an empty line or a comment
    kPress,
    kRelease,
    kTap,
    kCoin,
    kCoinCondition,
    kAnalog,
    kSilent,
    kDip,
    kDipSet,
    kWait,
    kCardInsert,
    kCardRemove,
    kCardNew,
    kCardForeign,
    kCardDamage,
    kCardSilent,
    kCardFailWrites,
    kCardStatus,
};

constexpr uint32_t kCardSlots = 2;
constexpr uint32_t kCardNameMax = 32;
constexpr uint32_t kCardPageMax = 247;

// Whether a card's name may name its file.
bool validCardName(std::string_view name);

struct ControlCommand {
    ControlOp op = ControlOp::kNone;
    uint32_t board = 1;    // 1..
    uint32_t player = 0;   // 1..; 0 for the TEST switch; the card slot
    uint32_t index = 0;    // switch index, slot, channel, switch bit, card page or status word
    uint32_t value = 0;    // count, reports, condition, analog value, on (1) or off (0), or byte
    std::string_view name; // a card's name: a piece of the line
};

// Parses one line (without its line feed). Returns null when the line is a
// command or empty, else a short text saying what is wrong with it.
const char* parseControlLine(std::string_view line, ControlCommand* out);

// The switch index of a name (START .. PUSH26), or -1.
int32_t controlSwitchIndex(std::string_view name);

// The cabinet's set-up file, "cabinet.conf" in the state directory, read when
// the cabinet opens: one "key = value" a line, '#' comments.
//
//   jvs.boards = N        I/O boards on the JVS link (0..31)
//   dip = VALUE           the main board's switch byte at power-on
//   boardB.id = TEXT      identification of board B
//   boardB.players = N    boardB.switches = N    boardB.coins = N
//   boardB.analog = N     boardB.analog-bits = N    boardB.outputs = N
enum class ConfigKey : uint8_t {
    kNone,   // an empty line or a comment
    kBoards,
    kDip,
    kId,
    kPlayers,
    kSwitches,
    kCoins,
    kAnalog,
    kAnalogBits,
    kOutputs,
};

struct ConfigEntry {
    ConfigKey key = ConfigKey::kNone;
    uint32_t board = 0;        // 1.. for the board keys
    uint32_t value = 0;
    std::string_view text;     // kId: a piece of the line
};

// Parses one line of the set-up file; null, or what is wrong with it.
const char* parseConfigLine(std::string_view line, ConfigEntry* out);

}  // namespace emu
