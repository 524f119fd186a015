// pelorin::Core: the object system's core start and end.
#pragma once

namespace pelorin {

class Core {
public:
    static void initialize();
    static void terminate();
};

}  // namespace pelorin
