/*
 * Turns the network pages' requests into system commands and file accesses through
 * device::runner(). Queries run a tool or read a file, keep the output as text and leave the
 * parsing to cabinet::osinfo; an address that cannot be read comes back as 0. Changes report
 * nothing back, so a caller learns their effect only by asking again. Arguments stay separate
 * strings, and addresses become text through Dotted.
 */
#include "servicemenu/pages/TclNetworkShell.h"

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "cabinet/amOsinfoParse.h"
#include "device/board/Devices.h"
#include "device/shell/Runner.h"
#include "servicemenu/pages/TclNetworkCheck.h"
#include "servicemenu/pages/TclOsFacts.h"

namespace tclnet {
namespace {

const char* const kBusybox = "/bin/busybox";
const char* const kIfconfig = "/sbin/ifconfig";
const char* const kRoute = "/sbin/route";
const char* const kDhcpcd = "/sbin/dhcpcd";
const char* const kLsmod = "/sbin/lsmod";
const char* const kKill = "/bin/kill";
constexpr uint32_t kOutputSize = 65536;
constexpr uint32_t kMaxClients = 16;

// A tool's output; ok is false when it could not be run.
struct Output {
    std::string text;
    bool ok = false;
};

// Clearing the buffer first makes a run that writes nothing read as empty text, and cutting at the
// first zero byte drops the unused rest of the 65536.
Output runTool(std::initializer_list<const char*> args) {
    std::vector<const char*> argv(args);
    argv.push_back(nullptr);
    Output out;
    out.text.assign(kOutputSize, '\0');
    out.ok = device::runner().run(argv.data(), out.text.data(), kOutputSize) >= 0;
    out.text.resize(std::strlen(out.text.c_str()));
    return out;
}

// argv borrows the strings in args, so it is valid only during this call; the closing null ends
// the vector.
void runQuietly(const std::vector<std::string>& args) {
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    device::runner().run(argv.data(), nullptr, 0);
}

std::string processList() { return runTool({kBusybox, "ps"}).text; }

}  // namespace

std::string NetworkServer() {
    // A variable that is set but empty is returned as an empty name, which IsHostName refuses; it
    // does not fall back to the default.
    const char* set = std::getenv("COURTSIDE_NETWORK_SERVER");
    return set != nullptr ? std::string(set) : std::string(kDefaultServer);
}

std::string Dotted(uint32_t address) {
    uint8_t b[4];
    // The stored bytes already stand in dotted order, so they are copied out without a swap: 7F 00
    // 00 01 gives 127.0.0.1.
    std::memcpy(b, &address, 4);
    return std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." + std::to_string(b[3]);
}

bool DhcpClientRunning(const char* interface) { return cabinet::osinfo::dhcpClientListed(processList(), interface); }

bool LeaseCached(const char* interface) {
    std::string cache = std::string("/etc/dhcpc/dhcpcd-") + interface + ".cache";
    return device::runner().exists(cache.c_str());
}

bool InterfacePresent(const char* interface) {
    const char* argv[] = {kIfconfig, interface, nullptr};
    return device::runner().run(argv, nullptr, 0) == 0;
}

bool BaseBoardDriverLoaded() { return tclos::toolLists(kLsmod, "basebd"); }

void MacText(const char* interface, char* out, size_t size) {
    if (out == nullptr || size == 0) return;
    Output ifconfig = runTool({kIfconfig, interface});
    std::string text = ifconfig.ok ? std::string(cabinet::osinfo::ifconfigHwaddr(ifconfig.text)) : "00:00:00:00:00:00";
    // One byte is kept for the end: with size 8, the 17 characters of a hardware address are cut
    // to 7.
    size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

void AddressInEffect(const char* interface, uint32_t* address, uint32_t* mask, uint32_t* gateway) {
    Output ifconfig = runTool({kIfconfig, interface});
    uint32_t a = 0, m = 0;
    if (cabinet::osinfo::ifconfigAddress(ifconfig.text, &a) != 1) a = 0;
    if (cabinet::osinfo::ifconfigMask(ifconfig.text, &m) != 1) m = 0;
    if (address) *address = a;
    if (mask) *mask = m;
    if (gateway) *gateway = GatewayInEffect(interface);
}

uint32_t GatewayInEffect(const char* interface) {
    uint32_t g = 0;
    if (cabinet::osinfo::routeGateway(runTool({kRoute}).text, &g, interface) != 1) g = 0;
    return g;
}

void NameServersInEffect(uint32_t* primary, uint32_t* secondary) {
    std::string text(kOutputSize, '\0');
    int32_t n = device::runner().readFile(kResolvConf, text.data(), kOutputSize);
    text.resize(n > 0 ? size_t(n) : 0);
    uint32_t found[2] = {0, 0};
    // i picks the occurrence: 0 is the first nameserver line, 1 the second. A line whose address
    // does not parse counts as 0 and is not passed over for the next one.
    for (uint32_t i = 0; i < 2; ++i) {
        std::string_view line;
        if (cabinet::osinfo::findLine(text, "nameserver", {}, {}, i, &line) &&
            !cabinet::osinfo::parseIpv4(cabinet::osinfo::field(line, 2), &found[i]))
            found[i] = 0;
    }
    if (primary) *primary = found[0];
    if (secondary) *secondary = found[1];
}

void StopDhcpClient(const char* interface) {
    if (LeaseCached(interface)) {
        runQuietly({kDhcpcd, "-k", interface});
        // The pause gives the client time to finish before the caller reconfigures the interface.
        device::devices().clock->sleepMs(2000);
        return;
    }
    uint32_t ids[kMaxClients];
    uint32_t count = cabinet::osinfo::dhcpClientIds(processList(), interface, ids, kMaxClients);
    if (count == 0) return;
    std::vector<std::string> argv = {kKill};
    for (uint32_t i = 0; i < count && i < kMaxClients; ++i) argv.push_back(std::to_string(ids[i]));
    runQuietly(argv);
}

void ConfigureStatic(const char* interface, uint32_t address, uint32_t mask, uint32_t gateway) {
    runQuietly({kIfconfig, interface, Dotted(address), "netmask", Dotted(mask)});
    // Comes after the address, since the system takes a gateway only when it is reachable through
    // a configured interface.
    if (gateway != 0) runQuietly({kRoute, "add", "-net", "default", "gw", Dotted(gateway), interface});
}

void StartDhcpClient(const char* interface, bool keepNameServers) {
    runQuietly({kIfconfig, interface, "0.0.0.1"});
    runQuietly({kRoute, "add", "-net", "default", "gw", "0.0.0.1", interface});
    const char* withR[] = {kDhcpcd, "-R", interface, nullptr};
    const char* plain[] = {kDhcpcd, interface, nullptr};
    device::runner().start(keepNameServers ? withR : plain);
}

void WriteNameServers(uint32_t primary, uint32_t secondary) {
    // The primary is not tested here, so the caller must not pass 0, or the file would name
    // 0.0.0.0.
    std::string text = "nameserver " + Dotted(primary) + "\n";
    if (secondary != 0) text += "nameserver " + Dotted(secondary) + "\n";
    device::runner().writeFile(kResolvConf, text.data(), uint32_t(text.size()));
}

}  // namespace tclnet
