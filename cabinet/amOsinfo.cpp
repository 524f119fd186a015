// The cabinet's tools are run from argument vectors and their output is read
// here; no shell takes part.
#include "cabinet/amOsinfo.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>

#include "cabinet/amLib.h"
#include "cabinet/amOsinfoParse.h"
#include "cabinet/bcCmd.h"
#include "cabinet/bcLib.h"
#include "device/board/Devices.h"
#include "device/shell/Runner.h"

// Answers questions about eth0 and the base board by running system tools, reading files and
// asking the board. Tool output is captured in an Output, whose view goes to the parsers of
// cabinet::osinfo, so the text formats are known there and not here. Board queries go through
// sysInfo, which must succeed before the BC_SYSINFO is read. No answers are kept between calls, so
// a caller gets the state at the time of the call.
const char* amOsinfoVersion = "\namOsinfo Ver.0.05 Build:" __DATE__ " " __TIME__ "\n";
int32_t amOsinfoDebugLevel = 0;

namespace {

const char* const kBusybox = "/bin/busybox";
const char* const kIfconfig = "/sbin/ifconfig";
const char* const kRoute = "/sbin/route";
const char* const kDhcpcd = "/sbin/dhcpcd";
const char* const kResolvConf = "/etc/resolv.conf";
const char* const kDhcpCache = "/etc/dhcpc/dhcpcd-eth0.cache";

constexpr uint32_t kOutputSize = 64 * 1024;

// A tool's output, held on the heap: process lists can be long.
class Output {
public:
    // Allocation failure leaves text_ null instead of throwing; run and read then give -1 and view
    // is empty, so callers that ignore the result simply parse no text. The first byte is cleared
    // so that view has a terminated string even before anything has been run.
    Output() : text_(new (std::nothrow) char[kOutputSize]) {
        if (text_) text_[0] = 0;
    }
    ~Output() { delete[] text_; }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    int32_t run(const char* const* argv) {
        if (!text_) return -1;
        return device::runner().run(argv, text_, kOutputSize);
    }
    int32_t read(const char* path) {
        if (!text_) return -1;
        return device::runner().readFile(path, text_, kOutputSize);
    }
    // The length is found by the terminating zero, and the view points into this object's buffer,
    // so it must not outlive the Output.
    std::string_view view() const { return text_ ? std::string_view(text_) : std::string_view(); }

private:
    char* text_;
};

// What "busybox ps | grep dhcpcd | grep -v grep | grep eth0" answered:
// 0 when a client for eth0 runs, 1 otherwise.
int32_t probeDhcp() {
    static const char* const argv[] = {kBusybox, "ps", nullptr};
    Output ps;
    ps.run(argv);
    return cabinet::osinfo::dhcpClientListed(ps.view()) ? 0 : 1;
}

int32_t stopClient() {
    // The client's own stop request: it signals the one process recorded in
    // its pid file, never everything whose name matches.
    static const char* const argv[] = {kDhcpcd, "-k", "eth0", nullptr};
    return device::runner().run(argv, nullptr, 0);
}

bool sysInfo(BC_SYSINFO* info) { return amLibIsBasebdAvailable() && bcCmdSysInfoGet(info) == 1; }

// The result points into info, so it is valid only as long as the caller's BC_SYSINFO.
const uint8_t* runningFirmware(const BC_SYSINFO& info) { return info.firmSelector == 0 ? info.firmA : info.firmB; }

}  // namespace

int32_t amOsinfoGetDhcpStatusEth0() {
    // The client is checked first because a cache file alone does not count: without a running
    // client the answer is -1 even when the file exists.
    if (probeDhcp() != 0) return -1;
    return device::runner().exists(kDhcpCache) ? 0 : -2;
}

// The argument is only tested for null and never read. The client is started without looking at
// the outcome, so 0 does not mean that a lease was obtained; amOsinfoGetDhcpStatusEth0 tells that.
int32_t amOsinfoRequestDhcpEth0(const void* any) {
    if (!any) return -2;
    static const char* const argv[] = {kDhcpcd, "eth0", nullptr};
    device::runner().start(argv);
    return 0;
}

// Without a running client this returns the probe's 1 and stops nothing. With a lease cache it
// waits two seconds after the stop request and returns 0 whatever the request answered; without
// one it passes on the request's own result at once.
int32_t amOsinfoKillDhcpEth0() {
    int32_t probe = probeDhcp();
    if (probe != 0) return probe;
    if (device::runner().exists(kDhcpCache)) {
        stopClient();
        device::devices().clock->sleepMs(2000);
        return 0;
    }
    return stopClient();
}

// Fields are written as they are parsed, so a -1 leaves the record partly updated. The CRC and
// reserved words are not touched, and only bit 0 of m_Flag changes, so the caller must have
// initialised the record.
int32_t amOsinfoGetNetworkPropertyEth0(AM_SYSDATAwH_NETWORK* record) {
    using namespace cabinet::osinfo;
    if (!record) return -2;

    static const char* const ifconfigArgv[] = {kIfconfig, "eth0", nullptr};
    Output ifconfig;
    ifconfig.run(ifconfigArgv);
    std::string_view ifc = ifconfig.view();

    bool present;
    if (probeDhcp() == 0) {
        record->m_Flag |= 1u;
        // With a client the lease cache decides whether an address is expected; a client still
        // waiting for its lease yields address 0, not an error.
        present = device::runner().exists(kDhcpCache);
    } else {
        record->m_Flag &= ~1u;
        present = findLine(ifc, "inet addr", {}, {}, 0, nullptr);
    }

    uint32_t value = 0;
    if (present) {
        // Once an address is expected, a missing line (0) fails just like an unparsable one (-1).
        // The mask and gateway below are more lenient: a missing line leaves value at 0, which is
        // stored.
        if (ifconfigAddress(ifc, &value) != 1) return -1;
        record->m_IpAddress = value;
    } else {
        record->m_IpAddress = 0;
    }

    value = 0;
    if (ifconfigMask(ifc, &value) < 0) return -1;
    record->m_SubnetMask = value;

    static const char* const routeArgv[] = {kRoute, nullptr};
    Output route;
    route.run(routeArgv);
    value = 0;
    if (routeGateway(route.view(), &value) < 0) return -1;
    record->m_Gateway = value;

    Output resolv;
    resolv.read(kResolvConf);
    return nameservers(resolv.view(), &record->m_PrimaryDns, &record->m_SecondaryDns) < 0 ? -1 : 0;
}

int32_t amOsinfoGetBaseBoardSerialId(char* destination) {
    if (!destination) return -2;
    BC_SYSINFO info;
    if (!sysInfo(&info)) return -1;
    // The board's id may fill its field without a terminator, so the length is bounded by the
    // field and the zero is added here.
    size_t n = strnlen(info.serialId, sizeof(info.serialId));
    std::memcpy(destination, info.serialId, n);
    destination[n] = 0;
    return 0;
}

int32_t amOsinfoGetBaseBoardFirmVersion(char* destination) {
    if (!destination) return -2;
    BC_SYSINFO info;
    if (!sysInfo(&info)) return -1;
    bcGetVersionString(runningFirmware(info), destination);
    return 0;
}

// Packs the two version bytes into the top half, leaving the low 16 bits zero: bytes 0x01 and 0x23
// give 0x01230000.
int32_t amOsinfoGetBaseBoardFirmVersionBCD(uint32_t* destination) {
    if (!destination) return -2;
    BC_SYSINFO info;
    if (!sysInfo(&info)) return -1;
    const uint8_t* v = runningFirmware(info);
    // Unsigned: a minor version of 0x80 or more must not spill into the major.
    *destination = static_cast<uint32_t>(v[0]) << 24 | static_cast<uint32_t>(v[1]) << 16;
    return 0;
}
