// The real kit's mixer: voices of 48 kHz stereo float frames summed into the
// output block on the audio thread. A voice is fed either by a decoder
// through its ring (streams, movie sound) or from samples held whole (cues).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace device::kit::real {

constexpr int kRate = 48000;
constexpr int kChannels = 2;

// An output level in tenths of a decibel (0 full, -960 and below silent) as
// a gain factor.
float gainOfLevel(int32_t tenthsOfDb);
// An output level limited to 0 (full) .. -960 (silent).
inline int32_t limitLevel(int32_t tenthsOfDb) { return tenthsOfDb > 0 ? 0 : tenthsOfDb < -960 ? -960 : tenthsOfDb; }

class Voice {
public:
    // A voice fed through a ring of capacity frames (one writer, the mixer
    // the one reader). It starts to sound once primeFrames are buffered
    // (or the input ended), so that a slow start does not stutter.
    explicit Voice(size_t capacityFrames, size_t primeFrames = 0);
    // A voice playing samples held whole, from the first.
    explicit Voice(std::shared_ptr<const std::vector<float>> samples);

    // Writer side: frames the ring can take now; writes at most that many.
    size_t space() const;
    size_t write(const float* frames, size_t count);
    // No frames will follow those written.
    void endInput() { inputEnded_.store(true, std::memory_order_release); }

    // Frames a new write would wait behind.
    size_t buffered() const;
    // Input ended and every frame mixed.
    bool finished() const;

    void setGain(float left, float right);
    void setPaused(bool paused) { paused_.store(paused, std::memory_order_relaxed); }
    bool paused() const { return paused_.load(std::memory_order_relaxed); }

    // Adds up to count frames into out; returns the frames added.
    size_t mixInto(float* out, size_t count);

private:
    std::vector<float> ring_;
    size_t capacity_ = 0;
    size_t prime_ = 0;
    bool primed_ = false;
    std::atomic<size_t> readAt_{0};
    std::atomic<size_t> writeAt_{0};
    std::shared_ptr<const std::vector<float>> samples_;
    std::atomic<bool> inputEnded_{false};
    std::atomic<bool> paused_{false};
    std::atomic<float> left_{1.0f};
    std::atomic<float> right_{1.0f};
};

class Mixer {
public:
    void add(const std::shared_ptr<Voice>& voice);
    void remove(const std::shared_ptr<Voice>& voice);
    size_t voiceCount() const;
    // Writes frames stereo frames (every voice summed, unpaused ones only).
    // While held, waits for the frames a pacer grants.
    void mix(float* out, size_t frames);

    // The sample clock: frames mixed since the program started. With one
    // output opened in a process it is the output's frame index.
    uint64_t framesMixed() const;
    // Held, the mixer makes only the frames granted, waiting for the rest on
    // the audio thread, so that a caller stepping its own frames (a test
    // frame-stepping the game) steps the output with them. Let go, it runs
    // free again. The output's close lets go first.
    void hold(bool on);
    void grant(uint64_t frames);
    // Until every frame granted is mixed; false if the output stalls.
    bool waitMixed();

private:
    void mixNow(float* out, size_t frames);

    mutable std::mutex lock_;
    std::vector<std::shared_ptr<Voice>> voices_;
    mutable std::mutex clockLock_;
    std::condition_variable clockMoved_;
    uint64_t mixed_ = 0;
    uint64_t granted_ = 0;
    bool held_ = false;
};

}  // namespace device::kit::real
