/*
 * Keeps waiting threads in a linked list behind the sentinel head_, in order of arrival. A wait
 * appends an item, gives up the lock, blocks on the item's event and removes the item once it
 * holds the lock again. Notifying sets events and leaves the list as it is.
 */
#include "runtime/thread/LockObject.h"

namespace quorin {

LockObject::LockObject() : head_{Event(false), _tagTHREAD_ID{}, nullptr}, last_(&head_), count_(0) {}

LockObject::~LockObject() {
    WaitItem* item = head_.next;
    while (item != nullptr) {
        WaitItem* next = item->next;
        delete item;
        item = next;
    }
}

LockObject::WaitItem* LockObject::addWaitItem(_tagTHREAD_ID id) {
    WaitItem* item = new WaitItem{Event(false), id, nullptr};
    if (item == nullptr) return nullptr;
    last_->next = item;
    last_ = item;
    ++count_;
    return item;
}

bool LockObject::wait(int32_t ms) {
    WaitItem* item = addWaitItem(getCurrentThreadID());
    // Without an item nothing could wake this thread.
    if (item == nullptr) return false;
    // A notify arriving between this leave and the event wait is kept, since the event stays
    // signalled until reset.
    section_.leave();
    bool result = item->event.wait(ms);
    section_.enter();
    deleteWaitItemsByThreadID(getCurrentThreadID());
    return result;
}

void LockObject::notify() {
    if (head_.next != nullptr) head_.next->event.set();
}

void LockObject::notifyAll() {
    for (WaitItem* item = head_.next; item != nullptr; item = item->next) item->event.set();
}

void LockObject::deleteWaitItemsByThreadID(_tagTHREAD_ID id) {
    WaitItem* prev = &head_;
    while (WaitItem* item = prev->next) {
        if (isEqualThreadID(item->id, id)) {
            prev->next = item->next;
            // Removing the tail item moves last_ back, or the next append would write into freed
            // memory.
            if (last_ == item) last_ = prev;
            --count_;
            delete item;
        } else {
            prev = item;
        }
    }
}

void LockObject::notifyWaitItemsByThreadID(_tagTHREAD_ID id) {
    for (WaitItem* item = head_.next; item != nullptr; item = item->next) {
        if (isEqualThreadID(item->id, id)) item->event.set();
    }
}

}  // namespace quorin
