// The emulated cabinet's shell tools: the process list, the network tools of
// the two Ethernet interfaces (configuration, DHCP client, ping), the date
// and hardware clock tools on the cabinet clock, and the system files they
// touch, answered from a model of the cabinet's operating system. Tests can
// replace any command's answer with a scripted one, and see every command
// that ran.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "device/shell/Runner.h"
#include "emu/board/Cabinet.h"

namespace emu {

class Shell final : public device::CommandRunner {
public:
    static constexpr const char* kBusybox = "/bin/busybox";
    static constexpr const char* kIfconfig = "/sbin/ifconfig";
    static constexpr const char* kRoute = "/sbin/route";
    static constexpr const char* kDhcpcd = "/sbin/dhcpcd";
    // touch works on the cabinet's temporary folders only (kept in the state
    // directory); any other path is refused and the host is left alone.
    static constexpr const char* kTouch = "/bin/touch";
    static constexpr const char* kLspci = "/sbin/lspci";
    static constexpr const char* kLsmod = "/sbin/lsmod";
    static constexpr const char* kResolvConf = "/etc/resolv.conf";
    static constexpr const char* kDhcpCache = "/etc/dhcpc/dhcpcd-eth0.cache";
    static constexpr const char* kDhcpCacheEth1 = "/etc/dhcpc/dhcpcd-eth1.cache";
    static constexpr const char* kKill = "/bin/kill";
    static constexpr const char* kPing = "/bin/ping";
    // date -s "Y.M.D-h:m:s" sets the cabinet clock's local time; hwclock
    // --systohc copies it into the hardware clock.
    static constexpr const char* kDate = "/bin/date";
    static constexpr const char* kHwclock = "/sbin/hwclock";
    // The process ids the process list gives the DHCP clients of eth0, eth1.
    static constexpr uint32_t kDhcpClientId[2] = {212, 213};

    // The emulated system's state of one interface (eth0, or eth1 with
    // setNetwork(n, 1)). Addresses are texts so that a test can set anything.
    // A started client with a server gets the offer; ping answers from the
    // loopback, the interfaces' own addresses and their gateways.
    struct Network {
        bool present = true;         // the interface exists
        bool dhcpClient = true;      // a DHCP client runs for the interface
        bool dhcpServer = true;      // a started client obtains a lease
        bool lease = true;           // the client holds a lease
        std::string address = "192.168.1.20";   // empty: no address
        std::string mask = "255.255.255.0";
        std::string gateway = "192.168.1.1";    // empty: no default route
        std::vector<std::string> nameservers = {"192.168.1.1"};   // eth0: resolv.conf
        std::string hwaddr = "02:43:53:00:00:01";
        std::string offerAddress = "192.168.1.20";
        std::string offerMask = "255.255.255.0";
        std::string offerGateway = "192.168.1.1";
        std::vector<std::string> offerNameservers = {"192.168.1.1"};
    };
    // eth1 when not told otherwise: present, static, no gateway.
    static Network debugNetwork();

    explicit Shell(Cabinet& cabinet);

    int32_t run(const char* const* argv, char* output, uint32_t capacity) override;
    int32_t start(const char* const* argv) override;
    bool exists(const char* path) override;
    int32_t readFile(const char* path, char* buffer, uint32_t capacity) override;
    int32_t launch(const char* const* argv) override;
    int32_t collect(int32_t id) override;
    // Only resolv.conf is written; every write is kept (writes()).
    int32_t writeFile(const char* path, const char* data, uint32_t size) override;

    // Interface 0 is eth0, 1 eth1.
    Network network(int interface = 0) const;
    void setNetwork(const Network& network, int interface = 0);
    // The hardware clock: seconds since the epoch that hwclock --systohc
    // last stored, -1 before; the system clock is the cabinet's clock.
    int64_t hardwareClock() const;
    // Files written, path and contents, in order.
    std::vector<std::pair<std::string, std::string>> writes() const;
    // Launched commands not collected yet.
    size_t pendingLaunches() const;

    // A fixed answer for one exact argument vector.
    void script(const std::vector<std::string>& argv, int32_t status, const std::string& output);
    void unscript(const std::vector<std::string>& argv);
    // A system file's contents in place of the model's.
    void setFile(const std::string& path, const std::string& contents);
    void removeFile(const std::string& path);
    // A file of the model missing until setFile gives it contents.
    void hideFile(const std::string& path);

    // Every command run or started, in order.
    std::vector<std::vector<std::string>> history() const;

    Cabinet& cabinet() { return cabinet_; }

    // The shell device::runner() hands out; null falls back to the active
    // cabinet's own shell, then to the real runner. Installs activeRunner as
    // the device layer's runner source.
    static void activate(Shell* shell);
    // The runner source of the emulation: the activated shell, else a shell
    // of the active cabinet (Cabinet::active), else null.
    static device::CommandRunner* activeRunner();

private:
    struct Answer {
        int32_t status;
        std::string output;
    };

    Answer answerLocked(const std::vector<std::string>& argv);
    // The loaded modules: the base board's driver while the board is there.
    Answer lsmodLocked() const;
    bool fileLocked(const std::string& path, std::string* contents) const;
    bool touchLocked(const std::string& path);
    // The network, process, ping and clock tools (ShellSystem.cpp); false
    // when argv is none of them.
    bool systemLocked(const std::vector<std::string>& argv, Answer* answer);
    Network* interfaceLocked(const std::string& name);

    Cabinet& cabinet_;
    mutable std::mutex mutex_;
    Network net_;
    Network eth1_ = debugNetwork();
    int64_t hardwareClock_ = -1;
    std::map<int32_t, int32_t> launched_;
    int32_t nextLaunch_ = 0;
    std::vector<std::pair<std::string, std::string>> writes_;
    std::map<std::vector<std::string>, Answer> scripts_;
    std::map<std::string, std::string> files_;
    std::set<std::string> hidden_;
    std::vector<std::vector<std::string>> history_;
};

}  // namespace emu
