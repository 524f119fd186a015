// The emulated card reader/writers of the two cabinet sides, each on a
// pseudo-terminal served by one thread of their own. Under emulation they
// stand in for the serial lines "/dev/tts/0" and "/dev/tts/1": opening one
// opens the pseudo-terminal's device, and everything else the game does to
// the line works on it as on the real port. The cards are files of the state
// directory (CardFile.h); putting a card in closes the side's card lock
// switch (PUSH4 of the side's player on the JVS board) and taking the last
// one out opens it. The control channel's card lines (Control.h) arrive
// through cardCommand.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "device/serial/SerialLines.h"
#include "emu/board/Panel.h"
#include "emu/cardrw/CardReader.h"

namespace emu {

class Cabinet;

class CardReaders final : public device::SerialLines, public CardSlots {
public:
    static constexpr uint32_t kPorts = 2;
    static constexpr const char* kLinePath[kPorts] = {"/dev/tts/0", "/dev/tts/1"};

    // Cards are kept in stateDir's card folder.
    explicit CardReaders(std::string stateDir);
    ~CardReaders();
    CardReaders(const CardReaders&) = delete;
    CardReaders& operator=(const CardReaders&) = delete;

    // Takes the cabinet's card lines and drives its lock switches; detach
    // before either goes.
    void attach(Cabinet& cabinet);
    void detach();
    // Called with the side (0 or 1) whenever its slot turns full or empty.
    void setLockSwitch(std::function<void(uint32_t side, bool closed)> lockSwitch);

    // Makes the pseudo-terminals and starts the thread (also the first open
    // does); false when the system gives no pseudo-terminal.
    bool start();
    // Returns once every byte written to the lines before the call has been
    // answered, or false after a few seconds with the thread stuck.
    bool settle();

    // The card commands, per side (0 or 1); null or what was wrong.
    const char* insert(uint32_t side, std::string_view name);
    const char* remove(uint32_t side);
    const char* newCard(uint32_t side, std::string_view name, bool foreign);
    const char* damage(uint32_t side, std::string_view name, uint32_t page);
    void setSilent(uint32_t side, bool silent);
    void failWrites(uint32_t side, uint32_t count);
    void answerStatus(uint32_t side, uint16_t status, uint32_t count);
    void setRate(uint32_t side, uint32_t baud);
    uint32_t rate(uint32_t side);
    bool cardImage(uint32_t side, std::string_view name, CardImage* out);
    std::vector<CardReader::Command> commands(uint32_t side);
    void clearCommands(uint32_t side);

    // CardSlots
    const char* cardCommand(const ControlCommand& command) override;

    // SerialLines: "/dev/tts/0" and "/dev/tts/1" open the pseudo-terminals;
    // any other path does not open.
    int32_t open(const char* path, int32_t flags) override;
    int32_t close(int32_t fd) override;
    int32_t getAttributes(int32_t fd, termios* settings) override;
    int32_t setAttributes(int32_t fd, int32_t when, const termios* settings) override;
    int32_t flush(int32_t fd, int32_t queue) override;
    int32_t writableNow(int32_t fd) override;
    int32_t readableNow(int32_t fd) override;
    int32_t read(int32_t fd, void* buffer, uint32_t length) override;
    int32_t write(int32_t fd, const void* buffer, uint32_t length) override;

    // The readers the serial source hands out: the activated ones, else
    // those of CABINET_EMU's state directory (made on first use, attached to
    // the active cabinet). activate installs the source.
    static void activate(CardReaders* readers);
    static CardReaders* active();
    static device::SerialLines* activeLines();

private:
    void run();
    void drainLocked(uint32_t port);
    uint32_t lineRateLocked(uint32_t port);
    void lockChanged(uint32_t side, bool wasEmpty);

    const std::string dir_;
    std::mutex mutex_;
    std::condition_variable served_;
    CardReader readers_[kPorts];
    int master_[kPorts] = {-1, -1};
    int slave_[kPorts] = {-1, -1};   // keeps each line up and shows its settings
    std::string slavePath_[kPorts];
    int wake_[2] = {-1, -1};
    bool started_ = false;
    bool stop_ = false;
    uint64_t asked_ = 0;
    uint64_t answered_ = 0;
    std::thread thread_;
    std::function<void(uint32_t, bool)> lockSwitch_;
    Cabinet* cabinet_ = nullptr;
};

}  // namespace emu
