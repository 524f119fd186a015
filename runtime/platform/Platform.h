// kiv::Platform: memory, console text, diagnosis reports, the process-wide
// lock and the fast copy that every in-house library builds on.
#pragma once

#include <pthread.h>
#include <cstdarg>
#include <cstddef>
#include <cstdint>

#define KIV_PRINTF_LIKE(fmt, args) __attribute__((format(printf, fmt, args)))

namespace kiv {

enum ErrorLevel : int32_t {
    FATAL = 0,
    ERROR = 1,
    WARNING = 2,
    INFO = 3,
};

using DiagnosisHandler = void (*)(ErrorLevel level, const char* text);

// Recursive and statically initialised, so it may be taken before any
// constructor has run.
extern pthread_mutex_t gMutex;

void* platform_memalign(uint32_t alignment, uint32_t size);
void defaultDiagnosisHandler(ErrorLevel level, const char* text);

class Platform {
public:
    // Longest report text, terminator excluded; longer reports are cut.
    static constexpr uint32_t kDiagnosisLength = 1023;

    static void initialize();
    static int terminate();

    static void* malloc(uint32_t size);
    static void* memalign(uint32_t alignment, uint32_t size);
    static void free(void* p);
    static void* realloc(void* p, uint32_t size);

    // Bounded formatting: the text is cut to fit the destination, which is
    // always terminated when it has room for anything.
    static int snprintf(char* dest, uint32_t size, const char* format, ...) KIV_PRINTF_LIKE(3, 4);
    static int vsnprintf(char* dest, uint32_t size, const char* format, va_list args);
    template <size_t N>
    static int sprintf(char (&dest)[N], const char* format, ...) KIV_PRINTF_LIKE(2, 3);

    static int printf(const char* format, ...) KIV_PRINTF_LIKE(1, 2);
    static int vprintf(const char* format, va_list args);

    static void diagnosis(ErrorLevel level, const char* format, ...) KIV_PRINTF_LIKE(2, 3);
    static DiagnosisHandler setDiagnosisHandler(DiagnosisHandler handler);
    static int _assert_fail(const char* expression, const char* file, int line);

    static int lock();
    static bool tryLock();
    static int unlock();

    static uint32_t getFileSize(const char* path);
    static void* fastMemCopy(void* dest, const void* src, uint32_t n);
    static int halt();
    static int dprintf(int channel, const char* format, ...) KIV_PRINTF_LIKE(2, 3);

    static DiagnosisHandler _pDiagnosisHandler;

    // For tests that look for leaks: when set, told +1 for every block that
    // malloc, memalign or realloc hands out and -1 for every block that free
    // or realloc takes back. Null in the programs, where it costs one test.
    using AllocationHook = void (*)(int delta);
    static AllocationHook _pAllocationHook;

private:
    static void initializeMutex();
    static int terminateMutex();
};

template <size_t N>
int Platform::sprintf(char (&dest)[N], const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = vsnprintf(dest, static_cast<uint32_t>(N), format, args);
    va_end(args);
    return n;
}

}  // namespace kiv

#define KIV_ASSERT(expr) \
    ((expr) ? (void)0 : (void)::kiv::Platform::_assert_fail(#expr, __FILE__, __LINE__))
