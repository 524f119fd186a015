// _sIdManager: a process-wide table of 4095 slots that hands out ids for
// pointers. Slot i's id starts at 4096 + i and moves on by 4096 each time the
// slot is freed, so an id that was given back never finds the slot's next
// user. The slot of an id is its low 12 bits.
#pragma once

#include <cstdint>

class _sIdManager {
public:
    static constexpr uint32_t kMaxCount = 4095;
    static constexpr uint32_t kIdStep = 4096;
    static constexpr uint32_t kSlotMask = 0xFFF;

    struct Slot {
        void* pointer;   // null while the slot is free
        uint32_t id;     // the slot's current id
    };

    static Slot g_idUnique_list[kMaxCount];
    static uint32_t g_idUnique_index;   // where the next search starts
    static uint32_t g_idUnique_count;

    // Empties the table: slot i's id becomes 4096 + i.
    static void initialize();
    // The id of the first free slot from the one handed out last, wrapping;
    // 0 when the table is full or the pointer is null.
    static uint32_t create(void* pointer);
    // Frees the id's slot when the id is that slot's current one; anything
    // else (a stale id, an unused slot, slot 4095) is left alone.
    static void destroy(uint32_t id);
    // The pointer of a current id, else null.
    static void* get(uint32_t id);
    static uint32_t getUseCount() { return g_idUnique_count; }
    static uint32_t getMaxCount() { return kMaxCount; }

private:
    // The slot of an id that is in use now, else null.
    static Slot* find(uint32_t id);
};
