// Power cuts: a writer process is killed at a random moment while it writes
// duplicated records in a loop, many times over one state directory. After
// each cut every record reads back as either the value being written or the
// one before, never damaged, its primary repaired from the twin when the cut
// hit it.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "cabinet/amBackup.h"
#include "cabinet/amEeprom.h"
#include "cabinet/bcLib.h"
#include "emu/board/Cabinet.h"
#include "tests/cabinet/PowerCutRecords.h"

namespace {

struct Check {
    bool primaryBroken = false;
    bool twinBroken = false;
    int32_t result = -99;
    uint32_t seq = 0;
    bool consistent = false;
    bool primaryGoodAfter = false;
};

class PowerCut : public ::testing::Test {
protected:
    void SetUp() override {
        const char* base = std::getenv("TMPDIR");
        std::string p = std::string(base && *base ? base : "/tmp") + "/powercut-XXXXXX";
        ASSERT_NE(mkdtemp(p.data()), nullptr);
        dir_ = p;
        state_ = dir_ + "/state";
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // Opens the cabinet in this process, checks (and so repairs) a record
    // pair, and closes it again.
    template <uint32_t Size>
    static Check check(const AM_BACKUP_RECORD* pair) {
        Check c;
        alignas(4) uint8_t buffer[Size];
        c.primaryBroken = amBackupRecordRead(&pair[0], buffer) != 0;
        c.twinBroken = amBackupRecordRead(&pair[1], buffer) != 0;
        c.result = amBackupRecordReadDup(pair, buffer);
        c.consistent = powercut::sequenceOf(buffer, Size, &c.seq);
        c.primaryGoodAfter = amBackupRecordRead(&pair[0], buffer) == 0;
        return c;
    }

    template <typename F>
    void withCabinet(F body) {
        emu::Cabinet cabinet;
        ASSERT_TRUE(cabinet.open(state_.c_str()));
        emu::Cabinet::activate(&cabinet);
        ASSERT_EQ(bcLibInit(), 1);
        ASSERT_EQ(amEepromInit(), 0);
        amBackupInit();
        body();
        amBackupExit();
        amEepromExit();
        bcLibExit();
        emu::Cabinet::activate(nullptr);
        cabinet.close();
    }

    // Starts the writer, lets it announce `lines` sequence numbers (plus a
    // short random spin), kills it and returns the last number it announced.
    uint32_t runAndCut(uint32_t lines, uint32_t spinUs) {
        int fds[2];
        EXPECT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        if (pid == 0) {
            dup2(fds[1], 1);
            close(fds[0]);
            close(fds[1]);
            setenv("CABINET_EMU", state_.c_str(), 1);
            execl(POWER_CUT_WRITER, POWER_CUT_WRITER, static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string text;
        uint32_t seen = 0;
        char buf[256];
        while (seen < lines) {
            ssize_t n = read(fds[0], buf, sizeof(buf));
            if (n <= 0) break;
            for (ssize_t i = 0; i < n; ++i) seen += buf[i] == '\n';
            text.append(buf, static_cast<size_t>(n));
        }
        auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(spinUs);
        while (std::chrono::steady_clock::now() < until) {
        }
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer ended on its own: " << status;
        ssize_t n;
        while ((n = read(fds[0], buf, sizeof(buf))) > 0) text.append(buf, static_cast<size_t>(n));
        close(fds[0]);
        // The last complete line.
        if (!text.empty() && text.back() == '\n') text.pop_back();
        size_t at = text.rfind('\n');
        return static_cast<uint32_t>(std::strtoul(text.c_str() + (at == std::string::npos ? 0 : at + 1), nullptr, 10));
    }

    std::string dir_, state_;
};

TEST_F(PowerCut, RecordsReadBackOldOrNewNeverDamaged) {
    // Both records start out written with sequence 0.
    withCabinet([] {
        alignas(4) uint8_t rom[powercut::kEepromSize], ram[powercut::kSramSize];
        powercut::fill(rom, powercut::kEepromSize, 0);
        powercut::fill(ram, powercut::kSramSize, 0);
        ASSERT_EQ(amBackupRecordWriteDup(rom, powercut::eepromPair()), 0);
        ASSERT_EQ(amBackupRecordWriteDup(ram, powercut::sramPair()), 0);
    });

    std::mt19937 random(std::random_device{}());
    const uint32_t kCuts = 60;
    uint32_t repairedPrimaries = 0, brokenTwins = 0, newValues = 0;
    // What each record held at the last check: the writer starts one past
    // the larger of the two.
    uint32_t held[2] = {0, 0};
    for (uint32_t cut = 0; cut < kCuts; ++cut) {
        SCOPED_TRACE(cut);
        const uint32_t first = std::max(held[0], held[1]) + 1;
        uint32_t lines = 1 + random() % 20;
        uint32_t last = runAndCut(lines, random() % 300);
        ASSERT_GE(last, first);
        withCabinet([&] {
            const Check checks[2] = {check<powercut::kEepromSize>(powercut::eepromPair()),
                                     check<powercut::kSramSize>(powercut::sramPair())};
            for (int k = 0; k < 2; ++k) {
                const Check& c = checks[k];
                // Old or new: the value being written when the cut came, or
                // the one before it, which is the record's earlier value when
                // the cut came during the writer's first round.
                const uint32_t old = last > first ? last - 1 : held[k];
                EXPECT_EQ(c.result, 0);
                EXPECT_TRUE(c.consistent);
                EXPECT_TRUE(c.seq == last || c.seq == old)
                    << "record " << k << " read " << c.seq << ", expected " << old << " or " << last;
                EXPECT_TRUE(c.primaryGoodAfter);
                repairedPrimaries += c.primaryBroken;
                brokenTwins += c.twinBroken;
                newValues += c.seq == last;
                held[k] = c.seq;
            }
        });
        if (HasFailure()) break;
    }
    std::printf("%u cuts: %u primaries repaired from their twin, %u twins found broken, %u records held the new value\n",
                kCuts, repairedPrimaries, brokenTwins, newValues);
}

}  // namespace
