#include <gtest/gtest.h>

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
        m->getThreadPool()->waitDone(-1);
    }
}

class DecoderTest : public ManagerTest {
protected:
    void SetUp() override {
        ManagerTest::SetUp();
        data = pattern(kOneMiB, 11);
        addLzw("big.lzw", data);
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
        while (f->getState() == File::STATE_DECODING) std::this_thread::yield();
        ASSERT_EQ(f->getState(), File::STATE_LOADED);
        EXPECT_EQ(dest, small);
        if (round % 2 == 0) f->close();
        File::destroy(f);
    }
    pool()->waitDone(-1);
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

TEST_F(DecoderTest, ACancelArrivingAsTheDecodeEndsStillCancels) {
    // With a callback, a cancelled decode is taken off the wait list; the end
    // state must then not be one that waits for the callback forever.
    Bytes small = pattern(3000, 5);
    addLzw("small.lzw", small);
    File f;
    CallbackLog log;
    Bytes dest(small.size());
    ASSERT_TRUE(f.open("pak:small.lzw", true));
    ASSERT_TRUE(f.loadRequest(dest.data(), &CallbackLog::record, &log, 50));
    {
        WorkerHold hold(pool());
        manager->execute();
        manager->execute();
        f.cancel();
    }
    EXPECT_EQ(f.getState(), File::STATE_STOPPED);
    manager->execute();
    EXPECT_TRUE(log.calls.empty());
    EXPECT_TRUE(f.loadRequest(dest.data(), &CallbackLog::record, &log, 50)) << "the file can be queued again";
    finish(manager, f);
    EXPECT_EQ(f.getState(), File::STATE_LOADED);
    EXPECT_EQ(log.calls.size(), 1u);
}

}  // namespace
