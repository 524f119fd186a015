/*
 * Builds identity records from pthread_self and compares them by handle through pthread_equal,
 * since pthread_t is opaque.
 */
#include "runtime/thread/ThreadID.h"

namespace quorin {

_tagTHREAD_ID getCurrentThreadID() {
    _tagTHREAD_ID id;
    id.handle = pthread_self();
    id.valid = true;
    return id;
}

bool isEqualThreadID(const _tagTHREAD_ID& a, const _tagTHREAD_ID& b) {
    return pthread_equal(a.handle, b.handle) != 0;
}

}  // namespace quorin
