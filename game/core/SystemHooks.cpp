// PLACEHOLDER: the game's engine hooks and its four game-thread operations
// until the game object (tennis) lands; its start-up
// (tennis::initializeSystem), its object and its orderly shutdown replace
// everything here. Only what the process skeleton needs is read from the
// command line: the window size and the full-screen switch.
#include <cstdlib>
#include <cstring>

#include "sceneframe/AdxSetup.h"
#include "sceneframe/Framework.h"
#include "sceneframe/RenderConfig.h"
#include "src/system/System.h"

namespace {

bool contains(const char* text, const char* part) { return std::strstr(text, part) != nullptr; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// "<width>x<height>": each part a decimal number of at most 16 digits; the
// height ends at the token's end or at one of "wWvV".
void readWindowSize(const char* token) {
    const char* x = std::strpbrk(token, "xX");
    if (x == nullptr) return;
    unsigned long width = 0, height = 0;
    int digits = 0;
    for (const char* p = token; p < x && isDigit(*p) && digits < 16; ++p, ++digits) width = width * 10 + (*p - '0');
    digits = 0;
    for (const char* p = x + 1; isDigit(*p) && digits < 16; ++p, ++digits) height = height * 10 + (*p - '0');
    // The server takes 16-bit window sizes.
    if (width == 0 || height == 0 || width > 32767 || height > 32767) return;
    _sSystem::ulWindowSizeX = static_cast<uint32_t>(width);
    _sSystem::ulWindowSizeY = static_cast<uint32_t>(height);
}

// A token starting with f or F is the full-screen switch unless one of the
// game's earlier option rules takes it.
bool isFullScreenToken(const char* token) {
    if (token[0] != 'f' && token[0] != 'F') return false;
    static const char* const taken[] = {"sy", "foot1", "foot0", "hair1", "hair0", "ex1", "ex0"};
    for (const char* t : taken) {
        if (contains(token, t)) return false;
    }
    return std::strncmp(token, "fn", 2) != 0 && std::strncmp(token, "FN", 2) != 0 &&
           std::strncmp(token, "fr", 2) != 0 && std::strncmp(token, "FR", 2) != 0;
}

}  // namespace

void _sSystem::userInitialize() {
    ulFlags |= FLAG_MICROSECOND_TIMER | FLAG_SOFT_WAIT_NO_SLEEP | FLAG_NO_SOFT_WAIT;

    const char* line = getCommandLine();
    bool unpaced = false;
    for (const char* t : {"sy1", "bm1", "bs1", "bt1", "bf1"}) unpaced = unpaced || contains(line, t);
    ulIntervalCount = unpaced ? 0 : 1;

    bool fullScreen = true;
    char token[kCommandLineLength];
    for (const char* p = line; *p != '\0';) {
        while (*p == ' ') ++p;
        size_t n = std::strcspn(p, " ");
        std::memcpy(token, p, n);
        token[n] = '\0';
        p += n;
        if (n < 2) continue;
        if (isDigit(token[0])) {
            readWindowSize(token);
        } else if (isFullScreenToken(token)) {
            fullScreen = isDigit(token[1]) && token[1] != '0';
        }
    }
    if (fullScreen) ulFlags |= FLAG_FULL_SCREEN;

    setTitleName("qx4 Quarmolix");
    ulFlags |= FLAG_INI_DISABLED;
    initialize(nullptr, 0x04112904);

    KScene::RenderConfig config;
    KScene::Framework::start(&config, KScene::AdxSetup(50331648, true, 16, 524288));
}

void _sSystem::userExecute() { KScene::Framework::execute(); }

void _sSystem::userTerminate() {}

bool KScene::procInitialize() { return true; }

// The game answers a quit request (the window's delete message) with its
// orderly shutdown, which ends the process with status 9.
bool KScene::procUpdate() { return (_sSystem::ulFlags.load() & _sSystem::FLAG_QUIT) != 0; }

bool KScene::procDraw() { return true; }

bool KScene::procTerminate() {
    _sSystem::slTerminateStatus = 9;
    return true;
}
