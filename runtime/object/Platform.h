// pelorin::Platform: the object system's door to kiv::Platform's start and
// end.
#pragma once

namespace pelorin {

class Platform {
public:
    static void initialize();
    // Destroys the global lock: nothing may lock it afterwards.
    static int terminate();
};

}  // namespace pelorin
