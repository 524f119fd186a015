// Helpers of the scene library tests: the object system, byte buffers and
// streams over them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/object/MemoryStream.h"
#include "runtime/object/PrimitiveOperator.h"
#include "runtime/object/StreamAdapter.h"
#include "runtime/object/System.h"

namespace serialtest {

using Bytes = std::vector<uint8_t>;

// Started once per process and left running: stopping it cannot be undone.
inline void startObjectSystem() {
    static bool started = false;
    if (!started) pelorin::System::initializeSystem(0);
    started = true;
}

inline Bytes outputOf(const pelorin::PrimitiveOperator& op) {
    const auto& out = op.getOutput();
    return out.getSize() == 0 ? Bytes() : Bytes(out.getPtr(0), out.getPtr(0) + out.getSize());
}

inline std::unique_ptr<pelorin::PrimitiveOperatorBinary> makeOperator(bool bigEndian) {
    if (bigEndian) return std::make_unique<pelorin::PrimitiveOperatorBE>();
    return std::make_unique<pelorin::PrimitiveOperatorLE>();
}

// Passes bytes through but, like the decompressing adapters, cannot tell how
// many remain.
class Opaque : public pelorin::StreamAdapter {
public:
    uint32_t _read(void* d, uint32_t n) override { return inner->read(d, n); }
    uint32_t _write(const void* s, uint32_t n) override { return inner->write(s, n); }
    void _flush() override {}
};

// An operator reading bytes, from a stream that knows its size or from one
// that does not.
class Reader {
public:
    Reader(const Bytes& bytes, bool bigEndian, bool sizeKnown = true) : data(bytes), op(makeOperator(bigEndian)) {
        memory.initializeReadBuffer(data.empty() ? nullptr : data.data(), static_cast<uint32_t>(data.size()));
        if (sizeKnown) {
            op->setSource(&memory);
        } else {
            opaque.attach(&memory, false);
            op->setSource(&opaque);
        }
    }
    ~Reader() { op->setSource(nullptr); }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    pelorin::PrimitiveOperatorBinary& operator*() { return *op; }
    pelorin::PrimitiveOperatorBinary* operator->() { return op.get(); }
    uint32_t consumed() const { return memory.getReadPosition(); }

private:
    Bytes data;
    pelorin::MemoryStream memory;
    Opaque opaque;
    std::unique_ptr<pelorin::PrimitiveOperatorBinary> op;
};

}  // namespace serialtest
