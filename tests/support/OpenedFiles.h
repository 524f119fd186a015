// Files opened under a folder from now on, as any process opens them:
// inotify's open events on every folder of the tree (folders made later are
// not watched). Failed opens are not seen.
//
//     testsupport::OpenedFiles opened(dir);
//     ... run what reads the files ...
//     const std::set<std::string>& seen = opened.read();   // "resource/..."
#pragma once

#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace testsupport {

class OpenedFiles {
public:
    explicit OpenedFiles(const std::string& root) : root_(root), fd_(inotify_init1(IN_NONBLOCK)) {
        if (fd_ < 0) return;
        watch(root);
        for (const auto& e : std::filesystem::recursive_directory_iterator(root))
            if (e.is_directory()) watch(e.path().string());
    }
    ~OpenedFiles() {
        if (fd_ >= 0) close(fd_);
    }
    bool ok() const { return fd_ >= 0 && !folders_.empty(); }
    // Relative paths of the files opened so far.
    const std::set<std::string>& read() {
        alignas(inotify_event) char buffer[1 << 16];
        for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;)
            for (char* p = buffer; p < buffer + n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(p);
                p += sizeof(inotify_event) + e->len;
                if ((e->mask & IN_ISDIR) != 0 || e->len == 0 || !folders_.count(e->wd)) continue;
                opened_.insert(folders_[e->wd] + e->name);
            }
        return opened_;
    }

private:
    void watch(const std::string& dir) {
        const int wd = inotify_add_watch(fd_, dir.c_str(), IN_OPEN);
        if (wd < 0) return;
        std::string rel = std::filesystem::relative(dir, root_).generic_string();
        folders_[wd] = rel == "." ? "" : rel + "/";
    }
    std::string root_;
    int fd_;
    std::map<int, std::string> folders_;
    std::set<std::string> opened_;
};

}  // namespace testsupport
