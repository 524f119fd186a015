// The files the start-up loading screen puts into the file loader's cache
// for the whole run; effects, boards and card windows name them by entry: an
// effect is the data file at an even entry n and its resources at n + 1.
#pragma once

constexpr int kSTARTUP_FILE_COUNT = 238;
extern const char* const g_startup_file_list[kSTARTUP_FILE_COUNT];

// The effect pairs whose models use the scene framework's shaders.
bool getNeedShaderFlag(int entry);
// The data entry of an effect pair (even, 10 to 142 or 226 to 236).
bool isStartupEffectPair(int entry);
// An animation entry (144 to 225).
bool isStartupAnimation(int entry);
