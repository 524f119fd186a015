// The audio and movie kit's file layer and main step: handles over files,
// read in whole 2048-byte sectors. A read starts with ADXF_ReadNw and is
// carried out by a later ADXM_ExecMain; the part of the last sector past the
// file's end is delivered as zero bytes. The file layer (AdxFile.cpp) is
// shared by the real kit and the stand-in; the main step is each one's own
// (device/kit/Kit.h).
//
// The kit is driven from one thread at a time in the programs.
#pragma once

#include <cstdint>

struct ADXF_OBJ;
typedef ADXF_OBJ* ADXF;

// Bytes in one sector of the file layer.
constexpr int32_t ADXF_SECTOR_SIZE = 2048;

// Handle status, ADXF_GetStat.
enum : int32_t {
    ADXF_STAT_NONE = 0,     // no such handle
    ADXF_STAT_STOP = 1,     // idle: no read yet, or the last one was stopped
    ADXF_STAT_READING = 2,  // a read is in flight
    ADXF_STAT_READEND = 3,  // the last read has completed
    ADXF_STAT_ERROR = 4,    // the last read failed
};

// Origins of ADXF_Seek.
enum : int32_t {
    ADXF_SEEK_SET = 0,
    ADXF_SEEK_CUR = 1,
    ADXF_SEEK_END = 2,
};

// Opens the whole file. The attribute argument is not used. Null when the
// path names no readable regular file.
ADXF ADXF_Open(const char* fname, void* atr);
// Opens the sectors [start, start + count) of the file as if they were a file
// of their own. Null when the file cannot be opened or the range is not
// inside it.
ADXF ADXF_OpenRange(const char* fname, void* atr, int32_t startSector, int32_t sectorCount);
// Stops a read in flight (nothing more is written to its buffer) and
// releases the handle.
void ADXF_Close(ADXF adxf);
// The size of the handle's file or range in sectors; -1 for no handle.
int32_t ADXF_GetFsizeSct(ADXF adxf);
// Moves the read position (in sectors, clamped to the handle's size) and
// returns it; -1 for no handle or while a read is in flight.
int32_t ADXF_Seek(ADXF adxf, int32_t sector, int32_t origin);
// The read position in sectors; -1 for no handle.
int32_t ADXF_Tell(ADXF adxf);
// Starts reading sectorCount sectors at the read position into buffer,
// which must hold that many sectors. Returns the sectors that will be read
// (fewer at the end of the handle), or -1 when no read can start: no handle
// or a read already in flight (the status stays), a negative count or no
// buffer (the status becomes ADXF_STAT_ERROR). The read completes in a later
// main step, which advances the read position.
int32_t ADXF_ReadNw(ADXF adxf, int32_t sectorCount, void* buffer);
// Asks a read in flight to stop; it stops at the next main step.
void ADXF_StopNw(ADXF adxf);
// Stops a read in flight at once.
void ADXF_Stop(ADXF adxf);
// ADXF_STAT_NONE to ADXF_STAT_ERROR.
int32_t ADXF_GetStat(ADXF adxf);
// Sectors delivered by the last completed read; -1 for no handle.
int32_t ADXF_GetNumReadSct(ADXF adxf);

// The kit's main step: advances the reads in flight (and, as the kit grows,
// its players).
void ADXM_ExecMain(void);
