// A stand-in for the X server's pointer: whether a window can be asked,
// whether the pointer is on its screen, and where it stands.
#pragma once

#include <cstdint>

#include "src/system/Interface.h"

namespace inputtest {

class FakePointer final : public PointerAccess {
public:
    bool window = true;
    bool onScreen = true;
    int32_t x = 0, y = 0;
    int32_t queries = 0;

    bool ready() override { return window; }
    bool query(int32_t* px, int32_t* py) override {
        ++queries;
        if (!onScreen) return false;
        *px = x;
        *py = y;
        return true;
    }
    void moveBy(int32_t dx, int32_t dy) {
        x += dx;
        y += dy;
    }
};

}  // namespace inputtest
