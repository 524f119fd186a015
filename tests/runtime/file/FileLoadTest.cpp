/*
 * Loads the same bytes through the synchronous, queued, automatic-buffer and caller-buffer paths
 * of File and compares contents, sizes and states. Nothing moves a queued load on by itself: a
 * test files the request, then steps the manager on its own thread, while decodes run on the
 * single worker. State checks therefore depend on how many steps were made and on whether the
 * worker was held or drained beforehand. The kit's count of open handles shows when a file has
 * given its accessor back.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/runtime/file/FileFixture.h"

namespace {

using namespace filetest;

// Sync loads finish inside the call; Async ones are queued and need the manager to be stepped.
enum class Mode { Sync, Async };
// With Auto the file supplies the buffer and getData() returns it; with Caller the data goes into
// the vector the test passes.
enum class Buffer { Auto, Caller };

struct LoadCase {
    const char* name;
    Mode mode;
    Buffer buffer;
    bool callback;
    bool compressed;
    // File states in the order seen, repeats dropped. 0 is closed, 2 reading, 3 decoding, 4
    // waiting for the callback and 5 loaded; 1 is what a file shows once opened and before its
    // first step.
    std::vector<int> trace;
};

// Frames with the worker held during the manager's step, so that the state a
// step leaves and the state the worker then leaves are both seen.
std::vector<int> runFrames(FileManager* manager, File& f, int frames) {
    // The first entry is the state before any step, so a request that changed it early would show
    // up here.
    std::vector<int> trace{f.getState()};
    auto note = [&](int s) {
        if (trace.back() != s) trace.push_back(s);
    };
    for (int i = 0; i < frames; ++i) {
        {
            // The hold must exist before the step. Otherwise a quick decode could end before the
            // state is noted, and 3 would be missing from some runs.
            WorkerHold hold(manager->getThreadPool());
            manager->execute();
            note(f.getState());
        }
        // The hold's destructor has released the worker and drained the pool by now, so this is
        // the state the decode left. With a callback and coded data one frame can thus add both 3
        // and 4; the callback itself waits for a later step.
        note(f.getState());
    }
    return trace;
}

TEST_F(ManagerTest, LoadTable) {
    // 3000 bytes: a plain file of two sectors whose tail the read fills with
    // zeros; its LZW form decodes to exactly 3000.
    Bytes data = pattern(3000, 9);
    std::string plainPath = dir.write("plain.bin", data);
    addLzw("data.lzw", data);

    // State 4 appears just in the coded rows with a callback. The callback also decides how a
    // coded automatic load ends: closed (0) with one, still loaded (5) without, so the latter
    // relies on the close() below.
    const LoadCase cases[] = {
        {"sync auto plain", Mode::Sync, Buffer::Auto, false, false, {0}},
        {"sync auto lzw", Mode::Sync, Buffer::Auto, false, true, {0}},
        {"sync caller plain", Mode::Sync, Buffer::Caller, false, false, {1}},
        {"sync caller lzw", Mode::Sync, Buffer::Caller, false, true, {5}},
        {"async auto plain", Mode::Async, Buffer::Auto, false, false, {1, 2, 0}},
        {"async auto plain callback", Mode::Async, Buffer::Auto, true, false, {1, 2, 0}},
        {"async caller plain", Mode::Async, Buffer::Caller, false, false, {1, 2, 5}},
        {"async caller plain callback", Mode::Async, Buffer::Caller, true, false, {1, 2, 5}},
        {"async auto lzw", Mode::Async, Buffer::Auto, false, true, {1, 2, 3, 5}},
        {"async auto lzw callback", Mode::Async, Buffer::Auto, true, true, {1, 2, 3, 4, 0}},
        {"async caller lzw", Mode::Async, Buffer::Caller, false, true, {1, 2, 3, 5}},
        {"async caller lzw callback", Mode::Async, Buffer::Caller, true, true, {1, 2, 3, 4, 5}},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = c.compressed ? "pak:data.lzw" : plainPath;
        // A plain file's size is rounded up to whole 2048-byte sectors, so 3000 becomes 4096; a
        // coded file reports its decoded size.
        uint32_t size = c.compressed ? 3000 : 4096;
        File f;
        CallbackLog log;
        log.watched = &f;
        // The 64 spare bytes and the 0xCD fill make a write past the reported size visible.
        Bytes dest(4096 + 64, 0xCD);
        File::Callback cb = c.callback ? &CallbackLog::record : nullptr;
        std::vector<int> trace;
        if (c.mode == Mode::Sync && c.buffer == Buffer::Auto) {
            ASSERT_TRUE(f.loadAuto(path.c_str()));
            trace.push_back(f.getState());
        } else if (c.mode == Mode::Sync) {
            ASSERT_TRUE(f.open(path.c_str(), false));
            // The size is known from opening alone, so a caller can size its buffer before
            // loading.
            ASSERT_EQ(f.getSize(), size);
            ASSERT_TRUE(f.load(dest.data()));
            trace.push_back(f.getState());
        } else if (c.buffer == Buffer::Auto) {
            ASSERT_TRUE(f.loadAutoRequest(path.c_str(), cb, &log, 50));
            trace = runFrames(manager, f, 4);
        } else {
            ASSERT_TRUE(f.open(path.c_str(), true));
            ASSERT_TRUE(f.loadRequest(dest.data(), cb, &log, 50));
            trace = runFrames(manager, f, 4);
        }
        EXPECT_EQ(trace, c.trace);
        EXPECT_EQ(f.getSize(), size);

        const uint8_t* out = c.buffer == Buffer::Auto ? static_cast<const uint8_t*>(f.getData()) : dest.data();
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(out) % File::_nAlignmentSize, 0u);
        EXPECT_TRUE(std::equal(data.begin(), data.end(), out));
        // For the plain file this covers the 1096 bytes from 3000 to 4095; for the coded one size
        // is 3000 and the loop does not run.
        for (uint32_t i = 3000; i < size; ++i) ASSERT_EQ(out[i], 0) << "tail byte " << i;
        if (c.buffer == Buffer::Caller) {
            EXPECT_EQ(dest[size], 0xCD) << "nothing past the size";
        }

        if (c.callback) {
            ASSERT_EQ(log.calls.size(), 1u);
            EXPECT_EQ(log.calls[0].data, out);
            EXPECT_EQ(log.calls[0].size, static_cast<int32_t>(size));
            EXPECT_EQ(log.calls[0].user, &log);
            // Callbacks arrive on the thread that calls execute(), not on the worker, which is why
            // the log needs no lock.
            EXPECT_EQ(log.calls[0].thread, std::this_thread::get_id());
            // A plain file's callback runs inside the read step, before the
            // file leaves its reading state; a decoded one's from the wait list.
            EXPECT_EQ(log.calls[0].stateInCallback, c.compressed ? File::STATE_CALLBACK : File::STATE_READING);
        } else {
            EXPECT_TRUE(log.calls.empty());
        }
        // Synchronous cases are left out because a file opened with open() still holds its handle
        // here, until the close() below.
        if (c.mode == Mode::Async) {
            EXPECT_EQ(manager->getRequestQueue()->getCount(), 0u);
            EXPECT_EQ(manager->getCallbackWaitList()->getCount(), 0u);
            EXPECT_EQ(emu::kit::openHandleCount(), 0) << "the accessor is given back";
        }
        f.close();
        EXPECT_EQ(emu::kit::openHandleCount(), 0);
        if (c.buffer == Buffer::Auto) {
            EXPECT_EQ(f.getData(), out) << "auto-buffer data outlives close";
            EXPECT_EQ(f.getSize(), size);
        }
    }
}

TEST_F(ManagerTest, LargeLzwFileDecodesInSteps) {
    Bytes data = pattern(700000, 4);
    addLzw("big.lzw", data);
    File f;
    ASSERT_TRUE(f.open("pak:big.lzw", true));
    Bytes dest(data.size());
    ASSERT_TRUE(f.loadRequest(dest.data(), nullptr, nullptr, 50));
    // Each frame drains the pool after the step, so a long decode costs no extra frames.
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(f.getState(), File::STATE_LOADED);
    EXPECT_EQ(dest, data);
}

TEST_F(ManagerTest, SynchronousReadsAndSeeks) {
    Bytes data = pattern(3 * 2048, 2);
    std::string p = dir.write("three.bin", data);
    File f;
    ASSERT_TRUE(f.open(p.c_str(), false));
    EXPECT_NE(f.getRawHandle(), nullptr);
    // Positions and counts are in sectors of 2048 bytes. Seeking to 1 and reading one sector
    // yields bytes 2048 to 4095 and leaves the position at 2; the end is 3, and one back from
    // there is 2.
    EXPECT_EQ(f.seek(1, File::SEEK_FROM_START), 1);
    Bytes buf(2048);
    EXPECT_EQ(f.read(buf.data(), 1), 1);
    EXPECT_TRUE(std::equal(buf.begin(), buf.end(), data.begin() + 2048));
    EXPECT_EQ(f.seek(0, File::SEEK_FROM_END), 3);
    EXPECT_EQ(f.seek(-1, File::SEEK_FROM_CURRENT), 2);

    File a;
    ASSERT_TRUE(a.open(p.c_str(), true));
    // Direct reads and seeks are refused with -1 on a file opened for asynchronous use, and it
    // exposes no raw handle.
    EXPECT_EQ(a.read(buf.data(), 1), -1);
    EXPECT_EQ(a.seek(0, File::SEEK_FROM_START), -1);
    EXPECT_EQ(a.getRawHandle(), nullptr);

    addLzw("c.lzw", data);
    File coded;
    ASSERT_TRUE(coded.open("pak:c.lzw", false));
    // A coded file has a decoder instead of a raw handle, even when opened synchronously.
    EXPECT_EQ(coded.getRawHandle(), nullptr);
    EXPECT_NE(coded.getDecoder(), nullptr);

    f.close();
    EXPECT_EQ(f.read(buf.data(), 1), -1);
    EXPECT_EQ(f.seek(0, File::SEEK_FROM_START), -1);
    EXPECT_EQ(f.getRawHandle(), nullptr);
}

TEST_F(ManagerTest, RefusedRequests) {
    std::string p = dir.write("a.bin", pattern(100, 1));
    Bytes dest(4096);
    File closed;
    EXPECT_FALSE(closed.loadRequest(dest.data(), nullptr, nullptr, 50));
    EXPECT_FALSE(closed.load(dest.data())) << "nothing is loaded into a closed file";
    EXPECT_FALSE(closed.loadRequestToPool(50));
    EXPECT_FALSE(closed.loadToPool());

    File sync;
    ASSERT_TRUE(sync.open(p.c_str(), false));
    EXPECT_FALSE(sync.loadRequest(dest.data(), nullptr, nullptr, 50));
    EXPECT_FALSE(sync.loadRequestToPool(50));
    EXPECT_FALSE(sync.load(nullptr));

    File async;
    ASSERT_TRUE(async.open(p.c_str(), true));
    EXPECT_FALSE(async.load(dest.data())) << "an asynchronous file loads through requests";
    EXPECT_FALSE(async.loadToPool());
    EXPECT_FALSE(async.loadRequest(nullptr, nullptr, nullptr, 50));
    EXPECT_TRUE(async.loadRequest(dest.data(), nullptr, nullptr, 50));
    EXPECT_FALSE(async.loadRequest(dest.data(), nullptr, nullptr, 50)) << "queued already";
    // The refused second request must not have added an entry.
    EXPECT_EQ(manager->getRequestQueue()->getCount(), 1u);
    frame();
    EXPECT_EQ(async.getState(), File::STATE_READING);
    // These refusals must also leave the running load alone: the next frame still completes it.
    EXPECT_FALSE(async.open(p.c_str(), true)) << "refused while reading";
    EXPECT_FALSE(async.loadAutoRequest(p.c_str(), nullptr, nullptr, 50));
    EXPECT_FALSE(async.loadAuto(p.c_str()));
    frame();
    EXPECT_EQ(async.getState(), File::STATE_LOADED);
}

TEST_F(ManagerTest, CodedLoadAutoKeepsTheDecodedSizeAfterClosing) {
    Bytes data = pattern(10000, 8);
    addLzw("x.lzw", data);
    File f;
    ASSERT_TRUE(f.loadAuto("pak:x.lzw"));
    EXPECT_EQ(f.getState(), File::STATE_CLOSED);
    EXPECT_EQ(f.getSize(), 10000u);
    const uint8_t* out = static_cast<const uint8_t*>(f.getData());
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), out));
    EXPECT_EQ(emu::kit::openHandleCount(), 0);
    // A failed automatic load does not leave the previous result visible, so a pointer from
    // getData() has to be fetched again after each load.
    EXPECT_FALSE(f.loadAuto("pak:none")) << "a later failure";
    EXPECT_EQ(f.getData(), nullptr);
}

TEST_F(ManagerTest, KeptRawDataDecodesIntoSeveralDestinations) {
    Bytes data = pattern(5000, 6);
    addLzw("k.lzw", data);

    File s;
    ASSERT_TRUE(s.open("pak:k.lzw", false));
    // This reads the stored bytes without decoding them. Each later load() decodes from that copy
    // and leaves the state as it is, so the number of destinations is not limited to one.
    ASSERT_TRUE(s.loadToPool());
    EXPECT_EQ(s.getState(), File::STATE_RAW_KEPT);
    EXPECT_FALSE(s.loadToPool()) << "already kept";
    Bytes d1(5000), d2(5000);
    EXPECT_TRUE(s.load(d1.data()));
    EXPECT_TRUE(s.load(d2.data()));
    EXPECT_EQ(d1, data);
    EXPECT_EQ(d2, data);
    EXPECT_EQ(s.getState(), File::STATE_RAW_KEPT);

    File a;
    ASSERT_TRUE(a.open("pak:k.lzw", true));
    ASSERT_TRUE(a.loadRequestToPool(50));
    // One frame starts the read and the next finishes it; no decode is involved yet.
    frame();
    frame();
    EXPECT_EQ(a.getState(), File::STATE_RAW_KEPT);
    EXPECT_EQ(emu::kit::openHandleCount(), 1) << "only the synchronous file holds a handle";
    Bytes d3(5000), d4(5000);
    CallbackLog log;
    ASSERT_TRUE(a.loadRequest(d3.data(), &CallbackLog::record, &log, 50));
    // The state changes when the manager takes the request up, not when it is queued.
    EXPECT_EQ(a.getState(), File::STATE_RAW_KEPT) << "queued unchanged";
    {
        // A decode that ends before the step reaches the callbacks is
        // delivered in that step: held, it is still decoding then.
        WorkerHold hold(pool());
        manager->execute();
        EXPECT_EQ(a.getState(), File::STATE_DECODING);
    }
    // Leaving the scope let the decode finish, but delivery needs another step, so the log is
    // still empty.
    EXPECT_EQ(a.getState(), File::STATE_CALLBACK);
    EXPECT_TRUE(log.calls.empty());
    frame();
    EXPECT_EQ(log.calls.size(), 1u);
    EXPECT_EQ(a.getState(), File::STATE_RAW_KEPT);
    EXPECT_EQ(d3, data);
    // load() is refused on an asynchronous file that has nothing kept; kept data lifts that, since
    // no read is needed.
    EXPECT_TRUE(a.load(d4.data())) << "kept data also decodes synchronously";
    EXPECT_EQ(d4, data);

    // A plain file keeps its raw data the same way.
    Bytes plain = pattern(3000, 1);
    std::string p = dir.write("p.bin", plain);
    File pr;
    ASSERT_TRUE(pr.open(p.c_str(), true));
    ASSERT_TRUE(pr.loadRequestToPool(50));
    frame();
    frame();
    ASSERT_EQ(pr.getState(), File::STATE_RAW_KEPT);
    Bytes d5(4096, 0xCD);
    ASSERT_TRUE(pr.loadRequest(d5.data(), nullptr, nullptr, 50));
    // One frame is enough here: the bytes are already in memory and need no decoding.
    frame();
    EXPECT_EQ(pr.getState(), File::STATE_RAW_KEPT);
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), d5.begin()));
    // The fill was 0xCD, so a zero here shows that the padded tail is copied too, and the
    // destination needs 4096 bytes rather than 3000.
    EXPECT_EQ(d5[3000], 0);

    // Stopping discards the kept bytes, and the file has no accessor left to read them again.
    pr.stop();
    EXPECT_EQ(pr.getState(), File::STATE_STOPPED);
    EXPECT_FALSE(pr.loadRequest(d5.data(), nullptr, nullptr, 50)) << "the kept data is gone";
}

TEST_F(ManagerTest, FileArrays) {
    std::string p = dir.write("a.bin", pattern(10, 1));
    File* files = File::createArray(3);
    ASSERT_NE(files, nullptr);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(files[i].getState(), File::STATE_CLOSED);
        EXPECT_TRUE(files[i].open(p.c_str(), false));
    }
    EXPECT_EQ(emu::kit::openHandleCount(), 3);
    // The three files are still open, so destroying the array has to close each of them.
    File::destroyArray(files);
    EXPECT_EQ(emu::kit::openHandleCount(), 0);
    // Both destroy functions accept null and do nothing visible.
    File::destroyArray(nullptr);
    File::destroy(nullptr);
    File* one = File::create();
    ASSERT_NE(one, nullptr);
    File::destroy(one);
}

}  // namespace
