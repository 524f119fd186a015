/*
 * Loads whole files by name and keeps them until they are removed. A name asked for becomes a
 * LoadItem in the pending map; exec advances the file manager and moves items whose load has ended
 * to the finished map, where the data and size lookups find them. A name is in at most one of the
 * two maps, because add searches both before it makes an item. The loader owns its items, so
 * callers only borrow the pointers.
 */
#include "sceneframe/Loader.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>

#include "runtime/file/File.h"
#include "runtime/file/FileManager.h"
#include "runtime/file/VolumeXAF.h"
#include "src/scene/Debug.h"
#include "src/system/System.h"

namespace KScene {

namespace {

constexpr uint32_t kLoadPriority = 50;
constexpr uint32_t kWorkersWithoutPool = 3;

// Guards the set of names already reported, since failures may be reported from several threads.
std::mutex g_reportedLock;
std::set<std::string>& reported() {
    static std::set<std::string> names;
    return names;
}

}  // namespace

// ---- LoadItem -----------------------------------------------------------------

LoadItem::LoadItem(const char* name, bool async) : file_(corvell::File::create()), name_(name != nullptr ? name : "") {
    bool started = async ? file_->loadAutoRequest(name, nullptr, this, kLoadPriority) : file_->loadAuto(name);
    if (!started) _sDebug::putConsole("LoadItem::LoadItem() : can't open file: %s", name);
    if (Loader::AskObserver observer = Loader::askObserver()) observer(name_.c_str(), started);
}

// While there is a file, the bytes are reached through it and go with it; data_ is freed only for
// an item without one.
LoadItem::~LoadItem() {
    if (file_ != nullptr) {
        corvell::File::destroy(file_);
    } else {
        std::free(data_);
    }
}

// A read that fails leaves its file stopped, a decode that fails in error;
// nothing restarts either.
bool LoadItem::hasFailed() const {
    if (file_ == nullptr) return false;
    int32_t state = file_->getState();
    return state == corvell::File::STATE_STOPPED || state == corvell::File::STATE_ERROR;
}

bool LoadItem::isFinished() const {
    if (file_ == nullptr) return true;
    int32_t state = file_->getState();
    if (state == corvell::File::STATE_CLOSED || state == corvell::File::STATE_LOADED ||
        state == corvell::File::STATE_RAW_KEPT)
        return true;
    // A failed load is over too: waiting for it would never end. A file that
    // cannot be opened is no failure of its own: the screens that wait for
    // it show that it is missing.
    if (!hasFailed()) return false;
    // The flag is mutable so that this const query can report once, however often it is polled.
    if (!reported_) {
        reported_ = true;
        Loader::reportFailure(name_.c_str(), state == corvell::File::STATE_ERROR ? "its contents could not be decoded"
                                                                                 : "the read failed");
    }
    return true;
}

// A failed load gives null even if its file still has a buffer, so half-read or undecoded bytes
// are not handed out.
void* LoadItem::getData() {
    if (file_ == nullptr) return data_;
    return hasFailed() ? nullptr : file_->getData();
}

const void* LoadItem::getData() const { return const_cast<LoadItem*>(this)->getData(); }

unsigned LoadItem::getSize() const {
    if (file_ == nullptr) return size_;
    return hasFailed() ? 0 : file_->getSize();
}

// ---- Loader ---------------------------------------------------------------------

Loader* Loader::instance_ = nullptr;

Loader::Loader() : volume_(corvell::VolumeXAF::create()) {
    corvell::FileManager::create(_sSystem::pThreadPool, kWorkersWithoutPool);
}

// Undoes the constructor in reverse: the manager is stopped and destroyed before the items whose
// files it was loading, and the volume, created first, goes last.
Loader::~Loader() {
    if (corvell::FileManager* manager = corvell::FileManager::_pInstance) manager->stopAll();
    corvell::FileManager::destroy();
    for (auto& [name, item] : pending_) delete item;
    pending_.clear();
    for (auto& [name, item] : finished_) delete item;
    finished_.clear();
    corvell::VolumeXAF::destroy(volume_);
}

void Loader::initialize() {
    if (instance_ == nullptr) instance_ = new Loader;
}

void Loader::terminate() {
    delete instance_;
    instance_ = nullptr;
}

void Loader::reportFailure(const char* name, const char* why) {
    if (name == nullptr) return;
    std::lock_guard<std::mutex> lock(g_reportedLock);
    // Only the name is the key, so a second failure of the same file stays silent even when its
    // reason differs.
    if (!reported().insert(name).second) return;
    std::fprintf(stderr, "%s: cannot load \"%s\": %s\n", program_invocation_short_name, name,
                 why != nullptr ? why : "unknown failure");
}

void Loader::exec() {
    // The manager runs before the scan, so a load that it completes here can move to the finished
    // map in the same call.
    if (corvell::FileManager* manager = corvell::FileManager::_pInstance) manager->execute();
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->second->isFinished()) {
            // Only the pointer changes maps, so an item returned by add stays valid through the
            // move.
            finished_.emplace(it->first, it->second);
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
}

// A known name returns its existing item, whatever async says, and that includes a failed one: to
// try a file again, remove it first. Even a load made at once starts out pending, so after
// add("a", false) the lookup getData("a") gives null until the next exec.
LoadItem* Loader::add(const char* name, bool async) {
    if (name == nullptr) return nullptr;
    std::string key(name);
    if (auto it = finished_.find(key); it != finished_.end()) return it->second;
    if (auto it = pending_.find(key); it != pending_.end()) return it->second;
    LoadItem* item = new LoadItem(name, async);
    pending_.emplace(key, item);
    return item;
}

void Loader::add(const char** names, int count, bool async) {
    if (names == nullptr) return;
    for (int i = 0; i < count; ++i) add(names[i], async);
}

// Deletes the item even while it is pending, so pointers to it and to its data must be dropped
// before the call.
void Loader::remove(const std::string& name) {
    for (auto* map : {&finished_, &pending_}) {
        if (auto it = map->find(name); it != map->end()) {
            delete it->second;
            map->erase(it);
        }
    }
}

void Loader::remove(const char* name) {
    if (name != nullptr) remove(std::string(name));
}

void Loader::remove(const char** names, int count) {
    if (names == nullptr) return;
    for (int i = 0; i < count; ++i) remove(names[i]);
}

const LoadItem* Loader::getItem(const std::string& name) const {
    if (auto it = finished_.find(name); it != finished_.end()) return it->second;
    if (auto it = pending_.find(name); it != pending_.end()) return it->second;
    return nullptr;
}

LoadItem* Loader::getItem(const std::string& name) {
    return const_cast<LoadItem*>(static_cast<const Loader*>(this)->getItem(name));
}

const LoadItem* Loader::getFinishedItem(const std::string& name) const {
    auto it = finished_.find(name);
    return it != finished_.end() ? it->second : nullptr;
}

LoadItem* Loader::getFinishedItem(const std::string& name) {
    return const_cast<LoadItem*>(static_cast<const Loader*>(this)->getFinishedItem(name));
}

// True for a failed load as well, so a caller must still check getData for null.
bool Loader::isFinished(const std::string& name) { return finished_.count(name) != 0; }

const void* Loader::getData(const std::string& name) const {
    const LoadItem* item = getFinishedItem(name);
    return item != nullptr ? item->getData() : nullptr;
}

void* Loader::getData(const std::string& name) {
    LoadItem* item = getFinishedItem(name);
    return item != nullptr ? item->getData() : nullptr;
}

unsigned Loader::getSize(const std::string& name) {
    const LoadItem* item = getFinishedItem(name);
    return item != nullptr ? item->getSize() : 0;
}

// Also true when nothing was ever added; a new name makes it false until an exec finds its load
// ended.
bool Loader::isAllFinished() { return pending_.empty(); }

}  // namespace KScene
