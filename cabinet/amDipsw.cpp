/*
 * Reads eight switches and drives two LED segments through the chipset's GPIO ports, whose bases
 * come from amLibContext. Opening sets the lines' bits in three registers and keeps the former
 * values in amDipswContext; closing puts those bits back. Reading and lighting return -1 unless an
 * open has succeeded and no exit has followed.
 */
#include "cabinet/amDipsw.h"

#include "cabinet/amLib.h"

const char* amDipswVersion = "\namDipsw Ver.0.02 Build:" __DATE__ " " __TIME__ "\n";
int32_t amDipswDebugLevel = 0;

AM_DIPSW_CONTEXT amDipswContext = {0, 0, 0, 0};

namespace {

// The GPIO level-2 line of each switch bit.
constexpr uint32_t kLines[8] = {2, 3, 4, 7, 8, 9, 10, 11};
constexpr uint32_t kLed1 = 1u << 19;
constexpr uint32_t kLed2 = 1u << 20;

uint16_t gpio(uint16_t offset) { return static_cast<uint16_t>(amLibContext.gpioBase + offset); }
uint16_t second(uint16_t offset) { return static_cast<uint16_t>(amLibContext.secondBase + offset); }

// Sets mask in a register and returns what it held.
uint32_t setBits(uint16_t port, uint32_t mask) {
    uint32_t was = cabinet::portInl(port);
    cabinet::portOutl(was | mask, port);
    return was;
}

// Gives the masked bits back the value they had at open.
void restoreBits(uint16_t port, uint32_t mask, uint32_t saved) {
    // Reads the register again so that bits outside the mask keep whatever was written since the
    // open.
    uint32_t now = cabinet::portInl(port);
    cabinet::portOutl((now & ~mask) | (saved & mask), port);
}

}  // namespace

int32_t amDipswInit() {
    // Cleared before the test, so a failed open leaves ready at 0 and the other calls refuse.
    amDipswContext = AM_DIPSW_CONTEXT{0, 0, 0, 0};
    if (!amLibContext.started || !amLibContext.ioBaseKnown) return -1;
    amDipswContext.ready = 1;
    amDipswContext.useSelect = setBits(gpio(AM_GPIO_USE_SEL), AM_DIPSW_LED_MASK);
    amDipswContext.useSelect2 = setBits(gpio(AM_GPIO_USE_SEL2), AM_DIPSW_SWITCH_MASK);
    amDipswContext.third = setBits(second(AM_SECOND_REG), AM_DIPSW_SWITCH_MASK);
    return 0;
}

int32_t amDipswExit() {
    if (!amDipswContext.ready) return -1;
    restoreBits(gpio(AM_GPIO_USE_SEL), AM_DIPSW_LED_MASK, amDipswContext.useSelect);
    restoreBits(gpio(AM_GPIO_USE_SEL2), AM_DIPSW_SWITCH_MASK, amDipswContext.useSelect2);
    restoreBits(second(AM_SECOND_REG), AM_DIPSW_SWITCH_MASK, amDipswContext.third);
    // Closed: later calls fail instead of reaching for ports that may no
    // longer be granted.
    amDipswContext.ready = 0;
    return 0;
}

int32_t amDipswGetData(uint8_t* data) {
    if (!data) return -2;
    if (!amDipswContext.ready) return -1;
    uint32_t level = cabinet::portInl(gpio(AM_GPIO_LVL2));
    uint8_t closed = 0;
    for (uint32_t k = 0; k < 8; ++k)
        if (!(level & (1u << kLines[k]))) closed |= static_cast<uint8_t>(1u << k);
    *data = closed;
    return 0;
}

int32_t amDipswSetLed(uint8_t value) {
    if (!amDipswContext.ready) return -1;
    uint32_t level = cabinet::portInl(gpio(AM_GPIO_LVL));
    // The segments light on a 0 bit: value 1 clears bit 19 and sets bit 20.
    level = value & 1 ? level & ~kLed1 : level | kLed1;
    level = value & 2 ? level & ~kLed2 : level | kLed2;
    cabinet::portOutl(level, gpio(AM_GPIO_LVL));
    return 0;
}
