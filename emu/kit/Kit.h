// The stand-in kit's own side: controls for tests, the record of player
// starts and the parts of its main step. The kit's calls themselves are
// declared in device/kit. The stand-in reads files of the host and takes a
// lock of its own, so that tests may poke it from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace emu::kit {

// Main steps a read takes from ADXF_ReadNw to its completion; 1 (the next
// main step) after start. Values below 1 are taken as 1.
void setReadLatency(int32_t mainSteps);
// The next count reads to complete end in ADXF_STAT_ERROR without writing
// to their buffers.
void failReads(int32_t count);
// Handles open now.
int32_t openHandleCount();
// Main steps run so far.
int64_t mainStepCount();
// Latency back to 1, no reads set to fail, the player and set-up records
// emptied.
// Open handles stay.
void reset();

// The file layer's part of the main step.
void stepFiles();

struct PlayerStart {
    enum Kind : int32_t { AUDIO = 0, MOVIE = 1 };
    Kind kind;
    const void* player;
    std::string path;
    bool loop;
    // Started on a sector range of the file rather than the whole file.
    bool range;
    int32_t startSector;
    int32_t sectorCount;
};

// Every player start since the last clear, in order.
std::vector<PlayerStart> playerStarts();
void clearPlayerStarts();

// The players' part of the main step (nothing to advance yet).
void stepPlayers();

// The set-up and tear-down calls since the last clear, in order, each as
// its name and arguments ("ADXT_SetDefSvrFreq(1)"); the heap the kit handed
// out shows as "heap", a buffer as "buffer", a null pointer as "null".
std::vector<std::string> setupCalls();
void clearSetupCalls();
// Hands text to the error callback set with ADXM_SetCbErr, on the calling
// thread; false when none is set (none before the set-up, none after the
// framework's shutdown).
bool raiseError(const char* text);

// The collector's next answers, in order (0 once they run out); the call
// count starts again at 0.
void scriptCollect(const std::vector<int32_t>& answers);
int64_t collectCallCount();

}  // namespace emu::kit
