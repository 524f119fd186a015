// The emulated cabinet's shell tools: the process list, the network tools of
// the first Ethernet interface, the DHCP client and the system files they
// touch, answered from a model of the cabinet's operating system. Tests can
// replace any command's answer with a scripted one, and see every command
// that ran.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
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

    // The emulated system's network state. Addresses are texts so that a
    // test can set anything.
    struct Network {
        bool dhcpClient = true;      // a DHCP client runs for eth0
        bool dhcpServer = true;      // a started client obtains a lease
        bool lease = true;           // the client holds a lease
        std::string address = "192.168.1.20";   // empty: no address
        std::string mask = "255.255.255.0";
        std::string gateway = "192.168.1.1";    // empty: no default route
        std::vector<std::string> nameservers = {"192.168.1.1"};
    };

    explicit Shell(Cabinet& cabinet);

    int32_t run(const char* const* argv, char* output, uint32_t capacity) override;
    int32_t start(const char* const* argv) override;
    bool exists(const char* path) override;
    int32_t readFile(const char* path, char* buffer, uint32_t capacity) override;

    Network network() const;
    void setNetwork(const Network& network);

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

    Cabinet& cabinet_;
    mutable std::mutex mutex_;
    Network net_;
    std::map<std::vector<std::string>, Answer> scripts_;
    std::map<std::string, std::string> files_;
    std::set<std::string> hidden_;
    std::vector<std::vector<std::string>> history_;
};

}  // namespace emu
