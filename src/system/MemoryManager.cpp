/*
 * Keeps one allocated block and two static tables that map a partition index to an address and a
 * size inside it. initializePartition has to run before createPartition, because a partition's
 * address is computed from the aligned block start at that moment. Creating or destroying a
 * partition only writes table entries; the memory itself is given back as a whole by
 * terminatePartition.
 */
#include "src/system/MemoryManager.h"

#include <cstdint>

#include "runtime/platform/Platform.h"

void* _sMemoryManager::pPartitionBuffer = nullptr;
uint32_t _sMemoryManager::ulBufferSize = 0;
void* _sMemoryManager::pPartitionList[_sMemoryManager::kPartitionCount] = {};
uint32_t _sMemoryManager::ulSizeList[_sMemoryManager::kPartitionCount] = {};
bool _sMemoryManager::fInitialized = false;
void* _sMemoryManager::pMemoryAllocOrg = nullptr;

void _sMemoryManager::initializePartition(uint32_t size) {
    if (size == 0) size = kDefaultSize;
    ulBufferSize = size;
    // The block plus room to align its start; a size that leaves no such
    // room is not allocated.
    pMemoryAllocOrg = size <= UINT32_MAX - kAlignment ? kiv::Platform::malloc(size + kAlignment) : nullptr;
    fInitialized = true;
    if (pMemoryAllocOrg == nullptr) {
        pPartitionBuffer = nullptr;
        return;
    }
    uintptr_t p = reinterpret_cast<uintptr_t>(pMemoryAllocOrg);
    // Rounds up to a multiple of 4096, which works because kAlignment is a power of two: 0x10010
    // plus 4095 is 0x1100F, masked to 0x11000. The start moves by at most 4095 bytes, which the
    // extra kAlignment bytes cover.
    pPartitionBuffer = reinterpret_cast<void*>((p + kAlignment - 1) & ~static_cast<uintptr_t>(kAlignment - 1));
}

void _sMemoryManager::terminatePartition() {
    if (pPartitionBuffer == nullptr) return;
    // The pointer that malloc gave has to be freed, not the aligned one derived from it.
    kiv::Platform::free(pMemoryAllocOrg);
    pMemoryAllocOrg = nullptr;
    pPartitionBuffer = nullptr;
    ulBufferSize = 0;
}

uint32_t _sMemoryManager::getPartitionBufferSize() { return ulBufferSize; }

void _sMemoryManager::createPartition(uint32_t index, uint32_t offset, uint32_t size) {
    if (index >= kPartitionCount) return;
    pPartitionList[index] = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(pPartitionBuffer) + offset);
    ulSizeList[index] = size;
}

void _sMemoryManager::destroyPartition(uint32_t index) {
    if (index >= kPartitionCount) return;
    pPartitionList[index] = nullptr;
    ulSizeList[index] = 0;
}

void* _sMemoryManager::getPartitionAddr(uint32_t index) {
    return index < kPartitionCount ? pPartitionList[index] : nullptr;
}

uint32_t _sMemoryManager::getPartitionSize(uint32_t index) {
    return index < kPartitionCount ? ulSizeList[index] : 0;
}
