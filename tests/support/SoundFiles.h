// Sound fixtures for the real kit's tests: sine tones as 16-bit samples, WAV
// files of them written byte by byte, and the float stereo output that SDL's
// disk driver writes, read back and measured.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

namespace soundfiles {

// frames of a sine of hz at rate, amplitude 0..1 of full scale, one channel.
inline std::vector<int16_t> sine(double hz, int rate, size_t frames, double amplitude) {
    std::vector<int16_t> out(frames);
    for (size_t i = 0; i < frames; ++i)
        out[i] = static_cast<int16_t>(std::lround(32767.0 * amplitude * std::sin(2 * M_PI * hz * i / rate)));
    return out;
}

// A PCM WAV file of the interleaved samples.
inline std::vector<uint8_t> wav(const std::vector<int16_t>& samples, int rate, int channels) {
    std::vector<uint8_t> out;
    auto text = [&](const char* s) { out.insert(out.end(), s, s + 4); };
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    text("RIFF");
    u32(36 + dataBytes);
    text("WAVE");
    text("fmt ");
    u32(16);
    u16(1);
    u16(static_cast<uint16_t>(channels));
    u32(static_cast<uint32_t>(rate));
    u32(static_cast<uint32_t>(rate * channels * 2));
    u16(static_cast<uint16_t>(channels * 2));
    u16(16);
    text("data");
    u32(dataBytes);
    for (int16_t s : samples) u16(static_cast<uint16_t>(s));
    return out;
}

inline bool put(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// The left channel of a float stereo file from byte offset from on.
inline std::vector<float> left(const std::string& path, size_t from = 0) {
    std::vector<float> out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return out;
    std::fseek(f, static_cast<long>(from), SEEK_SET);
    float frame[2];
    while (std::fread(frame, sizeof frame, 1, f) == 1) out.push_back(frame[0]);
    std::fclose(f);
    return out;
}

inline double rms(const std::vector<float>& s, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += static_cast<double>(s[i]) * s[i];
    return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0.0;
}

// Runs of samples louder than threshold, as [first, end) pairs, with quiet
// gaps shorter than minGap counted inside the run.
inline std::vector<std::pair<size_t, size_t>> loudRuns(const std::vector<float>& s, float threshold, size_t minGap) {
    std::vector<std::pair<size_t, size_t>> runs;
    size_t lastLoud = 0;
    bool open = false;
    for (size_t i = 0; i < s.size(); ++i) {
        if (std::fabs(s[i]) < threshold) continue;
        if (open && i - lastLoud < minGap) {
            lastLoud = i;
            continue;
        }
        if (open) runs.back().second = lastLoud + 1;
        runs.push_back({i, i + 1});
        open = true;
        lastLoud = i;
    }
    if (open) runs.back().second = lastLoud + 1;
    return runs;
}

// A temporary folder and SDL's disk driver writing the output into it, for
// the scope.
class DiskOutput {
public:
    explicit DiskOutput(const char* prefix)
        : dir_(testsupport::makeTempDir(prefix)),
          file_(dir_ + "/out.raw"),
          driver_("SDL_AUDIODRIVER", "disk"),
          target_("SDL_DISKAUDIOFILE", file_.c_str()) {}
    ~DiskOutput() {
        if (!dir_.empty()) {
            const std::string command = "rm -rf '" + dir_ + "'";
            if (std::system(command.c_str()) != 0) std::fprintf(stderr, "%s not removed\n", dir_.c_str());
        }
    }
    DiskOutput(const DiskOutput&) = delete;
    DiskOutput& operator=(const DiskOutput&) = delete;

    bool ready() const { return !dir_.empty(); }
    const std::string& dir() const { return dir_; }
    // The raw output: 32-bit float stereo at 48 kHz.
    const std::string& file() const { return file_; }

private:
    std::string dir_;
    std::string file_;
    testsupport::ScopedEnv driver_;
    testsupport::ScopedEnv target_;
};

}  // namespace soundfiles
