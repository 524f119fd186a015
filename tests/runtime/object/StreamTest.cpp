/*
 * Exercises byte streams through their public calls: one over a memory block, one over a file, and
 * an adapter that passes calls on to another stream. The tests share one rule: peek takes a byte
 * from the source and holds it, and the next read hands it out first, so the size and end answers
 * have to account for it. Two small stream classes serve the adapter test: one counts its flushes
 * and destructions, the other forwards reads and writes to whatever stream is attached.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/object/FileStream.h"
#include "runtime/object/MemoryStream.h"
#include "runtime/object/StreamAdapter.h"

using pelorin::FileStream;
using pelorin::MemoryStream;
using pelorin::Stream;
using pelorin::StreamAdapter;

namespace {

// Each byte equals its own offset, so a value read back also tells the position it came from.
const uint8_t kTen[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};

TEST(MemoryStream, ReadsAcrossTheEnd) {
    MemoryStream m;
    // Without a buffer the stream is both unavailable and terminated, so a read loop guarded by
    // either answer would not start.
    EXPECT_FALSE(m.isAvailable());
    EXPECT_TRUE(m.isTerminated());
    m.initializeReadBuffer(kTen, 10);
    EXPECT_TRUE(m.isAvailable());
    EXPECT_EQ(m.getStreamMode(), Stream::STREAM_MODE_READ);
    // The stream size stays 0 even with ten bytes loaded; callers who need the amount left must
    // ask getRemainingSize.
    EXPECT_EQ(m.getStreamSize(), 0u);
    EXPECT_EQ(m.getRemainingSize(), 10);
    uint8_t out[4];
    ASSERT_EQ(m.read(out, 4), 4u);
    EXPECT_EQ(out[3], 3);
    ASSERT_EQ(m.read(out, 4), 4u);
    EXPECT_EQ(out[0], 4);
    EXPECT_FALSE(m.isTerminated());
    EXPECT_EQ(m.getRemainingSize(), 2);
    // The fill makes untouched bytes recognisable: only 2 of the 4 bytes asked for are left, so
    // out[2] must still hold 0xAA.
    std::memset(out, 0xAA, sizeof out);
    ASSERT_EQ(m.read(out, 4), 2u);
    EXPECT_EQ(out[0], 8);
    EXPECT_EQ(out[1], 9);
    EXPECT_EQ(out[2], 0xAA) << "nothing is written beyond what was delivered";
    EXPECT_TRUE(m.isTerminated());
    EXPECT_EQ(m.getRemainingSize(), 0);
    EXPECT_EQ(m.read(out, 4), 0u);
    EXPECT_EQ(m.read(out, 0), 0u);
}

TEST(MemoryStream, PeekThenRead) {
    MemoryStream m;
    m.initializeReadBuffer(kTen, 10);
    EXPECT_EQ(m.peek(), 0);
    EXPECT_EQ(m.peek(), 0) << "a second peek keeps the same byte";
    // The held byte has left the buffer but not reached a caller, so it still counts: 9 in the
    // buffer and 1 held make 10.
    EXPECT_EQ(m.getRemainingSize(), 10);
    uint8_t out[4] = {};
    // Pieced together from the held byte 0 and bytes 1 to 3 taken from the buffer.
    ASSERT_EQ(m.read(out, 4), 4u);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 1);
    EXPECT_EQ(out[3], 3);
    // A peeked byte alone satisfies a one-byte read.
    EXPECT_EQ(m.peek(), 4);
    ASSERT_EQ(m.read(out, 1), 1u);
    EXPECT_EQ(out[0], 4);
    // flush drops the peeked byte.
    EXPECT_EQ(m.peek(), 5);
    m.flush();
    // The peek had already moved the source past 5, so once the flush has dropped that byte,
    // reading goes on at 6.
    ASSERT_EQ(m.read(out, 1), 1u);
    EXPECT_EQ(out[0], 6);
}

TEST(MemoryStream, PeekAtTheEndInventsNothing) {
    MemoryStream m;
    m.initializeReadBuffer(kTen, 10);
    uint8_t out[10];
    ASSERT_EQ(m.read(out, 9), 9u);
    EXPECT_EQ(m.peek(), 9);
    EXPECT_FALSE(m.isTerminated()) << "the peeked last byte is still to come";
    EXPECT_EQ(m.getRemainingSize(), 1);
    // Four bytes are asked for, but the held 9 is all there is; the source itself is already used
    // up.
    ASSERT_EQ(m.read(out, 4), 1u);
    EXPECT_EQ(out[0], 9);
    EXPECT_TRUE(m.isTerminated());
    // -1 lies outside the byte range 0 to 255, so the end cannot be confused with a byte of value
    // 0 such as the first of kTen.
    EXPECT_EQ(m.peek(), -1);
    EXPECT_EQ(m.read(out, 1), 0u);
}

TEST(MemoryStream, WriteBuffer) {
    MemoryStream m;
    m.initializeWriteBuffer(1000);
    EXPECT_EQ(m.getStreamMode(), Stream::STREAM_MODE_WRITE);
    EXPECT_EQ(m.getWriteBuffer().getReserve(), 1000u);
    EXPECT_EQ(m.write(kTen, 10), 10u);
    EXPECT_EQ(m.write("ab", 2), 2u);
    ASSERT_EQ(m.getWriteBuffer().getSize(), 12u);
    EXPECT_EQ(std::memcmp(m.getWriteBuffer().getPtr(0), kTen, 10), 0);
    EXPECT_EQ(m.getWriteBuffer()[11], 'b');
    // Initializing again empties the buffer but does not shrink it: the request for 10 is met by
    // the 1000 already reserved.
    m.initializeWriteBuffer(10);
    EXPECT_EQ(m.getWriteBuffer().getSize(), 0u);
    EXPECT_EQ(m.getWriteBuffer().getReserve(), 1000u);
}

// The process id in the name keeps test processes that run at the same time from sharing a file.
std::string tempPath(const char* name) {
    return std::string(::testing::TempDir()) + name + "." + std::to_string(getpid());
}

TEST(FileStream, MissingFileGivesTheErrorState) {
    FileStream f;
    // A failed open still records the mode that was asked for; only the state tells that it
    // failed.
    EXPECT_FALSE(f.open("/nonexistent-dir/none.pqo", Stream::STREAM_MODE_READ));
    EXPECT_EQ(f.getStreamMode(), Stream::STREAM_MODE_READ);
    EXPECT_EQ(f.getStreamState(), Stream::STREAM_STATE_ERROR);
    EXPECT_FALSE(f.isAvailable());
    EXPECT_TRUE(f.isTerminated());
    uint8_t b;
    EXPECT_EQ(f.read(&b, 1), 0u);
    EXPECT_EQ(f.peek(), -1);

    // An open without a mode is refused as well, and it replaces the READ mode left by the attempt
    // above.
    EXPECT_FALSE(f.open(tempPath("x").c_str(), Stream::STREAM_MODE_NONE));
    EXPECT_EQ(f.getStreamMode(), Stream::STREAM_MODE_NONE);
    EXPECT_EQ(f.getStreamState(), Stream::STREAM_STATE_ERROR);
}

TEST(FileStream, WriteThenRead) {
    std::string path = tempPath("filestream");
    {
        // The inner scope destroys the writer before the reader opens the same path, so the five
        // bytes must be in the file by then.
        FileStream f;
        ASSERT_TRUE(f.open(path.c_str(), Stream::STREAM_MODE_WRITE));
        EXPECT_EQ(f.getStreamState(), Stream::STREAM_STATE_READY);
        EXPECT_EQ(f.write("hello", 5), 5u);
        EXPECT_EQ(f.getRemainingSize(), -1) << "nothing to read from a file being written";
    }
    FileStream f;
    ASSERT_TRUE(f.open(path.c_str(), Stream::STREAM_MODE_READ));
    EXPECT_EQ(f.getStreamSize(), 0u) << "the platform reports no file sizes";
    EXPECT_EQ(f.getRemainingSize(), 5);
    EXPECT_EQ(f.peek(), 'h');
    EXPECT_EQ(f.getRemainingSize(), 5);
    // Zero-filled, so the three bytes read next already form a terminated string.
    char out[8] = {};
    EXPECT_EQ(f.read(out, 3), 3u);
    EXPECT_STREQ(out, "hel");
    EXPECT_EQ(f.getRemainingSize(), 2);
    EXPECT_FALSE(f.isTerminated());
    EXPECT_EQ(f.read(out, 8), 2u);
    EXPECT_TRUE(f.isTerminated());
    // Re-opening forgets a byte peeked from the file before.
    ASSERT_TRUE(f.open(path.c_str(), Stream::STREAM_MODE_READ));
    EXPECT_EQ(f.read(out, 1), 1u);
    EXPECT_EQ(f.peek(), 'e');
    // The peek above left 'e' held; if that byte survived the open, the next read would give 'e'
    // instead of 'h'.
    ASSERT_TRUE(f.open(path.c_str(), Stream::STREAM_MODE_READ));
    EXPECT_EQ(f.read(out, 1), 1u);
    EXPECT_EQ(out[0], 'h');
    f.close();
    EXPECT_EQ(f.getStreamMode(), Stream::STREAM_MODE_NONE);
    EXPECT_EQ(f.getStreamState(), Stream::STREAM_STATE_NONE);
    std::remove(path.c_str());
}

// A stream that records what happens to it.
class Probe : public Stream {
public:
    // The counter belongs to the test and has to outlive the probe, because the destructor writes
    // to it.
    explicit Probe(int* destroyed) : destroyed_(destroyed) {
        mode = STREAM_MODE_READ;
        state = STREAM_STATE_READY;
    }
    ~Probe() override { ++*destroyed_; }
    bool isTerminated() const override { return false; }
    // Delivers every byte asked for and, with isTerminated fixed at false, has no end, so a short
    // read through the adapter could not be blamed on this source.
    uint32_t _read(void* d, uint32_t n) override {
        std::memset(d, 'p', n);
        return n;
    }
    uint32_t _write(const void*, uint32_t n) override { return n; }
    void _flush() override { ++flushes; }
    // A negative value means nothing is held; 0 is a held byte like any other.
    bool hasLookAhead() const { return lookAhead >= 0; }
    int flushes = 0;

private:
    int* destroyed_;
};

// Reads through the inner stream's public read, so a byte held there is delivered too. Its own
// _flush is empty, so a flush that reaches the inner stream must come from the adapter base.
class Passing : public StreamAdapter {
public:
    uint32_t _read(void* d, uint32_t n) override { return inner->read(d, n); }
    uint32_t _write(const void* s, uint32_t n) override { return inner->write(s, n); }
    void _flush() override {}
    int32_t failedFlag() const { return failed; }
    // Sets the inherited flag directly, so the broken state can be tested without an operation
    // that really fails.
    void fail() { failed = 1; }
};

TEST(StreamAdapter, FollowsAndLetsGoOfItsInnerStream) {
    int destroyed = 0;
    {
        Passing a;
        EXPECT_FALSE(a.isAvailable());
        EXPECT_TRUE(a.isTerminated());
        EXPECT_EQ(a.getStreamMode(), Stream::STREAM_MODE_NONE);
        EXPECT_EQ(a.getStreamState(), Stream::STREAM_STATE_NONE);
        EXPECT_EQ(a.getRemainingSize(), -1);

        auto* first = new Probe(&destroyed);
        a.attach(first, true);
        EXPECT_TRUE(a.isAvailable());
        EXPECT_FALSE(a.isTerminated());
        EXPECT_EQ(a.getStreamMode(), Stream::STREAM_MODE_READ);
        a.setStreamMode(Stream::STREAM_MODE_WRITE);
        a.setStreamState(Stream::STREAM_STATE_ERROR);
        EXPECT_EQ(a.getStreamMode(), Stream::STREAM_MODE_READ) << "mode and state are the inner stream's";
        EXPECT_EQ(a.getStreamState(), Stream::STREAM_STATE_READY);
        char b[3];
        EXPECT_EQ(a.read(b, 3), 3u);
        EXPECT_EQ(b[2], 'p');

        // Lives on the stack and is therefore attached with false; an adapter that took ownership
        // would delete memory that never came from new.
        Probe kept(&destroyed);
        a.attach(&kept, false);  // the owned first stream goes
        EXPECT_EQ(destroyed, 1);
        EXPECT_EQ(a.getInnerStream(), &kept);
        EXPECT_EQ(kept.peek(), 'p');
        a.detach();  // flushed, not destroyed
        EXPECT_EQ(kept.flushes, 1);
        // The flush on detach did both halves of its work: the counter rose and the peeked 'p' was
        // dropped.
        EXPECT_FALSE(kept.hasLookAhead());
        EXPECT_EQ(destroyed, 1);
        EXPECT_EQ(a.getInnerStream(), nullptr);

        a.attach(&kept, false);
        a.fail();
        EXPECT_FALSE(a.isAvailable());
        EXPECT_TRUE(a.isTerminated());
        // kept is declared after the adapter and dies before it. Attaching another stream first
        // means the adapter's destructor does not find a dead one.
        a.attach(new Probe(&destroyed), true);
    }
    EXPECT_EQ(destroyed, 3) << "every stream is destroyed once, the owned ones by the adapter";
}

}  // namespace
