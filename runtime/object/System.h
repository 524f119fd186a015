// pelorin::System: starts and stops the object system.
#pragma once

#include <cstdint>

namespace pelorin {

class System {
public:
    // The first call installs the default diagnosis handler, sets the chunk
    // reader's switches from flags, starts the core, the registry and the
    // serializer and registers every waiting class and library; later calls
    // only count. The low 16 bits of flags switch features on, the high 16
    // bits the same features off (off wins): bit 1 class checking, bit 2
    // CRC checking.
    static void initializeSystem(unsigned int flags);
    // The call that matches the first start destroys the registry (and with
    // it every class record and library), then the serializer's table, then
    // the core. The object system cannot be started again afterwards.
    static void terminateSystem();

    static int32_t _nInstance;
};

}  // namespace pelorin
