// PLACEHOLDER: the service menu's engine hooks until its viewer and test menu
// land; they replace everything here. The service menu always runs full
// screen and reserves its memory partition before the engine starts.
#include "src/system/MemoryManager.h"
#include "src/system/System.h"

namespace {

constexpr uint32_t kPartitionBufferSize = 64u * 1024u * 1024u;
constexpr uint32_t kPartitionBufferNumber = 1;

// Stands for the test-menu main object.
bool g_menuRunning = false;

}  // namespace

void _sSystem::userInitialize() {
    ulFlags |= FLAG_FULL_SCREEN;

    _sMemoryManager::initializePartition(kPartitionBufferSize * kPartitionBufferNumber);
    for (uint32_t i = 1; i <= kPartitionBufferNumber; ++i) {
        _sMemoryManager::createPartition(i, (i - 1) * kPartitionBufferSize, kPartitionBufferSize);
    }
    initialize(nullptr, 0x04112904);

    if (ulFlags & FLAG_QUIT) return;
    g_menuRunning = true;
}

void _sSystem::userExecute() {
    // The menu ends the engine when it sees the quit request.
    if (g_menuRunning && (ulFlags & FLAG_QUIT)) terminate();
}

void _sSystem::userTerminate() { g_menuRunning = false; }
