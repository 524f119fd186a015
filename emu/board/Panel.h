// The emulated cabinet's panel: what a person or a test does to the cabinet
// and what it shows back, through files of the state directory.
//
//   "cabinet.conf"  read when the cabinet opens (set-up, see Control.h);
//   "control"       the control channel: command lines (Control.h) that the
//                   cabinet takes in as they are appended, from the start of
//                   the file each time the cabinet opens; a file that is
//                   replaced or shortened is read again from its start;
//   "outputs"       what the cabinet shows: the LED, each board's address,
//                   general outputs and coin counters, and how many control
//                   lines were taken in and refused; rewritten whole (by
//                   rename of "outputs.new") whenever any of it changes.
//
// None of them is read or written through a symbolic link.
//
// Keys reach it from the window (keyEvent) when there is a display.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>

#include "emu/board/Control.h"

namespace emu {

class JvsBus;
class Gpio;

// What takes the control channel's card lines: the card readers.
class CardSlots {
public:
    // Null, or what was wrong with the command.
    virtual const char* cardCommand(const ControlCommand& command) = 0;

protected:
    ~CardSlots() = default;
};

class Panel {
public:
    static constexpr const char* kConfigFile = "cabinet.conf";
    static constexpr const char* kControlFile = "control";
    static constexpr const char* kOutputsFile = "outputs";
    static constexpr const char* kOutputsTempFile = "outputs.new";
    static constexpr uint32_t kMaxLine = 512;
    static constexpr uint32_t kMaxConfig = 64 * 1024;

    // X11 key symbols of the key map.
    enum Key : uint32_t {
        kKey0 = 0x30, kKey1 = 0x31, kKey2 = 0x32, kKey5 = 0x35, kKey6 = 0x36, kKey9 = 0x39,
        kKeyA = 0x61, kKeyC = 0x63, kKeyD = 0x64, kKeyF = 0x66, kKeyG = 0x67, kKeyQ = 0x71,
        kKeyR = 0x72, kKeyS = 0x73, kKeyV = 0x76, kKeyW = 0x77, kKeyX = 0x78, kKeyZ = 0x7A,
        kKeyLeft = 0xFF51, kKeyUp = 0xFF52, kKeyRight = 0xFF53, kKeyDown = 0xFF54,
        kKeyF2 = 0xFFBF, kKeyF5 = 0xFFC2, kKeyF6 = 0xFFC3,
    };

    Panel(JvsBus& bus, Gpio& gpio);
    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;

    // Reads the set-up file and sets the boards up (defaultBoards of them
    // when it does not say), then writes the outputs file.
    bool open(const std::string& stateDir, uint32_t defaultBoards);
    void close();

    // Takes in the control lines appended since the last call.
    void poll();
    // Runs one command line at once (a wait is not held); null or what was
    // wrong with it.
    const char* execute(std::string_view line);
    // A key went down or up; true when the key map has it.
    bool key(uint32_t keysym, bool pressed);
    // Something the outputs file shows may have changed.
    void outputsChanged();
    // Where the card lines go (null: they are refused).
    void setCardSlots(CardSlots* slots);

    uint32_t linesTaken() const;
    uint32_t linesRefused() const;

private:
    const char* applyLocked(const ControlCommand& c);
    void readControlLocked();
    void runPendingLocked();
    void takeLineLocked(std::string_view line);
    void writeOutputsLocked();
    void readConfigLocked(uint32_t defaultBoards);

    JvsBus& bus_;
    Gpio& gpio_;
    CardSlots* cards_ = nullptr;
    mutable std::mutex mutex_;
    bool open_ = false;
    std::string dir_;

    // The control file as read so far.
    uint64_t inode_ = 0;
    uint64_t offset_ = 0;
    std::string partial_;
    bool skipping_ = false;   // inside a line too long to keep
    std::deque<std::string> pending_;
    bool waiting_ = false;
    uint32_t waitFrom_ = 0;
    uint32_t waitFor_ = 0;
    uint32_t lineNumber_ = 0;
    uint32_t taken_ = 0;
    uint32_t refused_ = 0;

    std::string written_;
    // What was last said about a file that could not be used, so that it
    // is said once.
    std::string controlProblem_;
    std::string outputsProblem_;
};

}  // namespace emu
