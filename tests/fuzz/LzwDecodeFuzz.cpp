// Fuzz target: the LZW adapter decoding arbitrary bytes (header included).
// Whatever the input, reads stay inside the destination, a read that
// delivers nothing leaves the adapter terminated, and the bytes do not
// depend on the size of the reads.
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/object/StreamAdapterLZW.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

// A hostile stream may expand more than a thousandfold; the harness stops
// reading here.
constexpr size_t kMaxOutput = 1u << 20;

std::string encode(const std::string& plain) {
    return fuzz::pack<pelorin::StreamAdapterLZW>(plain.data(), plain.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Large enough for a stream past one restart of the dictionary.
    if (size > (8u << 10)) return 0;
    fuzz::requireSameInEveryPieceSize<pelorin::StreamAdapterLZW>(data, size, kMaxOutput);
    return 0;
}

extern "C" void courtsideFuzzSeeds(std::vector<std::string>* seeds) {
    seeds->push_back(encode("x"));
    seeds->push_back(encode("aaaa"));
    seeds->push_back(encode("the ball, the net, the court; the ball, the net, the set"));
    seeds->push_back(encode(std::string(3000, '\0')));
    // Varied bytes: nearly one code per byte, so just past one restart of
    // the dictionary.
    std::string varied(5000, '\0');
    uint32_t s = 1;
    for (auto& c : varied) {
        s = s * 1103515245u + 12345u;
        c = static_cast<char>(s >> 23);
    }
    seeds->push_back(encode(varied));
}
