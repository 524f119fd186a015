// The kit's audio stream players (ADXT) and the starts of its movie player
// (mwPly). The real kit (device/kit/real) decodes whatever sound FFmpeg
// reads, ADX streams included, and mixes it; the stand-in in emu/kit keeps
// a record of every call.
#pragma once

#include <cstdint>

struct _adx_talk;
typedef _adx_talk* ADXT;
typedef void* MWPLY;

// A stream player of maxch channels over the caller's work buffer of
// worksize bytes; null when it cannot be made. Destroy gives it back.
ADXT ADXT_Create(int32_t maxch, void* work, int32_t worksize);
void ADXT_Destroy(ADXT adxt);
// 1 holds the output, 0 lets it go on.
void ADXT_Pause(ADXT adxt, int32_t sw);
void ADXT_Stop(ADXT adxt);
// The output level in tenths of a decibel: 0 full, -960 silent; values
// outside are limited to that range.
void ADXT_SetOutVol(ADXT adxt, int32_t vol);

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
