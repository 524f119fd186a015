// A stand-in for the kernel's joystick nodes: which paths exist, their
// device numbers, the driver's answers and the event bytes each read gives.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "src/system/Joystick.h"

namespace inputtest {

struct FakeNode {
    uint64_t rdev = 0;
    bool opens = true;
    int32_t axes = 2;      // -1: the request fails
    int32_t buttons = 12;  // -1: the request fails
    std::string name;      // empty: the request fails
    bool unterminatedName = false;   // the answer fills all 128 bytes
    std::deque<std::vector<uint8_t>> reads;
    bool endless = false;  // every read returns a full buffer of zeros
    int32_t overReport = 0;   // added to what a read reports
};

class FakeJoysticks final : public JoystickDeviceAccess {
public:
    std::map<std::string, FakeNode> nodes;
    std::map<int32_t, std::string> open_;
    int32_t next = 100;
    int32_t openCount = 0;
    uint32_t readCalls = 0;

    FakeNode& node(int n) { return nodes["/dev/input/js" + std::to_string(n)]; }

    int32_t stat(const char* path, uint64_t* rdev) override {
        auto it = nodes.find(path);
        if (it == nodes.end()) return -1;
        *rdev = it->second.rdev;
        return 0;
    }
    int32_t open(const char* path) override {
        auto it = nodes.find(path);
        if (it == nodes.end() || !it->second.opens) return -1;
        ++openCount;
        open_[next] = path;
        return next++;
    }
    void close(int32_t fd) override {
        open_.erase(fd);
    }
    void setNonBlocking(int32_t) override {}
    int32_t getAxes(int32_t fd, uint8_t* value) override {
        FakeNode& n = nodes[open_[fd]];
        if (n.axes < 0) return -1;
        *value = static_cast<uint8_t>(n.axes);
        return 0;
    }
    int32_t getButtons(int32_t fd, uint8_t* value) override {
        FakeNode& n = nodes[open_[fd]];
        if (n.buttons < 0) return -1;
        *value = static_cast<uint8_t>(n.buttons);
        return 0;
    }
    int32_t getName(int32_t fd, char* name, uint32_t length) override {
        FakeNode& n = nodes[open_[fd]];
        if (n.unterminatedName) {
            std::memset(name, 'A', length);
            return static_cast<int32_t>(length);
        }
        if (n.name.empty()) return -1;
        uint32_t k = static_cast<uint32_t>(n.name.size()) + 1 < length ? static_cast<uint32_t>(n.name.size()) + 1 : length;
        std::memcpy(name, n.name.c_str(), k);
        return static_cast<int32_t>(k);
    }
    int32_t read(int32_t fd, void* buffer, uint32_t length) override {
        ++readCalls;
        FakeNode& n = nodes[open_[fd]];
        if (n.endless) {
            std::memset(buffer, 0, length);
            return static_cast<int32_t>(length);
        }
        if (n.reads.empty()) return -1;
        std::vector<uint8_t> chunk = n.reads.front();
        n.reads.pop_front();
        uint32_t k = chunk.size() < length ? static_cast<uint32_t>(chunk.size()) : length;
        if (k > 0) std::memcpy(buffer, chunk.data(), k);
        return static_cast<int32_t>(k) + n.overReport;
    }
};

// One event as the driver sends it: time, value, type, number.
inline std::vector<uint8_t> event(uint8_t type, uint8_t number, int16_t value) {
    std::vector<uint8_t> e(8, 0);
    std::memcpy(e.data() + 4, &value, 2);
    e[6] = type;
    e[7] = number;
    return e;
}

inline std::vector<uint8_t> events(std::initializer_list<std::vector<uint8_t>> list) {
    std::vector<uint8_t> out;
    for (const auto& e : list) out.insert(out.end(), e.begin(), e.end());
    return out;
}

}  // namespace inputtest
