// Fuzz target: any bytes as a boot loader chunk file, read and then set.
// The reader stays inside the caller's capacity; a set that succeeds leaves
// a file whose chunk reads back as the new body, with the rest unchanged in
// size.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cabinet/amChunkData.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

const std::string& filePath() {
    static const std::string path = [] {
        // A memory folder where there is one: every set flushes its file.
        const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/chunkfuzz-XXXXXX";
        if (!mkdtemp(pattern.data())) std::abort();
        return pattern + "/vornboot";
    }();
    static const bool cleaned = [] {
        std::atexit([] {
            unlink(path.c_str());
            rmdir(path.substr(0, path.rfind('/')).c_str());
        });
        return true;
    }();
    (void)cleaned;
    return path;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// Byte 0 picks the identifier ("GBID", "UNIN" or the next 4 bytes), byte 1
// the new body's length; the body follows, then the file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    char name[5] = "GBID";
    size_t at = 2;
    if (data[0] % 3 == 1) std::memcpy(name, "UNIN", 4);
    if (data[0] % 3 == 2 && size >= at + 4) {
        std::memcpy(name, data + at, 4);
        at += 4;
    }
    size_t bodyLength = std::min<size_t>(data[1], size - at);
    std::string body(reinterpret_cast<const char*>(data + at), bodyLength);
    std::string file(reinterpret_cast<const char*>(data + at + bodyLength), size - at - bodyLength);
    const std::string& path = filePath();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << file;

    std::vector<uint8_t> buffer(64 + 1, 0xA5);
    uint32_t length = 64;
    uint32_t start = 0;
    int32_t end = 0;
    int32_t got = amChunkDataGetWithPosition(path.c_str(), name, buffer.data(), &length, &start, &end);
    fuzz::require(buffer[64] == 0xA5);
    if (got == 0) fuzz::require(length <= 64 && uint64_t(end) == uint64_t(start) + 8 + length && end <= int32_t(file.size()));

    int32_t set = amChunkDataSet(path.c_str(), name, body.data(), uint32_t(body.size()));
    if (set != 0) {
        fuzz::require(readFile(path) == file);
        return 0;
    }
    // Where the chunk was, or the old end for an appended one.
    uint32_t expected = got == -3 ? uint32_t(file.size()) : start;
    std::string now = readFile(path);
    fuzz::require(now.compare(0, expected, file, 0, expected) == 0);
    std::vector<uint8_t> back(256);
    uint32_t backLength = uint32_t(back.size());
    uint32_t backStart = 0;
    int32_t again = amChunkDataGetWithPosition(path.c_str(), name, back.data(), &backLength, &backStart, &end);
    // An appended identifier may be matched earlier, across the old end.
    if (backStart != expected) return 0;
    fuzz::require(again == 0 && std::string(reinterpret_cast<char*>(back.data()), backLength) == body);
    return 0;
}

extern "C" void courtsideFuzzSeeds(std::vector<std::string>* seeds) {
    auto chunk = [](const std::string& name, const std::string& body) {
        std::string b = name;
        for (int shift : {24, 16, 8, 0}) b += char(uint8_t(body.size() >> shift));
        return b + body;
    };
    seeds->push_back(std::string("\0\3abc", 5) + chunk("GBID", "") + chunk("UNIN", ""));
    seeds->push_back(std::string("\1\0", 2) + chunk("GBID", std::string(40, 'g')));
    seeds->push_back(std::string("\2\1TESTz", 7) + "xx" + chunk("TEST", "old") + chunk("TAIL", "t"));
    // About 5 KB with the identifier across the end of the first read.
    seeds->push_back(std::string("\0\2ab", 4) + std::string(4097, 'x') + chunk("GBID", "body") + std::string(900, 'y'));
}
