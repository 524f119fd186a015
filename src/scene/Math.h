// The engine's shared maths constants.
#pragma once

struct _sMath {
    static constexpr float PI = 3.1415927f;
};
