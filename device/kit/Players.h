// The kit's audio stream player (ADXT) and movie player (mwPly), as far as
// the file-access library starts them. The stand-in records each start; the
// players themselves come with the sound and movie code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct _adx_talk;
typedef _adx_talk* ADXT;
typedef void* MWPLY;

// Start playing a file by name, once or looping.
void ADXT_StartFname(ADXT adxt, const char* fname);
void ADXT_StartFnameLp(ADXT adxt, const char* fname);
// Start playing the sectors [start, start + count) of a file (a file stored
// inside an archive), once or looping.
void ADXT_StartFnameRange(ADXT adxt, const char* fname, int32_t startSector, int32_t sectorCount);
void ADXT_StartFnameRangeLp(ADXT adxt, const char* fname, int32_t startSector, int32_t sectorCount);

void mwPlyStartFname(MWPLY ply, const char* fname);
void mwPlyStartFnameLp(MWPLY ply, const char* fname);
void mwPlyStartFnameRange(MWPLY ply, const char* fname, int32_t startSector, int32_t sectorCount);
void mwPlyStartFnameRangeLp(MWPLY ply, const char* fname, int32_t startSector, int32_t sectorCount);

namespace emu::kit {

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

}  // namespace emu::kit
