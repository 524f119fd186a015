// Fuzz target: the stored form of a vertex array's records, read as a scene
// file's loader reads it. The first byte picks the layout (bits 0-5, taken
// modulo 48), the byte order (bit 6) and whether the source can tell its
// size (bit 7); the rest is the stored value, count first. Whatever the
// bytes, the read either fails with the operator's error set or yields
// exactly the records stored, which write back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/object/ArrayField.h"
#include "runtime/object/ClassObject.h"
#include "runtime/object/MemoryStream.h"
#include "runtime/object/PrimitiveOperator.h"
#include "runtime/object/System.h"
#include "src/serial/VertexArrays.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

using fuzz::OpaqueAdapter;
using fuzz::require;

template <class A>
void readArray(const uint8_t* data, uint32_t size, bool bigEndian, bool sizeKnown) {
    using Record = typename A::Record;
    A* array = pelorin::createObject<A>();
    require(array != nullptr);
    const auto* field = static_cast<const pelorin::ArrayFieldAbstract*>(A::__pClassObject->getFieldList());

    pelorin::MemoryStream memory;
    memory.initializeReadBuffer(data, size);
    OpaqueAdapter opaque;
    pelorin::Stream* source = &memory;
    if (!sizeKnown) {
        opaque.attach(&memory, false);
        source = &opaque;
    }
    pelorin::PrimitiveOperatorLE le;
    pelorin::PrimitiveOperatorBE be;
    pelorin::PrimitiveOperator& in = bigEndian ? static_cast<pelorin::PrimitiveOperator&>(be) : le;
    in.setSource(source);

    const bool ok = field->restoreArray(array, in, sizeKnown ? static_cast<int64_t>(size) : -1);
    require(ok != in.failed());
    if (ok) {
        const uint32_t count = array->getVertexNumber();
        const uint32_t used = 4 + count * static_cast<uint32_t>(sizeof(Record));
        require(used <= size && memory.getReadPosition() == used);
        require((count == 0) == (array->getBuffer() == nullptr));
        pelorin::PrimitiveOperatorLE leOut;
        pelorin::PrimitiveOperatorBE beOut;
        pelorin::PrimitiveOperator& out = bigEndian ? static_cast<pelorin::PrimitiveOperator&>(beOut) : leOut;
        require(field->dumpArray(array, out));
        const auto& written = out.getOutput();
        require(written.getSize() == used && std::memcmp(written.getPtr(0), data, used) == 0);
    }
    in.setSource(nullptr);
    array->unlink();
}

using Reader = void (*)(const uint8_t*, uint32_t, bool, bool);

const Reader kReaders[] = {
#define READER(X, n, c, t, w, size) &readArray<_sSerial::_sVertexArray##X>,
    SSERIAL_VERTEX_FORMATS(READER)
#undef READER
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = (pelorin::System::initializeSystem(0), true);
    (void)started;
    if (size == 0 || size > UINT32_MAX) return 0;
    const uint8_t control = data[0];
    const Reader read = kReaders[(control & 0x3F) % (sizeof(kReaders) / sizeof(kReaders[0]))];
    read(size > 1 ? data + 1 : nullptr, static_cast<uint32_t>(size - 1), (control & 0x40) != 0,
         (control & 0x80) == 0);
    return 0;
}

extern "C" void courtsideFuzzSeeds(std::vector<std::string>* seeds) {
    // P (0), PNCT2W4 (33) and PBCT2W4 (47), both byte orders, both kinds of
    // source, with 0, 1 and 3 records.
    for (uint8_t format : {0, 33, 47}) {
        const uint32_t recordSize = format == 0 ? 12 : format == 33 ? 52 : 68;
        for (uint8_t flags : {0x00, 0x40, 0x80, 0xC0}) {
            for (uint32_t count : {0u, 1u, 3u}) {
                std::string s(1, static_cast<char>(format | flags));
                for (int i = 0; i < 4; ++i) {
                    int shift = (flags & 0x40) ? 24 - 8 * i : 8 * i;
                    s.push_back(static_cast<char>(count >> shift));
                }
                for (uint32_t i = 0; i < count * recordSize; ++i) s.push_back(static_cast<char>(i * 37 + 5));
                seeds->push_back(s);
            }
        }
    }
}
