// The stand-in's cue player: sheets parsed from the caller's bytes at the
// next main step, players that count a cue's frames down, silent output and
// a record of every play and stop.
#include "device/kit/Cue.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "emu/kit/Kit.h"

// A sheet goes to LOADING when bytes are given to it, then to LOADED or ERROR at the next
// criAu_ExecuteMain. The cues are filled only by that step, so a sheet still LOADING has none to
// play.
struct CriAuCueSheet_Obj {
    int32_t number = 0;
    int32_t status = CRIAU_CUESHEET_STATUS_EMPTY;
    // Borrowed from the caller, not copied: the bytes must stay valid from
    // criAuCueSheet_LoadFromMemory until the next main step has parsed them.
    const void* data = nullptr;
    uint32_t size = 0;
    std::vector<emu::kit::Cue> cues;
    bool destroyed = false;
};

struct CriAuPlayer_Obj {
    // The index in gPlayers at creation, counted from 0. Entries are not removed one by one, so it
    // stays valid as an index until clearCue.
    int32_t number = 0;
    emu::kit::CuePlayerState state;
};

namespace {

// Recursive because callBack runs the user's function with the lock held: a callback that asks for
// a status, say, takes the lock again on the same thread, which a plain mutex does not allow.
std::recursive_mutex gLock;
// Every object made since the last clear; destroyed ones are kept (marked)
// so that a stale handle is never mistaken for a new one.
std::vector<std::unique_ptr<CriAuCueSheet_Obj>> gSheets;
std::vector<std::unique_ptr<CriAuPlayer_Obj>> gPlayers;
std::vector<emu::kit::CueCall> gCalls;
// Raised at the start of each main step, so a call made before the first step is recorded with 0
// and one made from a callback inside that step with 1.
int64_t gSteps = 0;
CriAuCbFunc gError = nullptr;
void* gErrorUser = nullptr;
CriAuCbFunc gWarning = nullptr;
void* gWarningUser = nullptr;

// Compares addresses and never reads through the handle, so null and unknown handles are simply
// not found. The search is linear over every sheet made since the last clear.
CriAuCueSheet_Obj* liveSheet(CriAuCueSheet sheet) {
    for (const auto& p : gSheets)
        if (p.get() == sheet) return p->destroyed ? nullptr : p.get();
    return nullptr;
}

CriAuPlayer_Obj* livePlayer(CriAuPlayer player) {
    for (const auto& p : gPlayers)
        if (p.get() == player) return p->state.destroyed ? nullptr : p.get();
    return nullptr;
}

// Copies the player's state as it stands, so callers change the state first and record last. When
// 65536 entries are reached the oldest 32768 go, leaving 32769 after the new one is added.
void record(emu::kit::CueCall::Op op, const CriAuPlayer_Obj& p, bool started) {
    emu::kit::CueCall call{};
    call.op = op;
    call.step = gSteps;
    call.player = p.number;
    call.sheet = op == emu::kit::CueCall::PLAY ? p.state.sheet : -1;
    call.cue = op == emu::kit::CueCall::PLAY ? p.state.cue : -1;
    call.volume = p.state.volume;
    std::copy(std::begin(p.state.levels), std::end(p.state.levels), call.levels);
    call.started = started;
    // Bounded: a long run keeps the newest calls.
    if (gCalls.size() >= 65536) gCalls.erase(gCalls.begin(), gCalls.begin() + 32768);
    gCalls.push_back(call);
}

// Gives the callback a non-null text: a null one becomes the empty string. The result tells
// whether a callback was set, not what it did.
bool callBack(CriAuCbFunc callback, void* user, const char* text) {
    if (callback == nullptr) return false;
    callback(user, text != nullptr ? text : "");
    return true;
}

}  // namespace

// The stand-in's answers to the kit's calls (its table in StandIn.cpp).
namespace emu::kit::calls {

CriAuCueSheet criAuCueSheet_Create(void*, int32_t) {
    std::lock_guard<std::recursive_mutex> lock(gLock);
    auto sheet = std::make_unique<CriAuCueSheet_Obj>();
    sheet->number = static_cast<int32_t>(gSheets.size());
    gSheets.push_back(std::move(sheet));
    return gSheets.back().get();
}

void criAuCueSheet_Destroy(CriAuCueSheet sheet) {
    std::lock_guard<std::recursive_mutex> lock(gLock);
    if (CriAuCueSheet_Obj* s = liveSheet(sheet)) {
        s->destroyed = true;
        // A player already playing from this sheet keeps going: it copied the cue's frame count
        // when it started and does not look at the sheet again.
        s->cues.clear();
        s->data = nullptr;
    }
}

void criAuCueSheet_LoadFromMemory(CriAuCueSheet sheet, const void* data, uint32_t size) {
    std::lock_guard<std::recursive_mutex> lock(gLock);
    CriAuCueSheet_Obj* s = liveSheet(sheet);
    if (s == nullptr) return;
    s->data = data;
    s->size = size;
    // A reload drops the old cues at once, so a play before the next main step finds nothing, even
    // if the sheet was LOADED before.
    s->cues.clear();
    s->status = CRIAU_CUESHEET_STATUS_LOADING;
}

int32_t criAuCueSheet_GetLoadStatus(CriAuCueSheet sheet) {
    std::lock_guard<std::recursive_mutex> lock(gLock);
    const CriAuCueSheet_Obj* s = liveSheet(sheet);
    return s != nullptr ? s->status : CRIAU_CUESHEET_STATUS_EMPTY;
}

CriAuPlayer criAuPlayer_Create(void*, int32_t) {
    std::lock_guard<std::recursive_mutex> lock(gLock);
    auto player = std::make_unique<CriAuPlayer_Obj>();
    player->number = static_cast<int32_t>(gPlayers.size());
    gPlayers.push_back(std::move(player));
    return gPlayers.back().get();
}

void criAuPlayer_Destroy(CriAuPlayer player) {
    std::lock_guard<std::recursive_mutex> lock(gLock);
    if (CriAuPlayer_Obj* p = livePlayer(player)) {
        p->state.destroyed = true;
        p->state.status = CRIAU_PLAYER_STATUS_STOP;
    }
}

void criAuPlayer_SetVolume(CriAuPlayer player, float volume) {
    std::lock_guard<std::recursive_mutex> lock(gLock);
    CriAuPlayer_Obj* p = livePlayer(player);
    if (p == nullptr) return;
    // A NaN is taken as silence.
    p->state.volume = volume >= 0.0f ? std::min(volume, 1.0f) : 0.0f;
}

void criAuPlayer_SetOutputParameter(CriAuPlayer player, const CriAuPlyOutputParameter_Obj* levels) {
    std::lock_guard<std::recursive_mutex> lock(gLock);
    CriAuPlayer_Obj* p = livePlayer(player);
    if (p == nullptr || levels == nullptr) return;
    for (int i = 0; i < 8; ++i) {
        const float v = levels->level[i];
        p->state.levels[i] = v >= 0.0f ? std::min(v, 1.0f) : 0.0f;
    }
}

void criAuPlayer_Play(CriAuPlayer player, CriAuCueSheet sheet, uint32_t cue) {
    std::lock_guard<std::recursive_mutex> lock(gLock);
    CriAuPlayer_Obj* p = livePlayer(player);
    if (p == nullptr) return;
    const CriAuCueSheet_Obj* s = liveSheet(sheet);
    p->state.sheet = s != nullptr ? s->number : -1;
    // The record holds a signed number, so a cue above 0x7FFFFFFF is recorded as 0x7FFFFFFF; the
    // lookup below uses the unclamped value.
    p->state.cue = static_cast<int32_t>(std::min<uint32_t>(cue, 0x7FFFFFFF));
    const bool found = s != nullptr && s->status == CRIAU_CUESHEET_STATUS_LOADED && cue < s->cues.size();
    if (found) {
        p->state.status = CRIAU_PLAYER_STATUS_PLAYING;
        p->state.framesLeft = s->cues[cue].frames;
    } else {
        // A play that finds no cue also ends whatever the player was playing before.
        p->state.status = CRIAU_PLAYER_STATUS_STOP;
        p->state.framesLeft = 0;
    }
    record(emu::kit::CueCall::PLAY, *p, found);
    if (!found) callBack(gWarning, gWarningUser, "cue not found");
}

// Recorded even when nothing is playing. The sheet and cue last played stay in the state, though
// the record shows -1 for both.
void criAuPlayer_Stop(CriAuPlayer player) {
    std::lock_guard<std::recursive_mutex> lock(gLock);
    CriAuPlayer_Obj* p = livePlayer(player);
    if (p == nullptr) return;
    p->state.status = CRIAU_PLAYER_STATUS_STOP;
    p->state.framesLeft = 0;
    record(emu::kit::CueCall::STOP, *p, false);
}

int32_t criAuPlayer_GetStatus(CriAuPlayer player) {
    std::lock_guard<std::recursive_mutex> lock(gLock);
    const CriAuPlayer_Obj* p = livePlayer(player);
    return p != nullptr ? p->state.status : CRIAU_PLAYER_STATUS_STOP;
}

void criAu_SetErrorCallback(CriAuCbFunc callback, void* user) {
    std::lock_guard<std::recursive_mutex> lock(gLock);
    gError = callback;
    gErrorUser = user;
}

void criAu_SetWarningCallback(CriAuCbFunc callback, void* user) {
    std::lock_guard<std::recursive_mutex> lock(gLock);
    gWarning = callback;
    gWarningUser = user;
}

void criAu_ExecuteMain(void) {
    std::lock_guard<std::recursive_mutex> lock(gLock);
    ++gSteps;
    for (const auto& s : gSheets) {
        if (s->destroyed || s->status != CRIAU_CUESHEET_STATUS_LOADING) continue;
        std::vector<emu::kit::Cue> cues;
        // Parsed into a local list, so a sheet that fails keeps the empty list left by the load
        // rather than half-read cues.
        if (emu::kit::parseCueSheet(s->data, s->size, cues)) {
            s->cues = std::move(cues);
            s->status = CRIAU_CUESHEET_STATUS_LOADED;
        } else {
            s->status = CRIAU_CUESHEET_STATUS_ERROR;
            callBack(gError, gErrorUser, "cue sheet not readable");
        }
        // The caller's bytes are read once.
        s->data = nullptr;
    }
    for (const auto& p : gPlayers) {
        if (p->state.destroyed || p->state.status != CRIAU_PLAYER_STATUS_PLAYING) continue;
        // A cue of 3 frames goes 3, 2, 1, 0 and reaches PLAYEND in the third step after its play.
        // A cue of 0 frames skips the decrement, which would wrap the unsigned count, and ends in
        // the next step.
        if (p->state.framesLeft > 0) --p->state.framesLeft;
        if (p->state.framesLeft == 0) p->state.status = CRIAU_PLAYER_STATUS_PLAYEND;
    }
}

}  // namespace emu::kit::calls

namespace emu::kit {

std::vector<CueCall> cueCalls() {
    std::lock_guard<std::recursive_mutex> lock(gLock);
    return gCalls;
}

bool cuePlayer(int32_t number, CuePlayerState& out) {
    std::lock_guard<std::recursive_mutex> lock(gLock);
    if (number < 0 || static_cast<size_t>(number) >= gPlayers.size()) return false;
    out = gPlayers[static_cast<size_t>(number)]->state;
    return true;
}

int32_t liveCuePlayerCount() {
    std::lock_guard<std::recursive_mutex> lock(gLock);
    return static_cast<int32_t>(
        std::count_if(gPlayers.begin(), gPlayers.end(), [](const auto& p) { return !p->state.destroyed; }));
}

int32_t liveCueSheetCount() {
    std::lock_guard<std::recursive_mutex> lock(gLock);
    return static_cast<int32_t>(
        std::count_if(gSheets.begin(), gSheets.end(), [](const auto& s) { return !s->destroyed; }));
}

void endCue(int32_t number) {
    std::lock_guard<std::recursive_mutex> lock(gLock);
    if (number < 0 || static_cast<size_t>(number) >= gPlayers.size()) return;
    CuePlayerState& state = gPlayers[static_cast<size_t>(number)]->state;
    // Only a playing cue can end, so a stopped player does not turn to PLAYEND. Nothing is added
    // to gCalls.
    if (state.destroyed || state.status != CRIAU_PLAYER_STATUS_PLAYING) return;
    state.framesLeft = 0;
    state.status = CRIAU_PLAYER_STATUS_PLAYEND;
}

int64_t cueMainStepCount() {
    std::lock_guard<std::recursive_mutex> lock(gLock);
    return gSteps;
}

bool raiseCueError(const char* text) {
    std::lock_guard<std::recursive_mutex> lock(gLock);
    return callBack(gError, gErrorUser, text);
}

bool raiseCueWarning(const char* text) {
    std::lock_guard<std::recursive_mutex> lock(gLock);
    return callBack(gWarning, gWarningUser, text);
}

// Numbering starts again at 0 because it comes from the sizes of the emptied lists.
void clearCue() {
    std::lock_guard<std::recursive_mutex> lock(gLock);
    gSheets.clear();
    gPlayers.clear();
    gCalls.clear();
    gSteps = 0;
    gError = gWarning = nullptr;
    gErrorUser = gWarningUser = nullptr;
}

}  // namespace emu::kit
