/*
 * Puts two emulated readers behind pseudo-terminals, so the game talks to them through ordinary
 * serial calls. open() starts the terminals and a thread on first use and gives the game a slave
 * side; the thread reads the masters, feeds the CardReaders and writes their answers back. Slot
 * and test calls reach the same readers from other threads, with mutex_ guarding all of that
 * shared state. Changes of a slot between empty and occupied are passed to the lock switch after
 * mutex_ is released, and settle() waits until the thread has caught up with the lines.
 */
#include "emu/cardrw/CardReaders.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "emu/board/Cabinet.h"
#include "emu/board/Jvs.h"

namespace emu {
namespace {

constexpr uint32_t kLockSwitch = jvs::kPush1 + 3;
constexpr auto kSettleLimit = std::chrono::seconds(10);

// Guards the three variables below, apart from each object's own mutex_. active() can take mutex_
// while holding this one, through attach(), so this one must not be taken with mutex_ held.
std::mutex g_activeMutex;
CardReaders* g_activated = nullptr;
CardReaders* g_fromEnvironment = nullptr;
bool g_environmentTried = false;

// Leaves -1 behind, so closing the same variable again does nothing.
void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

CardReaders::CardReaders(std::string stateDir) : dir_(std::move(stateDir)) {}

CardReaders::~CardReaders() {
    {
        // First stop active() from handing this object out, then let go of the cabinet, then end
        // the thread.
        std::lock_guard<std::mutex> lock(g_activeMutex);
        if (g_activated == this) g_activated = nullptr;
    }
    detach();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
        // The byte ends a poll that has no timeout. Since stop_ is set under the same lock, the
        // thread sees it either before it polls or right after waking.
        if (wake_[1] >= 0) (void)!::write(wake_[1], "x", 1);
    }
    // Joined without mutex_, which the thread needs to reach its check of stop_. The descriptors
    // are closed afterwards because the thread polls them.
    if (thread_.joinable()) thread_.join();
    for (uint32_t port = 0; port < kPorts; ++port) {
        closeFd(master_[port]);
        closeFd(slave_[port]);
    }
    closeFd(wake_[0]);
    closeFd(wake_[1]);
}

void CardReaders::attach(Cabinet& cabinet) {
    JvsBus* bus = &cabinet.jvs();
    // The callback keeps a plain pointer to the cabinet's bus, so detach() has to come before the
    // cabinet goes away. Sides count from 0 here and from 1 for cabinetSide. setLockSwitch() takes
    // mutex_ itself, hence the lock further down.
    setLockSwitch([bus](uint32_t side, bool closed) {
        uint32_t board, player;
        cabinetSide(bus->boards(), side + 1, &board, &player);
        bus->setSwitch(board, player, kLockSwitch, closed);
    });
    cabinet.panel().setCardSlots(this);
    std::lock_guard<std::mutex> lock(mutex_);
    cabinet_ = &cabinet;
}

void CardReaders::detach() {
    Cabinet* cabinet;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Taken and cleared under the lock, so a second detach() finds nothing to do.
        cabinet = cabinet_;
        cabinet_ = nullptr;
        lockSwitch_ = nullptr;
    }
    if (cabinet) cabinet->panel().setCardSlots(nullptr);
}

void CardReaders::setLockSwitch(std::function<void(uint32_t, bool)> lockSwitch) {
    std::lock_guard<std::mutex> lock(mutex_);
    lockSwitch_ = std::move(lockSwitch);
}

// Can be called again at no cost: once started it returns true. open() relies on that.
bool CardReaders::start() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (started_) return true;
    // Nonblocking at both ends: the thread can empty the pipe without getting stuck, and a wake-up
    // written to a full pipe may fail harmlessly, as bytes are already waiting there.
    if (::pipe2(wake_, O_NONBLOCK | O_CLOEXEC) != 0) return false;
    for (uint32_t port = 0; port < kPorts; ++port) {
        int m = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        char name[128];
        if (m < 0 || ::grantpt(m) != 0 || ::unlockpt(m) != 0 || ::ptsname_r(m, name, sizeof name) != 0) {
            if (m >= 0) ::close(m);
            break;
        }
        master_[port] = m;
        slavePath_[port] = name;
        // Kept open for the life of the object. It lets lineRateLocked() read the settings the
        // game makes, which belong to the terminal and not to one descriptor, and it keeps the
        // master usable while the game has the line closed.
        slave_[port] = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        // Raw mode also turns off echo, which would send the readers' answers back to them as
        // commands. 9600 is the rate a CardReader starts with.
        termios t;
        if (slave_[port] < 0 || ::tcgetattr(slave_[port], &t) != 0) break;
        // Raw until the game sets the line up.
        ::cfmakeraw(&t);
        ::cfsetispeed(&t, B9600);
        ::cfsetospeed(&t, B9600);
        ::tcsetattr(slave_[port], TCSANOW, &t);
    }
    bool ok = slave_[0] >= 0 && slave_[1] >= 0;
    if (!ok) {
        // Everything made so far is closed and started_ stays false, so a later call can try again
        // from the beginning.
        for (uint32_t port = 0; port < kPorts; ++port) {
            closeFd(master_[port]);
            closeFd(slave_[port]);
        }
        closeFd(wake_[0]);
        closeFd(wake_[1]);
        return false;
    }
    started_ = true;
    thread_ = std::thread([this] { run(); });
    return true;
}

void CardReaders::run() {
    for (;;) {
        pollfd fds[kPorts + 1];
        {
            // The lock is held to look at shared state but not during poll, which may wait for as
            // long as the line is quiet.
            std::lock_guard<std::mutex> lock(mutex_);
            if (stop_) return;
            for (uint32_t port = 0; port < kPorts; ++port) fds[port] = pollfd{master_[port], POLLIN, 0};
            fds[kPorts] = pollfd{wake_[0], POLLIN, 0};
        }
        if (::poll(fds, kPorts + 1, -1) < 0 && errno != EINTR) return;
        std::lock_guard<std::mutex> lock(mutex_);
        if (stop_) return;
        // The lock is held from here to the notification, so no request can be counted between the
        // reading of the lines and the report that they were read.
        uint64_t asked = asked_;
        char drop[64];
        while (::read(wake_[0], drop, sizeof drop) > 0) {
        }
        // A read of the master takes in whatever the game wrote before it,
        // so the lines are read out whether poll saw them or not.
        for (uint32_t port = 0; port < kPorts; ++port) drainLocked(port);
        answered_ = asked;
        served_.notify_all();
    }
}

// The speed now set on the game's side. Others give 0, which matches neither rate CHANGE_BAUDRATE
// can set, so the reader takes the bytes as noise. The caller holds mutex_.
uint32_t CardReaders::lineRateLocked(uint32_t port) {
    termios t;
    if (::tcgetattr(slave_[port], &t) != 0) return 0;
    speed_t s = ::cfgetispeed(&t);
    return s == B9600 ? 9600 : s == B38400 ? 38400 : 0;
}

// Reads until the nonblocking master has nothing left. The speed is looked up for each piece read,
// and the answers to all pieces are written together at the end. The caller holds mutex_.
void CardReaders::drainLocked(uint32_t port) {
    uint8_t buf[512];
    std::vector<uint8_t> replies;
    for (;;) {
        ssize_t n = ::read(master_[port], buf, sizeof buf);
        if (n <= 0) break;
        readers_[port].receive(buf, static_cast<uint32_t>(n), lineRateLocked(port), &replies);
    }
    size_t put = 0;
    // A write may take part of the answers: if 16 of 23 bytes go out, the next one starts at byte
    // 16.
    while (put < replies.size()) {
        ssize_t n = ::write(master_[port], replies.data() + put, replies.size() - put);
        // A line whose reader on the game's side has stopped reading loses
        // what does not fit.
        if (n <= 0) break;
        put += static_cast<size_t>(n);
    }
}

// Waits until a full pass over the lines has begun and ended after this call. With asked_ at 4 the
// ticket is 5, and any pass that reports 5 or more will do, so one pass can serve several waiters.
// Returns false after the time limit, and true at once when nothing was started.
bool CardReaders::settle() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!started_) return true;
    uint64_t ticket = ++asked_;
    (void)!::write(wake_[1], "x", 1);
    return served_.wait_for(lock, kSettleLimit, [&] { return answered_ >= ticket || stop_; });
}

// ---- the slots -------------------------------------------------------------------

void CardReaders::lockChanged(uint32_t side, bool wasEmpty) {
    // The callback is copied under the lock and called without it, so it is free to call back into
    // this object.
    std::function<void(uint32_t, bool)> lockSwitch;
    bool empty;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        empty = readers_[side].empty();
        lockSwitch = lockSwitch_;
    }
    // A second card going into an occupied slot changes nothing here; the switch closes with the
    // first card and opens when the slot is emptied.
    if (lockSwitch && empty != wasEmpty) lockSwitch(side, !empty);
}

// Returns null on success or a fixed message for the user; the details of a file that cannot be
// used go to stderr.
const char* CardReaders::insert(uint32_t side, std::string_view name) {
    if (side >= kPorts) return "no such card slot";
    if (!validCardName(name)) return "bad card name";
    bool wasEmpty;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Both slots are checked, since two images of one file would overwrite each other's
        // changes.
        if (readers_[0].holds(name) || readers_[1].holds(name)) return "the card is in a slot already";
        if (readers_[side].full()) return "the slot holds two cards already";
        std::string why;
        int fd = openCardFile(dir_, name, false, nullptr, &why);
        CardImage image;
        if (fd < 0 || !readCardFile(fd, &image)) {
            if (fd >= 0) ::close(fd);
            std::fprintf(stderr, "emu: card %.*s: %s\n", static_cast<int>(name.size()), name.data(),
                         why.empty() ? "cannot read it" : why.c_str());
            return "no such card";
        }
        wasEmpty = readers_[side].empty();
        // The descriptor now belongs to the reader, which writes changes through it and closes it
        // when the card leaves.
        readers_[side].insert(name, image, fd);
    }
    lockChanged(side, wasEmpty);
    return nullptr;
}

// Takes out all cards of the slot together. An empty slot is no error and leaves the lock switch
// alone.
const char* CardReaders::remove(uint32_t side) {
    if (side >= kPorts) return "no such card slot";
    bool wasEmpty;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        wasEmpty = readers_[side].empty();
        readers_[side].removeAll();
    }
    lockChanged(side, wasEmpty);
    return nullptr;
}

const char* CardReaders::newCard(uint32_t side, std::string_view name, bool foreign) {
    if (side >= kPorts) return "no such card slot";
    if (!validCardName(name)) return "bad card name";
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Checked before the file is made, so a full slot does not leave a new card file behind.
        if (readers_[side].full()) return "the slot holds two cards already";
        std::string why;
        CardImage image = blankCard(name, foreign);
        int fd = openCardFile(dir_, name, true, &image, &why);
        if (fd < 0) {
            std::fprintf(stderr, "emu: card %.*s: %s\n", static_cast<int>(name.size()), name.data(), why.c_str());
            return "cannot make the card";
        }
        ::close(fd);
    }
    // The new file is opened afresh, through the same checks as an old card. insert() takes mutex_
    // itself, so the lock above has to be gone by now.
    return insert(side, name);
}

const char* CardReaders::damage(uint32_t side, std::string_view name, uint32_t page) {
    if (side >= kPorts) return "no such card slot";
    std::lock_guard<std::mutex> lock(mutex_);
    // A page out of range gets the same message as a card that is not there.
    return readers_[side].damage(name, page) ? nullptr : "no such card in the slot";
}

// While silent, bytes are still read from the line but lost, so nothing is answered late once the
// reader speaks again.
void CardReaders::setSilent(uint32_t side, bool silent) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (side < kPorts) readers_[side].setSilent(silent);
}

// The count replaces what was left of an earlier one, so 0 ends the failures.
void CardReaders::failWrites(uint32_t side, uint32_t count) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (side < kPorts) readers_[side].failWrites(count);
}

void CardReaders::answerStatus(uint32_t side, uint16_t status, uint32_t count) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (side < kPorts) readers_[side].answerStatus(status, count);
}

// Changes the reader's side alone; until the game sets its line to the same speed, what it sends
// is noise.
void CardReaders::setRate(uint32_t side, uint32_t baud) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (side < kPorts) readers_[side].setRate(baud);
}

uint32_t CardReaders::rate(uint32_t side) {
    std::lock_guard<std::mutex> lock(mutex_);
    return side < kPorts ? readers_[side].rate() : 0;
}

bool CardReaders::cardImage(uint32_t side, std::string_view name, CardImage* out) {
    std::lock_guard<std::mutex> lock(mutex_);
    return side < kPorts && out && readers_[side].image(name, out);
}

// A copy, so the thread can go on logging. Call settle() first to be sure that commands just
// written are in it.
std::vector<CardReader::Command> CardReaders::commands(uint32_t side) {
    std::lock_guard<std::mutex> lock(mutex_);
    return side < kPorts ? readers_[side].commands() : std::vector<CardReader::Command>{};
}

void CardReaders::clearCommands(uint32_t side) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (side < kPorts) readers_[side].clearCommands();
}

const char* CardReaders::cardCommand(const ControlCommand& c) {
    // Players count from 1 and slots from 0: player 2 has slot 1.
    if (c.player < 1 || c.player > kPorts) return "no such card slot";
    uint32_t side = c.player - 1;
    switch (c.op) {
    case ControlOp::kCardInsert: return insert(side, c.name);
    case ControlOp::kCardRemove: return remove(side);
    case ControlOp::kCardNew: return newCard(side, c.name, false);
    case ControlOp::kCardForeign: return newCard(side, c.name, true);
    // The index field is the page here, but the status to answer with under kCardStatus, where its
    // low 16 bits count.
    case ControlOp::kCardDamage: return damage(side, c.name, c.index);
    case ControlOp::kCardSilent: setSilent(side, c.value != 0); return nullptr;
    case ControlOp::kCardFailWrites: failWrites(side, c.value); return nullptr;
    case ControlOp::kCardStatus: answerStatus(side, static_cast<uint16_t>(c.index), c.value); return nullptr;
    default: return "not a card command";
    }
}

// ---- the lines -------------------------------------------------------------------

int32_t CardReaders::open(const char* path, int32_t flags) {
    int32_t port = -1;
    for (uint32_t p = 0; p < kPorts; ++p)
        if (path && std::strcmp(path, kLinePath[p]) == 0) port = static_cast<int32_t>(p);
    // A null path ends here too, as no line was matched.
    if (port < 0) {
        errno = ENOENT;
        return -1;
    }
    if (!start()) return -1;
    std::string slave;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        slave = slavePath_[port];
    }
    // The game gets a descriptor of the real terminal, which is why the calls below can go
    // straight to the real serial lines. O_NOCTTY keeps it from becoming the process's controlling
    // terminal.
    return device::realSerialLines().open(slave.c_str(), flags | O_NOCTTY);
}

int32_t CardReaders::close(int32_t fd) { return device::realSerialLines().close(fd); }
int32_t CardReaders::getAttributes(int32_t fd, termios* settings) {
    return device::realSerialLines().getAttributes(fd, settings);
}
int32_t CardReaders::setAttributes(int32_t fd, int32_t when, const termios* settings) {
    return device::realSerialLines().setAttributes(fd, when, settings);
}
int32_t CardReaders::flush(int32_t fd, int32_t queue) { return device::realSerialLines().flush(fd, queue); }
int32_t CardReaders::writableNow(int32_t fd) { return device::realSerialLines().writableNow(fd); }
int32_t CardReaders::readableNow(int32_t fd) { return device::realSerialLines().readableNow(fd); }
int32_t CardReaders::read(int32_t fd, void* buffer, uint32_t length) {
    return device::realSerialLines().read(fd, buffer, length);
}
int32_t CardReaders::write(int32_t fd, const void* buffer, uint32_t length) {
    return device::realSerialLines().write(fd, buffer, length);
}

// ---- the active readers -----------------------------------------------------------

void CardReaders::activate(CardReaders* readers) {
    {
        std::lock_guard<std::mutex> lock(g_activeMutex);
        g_activated = readers;
    }
    // Registers a function instead of the object, so a later activate() or the destructor changes
    // what it finds. After activate(nullptr) it falls back to the readers from the environment.
    device::setSerialSource(&CardReaders::activeLines);
}

// Explicitly activated readers win. Otherwise the environment is consulted once, and an unset or
// empty variable is remembered as well, so setting it later has no effect. The result may be null.
CardReaders* CardReaders::active() {
    std::lock_guard<std::mutex> lock(g_activeMutex);
    if (g_activated) return g_activated;
    if (!g_environmentTried) {
        g_environmentTried = true;
        const char* dir = std::getenv("CABINET_EMU");
        if (dir && *dir) {
            g_fromEnvironment = new CardReaders(dir);
            if (g_fromEnvironment)
                if (Cabinet* cabinet = Cabinet::active()) g_fromEnvironment->attach(*cabinet);
        }
    }
    return g_fromEnvironment;
}

device::SerialLines* CardReaders::activeLines() { return active(); }

}  // namespace emu
