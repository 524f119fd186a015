/*
 * Times kiv::Platform::fastMemCopy beside std::memcpy over the same four sizes, 64 bytes to 8 MiB,
 * and reports bytes per second; both use buffers from Platform::malloc, and allocating, filling
 * and freeing them stays outside the timed loop.
 */
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "runtime/platform/Platform.h"

namespace {

void copyArgs(benchmark::internal::Benchmark* b) {
    for (int n : {64, 4096, 256 * 1024, 8 * 1024 * 1024}) b->Arg(n);
}

void BM_fastMemCopy(benchmark::State& state) {
    auto n = static_cast<uint32_t>(state.range(0));
    auto* src = static_cast<uint8_t*>(kiv::Platform::malloc(n));
    auto* dst = static_cast<uint8_t*>(kiv::Platform::malloc(n));
    std::memset(src, 1, n);
    for (auto _ : state) {
        kiv::Platform::fastMemCopy(dst, src, n);
        benchmark::DoNotOptimize(dst);
        // Makes the compiler assume the copied bytes are read, since dst itself is never read here
        // and the copy could otherwise be dropped as dead stores.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * n);
    kiv::Platform::free(src);
    kiv::Platform::free(dst);
}
BENCHMARK(BM_fastMemCopy)->Apply(copyArgs);

void BM_memcpy(benchmark::State& state) {
    auto n = static_cast<uint32_t>(state.range(0));
    auto* src = static_cast<uint8_t*>(kiv::Platform::malloc(n));
    auto* dst = static_cast<uint8_t*>(kiv::Platform::malloc(n));
    std::memset(src, 1, n);
    for (auto _ : state) {
        std::memcpy(dst, src, n);
        benchmark::DoNotOptimize(dst);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * n);
    kiv::Platform::free(src);
    kiv::Platform::free(dst);
}
BENCHMARK(BM_memcpy)->Apply(copyArgs);

}  // namespace
