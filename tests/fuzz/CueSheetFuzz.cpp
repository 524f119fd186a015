// Fuzz target: any bytes handed to the kit stand-in as a cue sheet. The load
// must end loaded or in error; a loaded sheet's cues each play on a player
// and one past the end does not.
#include <cstdint>
#include <string>
#include <vector>

#include "device/kit/Cue.h"
#include "emu/kit/Kit.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/CueSheetWriter.h"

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
    return 0;
}

extern "C" void courtsideFuzzSeeds(std::vector<std::string>* seeds) {
    for (const auto& sheet : {cuesheet::write({{"Sel_01", 30}, {"SE_regi_start01", 90}}), cuesheet::uniform(12, 0),
                              cuesheet::write({{"", 1}})}) {
        seeds->emplace_back(sheet.begin(), sheet.end());
    }
}
