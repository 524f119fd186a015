// KScene::AdxSetup: the audio kit's set-up record and its set-up and
// tear-down, run on the game thread around the game's life.
#pragma once

#include <cstdint>

namespace KScene {

class AdxSetup {
public:
    AdxSetup() = default;
    // heapSize 0: no audio heap and no CRI Audio.
    AdxSetup(int heapSize, bool flag, int count, int size);
    // A copy takes the four set-up values, never the heap.
    AdxSetup(const AdxSetup& other);
    AdxSetup& operator=(const AdxSetup& other);
    ~AdxSetup();

    void initializeLibrary();
    void terminateLibrary();
    // The kit's error text and a newline on standard output.
    static void errorCallback(void* user, char* text);

    int heapSize() const { return heapSize_; }
    bool flag() const { return flag_; }
    int count() const { return count_; }
    int size() const { return size_; }
    bool hasHeap() const { return heap_ != nullptr; }

private:
    int heapSize_ = 0;
    bool flag_ = false;
    int count_ = 0;
    int size_ = 0;
    char* heap_ = nullptr;
    void* heapHandle_ = nullptr;
};

}  // namespace KScene
