#pragma once

namespace pelorin {

// Base of everything that owns a unique resource: no copies, no assignment.
class NonCopyable {
protected:
    NonCopyable() = default;
    ~NonCopyable() = default;

public:
    NonCopyable(const NonCopyable&) = delete;
    NonCopyable& operator=(const NonCopyable&) = delete;
};

}  // namespace pelorin
