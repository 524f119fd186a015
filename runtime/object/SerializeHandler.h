// pelorin::SerializeHandler and its kinds: what the serializer's table holds
// for each file extension. The streams and chunk processors they make come
// with the chunk format.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/object/NonCopyable.h"
#include "runtime/platform/Platform.h"

namespace pelorin {

class SerializeHandler : public NonCopyable {
public:
    virtual ~SerializeHandler();

    // Handlers are built in blocks from kiv::Platform::malloc.
    static void* operator new(size_t size) noexcept {
        return size <= UINT32_MAX ? kiv::Platform::malloc(static_cast<uint32_t>(size)) : nullptr;
    }
    static void operator delete(void* p) { kiv::Platform::free(p); }

protected:
    SerializeHandler() = default;
};

// A plain file.
class SerializeHandlerRaw : public SerializeHandler {};
// A file under an LZSS adapter.
class SerializeHandlerRawLZSS : public SerializeHandler {};
// A file under an LZW adapter.
class SerializeHandlerRawLZW : public SerializeHandler {};

// Binary chunk files: in the writer's own byte order, little-endian,
// big-endian, and in the writer's order under LZSS or LZW.
class SerializeHandlerBinary : public SerializeHandlerRaw {};
class SerializeHandlerBinaryLE : public SerializeHandlerRaw {};
class SerializeHandlerBinaryBE : public SerializeHandlerRaw {};
class SerializeHandlerBinaryLZSS : public SerializeHandlerRawLZSS {};
class SerializeHandlerBinaryLZW : public SerializeHandlerRawLZW {};

}  // namespace pelorin
