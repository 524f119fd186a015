// Fuzz target: any bytes handed to the kit as a cue sheet, through the
// stand-in and through the real kit (sheets without file cues, so that no
// host file is read). The load must end loaded or in error, as the reader
// says; a loaded sheet's cues each play on a player and one past the end
// does not.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "device/kit/Cue.h"
#include "device/kit/CueSheet.h"
#include "device/kit/Kit.h"
#include "emu/kit/Kit.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tools/writers/CueSheetWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    emu::kit::activate();
    // An exact heap copy, so a read past the bytes is caught.
    std::vector<uint8_t> bytes(data, data + size);
    emu::kit::clearCue();
    CriAuCueSheet sheet = criAuCueSheet_Create(nullptr, 0);
    criAuCueSheet_LoadFromMemory(sheet, bytes.empty() ? nullptr : bytes.data(), static_cast<uint32_t>(bytes.size()));
    criAu_ExecuteMain();
    const int32_t status = criAuCueSheet_GetLoadStatus(sheet);
    fuzz::require(status == CRIAU_CUESHEET_STATUS_LOADED || status == CRIAU_CUESHEET_STATUS_ERROR);
    std::vector<emu::kit::Cue> cues;
    const bool parsed = emu::kit::parseCueSheet(bytes.data(), bytes.size(), cues);
    fuzz::require(parsed == (status == CRIAU_CUESHEET_STATUS_LOADED));
    fuzz::require(cues.size() <= emu::kit::kMaxCues);
    if (parsed) {
        CriAuPlayer player = criAuPlayer_Create(nullptr, 0);
        const uint32_t n = static_cast<uint32_t>(cues.size());
        for (uint32_t cue = 0; cue < n && cue < 8; ++cue) {
            criAuPlayer_Play(player, sheet, cue);
            fuzz::require(criAuPlayer_GetStatus(player) == CRIAU_PLAYER_STATUS_PLAYING);
        }
        criAuPlayer_Play(player, sheet, n);
        fuzz::require(criAuPlayer_GetStatus(player) == CRIAU_PLAYER_STATUS_STOP);
    }
    emu::kit::clearCue();

    const bool files = std::any_of(cues.begin(), cues.end(),
                                   [](const device::kit::Cue& c) { return c.sound == device::kit::CueSound::FILE; });
    if (!files) {
        const device::KitCalls& real = device::realKit();
        CriAuCueSheet realSheet = real.criAuCueSheet_Create(nullptr, 0);
        real.criAuCueSheet_LoadFromMemory(realSheet, bytes.empty() ? nullptr : bytes.data(),
                                          static_cast<uint32_t>(bytes.size()));
        // Sounds are made on the kit's thread; the main step sees them done.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        do {
            real.criAu_ExecuteMain();
            if (real.criAuCueSheet_GetLoadStatus(realSheet) != CRIAU_CUESHEET_STATUS_LOADING) break;
            std::this_thread::yield();
        } while (std::chrono::steady_clock::now() < end);
        const int32_t realStatus = real.criAuCueSheet_GetLoadStatus(realSheet);
        fuzz::require(realStatus == (parsed ? CRIAU_CUESHEET_STATUS_LOADED : CRIAU_CUESHEET_STATUS_ERROR));
        CriAuPlayer player = real.criAuPlayer_Create(nullptr, 0);
        const uint32_t n = static_cast<uint32_t>(cues.size());
        for (uint32_t cue = 0; cue < n && cue < 8; ++cue) {
            real.criAuPlayer_Play(player, realSheet, cue);
            fuzz::require(real.criAuPlayer_GetStatus(player) == CRIAU_PLAYER_STATUS_PLAYING);
        }
        real.criAuPlayer_Destroy(player);
        real.criAuCueSheet_Destroy(realSheet);
    }
    return 0;
}

extern "C" void courtsideFuzzSeeds(std::vector<std::string>* seeds) {
    const std::vector<int16_t> stereo = {0, 100, -100, 32767, -32768, 5, 7, 9};
    for (const auto& sheet : {cuesheet::write({{"Sel_01", 30}, {"SE_regi_start01", 90}}), cuesheet::uniform(12, 0),
                              cuesheet::write({{"", 1}}),
                              cuesheet::write({{"beep", 0, 0.5f, "", 22050, 1, {1, 2, 3, 4, 5}},
                                               {"pan", 3, 2.0f, "", 48000, 2, stereo}}),
                              cuesheet::write({{"file", 10, 1.0f, "resource/sound/SE/beep.wav"}})}) {
        seeds->emplace_back(sheet.begin(), sheet.end());
    }
}
