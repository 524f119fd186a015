#include "emu/shell/Shell.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace emu {
namespace {

std::vector<std::string> toVector(const char* const* argv) {
    std::vector<std::string> v;
    for (uint32_t i = 0; argv && argv[i] && i < 64; ++i) v.emplace_back(argv[i]);
    return v;
}

int32_t copyOut(const std::string& text, char* output, uint32_t capacity) {
    if (!output || capacity == 0) return 0;
    uint32_t n = static_cast<uint32_t>(text.size());
    if (n > capacity - 1) n = capacity - 1;
    std::memcpy(output, text.data(), n);
    output[n] = 0;
    return static_cast<int32_t>(n);
}

// The broadcast address of address/mask, or 0.0.0.0 when either is no address.
std::string broadcast(const std::string& address, const std::string& mask) {
    unsigned a[4], m[4];
    if (std::sscanf(address.c_str(), "%u.%u.%u.%u", &a[0], &a[1], &a[2], &a[3]) != 4 ||
        std::sscanf(mask.c_str(), "%u.%u.%u.%u", &m[0], &m[1], &m[2], &m[3]) != 4)
        return "0.0.0.0";
    char text[32];
    std::snprintf(text, sizeof(text), "%u.%u.%u.%u", (a[0] | ~m[0]) & 255, (a[1] | ~m[1]) & 255,
                  (a[2] | ~m[2]) & 255, (a[3] | ~m[3]) & 255);
    return text;
}

std::string networkOf(const std::string& address, const std::string& mask) {
    unsigned a[4], m[4];
    if (std::sscanf(address.c_str(), "%u.%u.%u.%u", &a[0], &a[1], &a[2], &a[3]) != 4 ||
        std::sscanf(mask.c_str(), "%u.%u.%u.%u", &m[0], &m[1], &m[2], &m[3]) != 4)
        return "0.0.0.0";
    char text[32];
    std::snprintf(text, sizeof(text), "%u.%u.%u.%u", a[0] & m[0] & 255, a[1] & m[1] & 255, a[2] & m[2] & 255,
                  a[3] & m[3] & 255);
    return text;
}

std::string pad(const std::string& s, size_t width) { return s.size() >= width ? s + " " : s + std::string(width - s.size(), ' '); }

}  // namespace

Shell::Shell(Cabinet& cabinet) : cabinet_(cabinet) {}

Shell::Network Shell::network() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return net_;
}

void Shell::setNetwork(const Network& network) {
    std::lock_guard<std::mutex> lock(mutex_);
    net_ = network;
}

void Shell::script(const std::vector<std::string>& argv, int32_t status, const std::string& output) {
    std::lock_guard<std::mutex> lock(mutex_);
    scripts_[argv] = Answer{status, output};
}

void Shell::unscript(const std::vector<std::string>& argv) {
    std::lock_guard<std::mutex> lock(mutex_);
    scripts_.erase(argv);
}

void Shell::setFile(const std::string& path, const std::string& contents) {
    std::lock_guard<std::mutex> lock(mutex_);
    files_[path] = contents;
    hidden_.erase(path);
}

void Shell::hideFile(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    files_.erase(path);
    hidden_.insert(path);
}

void Shell::removeFile(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    files_.erase(path);
}

std::vector<std::vector<std::string>> Shell::history() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return history_;
}

Shell::Answer Shell::answerLocked(const std::vector<std::string>& argv) {
    auto scripted = scripts_.find(argv);
    if (scripted != scripts_.end()) return scripted->second;

    const std::string& program = argv[0];
    bool addressShown = !net_.address.empty() && (!net_.dhcpClient || net_.lease);

    if (program == kBusybox && argv.size() == 2 && argv[1] == "ps") {
        std::string out = "  PID  Uid        VSZ Stat Command\n"
                          "    1 root       1420 S   init\n";
        if (net_.dhcpClient) out += "  212 root       1208 S   /sbin/dhcpcd eth0\n";
        out += "  300 root      98000 S   ./courtside\n";
        return Answer{0, out};
    }
    if (program == kIfconfig && argv.size() == 2 && argv[1] == "eth0") {
        std::string out = "eth0      Link encap:Ethernet  HWaddr 02:43:53:00:00:01\n";
        if (addressShown)
            out += "          inet addr:" + net_.address + "  Bcast:" + broadcast(net_.address, net_.mask) +
                   "  Mask:" + net_.mask + "\n"
                   "          UP BROADCAST RUNNING MULTICAST  MTU:1500  Metric:1\n";
        else
            out += "          UP BROADCAST MULTICAST  MTU:1500  Metric:1\n";
        return Answer{0, out};
    }
    if (program == kRoute && argv.size() == 1) {
        std::string out = "Kernel IP routing table\n"
                          "Destination     Gateway         Genmask         Flags Metric Ref    Use Iface\n";
        if (addressShown) {
            out += pad(networkOf(net_.address, net_.mask), 16) + pad("*", 16) + pad(net_.mask, 16) +
                   "U     0      0        0 eth0\n";
            if (!net_.gateway.empty())
                out += pad("default", 16) + pad(net_.gateway, 16) + pad("0.0.0.0", 16) + "UG    0      0        0 eth0\n";
        }
        return Answer{0, out};
    }
    if (program == kDhcpcd && argv.size() == 2 && argv[1] == "eth0") {
        net_.dhcpClient = true;
        net_.lease = net_.dhcpServer;
        return Answer{0, ""};
    }
    if (program == kDhcpcd && argv.size() == 3 && argv[1] == "-k" && argv[2] == "eth0") {
        if (!net_.dhcpClient) return Answer{1, ""};
        net_.dhcpClient = false;
        net_.lease = false;
        return Answer{0, ""};
    }
    if (program == kLspci && argv.size() == 1)
        return Answer{0,
                      "00:00.0 Host bridge: Intel Corporation 82865G/PE/P DRAM Controller/Host-Hub Interface (rev 02)\n"
                      "00:01.0 PCI bridge: Intel Corporation 82865G/PE/P PCI to AGP Controller (rev 02)\n"
                      "00:1f.1 IDE interface: Intel Corporation 82801EB/ER (ICH5/ICH5R) IDE Controller (rev 02)\n"
                      "01:00.0 VGA compatible controller: nVidia Corporation NV43 [GeForce 6600] (rev a2)\n"
                      "02:02.0 Multimedia audio controller: Creative Labs SB Audigy LS\n"
                      "02:08.0 Processor: Motorola MPC8272\n"};
    if (program == kLsmod && argv.size() == 1) return lsmodLocked();
    if ((program == kTouch && argv.size() == 2) || (program == kBusybox && argv.size() == 3 && argv[1] == "touch"))
        return Answer{touchLocked(argv.back()) ? 0 : 1, ""};
    // What a missing program gives when its execution fails.
    return Answer{127, ""};
}

Shell::Answer Shell::lsmodLocked() const {
    std::string out = "Module                  Size  Used by\n";
    if (cabinet_.board().present()) out += "basebd                 20480  1\n";
    return Answer{0, out + "i2c_dev                 9216  0\n"};
}

bool Shell::touchLocked(const std::string& path) {
    std::string folder;
    if (path.rfind("/tmp/", 0) == 0 && path.size() > 5)
        folder = "/tmp";
    else if (path.rfind("/var/tmp/", 0) == 0 && path.size() > 9)
        folder = "/var/tmp";
    else
        return false;
    if (path.find("/../") != std::string::npos || (path.size() >= 3 && path.compare(path.size() - 3, 3, "/..") == 0))
        return false;
    const char* base = cabinet_.tempFolders().hostFolder(folder.c_str());
    if (!base) return false;
    std::string file = std::string(base) + path.substr(folder.size());
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd >= 0) ::close(fd);
    return utimensat(AT_FDCWD, file.c_str(), nullptr, AT_SYMLINK_NOFOLLOW) == 0;
}

int32_t Shell::run(const char* const* argv, char* output, uint32_t capacity) {
    if (output && capacity) output[0] = 0;
    if (!argv || !argv[0] || argv[0][0] != '/') return -1;
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> v = toVector(argv);
    history_.push_back(v);
    Answer a = answerLocked(v);
    copyOut(a.output, output, capacity);
    return a.status;
}

int32_t Shell::start(const char* const* argv) {
    if (!argv || !argv[0] || argv[0][0] != '/') return -1;
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> v = toVector(argv);
    history_.push_back(v);
    answerLocked(v);
    return 0;
}

bool Shell::fileLocked(const std::string& path, std::string* contents) const {
    if (hidden_.count(path)) return false;
    auto it = files_.find(path);
    if (it != files_.end()) {
        if (contents) *contents = it->second;
        return true;
    }
    if (path == kResolvConf) {
        if (contents) {
            contents->clear();
            for (const std::string& ns : net_.nameservers) *contents += "nameserver " + ns + "\n";
        }
        return true;
    }
    // The cabinet's system files read by the system information.
    static const std::map<std::string, std::string> kSystemFiles = {
        {"/proc/sys/kernel/osrelease", "2.6.12-vorn\n"},
        {"/proc/meminfo", "MemTotal:       515384 kB\nMemFree:        301120 kB\nBuffers:         12004 kB\n"},
        {"/proc/pci",
         "PCI devices found:\n"
         "  Bus  0, device   0, function  0:\n"
         "    Host bridge: Intel Corporation 82865G/PE/P DRAM Controller/Host-Hub Interface (rev 2).\n"
         "  Bus  1, device   0, function  0:\n"
         "    VGA compatible controller: PCI 10de:0141 (nVidia Corporation) (rev 162).\n"
         "      IRQ 16.\n"},
        {"/proc/ide/hdb/capacity", "78165360\n"},
        {"/proc/ide/hdb/model", "HDS728040PLAT20\n"},
        {"/boot/version", "0102000A"},
    };
    if (auto f = kSystemFiles.find(path); f != kSystemFiles.end()) {
        if (contents) *contents = f->second;
        return true;
    }
    if (path == kDhcpCache && net_.dhcpClient && net_.lease) {
        if (contents) *contents = "";
        return true;
    }
    return false;
}

bool Shell::exists(const char* path) {
    if (!path) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    return fileLocked(path, nullptr);
}

int32_t Shell::readFile(const char* path, char* buffer, uint32_t capacity) {
    if (!buffer || capacity == 0) return -1;
    buffer[0] = 0;
    if (!path) return -1;
    std::lock_guard<std::mutex> lock(mutex_);
    std::string contents;
    if (!fileLocked(path, &contents)) return -1;
    return copyOut(contents, buffer, capacity);
}

namespace {

std::mutex g_runnerMutex;
Shell* g_activated = nullptr;
Shell* g_automatic = nullptr;
Cabinet* g_automaticCabinet = nullptr;
uint64_t g_automaticGeneration = 0;

}  // namespace

void Shell::activate(Shell* shell) {
    {
        std::lock_guard<std::mutex> lock(g_runnerMutex);
        g_activated = shell;
    }
    device::setRunnerSource(&Shell::activeRunner);
}

device::CommandRunner* Shell::activeRunner() {
    std::lock_guard<std::mutex> lock(g_runnerMutex);
    if (g_activated) return g_activated;
    Cabinet* cabinet = Cabinet::active();
    if (!cabinet) return nullptr;
    if (!g_automatic || g_automaticCabinet != cabinet || g_automaticGeneration != cabinet->generation()) {
        delete g_automatic;
        g_automatic = new Shell(*cabinet);
        g_automaticCabinet = cabinet;
        g_automaticGeneration = cabinet->generation();
    }
    // Without memory for a shell, a command simply cannot run.
    static class Refusing final : public device::CommandRunner {
        int32_t run(const char* const*, char* output, uint32_t capacity) override {
            if (output && capacity) output[0] = 0;
            return -1;
        }
        int32_t start(const char* const*) override { return -1; }
        bool exists(const char*) override { return false; }
        int32_t readFile(const char*, char* buffer, uint32_t capacity) override {
            if (buffer && capacity) buffer[0] = 0;
            return -1;
        }
    } refusing;
    if (!g_automatic) return &refusing;
    return g_automatic;
}

}  // namespace emu
