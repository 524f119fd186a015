// The effect library's vector: four floats. Functions that make a vector
// from a matrix set w to 0; functions that transform vectors leave w alone.
#pragma once

struct KfVector {
    float x;
    float y;
    float z;
    float w;
};
static_assert(sizeof(KfVector) == 16 && alignof(KfVector) == 4);
