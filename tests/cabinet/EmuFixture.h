// A fresh emulated cabinet per test: its own state directory under a
// temporary folder, activated for the cabinet library, with its shell.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cabinet/amBackup.h"
#include "cabinet/amEeprom.h"
#include "cabinet/amLib.h"
#include "cabinet/bcLib.h"
#include "emu/board/Cabinet.h"
#include "emu/shell/Shell.h"

namespace cabinettest {

inline std::string makeTempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/cabinet-XXXXXX";
    if (!mkdtemp(pattern.data())) return std::string();
    return pattern;
}

class EmuFixture : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = makeTempDir();
        ASSERT_FALSE(dir_.empty());
        stateDir_ = dir_ + "/state";
        ASSERT_TRUE(cabinet_.open(stateDir_.c_str()));
        emu::Cabinet::activate(&cabinet_);
        shell_ = std::make_unique<emu::Shell>(cabinet_);
        emu::Shell::activate(shell_.get());
    }

    void TearDown() override {
        amLibExit();
        bcLibExit();
        bcSetLogMask(0);
        // A new start keeps the old interface's slot table (as the channel
        // does); tests sharing a process start from an empty one.
        bcLibInitOld();
        emu::Shell::activate(nullptr);
        emu::Cabinet::activate(nullptr);
        cabinet_.close();
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }

    // Starts the channel on a board that reports the given driver version.
    void startChannel(uint8_t major, uint8_t minor, uint8_t letter = 0, uint8_t build = 0) {
        board().setDriverVersion(major, minor, letter, build);
        ASSERT_EQ(bcLibInit(), 1);
    }

    emu::BaseBoard& board() { return cabinet_.board(); }
    emu::Shell& shell() { return *shell_; }

    std::string dir_;
    std::string stateDir_;
    emu::Cabinet cabinet_;
    std::unique_ptr<emu::Shell> shell_;
};

// The EEPROM and the backup records started on the fresh cabinet, over a
// channel to a board of driver 0.15.
class EepromBackupFixture : public EmuFixture {
protected:
    void SetUp() override {
        EmuFixture::SetUp();
        startChannel(0, 0x15);
        ASSERT_EQ(amEepromInit(), 0);
        ASSERT_EQ(amBackupInit(), 0);
    }

    void TearDown() override {
        amBackupExit();
        amEepromExit();
        EmuFixture::TearDown();
    }

    uint8_t* rom() { return cabinet_.eeprom().bytes(); }
    // size bytes of the EEPROM image from address on.
    std::vector<uint8_t> stored(uint32_t address, uint32_t size) {
        return std::vector<uint8_t>(rom() + address, rom() + address + size);
    }
};

// Polls a command's answer until it is not 0 (no answer yet). Every poll
// moves the board's clock on, so an answer comes within a few; 0 when none
// came within the bound.
template <class Poll>
int32_t pollAnswer(Poll poll) {
    constexpr int kMaxPolls = 100000;
    int32_t r = 0;
    for (int i = 0; i < kMaxPolls && r == 0; ++i) r = poll();
    return r;
}

// Redirects standard error into a temporary file until stop().
class StderrCapture {
public:
    StderrCapture() {
        std::fflush(stderr);
        file_ = std::tmpfile();
        saved_ = dup(2);
        if (file_) dup2(fileno(file_), 2);
    }
    ~StderrCapture() { stop(); }
    std::string stop() {
        std::string out;
        if (saved_ < 0) return out;
        std::fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
        saved_ = -1;
        if (file_) {
            std::rewind(file_);
            char buf[512];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof(buf), file_)) > 0) out.append(buf, n);
            std::fclose(file_);
            file_ = nullptr;
        }
        return out;
    }

private:
    std::FILE* file_ = nullptr;
    int saved_ = -1;
};

}  // namespace cabinettest
