// The process's own global allocation operators: every block comes from
// kiv::Platform, 16-byte aligned, and failure gives null instead of throwing.
#include <cstdint>
#include <new>

#include "runtime/platform/Platform.h"

namespace {

// Shared by all the operator new forms; the default alignment serves those that are not given one.
void* allocate(std::size_t size, std::size_t alignment = 16) {
    // Platform::memalign takes 32-bit values. Without this test a size of 2^32 + 8 would be cut to
    // 8 and the caller would get a block far too small.
    if (size > UINT32_MAX || alignment > UINT32_MAX) return nullptr;
    // A request for 8 is raised to 16, which an arena block still satisfies; a request for 32
    // passes through unchanged and so bypasses the arena.
    if (alignment < 16) alignment = 16;
    return kiv::Platform::memalign(static_cast<uint32_t>(alignment), static_cast<uint32_t>(size));
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
// std::align_val_t is a scoped enumeration, so it needs an explicit cast to become a number.
void* operator new(std::size_t size, std::align_val_t a) { return allocate(size, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return allocate(size, static_cast<std::size_t>(a)); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocate(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocate(size, static_cast<std::size_t>(a));
}

// All the delete forms end in the same call: Platform::free finds out from the address alone
// whether an arena or the C library holds the block, so size and alignment are not needed. Null is
// accepted.
void operator delete(void* p) noexcept { kiv::Platform::free(p); }
void operator delete[](void* p) noexcept { kiv::Platform::free(p); }
void operator delete(void* p, std::size_t) noexcept { kiv::Platform::free(p); }
void operator delete[](void* p, std::size_t) noexcept { kiv::Platform::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { kiv::Platform::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { kiv::Platform::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { kiv::Platform::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { kiv::Platform::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { kiv::Platform::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { kiv::Platform::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { kiv::Platform::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { kiv::Platform::free(p); }
