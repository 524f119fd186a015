// The player's emotion: the tension of the game score, the level that
// rises with it and with points won from behind, and which face and ball
// motion a reaction gives this player's member of a pair.
#include <algorithm>

#include "game/core/MtrLoop.h"
#include "game/core/Tennis.h"
#include "game/match/Match.h"
#include "game/player/Player.h"
#include "game/screen/PendingScreens.h"

namespace {

constexpr long kCHALLENGE = 4;

// Rows: own points 0..3; columns: the other side's.
constexpr int32_t kTENSION[4][4] = {{1, 1, 2, 3}, {2, 2, 3, 2}, {1, 2, 4, 4}, {3, 3, 4, 4}};

const match* theMatch() { return g_pTennis != nullptr ? g_pTennis->pMatch_ : nullptr; }

}  // namespace

static_assert(sizeof(player::pEmotionWeight) / sizeof(float) == player::kBODY_MOTIONS,
              "one weight per body motion");

void player::initEmotionConstructor() { std::fill(std::begin(pEmotionWeight), std::end(pEmotionWeight), 1.0f); }

void player::resetEmotion_level() { slEmotion_level = slTension = slReversal_point = slEmotion_bonus = 0; }

void player::calcTension() {
    const match* m = theMatch();
    if (m == nullptr) return;
    const long own = m->getPoints(slPlno & 1);
    const long opp = m->getPoints((slPlno & 1) ^ 1);
    if (own > 3 || opp > 3)
        slTension = own > opp ? 3 : 2;
    else
        slTension = kTENSION[own][opp];
}

void player::calcEmotion_level() {
    const match* m = theMatch();
    slEmotion_bonus = 0;
    const bool lost = m != nullptr && ((m->getMiss_player() ^ slPlno) & 1) == 0;
    if (m != nullptr && m->getPoints(0) >= 3 && m->getPoints(1) >= 3) {
        slEmotion_bonus = lost ? 1 : 0;
    } else {
        slEmotion_bonus = (slReversal_point > 1 ? 1 : 0) + (slReversal_point > 2 ? 1 : 0) - (lost ? 1 : 0);
    }
    slEmotion_level = slTension + std::max<int32_t>(slEmotion_bonus, 0);
    if (g_pTennis != nullptr && g_pTennis->pLoopManager_ != nullptr && g_pTennis->pLoopManager_->checkMode(kCHALLENGE) &&
        g_pTennis->pChMatch_ != nullptr)
        slEmotion_level = static_cast<int32_t>(g_pTennis->pChMatch_->getEmotion_level(slEmotion_level, slPlno));
}

long player::getEmotionMorphID(const tnsEmotionData* r) {
    if (r == nullptr) return -1;
    const long k = (slPlno & 3) / 2;
    if (r->alMorph[k][1] >= 0 && random.genrand_f32() >= 0.8f) return r->alMorph[k][1];
    return r->alMorph[k][0];
}

long player::getEmotionBallID(const tnsEmotionData* r) const { return r != nullptr ? r->alBall[(slPlno & 3) / 2] : -1; }
