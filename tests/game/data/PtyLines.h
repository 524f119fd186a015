// Serial lines for the card reader tests: "/dev/tts/0" and "/dev/tts/1" open
// pseudo-terminals whose other ends the test holds, so it can see every byte
// the game sends, answer in pieces or not at all, stop reading, and make the
// line settings fail.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <termios.h>
#include <poll.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "device/serial/SerialLines.h"

namespace cardtest {

using Bytes = std::vector<uint8_t>;

class PtyLines final : public device::SerialLines {
public:
    PtyLines() {
        for (int p = 0; p < 2; ++p) {
            master_[p] = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
            char name[128] = {};
            if (master_[p] < 0 || grantpt(master_[p]) != 0 || unlockpt(master_[p]) != 0 ||
                ptsname_r(master_[p], name, sizeof name) != 0)
                continue;
            path_[p] = name;
            // The test's own end of the line: its settings, and a writer
            // that can fill it.
            own_[p] = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        }
        current() = this;
        device::setSerialSource(&PtyLines::source);
    }
    ~PtyLines() override {
        device::setSerialSource(nullptr);
        current() = nullptr;
        for (int p = 0; p < 2; ++p) {
            if (own_[p] >= 0) ::close(own_[p]);
            if (master_[p] >= 0) ::close(master_[p]);
        }
    }
    bool ok() const { return own_[0] >= 0 && own_[1] >= 0; }

    // Everything the game has sent on the line so far.
    Bytes take(int port) {
        Bytes out;
        uint8_t buf[1024];
        for (;;) {
            ssize_t n = ::read(master_[port], buf, sizeof buf);
            if (n <= 0) break;
            out.insert(out.end(), buf, buf + n);
        }
        return out;
    }
    void put(int port, const Bytes& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::write(master_[port], bytes.data() + done, bytes.size() - done);
            ASSERT_GT(n, 0);
            done += static_cast<size_t>(n);
        }
    }
    // Fills the line towards the reader until it takes no more byte, as
    // when the reader has stopped reading.
    // The kernel moves written bytes on towards the reader a moment later,
    // which makes room again: fill until the line stays full.
    void fill(int port) {
        uint8_t junk[256] = {};
        for (int round = 0; round < 1000; ++round) {
            while (::write(own_[port], junk, sizeof junk) > 0) {
            }
            while (::write(own_[port], junk, 1) > 0) {
            }
            pollfd ready{own_[port], POLLOUT, 0};
            if (::poll(&ready, 1, 200) == 0) return;
        }
        ADD_FAILURE() << "the line to the reader never stayed full";
    }
    termios settings(int port) {
        termios t{};
        EXPECT_EQ(tcgetattr(own_[port], &t), 0);
        return t;
    }

    bool failSettings = false;
    // The settings last asked for: a pseudo-terminal keeps its speed but
    // always has 8 bits without parity.
    termios asked{};
    uint32_t refusedSends = 0;

    int32_t open(const char* path, int32_t flags) override {
        for (int p = 0; p < 2; ++p)
            if (path && std::string(path) == "/dev/tts/" + std::to_string(p))
                return device::realSerialLines().open(path_[p].c_str(), flags);
        return -1;
    }
    int32_t close(int32_t fd) override { return device::realSerialLines().close(fd); }
    int32_t getAttributes(int32_t fd, termios* t) override { return device::realSerialLines().getAttributes(fd, t); }
    int32_t setAttributes(int32_t fd, int32_t when, const termios* t) override {
        if (failSettings) return -1;
        asked = *t;
        return device::realSerialLines().setAttributes(fd, when, t);
    }
    int32_t flush(int32_t fd, int32_t queue) override { return device::realSerialLines().flush(fd, queue); }
    int32_t writableNow(int32_t fd) override {
        int32_t r = device::realSerialLines().writableNow(fd);
        if (r != 1) ++refusedSends;
        return r;
    }
    int32_t readableNow(int32_t fd) override { return device::realSerialLines().readableNow(fd); }
    int32_t read(int32_t fd, void* b, uint32_t n) override { return device::realSerialLines().read(fd, b, n); }
    int32_t write(int32_t fd, const void* b, uint32_t n) override { return device::realSerialLines().write(fd, b, n); }

private:
    static PtyLines*& current() {
        static PtyLines* lines = nullptr;
        return lines;
    }
    static device::SerialLines* source() { return current(); }

    int master_[2] = {-1, -1};
    int own_[2] = {-1, -1};
    std::string path_[2];
};

// A reply frame of the reader: command + 0x1000, length, status, data,
// check byte.
inline Bytes reply(uint16_t command, uint16_t status, const Bytes& data = {}) {
    uint16_t code = static_cast<uint16_t>(command + 0x1000);
    uint16_t length = static_cast<uint16_t>(2 + data.size());
    Bytes r = {static_cast<uint8_t>(code >> 8),   static_cast<uint8_t>(code),
               static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length),
               static_cast<uint8_t>(status >> 8), static_cast<uint8_t>(status)};
    r.insert(r.end(), data.begin(), data.end());
    uint8_t x = 0;
    for (uint8_t b : r) x ^= b;
    r.push_back(x);
    return r;
}

}  // namespace cardtest
