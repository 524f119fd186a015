#include <gtest/gtest.h>
#include <signal.h>

#include <cstring>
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

TEST(PlatformMemory, EveryAllocationFormIsSixteenByteAligned) {
    for (uint32_t size : {1u, 3u, 16u, 17u, 1000u}) {
        void* p = Platform::malloc(size);
        EXPECT_TRUE(aligned16(p)) << size;
        Platform::free(p);
    }
    struct alignas(64) Wide { char c[64]; };
    auto* c = new char;
    auto* a = new char[3];
    auto* n = new (std::nothrow) char[5];
    auto* w = new Wide;
    EXPECT_TRUE(aligned16(c));
    EXPECT_TRUE(aligned16(a));
    EXPECT_TRUE(aligned16(n));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(w) % 64, 0u);
    delete c;
    delete[] a;
    delete[] n;
    delete w;
    void* m = Platform::memalign(256, 10);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(m) % 256, 0u);
    Platform::free(m);
    Platform::free(nullptr);
}

TEST(PlatformMemory, ReallocKeepsTheContents) {
    auto* p = static_cast<char*>(Platform::malloc(8));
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

// Copies size bytes between buffers at the given offsets from a 16-byte
// boundary and checks the bytes around the destination are untouched.
TEST(PlatformFastMemCopy, MatchesMemcpyOverSizesAndOffsets) {
    const uint32_t sizes[] = {0, 3, 15, 16, 35, 4109};
    const uint32_t offsets[] = {0, 1, 4, 15};
    const size_t guard = 32;
    for (uint32_t n : sizes)
        for (uint32_t dOff : offsets)
            for (uint32_t sOff : offsets) {
                std::vector<uint8_t> srcBuf(n + 64), dstBuf(n + 64 + 2 * guard), want;
                for (size_t i = 0; i < srcBuf.size(); ++i) srcBuf[i] = static_cast<uint8_t>(i * 7 + 1);
                auto* srcBase = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(srcBuf.data()) + 15) & ~uintptr_t(15));
                auto* dstBase = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(dstBuf.data() + guard) + 15) & ~uintptr_t(15));
                std::fill(dstBuf.begin(), dstBuf.end(), 0xEE);
                want = dstBuf;
                std::memcpy(want.data() + (dstBase - dstBuf.data()) + dOff, srcBase + sOff, n);
                void* r = Platform::fastMemCopy(dstBase + dOff, srcBase + sOff, n);
                EXPECT_EQ(r, dstBase + dOff);
                EXPECT_EQ(dstBuf, want) << "n=" << n << " dst+" << dOff << " src+" << sOff;
            }
}

TEST(PlatformFastMemCopy, CopiedBytesAreSeenByAThreadThatSeesTheFlag) {
    std::vector<uint8_t> src(4096, 0x5A);
    alignas(16) static uint8_t dst[4096];
    std::atomic<bool> ready{false};
    std::thread reader([&] {
        while (!ready.load(std::memory_order_acquire)) {}
        for (uint8_t b : dst) ASSERT_EQ(b, 0x5A);
    });
    Platform::fastMemCopy(dst, src.data(), 4096);
    ready.store(true, std::memory_order_release);
    reader.join();
}

struct DiagnosisCase {
    bool handler;
    kiv::ErrorLevel level;
    const char* expected;
};

TEST(PlatformDiagnosis, OutputByHandlerAndLevel) {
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
        EXPECT_EQ(capture.stop(), c.expected) << c.handler << " " << c.level;
        Platform::setDiagnosisHandler(old);
    }
}

TEST(PlatformDiagnosis, FatalPrintsThenHaltsWithSigtrap) {
    for (bool handler : {false, true}) {
        auto r = runInChild([&] {
            Platform::setDiagnosisHandler(handler ? kiv::defaultDiagnosisHandler : nullptr);
            Platform::diagnosis(kiv::FATAL, "boom %d\n", 7);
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
        Platform::_assert_fail("n < 4", "src/thing.cpp", 42);
    });
    EXPECT_TRUE(r.signalled);
    EXPECT_EQ(r.signal, SIGTRAP);
    EXPECT_EQ(r.output, "Platform : FATAL : assert failed : src/thing.cpp, line 42 : n < 4\n");
}

TEST(PlatformDiagnosis, FatalReturnsWhenSigtrapIsIgnored) {
    auto r = runInChild([] {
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
    ASSERT_EQ(capture.reports().size(), 1u);
    EXPECT_EQ(capture.reports()[0].second, std::string(1023, 'x'));
}

TEST(PlatformDiagnosis, SetHandlerReturnsThePreviousOne) {
    auto first = Platform::setDiagnosisHandler(kiv::defaultDiagnosisHandler);
    EXPECT_EQ(Platform::setDiagnosisHandler(nullptr), kiv::defaultDiagnosisHandler);
    StdoutCapture capture;
    Platform::diagnosis(kiv::ERROR, "bare\n");
    EXPECT_EQ(capture.stop(), "bare\n");
    Platform::setDiagnosisHandler(first);
}

TEST(PlatformFormat, SprintfIsBoundedByTheDestination) {
    char small[8];
    int n = Platform::sprintf(small, "%s-%d", "abcdef", 12345);
    EXPECT_STREQ(small, "abcdef-");
    EXPECT_EQ(n, 7);
    char dest[32];
    EXPECT_EQ(Platform::snprintf(dest, sizeof dest, "%04X", 0xBEEFu), 4);
    EXPECT_STREQ(dest, "BEEF");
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
    EXPECT_EQ(Platform::lock(), 0);
    bool other = true;
    std::thread([&] { other = Platform::tryLock(); }).join();
    EXPECT_FALSE(other);
    EXPECT_EQ(Platform::unlock(), 0);
    EXPECT_EQ(Platform::unlock(), 0);
    EXPECT_EQ(Platform::unlock(), 0);
    std::thread([&] {
        other = Platform::tryLock();
        if (other) Platform::unlock();
    }).join();
    EXPECT_TRUE(other);
}

TEST(PlatformFiles, GetFileSizeIsAlwaysZero) {
    EXPECT_EQ(Platform::getFileSize("/proc/self/exe"), 0u);
    EXPECT_EQ(Platform::getFileSize("/no/such/file"), 0u);
}

}  // namespace
