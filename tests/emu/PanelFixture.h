// A fresh state directory for an emulated cabinet, with helpers to write its
// files, read its outputs and talk to its JVS boards.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "emu/board/Cabinet.h"

namespace emutest {

using Bytes = std::vector<uint8_t>;

class PanelFiles : public ::testing::Test {
protected:
    // mkdtemp fills in the X's of the string in place, so each test gets a directory of its own
    // and dir_ is copied only after the call. TMPDIR is used when it is set, else /tmp.
    void SetUp() override {
        std::string pattern = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/panel-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        state_ = dir_ + "/state";
        std::filesystem::create_directory(state_);
    }
    // The error_code overload keeps a failed removal from throwing out of the teardown.
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    void write(const std::string& name, const std::string& text) {
        std::ofstream f(state_ + "/" + name, std::ios::binary | std::ios::trunc);
        f << text;
    }
    // Unlike write(), this keeps what the control file already holds, so a test can send further
    // text to it.
    void append(const std::string& text) {
        std::ofstream f(state_ + "/control", std::ios::binary | std::ios::app);
        f << text;
    }
    std::map<std::string, std::string> outputs() {
        std::map<std::string, std::string> out;
        std::ifstream f(state_ + "/outputs");
        std::string line;
        while (std::getline(f, line)) {
            // The split is at the first '=', so a value may hold more of them. A name that occurs
            // twice keeps its last value, and a missing file gives an empty map.
            size_t eq = line.find('=');
            if (line.empty() || line[0] == '#' || eq == std::string::npos) continue;
            out[line.substr(0, eq)] = line.substr(eq + 1);
        }
        return out;
    }
    // Sends one frame to the cabinet's boards; the unescaped answer.
    Bytes exchange(emu::Cabinet& cab, uint8_t node, const Bytes& commands) {
        // The length byte counts the commands plus the checksum. Commands F0 D9 to node FF give E0
        // FF 03 F0 D9 CB.
        Bytes f{0xE0, node, static_cast<uint8_t>(commands.size() + 1)};
        f.insert(f.end(), commands.begin(), commands.end());
        uint8_t sum = 0;
        // The sum starts at the node byte, leaving out E0, and wraps at 256.
        for (size_t i = 1; i < f.size(); ++i) sum = static_cast<uint8_t>(sum + f[i]);
        f.push_back(sum);
        uint8_t wire[600], answer[256], back[256];
        uint32_t n = emu::jvs::escape(f.data(), static_cast<uint32_t>(f.size()), wire, sizeof(wire));
        uint32_t m = cab.jvs().exchange(wire, n, answer, sizeof(answer));
        uint32_t k = m ? emu::jvs::unescape(answer, m, back, sizeof(back)) : 0;
        return Bytes(back, back + k);
    }
    // After the reset broadcast, boards get the addresses 1, 2, 3 and so on until the sense line
    // no longer reads 3.
    void address(emu::Cabinet& cab) {
        exchange(cab, 0xFF, {0xF0, 0xD9});
        for (uint8_t n = 1; cab.jvs().sense() == 3; ++n) exchange(cab, 0xFF, {0xF1, n});
    }

    std::string dir_;
    std::string state_;
};

}  // namespace emutest
