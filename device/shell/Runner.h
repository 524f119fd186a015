// The one way the programs run the cabinet's tools: a program started from
// an argument vector, never through a shell and never found on PATH. Under
// emulation the emulated cabinet's shell (emu/shell) is installed as the
// runner source: it answers and nothing changes on the host.
#pragma once

#include <cstdint>

namespace device {

class CommandRunner {
public:
    virtual ~CommandRunner() = default;

    // Runs argv[0], an absolute path, with the null-terminated vector argv
    // and waits for it. Up to capacity - 1 bytes of its standard output go to
    // output, always terminated when capacity is above 0; the rest is read
    // and dropped. Standard input and error are the null device. Returns the
    // exit status (0..255), or -1 when it could not start or did not exit.
    virtual int32_t run(const char* const* argv, char* output, uint32_t capacity) = 0;
    // Starts argv in the background without waiting for it; 0 or -1.
    virtual int32_t start(const char* const* argv) = 0;
    // Whether a file of the system exists.
    virtual bool exists(const char* path) = 0;
    // Reads up to capacity - 1 bytes of a system file into buffer (always
    // terminated); the count, or -1 when it does not open.
    virtual int32_t readFile(const char* path, char* buffer, uint32_t capacity) = 0;

    // Starts argv with every standard stream on the null device and does
    // not wait: an id (above 0) for collect, or -1 when it could not start.
    // Every id is collected once. A runner without this refuses it.
    virtual int32_t launch(const char* const* argv);
    // Waits for a launched command: its exit status (0..255), or -1.
    virtual int32_t collect(int32_t id);
    // Puts size bytes of data in place of a system file's contents (written
    // beside it, then renamed over it, so a reader never sees half); 0 or -1.
    virtual int32_t writeFile(const char* path, const char* data, uint32_t size);
};

// The installed source's runner when it has one, the real runner otherwise.
CommandRunner& runner();
CommandRunner& realRunner();

// Where runner() looks first: a source returns the runner that stands in for
// the system's, or null to leave the real one in place. Null (the start)
// means the real runner always.
using RunnerSource = CommandRunner* (*)();
void setRunnerSource(RunnerSource source);

}  // namespace device
