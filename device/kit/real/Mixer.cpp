/*
 * Sums the playing voices into the output's blocks and keeps the sample clock. A decoder writes
 * frames into a voice's ring while mixInto reads them on the mixing thread, the two meeting only
 * through the atomic read and write counts. Cue voices skip the ring and read shared samples. The
 * voice list has one lock and the clock another, so that reading or granting the clock does not
 * wait for a block being mixed.
 */
#include "device/kit/real/Mixer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace device::kit::real {

// Amplitude goes by 10 to the power dB / 20, hence the 200 for tenths: -60 (-6 dB) gives 10^-0.3,
// about 0.5. The ends are cut off so that silence is exactly zero and no level amplifies.
float gainOfLevel(int32_t tenthsOfDb) {
    if (tenthsOfDb <= -960) return 0.0f;
    if (tenthsOfDb >= 0) return 1.0f;
    return std::pow(10.0f, static_cast<float>(tenthsOfDb) / 200.0f);
}

Voice::Voice(size_t capacityFrames, size_t primeFrames)
    : ring_(capacityFrames * kChannels), capacity_(capacityFrames), prime_(std::min(primeFrames, capacityFrames)) {}

Voice::Voice(std::shared_ptr<const std::vector<float>> samples) : samples_(std::move(samples)) {
    // No writer will come, so finished() depends on the read position alone.
    inputEnded_.store(true);
}

size_t Voice::space() const {
    if (samples_) return 0;
    // Both counts run on without wrapping at the capacity, so their difference is the fill. The
    // acquire pairs with mixInto's release: a slot counted as free has already been read.
    return capacity_ - (writeAt_.load(std::memory_order_relaxed) - readAt_.load(std::memory_order_acquire));
}

size_t Voice::buffered() const {
    if (samples_) return samples_->size() / kChannels - readAt_.load(std::memory_order_relaxed);
    return writeAt_.load(std::memory_order_acquire) - readAt_.load(std::memory_order_acquire);
}

size_t Voice::write(const float* frames, size_t count) {
    count = std::min(count, space());
    size_t at = writeAt_.load(std::memory_order_relaxed);
    for (size_t i = 0; i < count; ++i, ++at) {
        // With a capacity of 4, frame 6 lands in slot 2, that is floats 4 and 5.
        const size_t slot = (at % capacity_) * kChannels;
        ring_[slot] = frames[i * kChannels];
        ring_[slot + 1] = frames[i * kChannels + 1];
    }
    // Published only after the samples are in place, or the reader could mix slots not yet filled.
    writeAt_.store(at, std::memory_order_release);
    return count;
}

bool Voice::finished() const { return inputEnded_.load(std::memory_order_acquire) && buffered() == 0; }

void Voice::setGain(float left, float right) {
    left_.store(left, std::memory_order_relaxed);
    right_.store(right, std::memory_order_relaxed);
}

size_t Voice::mixInto(float* out, size_t count) {
    const float left = left_.load(std::memory_order_relaxed);
    const float right = right_.load(std::memory_order_relaxed);
    size_t at = readAt_.load(std::memory_order_relaxed);
    if (samples_) {
        const size_t total = samples_->size() / kChannels;
        // The inner minimum keeps the subtraction from wrapping below zero; past the last sample n
        // is 0.
        const size_t n = std::min(count, total - std::min(at, total));
        const float* in = samples_->data() + at * kChannels;
        for (size_t i = 0; i < n; ++i) {
            out[2 * i] += in[2 * i] * left;
            out[2 * i + 1] += in[2 * i + 1] * right;
        }
        readAt_.store(at + n, std::memory_order_relaxed);
        return n;
    }
    const size_t ready = writeAt_.load(std::memory_order_acquire) - at;
    if (!primed_) {
        // An ended input overrides the priming, or a sound shorter than prime_ would never start.
        // Once primed, a voice that runs dry resumes with the next frames.
        if (ready < prime_ && !inputEnded_.load(std::memory_order_acquire)) return 0;
        primed_ = true;
    }
    const size_t n = std::min(count, ready);
    for (size_t i = 0; i < n; ++i, ++at) {
        const size_t slot = (at % capacity_) * kChannels;
        out[2 * i] += ring_[slot] * left;
        out[2 * i + 1] += ring_[slot + 1] * right;
    }
    readAt_.store(at, std::memory_order_release);
    return n;
}

void Mixer::add(const std::shared_ptr<Voice>& voice) {
    std::lock_guard<std::mutex> lock(lock_);
    voices_.push_back(voice);
}

void Mixer::remove(const std::shared_ptr<Voice>& voice) {
    std::lock_guard<std::mutex> lock(lock_);
    // mixNow holds the same lock, so once this returns the mixer is no longer reading the voice.
    voices_.erase(std::remove(voices_.begin(), voices_.end(), voice), voices_.end());
}

size_t Mixer::voiceCount() const {
    std::lock_guard<std::mutex> lock(lock_);
    return voices_.size();
}

void Mixer::mixNow(float* out, size_t frames) {
    std::memset(out, 0, frames * kChannels * sizeof(float));
    std::lock_guard<std::mutex> lock(lock_);
    for (const auto& voice : voices_)
        if (!voice->paused()) voice->mixInto(out, frames);
}

void Mixer::mix(float* out, size_t frames) {
    size_t done = 0;
    while (done < frames) {
        size_t n = frames - done;
        {
            std::unique_lock<std::mutex> clock(clockLock_);
            clockMoved_.wait(clock, [&] { return !held_ || granted_ > mixed_; });
            // A block of 512 with 200 granted is mixed as 200, then waits for more. The wait's
            // test ensures granted_ is above mixed_, so the difference cannot wrap.
            if (held_) n = static_cast<size_t>(std::min<uint64_t>(n, granted_ - mixed_));
        }
        mixNow(out + done * kChannels, n);
        done += n;
        {
            std::lock_guard<std::mutex> clock(clockLock_);
            mixed_ += n;
        }
        clockMoved_.notify_all();
    }
}

uint64_t Mixer::framesMixed() const {
    std::lock_guard<std::mutex> clock(clockLock_);
    return mixed_;
}

void Mixer::hold(bool on) {
    {
        std::lock_guard<std::mutex> clock(clockLock_);
        held_ = on;
        // Grants left over from before are dropped, so that a new hold starts with nothing to mix.
        granted_ = mixed_;
    }
    clockMoved_.notify_all();
}

void Mixer::grant(uint64_t frames) {
    {
        std::lock_guard<std::mutex> clock(clockLock_);
        granted_ += frames;
    }
    clockMoved_.notify_all();
}

bool Mixer::waitMixed() {
    std::unique_lock<std::mutex> clock(clockLock_);
    // A stall guard only: a running output mixes a grant at once.
    return clockMoved_.wait_for(clock, std::chrono::seconds(30), [&] { return !held_ || mixed_ >= granted_; });
}

}  // namespace device::kit::real
