// The base board's shared-memory window: a first-fit allocator over the
// offsets 0x1000..0x7FFFF and locked accessors through the driver node.
#pragma once

#include <cstdint>

extern const char* bcShmVersion;
extern int32_t bcShmDebugLevel;

constexpr uint32_t BC_SHM_FIRST = 0x1000;
constexpr uint32_t BC_SHM_SIZE = 0x7F000;

// One block of the window; the list is circular, the tail a sentinel.
struct BC_SHM_BLOCK {
    BC_SHM_BLOCK* next;
    BC_SHM_BLOCK* prev;
    int32_t used;
    uint32_t offset;
    uint32_t size;
};

struct BC_SHM_LIST {
    BC_SHM_BLOCK* head;
    BC_SHM_BLOCK* tail;
};
extern BC_SHM_LIST s_sml;

int32_t bcShmInit();
void bcShmExit();
uint32_t bcShmAlloc(uint32_t n);
int32_t bcShmFree(uint32_t offset);

// The driver's byte count, or -1.
int32_t bcShmCopyFrom(void* destination, uint32_t offset, uint32_t length);
int32_t bcShmCopyTo(uint32_t offset, const void* source, uint32_t length);

uint32_t bcShmReadl(uint32_t offset);
int32_t bcShmReadw(uint32_t offset);
int32_t bcShmReadb(uint32_t offset);
int32_t bcShmWritel(uint32_t value, uint32_t offset);
int32_t bcShmWritew(uint16_t value, uint32_t offset);
int32_t bcShmWriteb(uint8_t value, uint32_t offset);

// Without the lock; for the locked forms above.
int32_t bcShmInitOld();
uint32_t bcShmAllocOld(uint32_t n);
int32_t bcShmFreeOld(uint32_t offset);
BC_SHM_BLOCK* bcShmCollect(BC_SHM_BLOCK* record);
