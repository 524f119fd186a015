// _sSystem: the engine's process-wide state and its life cycle, the frame,
// the clocks and the system worker pool. A program supplies the three hooks
// userInitialize, userExecute and userTerminate; the engine defines none.
#pragma once

#include <atomic>
#include <cstdint>

namespace quorin {
class ThreadPool;
}

struct _sSceneInitParam;

class _sSystem {
public:
    // Bits of ulFlags.
    enum : uint32_t {
        FLAG_QUIT = 0x2,                 // quit requested, or graphics failed to start
        FLAG_TERMINATED = 0x4,           // engine terminated
        FLAG_TERMINATE_REQUEST = 0x8,    // main's loop calls terminate
        FLAG_SKIP_SCENE = 0x10,          // no scene step in execute
        FLAG_WINDOW_ALIVE = 0x20,        // cleared by the window manager's delete message
        FLAG_FULL_SCREEN = 0x40,
        FLAG_NO_SOFT_WAIT = 0x80,        // no software frame wait
        FLAG_GRAPHICS_UP = 0x200,
        FLAG_FIX_ACTIVE = 0x1000,        // debug text overlay
        FLAG_TRANSPARENT_PASS = 0x4000,
        FLAG_SOFT_WAIT_NO_SLEEP = 0x40000,
        FLAG_CLEAR_NO_STENCIL = 0x100000,
        FLAG_MICROSECOND_TIMER = 0x200000,
        FLAG_NO_STENCIL_VISUAL = 0x1000000,
        FLAG_INI_DISABLED = 0x2000000,
        FLAG_XLIB_THREADS = 0x4000000,
    };

    // The exit status of a program whose graphics could not start.
    static constexpr int32_t kStatusCannotStart = 1;
    static constexpr uint32_t kTitleLength = 255;       // terminator included
    static constexpr uint32_t kExecPathLength = 255;    // terminator included
    static constexpr uint32_t kCommandLineLength = 16384;
    static constexpr uint32_t kScenePassCount = 48;

    // The argument of initialize: its first member goes to the graphics start.
    struct _sInitParam {
        _sSceneInitParam* pSceneInitParam;
    };

    // The flag word, the frame count and the exit status are read by the
    // game thread while the main thread writes them.
    static std::atomic<uint32_t> ulFlags;
    static std::atomic<uint32_t> ulCount;
    static uint32_t ulWindowSizeX;
    static uint32_t ulWindowSizeY;
    static uint32_t ulIntervalCount;
    static char strTitleName[kTitleLength];
    static char strExecPath[kExecPathLength];
    static int32_t nWorkerThreads;
    static quorin::ThreadPool* pThreadPool;
    static std::atomic<int32_t> slTerminateStatus;
    static uint32_t ulUserExecuteStartTime;
    static uint32_t ulDrawPhaseTime;
    static uint32_t ulUserExecuteTime;
    static uint32_t ulControlPhaseTime;
    static uint32_t ulPrevCPUTime;
    static uint32_t ulPrevGPUTime;
    static uint32_t ulSceneGraphTime[kScenePassCount];

    // Life cycle, main thread only.
    static void create();
    static void initialize(_sInitParam* param, uint32_t version);
    static void execute();
    static void terminate();

    // The program's hooks.
    static void userInitialize();
    static void userExecute();
    static void userTerminate();

    static const char* getCommandLine();
    static const char* getWorkDirectory();
    // A path that does not fit is refused; the directory stays as it was.
    static void setWorkDirectory(const char* path);
    // Copies the title, cut to fit strTitleName.
    static void setTitleName(const char* title);
    static void enableIniFile(bool enable);
    static bool loadInitializeFile(const char* path);

    // Clocks: gettimeofday, wrapping at 32 bits.
    static uint32_t getTime();
    static uint32_t getTimeHighPrec();
    static uint32_t getFrameTime();
    static void sleepMilliSec(uint32_t ms);
    static uint32_t getFPS();

    static bool createThreadPool();
    static void destroyThreadPool();

    static uint32_t strlen(const char* s);
    static char* strcpy(char* dest, const char* src);
    static const char* u32ToBitStr(uint32_t value);
};

// The command line: the arguments after the program name joined by single
// blanks; empty when there are none.
extern char g_pCmdLine[_sSystem::kCommandLineLength];
// The argument vector exactly as main received it.
extern char** g_pCmdLineArray;

// main's process steps, split out so that each can be tested on its own.
// Keeps the vector and joins the arguments into g_pCmdLine. Arguments are
// taken whole while they fit; the first one that does not fit ends the line.
void sSystem_SetCommandLine(int argc, char** argv);
// The directory of the program: from its name, else the current directory,
// then from the process's own executable link when that resolves.
void sSystem_SetExecPath(int argc, char** argv);
// The FPS sampler with the time given; getFPS passes the clock.
uint32_t sSystem_SampleFPS(uint32_t now);
// main's loop: window events, then one frame, until the engine ends.
void sSystem_MainLoop();
// SIGINT, SIGTERM and SIGHUP (unless ignored when the program started) stop
// main's loop at its next pass: it switches the JVS boards' general outputs
// (the card slots' locks) off, leaves full screen and releases the grabs
// first. Stop signals after the first are held off until the program ends.
// sSystem_StopSignal is the signal that came, 0 while none;
// sSystem_EndOnStopSignal ends the process by it, when one came.
void sSystem_CatchStopSignals();
int sSystem_StopSignal();
void sSystem_EndOnStopSignal();
// Whether main skips its closing 5-second wait: only when the test harness
// sets COURTSIDE_TEST_NO_EXIT_WAIT to 1.
bool sSystem_SkipExitWait();
