// The real kit's set-up and tear-down, main step and table of calls.
#include "device/kit/FileLayer.h"
#include "device/kit/Kit.h"
#include "device/kit/real/Calls.h"
#include "device/kit/real/Core.h"

namespace device::kit::real {

namespace {

// The one heap the kit hands out (its memory is the caller's buffer).
char gHeapTag;

}  // namespace

void criHeap_Initialize(void) {}
CriHeap criHeap_Create(void* buffer, int32_t size) { return buffer != nullptr && size > 0 ? &gHeapTag : nullptr; }
void criHeap_Destroy(CriHeap) {}
void criAu_SetupInitializeParameter_QUARMOLIX(const CriAuSetupParameter*) {}
void criAu_Initialize(void) {}
void criAu_Finalize(void) { stopAllCues(); }
void ADXLINUX_SetupAnsiFs(void*) {}
void ADXLINUX_ShutdownAnsiFs(void) {}

// The framework owns the output: one device for the kit's whole life.
void ADXM_SetupFramework(int32_t, void*) { openOutput(); }

void ADXM_ShutdownFramework(void) {
    stopAllStreams();
    stopAllCues();
    stopAllMovies();
    stopThread();
    closeOutput();
}

// What goes wrong is told on standard error, one line a file, from whichever
// thread met it; the framework's callback is not called.
void ADXM_SetCbErr(ADXM_CbErr, void*) {}

void ADXT_Init(void) {}
void ADXT_Finish(void) { stopAllStreams(); }
void ADXT_SetDefSvrFreq(int32_t) {}

void ADXM_ExecMain(void) {
    device::kit::stepFiles();
    stepMovies();
}

// Nothing to collect on this platform.
int32_t zrelk_collect(int32_t) { return 0; }

}  // namespace device::kit::real

namespace device {

const KitCalls& realKit() {
    using namespace kit::real;
    static constexpr KitCalls kReal = {DEVICE_KIT_CALLS(DEVICE_KIT_ENTRY)};
    return kReal;
}

}  // namespace device
