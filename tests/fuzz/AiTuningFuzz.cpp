// Fuzz target: bytes as the four AI tuning files (each the input repeated to
// its table's size, or cut one byte short when the first byte is odd)
// copied into the tables, then a brain assigned from every difficulty row
// scores candidate shots and takes its serve and timing decisions on those
// parameters. Short files change nothing; whole ones are copied exactly; any
// float (NaN, infinities) gives frame counts and choices inside their
// ranges.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "game/ai/AiTactics.h"
#include "game/ai/PlayerAi.h"
#include "tests/fuzz/FuzzSupport.h"

using fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    player_ai::resetCharaData();
    std::vector<std::vector<float>> built;
    for (long n = 0; n < player_ai::kDB_FILES; ++n)
        built.emplace_back(player_ai::l_paCharaData[n], player_ai::l_paCharaData[n] + player_ai::l_aCharaSize[n] / 4);
    const bool shortFiles = size != 0 && (data[0] & 1) != 0;
    for (long n = 0; n < player_ai::kDB_FILES; ++n) {
        std::vector<uint8_t> file(player_ai::l_aCharaSize[n]);
        for (size_t i = 0; i < file.size(); ++i) file[i] = size != 0 ? data[i % size] : 0;
        const unsigned long length = file.size() - (shortFiles ? 1 : 0);
        require(player_ai::copyCharaData(n, file.data(), length) == !shortFiles);
        const void* want = shortFiles ? static_cast<const void*>(built[n].data()) : file.data();
        require(std::memcmp(player_ai::l_paCharaData[n], want, player_ai::l_aCharaSize[n]) == 0);
    }

    player_ai ai;
    ai.random.init_genrand(size);
    const player_ai::StageDifficulty rows[] = {player_ai::l_aArcadeDifficulty[0][0], player_ai::l_aArcadeDifficulty[3][6],
                                               player_ai::l_aArcadeDoublesDifficulty[2][4],
                                               player_ai::l_aArcadePartnerDifficulty[0]};
    for (const auto& row : rows) {
        ai.setTactics(&row);
        require(ai.pTactics != nullptr && ai.pTactics->slType == row.tactics);
        for (int i = 0; i < player_ai::kPARAMS; ++i)
            require(std::memcmp(&ai.afChara[i], &ai.afCharaBase[i], sizeof(float)) == 0);
        ai.clearScore();
        for (float x : {-60.0f, 0.0f, 20.0f}) ai.setScore({x, 0.0f, 80.0f}, 0, 1.0f, 0.0f, 2);
        require(ai.score.slTargetKind >= -1 && ai.score.slTargetKind <= 5);
        const long kind = ai.pTactics->getRandomRate(4, &ai.afChara[3]);
        require(kind >= 0 && kind < 4);
        ai.pTactics->desideTossUpTime();
        ai.pTactics->desideSwingFreeze(1.0f);
        ai.addCharaData();
    }
    ai_tactics::detach(ai.pTactics);
    player_ai::resetCharaData();
    return 0;
}
