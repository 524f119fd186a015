// A scripted program on the scene framework, for the frame pipeline's tests:
// its four game operations and the main thread's steps write one line each
// ("<thread> <what> <frame>") to the file named by SCENE_SCRIPT_LOG. The
// scenario comes from SCENE_SCRIPT:
//   frames   five whole frames, then procUpdate ends the game on frame 6;
//            the main and the game thread each call suspend once, which
//            must do nothing (else the program hangs)
//   first    procUpdate ends the game on frame 1
//   slow     procInitialize takes a second
//   block    each render waits (bounded) until the next update has begun
//   suspend  a third thread suspends the game after frame 2, then resumes it
//   input    before each pre-scene callback the main thread holds three keys
//            that spell the callback's number; each update from the second
//            on first waits (bounded) until the next pre-scene callback has
//            begun, then logs "input-<number>" with the number it reads
//   effects  300 frames in which the game thread creates, steers and drops
//            scene databases, effect resources and handles while the main
//            thread initialises, attaches and deletes them; it logs
//            "effects-<what> <count>" lines at the end (EffectsScript.cpp)
//   notice   each update and draw phase puts a notice line; after each
//            render the overlay's dump (COURTSIDE_FIX_DUMP) is copied to
//            "<dump>.<frame>"
// The program ends with status 5, set by procTerminate.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "sceneframe/AdxSetup.h"
#include "sceneframe/Framework.h"
#include "sceneframe/Fix.h"
#include "sceneframe/RenderConfig.h"
#include "sceneframe/Scene.h"
#include "src/scene/Scene.h"
#include "src/system/Interface.h"
#include "src/system/System.h"

// The effects scenario (EffectsScript.cpp).
void effectsInitialize();
bool effectsUpdate(int frame);
void effectsDraw(int frame);
void effectsTerminate(void (*log)(const char* what, int count));
void waitForPreScene(int count);

namespace {

std::mutex gLock;
std::condition_variable gChanged;
FILE* gLog = nullptr;
std::string gScenario;
int gUpdates = 0;  // game thread's frame
int gRenders = 0;  // main thread's frame
int gPreScenes = 0;  // pre-scene callbacks begun
bool gEnded = false;
std::thread gThird;

_sScene::CallbackProc gPre = nullptr;
_sScene::CallbackProc gPost = nullptr;
void* gPreData = nullptr;
void* gPostData = nullptr;

// The caller holds gLock.
void noteLocked(const char* thread, const char* what, int frame) {
    if (gLog != nullptr) {
        std::fprintf(gLog, "%s %s %d\n", thread, what, frame);
        std::fflush(gLog);
    }
}

void note(const char* thread, const char* what, int frame) {
    std::lock_guard<std::mutex> lock(gLock);
    noteLocked(thread, what, frame);
}

int updates() {
    std::lock_guard<std::mutex> lock(gLock);
    return gUpdates;
}

// The keys spelling bits 0x10, 0x20 and 0x40 of the keyboard's status.
const unsigned long kInputKeys[3] = {0xFF1B, 0xFF0D, 0x20};

void holdKeys(int number) {
    for (int i = 0; i < 3; ++i) g_ucX11KeyTrgList[kInputKeys[i]] = (number >> i) & 1;
}

int readKeys() {
    return static_cast<int>(_sInterface::getDevInfo(_sInterface::DEVICE_KEYBOARD)->ulStatus >> 4) & 7;
}

}  // namespace

// Returns once the main thread has begun pre-scene callback `count`, and so
// has finished the manager run that comes before it.
void waitForPreScene(int count) {
    std::unique_lock<std::mutex> lock(gLock);
    gChanged.wait_for(lock, std::chrono::seconds(10), [&] { return gPreScenes >= count; });
}

namespace {

// Main thread: the framework's pre-scene callback, then the render begins.
void preScene(void* data) {
    int next = gRenders + 1;
    note("main", "pre-scene", next);
    if (gScenario == "input") holdKeys(next);
    {
        std::lock_guard<std::mutex> lock(gLock);
        gPreScenes = next;
    }
    gChanged.notify_all();
    gPre(data);
    ++gRenders;
    note("main", "render", gRenders);
    if (KScene::Framework::isInUpdatePhase()) note("main", "sees-update-phase", gRenders);
    if (gScenario == "frames" && gRenders == 1) KScene::Framework::suspend();
    if (gScenario == "block") {
        // The update of the next frame runs while this one renders.
        std::unique_lock<std::mutex> lock(gLock);
        bool came = gChanged.wait_for(lock, std::chrono::seconds(10), [] { return gUpdates > gRenders || gEnded; });
        lock.unlock();
        note("main", came ? "render-overlapped" : "render-timed-out", gRenders);
    }
}

// The overlay's dump of the frame just rendered, kept under its frame.
void keepDump() {
    const char* path = std::getenv("COURTSIDE_FIX_DUMP");
    if (path == nullptr) return;
    FILE* in = std::fopen(path, "r");
    if (in == nullptr) return;
    std::string copy = std::string(path) + "." + std::to_string(gRenders);
    FILE* out = std::fopen(copy.c_str(), "w");
    char buffer[4096];
    size_t n;
    while (out != nullptr && (n = std::fread(buffer, 1, sizeof buffer, in)) > 0) std::fwrite(buffer, 1, n, out);
    if (out != nullptr) std::fclose(out);
    std::fclose(in);
}

void postScene(void* data) {
    note("main", "render-end", gRenders);
    if (gScenario == "notice") keepDump();
    gPost(data);
}

void suspender() {
    {
        std::unique_lock<std::mutex> lock(gLock);
        gChanged.wait_for(lock, std::chrono::seconds(10), [] { return gUpdates >= 2; });
    }
    KScene::Framework::suspend();
    int held = updates();
    note("third", "suspended", held);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    note("third", "resuming", updates());
    KScene::Framework::resume();
}

}  // namespace

void _sSystem::userInitialize() {
    const char* path = std::getenv("SCENE_SCRIPT_LOG");
    if (path != nullptr) gLog = std::fopen(path, "w");
    const char* scenario = std::getenv("SCENE_SCRIPT");
    gScenario = scenario != nullptr ? scenario : "frames";

    ulWindowSizeX = 320;
    ulWindowSizeY = 240;
    setTitleName("scene script");
    ulFlags |= FLAG_INI_DISABLED | FLAG_MICROSECOND_TIMER;
    if (gScenario == "input") g_isUse_Keyboard = true;
    initialize(nullptr, 0);

    KScene::RenderConfig config;
    KScene::Framework::start(&config, KScene::AdxSetup());
    if (KScene::Framework::instance_.load() == nullptr) return;
    // The framework's callbacks, wrapped so that the render is logged.
    gPre = _sScene::pPreSceneCallbackProc;
    gPreData = _sScene::pPreSceneCallbackData;
    gPost = _sScene::pPostSceneCallbackProc;
    gPostData = _sScene::pPostSceneCallbackData;
    _sScene::setPreSceneCallBack(&preScene, gPreData);
    _sScene::setPostSceneCallBack(&postScene, gPostData);
}

void _sSystem::userExecute() { KScene::Framework::execute(); }

void _sSystem::userTerminate() {
    if (gThird.joinable()) gThird.join();
    note("main", KScene::Framework::instance_.load() == nullptr ? "engine-terminate" : "engine-terminate-early",
         gRenders);
    if (gLog != nullptr) std::fclose(gLog);
    gLog = nullptr;
}

bool KScene::procInitialize() {
    note("game", KScene::Framework::isSubThread() && !KScene::Framework::isMainThread() ? "initialize" : "initialize-wrong-thread", 0);
    if (gScenario == "slow") std::this_thread::sleep_for(std::chrono::seconds(1));
    if (gScenario == "suspend") gThird = std::thread(suspender);
    if (gScenario == "effects") effectsInitialize();
    note("game", "initialize-end", 0);
    return true;
}

bool KScene::procUpdate() {
    // Counted and logged at once, so that a render that waits for this
    // update logs its end after the update's line.
    bool marked = KScene::Framework::isInUpdatePhase() && !KScene::Framework::isInDrawPhase();
    int frame;
    {
        std::lock_guard<std::mutex> lock(gLock);
        frame = ++gUpdates;
        noteLocked("game", marked ? "update" : "update-unmarked", frame);
    }
    gChanged.notify_all();
    if (gScenario == "input") {
        // The next frame's keys are already held: its sample must not reach
        // this update.
        if (frame > 1) {
            std::unique_lock<std::mutex> lock(gLock);
            gChanged.wait_for(lock, std::chrono::seconds(10), [&] { return gPreScenes >= frame; });
        }
        note("game", ("input-" + std::to_string(readKeys())).c_str(), frame);
    }
    if (gScenario == "notice") KScene::Fix::put(1, 2, "update %d", frame);
    if (gScenario == "frames" && frame == 2) KScene::Framework::suspend();
    if (gScenario == "effects") return effectsUpdate(frame);
    int last = gScenario == "first" ? 1 : 6;
    return frame >= last;
}

bool KScene::procDraw() {
    note("game", KScene::Framework::isInDrawPhase() && !KScene::Framework::isInUpdatePhase() ? "draw" : "draw-unmarked", updates());
    if (gScenario == "notice") {
        KScene::Fix::put(4, 5, 2, "draw %d", updates());
        KScene::Scene::executeInDrawPhase();
    }
    if (gScenario == "effects") effectsDraw(updates());
    note("game", "draw-end", updates());
    return true;
}

bool KScene::procTerminate() {
    if (gScenario == "effects") effectsTerminate([](const char* what, int count) { note("game", what, count); });
    note("game", "terminate", updates());
    {
        std::lock_guard<std::mutex> lock(gLock);
        gEnded = true;
    }
    gChanged.notify_all();
    _sSystem::slTerminateStatus = 5;
    return true;
}
