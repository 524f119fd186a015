// The sound cues of the card sequences and the card windows, recorded until
// the game's sound object is joined to them. Only the newest are kept.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

struct PendingSound {
    static inline std::vector<std::pair<int32_t, int32_t>> log;   // (sheet, cue)

    static void playSe(int32_t sheet, int32_t cue) {
        if (log.size() >= 256) log.erase(log.begin(), log.begin() + 128);
        log.emplace_back(sheet, cue);
    }
};
