/*
 * Runs queued file requests frame by frame and checks their order, their cancellation, their
 * failures and their callbacks. A call of execute starts or finishes reads and delivers callbacks,
 * while the pool's workers do the decoding in between; a request being decoded waits in the
 * callback wait list. Tests raise the emulated kit's read latency to catch a request in the middle
 * of its read, and hold the workers to catch one in the middle of its decoding. After a request
 * has ended, the tests look for leftovers: entries in either list, open handles, or bytes in the
 * destination.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/runtime/file/FileFixture.h"

namespace {

using namespace filetest;

// Runs frames until every queued request has finished.
void drain(FileManager* m, int frames = 40) {
    // Both lists have to be empty, because a request that is being decoded sits in the callback
    // wait list and would be missed by isStoppedAll alone. The frame limit turns a request that
    // never ends into failed checks instead of a hanging test.
    for (int i = 0; i < frames && !(m->isStoppedAll() && m->getCallbackWaitList()->getCount() == 0); ++i) {
        m->execute();
        drainPool(m->getThreadPool());
    }
}

TEST_F(ManagerTest, RequestsBehindAReadingHeadAreServedByPriority) {
    // With a latency of 3 the first frame starts the head's read but cannot finish it, so the
    // other four requests really queue behind a busy head.
    emu::kit::setReadLatency(3);
    std::string p = dir.write("a.bin", pattern(100, 1));
    ServiceOrder order(5);
    File head, a, b, c, d;
    Bytes buf(5 * 4096);
    ASSERT_TRUE(head.open(p.c_str(), true));
    ASSERT_TRUE(head.loadRequest(&buf[0], &ServiceOrder::record, order.user(0), 50));
    manager->execute();
    ASSERT_EQ(head.getState(), File::STATE_READING);

    File* files[] = {&a, &b, &c, &d};
    // Lower values are served first and equal ones keep their order of arrival. The files have ids
    // 1 to 4, so the order is 2 and 4 (both 10), 3 (30), 1 (50). The head is not overtaken,
    // although its own priority of 50 is worse than most, because its read has begun.
    uint32_t priorities[] = {50, 10, 30, 10};
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(files[i]->open(p.c_str(), true));
        ASSERT_TRUE(files[i]->loadRequest(&buf[4096 * (i + 1)], &ServiceOrder::record, order.user(i + 1), priorities[i]));
    }
    drain(manager);
    // The head first; then 10 and 10 in their order, 30, 50.
    EXPECT_EQ(order.ids, (std::vector<int>{0, 2, 4, 3, 1}));
}

// No frame runs between the requests, so not even the first one has started and it can still be
// overtaken: priorities 5, 3, 1 are served as 2, 1, 0.
TEST_F(ManagerTest, RequestsQueuedWhileIdleAreServedByPriority) {
    std::string p = dir.write("a.bin", pattern(100, 1));
    ServiceOrder order(3);
    File f[3];
    Bytes buf(3 * 4096);
    uint32_t priorities[] = {5, 3, 1};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(f[i].open(p.c_str(), true));
        ASSERT_TRUE(f[i].loadRequest(&buf[4096 * i], &ServiceOrder::record, order.user(i), priorities[i]));
    }
    drain(manager);
    EXPECT_EQ(order.ids, (std::vector<int>{2, 1, 0}));
}

TEST_F(ManagerTest, SortingIsStableByAscendingPriority) {
    std::string p = dir.write("a.bin", pattern(10, 1));
    File f[6];
    uint32_t prio[] = {40, 20, 20, 10, 40, 5};
    Bytes buf(4096);
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(f[i].open(p.c_str(), true));
        ASSERT_TRUE(f[i].loadRequest(buf.data(), nullptr, nullptr, prio[i]));
    }
    corvell::RequestQueue* rq = manager->getRequestQueue();
    EXPECT_EQ(rq->getCount(), 6u);
    // The queue is sorted and emptied by hand, without a frame, so nothing is read and the six
    // requests can share one buffer. The two entries of 20 and the two of 40 show that ties keep
    // their order.
    rq->sort();
    std::vector<File*> seen;
    while (File* x = rq->removeRequest()) seen.push_back(x);
    EXPECT_EQ(seen, (std::vector<File*>{&f[5], &f[3], &f[1], &f[2], &f[0], &f[4]}));
}

TEST_F(ManagerTest, CancelAndStopOfARequestBehindTheHead) {
    emu::kit::setReadLatency(3);
    std::string p = dir.write("a.bin", pattern(100, 1));
    Bytes buf(3 * 4096);
    File head, a, b;
    ASSERT_TRUE(head.open(p.c_str(), true));
    ASSERT_TRUE(head.loadRequest(&buf[0], nullptr, nullptr, 50));
    manager->execute();
    ASSERT_TRUE(a.open(p.c_str(), true));
    ASSERT_TRUE(a.loadRequest(&buf[4096], nullptr, nullptr, 50));
    ASSERT_TRUE(b.open(p.c_str(), true));
    ASSERT_TRUE(b.loadRequest(&buf[8192], nullptr, nullptr, 50));

    // A request that has not started can be withdrawn at once. The two calls differ in the state
    // they leave: cancel goes back to open, so the file can be queued again, while stop leaves it
    // stopped.
    a.cancel();
    EXPECT_EQ(a.getState(), File::STATE_OPEN) << "open again, no longer queued";
    EXPECT_EQ(manager->getRequestQueue()->getCount(), 2u);
    b.stop();
    EXPECT_EQ(b.getState(), File::STATE_STOPPED);
    EXPECT_EQ(manager->getRequestQueue()->getCount(), 1u);
    // The head's read is still under way, so cancel takes effect in a later step and the frames
    // that follow have to finish the job.
    head.cancel();
    drain(manager);
    EXPECT_EQ(head.getState(), File::STATE_STOPPED);
    EXPECT_EQ(a.getState(), File::STATE_OPEN);
    EXPECT_EQ(emu::kit::openHandleCount(), 0);
    // The cancelled file can be queued again.
    ASSERT_TRUE(a.loadRequest(&buf[4096], nullptr, nullptr, 50));
    drain(manager);
    EXPECT_EQ(a.getState(), File::STATE_LOADED);
}

TEST_F(ManagerTest, CancellingOrStoppingAReadingRequest) {
    emu::kit::setReadLatency(3);
    std::string p = dir.write("a.bin", pattern(100, 1));
    struct Case {
        const char* name;
        bool autoBuffer;
        bool stop;
    } cases[] = {
        {"cancel", false, false},
        {"cancel auto", true, false},
        {"stop", false, true},
        {"stop auto", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fill shows whether an abandoned read still writes to the caller's buffer: its first
        // byte must be 0xCD at the end.
        Bytes buf(4096, 0xCD);
        File f, next;
        CallbackLog log;
        if (c.autoBuffer) {
            ASSERT_TRUE(f.loadAutoRequest(p.c_str(), &CallbackLog::record, &log, 50));
        } else {
            ASSERT_TRUE(f.open(p.c_str(), true));
            ASSERT_TRUE(f.loadRequest(buf.data(), &CallbackLog::record, &log, 50));
        }
        ASSERT_TRUE(next.open(p.c_str(), true));
        Bytes nbuf(4096);
        ASSERT_TRUE(next.loadRequest(nbuf.data(), nullptr, nullptr, 60));
        manager->execute();
        ASSERT_EQ(f.getState(), File::STATE_READING);
        // stop returns with the request ended and the next one already at the head of the queue.
        // cancel leaves the file reading, and the state changes to stopped in a later frame. Code
        // that frees the destination buffer right after the call therefore needs stop, or has to
        // wait for the state to change.
        if (c.stop) {
            f.stop();
            EXPECT_EQ(f.getState(), File::STATE_STOPPED) << "stop waits";
            EXPECT_EQ(manager->getRequestQueue()->getHead(), &next);
        } else {
            f.cancel();
            EXPECT_EQ(f.getState(), File::STATE_READING) << "cancel does not wait";
        }
        drain(manager);
        EXPECT_EQ(f.getState(), File::STATE_STOPPED) << "a stopped auto-buffer request must not look loaded";
        EXPECT_TRUE(log.calls.empty());
        EXPECT_EQ(buf[0], 0xCD);
        if (c.autoBuffer && !c.stop) {
            EXPECT_EQ(f.getData(), nullptr) << "the read step ended it: no half-filled buffer is left";
        }
        EXPECT_EQ(next.getState(), File::STATE_LOADED);
        EXPECT_EQ(emu::kit::openHandleCount(), 0);
    }
}

TEST_F(ManagerTest, CancelAfterTheReadFinishedEndsAtOnce) {
    std::string p = dir.write("a.bin", pattern(100, 1));
    Bytes buf(4096);
    File f;
    ASSERT_TRUE(f.open(p.c_str(), true));
    ASSERT_TRUE(f.loadRequest(buf.data(), nullptr, nullptr, 50));
    manager->execute();  // the read starts and, with latency 1, completes in the kit's step
    ASSERT_EQ(f.getState(), File::STATE_READING);
    // Unlike the cases with latency 3, nothing is left to wait for: the kit has finished the read
    // and just the file's state has not caught up. So cancel itself ends the request, takes it off
    // the queue and gives the handle back, with no further frame.
    f.cancel();
    EXPECT_EQ(f.getState(), File::STATE_STOPPED);
    EXPECT_EQ(manager->getRequestQueue()->getCount(), 0u);
    EXPECT_EQ(emu::kit::openHandleCount(), 0);
}

// The failures a request can meet: each ends in its state, leaves both lists
// and calls no callback.
TEST_F(ManagerTest, FailureTable) {
    Bytes data = pattern(300000, 3);
    Bytes packed = lzw(data);
    // Half of a valid stream is stored, and the attributes give the half's own length as stored
    // size but the full 300000 bytes as decoded size. The read thus succeeds, and the fault
    // appears in the decoder.
    Bytes truncated(packed.begin(), packed.begin() + static_cast<long>(packed.size() / 2));
    std::string plain = dir.write("plain.bin", pattern(3000, 1));
    pak.addCoded("truncated", dir.write("truncated", truncated), 1, static_cast<uint32_t>(data.size()),
                 static_cast<uint32_t>(truncated.size()));
    Bytes garbage = pattern(5000, 2);
    pak.addCoded("garbage", dir.write("garbage", garbage), 1, 5000, 5000);
    // The stream itself is sound and just its kind is unknown. This ends as stopped, not as an
    // error like the broken streams.
    pak.addCoded("kind2", dir.write("kind2", packed), 2, static_cast<uint32_t>(data.size()),
                 static_cast<uint32_t>(packed.size()));
    // Encrypted but raw: its size claims more than the 100 bytes stored.
    pak.add("oversized", dir.write("oversized", pattern(100, 1)), File::ATTR_INFO{1, 0, 0, 5000, 100});
    addLzw("good.lzw", data);

    struct Case {
        const char* name;
        bool autoBuffer;
        std::string path;
        std::function<void(File&)> between;  // after the request, before the first frame
        int32_t state;
    };
    std::string vanish = dir.write("vanish.bin", pattern(10, 1));
    auto unlinkVanish = [&](File&) { unlink(vanish.c_str()); };
    auto failRead = [](File&) { emu::kit::failReads(1); };
    const Case cases[] = {
        {"file vanished", false, vanish, unlinkVanish, File::STATE_ERROR},
        {"file vanished auto", true, vanish, unlinkVanish, File::STATE_ERROR},
        {"kit read error", false, plain, failRead, File::STATE_STOPPED},
        {"kit read error auto", true, plain, failRead, File::STATE_STOPPED},
        {"kit read error coded", false, "pak:good.lzw", failRead, File::STATE_STOPPED},
        {"truncated lzw", false, "pak:truncated", nullptr, File::STATE_ERROR},
        {"truncated lzw auto", true, "pak:truncated", nullptr, File::STATE_ERROR},
        {"not an lzw stream", false, "pak:garbage", nullptr, File::STATE_ERROR},
        {"unsupported compression kind", false, "pak:kind2", nullptr, File::STATE_STOPPED},
        {"size beyond the stored bytes", false, "pak:oversized", nullptr, File::STATE_ERROR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The vanish cases delete this file after the request is made, so it is written anew for
        // each row; otherwise the second one could not even open it.
        dir.write("vanish.bin", pattern(10, 1));
        File f;
        CallbackLog log;
        Bytes dest(data.size() + 4096);
        if (c.autoBuffer) {
            ASSERT_TRUE(f.loadAutoRequest(c.path.c_str(), &CallbackLog::record, &log, 50));
        } else {
            ASSERT_TRUE(f.open(c.path.c_str(), true));
            ASSERT_TRUE(f.loadRequest(dest.data(), &CallbackLog::record, &log, 50));
        }
        // Rows with nullptr hold an empty function, and calling that would throw.
        if (c.between) c.between(f);
        for (int i = 0; i < 5; ++i) frame();
        EXPECT_EQ(f.getState(), c.state);
        EXPECT_TRUE(log.calls.empty());
        EXPECT_EQ(manager->getRequestQueue()->getCount(), 0u);
        EXPECT_EQ(manager->getCallbackWaitList()->getCount(), 0u);
        EXPECT_EQ(emu::kit::openHandleCount(), 0);
        // Disarms a read failure that a row may have left unused, so it cannot hit the next one.
        emu::kit::failReads(0);
    }

    // The synchronous loads fail the same way and say so.
    File s;
    EXPECT_FALSE(s.loadAuto("pak:truncated"));
    EXPECT_FALSE(s.loadAuto("pak:garbage"));
    EXPECT_FALSE(s.loadAuto("pak:oversized"));
    EXPECT_EQ(s.getData(), nullptr);
    ASSERT_TRUE(s.open("pak:truncated", false));
    Bytes dest(data.size());
    EXPECT_FALSE(s.load(dest.data()));
    EXPECT_EQ(s.getState(), File::STATE_ERROR);
}

TEST_F(ManagerTest, AVanishedFileLetsTheNextRequestStartInTheSameStep) {
    std::string gone = dir.write("gone.bin", pattern(10, 1));
    std::string p = dir.write("a.bin", pattern(10, 2));
    File a, b;
    ASSERT_TRUE(a.loadAutoRequest(gone.c_str(), nullptr, nullptr, 10));
    ASSERT_TRUE(b.loadAutoRequest(p.c_str(), nullptr, nullptr, 20));
    unlink(gone.c_str());
    // One step meets the missing file, ends that request and goes on to the next in the queue. The
    // count of 1 is b, already reading; a failed head must not cost the others a frame.
    manager->execute();
    EXPECT_EQ(a.getState(), File::STATE_ERROR);
    EXPECT_EQ(b.getState(), File::STATE_READING);
    EXPECT_EQ(manager->getRequestQueue()->getCount(), 1u);
}

TEST_F(ManagerTest, AFileThatChangedSinceItsRequestIsNotReadIntoTheOldBuffer) {
    std::string p = dir.write("grow.bin", pattern(100, 1));
    File f;
    ASSERT_TRUE(f.loadAutoRequest(p.c_str(), nullptr, nullptr, 50));
    // The file's own buffer is sized when the request is made, here one sector for 100 bytes. By
    // the time of the read the file has 100000 bytes, or 49 sectors, which would run far past
    // those 2048 bytes, so the request has to fail.
    ASSERT_EQ(f.getSize(), 2048u);
    dir.write("grow.bin", pattern(100000, 1));
    frame();
    frame();
    EXPECT_EQ(f.getState(), File::STATE_ERROR);
}

TEST_F(ManagerTest, ABusyDecoderFailsTheRequest) {
    Bytes data = pattern(5000, 6);
    addLzw("k.lzw", data);
    File f;
    ASSERT_TRUE(f.open("pak:k.lzw", true));
    // This request has no destination. It stops once the stored bytes are in memory, which leaves
    // the file with a decoder that the test can start by itself.
    ASSERT_TRUE(f.loadRequestToPool(50));
    frame();
    frame();
    ASSERT_EQ(f.getState(), File::STATE_RAW_KEPT);
    Bytes dest(5000);
    CallbackLog log;
    {
        WorkerHold hold(pool());
        // A decode of the file is still pending when its request is served.
        ASSERT_TRUE(f.getDecoder()->decodeRequest());
        // A decoder takes one job at a time: with one pending, both a second request and a direct
        // decode are refused. The later loadRequest is still accepted, because the conflict is
        // first noticed when the frame serves it; the file then ends in error and never enters the
        // wait list.
        EXPECT_FALSE(f.getDecoder()->decodeRequest());
        EXPECT_FALSE(f.getDecoder()->decode());
        ASSERT_TRUE(f.loadRequest(dest.data(), &CallbackLog::record, &log, 50));
        manager->execute();
        EXPECT_EQ(f.getState(), File::STATE_ERROR);
        EXPECT_EQ(manager->getCallbackWaitList()->getCount(), 0u);
    }
    frame();
    EXPECT_TRUE(log.calls.empty());
    EXPECT_FALSE(f.getDecoder()->isBusy());
}

TEST_F(ManagerTest, FilesClosedInsideTheirOwnCallback) {
    std::string p = dir.write("a.bin", pattern(3000, 1));
    addLzw("a.lzw", pattern(3000, 1));
    for (const char* path : {p.c_str(), "pak:a.lzw"}) {
        // The callback closes the file whose request is just being finished, so whatever runs
        // after the callback must not put the file back into a loaded state or finish it twice.
        // Plain and coded files are tried with both kinds of buffer.
        for (bool autoBuffer : {false, true}) {
            SCOPED_TRACE(std::string(path) + (autoBuffer ? " auto" : ""));
            File f;
            CallbackLog log;
            log.closeInCallback = &f;
            Bytes dest(4096);
            if (autoBuffer) {
                ASSERT_TRUE(f.loadAutoRequest(path, &CallbackLog::record, &log, 50));
            } else {
                ASSERT_TRUE(f.open(path, true));
                ASSERT_TRUE(f.loadRequest(dest.data(), &CallbackLog::record, &log, 50));
            }
            for (int i = 0; i < 4; ++i) frame();
            EXPECT_EQ(log.calls.size(), 1u);
            EXPECT_EQ(f.getState(), File::STATE_CLOSED);
            EXPECT_EQ(manager->getCallbackWaitList()->getCount(), 0u);
            EXPECT_EQ(emu::kit::openHandleCount(), 0);
        }
    }
}

// A callback that cancels its own file and queues it again has started a new
// request: the end of the old one must not finish it.
TEST_F(ManagerTest, ACallbackMayQueueItsOwnFileAgain) {
    Bytes first = pattern(3000, 1);
    std::string firstPath = dir.write("first.bin", first);
    addLzw("first.lzw", first);
    // The first call cancels the finished request and queues the file again with the second
    // buffer; the count makes the second call return, or the file would be queued forever. The
    // EXPECT_TRUE shows that a new request is accepted from inside the callback.
    struct Again {
        File* file;
        uint8_t* destination;
        int calls = 0;
        static void callback(void*, int32_t, void* user) {
            auto* a = static_cast<Again*>(user);
            if (++a->calls > 1) return;
            a->file->cancel();
            EXPECT_TRUE(a->file->loadRequest(a->destination, &Again::callback, a, 50));
        }
    };
    for (const char* path : {firstPath.c_str(), "pak:first.lzw"}) {
        SCOPED_TRACE(path);
        File f;
        Bytes a(4096), b(4096);
        Again again{&f, b.data()};
        ASSERT_TRUE(f.open(path, true));
        ASSERT_TRUE(f.loadRequest(a.data(), &Again::callback, &again, 50));
        drain(manager);
        EXPECT_EQ(again.calls, 2);
        EXPECT_EQ(f.getState(), File::STATE_LOADED);
        EXPECT_TRUE(std::equal(first.begin(), first.end(), a.begin()));
        EXPECT_TRUE(std::equal(first.begin(), first.end(), b.begin())) << "the second request was served";
        EXPECT_EQ(manager->getRequestQueue()->getCount(), 0u);
        EXPECT_EQ(emu::kit::openHandleCount(), 0);
    }
}

TEST_F(ManagerTest, ACallbackMayCloseAnotherWaitingFile) {
    addLzw("a.lzw", pattern(3000, 1));
    File a, b;
    CallbackLog la, lb;
    // a has the better priority and is delivered first, and its callback closes b, which is
    // waiting in the same list with its data ready. Delivery has to cope with that entry
    // vanishing: b's callback must not run.
    la.closeInCallback = &b;
    Bytes da(3000), db(3000);
    ASSERT_TRUE(a.open("pak:a.lzw", true));
    ASSERT_TRUE(b.open("pak:a.lzw", true));
    ASSERT_TRUE(a.loadRequest(da.data(), &CallbackLog::record, &la, 10));
    ASSERT_TRUE(b.loadRequest(db.data(), &CallbackLog::record, &lb, 20));
    {
        // Held workers let both files pile up in the wait list. Leaving the scope lets the
        // decoding finish, so both are ready before the next frame starts.
        WorkerHold hold(pool());
        for (int i = 0; i < 3; ++i) manager->execute();
        ASSERT_EQ(manager->getCallbackWaitList()->getCount(), 2u);
    }
    manager->execute();
    EXPECT_EQ(la.calls.size(), 1u);
    EXPECT_TRUE(lb.calls.empty());
    EXPECT_EQ(a.getState(), File::STATE_LOADED);
    EXPECT_EQ(b.getState(), File::STATE_CLOSED);
}

TEST_F(ManagerTest, TwoDecodedFilesFinishingInOneFrameAreBothDelivered) {
    Bytes data = pattern(3000, 1);
    addLzw("a.lzw", data);
    File a, b;
    CallbackLog la, lb;
    Bytes da(3000), db(3000);
    ASSERT_TRUE(a.open("pak:a.lzw", true));
    ASSERT_TRUE(b.open("pak:a.lzw", true));
    ASSERT_TRUE(a.loadRequest(da.data(), &CallbackLog::record, &la, 50));
    ASSERT_TRUE(b.loadRequest(db.data(), &CallbackLog::record, &lb, 50));
    {
        WorkerHold hold(pool());
        // Three frames are enough to read both files, and with the workers held neither can get
        // past decoding. The states turn to callback on release, but the callbacks themselves wait
        // for the next execute.
        for (int i = 0; i < 3; ++i) manager->execute();
        EXPECT_EQ(a.getState(), File::STATE_DECODING);
        EXPECT_EQ(b.getState(), File::STATE_DECODING);
        EXPECT_EQ(manager->getCallbackWaitList()->getCount(), 2u);
    }
    EXPECT_EQ(a.getState(), File::STATE_CALLBACK);
    EXPECT_EQ(b.getState(), File::STATE_CALLBACK);
    manager->execute();
    EXPECT_EQ(la.calls.size(), 1u);
    EXPECT_EQ(lb.calls.size(), 1u);
    EXPECT_EQ(da, data);
    EXPECT_EQ(db, data);
}

TEST_F(ManagerTest, APlainRequestWithoutCallbackEndsLoadedWithItsAccessorBack) {
    std::string p = dir.write("a.bin", pattern(100, 1));
    File f;
    Bytes dest(2048);
    ASSERT_TRUE(f.open(p.c_str(), true));
    // On the plain volume an open for requests holds no handle. The handle exists from the frame
    // that starts the read to the one that finishes it, so many files can stay open without using
    // up handles.
    EXPECT_EQ(emu::kit::openHandleCount(), 0);
    ASSERT_TRUE(f.loadRequest(dest.data(), nullptr, nullptr, 50));
    manager->execute();
    EXPECT_EQ(emu::kit::openHandleCount(), 1);
    manager->execute();
    EXPECT_EQ(f.getState(), File::STATE_LOADED);
    EXPECT_EQ(emu::kit::openHandleCount(), 0);
}

TEST_F(ManagerTest, StopAllAndCancelAllEmptyTheQueue) {
    emu::kit::setReadLatency(3);
    std::string p = dir.write("a.bin", pattern(100, 1));
    for (bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelAll" : "stopAll");
        File f[3];
        Bytes buf(3 * 4096);
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(f[i].open(p.c_str(), true));
            ASSERT_TRUE(f[i].loadRequest(&buf[4096 * i], nullptr, nullptr, 50));
        }
        manager->execute();
        ASSERT_EQ(f[0].getState(), File::STATE_READING);
        if (cancel) {
            manager->cancelAll();
            EXPECT_EQ(manager->getRequestQueue()->getCount(), 1u) << "the head ends in a later step";
            drain(manager);
        } else {
            manager->stopAll();
        }
        EXPECT_TRUE(manager->isStoppedAll());
        // The files that never started reading end as stopped here too, even under cancelAll,
        // whereas cancel on a single waiting file leaves it open.
        for (File& x : f) EXPECT_EQ(x.getState(), File::STATE_STOPPED);
        EXPECT_EQ(emu::kit::openHandleCount(), 0);
    }
}

TEST_F(ManagerTest, DestroyingTheManagerStopsWhatIsQueued) {
    emu::kit::setReadLatency(3);
    std::string p = dir.write("a.bin", pattern(100, 1));
    File a, b;
    Bytes buf(8192);
    ASSERT_TRUE(a.open(p.c_str(), true));
    ASSERT_TRUE(b.open(p.c_str(), true));
    ASSERT_TRUE(a.loadRequest(&buf[0], nullptr, nullptr, 50));
    ASSERT_TRUE(b.loadRequest(&buf[4096], nullptr, nullptr, 50));
    manager->execute();
    manager->unregisterVolume("pak");
    // Destroying the manager ends the running read as well as the waiting request and returns the
    // handle. The File objects outlive it and can still be closed with no manager around.
    FileManager::destroy();
    EXPECT_EQ(a.getState(), File::STATE_STOPPED);
    EXPECT_EQ(b.getState(), File::STATE_STOPPED);
    EXPECT_EQ(emu::kit::openHandleCount(), 0);
    a.close();
    b.close();
    EXPECT_EQ(a.getState(), File::STATE_CLOSED);
}

}  // namespace
