/*
 * Brings up port access, the chipset's I/O bases and the base board driver, and takes them down
 * again. amLibInit has the port device permit the ranges it needs, reads the bases from the
 * bridge's PCI configuration and then starts the driver. The permitted ranges are remembered so
 * that amLibExit or a second amLibInit can give them back. portInl and portOutl work through the
 * same device and need amLibInit first.
 */
#include "cabinet/amLib.h"

#include <cstring>

#include "cabinet/amMisc.h"
#include "cabinet/bcLib.h"
#include "device/board/Devices.h"

const char* amLibVersion = "\namLib Ver.0.02 Build:" __DATE__ " " __TIME__ "\n";
int32_t amLibDebugLevel = 0;

AM_LIB_CONTEXT amLibContext = {0, 0, 0, 0, 0};

namespace {

const char* const kLpcBridgeConfig = "/proc/bus/pci/00/1f.0";

struct Range {
    uint16_t from;
    uint16_t count;
};

device::PortAccess* s_ports = nullptr;
Range s_granted[8];
uint32_t s_grantedCount = 0;

bool grant(uint16_t from, uint16_t count) {
    if (!s_ports || s_grantedCount >= 8) return false;
    // Recorded only once permitted, so releasePorts gives back just what was had.
    if (s_ports->permit(from, count, true) != 0) return false;
    s_granted[s_grantedCount++] = Range{from, count};
    return true;
}

void releasePorts() {
    for (uint32_t i = 0; i < s_grantedCount; ++i) s_ports->permit(s_granted[i].from, s_granted[i].count, false);
    s_grantedCount = 0;
}

}  // namespace

int32_t amLibInit(const AM_LIB_INIT_OPTION* option) {
    std::memset(&amLibContext, 0, sizeof(amLibContext));
    amLibContext.started = 1;
    bool wantBases = !option || option->readIoBase != 0;
    bool wantBoard = !option || option->startBasebd != 0;

    device::Devices devices = device::devices();
    // The old ranges must go back through the device that granted them, before s_ports is
    // replaced.
    if (s_ports) releasePorts();
    s_ports = devices.ports;

    // Only the ports in use, never the whole port space: first the delay
    // port every access is followed by.
    if (!grant(AM_PORT_IO_DELAY, 1)) {
        amDebugSay(amLibDebugLevel, "amLibInit: iopl ng.\n");
        return -1;
    }

    if (wantBases) {
        uint8_t config[256];
        int32_t n = devices.pci->read(kLpcBridgeConfig, config, sizeof(config));
        // An unreadable configuration does not stop the start; ioBaseKnown stays 0 and the GPIO
        // ports are not asked for.
        if (n < 0) {
            amDebugSay(amLibDebugLevel, "amLibInit: cannot open %s\n", kLpcBridgeConfig);
        } else if (n >= 0x5A) {
            amLibContext.ioBaseKnown = 1;
            // Bit 0 of an I/O base register is a flag, not address: bytes 0x01, 0x05 give 0x0501
            // and the base 0x0500.
            amLibContext.gpioBase = static_cast<uint16_t>((config[0x58] | config[0x59] << 8) & ~1);
            amLibContext.secondBase = static_cast<uint16_t>((config[0x40] | config[0x41] << 8) & ~1);
            uint16_t gpio = amLibContext.gpioBase;
            if (!grant(static_cast<uint16_t>(gpio + AM_GPIO_USE_SEL), 4) ||
                !grant(static_cast<uint16_t>(gpio + AM_GPIO_LVL), 4) ||
                !grant(static_cast<uint16_t>(gpio + AM_GPIO_USE_SEL2), 4) ||
                !grant(static_cast<uint16_t>(gpio + AM_GPIO_LVL2), 4) ||
                !grant(static_cast<uint16_t>(amLibContext.secondBase + AM_SECOND_REG), 4)) {
                amDebugSay(amLibDebugLevel, "amLibInit: iopl ng.\n");
                return -1;
            }
        }
    }

    if (wantBoard) {
        // A board that does not start is no error for the caller, who has to ask
        // amLibIsBasebdAvailable.
        if (bcLibInit())
            amLibContext.basebdAvailable = 1;
        else
            amDebugSay(amLibDebugLevel, "amLibInit: bcLibInit ng.\n");
    }
    return 0;
}

int32_t amLibExit() {
    if (amLibContext.basebdAvailable) bcLibExit();
    if (s_ports) releasePorts();
    s_ports = nullptr;
    std::memset(&amLibContext, 0, sizeof(amLibContext));
    return 0;
}

int32_t amLibIsDevelopMode() {
    device::PlatformMode* mode = device::devices().mode;
    return mode && mode->developMode() ? 1 : 0;
}

int32_t amLibIsBasebdAvailable() { return amLibContext.started && amLibContext.basebdAvailable ? 1 : 0; }

namespace cabinet {

uint32_t portInl(uint16_t port) {
    // Without port access a read gives all ones and portOutl drops its value.
    if (!s_ports) return 0xFFFFFFFFu;
    uint32_t v = s_ports->inl(port);
    s_ports->outb(0, AM_PORT_IO_DELAY);
    return v;
}

void portOutl(uint32_t value, uint16_t port) {
    if (!s_ports) return;
    s_ports->outl(value, port);
    s_ports->outb(0, AM_PORT_IO_DELAY);
}

}  // namespace cabinet
