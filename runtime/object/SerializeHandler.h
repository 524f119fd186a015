// pelorin::SerializeHandler and its kinds: what the serializer's table holds
// for each file extension. A handler builds the stream chain of a file (a
// plain file, or a file under a compressing adapter) and the chunk processor
// that reads or writes the chunk format.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/object/NonCopyable.h"
#include "runtime/platform/Platform.h"

namespace pelorin {

class ChunkProcessor;
class Stream;

class SerializeHandler : public NonCopyable {
public:
    // A new processor owned by the caller, or null (this base and the raw
    // kinds make none).
    virtual ChunkProcessor* createChunkProcessor();
    // A new stream chain owned by the caller, or null (this base makes none).
    virtual Stream* createStream(const char* path, bool write, Stream* stream);
    virtual ~SerializeHandler();

    // Handlers are built in blocks from kiv::Platform::malloc.
    static void* operator new(size_t size) noexcept {
        return size <= UINT32_MAX ? kiv::Platform::malloc(static_cast<uint32_t>(size)) : nullptr;
    }
    static void operator delete(void* p) { kiv::Platform::free(p); }

protected:
    SerializeHandler() = default;
};

// A plain file: a given stream is returned as it is; otherwise the path is
// opened for writing or reading (null when it does not open).
class SerializeHandlerRaw : public SerializeHandler {
public:
    Stream* createStream(const char* path, bool write, Stream* stream) override;
};

// An LZSS adapter over the given stream or over the file, owning it. The
// adapter is returned also when its header was wrong; it then delivers no
// bytes.
class SerializeHandlerRawLZSS : public SerializeHandler {
public:
    Stream* createStream(const char* path, bool write, Stream* stream) override;
};

// An LZW adapter over the given stream or over the file, owning it; as LZSS.
class SerializeHandlerRawLZW : public SerializeHandler {
public:
    Stream* createStream(const char* path, bool write, Stream* stream) override;
};

// Binary chunk files: in the writer's own byte order (little-endian),
// little-endian, big-endian, and in the writer's order under LZSS or LZW.
// Reading follows each file's magic whatever the handler.
class SerializeHandlerBinary : public SerializeHandlerRaw {
public:
    ChunkProcessor* createChunkProcessor() override;
};
class SerializeHandlerBinaryLE : public SerializeHandlerRaw {
public:
    ChunkProcessor* createChunkProcessor() override;
};
class SerializeHandlerBinaryBE : public SerializeHandlerRaw {
public:
    ChunkProcessor* createChunkProcessor() override;
};
class SerializeHandlerBinaryLZSS : public SerializeHandlerRawLZSS {
public:
    ChunkProcessor* createChunkProcessor() override;
};
class SerializeHandlerBinaryLZW : public SerializeHandlerRawLZW {
public:
    ChunkProcessor* createChunkProcessor() override;
};

}  // namespace pelorin
