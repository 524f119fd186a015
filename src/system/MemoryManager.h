// _sMemoryManager: one large block aligned to 4096 bytes, handed out as
// fixed partitions by index (0 to 31).
#pragma once

#include <cstdint>

class _sMemoryManager {
public:
    static constexpr uint32_t kPartitionCount = 32;
    static constexpr uint32_t kDefaultSize = 0x1200000;
    static constexpr uint32_t kAlignment = 4096;

    static void* pPartitionBuffer;
    static uint32_t ulBufferSize;
    static void* pPartitionList[kPartitionCount];
    static uint32_t ulSizeList[kPartitionCount];
    static bool fInitialized;
    static void* pMemoryAllocOrg;

    // Reserves the block; 0 means 18 MiB. When the allocation fails the
    // block stays null.
    static void initializePartition(uint32_t size);
    static void terminatePartition();
    static uint32_t getPartitionBufferSize();
    // Partition index = block start + offset, with the size. An index out of
    // range is ignored (the getters give 0 for it).
    static void createPartition(uint32_t index, uint32_t offset, uint32_t size);
    static void destroyPartition(uint32_t index);
    static void* getPartitionAddr(uint32_t index);
    static uint32_t getPartitionSize(uint32_t index);
};
