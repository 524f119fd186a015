// A player's motion set-up and life cycle: the scene object over the loaded
// model, the animations bound per match, the resets per point.
#include "game/player/Player.h"

void player::initMotionPerLoad() {}

void player::finishMotionPerLoad() {}
