// The JVS layer's device, port and binding tables, kept by a test fixture and
// put back when it ends, so that every test leaves them as it found them.
#pragma once

#include <cstdint>
#include <cstring>

#include "src/system/InterfaceJvs.h"

namespace testsupport {

class JvsPortsSaved {
public:
    void save() {
        std::memcpy(devices_, J::devList, sizeof devices_);
        std::memcpy(ports_, J::ulPortList, sizeof ports_);
        std::memcpy(bindings_, J::JvsPort2Device, sizeof bindings_);
    }
    void restore() const {
        std::memcpy(J::devList, devices_, sizeof devices_);
        std::memcpy(J::ulPortList, ports_, sizeof ports_);
        std::memcpy(J::JvsPort2Device, bindings_, sizeof bindings_);
    }

private:
    using J = _sInterfaceJvs;
    J::__sDevInfo devices_[J::DEVICE_MAX];
    uint32_t ports_[J::kPorts];
    J::__sBinding bindings_[J::kPorts];
};

}  // namespace testsupport
