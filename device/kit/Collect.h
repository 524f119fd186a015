// The platform's memory collector: one step of work per call. A value above
// 0 means there is more to do, 0 or below that there is none. The real kit
// has nothing to collect; the stand-in in emu/kit answers as tests script.
#pragma once

#include <cstdint>

int32_t zrelk_collect(int32_t size);
