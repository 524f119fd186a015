/*
 * Runs the program's life cycle: process setup, start, a loop of passes, and shutdown. create
 * resets the settings, initialize brings up the worker pool, graphics, scene and shaders,
 * sSystem_MainLoop then repeats execute, and terminate takes things down. The steps talk to each
 * other through bits in ulFlags, which the loop reads after each pass to decide whether to stop.
 * Stop signals take a separate path: the handler only records the number, and the loop acts on it
 * at the start of a pass.
 */
#include "src/system/System.h"

#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/thread/ThreadPool.h"
#include "src/scene/Debug.h"
#include "src/scene/MatrixStack.h"
#include "src/scene/Scene.h"
#include "src/serial/SceneDatabase.h"
#include "src/system/Fix.h"
#include "src/system/InterfaceJvsManager.h"
#include "src/system/MemoryManager.h"
#include "src/system/WinProc.h"

// Atomic, so that setting or clearing one bit with |= or &= cannot lose a change made to another
// bit at the same time.
std::atomic<uint32_t> _sSystem::ulFlags{0};
std::atomic<uint32_t> _sSystem::ulCount{0};
uint32_t _sSystem::ulWindowSizeX = 640;
uint32_t _sSystem::ulWindowSizeY = 480;
uint32_t _sSystem::ulIntervalCount = 1;
char _sSystem::strTitleName[_sSystem::kTitleLength] = " qv client.";
char _sSystem::strExecPath[_sSystem::kExecPathLength] = "";
int32_t _sSystem::nWorkerThreads = 3;
quorin::ThreadPool* _sSystem::pThreadPool = nullptr;
std::atomic<int32_t> _sSystem::slTerminateStatus{0};
uint32_t _sSystem::ulUserExecuteStartTime = 0;
uint32_t _sSystem::ulDrawPhaseTime = 0;
uint32_t _sSystem::ulUserExecuteTime = 0;
uint32_t _sSystem::ulControlPhaseTime = 0;
uint32_t _sSystem::ulPrevCPUTime = 0;
uint32_t _sSystem::ulPrevGPUTime = 0;
uint32_t _sSystem::ulSceneGraphTime[_sSystem::kScenePassCount] = {};

char g_pCmdLine[_sSystem::kCommandLineLength] = "";
char** g_pCmdLineArray = nullptr;

namespace {

// The count and time at the last sample, and the rate worked out then.
struct FpsSampler {
    uint32_t count = 0;
    uint32_t time = 0;
    uint32_t rate = 0;
};
FpsSampler g_fps;

// 32 digits, 3 dots and the terminator.
char g_bitStr[36];

// The stop signal that came, 0 while none. Further ones are held off: the
// display's mode and the cabinet's outputs are put back to the end, then the
// program ends by the first (sSystem_EndOnStopSignal).
volatile sig_atomic_t g_stopSignal = 0;

// Only stores a number, because very little may be done inside a signal handler; sSystem_MainLoop
// does the real work.
void onStopSignal(int signal) {
    if (g_stopSignal == 0) g_stopSignal = signal;
}

// Copies src into dest of the given capacity when it fits whole.
bool copyWhole(char* dest, uint32_t capacity, const char* src) {
    size_t n = std::strlen(src);
    if (n >= capacity) return false;
    std::memcpy(dest, src, n + 1);
    return true;
}

// Sets strExecPath to path cut at its last '/', when that fits.
void setDirectoryOf(const char* path) {
    // "/opt/app/client" gives "/opt/app". Without a slash, or when the result is too long, the
    // earlier strExecPath stays.
    const char* slash = std::strrchr(path, '/');
    if (slash == nullptr) return;
    size_t n = static_cast<size_t>(slash - path);
    if (n >= _sSystem::kExecPathLength) return;
    std::memcpy(_sSystem::strExecPath, path, n);
    _sSystem::strExecPath[n] = '\0';
}

}  // namespace

// ---- main's process steps -------------------------------------------------

void sSystem_SetCommandLine(int argc, char** argv) {
    // The array is kept by pointer, not copied, so argv has to outlive its users. g_pCmdLine gets
    // the arguments without the program name, joined by single blanks.
    g_pCmdLineArray = argv;
    if (argv == nullptr) return;
    g_pCmdLine[0] = '\0';
    size_t used = 0;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i] != nullptr ? argv[i] : "";
        size_t blank = i > 1 ? 1 : 0;
        size_t n = std::strlen(arg);
        // Stops at the first argument that does not fit with its blank and the terminator, so no
        // argument is cut in the middle.
        if (used + blank + n >= _sSystem::kCommandLineLength) break;
        if (blank) g_pCmdLine[used++] = ' ';
        std::memcpy(g_pCmdLine + used, arg, n);
        used += n;
        g_pCmdLine[used] = '\0';
    }
}

void sSystem_SetExecPath(int argc, char** argv) {
    // A first guess: the directory in argv[0], or the current directory when the program was
    // started by bare name.
    if (argv != nullptr && argc > 0 && argv[0] != nullptr && std::strchr(argv[0], '/') != nullptr) {
        setDirectoryOf(argv[0]);
    } else {
        char cwd[8192];
        if (getcwd(cwd, sizeof cwd) != nullptr) copyWhole(_sSystem::strExecPath, _sSystem::kExecPathLength, cwd);
    }

    char link[64];
    std::snprintf(link, sizeof link, "/proc/%u/exe", static_cast<unsigned>(getpid()));
    char resolved[PATH_MAX];
    // The kernel's link to the running executable replaces the guess when it resolves; otherwise
    // the guess stands.
    if (realpath(link, resolved) != nullptr) setDirectoryOf(resolved);
}

// Recomputes the rate once more than a second has passed and returns the stored one in between.
uint32_t sSystem_SampleFPS(uint32_t now) {
    // Unsigned subtraction stays right when the millisecond clock wraps past 2^32.
    uint32_t elapsed = now - g_fps.time;
    if (elapsed > 1000) {
        uint32_t count = _sSystem::ulCount.load(std::memory_order_relaxed);
        // The added 1000 counts one frame more, which offsets the interval running over a second:
        // 60 frames in 1005 ms give 61000 / 1005 = 60, where 60000 / 1005 would give 59.
        g_fps.rate = ((count - g_fps.count) * 1000 + 1000) / elapsed;
        g_fps.time = now;
        g_fps.count = count;
    }
    return g_fps.rate;
}

void sSystem_MainLoop() {
    for (;;) {
        if (g_stopSignal != 0) {
            // The card slots' locks go off, full screen is left and the grabs
            // are given back before the program ends; nothing else of the
            // engine is stopped.
            _sInterfaceJvsManager::switchOffOutputs();
            // Skipped when the stop came before graphics were up.
            if (_sSystem::ulFlags & _sSystem::FLAG_GRAPHICS_UP) _sScene::terminateGraph();
            break;
        }
        sWinProc_ControlWindow();
        _sSystem::execute();
        uint32_t flags = _sSystem::ulFlags.load();
        // Tested before the request, so that a shutdown already carried out during the pass is not
        // run a second time.
        if (flags & _sSystem::FLAG_TERMINATED) break;
        if (flags & _sSystem::FLAG_TERMINATE_REQUEST) {
            _sSystem::terminate();
            break;
        }
    }
}

void sSystem_CatchStopSignals() {
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // Blocks all three signals while the handler runs, so that its test and store are not
    // interrupted by another of them on that thread.
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&action.sa_mask, signal);
    // Lets interrupted system calls resume where the system supports it. nanosleep is not among
    // them, which is why sleepMilliSec has its own retry loop.
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction before = {};
        // A signal ignored by whoever started the program stays ignored.
        if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        sigaction(signal, &action, nullptr);
    }
}

int sSystem_StopSignal() { return g_stopSignal; }

// Ends the process by the signal itself, so the parent sees a death by that signal instead of an
// ordinary exit status. Returns without effect when no signal came.
void sSystem_EndOnStopSignal() {
    const int signal = g_stopSignal;
    if (signal == 0) return;
    ::signal(signal, SIG_DFL);
    sigset_t mine;
    sigemptyset(&mine);
    sigaddset(&mine, signal);
    // A blocked signal would stay pending after raise, and the program would go on.
    pthread_sigmask(SIG_UNBLOCK, &mine, nullptr);
    raise(signal);
}

bool sSystem_SkipExitWait() {
    const char* v = std::getenv("COURTSIDE_TEST_NO_EXIT_WAIT");
    return v != nullptr && std::strcmp(v, "1") == 0;
}

// ---- life cycle -----------------------------------------------------------

void _sSystem::create() {
    // Wipes all flags, so a setting made through ulFlags, such as enableIniFile(false), has to
    // come after create.
    ulFlags = 0;
    ulCount = 0;
    ulIntervalCount = 1;
    ulWindowSizeX = 640;
    ulWindowSizeY = 480;
    setTitleName(" qv client.");
    _sFix::setPosition(8, 8);
    _sScene::ulFSAASample = 0;
    ulFlags |= FLAG_WINDOW_ALIVE;
}

void _sSystem::initialize(_sInitParam* param, uint32_t /*version*/) {
    slTerminateStatus = 0;

    if (nWorkerThreads >= 1) {
        _sDebug::putConsole("// [_sSystem] thread pool initialize.");
        createThreadPool();
    } else {
        _sDebug::putConsole("// [_sSystem] thread pool is NOT created.");
    }

    _sDebug::putConsole("// [_sSystem] graphics system initialize.");
    _sScene::initializeGraph(param != nullptr ? param->pSceneInitParam : nullptr);
    // Graphics startup reports failure through this flag. The scene and shader steps below depend
    // on it and are left out.
    if (ulFlags & FLAG_QUIT) {
        // A program that could not show anything did not run: its status
        // says so, as its message did.
        slTerminateStatus = kStatusCannotStart;
        return;
    }

    // The matrix stack starts at its first entry, holding the unit matrix, before the scene code
    // runs.
    _sMatrixStack::mtx_table[0] = _sSerial::_sMatrix44::unit;
    _sMatrixStack::pCurrentMtxStack = &_sMatrixStack::mtx_table[0];
    _sMatrixStack::mtx_stack_count = 0;

    _sDebug::putConsole("// [_sSystem] scene system initialize.");
    _sScene::initialize();
    _sDebug::putConsole("// [_sSystem] shader system initialize.");
    _sScene::initializeShader();
}

// One pass: draw, user code, database cleanup, then the frame wait. As the scene runs before
// userExecute, changes made by user code reach _sScene::execute in the next pass.
void _sSystem::execute() {
    uint32_t t = getTimeHighPrec();
    if (!(ulFlags & FLAG_SKIP_SCENE)) {
        _sScene::beginGraph();
        _sScene::execute();
        _sScene::endGraph();
    }
    ulDrawPhaseTime = getTimeHighPrec() - t;

    t = getTimeHighPrec();
    // Taken once per pass, so getFrameTime gives the same value throughout userExecute.
    ulUserExecuteStartTime = getTime();
    userExecute();
    ulUserExecuteTime = getTimeHighPrec() - t;

    t = getTimeHighPrec();
    // User code may have shut the system down; the scene database and the frame wait must then not
    // be touched.
    if (ulFlags & FLAG_TERMINATED) return;
    _sSerial::_sSceneDatabase::checkKill();
    ulControlPhaseTime = getTimeHighPrec() - t;

    _sScene::waitFrame();
}

// User code goes first, while the engine is still up; shaders go before the graphics system, and
// the partition block after the parts above it. FLAG_TERMINATED is raised last and ends the main
// loop.
void _sSystem::terminate() {
    userTerminate();
    _sFix::terminate();
    _sScene::terminate();
    _sScene::terminateShader();
    _sScene::terminateGraph();
    destroyThreadPool();
    _sMemoryManager::terminatePartition();
    ulFlags |= FLAG_TERMINATED;
}

// ---- process data ---------------------------------------------------------

const char* _sSystem::getCommandLine() { return g_pCmdLine; }

const char* _sSystem::getWorkDirectory() { return strExecPath; }

void _sSystem::setWorkDirectory(const char* path) {
    if (path == nullptr) return;
    // A path that does not fit is refused whole and the old one stays, whereas setTitleName cuts
    // its text.
    copyWhole(strExecPath, kExecPathLength, path);
}

void _sSystem::setTitleName(const char* title) {
    if (title == nullptr) title = "";
    size_t n = std::strlen(title);
    if (n >= kTitleLength) n = kTitleLength - 1;
    std::memcpy(strTitleName, title, n);
    strTitleName[n] = '\0';
}

void _sSystem::enableIniFile(bool enable) {
    if (enable) {
        ulFlags &= ~static_cast<uint32_t>(FLAG_INI_DISABLED);
    } else {
        ulFlags |= FLAG_INI_DISABLED;
    }
}

// ---- clocks -----------------------------------------------------------------

uint32_t _sSystem::getTime() {
    timeval tv;
    gettimeofday(&tv, nullptr);
    // Wraps about every 49.7 days, so compare times by unsigned difference.
    return static_cast<uint32_t>(tv.tv_sec) * 1000u + static_cast<uint32_t>(tv.tv_usec) / 1000u;
}

uint32_t _sSystem::getTimeHighPrec() {
    timeval tv;
    gettimeofday(&tv, nullptr);
    uint32_t sec = static_cast<uint32_t>(tv.tv_sec);
    uint32_t usec = static_cast<uint32_t>(tv.tv_usec);
    // Both forms are in microseconds, but the second has millisecond steps: 5 s and 1234 us give
    // 5001234 with the flag and 5001000 without. The value wraps after about 71 minutes.
    if (ulFlags & FLAG_MICROSECOND_TIMER) return sec * 1000000u + usec;
    return (sec * 1000u + usec / 1000u) * 1000u;
}

uint32_t _sSystem::getFrameTime() { return ulUserExecuteStartTime; }

void _sSystem::sleepMilliSec(uint32_t ms) {
    // 64 bits hold the product for the largest ms. The extra microsecond makes a request of 0 a
    // very short sleep: 1500 ms becomes 1 s and 500001000 ns.
    uint64_t us = static_cast<uint64_t>(ms) * 1000u + 1u;
    timespec ts;
    ts.tv_sec = static_cast<time_t>(us / 1000000u);
    ts.tv_nsec = static_cast<long>((us % 1000000u) * 1000u);
    // nanosleep writes the time left back into ts, so after a signal only the remainder is slept.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

uint32_t _sSystem::getFPS() { return sSystem_SampleFPS(getTime()); }

// ---- worker pool ------------------------------------------------------------

bool _sSystem::createThreadPool() {
    // False here means a pool already exists, not that starting one failed.
    if (pThreadPool != nullptr) return false;
    pThreadPool = new quorin::ThreadPool();
    if (pThreadPool == nullptr) return false;
    // The object stays in pThreadPool even when this fails, and destroyThreadPool deletes it.
    return pThreadPool->initialize(nWorkerThreads);
}

void _sSystem::destroyThreadPool() {
    if (pThreadPool == nullptr) return;
    pThreadPool->cancel();
    // The wait comes before the delete, as work still running could use the pool.
    pThreadPool->waitDone(-1);
    pThreadPool->terminate();
    delete pThreadPool;
    pThreadPool = nullptr;
}

// ---- small helpers ----------------------------------------------------------

uint32_t _sSystem::strlen(const char* s) {
    return s == nullptr ? 0 : static_cast<uint32_t>(std::strlen(s));
}

// Unlike the C function it accepts null: a null src empties dest. There is no capacity, so dest
// must have room for src and its terminator.
char* _sSystem::strcpy(char* dest, const char* src) {
    if (dest == nullptr) return nullptr;
    if (src == nullptr) {
        dest[0] = '\0';
        return dest;
    }
    return std::strcpy(dest, src);
}

// The result lies in one static buffer that the next call overwrites, so copy it to keep it and do
// not share it between threads. 5 gives "00000000.00000000.00000000.00000101".
const char* _sSystem::u32ToBitStr(uint32_t value) {
    char* p = g_bitStr;
    for (int bit = 31; bit >= 0; --bit) {
        *p++ = (value >> bit) & 1u ? '1' : '0';
        // Puts a dot after bits 24, 16 and 8; bit 0 is left out so that the text does not end in
        // one.
        if (bit != 0 && bit % 8 == 0) *p++ = '.';
    }
    *p = '\0';
    return g_bitStr;
}
