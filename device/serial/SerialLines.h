// The card readers' seam: the two serial lines "/dev/tts/0" and "/dev/tts/1"
// as the card reader code uses them. The real lines are the kernel's
// terminals; under emulation the emulated readers (emu/cardrw) are installed
// as the source and open their pseudo-terminals instead, on which every other
// call works as on the real line.
#pragma once

#include <termios.h>

#include <cstdint>

namespace device {

class SerialLines {
public:
    virtual ~SerialLines() = default;
    // A descriptor, or -1.
    virtual int32_t open(const char* path, int32_t flags) = 0;
    virtual int32_t close(int32_t fd) = 0;
    // 0, or -1 on failure.
    virtual int32_t getAttributes(int32_t fd, termios* settings) = 0;
    virtual int32_t setAttributes(int32_t fd, int32_t when, const termios* settings) = 0;
    virtual int32_t flush(int32_t fd, int32_t queue) = 0;
    // Whether the line takes a byte (reads one) right now, without waiting:
    // 1 yes, 0 no, -1 failure.
    virtual int32_t writableNow(int32_t fd) = 0;
    virtual int32_t readableNow(int32_t fd) = 0;
    // Bytes moved, or -1.
    virtual int32_t read(int32_t fd, void* buffer, uint32_t length) = 0;
    virtual int32_t write(int32_t fd, const void* buffer, uint32_t length) = 0;
};

// The installed source's lines when it has them, else the real ones.
SerialLines& serialLines();
SerialLines& realSerialLines();

// Where serialLines() looks first: a source returns the lines that stand in
// for the real ones, or null to leave them in place. Null (the start) means
// the real lines always.
using SerialSource = SerialLines* (*)();
void setSerialSource(SerialSource source);

}  // namespace device
