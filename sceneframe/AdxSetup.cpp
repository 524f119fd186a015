/*
 * Brings the ADX and CRI Audio libraries up and down around four stored set-up values. With a
 * positive heap size, set-up first gives CRI Audio a heap inside memory this object owns, then
 * starts the file system layer, the framework and ADXT. Tear-down stops those three in reverse
 * order and releases the heap last.
 */
#include "sceneframe/AdxSetup.h"

#include <cstdio>

#include "device/kit/Setup.h"

namespace KScene {

AdxSetup::AdxSetup(int heapSize, bool flag, int count, int size)
    : heapSize_(heapSize), flag_(flag), count_(count), size_(size) {}

AdxSetup::AdxSetup(const AdxSetup& other)
    : heapSize_(other.heapSize_), flag_(other.flag_), count_(other.count_), size_(other.size_) {}

AdxSetup& AdxSetup::operator=(const AdxSetup& other) {
    if (this != &other) {
        heapSize_ = other.heapSize_;
        flag_ = other.flag_;
        count_ = other.count_;
        size_ = other.size_;
    }
    return *this;
}

AdxSetup::~AdxSetup() { delete[] heap_; }

void AdxSetup::initializeLibrary() {
    if (heapSize_ > 0 && heap_ == nullptr) {
        criHeap_Initialize();
        heap_ = new char[static_cast<size_t>(heapSize_)];
        heapHandle_ = criHeap_Create(heap_, heapSize_);
        CriAuSetupParameter parameter{heapHandle_, flag_ ? 1 : 0, count_, size_};
        criAu_SetupInitializeParameter_QUARMOLIX(&parameter);
        criAu_Initialize();
    }
    ADXLINUX_SetupAnsiFs(nullptr);
    ADXM_SetupFramework(0, nullptr);
    ADXT_Init();
    ADXM_SetCbErr(&AdxSetup::errorCallback, nullptr);
    ADXT_SetDefSvrFreq(1);
}

void AdxSetup::terminateLibrary() {
    ADXT_Finish();
    ADXM_ShutdownFramework();
    ADXLINUX_ShutdownAnsiFs();
    // CRI Audio is finalized before its heap is destroyed, and the heap before the memory under it
    // is freed. Clearing both pointers lets a later initializeLibrary build a new heap.
    if (heapSize_ >= 1 && heap_ != nullptr) {
        criAu_Finalize();
        criHeap_Destroy(heapHandle_);
        delete[] heap_;
        heap_ = nullptr;
        heapHandle_ = nullptr;
    }
}

void AdxSetup::errorCallback(void*, char* text) {
    std::printf("%s\n", text != nullptr ? text : "");
    std::fflush(stdout);
}

}  // namespace KScene
