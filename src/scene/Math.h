// The engine's shared maths constants.
#pragma once

struct _sMath {
    static constexpr float PI = 3.1415927f;
    static constexpr float PI2 = 6.2831855f;
};
