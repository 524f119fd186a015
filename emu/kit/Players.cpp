/*
 * Keeps two records behind one lock: a list of the starts of stream and movie players, and an
 * entry for each stream player, found by its handle. Calls that change a stream go through
 * onStream, which notes the call's text and updates the entry under the lock; destroyed entries
 * stay readable but take no more changes. Starts go through record, which does not check the
 * handle. Movie starts are then passed to startMovie, which reads the file, and stepPlayers moves
 * those movies on through stepMovies. Both records grow until their clear calls empty them.
 */
#include "device/kit/Players.h"

#include <map>
#include <memory>
#include <mutex>

#include "emu/kit/Kit.h"

namespace {

// A plain mutex, so nothing that runs under it may call another function of this file that locks.
std::mutex gLock;
std::vector<emu::kit::PlayerStart> gStarts;
// Keyed by the handle handed out; each handle is a live allocation of its
// own, so no two players share one.
std::map<const void*, std::unique_ptr<emu::kit::StreamPlayer>> gStreams;

// Adds the call to the handle's record; false for a handle never made.
template <typename F>
void onStream(ADXT adxt, const std::string& call, F&& change) {
    std::lock_guard<std::mutex> lock(gLock);
    auto it = gStreams.find(adxt);
    // A handle never made and a destroyed one are both ignored, so a call after ADXT_Destroy
    // leaves no trace in calls.
    if (it == gStreams.end() || it->second->destroyed) {
        return;
    }
    it->second->calls.push_back(call);
    change(*it->second);
}

void record(emu::kit::PlayerStart::Kind kind, const void* player, const char* fname, bool loop, bool range,
            int32_t start, int32_t count) {
    std::lock_guard<std::mutex> lock(gLock);
    gStarts.push_back({kind, player, fname != nullptr ? fname : "", loop, range, start, count});
}

}  // namespace

// The stand-in's answers to the kit's calls (its table in StandIn.cpp).
namespace emu::kit::calls {

ADXT ADXT_Create(int32_t maxch, void* work, int32_t worksize) {
    if (maxch <= 0 || work == nullptr || worksize <= 0) {
        return nullptr;
    }
    auto player = std::make_unique<emu::kit::StreamPlayer>();
    player->channels = maxch;
    player->workSize = worksize;
    // The record's own address serves as the handle.
    ADXT handle = reinterpret_cast<ADXT>(player.get());
    std::lock_guard<std::mutex> lock(gLock);
    // The map takes over the allocation without moving the object, so its address, and with it the
    // handle, stays the same.
    gStreams[handle] = std::move(player);
    return handle;
}

void ADXT_Destroy(ADXT adxt) {
    onStream(adxt, "Destroy()", [](emu::kit::StreamPlayer& p) { p.destroyed = true; });
}

void ADXT_Pause(ADXT adxt, int32_t sw) {
    onStream(adxt, "Pause(" + std::to_string(sw) + ")", [sw](emu::kit::StreamPlayer& p) { p.paused = sw != 0; });
}

void ADXT_Stop(ADXT adxt) {
    onStream(adxt, "Stop()", [](emu::kit::StreamPlayer& p) { p.stopped = true; });
}

void ADXT_SetOutVol(ADXT adxt, int32_t vol) {
    // Kept between -960 and 0 before the text is made: 50 is recorded as SetOutVol(0), -2000 as
    // SetOutVol(-960).
    const int32_t level = vol > 0 ? 0 : vol < -960 ? -960 : vol;
    onStream(adxt, "SetOutVol(" + std::to_string(level) + ")", [level](emu::kit::StreamPlayer& p) { p.level = level; });
}

void ADXT_StartFname(ADXT adxt, const char* fname) {
    const std::string name = fname != nullptr ? fname : "";
    onStream(adxt, "StartFname(" + name + ")", [&name](emu::kit::StreamPlayer& p) {
        p.file = name;
        p.stopped = false;
    });
    // onStream has let go of the lock here and record takes it again, so another thread can see
    // the entry changed before the start is listed.
    record(emu::kit::PlayerStart::AUDIO, adxt, fname, false, false, 0, 0);
}

void ADXT_StartFnameLp(ADXT adxt, const char* fname) {
    record(emu::kit::PlayerStart::AUDIO, adxt, fname, true, false, 0, 0);
}

void ADXT_StartFnameRange(ADXT adxt, const char* fname, int32_t startSector, int32_t sectorCount) {
    record(emu::kit::PlayerStart::AUDIO, adxt, fname, false, true, startSector, sectorCount);
}

void ADXT_StartFnameRangeLp(ADXT adxt, const char* fname, int32_t startSector, int32_t sectorCount) {
    record(emu::kit::PlayerStart::AUDIO, adxt, fname, true, true, startSector, sectorCount);
}

void mwPlyStartFname(MWPLY ply, const char* fname) {
    record(emu::kit::PlayerStart::MOVIE, ply, fname, false, false, 0, 0);
    // record has released this file's lock before startMovie takes its own, so the two are not
    // held together.
    emu::kit::startMovie(ply, fname, false, false, 0, 0);
}

void mwPlyStartFnameLp(MWPLY ply, const char* fname) {
    record(emu::kit::PlayerStart::MOVIE, ply, fname, true, false, 0, 0);
    emu::kit::startMovie(ply, fname, true, false, 0, 0);
}

void mwPlyStartFnameRange(MWPLY ply, const char* fname, int32_t startSector, int32_t sectorCount) {
    record(emu::kit::PlayerStart::MOVIE, ply, fname, false, true, startSector, sectorCount);
    emu::kit::startMovie(ply, fname, false, true, startSector, sectorCount);
}

void mwPlyStartFnameRangeLp(MWPLY ply, const char* fname, int32_t startSector, int32_t sectorCount) {
    record(emu::kit::PlayerStart::MOVIE, ply, fname, true, true, startSector, sectorCount);
    emu::kit::startMovie(ply, fname, true, true, startSector, sectorCount);
}

}  // namespace emu::kit::calls

namespace emu::kit {

std::vector<PlayerStart> playerStarts() {
    std::lock_guard<std::mutex> lock(gLock);
    return gStarts;
}

void clearPlayerStarts() {
    std::lock_guard<std::mutex> lock(gLock);
    gStarts.clear();
}

// Stream players have no clock here; only movies advance.
void stepPlayers() { stepMovies(); }

bool streamPlayer(const void* handle, StreamPlayer& out) {
    std::lock_guard<std::mutex> lock(gLock);
    auto it = gStreams.find(handle);
    if (it == gStreams.end()) {
        return false;
    }
    out = *it->second;
    return true;
}

int32_t liveStreamPlayerCount() {
    std::lock_guard<std::mutex> lock(gLock);
    int32_t n = 0;
    for (const auto& [handle, player] : gStreams) {
        n += player->destroyed ? 0 : 1;
    }
    return n;
}

void clearStreamPlayers() {
    std::lock_guard<std::mutex> lock(gLock);
    gStreams.clear();
}

}  // namespace emu::kit
