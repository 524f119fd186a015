// The engine's pseudo-random numbers: the Mersenne Twister MT19937 with its
// reference seeding, twist and tempering. _sRandom is the one process-wide
// generator (never seeded by the program, so it starts from 5489 at its first
// draw); _sRandomObject is a generator of an owner's own. Floats are the draw
// times 1/4294967295, so both 0.0 and 1.0 occur. Neither form locks: one
// generator must not be drawn from by two threads at once.
#pragma once

#include <cstdint>

class _sRandom {
public:
    // Seeds wider than 32 bits count by their low 32 bits.
    static void initRandMT(unsigned long seed);
    static uint32_t getRandMT_U32();
    static float getRandMT_F32();
};

class _sRandomObject {
public:
    static constexpr int kStateSize = 624;

    explicit _sRandomObject(unsigned long seed);
    virtual ~_sRandomObject() = default;

    void init_genrand(unsigned long seed);
    uint32_t genrand_int32();
    float genrand_f32();

protected:
    uint32_t mt[kStateSize];
    // The next word to temper; 624 or more regenerates the block first, 625
    // means never seeded.
    int32_t mti;
};
