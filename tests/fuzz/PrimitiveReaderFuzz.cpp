// Fuzz target: the primitive operators reading arbitrary bytes. The first byte
// picks the byte order and whether the source can tell its size; after it,
// the data itself chooses each next read, so every reader meets every kind of
// hostile count. Any broken promise of the readers aborts.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/object/MemoryStream.h"
#include "runtime/object/PrimitiveOperator.h"
#include "runtime/object/String.h"
#include "runtime/platform/Platform.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

using fuzz::OpaqueAdapter;
using fuzz::require;

// A string that came out of a read: terminated inside its size.
void checkString(const pelorin::String& s) {
    require(s.getSize() >= 1);
    const char* text = s.getPtr(0);
    require(text[s.getSize() - 1] == '\0');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > UINT32_MAX) return 0;
    const uint8_t control = data[0];
    pelorin::MemoryStream memory;
    memory.initializeReadBuffer(size > 1 ? data + 1 : nullptr, static_cast<uint32_t>(size - 1));
    OpaqueAdapter opaque;
    pelorin::Stream* source = &memory;
    if (control & 2) {
        opaque.attach(&memory, false);
        source = &opaque;
    }
    pelorin::PrimitiveOperatorLE le;
    pelorin::PrimitiveOperatorBE be;
    pelorin::PrimitiveOperatorBinary& op = (control & 1) ? static_cast<pelorin::PrimitiveOperatorBinary&>(be)
                                                         : static_cast<pelorin::PrimitiveOperatorBinary&>(le);
    op.setSource(source);

    // Every read that succeeds takes at least one byte, so this ends.
    while (!op.failed()) {
        unsigned char which = 0;
        op >> which;
        if (op.failed()) break;
        switch (which % 14) {
        case 0: { int v; op >> v; require(!op.failed() || v == 0); break; }
        case 1: { unsigned int v; op >> v; require(!op.failed() || v == 0); break; }
        case 2: { short v; op >> v; require(!op.failed() || v == 0); break; }
        case 3: { unsigned short v; op >> v; require(!op.failed() || v == 0); break; }
        case 4: { signed char v; op >> v; break; }
        case 5: { float v; op >> v; require(!op.failed() || v == 0.0f); break; }
        case 6: { bool v = true; op >> v; require(!op.failed() || !v); break; }
        case 7: {
            pelorin::String s("before");
            op >> s;
            // A count of 0 leaves size 0; a failed read the empty text.
            if (op.failed()) require(s.getSize() == 1);
            if (s.getSize() != 0) checkString(s);
            break;
        }
        case 8:
        case 9: {
            pelorin::String s("before");
            int n = op.readRawString(s, which % 14 == 8);
            require(n >= 0 && s.getSize() == static_cast<uint32_t>(n));
            if (n > 0) checkString(s);
            if (op.failed()) require(n == 0);
            break;
        }
        case 10: {
            unsigned int n = 12345;
            void* block = op.readRawData(n);
            require((block == nullptr) == (n == 0));
            if (block != nullptr) {
                // Every byte of the block must be the caller's to touch.
                auto* b = static_cast<volatile uint8_t*>(block);
                uint8_t sum = 0;
                for (unsigned int i = 0; i < n; ++i) sum = static_cast<uint8_t>(sum + b[i]);
                (void)sum;
                kiv::Platform::free(block);
            }
            break;
        }
        case 11: { int v; op.readEnum(nullptr, v); break; }
        case 12: {
            int32_t p = source->peek();
            require(p >= -1 && p <= 255);
            break;
        }
        default: {
            unsigned char skip[7];
            uint32_t got = source->read(skip, which % 7 + 1);
            require(got <= which % 7 + 1u);
            if (got == 0) return 0;
            break;
        }
        }
    }
    return 0;
}

// Valid streams made with the writers, for the replay harness to mutate.
extern "C" void courtsideFuzzSeeds(std::vector<std::string>* seeds) {
    for (uint8_t control = 0; control < 4; ++control) {
        pelorin::PrimitiveOperatorLE le;
        pelorin::PrimitiveOperatorBE be;
        pelorin::PrimitiveOperatorBinary& op = (control & 1) ? static_cast<pelorin::PrimitiveOperatorBinary&>(be)
                                                             : static_cast<pelorin::PrimitiveOperatorBinary&>(le);
        const unsigned char kInt = 0, kFloat = 5, kBool = 6, kString = 7, kShortRaw = 8, kLongRaw = 9, kData = 10;
        op << kInt << 0x12345678;
        op << kFloat << 1.0f;
        op << kBool << true;
        op << kString << pelorin::String("fix");
        pelorin::String none;
        none.setSize(0);
        op << kString << none;
        op << kShortRaw;
        op.writeRawString("pelorin", true);
        op << kLongRaw;
        op.writeRawString("a longer name", false);
        op << kShortRaw;
        op.writeRawString(nullptr, true);
        op << kData;
        const uint8_t bytes[5] = {1, 2, 3, 4, 5};
        op.writeRawData(bytes, sizeof bytes);
        std::string seed(1, static_cast<char>(control));
        const auto& out = op.getOutput();
        seed.append(reinterpret_cast<const char*>(out.getPtr(0)), out.getSize());
        seeds->push_back(seed);
    }
}
