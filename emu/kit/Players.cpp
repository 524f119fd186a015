#include "device/kit/Players.h"

#include <mutex>

#include "emu/kit/Kit.h"

namespace {

std::mutex gLock;
std::vector<emu::kit::PlayerStart> gStarts;

void record(emu::kit::PlayerStart::Kind kind, const void* player, const char* fname, bool loop, bool range,
            int32_t start, int32_t count) {
    std::lock_guard<std::mutex> lock(gLock);
    gStarts.push_back({kind, player, fname != nullptr ? fname : "", loop, range, start, count});
}

}  // namespace

void ADXT_StartFname(ADXT adxt, const char* fname) {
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
}

void mwPlyStartFnameLp(MWPLY ply, const char* fname) {
    record(emu::kit::PlayerStart::MOVIE, ply, fname, true, false, 0, 0);
}

void mwPlyStartFnameRange(MWPLY ply, const char* fname, int32_t startSector, int32_t sectorCount) {
    record(emu::kit::PlayerStart::MOVIE, ply, fname, false, true, startSector, sectorCount);
}

void mwPlyStartFnameRangeLp(MWPLY ply, const char* fname, int32_t startSector, int32_t sectorCount) {
    record(emu::kit::PlayerStart::MOVIE, ply, fname, true, true, startSector, sectorCount);
}

namespace emu::kit {

std::vector<PlayerStart> playerStarts() {
    std::lock_guard<std::mutex> lock(gLock);
    return gStarts;
}

void clearPlayerStarts() {
    std::lock_guard<std::mutex> lock(gLock);
    gStarts.clear();
}

void stepPlayers() {}

}  // namespace emu::kit
