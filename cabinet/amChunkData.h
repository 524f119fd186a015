// The boot loader's chunk files ("/tmp/vornboot/vornboot" with "GBID",
// "/tmp/vornboot/testmode" with "UNIN"): chunks of a 4-byte identifier, a
// big-endian 32-bit body length and the body, one after another. A chunk is
// found by the first place its identifier bytes occur, at any byte offset.
// Paths under "/tmp" and "/var/tmp" are the cabinet's temporary folders and
// are reached through the temporary-folder seam.
//
// Codes: 0 done; -1 other failure (a body over the caller's capacity
// included); -2 file missing or not opened, read, written or renamed;
// -3 chunk not found; -5 body shorter than its length; -6 null argument.
#pragma once

#include <cstdint>

extern int32_t amChunkDataContext;
extern int32_t amChunkDataDebugLevel;
extern const char* amChunkDataVersion;

int32_t amChunkDataInit();
int32_t amChunkDataExit();

int32_t amChunkDataCheckFile(const char* path);
// Makes the file's folder (one level) when missing, then the file, empty;
// -2 when it is already there.
int32_t amChunkDataCreateFile(const char* path);
int32_t amChunkDataDeleteFile(const char* path);

// *length is the buffer's capacity on entry and the body's length on
// success; a longer body gives -1 with nothing copied and *length kept.
int32_t amChunkDataGet(const char* path, const char* name, void* buffer, uint32_t* length);
// Also the identifier's offset (start) and the offset after the body (end);
// either may be null.
int32_t amChunkDataGetWithPosition(const char* path, const char* name, void* buffer, uint32_t* length,
                                   uint32_t* start, int32_t* end);
// Replaces the chunk, or appends it when the file has none. A replaced file
// is written whole under "vorntemp" in its folder, then renamed over it.
int32_t amChunkDataSet(const char* path, const char* name, const void* data, uint32_t length);

// The part of path before its last '/' (directory must hold as many
// characters as path); -1 and an empty text without a '/'.
int32_t amChunkDataGetDirectoryPath(const char* path, char* directory);
