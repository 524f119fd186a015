// _sViewer: a small application shell over the engine. It starts the memory
// partition and the engine, then the overlay, a task scheduler, the engine
// input, an orbit camera, a light and one scene pass, and runs one fixed
// sequence a frame with virtual hooks for the application derived from it.
#pragma once

#include <cstddef>
#include <cstdint>

class _sViewerCamera;
class _sViewerLight;
class _sSceneManager;
class _sTaskManager;

class _sViewer {
public:
    static uint32_t uPartitionBufferSize;     // 64 MiB
    static uint32_t _partitionBufferNumber;   // 1

    // The clear colour of the viewer's scene pass (0xAARRGGBB).
    static constexpr uint32_t kClearColor = 0xff8080c0;
    static constexpr uint32_t kWorkBufferBytes = 0x400000;
    static constexpr uint32_t kWorkBufferAttributes = 0x1000;
    static constexpr unsigned long kQuitButton = 0x10;   // engine input, port 1

    _sViewer() = default;
    virtual ~_sViewer() = default;
    _sViewer(const _sViewer&) = delete;
    _sViewer& operator=(const _sViewer&) = delete;

    // The memory partitions, then the engine with the scene version word.
    static void initializeSystem();
    static void initializeMemorySystem();

    virtual void initializeViewer();
    // One frame; 1 when it ended early (the rest of it skipped).
    virtual int procMain();
    virtual void terminateViewer();
    virtual void preInitialize() {}
    virtual void initialize() {}
    virtual int update() { return 0; }
    virtual void draw() {}
    virtual void terminate() {}
    // procStart, then the camera and light steps; 1 to end the frame early.
    virtual int updateViewer();
    // Input; on the quit button or the quit request the engine terminates
    // and 1 is returned, else the overlay is cleared and procFix queues.
    virtual int procStart();
    virtual void procCamera();
    virtual void procLight();
    virtual void beginEntry();
    virtual void procFix();
    virtual void initializeSceneManager();

    // Looks for `name` in the ';'-separated directories, first as given,
    // then without its first folder. The first path that opens for reading
    // is left in `out` and 1 returned; 0 when none opens, an argument is
    // null or nothing fits. A path longer than outSize - 1 is not tried.
    static int searchFile(const char* directories, const char* name, char* out, size_t outSize);

    _sViewerCamera* getCamera() const { return pCamera; }
    _sViewerLight* getLight() const { return pLight; }
    _sSceneManager* getSceneManager() const { return pSceneManager; }
    _sTaskManager* getTaskManager() const { return pTaskManager; }

protected:
    _sViewerCamera* pCamera = nullptr;
    _sViewerLight* pLight = nullptr;
    _sSceneManager* pSceneManager = nullptr;
    _sTaskManager* pTaskManager = nullptr;
};
