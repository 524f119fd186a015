// The input layer's per-frame work: a keyboard sample (table reads and the
// button record) and a frame of the JVS ports (answer cycle, four ports,
// request cycle) against the emulated cabinet, whose own exchange is part
// of the figure.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "cabinet/amLib.h"
#include "cabinet/bcLib.h"
#include "emu/board/Cabinet.h"
#include "src/system/Interface.h"
#include "src/system/InterfaceJvs.h"
#include "src/system/Joystick.h"
#include "src/system/System.h"

// The program hooks the engine calls; a benchmark has none.
void _sSystem::userInitialize() {}
void _sSystem::userExecute() {}
void _sSystem::userTerminate() {}

namespace {

// A joystick back end whose queries all fail, so the keyboard figure does not depend on the
// devices plugged into the host.
class NoJoysticks final : public JoystickDeviceAccess {
public:
    int32_t stat(const char*, uint64_t*) override { return -1; }
    int32_t open(const char*) override { return -1; }
    void close(int32_t) override {}
    void setNonBlocking(int32_t) override {}
    int32_t getAxes(int32_t, uint8_t*) override { return -1; }
    int32_t getButtons(int32_t, uint8_t*) override { return -1; }
    int32_t getName(int32_t, char*, uint32_t) override { return -1; }
    int32_t read(int32_t, void*, uint32_t) override { return -1; }
};

void BM_KeyboardSample(benchmark::State& state) {
    NoJoysticks none;
    // Installed before the interface is initialised, so that start-up already sees the stub.
    JoystickSetDeviceAccess(&none);
    _sSystem::ulFlags |= _sSystem::FLAG_WINDOW_ALIVE;
    g_isUse_Keyboard = true;
    g_isUse_Mouse = false;
    g_isUse_Joystick = false;
    _sInterface::initialize();
    // Two table entries are set once, after initialisation, and this benchmark does not change
    // them again, so each timed sample starts from the same two keys.
    g_ucX11KeyTrgList[0xFF52] = 1;
    g_ucX11KeyTrgList[0x20] = 1;
    for (auto _ : state) {
        _sInterface::execute();
        benchmark::DoNotOptimize(_sInterface::devList[0].ulStatus);
    }
    _sInterface::terminate();
    // none is a local object, so its pointer is withdrawn before the function returns, after the
    // interface has terminated.
    JoystickSetDeviceAccess(nullptr);
}
BENCHMARK(BM_KeyboardSample);

void BM_JvsPortsFrame(benchmark::State& state) {
    std::string dir = std::filesystem::temp_directory_path().string() + "/bench-jvs-XXXXXX";
    if (!mkdtemp(dir.data())) {
        state.SkipWithError("no temporary directory");
        return;
    }
    std::filesystem::create_directory(dir + "/state");
    // The temporary stream closes at the end of this statement, so the settings are on disk before
    // the cabinet opens the folder.
    std::ofstream(dir + "/state/cabinet.conf") << "jvs.boards = 1\n";
    {
        // The inner block ends the cabinet's life before its folder is removed below.
        emu::Cabinet cabinet;
        if (!cabinet.open((dir + "/state").c_str())) {
            state.SkipWithError("the emulated cabinet does not open");
            return;
        }
        // The cabinet must be active before the JVS layer starts, because the exchange runs
        // against it.
        emu::Cabinet::activate(&cabinet);
        _sInterfaceJvs::initialize();
        for (auto _ : state) {
            // The answer is taken before the next request goes out, so each pass collects what the
            // previous pass asked for. The first pass has no earlier request from this loop.
            _sInterfaceJvs::executeAck();
            _sInterfaceJvs::executeReq();
            benchmark::DoNotOptimize(_sInterfaceJvs::devList[0].ulStatus);
        }
        // Shutdown runs from the top layer down, with the cabinet deactivated only after both
        // libraries have exited.
        _sInterfaceJvs::terminate();
        amLibExit();
        bcLibExit();
        emu::Cabinet::activate(nullptr);
        cabinet.close();
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_JvsPortsFrame);

}  // namespace
