#pragma once

#include <cstdint>

namespace quorin {

// Suspends the calling thread for the given number of microseconds; zero or
// less only gives up the processor.
void sleep(int32_t microseconds);

}  // namespace quorin
