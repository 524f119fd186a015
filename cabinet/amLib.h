// The cabinet library's start: port access for the chipset's GPIO lines,
// the LPC bridge's I/O bases, and the base board's driver.
#pragma once

#include <cstdint>

extern const char* amLibVersion;
extern int32_t amLibDebugLevel;

struct AM_LIB_CONTEXT {
    uint32_t started;
    uint32_t ioBaseKnown;
    uint16_t gpioBase;
    uint16_t secondBase;
    uint32_t basebdAvailable;
};
static_assert(sizeof(AM_LIB_CONTEXT) == 16, "library state layout");

// Start options; a null pointer asks for both parts.
struct AM_LIB_INIT_OPTION {
    uint32_t reserved;
    uint32_t readIoBase;
    uint32_t startBasebd;
};
static_assert(sizeof(AM_LIB_INIT_OPTION) == 12, "start options layout");

extern AM_LIB_CONTEXT amLibContext;

// 0; -1 when the port access cannot be had.
int32_t amLibInit(const AM_LIB_INIT_OPTION* option = nullptr);
int32_t amLibExit();
int32_t amLibIsBasebdAvailable();
// Non-zero while the cabinet platform runs in develop mode.
int32_t amLibIsDevelopMode();

// The ports the library uses: the I/O delay port and the GPIO registers
// below. amLibInit asks for exactly these.
constexpr uint16_t AM_PORT_IO_DELAY = 0x80;
constexpr uint16_t AM_GPIO_USE_SEL = 0x00;
constexpr uint16_t AM_GPIO_LVL = 0x0C;
constexpr uint16_t AM_GPIO_USE_SEL2 = 0x30;
constexpr uint16_t AM_GPIO_LVL2 = 0x38;
constexpr uint16_t AM_SECOND_REG = 0x34;   // from the second base

namespace cabinet {

// Port access through the devices the library started on; each access is
// followed by the customary write to the delay port.
uint32_t portInl(uint16_t port);
void portOutl(uint32_t value, uint16_t port);

}  // namespace cabinet
