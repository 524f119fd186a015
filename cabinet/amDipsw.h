// The main board's DIP and push switches and its two-bit LED, on the
// chipset's GPIO lines (ports the library's start has been granted).
#pragma once

#include <cstdint>

extern const char* amDipswVersion;
extern int32_t amDipswDebugLevel;

struct AM_DIPSW_CONTEXT {
    uint32_t ready;
    uint32_t useSelect;    // the registers' values at open
    uint32_t useSelect2;
    uint32_t third;
};
extern AM_DIPSW_CONTEXT amDipswContext;

// Lines switched to GPIO use at open and given back at close.
constexpr uint32_t AM_DIPSW_LED_MASK = 0x00180000u;
constexpr uint32_t AM_DIPSW_SWITCH_MASK = 0x00000F9Cu;

// 0, or -1 when the library does not know the I/O bases.
int32_t amDipswInit();
// 0, or -1 when not open. The module is not open afterwards.
int32_t amDipswExit();
// Bit k set while switch k + 1 is closed. 0; -2 for null; -1 when not open.
int32_t amDipswGetData(uint8_t* data);
// Bit 0 lights the first segment, bit 1 the second. 0, or -1 when not open.
int32_t amDipswSetLed(uint8_t value);
