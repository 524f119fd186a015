/*
 * Answers commands and file reads from a model of the cabinet, so that only touch reaches the
 * host's file system. A command passes from run, start or launch into answerLocked, which tries
 * scripted answers, then the system tools, then a few fixed programs. File reads go through
 * fileLocked, where test overrides come before the model's own contents. One mutex covers the
 * whole model, and the methods ending in Locked expect it to be held. The static functions at the
 * end choose which shell the device layer gets.
 */
#include "emu/shell/Shell.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace emu {
namespace {

// Stops at the null terminator or after 64 arguments; a null argv gives an empty vector.
std::vector<std::string> toVector(const char* const* argv) {
    std::vector<std::string> v;
    for (uint32_t i = 0; argv && argv[i] && i < 64; ++i) v.emplace_back(argv[i]);
    return v;
}

// Cuts the text to leave room for the terminator and returns the length copied: "hello" with
// capacity 4 becomes "hel" and returns 3.
int32_t copyOut(const std::string& text, char* output, uint32_t capacity) {
    if (!output || capacity == 0) return 0;
    uint32_t n = static_cast<uint32_t>(text.size());
    if (n > capacity - 1) n = capacity - 1;
    std::memcpy(output, text.data(), n);
    output[n] = 0;
    return static_cast<int32_t>(n);
}

}  // namespace

// Only a reference is kept, so the cabinet must outlive the shell.
Shell::Shell(Cabinet& cabinet) : cabinet_(cabinet) {}

Shell::Network Shell::network(int interface) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return interface == 1 ? eth1_ : net_;
}

void Shell::setNetwork(const Network& network, int interface) {
    std::lock_guard<std::mutex> lock(mutex_);
    (interface == 1 ? eth1_ : net_) = network;
}

void Shell::script(const std::vector<std::string>& argv, int32_t status, const std::string& output) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The whole vector is the key, so one extra argument makes a script miss. Scripting the same
    // vector again replaces its answer.
    scripts_[argv] = Answer{status, output};
}

void Shell::unscript(const std::vector<std::string>& argv) {
    std::lock_guard<std::mutex> lock(mutex_);
    scripts_.erase(argv);
}

void Shell::setFile(const std::string& path, const std::string& contents) {
    std::lock_guard<std::mutex> lock(mutex_);
    files_[path] = contents;
    // fileLocked checks hidden_ first, so new contents would stay invisible without this.
    hidden_.erase(path);
}

void Shell::hideFile(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    files_.erase(path);
    hidden_.insert(path);
}

// Drops only the override: a file of the model shows its own contents again, and a hidden path
// stays hidden.
void Shell::removeFile(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    files_.erase(path);
}

std::vector<std::vector<std::string>> Shell::history() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return history_;
}

// Needs a non-empty argv, which the callers ensure by checking argv[0]. A scripted command returns
// before the model is touched, so scripting dhcpcd, for example, changes no lease.
Shell::Answer Shell::answerLocked(const std::vector<std::string>& argv) {
    auto scripted = scripts_.find(argv);
    if (scripted != scripts_.end()) return scripted->second;

    Answer system;
    if (systemLocked(argv, &system)) return system;

    const std::string& program = argv[0];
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

// Maps a path in one of the two temporary folders to its host folder: "/var/tmp/a" gives the
// folder "/var/tmp" and the rest "/a". The size tests refuse a bare "/tmp/" or "/var/tmp/".
bool Shell::touchLocked(const std::string& path) {
    std::string folder;
    if (path.rfind("/tmp/", 0) == 0 && path.size() > 5)
        folder = "/tmp";
    else if (path.rfind("/var/tmp/", 0) == 0 && path.size() > 9)
        folder = "/var/tmp";
    else
        return false;
    // A ".." component could lead out of the host folder, in the middle ("/tmp/../x") or at the
    // end ("/tmp/x/.."). A name that merely contains dots, such as "a..b", passes.
    if (path.find("/../") != std::string::npos || (path.size() >= 3 && path.compare(path.size() - 3, 3, "/..") == 0))
        return false;
    const char* base = cabinet_.tempFolders().hostFolder(folder.c_str());
    if (!base) return false;
    std::string file = std::string(base) + path.substr(folder.size());
    // Creates a missing file and leaves existing contents alone, as there is no O_TRUNC.
    // O_NOFOLLOW refuses a symbolic link as the last component, and O_NONBLOCK keeps a FIFO
    // without a reader from blocking the call.
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd >= 0) ::close(fd);
    // The result rests on setting the times, not on the open: a directory cannot be opened for
    // writing, yet can still be touched.
    return utimensat(AT_FDCWD, file.c_str(), nullptr, AT_SYMLINK_NOFOLLOW) == 0;
}

int32_t Shell::run(const char* const* argv, char* output, uint32_t capacity) {
    // Done before the checks, so a refused command also leaves an empty string.
    if (output && capacity) output[0] = 0;
    // Programs must be named by absolute path. A refused command does not enter the history.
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
    // The answer is dropped but its effects on the model stay. start() returns 0 even when the
    // command's own status is 127.
    answerLocked(v);
    return 0;
}

// Ids count up from 1, so they differ from the -1 of a refused launch. The status waits in
// launched_ until collect() takes it.
int32_t Shell::launch(const char* const* argv) {
    if (!argv || !argv[0] || argv[0][0] != '/') return -1;
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> v = toVector(argv);
    history_.push_back(v);
    // The command has run by the time it is collected.
    launched_[++nextLaunch_] = answerLocked(v).status;
    return nextLaunch_;
}

int32_t Shell::collect(int32_t id) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = launched_.find(id);
    if (it == launched_.end()) return -1;
    int32_t status = it->second;
    // Each id can be collected once; a second call gives -1, like an unknown id.
    launched_.erase(it);
    return status;
}

size_t Shell::pendingLaunches() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return launched_.size();
}

int32_t Shell::writeFile(const char* path, const char* data, uint32_t size) {
    // Null data is accepted only with size 0, which writes an empty file.
    if (!path || (!data && size)) return -1;
    std::lock_guard<std::mutex> lock(mutex_);
    if (std::string(path) != kResolvConf) return -1;
    std::string contents(data ? data : "", size);
    // The written text now hides the model's name servers, until removeFile() or a dhcpcd run for
    // eth0 without -R drops it.
    files_[path] = contents;
    hidden_.erase(path);
    writes_.emplace_back(path, contents);
    return 0;
}

std::vector<std::pair<std::string, std::string>> Shell::writes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return writes_;
}

int64_t Shell::hardwareClock() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return hardwareClock_;
}

// The order decides: hidden paths fail first, then overrides, then the model's files. A null
// contents asks only whether the file exists.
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
    // A lease cache exists only while that interface's client runs and holds a lease. Its presence
    // is the information; the contents are empty.
    if ((path == kDhcpCache && net_.dhcpClient && net_.lease) ||
        (path == kDhcpCacheEth1 && eth1_.dhcpClient && eth1_.lease)) {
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

// Returns the length copied, so an empty file gives 0 and a missing one -1.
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
        // Released before the device layer is called, so activeRunner() can take it even if asked
        // at once.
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
    // A new generation replaces the shell even when the cabinet pointer is unchanged. Scripts,
    // files and history of the old shell go with it, and pointers handed out for it must no longer
    // be used.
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
