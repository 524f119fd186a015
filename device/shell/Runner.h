// The one way the programs run the cabinet's tools: a program started from
// an argument vector, never through a shell and never found on PATH. Under
// emulation (CABINET_EMU, or a test's Shell::activate) the emulated cabinet
// answers and nothing changes on the host.
#pragma once

#include <cstdint>

namespace emu {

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
};

// The emulated shell when one is active, the real runner otherwise.
CommandRunner& runner();
CommandRunner& realRunner();

}  // namespace emu
