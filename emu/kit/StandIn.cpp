// The stand-in as a whole: its main step, its table of calls and the file
// layer's controls handed on to tests.
#include "device/kit/FileLayer.h"
#include "device/kit/Kit.h"
#include "emu/kit/Kit.h"

namespace emu::kit::calls {

DEVICE_KIT_CALLS(DEVICE_KIT_DECLARE)

void ADXM_ExecMain(void) {
    emu::kit::stepFiles();
    emu::kit::stepPlayers();
}

}  // namespace emu::kit::calls

namespace emu::kit {

namespace {

using namespace calls;
constexpr device::KitCalls kStandIn = {DEVICE_KIT_CALLS(DEVICE_KIT_ENTRY)};

}  // namespace

void activate(bool on) { device::setKitSource(on ? &kStandIn : nullptr); }

void stepFiles() { device::kit::stepFiles(); }
void setReadLatency(int32_t mainSteps) { device::kit::setReadLatency(mainSteps); }
void failReads(int32_t count) { device::kit::failReads(count); }
int32_t openHandleCount() { return device::kit::openHandleCount(); }
int64_t mainStepCount() { return device::kit::fileStepCount(); }

void reset() {
    device::kit::setReadLatency(1);
    device::kit::failReads(0);
    clearPlayerStarts();
    clearStreamPlayers();
    clearSetupCalls();
    clearCue();
    clearMovies();
}

}  // namespace emu::kit
