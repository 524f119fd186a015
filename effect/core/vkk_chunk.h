// Effect data (VKDA) and effect resource (VKRS) blocks: solving a block
// once before use, the version check, and the entries of the two headers.
// A block is solved when its "POF0" code table checks out against it (see
// iz_chunk_adr.h): the header's flag 0x100 then marks it, and a marked block
// is taken as it is by every later solve. Failures print their "[Vkk][Err]"
// lines on standard output and leave the block unchanged.
#pragma once

#include <cstdint>

#include "effect/core/iz_chunk.h"
#include "effect/core/vkd_records.h"

// The block, solved, or an empty chunk on failure.
IzChunk VkkSolveChunkVKDA(const IzChunk& chunk);
IzChunk VkkSolveChunkVKRS(const IzChunk& chunk);

// 1 for a block with the right magic and the current version; no message.
int VkkVersionCheckVKDA(const IzChunk& chunk);
int VkkVersionCheckVKRS(const IzChunk& chunk);

// Trunk entries of a VKDA block; 0 or empty for an empty block, a wrong
// magic, n past the entries or a null reference.
uint32_t VkkGetTrunkNum(const IzChunk& header);
VkkTrunkData VkkGetTrunkData(const IzChunk& header, uint32_t n);
uint32_t VkkGetTrunkParam(const IzChunk& header, uint32_t n);

// Resource entries of a VKRS block, the same way. A resource is handed out
// as the bytes from its start to the end of the block; its own header tells
// how many of them it takes.
uint32_t VkkGetResourceNum(const IzChunk& header);
IzChunk VkkGetResourceData(const IzChunk& header, uint32_t n);
int32_t VkkGetVirtualResourceId(const IzChunk& header, uint32_t n);
