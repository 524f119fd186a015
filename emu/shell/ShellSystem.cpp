// The emulated system's network, process, ping and clock tools. Commands
// arrive as argument vectors; anything not exactly as the cabinet's tools
// take it is refused like a bad option.
#include <cstdio>
#include <ctime>

#include "emu/shell/Shell.h"

namespace emu {
namespace {

// Strict dotted-decimal: four numbers 0..255 of one to three digits.
bool dotted(const std::string& text, unsigned bytes[4]) {
    // pos runs through the whole text; each part must start where the one before it ended.
    size_t pos = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (pos >= text.size() || text[pos] != '.') return false;
            ++pos;
        }
        unsigned value = 0;
        size_t digits = 0;
        // A fourth digit is read so that it can be refused below: "1234" stops with digits at 4,
        // while "010" passes as 10. The limit also keeps value under 10000, so it cannot overflow.
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && digits < 4) {
            value = value * 10 + unsigned(text[pos] - '0');
            ++pos;
            ++digits;
        }
        if (digits == 0 || digits > 3 || value > 255) return false;
        bytes[part] = value;
    }
    // Anything after the fourth number, even a space, makes the text invalid.
    return pos == text.size();
}

std::string dottedText(const unsigned b[4]) {
    char text[32];
    // The masking matters for broadcast(), whose inverted mask also sets the bits above the low
    // byte.
    std::snprintf(text, sizeof(text), "%u.%u.%u.%u", b[0] & 255, b[1] & 255, b[2] & 255, b[3] & 255);
    return text;
}

// The broadcast address of address/mask, or 0.0.0.0 when either is no address.
std::string broadcast(const std::string& address, const std::string& mask) {
    unsigned a[4], m[4];
    if (!dotted(address, a) || !dotted(mask, m)) return "0.0.0.0";
    for (int i = 0; i < 4; ++i) a[i] |= ~m[i];
    return dottedText(a);
}

std::string networkOf(const std::string& address, const std::string& mask) {
    unsigned a[4], m[4];
    if (!dotted(address, a) || !dotted(mask, m)) return "0.0.0.0";
    for (int i = 0; i < 4; ++i) a[i] &= m[i];
    return dottedText(a);
}

// Text as wide as the column or wider still gets one space, so that columns never run together.
std::string pad(const std::string& s, size_t width) { return s.size() >= width ? s + " " : s + std::string(width - s.size(), ' '); }

bool number(const std::string& text, int* value) {
    // Six digits at most, so the value stays within 999999 and cannot overflow an int.
    if (text.empty() || text.size() > 6) return false;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    *value = v;
    return true;
}

// "Y.M.D-h:m:s" as date -s takes it; false when it is not that form.
bool dateText(const std::string& text, std::tm* out) {
    int f[6];
    const char separators[] = {'.', '.', '-', ':', ':'};
    size_t pos = 0;
    for (int i = 0; i < 6; ++i) {
        // The first five fields end at their separator, the last at the end of the text.
        // "2024.3.5-14:07:09" gives 2024, 3, 5, 14, 7 and 9.
        size_t end = i < 5 ? text.find(separators[i], pos) : text.size();
        if (end == std::string::npos || !number(text.substr(pos, end - pos), &f[i])) return false;
        pos = end + 1;
    }
    *out = std::tm{};
    // std::tm counts years from 1900 and months from 0, so 2024 and 3 become 124 and 2.
    out->tm_year = f[0] - 1900;
    out->tm_mon = f[1] - 1;
    out->tm_mday = f[2];
    out->tm_hour = f[3];
    out->tm_min = f[4];
    out->tm_sec = f[5];
    // Lower bounds for the time fields are not needed, since number() takes no sign.
    return f[0] >= 1970 && f[1] >= 1 && f[1] <= 12 && f[2] >= 1 && f[3] <= 23 && f[4] <= 59 && f[5] <= 59;
}

}  // namespace

// Starts from the default Network, so the offer stays in place: a DHCP client started on eth1 gets
// 192.168.1.20.
Shell::Network Shell::debugNetwork() {
    Network n;
    n.dhcpClient = false;
    n.lease = false;
    n.address = "10.0.0.2";
    n.gateway.clear();
    n.nameservers.clear();
    n.hwaddr = "02:43:53:00:00:02";
    return n;
}

Shell::Network* Shell::interfaceLocked(const std::string& name) {
    if (name == "eth0") return &net_;
    if (name == "eth1") return &eth1_;
    return nullptr;
}

// True means the command was answered here, even with a failing status. False leaves the answer
// untouched and lets answerLocked go on. Changes go straight into the model, so later commands and
// file reads see them.
bool Shell::systemLocked(const std::vector<std::string>& argv, Answer* answer) {
    const std::string& program = argv[0];
    const size_t n = argv.size();
    // An address counts only on a present interface that is either static or holds a lease.
    // ifconfig, route and ping share this rule.
    auto shown = [](const Network& net) { return net.present && !net.address.empty() && (!net.dhcpClient || net.lease); };
    auto done = [answer](int32_t status, std::string output = {}) {
        *answer = Answer{status, std::move(output)};
        return true;
    };
    // route and dhcpcd name the interface last; ifconfig names it first and looks it up again
    // below.
    Network* net = n >= 2 ? interfaceLocked(argv.back()) : nullptr;

    if (program == kBusybox && n == 2 && argv[1] == "ps") {
        std::string out = "  PID  Uid        VSZ Stat Command\n"
                          "    1 root       1420 S   init\n";
        // The ids listed here are the ones kill accepts.
        if (net_.dhcpClient) out += "  " + std::to_string(kDhcpClientId[0]) + " root       1208 S   /sbin/dhcpcd eth0\n";
        if (eth1_.dhcpClient) out += "  " + std::to_string(kDhcpClientId[1]) + " root       1208 S   /sbin/dhcpcd eth1\n";
        out += "  300 root      98000 S   ./courtside\n";
        return done(0, out);
    }
    if (program == kIfconfig && n >= 2) {
        net = interfaceLocked(argv[1]);
        if (!net || !net->present) return done(1);
        if (n == 2) {
            std::string out = argv[1] + "      Link encap:Ethernet  HWaddr " + net->hwaddr + "\n";
            if (shown(*net))
                out += "          inet addr:" + net->address + "  Bcast:" + broadcast(net->address, net->mask) +
                       "  Mask:" + net->mask + "\n"
                       "          UP BROADCAST RUNNING MULTICAST  MTU:1500  Metric:1\n";
            else
                out += "          UP BROADCAST MULTICAST  MTU:1500  Metric:1\n";
            return done(0, out);
        }
        unsigned a[4], m[4];
        // Only the address changes. If a client is running without a lease, the new address is
        // stored but not shown.
        if (n == 3 && dotted(argv[2], a)) {
            net->address = argv[2];
            return done(0);
        }
        // Both texts are checked before either is stored, so a refused command leaves the
        // interface as it was.
        if (n == 5 && argv[3] == "netmask" && dotted(argv[2], a) && dotted(argv[4], m)) {
            net->address = argv[2];
            net->mask = argv[4];
            return done(0);
        }
        return done(1);
    }
    if (program == kRoute && n == 1) {
        std::string out = "Kernel IP routing table\n"
                          "Destination     Gateway         Genmask         Flags Metric Ref    Use Iface\n";
        for (const char* name : {"eth0", "eth1"}) {
            const Network& i = *interfaceLocked(name);
            if (!shown(i)) continue;
            out += pad(networkOf(i.address, i.mask), 16) + pad("*", 16) + pad(i.mask, 16) + "U     0      0        0 " +
                   name + "\n";
            if (!i.gateway.empty())
                out += pad("default", 16) + pad(i.gateway, 16) + pad("0.0.0.0", 16) + "UG    0      0        0 " + name + "\n";
        }
        return done(0, out);
    }
    if (program == kRoute && n == 7 && argv[1] == "add" && argv[2] == "-net" && argv[3] == "default" &&
        argv[4] == "gw") {
        unsigned g[4];
        if (!net || !net->present || !dotted(argv[5], g)) return done(1);
        net->gateway = argv[5];
        return done(0);
    }
    if (program == kDhcpcd && (n == 2 || (n == 3 && argv[1] == "-R"))) {
        if (!net || !net->present) return done(1);
        net->dhcpClient = true;
        // Without a server the client still runs and the command still returns 0. The old address
        // stays stored, but is not shown for want of a lease.
        net->lease = net->dhcpServer;
        if (net->lease) {
            net->address = net->offerAddress;
            net->mask = net->offerMask;
            net->gateway = net->offerGateway;
            // Without -R the client writes the offered name servers.
            if (n == 2) {
                net->nameservers = net->offerNameservers;
                // Drops any override, so that resolv.conf is built from the new servers again.
                // Only eth0 matters here, as the file lists no servers of eth1.
                if (net == &net_) files_.erase(kResolvConf);
            }
        }
        return done(0);
    }
    if (program == kDhcpcd && n == 3 && argv[1] == "-k") {
        if (!net || !net->dhcpClient) return done(1);
        net->dhcpClient = false;
        net->lease = false;
        // Unlike kill, -k also takes the address and gateway away. After kill they remain, and
        // shown() then treats the address as static.
        net->address.clear();
        net->gateway.clear();
        return done(0);
    }
    if (program == kKill && n >= 2) {
        int32_t status = 0;
        // Each argument is handled on its own: "kill 212 999" stops eth0's client and still
        // returns 1 for the unknown id. A signal option such as "-9" is not a number and fails the
        // same way.
        for (size_t i = 1; i < n; ++i) {
            int id = 0;
            Network* client = nullptr;
            if (number(argv[i], &id))
                for (int k = 0; k < 2; ++k)
                    if (uint32_t(id) == kDhcpClientId[k] && (k == 0 ? net_ : eth1_).dhcpClient) client = k == 0 ? &net_ : &eth1_;
            if (!client) {
                status = 1;
                continue;
            }
            client->dhcpClient = false;
            client->lease = false;
        }
        return done(status);
    }
    if (program == kPing && n == 6 && argv[1] == "-w" && argv[2] == "1" && argv[3] == "-c" && argv[4] == "1") {
        const std::string& host = argv[5];
        bool answered = host == "127.0.0.1";
        // A gateway answers only through an interface whose address is shown, so losing the lease
        // silences both.
        for (const Network* i : {&net_, &eth1_})
            if (shown(*i) && (host == i->address || (!i->gateway.empty() && host == i->gateway))) answered = true;
        return done(answered ? 0 : 1);
    }
    if (program == kDate && n == 3 && argv[1] == "-s") {
        std::tm local;
        // A malformed date is refused before the clock is touched.
        if (!dateText(argv[2], &local)) return done(1);
        return done(cabinet_.clock().setLocalTime(local) ? 0 : 1);
    }
    if (program == kHwclock && n == 2 && argv[1] == "--systohc") {
        // Takes the cabinet clock as it stands now, so a later date -s does not reach the hardware
        // clock until this runs again.
        hardwareClock_ = cabinet_.clock().epochSeconds();
        return done(0);
    }
    // Known programs with other arguments also end here, such as ping with another count; without
    // a script they get status 127.
    return false;
}

}  // namespace emu
