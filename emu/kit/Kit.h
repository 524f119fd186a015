// The stand-in kit's own side: controls for tests, the record of player
// starts and the parts of its main step. The kit's calls themselves are
// declared in device/kit. The stand-in reads files of the host and takes a
// lock of its own, so that tests may poke it from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "device/kit/CueSheet.h"

namespace emu::kit {

// Makes the stand-in answer the kit's calls (true) or the real kit again
// (false). Every test program starts with it active (tests/CMakeLists.txt)
// unless it asks for the real kit.
void activate(bool on = true);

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
// Latency back to 1, no reads set to fail, the player, stream, cue and
// set-up records emptied.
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

// A stream player made with ADXT_Create, as the stand-in keeps it.
struct StreamPlayer {
    int32_t channels = 0;
    int32_t workSize = 0;
    bool paused = false;
    bool stopped = false;
    bool destroyed = false;
    // The output level in tenths of a decibel (0 until set).
    int32_t level = 0;
    // The last file started on it.
    std::string file;
    // Its calls in order: "Pause(1)", "StartFname(name)", "Stop()",
    // "SetOutVol(-120)".
    std::vector<std::string> calls;
};

// The record of a handle made by ADXT_Create (destroyed ones stay until
// clearStreamPlayers); nothing for a handle the stand-in never made.
bool streamPlayer(const void* handle, StreamPlayer& out);
int32_t liveStreamPlayerCount();
void clearStreamPlayers();

// The set-up and tear-down calls since the last clear, in order, each as
// its name and arguments ("ADXT_SetDefSvrFreq(1)"); the heap the kit handed
// out shows as "heap", a buffer as "buffer", a null pointer as "null".
std::vector<std::string> setupCalls();
void clearSetupCalls();
// Hands text to the error callback set with ADXM_SetCbErr, on the calling
// thread; false when none is set (none before the set-up, none after the
// framework's shutdown).
bool raiseError(const char* text);

// ---- the cue player ----

// Sheets are in the project's cue-sheet format (device/kit/CueSheet.h);
// the stand-in counts each cue's frames and plays no sound.
using device::kit::Cue;
using device::kit::kCueSheetMagic;
using device::kit::kMaxCues;
using device::kit::parseCueSheet;

// One play or stop of a cue player. Players and sheets are numbered in the
// order they were made since the last clearCue.
struct CueCall {
    enum Op : int32_t { PLAY = 0, STOP = 1 };
    Op op;
    // Cue main steps run before the call.
    int64_t step;
    int32_t player;
    // The sheet and cue played (-1 for a stop), the volume and send levels
    // the player had then, and whether the cue was found and started.
    int32_t sheet;
    int32_t cue;
    float volume;
    float levels[8];
    bool started;
};
std::vector<CueCall> cueCalls();

struct CuePlayerState {
    int32_t status = 0;
    int32_t sheet = -1;
    int32_t cue = -1;
    float volume = 1.0f;
    float levels[8] = {};
    // Main steps until the playing cue ends.
    uint32_t framesLeft = 0;
    bool destroyed = false;
};
// Player number n (made n-th); false when there is none.
bool cuePlayer(int32_t number, CuePlayerState& out);
int32_t liveCuePlayerCount();
int32_t liveCueSheetCount();
// Ends the cue player n plays now, as if its last frame had passed.
void endCue(int32_t number);
int64_t cueMainStepCount();
// Hands text to the cue player's error or warning callback on the calling
// thread; false when none is set.
bool raiseCueError(const char* text);
bool raiseCueWarning(const char* text);
// Every player and sheet forgotten (handles made before are then no
// handles), the calls and callbacks cleared.
void clearCue();

// ---- the movie player ----

// The stand-in's movie format, little-endian: the magic "QMOV", u32 width,
// u32 height (each 1..kMaxMovieSide), u32 frame count (at least 1), then
// the frames in order, each height rows of width RGBA pixels (4 bytes, red
// first). Only zero bytes (a file's sector padding) may follow the last
// frame.
constexpr char kMovieMagic[4] = {'Q', 'M', 'O', 'V'};
constexpr uint32_t kMaxMovieSide = 4096;
constexpr size_t kMovieHeaderSize = 16;
struct MovieHeader {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t frames = 0;
};
// The header of a movie's bytes; false (out untouched) for bytes that are
// no movie of this format.
bool parseMovie(const void* data, size_t size, MovieHeader& out);
// Files larger than this are not read.
constexpr uint64_t kMaxMovieFileSize = 256ull << 20;

// A player made by mwPlyCreateSofdec, as the stand-in keeps it.
struct MoviePlayerState {
    int32_t status = 0;
    bool destroyed = false;
    bool autoTime = true;
    int32_t maxWidth = 0;
    int32_t maxHeight = 0;
    // The output level in tenths of a decibel (0 until set).
    int32_t level = 0;
    // The last movie started and what was read of it (0 x 0 when it could
    // not be read).
    std::string file;
    bool loop = false;
    int32_t width = 0;
    int32_t height = 0;
    int32_t frames = 0;
    // The frame shown now (-1 before the first), whether it is held.
    int32_t frame = -1;
    bool held = false;
    int32_t conversions = 0;
    // Its calls in order: "SetOutVol(-120)", "Stop()", "Destroy()".
    std::vector<std::string> calls;
};
// The record of a handle made by mwPlyCreateSofdec (destroyed ones stay
// until reset); false for a handle the stand-in never made.
bool moviePlayer(const void* handle, MoviePlayerState& out);
int32_t liveMoviePlayerCount();
// Whether mwPlyInitSfdFx ran and mwPlyFinishSfdFx has not.
bool movieLibraryReady();
// Sets a live player's status as the kit would (an error above 3).
void setMovieStatus(const void* handle, int32_t status);
// Starts a movie on a player the stand-in made (from the player starts);
// a file it cannot read, or one with frames larger than the player's
// record, ends at once.
void startMovie(const void* handle, const char* fname, bool loop, bool range, int32_t startSector, int32_t sectorCount);
// The movie part of the main step: players on the kit's clock advance.
void stepMovies();
// Every movie player forgotten, the library's set-up undone.
void clearMovies();

// The collector's next answers, in order (0 once they run out); the call
// count starts again at 0.
void scriptCollect(const std::vector<int32_t>& answers);
int64_t collectCallCount();

}  // namespace emu::kit
