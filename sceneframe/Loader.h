// KScene::Loader: the game's cache of whole files loaded in the background
// by name, advanced once a frame on the game thread just before the update
// phase. KScene::LoadItem is one file of it.
#pragma once

#include <map>
#include <string>

namespace corvell {
class File;
class VolumeXAF;
}  // namespace corvell

namespace KScene {

class LoadItem {
public:
    // Starts the load: in the background when async, else at once.
    LoadItem(const char* name, bool async);
    ~LoadItem();
    LoadItem(const LoadItem&) = delete;
    LoadItem& operator=(const LoadItem&) = delete;

    // True once the load has ended: loaded, never started (a file that
    // cannot be opened) or failed (stopped or in error). A failed load holds
    // no bytes; the first call that sees it names the file on standard error.
    bool isFinished() const;
    void* getData();
    const void* getData() const;
    unsigned getSize() const;
    corvell::File* getFile() const { return file_; }
    // Stopped (a read that failed) or in error (a decode that failed).
    bool hasFailed() const;

private:

    corvell::File* file_ = nullptr;
    void* data_ = nullptr;
    unsigned size_ = 0;
    std::string name_;
    mutable bool reported_ = false;
};

class Loader {
public:
    static void initialize();
    static void terminate();

    void exec();
    LoadItem* add(const char* name, bool async);
    void add(const char** names, int count, bool async);
    void remove(const char* name);
    void remove(const std::string& name);
    void remove(const char** names, int count);
    LoadItem* getItem(const std::string& name);
    const LoadItem* getItem(const std::string& name) const;
    LoadItem* getFinishedItem(const std::string& name);
    const LoadItem* getFinishedItem(const std::string& name) const;
    bool isFinished(const std::string& name);
    void* getData(const std::string& name);
    const void* getData(const std::string& name) const;
    unsigned getSize(const std::string& name);
    bool isAllFinished();

    // Says on standard error, once per file for the program's life, that a
    // resource file could not be used and why ("the read failed", ...).
    // Any thread.
    static void reportFailure(const char* name, const char* why);

    // ---- test hook ----
    // Told of every file a load item is made for: its name and whether it
    // could be opened. Unset (the default) it costs one test of a pointer.
    using AskObserver = void (*)(const char* name, bool found);
    static void setAskObserver(AskObserver observer) { askObserver_ = observer; }
    static AskObserver askObserver() { return askObserver_; }

    static Loader* instance_;

private:
    Loader();
    ~Loader();
    Loader(const Loader&) = delete;
    Loader& operator=(const Loader&) = delete;

    std::map<std::string, LoadItem*> pending_;
    std::map<std::string, LoadItem*> finished_;
    corvell::VolumeXAF* volume_ = nullptr;

    static inline AskObserver askObserver_ = nullptr;
};

}  // namespace KScene
