// The shared-memory window's allocator and accessors.
#include "cabinet/bcShm.h"

#include <pthread.h>

#include <cstring>

#include "cabinet/bcLib.h"
#include "cabinet/bcLibInternal.h"

const char* bcShmVersion = "\nbcShm Ver.0.10 Build:" __DATE__ " " __TIME__ "\n";
int32_t bcShmDebugLevel = 0;

// Both pointers stay null until bcShmInitOld builds the list; until then allocating and freeing
// just return 0.
BC_SHM_LIST s_sml = {nullptr, nullptr};

using namespace bcinternal;

namespace {

void freeList() {
    if (!s_sml.head) return;
    BC_SHM_BLOCK* b = s_sml.head;
    do {
        BC_SHM_BLOCK* next = b->next;
        delete b;
        b = next;
    } while (b && b != s_sml.head);
    s_sml.head = s_sml.tail = nullptr;
}

}  // namespace

// Two records describe the fresh window: a free block at 0x1000 of 0x7F000 bytes and a tail of
// size 0 marked used. That mark keeps bcShmCollect from merging across the end of the ring. After
// a second start, offsets handed out earlier count as free again.
int32_t bcShmInitOld() {
    // A second start builds a fresh list; the old records go.
    freeList();
    auto* head = new BC_SHM_BLOCK;
    auto* tail = new BC_SHM_BLOCK;
    if (!head || !tail) {
        delete head;
        delete tail;
        return 0;
    }
    *head = BC_SHM_BLOCK{tail, tail, 0, BC_SHM_FIRST, BC_SHM_SIZE};
    *tail = BC_SHM_BLOCK{head, head, 1, 0, 0};
    s_sml.head = head;
    s_sml.tail = tail;
    return 1;
}

int32_t bcShmInit() {
    pthread_mutex_lock(&s_semShm);
    int32_t r = bcShmInitOld();
    pthread_mutex_unlock(&s_semShm);
    return r;
}

void bcShmExit() {}

uint32_t bcShmAllocOld(uint32_t n) {
    if (!s_sml.head) return 0;
    // Larger than the window: no block can fit, and the rounding below
    // would wrap.
    if (n > BC_SHM_SIZE) return 0;
    // Rounds up to the next multiple of 16 above n: 0 and 15 take 16 bytes, 16 takes 32. Offsets
    // therefore stay multiples of 16. A request for the full 0x7F000 becomes 0x7F010 and finds no
    // block; 0x7EFFF is the largest that can fit.
    uint32_t size = (n | 15u) + 1u;
    for (BC_SHM_BLOCK* b = s_sml.head; b != s_sml.tail; b = b->next) {
        if (b->used || b->size < size) continue;
        if (b->size == size) {
            b->used = 1;
            return b->offset;
        }
        // The low part is handed out and the remainder becomes a free record behind it. On a fresh
        // list n = 0x20 takes 0x30 bytes at 0x1000 and leaves 0x7EFD0 free at 0x1030.
        auto* rest = new BC_SHM_BLOCK;
        if (!rest) return 0;
        *rest = BC_SHM_BLOCK{b->next, b, 0, b->offset + size, b->size - size};
        b->next->prev = rest;
        b->next = rest;
        b->used = 1;
        b->size = size;
        return b->offset;
    }
    return 0;
}

// Merges a free block with its free neighbours; r survives and the neighbours' records are
// deleted, so pointers to those die here. One look each way is enough, because each free merges at
// once and no two free blocks stay adjacent. Freeing 0x1010 (size 0x20) between free blocks at
// 0x1000 (0x10) and 0x1030 (0x7EFD0) leaves one block at 0x1000 of 0x7F000.
BC_SHM_BLOCK* bcShmCollect(BC_SHM_BLOCK* r) {
    if (!r || r->used) return nullptr;
    if (r != s_sml.tail && !r->next->used) {
        BC_SHM_BLOCK* n = r->next;
        r->size += n->size;
        r->next = n->next;
        n->next->prev = r;
        if (n == s_sml.tail) s_sml.tail = r;
        delete n;
    }
    if (r != s_sml.head && !r->prev->used) {
        BC_SHM_BLOCK* p = r->prev;
        r->offset = p->offset;
        r->size += p->size;
        r->prev = p->prev;
        p->prev->next = r;
        // The head must move before its record is deleted, or later searches would start in freed
        // memory.
        if (p == s_sml.head) s_sml.head = r;
        delete p;
    }
    r->used = 0;
    return r;
}

// Only the exact start offset of a block matches. The walk stops before the tail, so passing the
// allocator's failure value 0 returns 0.
int32_t bcShmFreeOld(uint32_t offset) {
    if (!s_sml.head) return 0;
    for (BC_SHM_BLOCK* b = s_sml.head; b != s_sml.tail; b = b->next) {
        if (b->offset != offset) continue;
        b->used = 0;
        bcShmCollect(b);
        return 1;
    }
    return 0;
}

uint32_t bcShmAlloc(uint32_t n) {
    pthread_mutex_lock(&s_semShm);
    uint32_t r = bcShmAllocOld(n);
    pthread_mutex_unlock(&s_semShm);
    return r;
}

int32_t bcShmFree(uint32_t offset) {
    pthread_mutex_lock(&s_semShm);
    int32_t r = bcShmFreeOld(offset);
    pthread_mutex_unlock(&s_semShm);
    return r;
}

// Selecting the offset and transferring are two driver calls on one descriptor, so the lock spans
// both; otherwise another thread could move the offset in between.
int32_t bcShmCopyFrom(void* destination, uint32_t offset, uint32_t length) {
    device::BaseBoardNode* node = devices().node;
    pthread_mutex_lock(&s_semShm);
    int32_t r = -1;
    if (node->ioctl(g_fdBb, qbb::kIoctlSelectShmOffset, offset) >= 0) r = node->read(g_fdBb, destination, length);
    pthread_mutex_unlock(&s_semShm);
    return r < 0 ? -1 : r;
}

int32_t bcShmCopyTo(uint32_t offset, const void* source, uint32_t length) {
    device::BaseBoardNode* node = devices().node;
    pthread_mutex_lock(&s_semShm);
    int32_t r = -1;
    if (node->ioctl(g_fdBb, qbb::kIoctlSelectShmOffset, offset) >= 0) r = node->write(g_fdBb, source, length);
    pthread_mutex_unlock(&s_semShm);
    return r < 0 ? -1 : r;
}

// Little-endian like the board's window; a failed read gives 0.
uint32_t bcShmReadl(uint32_t offset) {
    uint8_t b[4] = {0, 0, 0, 0};
    if (bcShmCopyFrom(b, offset, 4) != 4) return 0;
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
           static_cast<uint32_t>(b[3]) << 24;
}

// Sign-extends: bytes FE FF give -2. A failed or short read gives 0, which looks the same as a
// stored 0.
int32_t bcShmReadw(uint32_t offset) {
    uint8_t b[2] = {0, 0};
    if (bcShmCopyFrom(b, offset, 2) != 2) return 0;
    return static_cast<int16_t>(static_cast<uint16_t>(b[0] | b[1] << 8));
}

int32_t bcShmReadb(uint32_t offset) {
    uint8_t b = 0;
    if (bcShmCopyFrom(&b, offset, 1) != 1) return 0;
    return static_cast<int8_t>(b);
}

// Splitting by shifts fixes the byte order whatever the host's: 0x12345678 goes out as 78 56 34
// 12.
int32_t bcShmWritel(uint32_t value, uint32_t offset) {
    uint8_t b[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
                    static_cast<uint8_t>(value >> 24)};
    return bcShmCopyTo(offset, b, 4);
}

int32_t bcShmWritew(uint16_t value, uint32_t offset) {
    uint8_t b[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    return bcShmCopyTo(offset, b, 2);
}

int32_t bcShmWriteb(uint8_t value, uint32_t offset) { return bcShmCopyTo(offset, &value, 1); }
