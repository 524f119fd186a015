// KScene::Framework: runs the game on a thread of its own beside the
// engine's main thread. Each frame the game thread runs an update and a draw
// phase; the main thread renders what the draw phase queued. Five events
// hand the frame back and forth so that the update of frame N+1 overlaps the
// render of frame N while no draw phase overlaps a render. The framework also
// owns the two locks through which the scene framework passes engine objects
// between the threads; where both are held the execute lock is taken first.
#pragma once

#include <atomic>

#include "runtime/thread/CriticalSection.h"
#include "runtime/thread/Event.h"
#include "runtime/thread/Thread.h"
#include "runtime/thread/ThreadID.h"
#include "sceneframe/AdxSetup.h"

namespace KScene {

class RenderConfig;

// The game's four operations, defined by the program; all run on the game
// thread. procUpdate returns true to end the game.
bool procInitialize();
bool procUpdate();
bool procDraw();
bool procTerminate();

bool operator==(const quorin::_tagTHREAD_ID& a, const quorin::_tagTHREAD_ID& b);

class Framework {
public:
    // Main thread. Creates nothing while the graphics are not up: without a
    // GL context no game could run, and its thread would wait for ever.
    static void start(const RenderConfig* config, const AdxSetup& adx);
    // Main thread, after the scene execution of every frame.
    static void execute();

    static void lockExecute();
    static void unlockExecute();
    static void startSceneDatabaseRegistration();
    static void finishSceneDatabaseRegistration();

    // From a thread other than the main and the game thread: holds the game
    // thread after its next (or current) update phase.
    static void suspend();
    static void resume();
    static void waitMainThread();
    static void waitSubThread();

    static bool isMainThread();
    static bool isSubThread();
    static bool isInUpdatePhase();
    static bool isInDrawPhase();

    static std::atomic<Framework*> instance_;

private:
    Framework(const RenderConfig* config, const AdxSetup& adx);
    ~Framework();
    Framework(const Framework&) = delete;
    Framework& operator=(const Framework&) = delete;

    static void threadFunc();
    void threadMain();
    static void preSceneCallback(void* data);
    static void postSceneCallback(void* data);

    quorin::Thread* thread_ = nullptr;
    quorin::Event* drawDone_ = nullptr;
    quorin::Event* renderDone_ = nullptr;
    quorin::Event* preScene_ = nullptr;
    quorin::Event* updateDone_ = nullptr;
    quorin::Event* resumeGate_ = nullptr;
    // Set by the pre-scene callback once the input is sampled; the game
    // thread waits for it before each update after the first.
    quorin::Event* inputSampled_ = nullptr;
    quorin::AtomicThreadID* mainThread_ = nullptr;
    quorin::AtomicThreadID* gameThread_ = nullptr;
    bool inUpdate_ = false;
    bool inDraw_ = false;
    quorin::CriticalSection* registrationLock_ = nullptr;
    quorin::CriticalSection* executeLock_ = nullptr;
    AdxSetup adx_;
};

}  // namespace KScene
