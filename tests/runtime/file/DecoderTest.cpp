#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/runtime/file/FileFixture.h"

namespace {

using namespace filetest;
using corvell::Decoder;

constexpr size_t kOneMiB = 1u << 20;

// Runs frames until the file has left the states of a running request.
void finish(FileManager* m, File& f) {
    for (int i = 0; i < 8; ++i) {
        int32_t s = f.getState();
        if (s != File::STATE_OPEN && s != File::STATE_READING && s != File::STATE_DECODING &&
            s != File::STATE_CALLBACK)
            return;
        m->execute();
        drainPool(m->getThreadPool());
    }
}

class DecoderTest : public ManagerTest {
protected:
    // The holds' hook is in place while the manager's worker runs.
    void SetUp() override {
        DecodeHold::installHook();
        ManagerTest::SetUp();
        data = pattern(kOneMiB, 11);
        addLzw("big.lzw", data);
    }
    void TearDown() override {
        ManagerTest::TearDown();
        DecodeHold::removeHook();
    }
    // Queues the big file's decode behind a held worker, cancels it with the
    // given action, then lets the worker run. Returns the bytes produced.
    size_t cancelledDecode(const std::function<void(File&)>& cancel, int32_t& state) {
        File f;
        EXPECT_TRUE(f.open("pak:big.lzw", true));
        Bytes dest(kOneMiB, 0xAA);
        EXPECT_TRUE(f.loadRequest(dest.data(), nullptr, nullptr, 50));
        {
            WorkerHold hold(pool());
            manager->execute();
            manager->execute();
            EXPECT_EQ(f.getState(), File::STATE_DECODING);
            cancel(f);
        }
        state = f.getState();
        size_t produced = 0;
        while (produced < dest.size() && dest[produced] == data[produced]) ++produced;
        // The bytes after the produced ones were never touched.
        for (size_t i = produced; i < dest.size(); ++i)
            if (dest[i] != 0xAA) return SIZE_MAX;
        return produced;
    }

    Bytes data;
};

TEST_F(DecoderTest, ALargeLzwDecodeCancelledStopsAfterItsFirstStep) {
    int32_t state = 0;
    EXPECT_EQ(cancelledDecode([](File& f) { f.cancel(); }, state), Decoder::kDefaultLimitterBytes);
    EXPECT_EQ(state, File::STATE_STOPPED);
    EXPECT_TRUE(manager->isStoppedAll());
}

TEST_F(DecoderTest, TheStepSizeCanBeChanged) {
    Decoder::setLimitterBytes(65536);
    int32_t state = 0;
    EXPECT_EQ(cancelledDecode([](File& f) { f.cancel(); }, state), 65536u);
    EXPECT_EQ(state, File::STATE_STOPPED);
    Decoder::setLimitterBytes(0);
    EXPECT_EQ(Decoder::_nLimitterBytes, 65536u) << "a step of nothing is ignored";
}

TEST_F(DecoderTest, CancelAllGivesUpRunningDecodes) {
    int32_t state = 0;
    EXPECT_EQ(cancelledDecode([this](File&) { manager->cancelAll(); }, state), Decoder::kDefaultLimitterBytes);
    EXPECT_EQ(state, File::STATE_STOPPED);
    EXPECT_FALSE(Decoder::_bCancelAll) << "cleared when the last decode ended";
}

TEST_F(DecoderTest, TheLastStepIsFollowedByTheLookAtTheWorkersCancel) {
    // One step decodes the whole file; the pool asks its workers to give up
    // while it runs. The look that follows every full step, the last one
    // included, sees that.
    Bytes small = pattern(3000, 3);
    addLzw("small.lzw", small);
    File f;
    Bytes dest(small.size());
    ASSERT_TRUE(f.open("pak:small.lzw", true));
    ASSERT_TRUE(f.loadRequest(dest.data(), nullptr, nullptr, 50));
    {
        DecodeHold hold(f.getDecoder(), DecodeHold::AT_START);
        manager->execute();
        manager->execute();
        ASSERT_TRUE(hold.waitHeld());
        pool()->cancel();
        hold.release();
        drainPool(pool());
    }
    EXPECT_EQ(f.getState(), File::STATE_STOPPED);
    // The pool still serves later requests.
    ASSERT_TRUE(f.loadRequest(dest.data(), nullptr, nullptr, 50));
    finish(manager, f);
    EXPECT_EQ(f.getState(), File::STATE_LOADED);
    EXPECT_EQ(dest, small);
}

TEST_F(DecoderTest, CancelAllWithNothingRunningLeavesLaterDecodesAlone) {
    manager->cancelAll();
    EXPECT_FALSE(Decoder::_bCancelAll);
    File f;
    Bytes dest(kOneMiB);
    ASSERT_TRUE(f.open("pak:big.lzw", true));
    ASSERT_TRUE(f.loadRequest(dest.data(), nullptr, nullptr, 50));
    finish(manager, f);
    EXPECT_EQ(f.getState(), File::STATE_LOADED);
    EXPECT_EQ(dest, data);
}

TEST_F(DecoderTest, DecodesRunOnTheWorkerAndCallbacksOnTheCaller) {
    File f;
    CallbackLog log;
    Bytes dest(kOneMiB);
    ASSERT_TRUE(f.open("pak:big.lzw", true));
    ASSERT_TRUE(f.loadRequest(dest.data(), &CallbackLog::record, &log, 50));
    {
        WorkerHold hold(pool());
        for (int i = 0; i < 4; ++i) manager->execute();
        EXPECT_EQ(f.getState(), File::STATE_DECODING) << "the caller never decodes";
        EXPECT_TRUE(f.getDecoder()->isBusy());
        EXPECT_FALSE(manager->isStoppedAll());
    }
    EXPECT_EQ(f.getState(), File::STATE_CALLBACK);
    EXPECT_TRUE(log.calls.empty());
    manager->execute();
    ASSERT_EQ(log.calls.size(), 1u);
    EXPECT_EQ(log.calls[0].thread, std::this_thread::get_id());
    EXPECT_EQ(f.getState(), File::STATE_LOADED);
    EXPECT_EQ(dest, data);
}

TEST_F(DecoderTest, StopWaitsForTheDecodeToGiveUp) {
    File f;
    CallbackLog log;
    Bytes dest(kOneMiB);
    ASSERT_TRUE(f.open("pak:big.lzw", true));
    ASSERT_TRUE(f.loadRequest(dest.data(), &CallbackLog::record, &log, 50));
    manager->execute();
    manager->execute();
    f.stop();
    EXPECT_EQ(f.getState(), File::STATE_STOPPED);
    EXPECT_FALSE(f.getDecoder()->isBusy());
    EXPECT_EQ(manager->getCallbackWaitList()->getCount(), 0u);
    manager->execute();
    EXPECT_TRUE(log.calls.empty());
}

TEST_F(DecoderTest, StopAllWaitsForEveryDecode) {
    File f[3];
    std::vector<Bytes> dest(3, Bytes(kOneMiB));
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(f[i].open("pak:big.lzw", true));
        ASSERT_TRUE(f[i].loadRequest(dest[static_cast<size_t>(i)].data(), nullptr, nullptr, 50));
    }
    for (int i = 0; i < 4; ++i) manager->execute();
    manager->stopAll();
    EXPECT_TRUE(manager->isStoppedAll());
    for (File& x : f) {
        int32_t s = x.getState();
        EXPECT_TRUE(s == File::STATE_STOPPED || s == File::STATE_LOADED) << s;
        EXPECT_FALSE(x.getDecoder()->isBusy());
    }
    EXPECT_FALSE(Decoder::_bCancelAll);
}

// A file may be closed, or destroyed, as soon as its state says the decode has
// ended; the worker must be done with the file and its decoder by then. Under
// ThreadSanitizer and AddressSanitizer this catches a worker that still
// writes after publishing.
TEST_F(DecoderTest, ClosingTheMomentADecodeEndsIsSafe) {
    Bytes small = pattern(40000, 5);
    addLzw("small.lzw", small);
    for (int round = 0; round < 30; ++round) {
        File* f = File::create();
        ASSERT_NE(f, nullptr);
        Bytes dest(small.size());
        ASSERT_TRUE(f->open("pak:small.lzw", true));
        ASSERT_TRUE(f->loadRequest(dest.data(), nullptr, nullptr, 50));
        manager->execute();
        manager->execute();
        ASSERT_TRUE(spinUntil([f] { return f->getState() != File::STATE_DECODING; }, "the decode"));
        ASSERT_EQ(f->getState(), File::STATE_LOADED);
        EXPECT_EQ(dest, small);
        if (round % 2 == 0) f->close();
        File::destroy(f);
    }
    drainPool(pool());
}

TEST_F(DecoderTest, ClosingWhileDecodingWaitsForTheWorker) {
    for (int round = 0; round < 10; ++round) {
        File f;
        Bytes dest(kOneMiB);
        CallbackLog log;
        ASSERT_TRUE(f.open("pak:big.lzw", true));
        ASSERT_TRUE(f.loadRequest(dest.data(), &CallbackLog::record, &log, 50));
        manager->execute();
        manager->execute();
        f.close();
        EXPECT_EQ(f.getState(), File::STATE_CLOSED);
        EXPECT_EQ(manager->getCallbackWaitList()->getCount(), 0u);
        manager->execute();
        EXPECT_TRUE(log.calls.empty());
    }
    EXPECT_TRUE(manager->isStoppedAll());
}

// The ways to give up a request whose decode is running.
struct CancelWay {
    const char* name;
    void (*cancel)(FileManager*, File&);
    // File::cancel always wins; cancelAll gives up what is still running,
    // and a decode that has published already is delivered.
    bool alwaysWins;
};

const CancelWay kCancelWays[] = {
    {"File::cancel", [](FileManager*, File& f) { f.cancel(); }, true},
    {"FileManager::cancelAll", [](FileManager* m, File&) { m->cancelAll(); }, false},
};

TEST_F(DecoderTest, ACancelArrivingAsTheDecodeEndsStillCancels) {
    // The worker is held after it has produced every byte and taken its last
    // look at the cancel flags, before it publishes: the cancel lands there.
    // With a callback, the file must not then wait for it forever.
    Bytes small = pattern(3000, 5);
    addLzw("small.lzw", small);
    addRawCoded("small.raw", small);
    for (const char* path : {"pak:small.lzw", "pak:small.raw"}) {
        for (const CancelWay& way : kCancelWays) {
            SCOPED_TRACE(std::string(path) + " " + way.name);
            File f;
            CallbackLog log;
            Bytes dest(small.size());
            ASSERT_TRUE(f.open(path, true));
            ASSERT_TRUE(f.loadRequest(dest.data(), &CallbackLog::record, &log, 50));
            {
                DecodeHold hold(f.getDecoder(), DecodeHold::AT_END);
                manager->execute();
                manager->execute();
                ASSERT_TRUE(hold.waitHeld());
                EXPECT_EQ(f.getState(), File::STATE_DECODING);
                EXPECT_EQ(dest, small) << "every byte is there";
                way.cancel(manager, f);
                hold.release();
                drainPool(pool());
            }
            EXPECT_EQ(f.getState(), File::STATE_STOPPED);
            manager->execute();
            EXPECT_TRUE(log.calls.empty());
            EXPECT_EQ(manager->getCallbackWaitList()->getCount(), 0u);
            EXPECT_TRUE(f.loadRequest(dest.data(), &CallbackLog::record, &log, 50)) << "the file can be queued again";
            finish(manager, f);
            EXPECT_EQ(f.getState(), File::STATE_LOADED);
            EXPECT_EQ(log.calls.size(), 1u);
        }
    }
}

// A cancel racing the end of a decode, landing a little later each round
// after the worker, held at the end of its decode, is let go: around the
// moment it decides and publishes. Whatever it meets, the file ends
// cancelled, or (for cancelAll, once the decode had published) loaded through
// its callback: never waiting for a callback that no list delivers.
TEST_F(DecoderTest, ACancelRacingTheEndOfADecodeNeverStrandsTheFile) {
    constexpr int kRounds = 1200;
    constexpr int kLongestDelay = 600;
    Bytes small = pattern(6000, 7);
    addRawCoded("small.raw", small);
    for (int round = 0; round < kRounds; ++round) {
        const CancelWay& way = kCancelWays[round % 2];
        const int delay = (round / 2 * 7) % kLongestDelay;
        File f;
        CallbackLog log;
        Bytes dest(small.size());
        ASSERT_TRUE(f.open("pak:small.raw", true));
        ASSERT_TRUE(f.loadRequest(dest.data(), &CallbackLog::record, &log, 50));
        manager->execute();
        {
            DecodeHold hold(f.getDecoder(), DecodeHold::AT_END);
            manager->execute();
            ASSERT_TRUE(hold.waitHeld());
            hold.release();
            std::atomic<int> spin{0};
            while (spin.fetch_add(1, std::memory_order_relaxed) < delay) {
            }
            way.cancel(manager, f);
            drainPool(pool());
        }
        manager->execute();
        const int32_t s = f.getState();
        SCOPED_TRACE(std::string(way.name) + ", round " + std::to_string(round) + ", state " + std::to_string(s));
        ASSERT_TRUE(s == File::STATE_STOPPED || (!way.alwaysWins && s == File::STATE_LOADED));
        ASSERT_EQ(log.calls.size(), s == File::STATE_LOADED ? 1u : 0u);
        ASSERT_EQ(manager->getCallbackWaitList()->getCount(), 0u);
    }
}

// Whoever sees a decode end (its decoder no longer busy, or no decode left
// running) finds the file's final state: the worker publishes the state
// before it lets go of the decode, and writes nothing after.
TEST_F(DecoderTest, AnEndedDecodeHasPublishedItsState) {
    constexpr int kRounds = 1500;
    Bytes small = pattern(6000, 8);
    addRawCoded("small.raw", small);
    for (int round = 0; round < kRounds; ++round) {
        const bool byCount = round % 2 != 0;
        SCOPED_TRACE(std::string(byCount ? "isStoppedAll" : "isBusy") + ", round " + std::to_string(round));
        File f;
        Bytes dest(small.size());
        ASSERT_TRUE(f.open("pak:small.raw", true));
        ASSERT_TRUE(f.loadRequest(dest.data(), nullptr, nullptr, 50));
        manager->execute();
        corvell::Decoder* decoder = f.getDecoder();
        {
            DecodeHold hold(decoder, DecodeHold::AT_END);
            manager->execute();
            ASSERT_TRUE(hold.waitHeld());
            ASSERT_TRUE(decoder->isBusy());
            hold.release();
            if (byCount) {
                ASSERT_TRUE(spinUntil([] { return Decoder::isStoppedAll(); }, "the decode count to drop"));
            } else {
                ASSERT_TRUE(spinUntil([decoder] { return !decoder->isBusy(); }, "the decoder to end"));
            }
            ASSERT_EQ(f.getState(), File::STATE_LOADED);
            ASSERT_FALSE(decoder->isBusy());
            drainPool(pool());
        }
        EXPECT_EQ(dest, small);
    }
}

}  // namespace
