/*
 * Turns a path or a given stream into the chain that file data passes through, and picks the chunk
 * processor for it. Raw handlers differ only in the adapter they put on the stream; the binary
 * handlers inherit that chain and add a processor. The two results are independent, so compression
 * lives in the stream and byte order in the processor.
 */
#include "runtime/object/SerializeHandler.h"

#include "runtime/object/ChunkProcessorBinary.h"
#include "runtime/object/FileStream.h"
#include "runtime/object/StreamAdapterLZSS.h"
#include "runtime/object/StreamAdapterLZW.h"

namespace pelorin {

namespace {

Stream* openFile(const char* path, bool write) {
    auto* file = new FileStream();
    if (file == nullptr) return nullptr;
    if (!file->open(path, write ? Stream::STREAM_MODE_WRITE : Stream::STREAM_MODE_READ)) {
        delete file;
        return nullptr;
    }
    return file;
}

// The adapter owns what it is put over, also a stream the caller gave.
template <class Adapter>
Stream* wrap(const char* path, bool write, Stream* stream) {
    Stream* inner = stream != nullptr ? stream : openFile(path, write);
    if (inner == nullptr) return nullptr;
    auto* adapter = new Adapter();
    if (adapter == nullptr) {
        delete inner;
        return nullptr;
    }
    // This mode prepares no direction yet. The direction follows once attach has passed the header
    // through the inner stream, so the header stays outside the compressed data.
    adapter->initialize(Stream::STREAM_MODE_NONE);
    adapter->attach(inner, true);
    if (write) {
        adapter->initializeWrite();
    } else {
        adapter->initializeRead();
    }
    return adapter;
}

}  // namespace

ChunkProcessor* SerializeHandler::createChunkProcessor() { return nullptr; }

Stream* SerializeHandler::createStream(const char*, bool, Stream*) { return nullptr; }

SerializeHandler::~SerializeHandler() = default;

Stream* SerializeHandlerRaw::createStream(const char* path, bool write, Stream* stream) {
    return stream != nullptr ? stream : openFile(path, write);
}

Stream* SerializeHandlerRawLZSS::createStream(const char* path, bool write, Stream* stream) {
    return wrap<StreamAdapterLZSS>(path, write, stream);
}

Stream* SerializeHandlerRawLZW::createStream(const char* path, bool write, Stream* stream) {
    return wrap<StreamAdapterLZW>(path, write, stream);
}

ChunkProcessor* SerializeHandlerBinary::createChunkProcessor() { return new ChunkProcessorBinary(0); }

ChunkProcessor* SerializeHandlerBinaryLE::createChunkProcessor() { return new ChunkProcessorBinary(1); }

ChunkProcessor* SerializeHandlerBinaryBE::createChunkProcessor() { return new ChunkProcessorBinary(2); }

// The same argument as for the plain binary kind: the inherited createStream already supplies the
// compression, and the processor sees uncompressed bytes.
ChunkProcessor* SerializeHandlerBinaryLZSS::createChunkProcessor() { return new ChunkProcessorBinary(0); }

ChunkProcessor* SerializeHandlerBinaryLZW::createChunkProcessor() { return new ChunkProcessorBinary(0); }

}  // namespace pelorin
