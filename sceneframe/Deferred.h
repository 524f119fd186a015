// KScene::Deferred<X>: the deferred creation and deletion of a GL-backed
// engine object. The game thread makes and drops objects at any time, but GL
// work belongs to the main thread and an object that a queued draw still
// names must outlive the render that uses it. So the game thread queues, and
// the class's manager run on the main thread (inside the framework's execute
// lock, once a frame) does the creation work and deletes what was dropped
// two runs earlier.
//
// A member class derives from Deferred<X>. When it has creation work it
// defines `static bool createWork(X*)` (true: done, leave the queue; false:
// not ready, stay queued for the next run). A class with a queueing lock of
// its own specialises DeferredLock<X>.
#pragma once

#include <algorithm>
#include <utility>
#include <vector>

#include "sceneframe/Framework.h"

namespace KScene {

template <class X>
struct DeferredLock {
    static void enter() { Framework::lockExecute(); }
    static void leave() { Framework::unlockExecute(); }
};

template <class X>
class Deferred {
public:
    using Lock = DeferredLock<X>;

    // The lists, empty. Called once by the framework's construction.
    static void initializeManager() {
        Lock::enter();
        if (create_list_ == nullptr) create_list_ = new std::vector<X*>;
        if (destroy_wait_list_ == nullptr) destroy_wait_list_ = new std::vector<X*>;
        if (destroy_list_ == nullptr) destroy_list_ = new std::vector<X*>;
        Lock::leave();
    }

    // One manager run (main thread).
    static void executeManager() {
        Lock::enter();
        if (create_list_ != nullptr) runCreation();
        if (destroy_list_ != nullptr) {
            // A deletion may drop further objects: they go to the wait list,
            // which this walk does not reach.
            for (size_t i = 0; i < destroy_list_->size(); ++i) {
                X* p = (*destroy_list_)[i];
                (*destroy_list_)[i] = nullptr;
                delete p;
            }
            destroy_list_->clear();
            std::swap(destroy_list_, destroy_wait_list_);
        }
        Lock::leave();
    }

    // Two runs, which carry out every pending creation and delete all that
    // was queued, then the lists go. Queueing after this deletes at once.
    static void terminateManager() {
        Lock::enter();
        executeManager();
        executeManager();
        delete create_list_;
        delete destroy_wait_list_;
        delete destroy_list_;
        create_list_ = nullptr;
        destroy_wait_list_ = nullptr;
        destroy_list_ = nullptr;
        Lock::leave();
    }

    // Queues p for deletion and clears the caller's pointer at once.
    static void destroy(X*& p) {
        if (p == nullptr) return;
        X* object = p;
        p = nullptr;
        Lock::enter();
        if (destroy_wait_list_ == nullptr) {
            // The manager is gone (shutdown frees some objects after it):
            // nothing would ever delete a queued object.
            Lock::leave();
            delete object;
            return;
        }
        destroy_wait_list_->push_back(object);
        Lock::leave();
    }

    static bool isManagerAlive() {
        Lock::enter();
        bool alive = destroy_wait_list_ != nullptr;
        Lock::leave();
        return alive;
    }

protected:
    // Queues the object's creation work (at the front when asked); without
    // a manager the work is done at once on the calling thread.
    static void queueCreate(X* p, bool front = false) {
        Lock::enter();
        if (create_list_ != nullptr) {
            create_list_->insert(front ? create_list_->begin() : create_list_->end(), p);
            Lock::leave();
            return;
        }
        Lock::leave();
        X::createWork(p);
    }

    // Takes the object out of the creation queue when it is still there.
    static void unqueueCreate(X* p) {
        Lock::enter();
        if (create_list_ != nullptr) create_list_->erase(std::remove(create_list_->begin(), create_list_->end(), p), create_list_->end());
        Lock::leave();
    }

private:
    static void runCreation() {
        if constexpr (requires(X* p) { X::createWork(p); }) {
            // Entries in queue order; the ones not ready stay for the next run.
            std::vector<X*> waiting;
            std::vector<X*> queued;
            queued.swap(*create_list_);
            for (X* p : queued) {
                if (!X::createWork(p)) waiting.push_back(p);
            }
            // Work queued during this run stays behind the entries still waiting.
            waiting.insert(waiting.end(), create_list_->begin(), create_list_->end());
            create_list_->swap(waiting);
        } else {
            create_list_->clear();
        }
    }

    static inline std::vector<X*>* create_list_ = nullptr;
    static inline std::vector<X*>* destroy_wait_list_ = nullptr;
    static inline std::vector<X*>* destroy_list_ = nullptr;
};

}  // namespace KScene
