#include "tests/run/RunTree.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/src/serial/SerialTestSupport.h"
#include "tools/writers/FullResourceTree.h"
#include "tools/writers/SoundTree.h"

namespace runtest {

namespace {

namespace fs = std::filesystem;

// What the stamp holds: the program's own modification time, so that a
// rebuilt program (whose writers may have changed) writes the tree again.
std::string programStamp() {
    struct stat st{};
    if (stat("/proc/self/exe", &st) != 0) return "";
    return std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
}

std::string readStamp(const fs::path& file) {
    std::ifstream in(file);
    std::string s;
    std::getline(in, s);
    return s;
}

std::string write() {
    const std::string stamp = programStamp();
    const fs::path exe = fs::read_symlink("/proc/self/exe");
    const fs::path dir = exe.parent_path() / (exe.filename().string() + ".tree");
    const fs::path stampFile = dir.string() + ".stamp";
    // One process writes; the others wait on the lock, then find it written.
    const int lock = open((dir.string() + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
    if (lock < 0 || flock(lock, LOCK_EX) != 0) {
        if (lock >= 0) close(lock);
        return "";
    }
    std::string out = dir.string();
    if (stamp.empty() || readStamp(stampFile) != stamp) {
        std::error_code ec;
        fs::remove(stampFile, ec);
        fs::remove_all(dir, ec);
        fs::create_directories(dir, ec);
        serialtest::startObjectSystem();
        std::vector<std::string> files;
        std::string error;
        // No GL context in the test's process: the scene files at the version
        // that needs none.
        if (ec || !resourcetree::writeFull(dir.string(), nullptr, 0x04112905) ||
            !soundtree::write(dir.string(), &files, &error)) {
            std::fprintf(stderr, "the run's tree was not written: %s\n", error.c_str());
            out.clear();
        } else {
            std::ofstream(stampFile) << stamp << "\n";
        }
    }
    flock(lock, LOCK_UN);
    close(lock);
    return out;
}

}  // namespace

const std::string& runTree() {
    static const std::string dir = write();
    return dir;
}

}  // namespace runtest
