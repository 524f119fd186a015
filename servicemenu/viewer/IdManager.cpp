/*
 * Stores pointers in fixed slots and finds them again by an id that carries both the slot number
 * and a generation. initialize must run before the first create: until then each slot's id is 0,
 * the value that means none.
 */
#include "servicemenu/viewer/IdManager.h"

_sIdManager::Slot _sIdManager::g_idUnique_list[_sIdManager::kMaxCount];
uint32_t _sIdManager::g_idUnique_index = 0;
uint32_t _sIdManager::g_idUnique_count = 0;

void _sIdManager::initialize() {
    for (uint32_t i = 0; i < kMaxCount; ++i) g_idUnique_list[i] = {nullptr, kIdStep + i};
    g_idUnique_index = 0;
    g_idUnique_count = 0;
}

uint32_t _sIdManager::create(void* pointer) {
    if (pointer == nullptr || g_idUnique_count >= kMaxCount) return 0;
    for (uint32_t n = 0; n < kMaxCount; ++n) {
        uint32_t i = (g_idUnique_index + n) % kMaxCount;
        Slot& slot = g_idUnique_list[i];
        if (slot.pointer != nullptr) continue;
        slot.pointer = pointer;
        ++g_idUnique_count;
        // The next search starts here, so a slot freed just before this one is not reused until
        // the search wraps.
        g_idUnique_index = i;
        return slot.id;
    }
    return 0;
}

_sIdManager::Slot* _sIdManager::find(uint32_t id) {
    uint32_t i = id & kSlotMask;
    // The mask can yield 4095, one past the last slot.
    if (i >= kMaxCount) return nullptr;
    Slot& slot = g_idUnique_list[i];
    if (slot.pointer == nullptr || slot.id != id) return nullptr;
    return &slot;
}

void _sIdManager::destroy(uint32_t id) {
    Slot* slot = find(id);
    if (slot == nullptr) return;
    slot->pointer = nullptr;
    // Slot 5 goes from 4101 to 8197: the low 12 bits still say 5, but the old id no longer matches
    // in find.
    slot->id += kIdStep;
    // After 2^20 turns the id would fall below 4096, where 0 means "none".
    if (slot->id < kIdStep) slot->id = kIdStep + (id & kSlotMask);
    --g_idUnique_count;
}

void* _sIdManager::get(uint32_t id) {
    Slot* slot = find(id);
    return slot != nullptr ? slot->pointer : nullptr;
}
