// corvell::RequestQueue: the load requests waiting for the file manager's read
// step, in priority order; the first is the one in service.
// corvell::CallbackWaitList: decoded files waiting for their callbacks.
// Both are used on the thread that drives the file manager only.
#pragma once

#include <cstdint>

#include "runtime/object/NonCopyable.h"

namespace corvell {

class File;

class RequestQueue : public pelorin::NonCopyable {
public:
    RequestQueue();
    // Files still queued are let go (their links cleared).
    virtual ~RequestQueue();

    // Appends; a request of lower priority value than the one before it
    // marks the queue for sorting.
    void addRequest(File* file);
    // Detaches the head and returns it; null when empty.
    File* removeRequest();
    // Detaches a file queued behind the head; the head is never removed here.
    void remove(File* file);
    // Orders the queue by ascending priority value, equal values keeping
    // their arrival order; a head in service stays first.
    void sort();
    // Orders the run from first up to, not including, end.
    void sortByPriority(File* end, File* first);
    void stopAll();
    void stopAllExceptHead();
    void removeAllExceptHead();

    File* getHead() const;
    bool isHead(const File* file) const { return file != nullptr && getHead() == file; }
    bool contains(const File* file) const;
    uint32_t getCount() const { return count; }
    // False when the list head could not be allocated.
    bool isValid() const { return placeholder != nullptr; }

private:
    void unlink(File* file);

    File* placeholder;
    uint32_t count;
    bool needsSort;
};

class CallbackWaitList : public pelorin::NonCopyable {
public:
    CallbackWaitList();
    virtual ~CallbackWaitList();

    void append(File* file);
    void remove(File* file);
    File* getFirst() const;
    // The file after this one; null at the end.
    File* getNext(const File* file) const;
    bool contains(const File* file) const;
    uint32_t getCount() const { return count; }
    bool isValid() const { return placeholder != nullptr; }

private:
    File* placeholder;
    File* last;
    uint32_t count;
};

}  // namespace corvell
