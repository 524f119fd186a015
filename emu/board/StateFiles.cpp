/*
 * Opens, reads, replaces and memory-maps files of one directory, and refuses what is not the
 * expected kind of thing with a message in why. openChecked is the common way in for reading and
 * mapping: it opens without following a link at the last path step and checks the open descriptor.
 * New content is made under a temporary name and then given its real one, by link for mapped
 * memories, which must not replace anything, and by rename for text files, which must. Callers of
 * openStateFile close the descriptor, and callers of mapStateMemory release the mapping with
 * unmapStateMemory.
 */
#include "emu/board/StateFiles.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace emu {
namespace {

std::string failed(const char* what, const char* name, int error) {
    return std::string("cannot ") + what + " " + name + ": " + std::strerror(error);
}

void say(std::string* why, std::string text) {
    if (why) *why = std::move(text);
}

// Why what stat describes cannot stand at name; empty when it can.
std::string unusable(const StateEntry& e, const struct stat& st) {
    std::string name = e.name;
    if (S_ISLNK(st.st_mode)) return name + " is a symbolic link";
    if (e.kind == StateEntry::kFolder) return S_ISDIR(st.st_mode) ? "" : name + " is not a folder";
    if (!S_ISREG(st.st_mode)) return name + " is not a regular file";
    if (e.kind != StateEntry::kMemory) return "";
    // Writes through the mapping would also change the file under its other name.
    if (st.st_nlink != 1) return name + " has other names (hard links)";
    // The size must be exact, as touching a mapped page that lies wholly past the end of the file
    // raises SIGBUS.
    if (static_cast<uint64_t>(st.st_size) != e.size)
        return name + " is " + std::to_string(st.st_size) + " bytes, not " + std::to_string(e.size);
    return "";
}

// A file opened without following a link, checked through its descriptor.
int openChecked(const std::string& path, const StateEntry& e, int flags, std::string* why, bool* missing) {
    *missing = false;
    // O_NONBLOCK keeps the open from hanging on a FIFO with no writer; the type check below then
    // refuses it.
    int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        int error = errno;
        *missing = error == ENOENT;
        if (error == ELOOP)
            say(why, std::string(e.name) + " is a symbolic link");
        else if (!*missing)
            say(why, failed("open", e.name, error));
        return -1;
    }
    struct stat st;
    // fstat looks at the file that was opened, so something else taking the name meanwhile cannot
    // change the verdict.
    std::string bad = fstat(fd, &st) == 0 ? unusable(e, st) : failed("look at", e.name, errno);
    if (!bad.empty()) {
        ::close(fd);
        say(why, std::move(bad));
        return -1;
    }
    return fd;
}

uint8_t* mapDescriptor(int fd, uint32_t size) {
    // MAP_SHARED carries writes to the file, and the mapping stays valid after fd is closed, which
    // both callers rely on.
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    return p == MAP_FAILED ? nullptr : static_cast<uint8_t*>(p);
}

// Makes dir/name afresh, whole before it gets its name. raced is set when
// something took the name meanwhile.
uint8_t* createMemory(const std::string& path, const char* name, uint32_t size, uint8_t fill, std::string* why,
                      void (*prepare)(uint8_t*), bool* raced) {
    *raced = false;
    std::string temp = path + ".XXXXXX";
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        say(why, failed("create", name, errno));
        return nullptr;
    }
    uint8_t* p = ftruncate(fd, size) == 0 ? mapDescriptor(fd, size) : nullptr;
    int error = errno;
    if (p) {
        // ftruncate has already filled the new length with zeros, so only another fill needs
        // writing.
        if (fill != 0) std::memset(p, fill, size);
        if (prepare) prepare(p);
        // link fails with EEXIST if the name is taken, where rename would replace the other file.
        // Removing the temporary name below brings the link count back to 1, which unusable
        // demands at the next open.
        if (link(temp.c_str(), path.c_str()) != 0) {
            error = errno;
            munmap(p, size);
            p = nullptr;
        }
    }
    ::unlink(temp.c_str());
    ::close(fd);
    if (!p) {
        *raced = error == EEXIST;
        say(why, failed("create", name, error));
    }
    return p;
}

}  // namespace

std::string checkStateEntry(const std::string& dir, const StateEntry& entry, bool* exists) {
    struct stat st;
    if (lstat((dir + "/" + entry.name).c_str(), &st) != 0) {
        *exists = false;
        return errno == ENOENT ? "" : failed("look at", entry.name, errno);
    }
    *exists = true;
    return unusable(entry, st);
}

uint8_t* mapStateMemory(const std::string& dir, const char* name, uint32_t size, uint8_t fill, std::string* why,
                        void (*prepare)(uint8_t*)) {
    const StateEntry e{name, StateEntry::kMemory, size};
    std::string path = dir + "/" + name;
    // A second round only when another process made the file between the
    // two steps of the first.
    for (int round = 0; round < 2; ++round) {
        bool missing = false;
        int fd = openChecked(path, e, O_RDWR, why, &missing);
        if (fd >= 0) {
            uint8_t* p = mapDescriptor(fd, size);
            if (!p) say(why, failed("map", name, errno));
            ::close(fd);
            return p;
        }
        if (!missing) return nullptr;
        bool raced = false;
        uint8_t* p = createMemory(path, name, size, fill, why, prepare, &raced);
        if (p || !raced) return p;
    }
    return nullptr;
}

void unmapStateMemory(uint8_t*& memory, uint32_t size) {
    if (!memory) return;
    msync(memory, size, MS_SYNC);
    munmap(memory, size);
    memory = nullptr;
}

int openStateFile(const std::string& dir, const char* name, std::string* why, bool* missing) {
    return openChecked(dir + "/" + name, StateEntry{name, StateEntry::kFile, 0}, O_RDONLY, why, missing);
}

StateRead readStateFile(const std::string& dir, const char* name, uint32_t limit, std::string* out,
                        std::string* why) {
    out->clear();
    bool missing = false;
    int fd = openStateFile(dir, name, why, &missing);
    if (fd < 0) return missing ? StateRead::kMissing : StateRead::kRefused;
    StateRead result = StateRead::kRead;
    char buf[4096];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof(buf));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            say(why, failed("read", name, errno));
            result = StateRead::kRefused;
            break;
        }
        if (n == 0) break;
        out->append(buf, static_cast<size_t>(n));
        // A file of exactly limit bytes is still whole; one byte more makes it kCut. At most one
        // buffer of 4096 bytes is held beyond the limit before the cut.
        if (out->size() > limit) {
            out->resize(limit);
            result = StateRead::kCut;
            break;
        }
    }
    ::close(fd);
    return result;
}

bool replaceStateFile(const std::string& dir, const char* name, const char* temp, const std::string& text,
                      std::string* why) {
    std::string path = dir + "/" + name;
    std::string tempPath = dir + "/" + temp;
    // O_EXCL makes sure the text goes into a file created here and not into one that was already
    // there.
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::open(tempPath.c_str(), flags, 0644);
    if (fd < 0 && errno == EEXIST) {
        // Left over from a run that ended between writing and renaming.
        bool exists = false;
        std::string bad = checkStateEntry(dir, StateEntry{temp, StateEntry::kFile, 0}, &exists);
        if (!bad.empty()) {
            say(why, std::move(bad));
            return false;
        }
        // ENOENT means the leftover went away since the check, which serves just as well.
        if (::unlink(tempPath.c_str()) == 0 || errno == ENOENT) fd = ::open(tempPath.c_str(), flags, 0644);
    }
    if (fd < 0) {
        say(why, failed("create", temp, errno));
        return false;
    }
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    int error = ok ? 0 : errno;
    // Some file systems report a failed write only at close, so the rename waits for its result.
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        say(why, failed("write", temp, error == 0 ? EIO : error));
    } else if (::rename(tempPath.c_str(), path.c_str()) != 0) {
        say(why, failed("replace", name, errno));
        ok = false;
    }
    if (!ok) ::unlink(tempPath.c_str());
    return ok;
}

}  // namespace emu
