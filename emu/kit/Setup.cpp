/*
 * Answers the middleware's setup and shutdown calls by logging each one as text with its
 * arguments, so that a test can check which calls came and in what order. Pointers are logged as
 * words rather than addresses, which keeps the log the same from run to run. Tests read the log
 * through setupCalls() and empty it with clearSetupCalls(). raiseError() plays the library's part
 * in reporting an error, through the callback last given to ADXM_SetCbErr.
 */
#include "device/kit/Setup.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "emu/kit/Kit.h"

namespace {

// Guards the log and the callback pair. It is not recursive, so code holding it must not call
// record().
std::mutex gLock;
std::vector<std::string> gCalls;
ADXM_CbErr gCallback = nullptr;
void* gCallbackUser = nullptr;
// The one heap handed out, so that a later call naming another is seen.
char gHeapTag;

void record(std::string call) {
    std::lock_guard<std::mutex> lock(gLock);
    gCalls.push_back(std::move(call));
}

std::string number(long long value) { return std::to_string(value); }

}  // namespace

// The stand-in's answers to the kit's calls (its table in StandIn.cpp).
namespace emu::kit::calls {

void criHeap_Initialize(void) { record("criHeap_Initialize()"); }

CriHeap criHeap_Create(void* buffer, int32_t size) {
    record(std::string("criHeap_Create(") + (buffer != nullptr ? "buffer" : "null") + ", " + number(size) + ")");
    // Both a buffer and a positive size are needed: a size of 0 is still logged, but gives null.
    return buffer != nullptr && size > 0 ? &gHeapTag : nullptr;
}

void criHeap_Destroy(CriHeap heap) {
    record(std::string("criHeap_Destroy(") + (heap == &gHeapTag ? "heap" : "other") + ")");
}

void criAu_SetupInitializeParameter_QUARMOLIX(const CriAuSetupParameter* p) {
    if (p == nullptr) {
        record("criAu_SetupInitializeParameter_QUARMOLIX(null)");
        return;
    }
    record(std::string("criAu_SetupInitializeParameter_QUARMOLIX(") + (p->heap == &gHeapTag ? "heap" : "other") +
           ", " + number(p->flag) + ", " + number(p->count) + ", " + number(p->size) + ")");
}

void criAu_Initialize(void) { record("criAu_Initialize()"); }
void criAu_Finalize(void) { record("criAu_Finalize()"); }

void ADXLINUX_SetupAnsiFs(void* parameter) {
    record(std::string("ADXLINUX_SetupAnsiFs(") + (parameter != nullptr ? "parameter" : "null") + ")");
}

void ADXLINUX_ShutdownAnsiFs(void) { record("ADXLINUX_ShutdownAnsiFs()"); }

void ADXM_SetupFramework(int32_t type, void* parameter) {
    record("ADXM_SetupFramework(" + number(type) + ", " + (parameter != nullptr ? "parameter" : "0") + ")");
}

void ADXM_ShutdownFramework(void) {
    record("ADXM_ShutdownFramework()");
    // Taken after record() has released it. From here raiseError() returns false until a callback
    // is set again.
    std::lock_guard<std::mutex> lock(gLock);
    gCallback = nullptr;
    gCallbackUser = nullptr;
}

void ADXM_SetCbErr(ADXM_CbErr callback, void* user) {
    {
        // This scope ends before record() takes the same lock. Callback and user change together,
        // so raiseError() cannot mix two registrations.
        std::lock_guard<std::mutex> lock(gLock);
        gCallback = callback;
        gCallbackUser = user;
    }
    record(std::string("ADXM_SetCbErr(") + (callback != nullptr ? "callback" : "null") + ", " +
           (user != nullptr ? "user" : "0") + ")");
}

void ADXT_Init(void) { record("ADXT_Init()"); }
void ADXT_Finish(void) { record("ADXT_Finish()"); }
void ADXT_SetDefSvrFreq(int32_t frequency) { record("ADXT_SetDefSvrFreq(" + number(frequency) + ")"); }

}  // namespace emu::kit::calls

namespace emu::kit {

std::vector<std::string> setupCalls() {
    std::lock_guard<std::mutex> lock(gLock);
    return gCalls;
}

void clearSetupCalls() {
    std::lock_guard<std::mutex> lock(gLock);
    gCalls.clear();
}

bool raiseError(const char* text) {
    ADXM_CbErr callback;
    void* user;
    {
        // The pair is copied under the lock and called outside it, so the callback may make calls
        // that are logged here without deadlock.
        std::lock_guard<std::mutex> lock(gLock);
        callback = gCallback;
        user = gCallbackUser;
    }
    if (callback == nullptr) return false;
    // The callback gets a writable copy that lives only until it returns; null text becomes an
    // empty string.
    std::string copy = text != nullptr ? text : "";
    callback(user, copy.data());
    return true;
}

}  // namespace emu::kit
