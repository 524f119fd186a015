/*
 * Hands usleep its duration, with negatives turned to zero because useconds_t is unsigned.
 */
#include "runtime/thread/Sleep.h"

#include <unistd.h>

namespace quorin {

void sleep(int32_t microseconds) {
    usleep(microseconds > 0 ? static_cast<useconds_t>(microseconds) : 0);
}

}  // namespace quorin
