/*
 * Checks the platform layer beneath the runtime: memory and the global new and delete operators,
 * block copies, diagnosis reports, formatting, console output, the process-wide lock and file
 * sizes. Whatever would stop or disturb the process, such as a fatal report or single-stepping,
 * runs in a child whose exit, signal and output the parent then judges. Tests that swap the
 * allocation hook or call setDiagnosisHandler in the parent put the old value back, so later tests
 * are not affected.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <ucontext.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "runtime/platform/Platform.h"
#include "tests/support/Capture.h"

using kiv::Platform;
using testsupport::runInChild;
using testsupport::StdoutCapture;

namespace {

bool aligned16(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 15) == 0; }

// The hook passes on a change and no object, so the running total has to be global.
int gBlocks = 0;
void countBlocks(int delta) { gBlocks += delta; }

// Counts the blocks kiv::Platform hands out and takes back while it lives.
class BlockCount {
public:
    // Starts the shared count at 0 and remembers the hook in place, which the destructor restores.
    // Only one counter can be in use at a time, since a second would reset the first.
    BlockCount() : previous_(Platform::_pAllocationHook) {
        gBlocks = 0;
        Platform::_pAllocationHook = countBlocks;
    }
    ~BlockCount() { Platform::_pAllocationHook = previous_; }
    int blocks() const { return gBlocks; }

private:
    Platform::AllocationHook previous_;
};

// Every form of new and delete goes through kiv::Platform, which the
// allocation hook sees (it would not with the library's own operators), and
// comes back 16-byte aligned, or at the type's own alignment when larger.
TEST(PlatformMemory, EveryAllocationFormGoesThroughThePlatformAligned) {
    // 64 is above the default alignment of new, so the compiler picks the operators that take a
    // std::align_val_t for this type.
    struct alignas(64) Wide {
        char c[64];
    };
    // One row for each way to get a block, paired with the release that matches it. The lambdas
    // capture nothing and so convert to plain function pointers.
    struct Form {
        const char* name;
        void* (*allocate)();
        void (*release)(void*);
        uintptr_t alignment;
    };
    const Form forms[] = {
        {"new", []() -> void* { return new char; }, [](void* p) { delete static_cast<char*>(p); }, 16},
        {"new[]", []() -> void* { return new char[3]; }, [](void* p) { delete[] static_cast<char*>(p); }, 16},
        {"nothrow new", []() -> void* { return new (std::nothrow) char; },
         [](void* p) { ::operator delete(p, std::nothrow); }, 16},
        {"nothrow new[]", []() -> void* { return new (std::nothrow) char[5]; },
         [](void* p) { ::operator delete[](p, std::nothrow); }, 16},
        {"aligned new", []() -> void* { return new Wide; }, [](void* p) { delete static_cast<Wide*>(p); }, 64},
        {"aligned new[]", []() -> void* { return new Wide[2]; }, [](void* p) { delete[] static_cast<Wide*>(p); }, 64},
        {"aligned nothrow new", []() -> void* { return new (std::nothrow) Wide; },
         [](void* p) { ::operator delete(p, std::align_val_t{64}, std::nothrow); }, 64},
        {"aligned nothrow new[]", []() -> void* { return new (std::nothrow) Wide[2]; },
         [](void* p) { ::operator delete[](p, std::align_val_t{64}, std::nothrow); }, 64},
        {"Platform::malloc", [] { return Platform::malloc(17); }, [](void* p) { Platform::free(p); }, 16},
        {"Platform::memalign", [] { return Platform::memalign(256, 10); }, [](void* p) { Platform::free(p); }, 256},
    };
    BlockCount count;
    for (const Form& form : forms) {
        int before = count.blocks();
        void* p = form.allocate();
        // Read between the two calls, because by the time the checks run the release has already
        // brought the count back down.
        int held = count.blocks();
        form.release(p);
        EXPECT_EQ(held, before + 1) << form.name;
        EXPECT_EQ(count.blocks(), before) << form.name;
        // The block is gone by now; only its address is used, as a number.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % form.alignment, 0u) << form.name;
    }
    for (uint32_t size : {1u, 3u, 16u, 17u, 1000u}) {
        void* p = Platform::malloc(size);
        EXPECT_TRUE(aligned16(p)) << size;
        Platform::free(p);
    }
    // Freeing null must not be reported to the hook, or the count would end at -1.
    Platform::free(nullptr);
    EXPECT_EQ(count.blocks(), 0);
}

TEST(PlatformMemory, ReallocKeepsTheContents) {
    auto* p = static_cast<char*>(Platform::malloc(8));
    // The eight bytes include the terminator, so the comparison after the move can treat them as a
    // string.
    std::memcpy(p, "abcdefg", 8);
    p = static_cast<char*>(Platform::realloc(p, 4096));
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p, "abcdefg");
    Platform::free(p);
}

TEST(PlatformMemory, NewGivesNullInsteadOfThrowing) {
    // Above what one 32-bit size can describe.
    void* p = ::operator new(static_cast<std::size_t>(UINT32_MAX) + 16);
    EXPECT_EQ(p, nullptr);
}

int gConstructed = 0;

// The constructor leaves a trace in the global count, so an object built at a null address would
// be noticed.
struct Counted {
    Counted() { ++gConstructed; }
    int value = 0;
};

struct Huge {
    Huge() { ++gConstructed; }
    // The size is 16 bytes above 4 GiB, so its lower 32 bits alone would look like a harmless 16.
    char bytes[(uint64_t{1} << 32) + 16];
};

// A new-expression whose block cannot be had gives null and constructs
// nothing (GCC's and clang's -fcheck-new); without the check it would
// construct at address 0.
TEST(PlatformMemory, NewExpressionsGiveNullAndConstructNothing) {
    gConstructed = 0;
    // With 4-byte elements this is 1073741825 of them, or 4294967300 bytes, which is 4 once cut to
    // 32 bits. volatile keeps the compiler from working with a known count.
    volatile size_t count = static_cast<size_t>(UINT32_MAX) / sizeof(Counted) + 2;
    Counted* many = new Counted[count];
    EXPECT_EQ(many, nullptr);
    Huge* one = new Huge;
    EXPECT_EQ(one, nullptr);
    EXPECT_EQ(gConstructed, 0);
}

// Copies size bytes between buffers at the given offsets from a 16-byte
// boundary and checks the bytes around the destination are untouched.
TEST(PlatformFastMemCopy, MatchesMemcpyOverSizesAndOffsets) {
    // Covers nothing at all, less than one 16-byte block, one byte short of it, exactly one, and
    // whole blocks with a rest: 35 is 2 blocks and 3 bytes, 4109 is 256 blocks and 13.
    const uint32_t sizes[] = {0, 3, 15, 16, 35, 4109};
    const uint32_t offsets[] = {0, 1, 4, 15};
    const size_t guard = 32;
    for (uint32_t n : sizes)
        for (uint32_t dOff : offsets)
            for (uint32_t sOff : offsets) {
                // Rounding up to a boundary can use 15 bytes and the offset 15 more, which the
                // extra 64 cover. The destination has 32 guard bytes at each end on top of that.
                std::vector<uint8_t> srcBuf(n + 64), dstBuf(n + 64 + 2 * guard), want;
                // The values repeat only after 256 bytes, so a copy taken from a slightly wrong
                // place gives a mismatch.
                for (size_t i = 0; i < srcBuf.size(); ++i) srcBuf[i] = static_cast<uint8_t>(i * 7 + 1);
                auto* srcBase = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(srcBuf.data()) + 15) & ~uintptr_t(15));
                auto* dstBase = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(dstBuf.data() + guard) + 15) & ~uintptr_t(15));
                std::fill(dstBuf.begin(), dstBuf.end(), 0xEE);
                // Starts as a copy of the whole filled buffer, so the final comparison covers the
                // bytes around the destination as well as the copied ones.
                want = dstBuf;
                std::memcpy(want.data() + (dstBase - dstBuf.data()) + dOff, srcBase + sOff, n);
                void* r = Platform::fastMemCopy(dstBase + dOff, srcBase + sOff, n);
                EXPECT_EQ(r, dstBase + dOff);
                EXPECT_EQ(dstBuf, want) << "n=" << n << " dst+" << dOff << " src+" << sOff;
            }
}

TEST(PlatformFastMemCopy, CopiedBytesAreSeenByAThreadThatSeesTheFlag) {
    std::vector<uint8_t> src(4096, 0x5A);
    // Aligned, so that the copy takes its streaming path, and static, so that the array is there
    // for the reader thread without a capture.
    alignas(16) static uint8_t dst[4096];
    std::atomic<bool> ready{false};
    std::thread reader([&] {
        while (!ready.load(std::memory_order_acquire)) {}
        for (uint8_t b : dst) ASSERT_EQ(b, 0x5A);
    });
    // Streaming stores are weakly ordered, and on x86 the release store below does not hold them
    // back. The copy has to fence them itself before it returns.
    Platform::fastMemCopy(dst, src.data(), 4096);
    ready.store(true, std::memory_order_release);
    reader.join();
}

// Which instructions a piece of code executes, seen one at a time with the
// processor's trap flag: a SIGTRAP arrives before each, with its address.
// Counts the streaming stores (movntdq: 66 [REX] 0F E7) and the fences that
// order them (sfence 0F AE F8, mfence 0F AE F0), and where the last of each
// fell. Weakly ordered stores show no fault on an x86 test machine when the
// fence is missing, so the test looks for the fence itself.
struct StepLog {
    // Steps are counted from 1, so a 0 in lastStream or lastFence means that none was seen.
    uint32_t steps = 0;
    uint32_t streams = 0;
    uint32_t fences = 0;
    uint32_t lastStream = 0;
    uint32_t lastFence = 0;
};
// Global because a signal handler is given no pointer of the caller's.
StepLog gSteps;

// The saved instruction pointer is the address of the instruction about to run, so its bytes can
// be read in place. The kernel clears the trap flag while the handler runs, so the handler does
// not step through itself.
void onStep(int, siginfo_t*, void* context) {
    const auto* ip = reinterpret_cast<const uint8_t*>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
    ++gSteps.steps;
    // Without the 66 prefix, 0F E7 is a different instruction, so op stays null and the match
    // below fails.
    const uint8_t* op = ip[0] == 0x66 ? ip + 1 : nullptr;
    // A REX prefix has 4 as its upper half, 0x40 to 0x4F, and stands between the 66 and the
    // opcode, so it is skipped.
    if (op != nullptr && (op[0] & 0xF0) == 0x40) ++op;
    if (op != nullptr && op[0] == 0x0F && op[1] == 0xE7) {
        ++gSteps.streams;
        gSteps.lastStream = gSteps.steps;
    }
    // 0F AE is shared by several instructions; the third byte picks out the two fences.
    if (ip[0] == 0x0F && ip[1] == 0xAE && (ip[2] == 0xF8 || ip[2] == 0xF0)) {
        ++gSteps.fences;
        gSteps.lastFence = gSteps.steps;
    }
}

// The red zone below the stack pointer is left alone.
__attribute__((noinline)) void trapFlagOn() {
    // lea moves the stack pointer past the 128 bytes without changing the flags, which add or sub
    // would do. 0x100 is the trap flag's bit; once popfq has loaded it, stepping begins.
    asm volatile("lea -128(%%rsp), %%rsp\n\tpushfq\n\torq $0x100, (%%rsp)\n\tpopfq\n\tlea 128(%%rsp), %%rsp" ::
                     : "cc", "memory");
}
__attribute__((noinline)) void trapFlagOff() {
    // -257 has every bit set but the one for 0x100, so only the trap flag is cleared and the other
    // flags keep their values.
    asm volatile("lea -128(%%rsp), %%rsp\n\tpushfq\n\tandq $-257, (%%rsp)\n\tpopfq\n\tlea 128(%%rsp), %%rsp" ::
                     : "cc", "memory");
}

// Single-steps one copy in a child process and prints what it saw.
std::string stepCopy(uint32_t destinationOffset, uint32_t size) {
    // The handler and the trap flag stay confined to the child, so the parent's other tests run at
    // full speed and keep their own signal setup.
    auto r = runInChild([&] {
        struct sigaction step = {};
        step.sa_sigaction = onStep;
        step.sa_flags = SA_SIGINFO;
        sigaction(SIGTRAP, &step, nullptr);
        alignas(16) static uint8_t src[256];
        // Offset 0 has to lie on a 16-byte boundary for the streaming case; the extra 16 bytes
        // leave room for an offset after a full-sized copy.
        alignas(16) static uint8_t dst[256 + 16];
        gSteps = {};
        trapFlagOn();
        // The steps also include the end of trapFlagOn and the start of trapFlagOff, which contain
        // neither streaming stores nor fences and so do not change the result.
        Platform::fastMemCopy(dst + destinationOffset, src, size);
        trapFlagOff();
        // A fence counts only if it comes after the last streaming store; one in the middle would
        // leave the later stores unordered.
        std::printf("%u streams, %s", gSteps.streams,
                    gSteps.fences != 0 && gSteps.lastFence > gSteps.lastStream ? "fenced" : "not fenced");
        // Tells a trap that never fired from a copy without streaming stores, since both give 0
        // streams.
        if (gSteps.steps == 0) std::printf(", never stepped");
    });
    EXPECT_TRUE(r.exited);
    return r.output;
}

TEST(PlatformFastMemCopy, StreamingStoresAreFencedBeforeTheCopyReturns) {
    // A 16-byte aligned destination takes streaming stores, one a block, then a fence.
    EXPECT_EQ(stepCopy(0, 64), "4 streams, fenced");
    // 200 bytes are 12 blocks of 16 and a rest of 8, which must not add a thirteenth streaming
    // store.
    EXPECT_EQ(stepCopy(0, 200), "12 streams, fenced");
    // Any other destination takes ordinary stores.
    EXPECT_EQ(stepCopy(4, 64).substr(0, 10), "0 streams,");
}

struct DiagnosisCase {
    bool handler;
    kiv::ErrorLevel level;
    const char* expected;
};

TEST(PlatformDiagnosis, OutputByHandlerAndLevel) {
    // Without a handler the text comes out bare at each level; the default handler puts the source
    // and the level in front.
    const DiagnosisCase cases[] = {
        {false, kiv::ERROR, "disk 3 gone\n"},
        {false, kiv::WARNING, "disk 3 gone\n"},
        {false, kiv::INFO, "disk 3 gone\n"},
        {true, kiv::ERROR, "Platform : ERROR : disk 3 gone\n"},
        {true, kiv::WARNING, "Platform : WARNING : disk 3 gone\n"},
        {true, kiv::INFO, "Platform : INFO : disk 3 gone\n"},
    };
    for (const auto& c : cases) {
        auto old = Platform::setDiagnosisHandler(c.handler ? kiv::defaultDiagnosisHandler : nullptr);
        StdoutCapture capture;
        Platform::diagnosis(c.level, "disk %d %s\n", 3, "gone");
        // stop gives the text back before EXPECT_EQ can print, so a failure message does not end
        // up in the capture.
        EXPECT_EQ(capture.stop(), c.expected) << c.handler << " " << c.level;
        Platform::setDiagnosisHandler(old);
    }
}

TEST(PlatformDiagnosis, FatalPrintsThenHaltsWithSigtrap) {
    for (bool handler : {false, true}) {
        auto r = runInChild([&] {
            Platform::setDiagnosisHandler(handler ? kiv::defaultDiagnosisHandler : nullptr);
            Platform::diagnosis(kiv::FATAL, "boom %d\n", 7);
            // Must not appear in the output: its absence shows that the fatal report did not
            // return.
            Platform::printf("still running\n");
        });
        EXPECT_TRUE(r.signalled);
        EXPECT_EQ(r.signal, SIGTRAP);
        EXPECT_EQ(r.output, handler ? "Platform : FATAL : boom 7\n" : "boom 7\n");
    }
}

TEST(PlatformDiagnosis, AssertFailReportsFileLineAndExpression) {
    auto r = runInChild([] {
        Platform::setDiagnosisHandler(kiv::defaultDiagnosisHandler);
        // The report goes out as fatal and gives its parts in another order than the arguments:
        // file and line first, the expression last.
        Platform::_assert_fail("n < 4", "src/thing.cpp", 42);
    });
    EXPECT_TRUE(r.signalled);
    EXPECT_EQ(r.signal, SIGTRAP);
    EXPECT_EQ(r.output, "Platform : FATAL : assert failed : src/thing.cpp, line 42 : n < 4\n");
}

TEST(PlatformDiagnosis, FatalReturnsWhenSigtrapIsIgnored) {
    auto r = runInChild([] {
        // A signal the process sends itself while ignoring it is discarded, so a fatal report can
        // return. Code behind one must not count on being unreachable.
        signal(SIGTRAP, SIG_IGN);
        Platform::diagnosis(kiv::FATAL, "first\n");
        Platform::printf("after\n");
    });
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.output, "first\nafter\n");
}

TEST(PlatformDiagnosis, LongReportIsCutAt1023Characters) {
    std::string longText(5000, 'x');
    testsupport::DiagnosisCapture capture;
    Platform::diagnosis(kiv::ERROR, "%s", longText.c_str());
    // An overlong report is cut, not split: 5000 characters still arrive as one report.
    ASSERT_EQ(capture.reports().size(), 1u);
    EXPECT_EQ(capture.reports()[0].second, std::string(1023, 'x'));
}

TEST(PlatformDiagnosis, SetHandlerReturnsThePreviousOne) {
    // The handler found here is kept until the end, because the two calls that follow replace it.
    auto first = Platform::setDiagnosisHandler(kiv::defaultDiagnosisHandler);
    EXPECT_EQ(Platform::setDiagnosisHandler(nullptr), kiv::defaultDiagnosisHandler);
    StdoutCapture capture;
    Platform::diagnosis(kiv::ERROR, "bare\n");
    EXPECT_EQ(capture.stop(), "bare\n");
    Platform::setDiagnosisHandler(first);
}

TEST(PlatformFormat, SprintfIsBoundedByTheDestination) {
    char small[8];
    // The full text would be 12 characters. The result is cut to 7 and a terminator, and the
    // return value is what was stored, not the 12 that the C library's snprintf would report.
    int n = Platform::sprintf(small, "%s-%d", "abcdef", 12345);
    EXPECT_STREQ(small, "abcdef-");
    EXPECT_EQ(n, 7);
    char dest[32];
    EXPECT_EQ(Platform::snprintf(dest, sizeof dest, "%04X", 0xBEEFu), 4);
    EXPECT_STREQ(dest, "BEEF");
    // With no room at all the answer is 0, where the C function would give 8, the length of the
    // text.
    EXPECT_EQ(Platform::snprintf(dest, 0, "anything"), 0);
}

TEST(PlatformConsole, PrintfReturnsItsLength) {
    StdoutCapture capture;
    EXPECT_EQ(Platform::printf("%s=%d\n", "x", 10), 5);
    EXPECT_EQ(capture.stop(), "x=10\n");
    EXPECT_EQ(Platform::dprintf(0, "never %d", 1), 0);
}

TEST(PlatformLock, RecursiveAndTryLockFromOtherThread) {
    EXPECT_TRUE(Platform::tryLock());
    EXPECT_TRUE(Platform::tryLock());
    // The lock now has three levels, so three unlocks must follow. Note the opposite senses:
    // tryLock answers true for success, lock and unlock answer 0.
    EXPECT_EQ(Platform::lock(), 0);
    bool other = true;
    std::thread([&] { other = Platform::tryLock(); }).join();
    EXPECT_FALSE(other);
    EXPECT_EQ(Platform::unlock(), 0);
    EXPECT_EQ(Platform::unlock(), 0);
    EXPECT_EQ(Platform::unlock(), 0);
    std::thread([&] {
        other = Platform::tryLock();
        // The thread that took the lock must give it back itself; if it ended while holding it,
        // the lock would stay taken.
        if (other) Platform::unlock();
    }).join();
    EXPECT_TRUE(other);
}

TEST(PlatformFiles, GetFileSizeIsAlwaysZero) {
    // This file exists and is not empty, so a size of 0 does not tell a missing file from a
    // present one.
    EXPECT_EQ(Platform::getFileSize("/proc/self/exe"), 0u);
    EXPECT_EQ(Platform::getFileSize("/no/such/file"), 0u);
}

}  // namespace
