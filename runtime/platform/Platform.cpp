/*
 * Gives the runtime its memory, diagnosis output, global lock and block copy. Allocation tries the
 * calling thread's current arena first and falls back to the C library, while free and realloc
 * look up the owner by address. Diagnoses go to an installed handler or straight to standard
 * output, and a fatal one then halts.
 */
#include "runtime/platform/Platform.h"

#include <emmintrin.h>
#include <malloc.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/platform/Arena.h"

namespace kiv {

// Recursive: the thread that holds it may lock it again, and must unlock it as many times.
pthread_mutex_t gMutex = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;

DiagnosisHandler Platform::_pDiagnosisHandler = nullptr;
// Told +1 and -1 for C library blocks; blocks served by an arena are not reported.
Platform::AllocationHook Platform::_pAllocationHook = nullptr;

void* platform_memalign(uint32_t alignment, uint32_t size) {
    return ::memalign(alignment, size);
}

void defaultDiagnosisHandler(ErrorLevel level, const char* text) {
    // The order must match the values of ErrorLevel; the mask below keeps the index within 0 to 3.
    static const char* const strLevels[4] = {"FATAL", "ERROR", "WARNING", "INFO"};
    Platform::printf("Platform : %s : %s", strLevels[level & 3], text);
}

void Platform::initialize() { initializeMutex(); }

int Platform::terminate() { return terminateMutex(); }

// Nothing to do, because gMutex is initialized statically.
void Platform::initializeMutex() {}

int Platform::terminateMutex() { return pthread_mutex_destroy(&gMutex); }

void* Platform::malloc(uint32_t size) {
    if (Arena* arena = Arena::current(); arena != nullptr) [[unlikely]] {
        // The arena refuses blocks above kMaxBlock, so a request for 5000 bytes falls through to
        // the C library.
        if (void* p = arena->allocate(size)) return p;
    }
    void* p = platform_memalign(16, size);
    if (_pAllocationHook != nullptr && p != nullptr) [[unlikely]]
        _pAllocationHook(+1);
    return p;
}

void* Platform::memalign(uint32_t alignment, uint32_t size) {
    // Arena blocks are aligned to 16 bytes only, so a stricter alignment must skip the arena.
    if (Arena* arena = Arena::current(); arena != nullptr && alignment <= Arena::kGranule) [[unlikely]] {
        if (void* p = arena->allocate(size)) return p;
    }
    void* p = platform_memalign(alignment, size);
    if (_pAllocationHook != nullptr && p != nullptr) [[unlikely]]
        _pAllocationHook(+1);
    return p;
}

void Platform::free(void* p) {
    if (p == nullptr) return;
    // The owner is found from the address, not from the current arena: a block may be freed after
    // its arena stopped being current, or on another thread.
    if (Arena* arena = Arena::owner(p)) {
        arena->freeBlock(p);
        return;
    }
    if (_pAllocationHook != nullptr && p != nullptr) [[unlikely]]
        _pAllocationHook(-1);
    ::free(p);
}

void* Platform::realloc(void* p, uint32_t size) {
    // ::realloc would bypass the arena, so a new block is requested through malloc.
    if (p == nullptr && size != 0 && Arena::current() != nullptr) [[unlikely]]
        return malloc(size);
    if (Arena* arena = p != nullptr ? Arena::owner(p) : nullptr) {
        // An arena block does not grow in place: it moves to a new block.
        if (size == 0) {
            arena->freeBlock(p);
            return nullptr;
        }
        void* q = malloc(size);
        // p is untouched at this point, so after a failure the caller still owns the old block.
        if (q == nullptr) return nullptr;
        // The size must be read before freeBlock. Growing a 32-byte block to 100 copies 32 bytes;
        // shrinking it to 20 copies 20.
        uint32_t old = arena->blockSize(p);
        std::memcpy(q, p, old < size ? old : size);
        arena->freeBlock(p);
        return q;
    }
    void* q = ::realloc(p, size);
    if (_pAllocationHook != nullptr) [[unlikely]] {
        // A new block from null, or the block given back by a size of 0.
        if (p == nullptr && q != nullptr) _pAllocationHook(+1);
        // A null result with a nonzero size means the resize failed and p still lives, so no -1 is
        // reported.
        if (p != nullptr && q == nullptr && size == 0) _pAllocationHook(-1);
    }
    return q;
}

int Platform::vsnprintf(char* dest, uint32_t size, const char* format, va_list args) {
    // n is the length the whole text needs: ten characters into a dest of 8 give n = 10, and 7 is
    // returned.
    int n = ::vsnprintf(dest, size, format, args);
    if (n < 0) {
        if (size > 0) dest[0] = '\0';
        return 0;
    }
    // Report what was really written, not what would have been.
    return size == 0 ? 0 : (static_cast<uint32_t>(n) < size ? n : static_cast<int>(size - 1));
}

int Platform::snprintf(char* dest, uint32_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = vsnprintf(dest, size, format, args);
    va_end(args);
    return n;
}

int Platform::printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = vprintf(format, args);
    va_end(args);
    return n;
}

int Platform::vprintf(const char* format, va_list args) { return ::vprintf(format, args); }

void Platform::diagnosis(ErrorLevel level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The pointer is read once, so the handler that was tested is the one called. Its text is cut
    // to the buffer; without a handler the text is printed whole.
    if (DiagnosisHandler handler = _pDiagnosisHandler) {
        char buffer[kDiagnosisLength + 1];
        vsnprintf(buffer, sizeof buffer, format, args);
        handler(level, buffer);
    } else {
        vprintf(format, args);
    }
    va_end(args);
    if (level == FATAL) {
        // The text must be out before the process stops.
        fflush(stdout);
        halt();
    }
}

// Returns the previous handler so that a caller can put it back later.
DiagnosisHandler Platform::setDiagnosisHandler(DiagnosisHandler handler) {
    DiagnosisHandler old = _pDiagnosisHandler;
    _pDiagnosisHandler = handler;
    return old;
}

int Platform::_assert_fail(const char* expression, const char* file, int line) {
    diagnosis(FATAL, "assert failed : %s, line %d : %s\n", file, line, expression);
    return 0;
}

int Platform::lock() { return pthread_mutex_lock(&gMutex); }

// Also succeeds when the calling thread already holds the lock, and each success needs its own
// unlock.
bool Platform::tryLock() { return pthread_mutex_trylock(&gMutex) == 0; }

int Platform::unlock() { return pthread_mutex_unlock(&gMutex); }

uint32_t Platform::getFileSize(const char*) { return 0; }

void* Platform::fastMemCopy(void* dest, const void* src, uint32_t n) {
    auto* d = static_cast<uint8_t*>(dest);
    auto* s = static_cast<const uint8_t*>(src);
    // For n = 39, two 16-byte blocks cover 32 bytes; the remaining 7 go as one 4-byte step and
    // three single bytes. The ranges must not overlap.
    uint32_t blocks = n / 16;
    if (blocks != 0) {
        // _mm_stream_si128 requires a 16-byte aligned destination; the source may have any
        // alignment.
        if ((reinterpret_cast<uintptr_t>(d) & 15) == 0) {
            for (uint32_t i = 0; i < blocks; ++i, d += 16, s += 16)
                _mm_stream_si128(reinterpret_cast<__m128i*>(d),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)));
            // Streaming stores are weakly ordered: make them visible before
            // anything the caller publishes after the copy.
            _mm_sfence();
        } else {
            for (uint32_t i = 0; i < blocks; ++i, d += 16, s += 16)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)));
        }
    }
    uint32_t rest = n & 15;
    for (uint32_t i = 0; i < rest / 4; ++i, d += 4, s += 4) std::memcpy(d, s, 4);
    for (uint32_t i = 0; i < (rest & 3); ++i) *d++ = *s++;
    return dest;
}

// By default SIGTRAP ends the process or stops it in a debugger; if the signal is handled, raise
// returns and so does this.
int Platform::halt() { return raise(SIGTRAP); }

int Platform::dprintf(int, const char*, ...) { return 0; }

}  // namespace kiv
