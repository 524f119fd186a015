// Fuzz target: the roster's names as the player database gives them (any
// bytes, one name a line, each up to its 32 bytes with or without an end)
// turned into the stadium board's names and the boards' name texts. Every board name is 18 characters, every text fits its
// slot, and any character number reads a name.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "game/hud/GameInfo.h"
#include "game/hud/Hud.h"
#include "game/player/Player.h"
#include "tests/fuzz/FuzzSupport.h"

using fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (tnsPlayerData& r : player::aPlayerData) std::memset(r.name, 0, sizeof r.name);
    long at = 0;
    size_t length = 0;
    for (size_t i = 0; i < size && at < player::kROSTER; ++i) {
        if (data[i] == '\n') {
            ++at;
            length = 0;
        } else if (length < sizeof player::aPlayerData[at].name) {
            player::aPlayerData[at].name[length++] = static_cast<char>(data[i]);
        }
    }
    hud::makeScoreBoardNames();
    for (long c = -2; c <= hud::kCHARACTERS + 2; ++c) {
        require(std::strlen(hud::boardName(c)) == static_cast<size_t>(hud::kNAME_LENGTH));
        require(std::strlen(vk_game_info::getPlayerName(c)) < static_cast<size_t>(vk_game_info::kTEXT));
        require(std::strlen(vk_game_info::getPlayerNameWithInitial(c)) < static_cast<size_t>(vk_game_info::kTEXT));
    }
    return 0;
}

extern "C" void courtsideFuzzSeeds(std::vector<std::string>* seeds) {
    seeds->push_back("Anna Maria Berg (SUI)\nLee Park (USA)\n\n  Doubled   Blanks  (X\nOneWord");
    seeds->push_back(std::string(300, 'W') + " " + std::string(300, 'x') + "\n(ESP)\n" + std::string(1, '\0'));
}
