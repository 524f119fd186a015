/*
 * Keeps files in circular doubly linked lists threaded through the files' own next and previous
 * links, with a placeholder node standing for both ends so that linking needs no special case for
 * an empty list. The two lists share those links, so a file can be in one of them at a time; its
 * listed field says which, and adding a file that is already listed does nothing. Requests are
 * appended first and ordered later by sort, which leaves a head in service where it is.
 */
#include "runtime/file/RequestQueue.h"

#include "runtime/file/File.h"

namespace corvell {

RequestQueue::RequestQueue() : placeholder(new File), count(0), needsSort(false) {
    if (placeholder == nullptr) return;
    placeholder->next = placeholder;
    placeholder->previous = placeholder;
}

RequestQueue::~RequestQueue() {
    if (placeholder == nullptr) return;
    while (removeRequest() != nullptr) {
    }
    placeholder->next = placeholder->previous = nullptr;
    delete placeholder;
}

File* RequestQueue::getHead() const { return count > 0 ? placeholder->next : nullptr; }

bool RequestQueue::contains(const File* file) const {
    return file != nullptr && file->listed == File::LIST_REQUESTS;
}

// Expects a listed file: both neighbours are joined before its links are cleared. Resetting listed
// is what lets the file be added to a list again.
void RequestQueue::unlink(File* file) {
    file->previous->next = file->next;
    file->next->previous = file->previous;
    file->next = file->previous = nullptr;
    file->listed = File::LIST_NONE;
    --count;
}

void RequestQueue::addRequest(File* file) {
    if (placeholder == nullptr || file == nullptr || file->listed != File::LIST_NONE) return;
    File* before = placeholder->previous;
    file->previous = before;
    file->next = placeholder;
    before->next = file;
    placeholder->previous = file;
    file->listed = File::LIST_REQUESTS;
    ++count;
    // Comparing with the last file is enough, because a queue that was in order stays so unless
    // the newcomer has a lower value than the tail.
    if (before != placeholder && file->priority < before->priority) needsSort = true;
}

File* RequestQueue::removeRequest() {
    if (count == 0) return nullptr;
    File* head = placeholder->next;
    unlink(head);
    return head;
}

void RequestQueue::remove(File* file) {
    if (!contains(file) || isHead(file)) return;
    unlink(file);
}

void RequestQueue::sort() {
    if (needsSort && count > 1) {
        File* first = placeholder->next;
        int32_t s = first->getState();
        if (s >= File::STATE_READING && s <= File::STATE_CALLBACK) first = first->next;
        if (first != placeholder) sortByPriority(placeholder, first);
    }
    needsSort = false;
}

// A stable insertion sort. Priorities 3, 1, 2 become 1, 3, 2 and then 1, 2, 3; passing over equal
// values keeps their arrival order.
void RequestQueue::sortByPriority(File* end, File* first) {
    if (first == nullptr || first == end) return;
    // The run is told by the file before it, which no move changes.
    File* before = first->previous;
    File* f = first->next;
    while (f != end) {
        // Taken before f moves, since its next link then points into the sorted part.
        File* following = f->next;
        File* g = before->next;
        while (g != f && g->priority <= f->priority) g = g->next;
        if (g != f) {
            f->previous->next = f->next;
            f->next->previous = f->previous;
            f->previous = g->previous;
            f->next = g;
            g->previous->next = f;
            g->previous = f;
        }
        f = following;
    }
}

void RequestQueue::stopAll() {
    if (count == 0) return;
    // The next file is fetched before stop is called, so the walk does not rely on the links of a
    // file already stopped.
    for (File* f = placeholder->next; f != placeholder;) {
        File* following = f->next;
        f->stop();
        f = following;
    }
}

void RequestQueue::stopAllExceptHead() {
    if (count < 2) return;
    for (File* f = placeholder->next->next; f != placeholder;) {
        File* following = f->next;
        f->stop();
        f = following;
    }
}

void RequestQueue::removeAllExceptHead() {
    while (count > 1) unlink(placeholder->previous);
}

CallbackWaitList::CallbackWaitList() : placeholder(new File), last(nullptr), count(0) {
    if (placeholder == nullptr) return;
    placeholder->next = placeholder;
    placeholder->previous = placeholder;
    last = placeholder;
}

CallbackWaitList::~CallbackWaitList() {
    if (placeholder == nullptr) return;
    while (count > 0) remove(placeholder->next);
    placeholder->next = placeholder->previous = nullptr;
    delete placeholder;
}

File* CallbackWaitList::getFirst() const { return count > 0 ? placeholder->next : nullptr; }

// Returns null for a file no longer in the list, so a caller that removes files while walking must
// ask for the next one first.
File* CallbackWaitList::getNext(const File* file) const {
    if (!contains(file) || file->next == placeholder) return nullptr;
    return file->next;
}

bool CallbackWaitList::contains(const File* file) const {
    return file != nullptr && file->listed == File::LIST_CALLBACKS;
}

void CallbackWaitList::append(File* file) {
    if (placeholder == nullptr || file == nullptr || file->listed != File::LIST_NONE) return;
    file->previous = last;
    file->next = placeholder;
    last->next = file;
    placeholder->previous = file;
    last = file;
    file->listed = File::LIST_CALLBACKS;
    ++count;
}

void CallbackWaitList::remove(File* file) {
    if (!contains(file)) return;
    file->previous->next = file->next;
    file->next->previous = file->previous;
    // Must precede clearing the links. When the list empties, last falls back to the placeholder,
    // which the next append builds on.
    if (last == file) last = file->previous;
    file->next = file->previous = nullptr;
    file->listed = File::LIST_NONE;
    --count;
}

}  // namespace corvell
