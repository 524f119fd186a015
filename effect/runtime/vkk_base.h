// _vkkBase: the base of the effect kernel's objects (data instance, module,
// module server, light server, and the trunk, branch and leaf). A status
// word whose top bits carry the object's state; a failed object skips every
// later operation and is never repaired.
#pragma once

#include <cstdint>

// The library heap given to the library's set-up; null before it.
extern void* _gpVkkHeap;

class _vkkBase {
public:
    static constexpr uint32_t kSTATUS_ACTIVE = 0x80000000u;
    static constexpr uint32_t kSTATUS_FAILED = 0x40000000u;
    static constexpr uint32_t kSTATUS_STARTED = 0x10000000u;
    static constexpr uint32_t kSTATUS_ENDING = 0x08000000u;
    static constexpr uint32_t kSTATUS_SLEEPING = 0x04000000u;
    // The two top bits, which the constructors of the derived kinds clear.
    static constexpr uint32_t kSTATUS_LOW_MASK = 0x3FFFFFFFu;

    // Takes the library heap the system was started with (see _pHeap).
    _vkkBase();
    virtual ~_vkkBase() = default;

    bool IsFailed() const { return (status & kSTATUS_FAILED) != 0; }
    void SetFailed() { status |= kSTATUS_FAILED; }

    // The heap that modules pass on as their heap argument: a copy of the
    // library heap (_gpVkkHeap) taken by every new kernel object.
    static void* _pHeap;

    uint32_t status = 0;
};
