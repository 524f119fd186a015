/*
 * Brings the object system up on the first start and down on the last matching stop, with a plain
 * counter deciding which calls do the work. The counter has no lock of its own.
 */
#include "runtime/object/System.h"

#include "runtime/object/ChunkProcessorBinary.h"
#include "runtime/object/Core.h"
#include "runtime/object/Object.h"
#include "runtime/object/SelfRegister.h"
#include "runtime/object/Serializer.h"
#include "runtime/platform/Platform.h"

namespace pelorin {

int32_t System::_nInstance = 0;

void System::initializeSystem(unsigned int flags) {
    if (_nInstance == 0) {
        kiv::Platform::setDiagnosisHandler(kiv::defaultDiagnosisHandler);
        // With flags 0x00020006 the low half asks for 0x6 and the high half removes 0x2, leaving
        // 0x4: CRC checking on, class checking off.
        unsigned int on = (flags & 0xFFFFu) & ~(flags >> 16);
        ChunkProcessorBinary::_verifyClass = (on & 0x2u) != 0;
        ChunkProcessorBinary::_verifyCRC = (on & 0x4u) != 0;
        Core::initialize();
        Object::initializeObjectSystem();
        Serializer::initializeSerializer();
        SelfRegister::registerAll();
    }
    ++_nInstance;
}

void System::terminateSystem() {
    // An unmatched stop must not keep the next start from starting.
    if (_nInstance <= 0) return;
    if (--_nInstance != 0) return;
    Object::terminateObjectSystem();
    Serializer::terminateSerializer();
    Core::terminate();
}

}  // namespace pelorin
