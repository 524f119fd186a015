/*
 * Holds the kit's shared mixer and worker thread, and the SDL output that pulls sound from that
 * mixer. Jobs given to schedule run on the worker round after round until their run returns false,
 * while SDL's audio thread calls feed on its own and asks the mixer for frames. Opening and
 * closing the device are serialised by gOutputLock, which is separate from the worker's lock and
 * from kitLock. kitLock is recursive, so a kit call that holds it can make another kit call.
 */
#include "device/kit/real/Core.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace device::kit::real {

namespace {

// Decoding ahead runs this often; each round tops every voice up.
constexpr auto kRound = std::chrono::milliseconds(4);

struct Worker {
    std::mutex lock;
    std::condition_variable wake;
    std::vector<std::shared_ptr<Job>> jobs;
    std::thread thread;
    bool stopping = false;

    ~Worker() { stop(); }

    // Each round works on a copy of the list with the lock released, so add does not wait for a
    // decode, and the copied pointers keep the jobs alive. Finished jobs are then erased by
    // address, which leaves jobs added during the round in place.
    void loop() {
        std::unique_lock<std::mutex> guard(lock);
        while (!stopping) {
            std::vector<std::shared_ptr<Job>> round = jobs;
            guard.unlock();
            std::vector<Job*> done;
            for (const auto& job : round)
                if (!job->run()) done.push_back(job.get());
            guard.lock();
            if (!done.empty()) {
                jobs.erase(std::remove_if(jobs.begin(), jobs.end(),
                                          [&](const auto& j) {
                                              return std::find(done.begin(), done.end(), j.get()) != done.end();
                                          }),
                           jobs.end());
            }
            // With no jobs the thread sleeps until add or stop wakes it; otherwise it pauses for
            // at most one kRound.
            if (jobs.empty())
                wake.wait(guard, [&] { return stopping || !jobs.empty(); });
            else
                wake.wait_for(guard, kRound);
        }
    }

    void add(const std::shared_ptr<Job>& job) {
        std::lock_guard<std::mutex> guard(lock);
        jobs.push_back(job);
        // Not joinable means never started or joined by stop, so a job added after a stop starts a
        // new thread.
        if (!thread.joinable()) {
            stopping = false;
            thread = std::thread([this] { loop(); });
        }
        wake.notify_one();
    }

    void stop() {
        {
            std::lock_guard<std::mutex> guard(lock);
            stopping = true;
            wake.notify_one();
        }
        // Joined with the lock released, because loop has to take it again to see the flag and
        // leave. A job must not call this, as the thread would join itself.
        if (thread.joinable()) thread.join();
        std::lock_guard<std::mutex> guard(lock);
        jobs.clear();
        stopping = false;
    }
};

Worker& worker() {
    static Worker w;
    return w;
}

std::mutex gOutputLock;
SDL_AudioDeviceID gDevice = 0;
bool gAudioSubsystem = false;

// SDL gives the size in bytes: 4096 bytes are 512 frames of two 4-byte floats.
void SDLCALL feed(void*, Uint8* stream, int bytes) {
    mixer().mix(reinterpret_cast<float*>(stream), static_cast<size_t>(bytes) / (sizeof(float) * kChannels));
}

}  // namespace

Mixer& mixer() {
    static Mixer m;
    return m;
}

std::recursive_mutex& kitLock() {
    static std::recursive_mutex lock;
    return lock;
}

void schedule(const std::shared_ptr<Job>& job) { worker().add(job); }

void stopThread() { worker().stop(); }

void openOutput() {
    std::lock_guard<std::mutex> guard(gOutputLock);
    // When only the device failed to open, the subsystem flag stays set, so later calls return
    // here until closeOutput clears it.
    if (gDevice != 0 || gAudioSubsystem) return;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "kit: no sound output (%s); running silent\n", SDL_GetError());
        SDL_Quit();
        return;
    }
    gAudioSubsystem = true;
    SDL_AudioSpec want{};
    want.freq = kRate;
    want.format = AUDIO_F32SYS;
    want.channels = kChannels;
    want.samples = 512;
    want.callback = &feed;
    SDL_AudioSpec have{};
    // SDL converts to whatever the device takes; the mixer always makes
    // 48 kHz stereo float.
    gDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (gDevice == 0) {
        std::fprintf(stderr, "kit: no sound output (%s); running silent\n", SDL_GetError());
        return;
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    if (driver != nullptr && std::strcmp(driver, "dummy") == 0)
        std::fprintf(stderr, "kit: sound output to the dummy driver; running silent\n");
    // SDL opens a device paused; feed is first called after this.
    SDL_PauseAudioDevice(gDevice, 0);
}

void closeOutput() {
    std::lock_guard<std::mutex> guard(gOutputLock);
    // A held mixer would keep the audio thread, which the close waits for.
    mixer().hold(false);
    if (gDevice != 0) SDL_CloseAudioDevice(gDevice);
    gDevice = 0;
    if (gAudioSubsystem) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        // SDL is the kit's alone: what it set up besides (its D-Bus
        // connection among them) goes with the last subsystem.
        if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
    }
    gAudioSubsystem = false;
}

void reportFile(const std::string& file, const std::string& what) {
    std::fprintf(stderr, "kit: %s: %s\n", file.c_str(), what.c_str());
}

}  // namespace device::kit::real
