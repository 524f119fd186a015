// Helpers of the file-access suites: a temporary directory of fixture files,
// LZW-packed fixtures made with the project's own writer, a volume that
// reports coded files, and a way to hold the manager's worker.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "device/kit/AdxFile.h"
#include "device/kit/Players.h"
#include "emu/kit/Kit.h"
#include "runtime/file/Decoder.h"
#include "runtime/file/File.h"
#include "runtime/file/FileAccessor.h"
#include "runtime/file/FileManager.h"
#include "runtime/file/RequestQueue.h"
#include "runtime/file/Volume.h"
#include "runtime/object/MemoryStream.h"
#include "runtime/object/StreamAdapterLZW.h"
#include "runtime/platform/Platform.h"
#include "runtime/thread/Event.h"
#include "runtime/thread/ThreadPool.h"

namespace filetest {

using Bytes = std::vector<uint8_t>;
using corvell::File;
using corvell::FileManager;

// Every wait of these suites gives up after this long with a failure, so
// that a regression fails instead of hanging.
constexpr int32_t kWaitLimitMs = 30000;

// Waits until the pool has run dry.
inline void drainPool(quorin::ThreadPool* pool) {
    if (!pool->waitDone(kWaitLimitMs)) ADD_FAILURE() << "the worker pool did not run dry";
}

// Spins until done() holds; false, with a failure, when it never does.
template <class Predicate>
bool spinUntil(Predicate done, const char* what) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitLimitMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "gave up waiting for " << what;
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

inline Bytes pattern(size_t n, uint32_t seed) {
    Bytes b(n);
    uint32_t s = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; ++i) {
        // Runs of repeats between noise: something LZW has work to do on.
        if ((i & 63) == 0) s = s * 1103515245u + 12345u;
        b[i] = static_cast<uint8_t>((s >> 16) + (i & 7));
    }
    return b;
}

// The whole stream the LZW writer produces, header included.
inline Bytes lzw(const Bytes& plain) {
    pelorin::MemoryStream sink;
    sink.initializeWriteBuffer(0);
    {
        pelorin::StreamAdapterLZW a;
        a.initialize(pelorin::Stream::STREAM_MODE_NONE);
        a.attach(&sink, false);
        a.initializeWrite();
        if (!plain.empty()) a.write(plain.data(), static_cast<uint32_t>(plain.size()));
    }
    const auto& w = sink.getWriteBuffer();
    return w.getSize() == 0 ? Bytes() : Bytes(w.getPtr(0), w.getPtr(0) + w.getSize());
}

// Files in a directory of their own, removed at the end.
class TempDir {
public:
    TempDir() {
        std::string t = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/corvell-XXXXXX";
        if (mkdtemp(t.data()) != nullptr) dir_ = t;
    }
    ~TempDir() {
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return dir_; }
    std::string write(const std::string& name, const Bytes& b) const {
        std::string p = dir_ + "/" + name;
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
        return p;
    }

private:
    std::string dir_;
};

// A volume over fixture files that reports whatever attributes a test gives
// it: the way to coded files without an archive. With a path set it looks
// like an archive volume to the kit wrappers.
class FixtureVolume : public corvell::Volume {
public:
    struct Entry {
        std::string file;
        File::ATTR_INFO attributes;
    };

    void add(const std::string& name, const std::string& file, File::ATTR_INFO a) { entries_[name] = {file, a}; }
    // A coded entry: LZW (or another kind) of the bytes in file, which holds
    // stored bytes; size is what decoding should give.
    void addCoded(const std::string& name, const std::string& file, int32_t kind, uint32_t size, uint32_t stored) {
        add(name, file, File::ATTR_INFO{0, kind, 0, size, stored});
    }
    void setArchivePath(const char* p) { setPath(p); }

    bool open(const char*, uint32_t) override { return true; }
    void close() override {}
    bool setCurrentDirectory(const char*) override { return false; }
    char* getCurrentDirectory(char*, int32_t) override { return nullptr; }
    corvell::FileAccessorADX* getAsyncAccessor(const char* p, File::ATTR_INFO* a) override { return make(p, a); }
    corvell::FileAccessorADX* createSyncAccessor(const char* p, File::ATTR_INFO* a) override { return make(p, a); }
    void closeAsyncAccessor(corvell::FileAccessorADX* accessor) override { delete accessor; }
    bool getFileAttribute(const char* p, File::ATTR_INFO* a) override {
        auto it = entries_.find(p);
        if (it == entries_.end()) return false;
        if (a != nullptr) *a = it->second.attributes;
        return true;
    }

private:
    corvell::FileAccessorADX* make(const char* p, File::ATTR_INFO* a) {
        auto it = entries_.find(p);
        if (it == entries_.end()) return nullptr;
        auto* accessor = new corvell::FileAccessorADX;
        if (!accessor->open(it->second.file.c_str(), nullptr, true)) {
            delete accessor;
            return nullptr;
        }
        if (a != nullptr) *a = it->second.attributes;
        return accessor;
    }

    std::map<std::string, Entry> entries_;
};

// Keeps the pool's only worker busy until released, so that a decode
// request waits in the pool's queue for as long as a test needs.
class WorkerHold {
public:
    explicit WorkerHold(quorin::ThreadPool* pool) : pool_(pool) {
        request_.function = [](void* p, quorin::WorkerThread*) {
            auto* self = static_cast<WorkerHold*>(p);
            self->held_.set();
            self->release_.wait(kWaitLimitMs);
        };
        request_.parameter = this;
        pool_->getRequestQueue()->enqueue(&request_);
        if (!held_.wait(kWaitLimitMs)) ADD_FAILURE() << "the worker was never held";
    }
    ~WorkerHold() { release(); }
    WorkerHold(const WorkerHold&) = delete;
    WorkerHold& operator=(const WorkerHold&) = delete;

    // Lets the worker go and waits until the pool has run dry.
    void release() {
        if (released_) return;
        released_ = true;
        release_.set();
        drainPool(pool_);
    }

private:
    quorin::ThreadPool* pool_;
    quorin::ThreadPoolRequest request_;
    quorin::Event held_;
    quorin::Event release_;
    bool released_ = false;
};

// Holds the manager's worker at a moment of a decode, found through the
// blocks it takes and gives back (kiv::Platform::malloc and free):
//  - AT_START: the first block taken once the decode runs, the LZW reader's
//    tables; nothing is read yet.
//  - AT_END: the first block given back once the decoder has its result, the
//    LZW reader's or the raw buffer of a file coded without compression. The
//    decode has then produced every byte and taken its last look at the
//    cancel flags, and has not yet published its result.
// The worker spins while held, so that it is on its way again within a
// moment of release. One hold at a time, made before the decode is requested
// and kept until the pool has run dry; the decoder must outlive it. The
// allocation hook it looks through is put in place before the manager starts
// its workers and taken away after they have ended.
class DecodeHold {
public:
    enum Moment { AT_START, AT_END };

    static void installHook() {
        shared().previousHook = kiv::Platform::_pAllocationHook;
        kiv::Platform::_pAllocationHook = &DecodeHold::onBlock;
    }
    static void removeHook() { kiv::Platform::_pAllocationHook = shared().previousHook; }

    DecodeHold(const corvell::Decoder* decoder, Moment moment) {
        Shared& s = shared();
        std::lock_guard<std::mutex> lock(s.mutex);
        s.decoder = decoder;
        s.moment = moment;
        s.caller = std::this_thread::get_id();
        s.taken = false;
        s.reached.store(false);
        s.released.store(false);
        s.left.store(false);
        s.armed = true;
    }
    ~DecodeHold() {
        Shared& s = shared();
        release();
        // The worker may still be on its way out of onBlock.
        if (s.reached.load()) spinUntil([&s] { return s.left.load(); }, "the worker to leave the hold");
        std::lock_guard<std::mutex> lock(s.mutex);
        s.armed = false;
    }
    DecodeHold(const DecodeHold&) = delete;
    DecodeHold& operator=(const DecodeHold&) = delete;

    // Waits until the worker is held.
    bool waitHeld() const {
        return spinUntil([] { return shared().reached.load(std::memory_order_acquire); }, "the decode to be held");
    }
    void release() { shared().released.store(true, std::memory_order_release); }

private:
    struct Shared {
        kiv::Platform::AllocationHook previousHook = nullptr;
        // Guards the fields up to taken.
        std::mutex mutex;
        bool armed = false;
        const corvell::Decoder* decoder = nullptr;
        Moment moment = AT_END;
        std::thread::id caller;
        bool taken = false;
        std::atomic<bool> reached{false};
        std::atomic<bool> released{false};
        std::atomic<bool> left{false};
    };
    static Shared& shared() {
        static Shared s;
        return s;
    }

    static void onBlock(int delta) {
        Shared& s = shared();
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            if (!s.armed || s.taken || std::this_thread::get_id() == s.caller) return;
            // Blocks the worker takes and gives back on its way to the
            // decode are not the moment.
            const int32_t state = s.decoder->getState();
            s.taken = s.moment == AT_START ? delta > 0 && state == corvell::Decoder::DECODE_RUNNING
                                           : delta < 0 && state >= corvell::Decoder::DECODE_DONE;
            if (!s.taken) return;
        }
        s.reached.store(true, std::memory_order_release);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitLimitMs);
        while (!s.released.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < deadline) {
        }
        s.left.store(true);
    }
};

// A file manager with one worker of its own and a fixture volume "pak".
class ManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir.path().empty());
        emu::kit::reset();
        manager = FileManager::create(nullptr, 1);
        ASSERT_NE(manager, nullptr);
        ASSERT_TRUE(manager->registerVolume(&pak, "pak"));
    }
    void TearDown() override {
        if (FileManager::_pInstance != nullptr) {
            FileManager::_pInstance->unregisterVolume("pak");
            FileManager::destroy();
        }
    }

    quorin::ThreadPool* pool() const { return manager->getThreadPool(); }
    // One frame: the manager's step, then every decode it started runs out.
    void frame() {
        manager->execute();
        drainPool(pool());
    }
    // A fixture with its LZW form on "pak:<name>".
    Bytes addLzw(const std::string& name, const Bytes& plain) {
        Bytes packed = lzw(plain);
        pak.addCoded(name, dir.write(name, packed), 1, static_cast<uint32_t>(plain.size()),
                     static_cast<uint32_t>(packed.size()));
        return packed;
    }
    // A fixture on "pak:<name>" stored as it is but reported encrypted: a
    // coded file that the decoder copies without decompressing.
    void addRawCoded(const std::string& name, const Bytes& plain) {
        pak.add(name, dir.write(name, plain),
                File::ATTR_INFO{1, 0, 0, static_cast<uint32_t>(plain.size()), static_cast<uint32_t>(plain.size())});
    }

    TempDir dir;
    FixtureVolume pak;
    FileManager* manager = nullptr;
};

// What one callback saw.
struct CallbackLog {
    struct Call {
        void* data;
        int32_t size;
        void* user;
        std::thread::id thread;
        int32_t stateInCallback;
    };
    std::vector<Call> calls;
    // When set, the callback closes this file.
    File* closeInCallback = nullptr;
    // When set, the callback reports the state of this file.
    File* watched = nullptr;

    static void record(void* data, int32_t size, void* user) {
        auto* log = static_cast<CallbackLog*>(user);
        log->calls.push_back({data, size, user, std::this_thread::get_id(),
                              log->watched != nullptr ? log->watched->getState() : -1});
        if (log->closeInCallback != nullptr) log->closeInCallback->close();
    }
};

// Callbacks that note which request finished, in order.
struct ServiceOrder {
    struct Tag {
        ServiceOrder* order;
        int id;
    };
    std::vector<int> ids;
    std::vector<Tag> tags;

    explicit ServiceOrder(int n) {
        for (int i = 0; i < n; ++i) tags.push_back({this, i});
    }
    void* user(int id) { return &tags[static_cast<size_t>(id)]; }
    static void record(void*, int32_t, void* user) {
        auto* tag = static_cast<Tag*>(user);
        tag->order->ids.push_back(tag->id);
    }
};

}  // namespace filetest
