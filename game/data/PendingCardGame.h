// What the card sequences ask of the rest of the game until the game root,
// the card message windows and the sound calls are joined to them: the
// sides' play facts, the screens' loop modes, the window managers (all
// inactive) and the sound cues, which are only recorded.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

struct PendingCardGame {
    struct Side {
        bool plays = false;
        bool characterDecided = false;
        bool playsWithCard = false;
        bool lost = false;
        bool playEnded = false;
        bool marksDecrement = false;   // the player marks its card for a life
        bool toldDecrement = false;
        uint32_t padHeld = 0;
        uint32_t padTrigger = 0;
    };
    struct Window {
        bool active = false;
        std::vector<std::pair<int32_t, int32_t>> log;   // (side, message) asked for
    };

    Side side[2];
    int32_t gameKind = 0;       // the root's game type, set every frame
    int32_t menuMode = 0;       // the menu screen's child loop mode
    int32_t advMode = 0;        // the attract screen's child loop mode
    Window message, info, slot, result, access, writeError;
    std::vector<std::pair<int32_t, int32_t>> sounds;   // (bank, cue)

    // Keeps the newest entries only, so that a long run stays bounded.
    static void record(std::vector<std::pair<int32_t, int32_t>>& log, int32_t a, int32_t b) {
        if (log.size() >= 256) log.erase(log.begin(), log.begin() + 128);
        log.emplace_back(a, b);
    }
};
