// Runs a fuzz target without libFuzzer: every seed the target offers, then a
// fixed, repeatable series of mutations of them. The sanitizers of the test
// build turn any out-of-bounds access or leak into a failure.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// Weak, so a target without seeds still links; the address is then null, which main tests before
// the call.
extern "C" __attribute__((weak)) void courtsideFuzzSeeds(std::vector<std::string>* seeds);

namespace {

struct Rng {
    // The xorshift state must never be zero, because shifts and xors of zero give zero for good.
    // The fixed start makes each run repeat the same inputs.
    uint64_t s = 0x9E3779B97F4A7C15ull;
    uint32_t next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return static_cast<uint32_t>(s >> 11);
    }
    // Zero is answered without a draw, which avoids a division by zero; otherwise the result is 0
    // to n - 1.
    uint32_t below(uint32_t n) { return n == 0 ? 0 : next() % n; }
};

void run(const std::string& input) {
    // A copy of exactly the input's size, so reading past it is caught.
    std::vector<uint8_t> copy(input.begin(), input.end());
    LLVMFuzzerTestOneInput(copy.empty() ? nullptr : copy.data(), copy.size());
}

std::string mutate(std::string in, Rng& rng) {
    static const uint8_t interesting[] = {0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF};
    // One to eight edits, each working on the result of the one before.
    uint32_t edits = 1 + rng.below(8);
    for (uint32_t e = 0; e < edits; ++e) {
        switch (rng.below(6)) {
        case 0:
            if (!in.empty()) in[rng.below(in.size())] ^= static_cast<char>(1u << rng.below(8));
            break;
        case 1:
            if (!in.empty()) in[rng.below(in.size())] = static_cast<char>(interesting[rng.below(6)]);
            break;
        case 2:
            // The + 1 allows insertion at the end, and so into an empty input as well.
            in.insert(in.begin() + rng.below(in.size() + 1), static_cast<char>(rng.next()));
            break;
        case 3:
            // Erase stops at the end of the string when fewer than the drawn 1 to 16 bytes remain.
            if (!in.empty()) in.erase(rng.below(in.size()), 1 + rng.below(16));
            break;
        case 4:
            in.resize(rng.below(in.size() + 1));
            break;
        default:
            if (!in.empty()) {
                size_t at = rng.below(in.size());
                // The slice stays inside the input: with 10 bytes and at = 7, len is 1 to 3.
                size_t len = 1 + rng.below(in.size() - at);
                in.insert(rng.below(in.size() + 1), in.substr(at, len));
            }
            break;
        }
        // Copying a slice can double the input, so the size is capped after every edit.
        if (in.size() > 1 << 20) in.resize(1 << 20);
    }
    return in;
}

}  // namespace

int main(int argc, char** argv) {
    // An argument that is not a number gives 0, and then only the seeds run.
    uint32_t iterations = argc > 1 ? static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 10000;
    std::vector<std::string> seeds;
    if (courtsideFuzzSeeds) courtsideFuzzSeeds(&seeds);
    // The empty input is a seed too, which also keeps the list from being empty when one is picked
    // below.
    seeds.emplace_back();
    for (const auto& s : seeds) run(s);
    Rng rng;
    for (uint32_t i = 0; i < iterations; ++i) {
        std::string in;
        if (rng.below(8) == 0) {
            in.resize(rng.below(512));
            for (auto& c : in) c = static_cast<char>(rng.next());
        } else {
            in = mutate(seeds[rng.below(seeds.size())], rng);
        }
        run(in);
    }
    std::printf("%zu seeds, %u mutations: no fault\n", seeds.size(), iterations);
    return 0;
}
