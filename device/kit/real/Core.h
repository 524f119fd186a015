// The real kit's shared parts: the mixer behind the audio device, the kit's
// own thread that decodes ahead, and the one-line error report.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "device/kit/real/Mixer.h"

namespace device::kit::real {

// Work the kit's thread runs again and again until it says it is done.
class Job {
public:
    virtual ~Job() = default;
    // One round of work; false when the job is over.
    virtual bool run() = 0;
};

Mixer& mixer();
// Hands a job to the kit's thread (started on first use).
void schedule(const std::shared_ptr<Job>& job);
// Opens the audio device (once) and stops it again; without a device the
// kit runs silent.
void openOutput();
void closeOutput();
// Stops the kit's thread after its jobs (they end at their next round).
void stopThread();
// One line on standard error naming the file and what went wrong.
void reportFile(const std::string& file, const std::string& what);

// Guards every handle table of the real kit (players, sheets, movies).
std::recursive_mutex& kitLock();

}  // namespace device::kit::real
