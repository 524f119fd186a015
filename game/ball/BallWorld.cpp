#include "game/ball/BallWorld.h"

#include <cmath>

#include "game/player/PlayerTuning.h"

namespace {
ballWorld g_least;
ballWorld* g_world = nullptr;
const tnsPlayerTuning g_tuning;
}  // namespace

ballWorld& ballWorld::get() { return g_world != nullptr ? *g_world : g_least; }

void ballWorld::set(ballWorld* world) { g_world = world; }

const tnsPlayerTuning& ballWorld::getPlayerManager() { return g_tuning; }

// The singles net: 9.7 at the centre rising to 10.7 at the posts, 9.14
// beyond the sideline.
float ballWorld::getCourt_net_height(float x) { return 9.7f + std::fabs(x) * (10.7f - 9.7f) / (41.15f + 9.14f); }
