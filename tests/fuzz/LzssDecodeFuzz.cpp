// Fuzz target: the LZSS adapter decoding arbitrary bytes (header included).
// Whatever the input, reads stay inside the destination, a read that
// delivers nothing leaves the adapter terminated, and the bytes do not
// depend on the size of the reads.
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/object/StreamAdapterLZSS.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

// More than any seed decodes to; a hostile input may expand up to 9 times.
constexpr size_t kMaxOutput = 4u << 20;

std::string packed(const std::string& body) { return std::string("KQ\x01\x00", 4) + body; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    fuzz::requireSameInEveryPieceSize<pelorin::StreamAdapterLZSS>(data, size, kMaxOutput);
    return 0;
}

extern "C" void courtsideFuzzSeeds(std::vector<std::string>* seeds) {
    seeds->push_back(packed(std::string("\x01\x78", 2)));
    seeds->push_back(packed(std::string("\x01\x61\xEE\xF6", 4)));
    seeds->push_back(packed(std::string("\x07\x61\x62\x63\xEE\xF3", 6)));
    seeds->push_back(packed(std::string("\x06\xDC\xFF\x00\x00", 5)));
    seeds->push_back(packed(std::string("\x00\x00\x0F\x00\x0F\xFF\xFF\x0F", 8)));
    // A longer stream with literals and references of every kind.
    std::string body;
    for (int g = 0; g < 40; ++g) {
        body.push_back(static_cast<char>(0x55 ^ g));
        for (int i = 0; i < 8; ++i) {
            if ((0x55 ^ g) & (1 << i)) {
                body.push_back(static_cast<char>('a' + (g + i) % 26));
            } else {
                body.push_back(static_cast<char>(0xEE - g));
                body.push_back(static_cast<char>(0xF0 | (i * 2)));
            }
        }
    }
    seeds->push_back(packed(body));
}
