// PLACEHOLDER: the computer players' learner owner that the game root object
// creates, until the computer players land.
#pragma once

class ai_learn {};
